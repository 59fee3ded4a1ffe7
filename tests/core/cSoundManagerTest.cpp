// The sound manager over the device-free mixer: the test moves time by rendering frames, so play
// cursors, refills and fades happen exactly where the test puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cSoundManager.h"
#include "platform/audio.h"
#include "tests/core/cSoundManagerTestOgg.h"

namespace {

using soundtest::ScopedAudioFolder;
using soundtest::WriteOgg;

constexpr int kRate = 44100;
constexpr int kEffectBytes = platform::kEffectBufferBytes;
constexpr int kMusicBytes = platform::kMusicBufferBytes;

// The whole content of a buffer, read through a lock.
std::vector<uint8_t> Contents(platform::SoundBuffer* b) {
  uint8_t* p = b->Lock(0, b->Bytes());
  std::vector<uint8_t> out(p, p + b->Bytes());
  b->Unlock();
  return out;
}

// Tests call Tone to write an input file, start it through sm and then move on with Advance. The
// device is handed to sm, which closes it, so the pointer must not be used once sm is reset.
struct SoundManagerTest : ::testing::Test {
  ScopedAudioFolder folder{"unit"};
  cConsole console;
  platform::AudioDevice* device = platform::OpenSilentAudioDevice();
  std::unique_ptr<cSoundManager> sm;

  void SetUp() override {
    console.Init();
    // The console is attached before the manager is built, so messages from its constructor are
    // captured too.
    SetLogConsole(&console);
    sm = std::make_unique<cSoundManager>(device);
    sm->SetSFXVolume(1);
    sm->SetMusicVolume(1);
  }
  void TearDown() override {
    // The order matters: the manager goes while logging still works, then the log lets go of the
    // console, and the console shuts down last.
    sm.reset();
    SetLogConsole(nullptr);
    console.Shutdown();
  }

