// bench-links: qv_platform
// The mixer under a full load: the music buffer streaming by half-buffer refills and all 31
// effect buffers playing at once at different pitches and pans, mixed for 60 seconds of audio as
// fast as the processor allows. Reference: real time (one second of audio per second).
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/audio.h"

int main() {
  using namespace platform;
  std::unique_ptr<AudioDevice> device(OpenSilentAudioDevice());

  SoundBuffer* music = device->CreateBuffer(2, kMusicBufferBytes);
  const int musicFrames = kMusicBufferBytes / 4;
  auto fillTone = [](int16_t* p, int frames, int channels, double hz, int start) {
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        p[i * channels + c] = int16_t(3000 * std::sin(2 * M_PI * hz * (start + i) / kAudioRate + c));
  };
  fillTone(reinterpret_cast<int16_t*>(music->Lock(0, kMusicBufferBytes)), musicFrames, 2, 220, 0);
  music->Unlock();
  music->Play(true);

  for (int i = 1; i < kAudioBufferSlots; ++i) {
    SoundBuffer* e = device->CreateBuffer(1, kEffectBufferBytes);
    fillTone(reinterpret_cast<int16_t*>(e->Lock(0, kEffectBufferBytes)), kEffectBufferBytes / 2, 1, 300 + 20 * i, 0);
    e->Unlock();
    e->SetFrequency(22050 + 2900 * i);          // 0.55 to 2.5 times the buffer's rate
    e->SetPan(-9000 + 600 * i);
    e->SetVolume(-300 - 50 * i);
    e->Play(true);
  }

  const int seconds = 60;
  const int chunk = 1024;
  std::vector<int16_t> out(2 * chunk);
  bool secondHalfNext = false;
  int streamed = 0;
  const std::clock_t start = std::clock();
  for (long done = 0; done < long(seconds) * kAudioRate; done += chunk) {
    device->Render(out.data(), chunk);
    // Refill the half that is not playing, as the music stream does.
    const bool inSecondHalf = music->GetPosition() >= kMusicBufferBytes / 2;
    if (inSecondHalf != secondHalfNext) {
      const int offset = secondHalfNext ? kMusicBufferBytes / 2 : 0;
      auto* p = reinterpret_cast<int16_t*>(music->Lock(offset, kMusicBufferBytes / 2));
      fillTone(p, musicFrames / 2, 2, 220, streamed);
      music->Unlock();
      streamed += musicFrames / 2;
      secondHalfNext = !secondHalfNext;
    }
  }
  const double cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
  const double ours = seconds / (cpu > 0 ? cpu : 1e-9);
  std::printf("mixed %d s of 32 voices in %.3f s of processor time (includes the music refills)\n", seconds, cpu);
  std::printf("mixer: ours %.1f, reference 1.0, ratio %.1f\n", ours, ours);
  return 0;
}
