// The mixer through the device-free backend: every frame of output is pulled by the test, so
// cursors and levels are exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio.h"

namespace {

using platform::AudioDevice;
using platform::SoundBuffer;

// Buffers are made through the device and never freed by the tests one by one; GoogleTest builds a
// new fixture for each test, so slots filled in one do not count against the next.
struct MixerTest : ::testing::Test {
  std::unique_ptr<AudioDevice> device{platform::OpenSilentAudioDevice()};

  // A buffer whose every sample of channel c is value(frame, c).
  template <class F>
  SoundBuffer* Make(int channels, int frames, F value) {
    SoundBuffer* b = device->CreateBuffer(channels, frames * channels * 2);
    EXPECT_NE(b, nullptr);
    auto* p = reinterpret_cast<int16_t*>(b->Lock(0, b->Bytes()));
    EXPECT_NE(p, nullptr);
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c) p[i * channels + c] = int16_t(value(i, c));
    // The unlock is what gives the mixer the new samples. Without it the buffer would go on
    // playing its earlier contents.
    b->Unlock();
    return b;
  }

  // Output is interleaved stereo: frame k has its left sample at 2 * k and its right one at 2 * k
  // + 1. The filler 12345 makes a frame the mixer failed to write stand out, where zero would pass
  // for silence.
  std::vector<int16_t> Render(int frames) {
    std::vector<int16_t> out(size_t(frames) * 2, 12345);
    device->Render(out.data(), frames);
    return out;
  }

  // The foreground state is set by a free function and not on the device, so it could outlast a
  // test that stops early on a failed assertion and silence the ones after it.
  void TearDown() override { platform::SetAudioForeground(true); }
};

TEST_F(MixerTest, VolumeAndPanScaleEachSideAsDecibels) {
  struct Case {
    int volume, pan;
    double left, right;
  };
  // Levels are hundredths of a decibel, so gain is 10^(level / 2000): -600 gives about 0.501,
  // which turns 16000 into about 8019.
  const double minus6 = std::pow(10.0, -600 / 2000.0);
  const Case cases[] = {
      {0, 0, 1, 1},
      {-600, 0, minus6, minus6},
      {0, -600, 1, minus6},            // towards the left: the right side is attenuated
      {0, 600, minus6, 1},
      {0, platform::kPanLeft, 1, 0},   // hard left: right silent
      {-600, platform::kPanRight, 0, minus6},
      {platform::kVolumeSilent, 0, 0, 0},
  };
  // A constant signal lets any frame be read. The cases share one looping buffer and use 7 x 64 =
  // 448 of its 4096 frames.
  SoundBuffer* b = Make(1, 4096, [](int, int) { return 16000; });
  b->Play(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    ASSERT_TRUE(b->SetVolume(c.volume));
    ASSERT_TRUE(b->SetPan(c.pan));
    std::vector<int16_t> out = Render(64);
    // Indexes 100 and 101 are the two sides of frame 50; the tolerance of 1 leaves room for
    // rounding.
    EXPECT_NEAR(out[100], 16000 * c.left, 1.0);
    EXPECT_NEAR(out[101], 16000 * c.right, 1.0);
  }
}

TEST_F(MixerTest, StereoBufferKeepsItsSidesAndVoicesAddWithClipping) {
  SoundBuffer* stereo = Make(2, 1000, [](int, int c) { return c == 0 ? 1000 : -2000; });
  stereo->Play(true);
  std::vector<int16_t> out = Render(10);
  EXPECT_EQ(out[10], 1000);
  EXPECT_EQ(out[11], -2000);

  // A mono buffer feeds both sides, so the left becomes 1000 + 32000 and the right -2000 + 32000.
  SoundBuffer* loud = Make(1, 1000, [](int, int) { return 32000; });
  SoundBuffer* loud2 = Make(1, 1000, [](int, int) { return -32000; });
  loud->Play(true);
  out = Render(10);
  EXPECT_EQ(out[10], 32767);   // 33000 clipped
  EXPECT_EQ(out[11], 30000);
  loud2->Play(true);
  out = Render(10);
  // The sum has to be clipped once, after all voices are added. Clipping after each voice would
  // give 32767 - 32000 = 767 here.
  EXPECT_EQ(out[10], 1000);
  EXPECT_EQ(out[11], -2000 + 32000 - 32000);
}

