// The SDL backend through SDL's disk audio driver, which writes the mixed stream to a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"

namespace {

TEST(AudioSdl, TheDeviceWritesExactlyWhatTheMixerRenders) {
  const std::string file = testing::TempDir() + "qv-audio-sdl-" + std::to_string(platform::TickCount()) + ".raw";
  // SDL reads both variables when the audio device opens, so they have to be set first.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::unique_ptr<platform::AudioDevice> device(platform::OpenAudioDevice());
  ASSERT_NE(device, nullptr) << "SDL's disk audio driver did not open";
  EXPECT_STREQ(device->BackendName(), "sdl");

  platform::SoundBuffer* b = device->CreateBuffer(1, 4000);
  ASSERT_NE(b, nullptr);
  auto* p = reinterpret_cast<int16_t*>(b->Lock(0, 4000));
  for (int i = 0; i < 2000; ++i) p[i] = 8000;
  b->Unlock();
  // Hard right makes every sounding frame exactly (0, 8000), so swapped or leaking sides show up
  // in the file.
  ASSERT_TRUE(b->SetPan(platform::kPanRight));
  b->Play(true);
  while (device->FramesRendered() < platform::kAudioRate / 4) platform::SleepMs(5);
  // The count is taken before closing, because the device may still write more frames until it is
  // gone. The file can therefore be longer than this, but not shorter.
  const uint64_t before = device->FramesRendered();
  // Closing the device ends the writing, so the file is complete when it is read.
  device.reset();

  FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<int16_t> out;
  int16_t frame[2];
  while (std::fread(frame, sizeof frame, 1, f) == 1) out.insert(out.end(), frame, frame + 2);
  std::fclose(f);
  std::remove(file.c_str());

  // The device's clock is the file's frame count: tests that time sound rely on it.
  EXPECT_GE(out.size() / 2, before);
  size_t played = 0;
  for (size_t i = 0; i < out.size(); i += 2) {
    // Frames written before Play took effect are silent and are passed over.
    if (out[i] == 0 && out[i + 1] == 0) continue;
    ASSERT_EQ(out[i], 0) << "frame " << i / 2;
    ASSERT_EQ(out[i + 1], 8000) << "frame " << i / 2;
    ++played;
  }
  // The wait covered a quarter of a second of output; at least half of that must be sound.
  EXPECT_GT(played, size_t(platform::kAudioRate / 8));
}

}  // namespace
