// The sound manager over the real mixer and SDL's disk audio driver: what the player would hear
// is read back from the file the driver writes. The driver runs in real time; the test drives the
// frame updates from the device's own clock (frames rendered), which is also the file's frame
// index, so levels can be checked at known moments of the output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/cSoundManager.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "tests/core/cSoundManagerTestOgg.h"

namespace {

using soundtest::ScopedAudioFolder;

constexpr int kRate = 44100;
constexpr double kFull = 32768.0;

struct SoundDeviceTest : ::testing::Test {
  ScopedAudioFolder folder{"device"};
  std::string output;
  std::unique_ptr<cSoundManager> sm;
  platform::AudioDevice* device = nullptr;

  void SetUp() override {
    output = (folder.Root() / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    device = platform::OpenAudioDevice();
    ASSERT_NE(device, nullptr) << "SDL's disk audio driver did not open";
    sm = std::make_unique<cSoundManager>(device);
    sm->SetSFXVolume(1);
    sm->SetMusicVolume(1.0f / cSoundManager::kMusicFactor);  // music scale 1
  }
  void TearDown() override { platform::SetAudioForeground(true); }

  // Runs frame updates until the device has rendered `frames` more frames; each update's time
  // step is the device time since the last one.
  void RunFor(int frames) {
    uint64_t last = device->FramesRendered();
    const uint64_t until = last + uint64_t(frames);
    while (last < until) {
      platform::SleepMs(1);
      const uint64_t now = device->FramesRendered();
      if (now == last) continue;
      sm->Update(float(now - last) / kRate);
      last = now;
    }
  }
  uint64_t Now() const { return device->FramesRendered(); }

  // Closes the device and reads the output: interleaved left, right.
  std::vector<int16_t> Finish() {
    sm.reset();
    std::vector<int16_t> out;
    FILE* f = std::fopen(output.c_str(), "rb");
    if (!f) return out;
    int16_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, sizeof(int16_t), 4096, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
  }
};

double Rms(const std::vector<int16_t>& out, uint64_t from, uint64_t to, int side) {
  double sum = 0;
  for (uint64_t i = from; i < to; ++i) sum += double(out[2 * i + side]) * out[2 * i + side];
  return std::sqrt(sum / double(to - from));
}

int Crossings(const std::vector<int16_t>& out, uint64_t from, uint64_t to, int side) {
  int n = 0;
  for (uint64_t i = from + 1; i < to; ++i) n += (out[2 * (i - 1) + side] < 0) != (out[2 * i + side] < 0);
  return n;
}

uint64_t FirstSound(const std::vector<int16_t>& out) {
  for (size_t i = 0; i < out.size() / 2; ++i)
    if (out[2 * i] != 0 || out[2 * i + 1] != 0) return i;
  return out.size() / 2;
}

TEST_F(SoundDeviceTest, AToneAtHalfVolumePannedLeftComesOutLeftOnlyAtItsLevel) {
  ASSERT_TRUE(soundtest::WriteOgg(ScopedAudioFolder::File("sfx/tone"), 1, kRate, 2 * kRate, soundtest::Tone(440, 0.5)));
  const uint64_t start = Now();
  ASSERT_NE(sm->PlaySound("sfx/tone", 0.5f, -1.0f, 1.0f, false), nullptr);
  RunFor(kRate * 3 / 2);
  std::vector<int16_t> out = Finish();
  ASSERT_GE(out.size() / 2, start + kRate * 3 / 2);
  // The file's frames are the device's frames: the sound begins where it was started.
  const uint64_t onset = FirstSound(out);
  EXPECT_GE(onset, start);
  EXPECT_LE(onset, start + 4096);

  // Volume 0.5 is -900 hundredths of a decibel.
  const double expected = 0.5 * kFull / std::sqrt(2.0) * std::pow(10.0, -900 / 2000.0);
  const uint64_t from = onset + kRate / 4, to = onset + kRate * 5 / 4;
  EXPECT_NEAR(Rms(out, from, to, 0), expected, expected * 0.03);
  for (uint64_t i = 0; i < out.size() / 2; ++i) ASSERT_EQ(out[2 * i + 1], 0) << "right side at frame " << i;
  EXPECT_NEAR(Crossings(out, from, to, 0), 880, 4);
}

TEST_F(SoundDeviceTest, PitchTwoDoublesTheFrequency) {
  ASSERT_TRUE(soundtest::WriteOgg(ScopedAudioFolder::File("sfx/tone"), 1, kRate, 4 * kRate, soundtest::Tone(440, 0.5)));
  ASSERT_NE(sm->PlaySound("sfx/tone", 1.0f, 0.0f, 2.0f, false), nullptr);
  RunFor(kRate);
  std::vector<int16_t> out = Finish();
  const uint64_t onset = FirstSound(out);
  ASSERT_LT(onset + kRate * 3 / 4, out.size() / 2);
  // Half a second of 880 Hz: 880 sign changes on each side.
  for (int side : {0, 1}) EXPECT_NEAR(Crossings(out, onset + kRate / 4, onset + kRate * 3 / 4, side), 880, 4) << side;
}

TEST_F(SoundDeviceTest, AMusicFadeLowersTheLevelAsTimedAndThenStops) {
  ASSERT_TRUE(soundtest::WriteOgg(ScopedAudioFolder::File("music/tone"), 2, kRate, 4 * kRate, soundtest::Tone(440, 0.5)));
  sm->PlayMusic("music/tone", 1.0f, 0, 0, 0);
  RunFor(kRate / 2);
  const uint64_t fadeStart = Now();
  // Fade out over one second, then switch to music that does not exist: the channel stops.
  sm->PlayMusic("music/none", 1.0f, cSoundChannel::kTransitionAfterFade, 1.0f, 0);
  RunFor(kRate * 3 / 2);
  std::vector<int16_t> out = Finish();
  ASSERT_GE(out.size() / 2, fadeStart + kRate * 3 / 2);

  const double full = Rms(out, fadeStart - kRate / 4, fadeStart, 0);
  ASSERT_GT(full, 0.3 * kFull);
  // Updates follow the device's callbacks, so the level trails the timeline by at least the
  // window's half width and at most a few callbacks (1,024 frames each) of a busy machine.
  auto decibels = [](double t) { return cSoundChannel::VolumeToBuffer(float(1.0 - t)) / 100.0; };
  for (double t : {0.15, 0.3, 0.45}) {
    const uint64_t at = fadeStart + uint64_t(t * kRate);
    const double measured = 20 * std::log10(Rms(out, at - 441, at + 441, 0) / full);
    EXPECT_GE(measured, decibels(t + 0.01) - 0.5) << "at " << t << " s";
    EXPECT_LE(measured, decibels(t - 0.08) + 0.5) << "at " << t << " s";
  }
  EXPECT_LT(Rms(out, fadeStart + kRate * 11 / 10, fadeStart + kRate * 3 / 2, 0), 1.0);
}

TEST_F(SoundDeviceTest, TheOutputIsSilentWhileTheWindowIsNotInFront) {
  ASSERT_TRUE(soundtest::WriteOgg(ScopedAudioFolder::File("sfx/tone"), 1, kRate, kRate, soundtest::Tone(440, 0.5)));
  ASSERT_NE(sm->PlaySound("sfx/tone", 1.0f, 0.0f, 1.0f, true), nullptr);
  RunFor(kRate / 4);
  platform::SetAudioForeground(false);
  const uint64_t away = Now();
  RunFor(kRate / 4);
  const uint64_t back = Now();
  platform::SetAudioForeground(true);
  RunFor(kRate / 4);
  std::vector<int16_t> out = Finish();
  ASSERT_GE(out.size() / 2, back + kRate / 4);
  // The callback running when the flag changed may still be either way.
  EXPECT_GT(Rms(out, away - kRate / 8, away - 1024, 0), 0.2 * kFull);
  for (uint64_t i = away + 1024; i < back; ++i) ASSERT_EQ(out[2 * i], 0) << i;
  EXPECT_GT(Rms(out, back + 2048, back + kRate / 5, 0), 0.2 * kFull);
}

}  // namespace