TEST_F(MixerTest, OutOfRangeSettingsAreRefusedAndTheOldValueKept) {
  SoundBuffer* b = Make(1, 100, [](int, int) { return 0; });
  // Unusual values go in first, so a setter that clamped or fell back to a default on bad input
  // would show in the getters below.
  ASSERT_TRUE(b->SetVolume(-1234));
  ASSERT_TRUE(b->SetPan(2500));
  ASSERT_TRUE(b->SetFrequency(30000));
  EXPECT_FALSE(b->SetVolume(1));
  EXPECT_FALSE(b->SetVolume(-10001));
  EXPECT_FALSE(b->SetPan(10001));
  EXPECT_FALSE(b->SetPan(-10001));
  EXPECT_FALSE(b->SetFrequency(99));
  EXPECT_FALSE(b->SetFrequency(200001));
  EXPECT_FALSE(b->SetFrequency(-44100));
  EXPECT_EQ(b->GetVolume(), -1234);
  EXPECT_EQ(b->GetPan(), 2500);
  EXPECT_EQ(b->GetFrequency(), 30000);
  // kFrequencyOriginal is a request and not a stored value: the getter answers the real rate
  // afterwards.
  EXPECT_TRUE(b->SetFrequency(platform::kFrequencyOriginal));
  EXPECT_EQ(b->GetFrequency(), platform::kAudioRate);
  // Positions are byte offsets and the end is not one of them: in this buffer of 200 bytes, 200 is
  // refused.
  EXPECT_FALSE(b->SetPosition(b->Bytes()));
  EXPECT_FALSE(b->SetPosition(-2));
}

TEST_F(MixerTest, FrequencyResamplesBetweenFramesAndMovesTheCursorAtThatRate) {
  // A ramp makes the interpolated value show where the cursor is.
  struct Case {
    int frequency;
    double framesPerOutput;
  };
  const Case cases[] = {{22050, 0.5}, {44100, 1.0}, {88200, 2.0}, {11025, 0.25}, {100, 100.0 / 44100}};
  // At the fastest rate 1000 output frames use 2000 source frames, so 2040 keeps a single play
  // from ending and losing its cursor. The highest sample, 16 * 2039 = 32624, still fits 16 bits.
  SoundBuffer* b = Make(1, 2040, [](int i, int) { return 16 * i; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    ASSERT_TRUE(b->SetPosition(0));
    ASSERT_TRUE(b->SetFrequency(c.frequency));
    b->Play(false);
    std::vector<int16_t> out = Render(1000);
    // At 22050 output frame 7 falls on source frame 3.5, halfway between 48 and 64, so 56 is
    // expected.
    for (int k : {1, 7, 501, 999}) EXPECT_NEAR(out[2 * k], 16 * k * c.framesPerOutput, 0.51) << "frame " << k;
    // The cursor reports whole frames only: at 100 Hz it has moved 2.27 frames, which reads as 2
    // frames or 4 bytes.
    EXPECT_EQ(b->GetPosition(), int(1000 * c.framesPerOutput) * 2);
  }
}

TEST_F(MixerTest, OncePlayStopsAtTheEndAndLoopingWraps) {
  SoundBuffer* once = Make(1, 300, [](int i, int) { return 100 + i; });
  SoundBuffer* loop = Make(2, 300, [](int i, int) { return 100 + i; });
  once->Play(false);
  loop->Play(true);
  std::vector<int16_t> out = Render(500);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_EQ(once->GetPosition(), 0);
  EXPECT_TRUE(loop->IsPlaying());
  // The position counts bytes and a stereo frame has 4, so 200 frames past the wrap read as 800.
  EXPECT_EQ(loop->GetPosition(), (500 - 300) * 4);
  EXPECT_EQ(out[2 * 299], 2 * 399);     // both voices at their last frame
  EXPECT_EQ(out[2 * 300], 100);         // the loop starts again, the once buffer is over
  EXPECT_EQ(out[2 * 350], 150);

  // Stop keeps the cursor; Play goes on from it.
  loop->Stop();
  // Rendering while stopped must not move the cursor, which stays at frame 200, whose sample is
  // 100 + 200 = 300.
  Render(100);
  EXPECT_EQ(loop->GetPosition(), 200 * 4);
  loop->Play(true);
  out = Render(1);
  EXPECT_EQ(out[0], 300);
}

TEST_F(MixerTest, LockHandsOutWholeOrHalfAndTheMixerSeesDataOnlyAfterUnlock) {
  SoundBuffer* b = Make(1, 1000, [](int, int) { return 500; });
  // The buffer has 2000 bytes. A lock must cover all of it or exactly one half, so a short range,
  // an odd start, a range across the middle and one past the end are refused.
  EXPECT_EQ(b->Lock(0, 100), nullptr);
  EXPECT_EQ(b->Lock(1, 1000), nullptr);
  EXPECT_EQ(b->Lock(500, 1000), nullptr);
  EXPECT_EQ(b->Lock(1000, 1000 + 2), nullptr);

  auto* second = reinterpret_cast<int16_t*>(b->Lock(1000, 1000));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second[0], 500);                 // current contents
  EXPECT_EQ(b->Lock(0, 1000), nullptr);      // one lock at a time
  for (int i = 0; i < 500; ++i) second[i] = -700;
  // Byte 1000 is the start of the locked half, so playback reads the very samples just overwritten
  // and still has to find the old ones.
  ASSERT_TRUE(b->SetPosition(1000));
  b->Play(true);
  EXPECT_EQ(Render(4)[0], 500);
  b->Unlock();
  EXPECT_EQ(Render(4)[0], -700);
  EXPECT_NE(b->Lock(0, 2000), nullptr);
  b->Unlock();
}

