// Animation files over the fixture model (nodes upper, lower, leg): the text form's frames, axes
// and loop flags, the conversion and the binary reload, records against the node count, and
// damaged binary forms refused whole with one warning.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene/cAnimationFile.h"
#include "tests/scene/AnimationTestSupport.h"

using animtest::CrLf;

namespace {

class cAnimationFileTest : public animtest::AnimatedModelTest {
 protected:
  // Writes the fixture files again before loading, so a second call in one test gives a separate
  // object with no animations carried over. The scale given here later multiplies key positions
  // when an animation is loaded onto that object.
  cAnimatedObject* Model(float scale = 1.0f) {
    PutFixture("twobones");
    return Load("twobones", scale);
  }
  // Lists key times in index order, so comparing the result checks the order as well as the
  // values. The track is used without a null check: call it after a load has filled or created
  // that slot.
  static std::vector<float> Times(cBone* node, int32_t slot) {
    std::vector<float> out;
    cAnimationTrack* track = node->GetTrack(slot);
    for (int32_t k = 0; k < track->GetKeyCount(); ++k) out.push_back(track->GetKey(k).time);
    return out;
  }
};

// Frames 0, 15 and 30 of the lower bone; the upper bone turns at frame 0 only.
const std::string kWalk = CrLf({"*BONE lower", "*LOCALPOS 0 -1 2 3", "*LOCALROT 0 0 90 0", "*LOCALPOS 15 0 0 0",
                                "*LOCALROT 15 0 0 0", "*LOCALPOS 30 0 0 0", "*LOCALROT 30 0 0 0", "*MESH upper",
                                "*LOCALROT 0 45 0 0", "*BONE nobody", "*LOCALPOS 0 9 9 9"});

TEST_F(cAnimationFileTest, TextKeysConvertAndReloadTheSameFromTheBinary) {
  cAnimatedObject* object = Model(2.0f);
  PutModelFile("walk.zant", kWalk);
  // Slot 1, looping, with 2 as the divisor of the key times. The frame rate is 15 a second, so
  // frame 30 is 2 s in the file and 1 s in the track, and frame 15 ends at 0.5 s.
  cAnimatedObject::LoadAnimation(object, 1, true, 2.0f, "walk");
  EXPECT_EQ(Warnings(), 0);
  // A successful conversion removes the text and leaves the binary in its place. The block for
  // "nobody", which matches no node, is passed over without a warning.
  EXPECT_FALSE(ModelFileExists("walk.zant"));
  cBone* lower = object->FindNode("lower");
  EXPECT_EQ(Times(lower, 1), (std::vector<float>{0.0f, 0.5f, 1.0f}));
  const cAnimationKey& first = lower->GetTrack(1)->GetKey(0);
  EXPECT_EQ(first.position, cVector3(2, 4, 6));  // x negated, then the load scale
  // The y angle changes sign (90 degrees becomes -pi/2) while the x angle of the upper bone below
  // keeps its own (45 degrees becomes pi/4).
  EXPECT_NEAR(first.rotation.y, -kPi / 2, 1e-6);
  EXPECT_TRUE(lower->GetTrack(1)->IsLooping());
  // Only positions set the loop flag in the text form.
  EXPECT_FALSE(object->FindNode("upper")->GetTrack(1)->IsLooping());
  EXPECT_NEAR(object->FindNode("upper")->GetTrack(1)->GetKey(0).rotation.x, kPi / 4, 1e-6);

  // One record per node, as the text gave them: frames in seconds, before divisor and scale.
  const std::string bytes = ReadModelFile("walk.zan");
  // A count of nodes, then for each node a key count and its keys of 28 bytes, seven floats: time,
  // three angles, three position values. That is 4 + 32 + 88 + 4 = 128 bytes, the last 4 being the
  // zero count of the leg, which the text never names.
  ASSERT_EQ(bytes.size(), 4u + (4 + 28) + (4 + 3 * 28) + 4);
  // Copies the bytes out with memcpy because a string's data has no promised alignment for wider
  // types.
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto f32 = [&](size_t at) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(i32(0), 3);
  EXPECT_EQ(i32(4), 1);                         // upper
  EXPECT_EQ(i32(36), 3);                        // lower
  EXPECT_FLOAT_EQ(f32(40 + 28 * 2), 2.0f);      // frame 30
  // The file holds x already negated (-1 became 1) but not yet multiplied by the model's scale of
  // 2, so one file serves models loaded at different scales.
  EXPECT_FLOAT_EQ(f32(40 + 16), 1.0f);          // position x of frame 0
  EXPECT_EQ(i32(40 + 3 * 28), 0);               // leg: no keys

  // The text is gone by now, so this load can come from nothing but the binary. With divisor and
  // scale at 1 it shows the stored values as they are: 0, 1 and 2 s, position (1, 2, 3).
  cAnimatedObject* again = Model(1.0f);
  cAnimatedObject::LoadAnimation(again, 0, false, 1.0f, "walk");
  EXPECT_EQ(Warnings(), 0);
  EXPECT_EQ(Times(again->FindNode("lower"), 0), (std::vector<float>{0.0f, 1.0f, 2.0f}));
  EXPECT_EQ(again->FindNode("lower")->GetTrack(0)->GetKey(0).position, cVector3(1, 2, 3));
  cAnimatedObject::LoadAnimation(again, 2, true, 1.0f, "walk");
  EXPECT_TRUE(again->FindNode("upper")->GetTrack(2)->IsLooping());  // every filled track
  EXPECT_EQ(again->FindNode("leg")->GetTrack(2)->GetKeyCount(), 0);
}

TEST_F(cAnimationFileTest, RecordsFillTheFirstNodesAndTheRestOfTheFileIsNotRead) {
  cAnimatedObject* object = Model();
  // Builds one node's record in memory: the key count, then keys at times 0, 1, 2 and so on. The
  // times must rise, or the file would be refused for its order instead of testing the counts.
  auto record = [](int32_t keys) {
    std::string out(4, '\0');
    std::memcpy(&out[0], &keys, 4);
    for (int32_t k = 0; k < keys; ++k) {
      float key[7] = {static_cast<float>(k), 0, 0, 0, 1, 2, 3};
      out.append(reinterpret_cast<const char*>(key), sizeof key);
    }
    return out;
  };
  auto file = [&](int32_t count, const std::string& records) {
    std::string out(4, '\0');
    std::memcpy(&out[0], &count, 4);
    return out + records;
  };
  // Two records for three nodes: they go to nodes 0 and 1 by position, and node 2 gets an empty
  // track.
  PutModelFile("short.zan", file(2, record(2) + record(1)));
  cAnimatedObject::LoadAnimation(object, 0, false, 1.0f, "short");
  EXPECT_EQ(object->GetNode(0)->GetTrack(0)->GetKeyCount(), 2);
  EXPECT_EQ(object->GetNode(1)->GetTrack(0)->GetKeyCount(), 1);
  EXPECT_EQ(object->GetNode(2)->GetTrack(0)->GetKeyCount(), 0);
  // Claims five records but holds three, followed by text that is no valid record. Reading stops
  // once the model's three nodes are served, so neither the excess count nor the tail causes a
  // warning.
  PutModelFile("long.zan", file(5, record(1) + record(1) + record(3) + "not read"));
  cAnimatedObject::LoadAnimation(object, 0, false, 1.0f, "long");
  EXPECT_EQ(Warnings(), 0);
  EXPECT_EQ(object->GetNode(0)->GetTrack(0)->GetKeyCount(), 1);  // replaced
  EXPECT_EQ(object->GetNode(2)->GetTrack(0)->GetKeyCount(), 3);

  cAnimatedObject::LoadAnimation(object, 4, false, 1.0f, "absent");
  EXPECT_EQ(Count("Cannot find animation 'absent'."), 1);
  // Slot 4 needs tracks 0 to 4 on the node, hence five, even though no file was found.
  EXPECT_EQ(object->GetNode(2)->GetTrackCount(), 5);  // empty tracks all the same
}

TEST_F(cAnimationFileTest, AConversionWithNothingToHoldKeepsTheText) {
  // An object with no nodes gives the conversion no record to write. The text must survive this,
  // since it is still the sole copy of the animation.
  cAnimatedObject* empty = NewObject();
  PutModelFile("idle.zant", kWalk);
  cAnimatedObject::LoadAnimation(empty, 0, false, 1.0f, "idle");
  EXPECT_EQ(Count("Cannot convert animation 'idle'."), 1);
  EXPECT_TRUE(ModelFileExists("idle.zant"));
  EXPECT_FALSE(ModelFileExists("idle.zan"));

  cAnimatedObject* object = Model();
  std::string lineFeeds = kWalk;
  // Erases just the carriage return of each pair. Each pass removes one match, so the loop ends
  // with bare line feeds, which the text reader does not accept.
  for (size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;) lineFeeds.erase(at, 1);
  PutModelFile("lf.zant", lineFeeds);
  // Drops the conversion warning from above, so the count of exactly one below belongs to this
  // load.
  ConsoleCapture::Lines().clear();
  cAnimatedObject::LoadAnimation(object, 0, false, 1.0f, "lf");
  EXPECT_EQ(Count("Cannot read animation 'lf'."), 1);
  EXPECT_EQ(Warnings(), 1);
  EXPECT_EQ(ReadModelFile("lf.zant"), lineFeeds);
  EXPECT_EQ(object->FindNode("lower")->GetTrack(0)->GetKeyCount(), 0);
}

TEST_F(cAnimationFileTest, DamagedBinariesAreRefusedWholeWithOneWarning) {
  cAnimatedObject* object = Model();
  PutModelFile("walk.zant", kWalk);
  // Lets the converter produce the sound file, so each damaged form below differs from a readable
  // one in a single place.
  cAnimatedObject::LoadAnimation(object, 0, false, 1.0f, "walk");
  const std::string good = ReadModelFile("walk.zan");
  // Offsets: the count, upper's record (1 key) at 4, lower's (3 keys) at 36, its keys at 40.
  auto put = [](std::string& s, size_t at, float v) { std::memcpy(&s[at], &v, 4); };
  auto putInt = [](std::string& s, size_t at, int32_t v) { std::memcpy(&s[at], &v, 4); };
  // One kind of damage, applied to a fresh copy of the good bytes. Lower's key times are 0, 1 and
  // 2: writing 5 over the second gives 0, 5, 2, and writing 0 gives 0, 0, 2, so times must rise
  // strictly. The largest key count, at 28 bytes a key, passes the 32-bit range and must not wrap
  // into a size that seems to fit.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"record count -1", [&](std::string& s) { putInt(s, 0, -1); }},
      {"key count -1", [&](std::string& s) { putInt(s, 36, -1); }},
      {"key count 2^31 - 1", [&](std::string& s) { putInt(s, 36, std::numeric_limits<int32_t>::max()); }},
      {"NaN time", [&](std::string& s) { put(s, 40 + 28, std::numeric_limits<float>::quiet_NaN()); }},
      {"infinite position", [&](std::string& s) { put(s, 8 + 20, std::numeric_limits<float>::infinity()); }},
      {"times out of order", [&](std::string& s) { put(s, 40 + 28, 5.0f); }},
      {"two keys at one time", [&](std::string& s) { put(s, 40 + 28, 0.0f); }},
  };
  auto expectRefused = [&](const std::string& bytes, const std::string& what) {
    PutModelFile("bad.zan", bytes);
    ConsoleCapture::Lines().clear();
    cAnimatedObject::LoadAnimation(object, 3, false, 1.0f, "bad");
    EXPECT_EQ(Count("Cannot read animation 'bad'."), 1) << what;
    EXPECT_EQ(Warnings(), 1) << what;
    // Looks at all three nodes, not just the damaged one. Upper's record comes first and is often
    // intact, so a reader that filled tracks while still checking would leave a key there.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(object->GetNode(i)->GetTrack(3)->GetKeyCount(), 0) << what;
  };
  for (const Case& c : cases) {
    std::string damaged = good;
    c.damage(damaged);
    expectRefused(damaged, c.what);
  }
  // Tries every proper prefix, from the empty file to one byte short. A cut at 124 loses nothing
  // but the leg's zero count, and even that is refused.
  for (size_t cut = 0; cut < good.size(); ++cut) expectRefused(good.substr(0, cut), "cut at " + std::to_string(cut));
}

}  // namespace