  static void Tone(const char* name, int frames, double hz = 440, int channels = 1, int rate = kRate) {
    // A failed assertion here leaves just this function, not the calling test. The rate goes to
    // the generator as well as to the file, so hz holds at other rates too.
    ASSERT_TRUE(WriteOgg(ScopedAudioFolder::File(name), channels, rate, frames, soundtest::Tone(hz, 0.5, rate)));
  }
  // Moves the mixer's time on, then runs one frame of the sound manager.
  void Advance(int frames, float dt = 0.0f) {
    // Playback moves first, so Update sees the new cursor and can refill the half just left. No
    // output buffer is passed, as the sound itself is not needed. Frames and dt are independent:
    // with dt at 0 fades stand still while the data plays on.
    device->Render(nullptr, frames);
    sm->Update(dt);
  }
  const char* LastLog() const {
    const cConsoleLine* line = console.GetLine(1);
    return line ? line->message.CStr() : "";
  }
};

// Volumes over 1 are cut to 1, while negative ones and NaN give -10000. Zero itself gives -9900,
// not the -10000 of a negative volume.
TEST(SoundVolume, BufferVolumeFollowsTheHundredthsOfADecibelTable) {
  const struct {
    float v;
    int32_t expected;
  } cases[] = {{1.0f, 0},       {0.75f, -216},  {0.5f, -900},   {0.25f, -3062}, {0.1f, -6209},
               {0.0f, -9900},   {1.5f, 0},      {-0.5f, -10000}, {NAN, -10000}};
  for (const auto& c : cases) EXPECT_EQ(cSoundChannel::VolumeToBuffer(c.v), c.expected) << c.v;
}

TEST_F(SoundManagerTest, ChannelsStartSilentUntilTheVolumesAreSetAndMusicIsScaled) {
  cSoundManager fresh(platform::OpenSilentAudioDevice());
  EXPECT_EQ(fresh.GetMusicChannel()->GetBuffer()->GetVolume(), -9900);
  EXPECT_EQ(fresh.GetChannel(31)->GetBuffer()->GetVolume(), -9900);
  EXPECT_EQ(fresh.GetMusicChannel()->GetBuffer()->Channels(), 2);
  EXPECT_EQ(fresh.GetMusicChannel()->GetBuffer()->Bytes(), kMusicBytes);
  EXPECT_EQ(fresh.GetChannel(1)->GetBuffer()->Channels(), 1);
  EXPECT_EQ(fresh.GetChannel(1)->GetBuffer()->Bytes(), kEffectBytes);

  fresh.SetMusicVolume(1);
  // Music is scaled by 0.75, so full volume gives the table's -216 where an effect would give 0.
  // GetMusicVolume still reports the 1 that was set, without the factor.
  EXPECT_FLOAT_EQ(fresh.GetMusicChannel()->GetScale(), 0.75f);
  EXPECT_EQ(fresh.GetMusicChannel()->GetBuffer()->GetVolume(), -216);
  EXPECT_FLOAT_EQ(fresh.GetMusicVolume(), 1.0f);
  fresh.SetSFXVolume(0.5f);
  EXPECT_FLOAT_EQ(fresh.GetSFXVolume(), 0.5f);
  EXPECT_EQ(fresh.GetChannel(17)->GetBuffer()->GetVolume(), -900);
}

TEST_F(SoundManagerTest, WithoutADeviceNothingPlaysAndBothVolumesReadZero) {
  cSoundManager none(nullptr);
  EXPECT_STREQ(LastLog(), "Warning! No sound device!");
  EXPECT_TRUE(none.HasNoDevice());
  // The file exists, so the null results below come from the missing device and not from a missing
  // file.
  Tone("sfx/a", 1000);
  EXPECT_EQ(none.PlaySound("sfx/a", 1, 0, 1, false), nullptr);
  EXPECT_EQ(none.GetSound("sfx/a"), nullptr);
  none.SetSFXVolume(1);
  none.SetMusicVolume(1);
  none.PlayMusic("sfx/a", 1, 0, 0, 0);
  none.Update(0.1f);
  EXPECT_EQ(none.GetSFXVolume(), 0.0f);
  EXPECT_EQ(none.GetMusicVolume(), 0.0f);
  // The music channel does not exist here, so the volume, music and update calls above have to
  // cope without one.
  EXPECT_EQ(none.GetMusicChannel(), nullptr);
}

// Effects take the lowest free channel from 1 to 31 and do not spill over into the music channel.
// One cache entry serves all 31 plays.
TEST_F(SoundManagerTest, ThirtyOneEffectsTakeChannelsInOrderAndTheThirtySecondGetsNone) {
  Tone("sfx/click", 4410);
  for (int i = 1; i <= 31; ++i) ASSERT_EQ(sm->PlaySound("sfx/click", 1, 0, 1, false), sm->GetChannel(i)) << i;
  EXPECT_EQ(sm->PlaySound("sfx/click", 1, 0, 1, false), nullptr);
  EXPECT_EQ(sm->GetCachedCount(), 1);
  EXPECT_FALSE(sm->GetMusicChannel()->IsPlaying());
  // A missing file gives no channel, no cache entry and no message.
  sm->GetChannel(5)->Stop();
  // Channel 5 is free again, so the null result comes from the missing file and not from a full
  // set of channels.
  const char* before = LastLog();
  EXPECT_EQ(sm->PlaySound("sfx/missing", 1, 0, 1, false), nullptr);
  EXPECT_TRUE(sm->GetChannel(5)->IsIdle());
  EXPECT_EQ(sm->GetCachedCount(), 1);
  EXPECT_STREQ(LastLog(), before);
}

TEST_F(SoundManagerTest, PanAndPitchReachTheBuffer) {
  Tone("sfx/a", 4410);
  // Pan 2 is cut to 1, which the buffer takes as 10000; pitch 0.5 becomes a rate of 0.5 * 44,100 =
  // 22,050.
  cSoundChannel* c = sm->PlaySound("sfx/a", 1, 2.0f, 0.5f, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetPan(), 1.0f);
  EXPECT_EQ(c->GetBuffer()->GetPan(), 10000);
  EXPECT_EQ(c->GetBuffer()->GetFrequency(), 22050);
  c->SetPan(-0.25f);
  EXPECT_EQ(c->GetBuffer()->GetPan(), -2500);
  c->SetPitch(10.0f);  // beyond the buffer's range: the old rate stays
  EXPECT_EQ(c->GetBuffer()->GetFrequency(), 22050);
  c->SetPitch(2.0f);
  EXPECT_EQ(c->GetBuffer()->GetFrequency(), 88200);
}

TEST_F(SoundManagerTest, AShortLoopingEffectTilesItsBufferAndRefillsContinueTheSequence) {
  Tone("sfx/loop", kRate, 300);  // one second: five whole copies and a partial sixth
  cSoundChannel* c = sm->PlaySound("sfx/loop", 1, 0, 1, true);
  ASSERT_NE(c, nullptr);
  const cSoundData* s = c->GetSound();
  ASSERT_EQ(s->byteSize, kRate * 2);
  // Compares the buffer bytes between from and to with the endless repetition of the sound;
  // streamAt is the stream position of the byte at from. The modulo finds the place within a copy:
  // position 524,288 in copies of 88,200 bytes is 83,288 bytes into the sixth.
  auto expectSequence = [&](const std::vector<uint8_t>& buf, int from, int to, long long streamAt) {
    for (int i = from; i < to; i += 2) {
      const long long at = (streamAt + (i - from)) % s->byteSize;
      ASSERT_EQ(std::memcmp(&buf[size_t(i)], s->pcm + at, 2), 0) << "byte " << i;
    }
  };
  std::vector<uint8_t> buf = Contents(c->GetBuffer());
  expectSequence(buf, 0, kEffectBytes, 0);
  EXPECT_TRUE(c->GetBuffer()->IsLooping());

  // Into the second half: the first half continues where the buffer's end left off.
  Advance(kEffectBytes / 4 + 10);
  // Half the buffer is kEffectBytes / 4 frames at 2 bytes each, so the cursor is now 10 frames
  // into the second half and the first is free to be overwritten.
  buf = Contents(c->GetBuffer());
  expectSequence(buf, 0, kEffectBytes / 2, kEffectBytes);
  expectSequence(buf, kEffectBytes / 2, kEffectBytes, kEffectBytes / 2);
  // Round into the first half again: the second half follows on.
  Advance(kEffectBytes / 4);
  buf = Contents(c->GetBuffer());
  expectSequence(buf, kEffectBytes / 2, kEffectBytes, kEffectBytes + kEffectBytes / 2);
  EXPECT_TRUE(c->IsPlaying());
}

// The sound has 882,000 bytes. The buffer takes 524,288 at the start and the first refill adds
// 262,144, which leaves 95,568 for the second refill, with silence behind them.
TEST_F(SoundManagerTest, ALongEffectRefillsTheHalfNotPlayingAndEndsWithItsData) {
  const int frames = 10 * kRate;  // longer than the buffer's 262,144 frames by less than a half
  Tone("sfx/long", frames, 500);
  cSoundChannel* c = sm->PlaySound("sfx/long", 1, 0, 1, false);
  ASSERT_NE(c, nullptr);
  const cSoundData* s = c->GetSound();
  ASSERT_EQ(s->byteSize, frames * 2);
  const int half = kEffectBytes / 2;
  std::vector<uint8_t> first = Contents(c->GetBuffer());
  ASSERT_EQ(std::memcmp(first.data(), s->pcm, size_t(kEffectBytes)), 0);

  // Still in the first half: no refill is due.
  Advance(half / 2 - 100);
  EXPECT_EQ(Contents(c->GetBuffer()), first);

  // In the second half: only the first half takes the next data.
  Advance(200);
  std::vector<uint8_t> buf = Contents(c->GetBuffer());
  EXPECT_EQ(std::memcmp(buf.data(), s->pcm + kEffectBytes, size_t(half)), 0);
  EXPECT_EQ(std::memcmp(buf.data() + half, first.data() + half, size_t(half)), 0);

  // Back in the first half: the second half gets the rest of the data, then silence.
  Advance(half / 2);
  buf = Contents(c->GetBuffer());
  const int rest = s->byteSize - kEffectBytes - half;
  ASSERT_GT(rest, 0);
  ASSERT_LT(rest, half);
  EXPECT_EQ(std::memcmp(buf.data() + half, s->pcm + kEffectBytes + half, size_t(rest)), 0);
  for (int i = half + rest; i < kEffectBytes; ++i) ASSERT_EQ(buf[size_t(i)], 0) << i;

  // The channel is free once the data end has been played, not before.
  const int playedFrames = kEffectBytes / 2 + 100;
  // So far 262,244 frames were rendered, 100 past one full round, so 178,756 remain. The two steps
  // below stop 50 frames before and 50 frames after the end.
  const int framesLeft = frames - playedFrames;
  Advance(framesLeft - 50);
  EXPECT_TRUE(c->IsPlaying());
  Advance(100);
  EXPECT_TRUE(c->IsIdle());
  EXPECT_FALSE(c->GetBuffer()->IsPlaying());
  EXPECT_EQ(c->GetBuffer()->GetPosition(), 0);
  EXPECT_EQ(sm->FindFreeChannel(), sm->GetChannel(1));
}

TEST_F(SoundManagerTest, AShortEffectPlayedOnceFreesItsChannelRightAfterItsEnd) {
  Tone("sfx/one", kRate);
  cSoundChannel* c = sm->PlaySound("sfx/one", 1, 0, 1, false);
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> buf = Contents(c->GetBuffer());
  // One second fills 88,200 bytes. The rest must be silent because the channel is stopped by an
  // update, which can come a little after the data has ended.
  for (int i = kRate * 2; i < kEffectBytes; ++i) ASSERT_EQ(buf[size_t(i)], 0) << i;
  Advance(kRate - 100);
  EXPECT_TRUE(c->IsPlaying());
  Advance(200);
  EXPECT_TRUE(c->IsIdle());
  // Playing again on a busy channel starts the sound over.
  ASSERT_EQ(sm->PlaySound("sfx/one", 1, 0, 1, false), c);
  Advance(1000);
  ASSERT_EQ(sm->GetChannel(1), c);
  // Play is called on the channel itself, since PlaySound would look for a free one and leave c
  // alone.
  c->Play("sfx/one", 1, 0, 1, false);
  EXPECT_EQ(c->GetBuffer()->GetPosition(), 0);
  EXPECT_TRUE(c->IsPlaying());
}

TEST_F(SoundManagerTest, UnreadableFilesPlayNothingAreNotCachedAndLogOnce) {
  Tone("sfx/good", 4000);
  std::vector<char> good;
  {
    FILE* f = std::fopen(ScopedAudioFolder::File("sfx/good").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) good.insert(good.end(), chunk, chunk + n);
    std::fclose(f);
  }
  auto write = [](const char* name, const std::vector<char>& bytes) {
    FILE* f = std::fopen(ScopedAudioFolder::File(name).c_str(), "wb");
    // Skipped for the empty case, where data() may be null; opening the file has already created
    // it with no content.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  std::vector<char> garbage(3000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 7 + 3);
  write("sfx/empty", {});
  write("sfx/garbage", garbage);
  write("sfx/headers", std::vector<char>(good.begin(), good.begin() + 200));
  std::vector<char> tail(good.begin(), good.end());
  tail.resize(good.size() / 2);  // half the data pages: plays what decodes
  write("sfx/half", tail);
  ASSERT_TRUE(WriteOgg(ScopedAudioFolder::File("sfx/three"), 3, kRate, 4000, soundtest::Tone(440, 0.3)));

  for (const char* name : {"sfx/empty", "sfx/garbage", "sfx/headers", "sfx/three"}) {
    SCOPED_TRACE(name);
    console.Clear();
    EXPECT_EQ(sm->PlaySound(name, 1, 0, 1, false), nullptr);
    EXPECT_TRUE(sm->GetChannel(1)->IsIdle());
    EXPECT_NE(std::strstr(LastLog(), "Data/Audio/"), nullptr) << LastLog();
    EXPECT_EQ(console.GetLine(2) ? console.GetLine(2)->message.GetLength() : 0, 0);
  }
  EXPECT_EQ(sm->GetCachedCount(), 0);
  cSoundData* half = sm->GetSound("sfx/half");
  if (half) {
    EXPECT_GT(half->byteSize, 0);
    EXPECT_LE(half->byteSize, 4000 * 2);
  }
  // Names that would leave the audio folder are refused.
  Tone("../x", 1000);
  // The file really was written outside Data/Audio, so the null result below is a refusal and not
  // a failed search.
  ASSERT_TRUE(std::filesystem::exists("Data/x.ogg"));
  EXPECT_EQ(sm->GetSound("../x"), nullptr);
  EXPECT_EQ(sm->GetCachedCount(), 0);
}

// The expected counts fit floor((frames - 1) * 44,100 / rate) + 1: at 22,050 Hz the 999 steps
// between source frames become 1,998, so 1,999 frames, and 4,800 frames at 48,000 Hz become 4,410.
TEST_F(SoundManagerTest, StereoAndOtherRatesDecodeToMonoAtTheMixingRate) {
  const struct {
    int channels, rate, frames, expectedFrames;
  } cases[] = {{1, kRate, 1000, 1000}, {2, kRate, 1000, 1000}, {1, 22050, 1000, 1999}, {2, 48000, 4800, 4410}};
  int k = 0;
  for (const auto& c : cases) {
    const std::string name = "sfx/format" + std::to_string(k++);
    ASSERT_TRUE(WriteOgg(ScopedAudioFolder::File(name), c.channels, c.rate, c.frames, soundtest::Tone(441, 0.5, c.rate)));
    cSoundData* s = sm->GetSound(name.c_str());
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->byteSize, c.expectedFrames * 2) << name;
    // The tone keeps its pitch: 441 Hz is 100 frames a period at 44,100 Hz.
    const int16_t* p = reinterpret_cast<const int16_t*>(s->pcm);
    int crossings = 0;
    // The sign changes twice in 100 frames. A stretch at both ends is left out, so 1,000 frames
    // leave 799 to look at and about 16 changes.
    for (int i = 101; i < c.expectedFrames - 100; ++i) crossings += (p[i - 1] < 0) != (p[i] < 0);
    EXPECT_NEAR(crossings, 2.0 * (c.expectedFrames - 201) / 100.0, 2.0) << name;
  }
}

TEST_F(SoundManagerTest, TransitionTwoFadesOutThenInWithTheFadeTime) {
  Tone("music/a", 8 * kRate, 220, 2);
  Tone("music/b", 8 * kRate, 330, 2);
  cSoundChannel* m = sm->GetMusicChannel();
  sm->SetMusicVolume(1.0f / 0.75f);  // scale 1: buffer volumes follow the channel volume alone
  sm->PlayMusic("music/a", 1, 0, 0, 0);
  ASSERT_TRUE(m->IsPlaying());
  EXPECT_EQ(m->GetBuffer()->GetVolume(), 0);
  const std::vector<int16_t> b = soundtest::Decode(ScopedAudioFolder::File("music/b"), 2);

  sm->PlayMusic("music/b", 1, cSoundChannel::kTransitionFadeIn, 2.0f, 0);
  sm->PlayMusic("music/b", 1, cSoundChannel::kTransitionFadeIn, 2.0f, 0);  // the same music again: nothing
  EXPECT_EQ(m->GetPendingTransition(), cSoundChannel::kTransitionFadeIn);
  // Fade-out: 2 s in steps of a quarter second, the old music still in the buffer.
  for (int step = 1; step <= 8; ++step) {
    Advance(kRate / 4, 0.25f);
    // Fading from 1 to 0 over 2 s takes off 0.5 per second, or 0.125 per quarter-second step.
    const float expected = 1.0f - 0.125f * float(step);
    ASSERT_FLOAT_EQ(m->GetVolume(), expected) << step;
    ASSERT_EQ(m->GetBuffer()->GetVolume(), cSoundChannel::VolumeToBuffer(expected)) << step;
    // At step 8 the volume is already 0 but the switch is still pending, since it is carried out
    // by the update that follows the end of the fade.
    ASSERT_EQ(m->GetPendingTransition(), cSoundChannel::kTransitionFadeIn) << step;
  }
  // The next frame starts the new music from 0 and fades it in over 2 s.
  for (int step = 1; step <= 8; ++step) {
    Advance(kRate / 4, 0.25f);
    if (step == 1) {
      // One update does both: it starts the new track at 0 and takes the first fade-in step, hence
      // 0.125 rather than 0 after it.
      EXPECT_EQ(m->GetPendingTransition(), 0);
      std::vector<uint8_t> buf = Contents(m->GetBuffer());
      ASSERT_GE(b.size() * 2, buf.size());
      EXPECT_EQ(std::memcmp(buf.data(), b.data(), buf.size()), 0);
    }
    ASSERT_FLOAT_EQ(m->GetVolume(), 0.125f * float(step)) << step;
  }
  EXPECT_EQ(m->GetFadeRate(), 0.0f);
  EXPECT_EQ(m->GetBuffer()->GetVolume(), 0);
}

TEST_F(SoundManagerTest, MusicShorterThanTheBufferRepeatsInsteadOfLeavingTheOldTrack) {
  Tone("music/long", 8 * kRate, 220, 2);
  Tone("music/short", kRate, 330, 2);
  cSoundChannel* m = sm->GetMusicChannel();
  sm->PlayMusic("music/long", 1, 0, 0, 0);
  // The buffer is still full of the long track, so a part not overwritten would be heard after the
  // first second of the short one.
  sm->PlayMusic("music/short", 1, 0, 0, 0);
  const std::vector<int16_t> s = soundtest::Decode(ScopedAudioFolder::File("music/short"), 2);
  ASSERT_EQ(s.size(), size_t(2 * kRate));
  std::vector<uint8_t> buf = Contents(m->GetBuffer());
  const size_t bytes = s.size() * 2;
  for (size_t at = 0; at + bytes <= buf.size(); at += bytes)
    ASSERT_EQ(std::memcmp(buf.data() + at, s.data(), bytes), 0) << "copy at " << at;
  const size_t tail = buf.size() % bytes;
  EXPECT_EQ(std::memcmp(buf.data() + buf.size() - tail, s.data(), tail), 0);
}

TEST_F(SoundManagerTest, MusicThatYieldsNothingStopsAndAStartOffsetSkipsIn) {
  cSoundChannel* m = sm->GetMusicChannel();
  ASSERT_TRUE(WriteOgg(ScopedAudioFolder::File("music/empty"), 2, kRate, 0, soundtest::Tone(1, 0)));
  sm->PlayMusic("music/empty", 1, 0, 0, 0);
  EXPECT_TRUE(m->IsIdle());
  Advance(1000, 0.1f);
  EXPECT_TRUE(m->IsIdle());

  // A missing file after a fade: the channel ends silent and stopped.
  Tone("music/a", 2 * kRate, 220, 2);
  sm->PlayMusic("music/a", 1, 0, 0, 0);
  sm->PlayMusic("music/none", 1, cSoundChannel::kTransitionAfterFade, 0.5f, 0);
  // The fade needs two of the four updates; the next one tries the missing track and stops the
  // channel.
  for (int i = 0; i < 4; ++i) Advance(kRate / 4, 0.25f);
  EXPECT_TRUE(m->IsIdle());
  EXPECT_EQ(m->GetPendingTransition(), 0);
  EXPECT_EQ(m->GetBuffer()->GetVolume(), platform::kVolumeSilent);

  // More channels than the stereo buffer holds: refused with a line, the old track stopped.
  ASSERT_TRUE(WriteOgg(ScopedAudioFolder::File("music/three"), 3, kRate, kRate, soundtest::Tone(220, 0.3)));
  sm->PlayMusic("music/a", 1, 0, 0, 0);
  ASSERT_TRUE(m->IsPlaying());
  console.Clear();
  sm->PlayMusic("music/three", 1, 0, 0, 0);
  EXPECT_TRUE(m->IsIdle());
  EXPECT_NE(std::strstr(LastLog(), "music/three"), nullptr) << LastLog();
  EXPECT_EQ(m->GetBuffer()->GetVolume(), platform::kVolumeSilent);

  // The offset counts bytes of the stereo stream.
  sm->PlayMusic("music/a", 1, 0, 0, 4 * 1000);
  const std::vector<int16_t> a = soundtest::Decode(ScopedAudioFolder::File("music/a"), 2);
  std::vector<uint8_t> buf = Contents(m->GetBuffer());
  // 4,000 bytes are 1,000 stereo frames of 4 bytes, or 2,000 samples, so the buffer must start at
  // sample 2,000 of the decoded track.
  EXPECT_EQ(std::memcmp(buf.data(), a.data() + 2 * 1000, 4000), 0);
}

TEST_F(SoundManagerTest, TransitionThreeStopsOnceARunningFadeEnds) {
  Tone("music/a", 8 * kRate, 220, 2);
  cSoundChannel* m = sm->GetMusicChannel();
  sm->PlayMusic("music/a", 1, 0, 0, 0);
  sm->PlayMusic("music/b", 1, cSoundChannel::kTransitionAfterFade, 1.0f, 0);  // starts a fade-out
  // Replaces the waiting switch to music/b, while the fade-out that call began keeps running.
  sm->PlayMusic("music/c", 1, cSoundChannel::kTransitionStop, 0, 0);          // waits for it
  Advance(kRate / 2, 0.5f);
  EXPECT_TRUE(m->IsPlaying());
  Advance(kRate / 2, 0.5f);
  EXPECT_TRUE(m->IsPlaying());  // the fade ended in this frame's last step
  Advance(kRate / 2, 0.5f);
  // The volume goes 1, 0.5, 0. A pending change is looked at before the fade step, so the stop
  // takes a third update after the fade has reached 0.
  EXPECT_TRUE(m->IsIdle());
  EXPECT_EQ(m->GetPendingTransition(), 0);
}

TEST_F(SoundManagerTest, MissingEffectsAndMusicAreReportedOnceWhenMissingFilesAreLogged) {
  cFileSystem files;
  Tone("sfx/here", 4410);
  // The variable holds for the whole process and turns on the messages for missing files. It is
  // removed after the loop, as other tests expect a missing file to stay unreported.
  setenv("QUILLAVEN_LOG_MISSING", "1", 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sm->GetSound("sfx/gone"), nullptr);
    EXPECT_NE(sm->GetSound("sfx/here"), nullptr);
    sm->PlayMusic("music/gone", 1.0f, cSoundChannel::kNoTransition, 0.0f, 0);
    // Another track in between makes the next request for music/gone a new one, since asking for
    // the current music again is ignored.
    sm->PlayMusic("sfx/here", 1.0f, cSoundChannel::kNoTransition, 0.0f, 0);
  }
  unsetenv("QUILLAVEN_LOG_MISSING");
  std::vector<std::string> lines;
  // Age 1 is the newest line, so counting down gives the messages in the order they were logged;
  // empty lines are skipped.
  for (int32_t age = console.GetSize(); age >= 1; --age) {
    const cConsoleLine* line = console.GetLine(age);
    if (line && !line->message.IsEmpty()) lines.push_back(line->message.CStr());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Data file 'Data/Audio/sfx/gone.ogg' not found.",
                                             "Data file 'Data/Audio/music/gone.ogg' not found."}));
}

}  // namespace