TEST_F(MixerTest, SilentWhileNotInFrontButTimeGoesOn) {
  SoundBuffer* b = Make(1, 1000, [](int, int) { return 9000; });
  b->Play(true);
  platform::SetAudioForeground(false);
  std::vector<int16_t> out = Render(300);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  // 300 mono frames of 2 bytes each were passed over in silence.
  EXPECT_EQ(b->GetPosition(), 600);
  platform::SetAudioForeground(true);
  EXPECT_EQ(Render(1)[0], 9000);
  EXPECT_EQ(device->FramesRendered(), 301u);
}

TEST_F(MixerTest, ThirtyTwoSlotsAndMalformedBuffersRefused) {
  // 600 bytes divide evenly into frames of three samples, so only the channel count can be the
  // reason for refusal.
  EXPECT_EQ(device->CreateBuffer(3, 600), nullptr);
  EXPECT_EQ(device->CreateBuffer(0, 600), nullptr);
  EXPECT_EQ(device->CreateBuffer(2, 602), nullptr);   // not whole frames
  EXPECT_EQ(device->CreateBuffer(1, 0), nullptr);
  std::vector<SoundBuffer*> all;
  for (int i = 0; i < platform::kAudioBufferSlots; ++i) {
    all.push_back(device->CreateBuffer(1, platform::kEffectBufferBytes));
    ASSERT_NE(all.back(), nullptr) << i;
  }
  EXPECT_EQ(device->CreateBuffer(1, 64), nullptr);
  device->DestroyBuffer(all[7]);
  // One freed slot in the middle is enough, and the new buffer may differ from the old one in
  // channels and size.
  EXPECT_NE(device->CreateBuffer(2, platform::kMusicBufferBytes), nullptr);
}

TEST_F(MixerTest, InaudibleBuffersStillEndAndWrap) {
  SoundBuffer* once = Make(1, 300, [](int, int) { return 1; });
  SoundBuffer* loop = Make(1, 300, [](int, int) { return 1; });
  once->SetVolume(platform::kVolumeSilent);
  loop->SetVolume(platform::kVolumeSilent);
  once->Play(false);
  loop->Play(true);
  // One frame more than the buffers hold: the single play has ended and the loop stands on its
  // second frame, byte 2. A mixer that skipped silent voices would fail both checks.
  Render(301);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_EQ(loop->GetPosition(), 2);
}

}  // namespace
