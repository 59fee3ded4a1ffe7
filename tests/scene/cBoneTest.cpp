// Animation tracks and bones: the clock at the ends of a track, keys by time and their
// interpolation, playing and blending down a bone tree, key-less tracks, and the model-space and
// inverse bind matrices of the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/cAnimationTrack.h"
#include "scene/cBone.h"
#include "tests/scene/AnimationTestSupport.h"

using animtest::ExpectMatrixNear;

namespace {

// Keys at 0, 1 and 2 s whose position x is ten times the time.
void FillThreeKeys(cAnimationTrack& track) {
  for (float t : {0.0f, 1.0f, 2.0f}) {
    track.SetPositionKey(t, cVector3(10 * t, 0, 0));
    track.SetRotationKey(t, cVector3(0, 0, 0));
  }
}

cMatrix4 Pose(const cVector3& rotation, const cVector3& position) {
  cMatrix4 m;
  cAnimationTrack::BuildMatrix(m, rotation, position);
  return m;
}

TEST(cAnimationTrackTest, AdvanceWrapsBouncesOrStopsAtTheEnds) {
  struct Case {
    const char* what;
    bool loop, pingPong;
    float speed;
    std::vector<float> steps;
    float time;
    int loops;
    bool playing, backward;
    float x;  // the evaluated position
  };
  const Case cases[] = {
      {"loop wraps by the overshoot", true, false, 1, {2.5f}, 0.5f, 1, true, false, 5},
      {"speed scales the step", true, false, 0.5f, {3.0f}, 1.5f, 0, true, false, 15},
      {"ping-pong mirrors the overshoot", false, true, 1, {2.5f}, 1.5f, 1, true, true, 15},
      {"ping-pong without loop stops before the first key", false, true, 1, {2.5f, 2.0f}, -0.5f, 2, false, false, 0},
      {"ping-pong with loop turns forward again", true, true, 1, {2.5f, 2.0f}, 0.5f, 2, true, false, 5},
      {"plain stops past the last key", false, false, 1, {2.5f}, 2.5f, 1, false, false, 20},
      {"plain runs inside the keys", false, false, 1, {0.5f, 1.0f}, 1.5f, 0, true, false, 15},
  };
  for (const Case& c : cases) {
    cAnimationTrack track;
    FillThreeKeys(track);
    track.SetLoop(c.loop);
    track.SetPingPong(c.pingPong);
    track.SetSpeed(c.speed);
    track.Restart();
    for (float dt : c.steps) track.Advance(dt);
    EXPECT_FLOAT_EQ(track.GetTime(), c.time) << c.what;
    EXPECT_EQ(track.GetLoopCount(), c.loops) << c.what;
    EXPECT_EQ(track.IsPlaying(), c.playing) << c.what;
    EXPECT_EQ(track.IsBackward(), c.backward) << c.what;
    EXPECT_NEAR(track.Evaluate().m[3][0], c.x, 1e-4) << c.what;
  }
}

TEST(cAnimationTrackTest, KeysShareTheirTimeAndInterpolateByHalves) {
  cAnimationTrack track;
  track.SetPositionKey(2.0f, cVector3(4, 0, 0));
  track.SetPositionKey(0.0f, cVector3(0, 0, 2));
  track.SetRotationKey(1.0f, cVector3(0, 0, 1));  // inserted between: its position is zero
  track.SetRotationKey(2.0f, cVector3(kPi / 2, 0, 0));
  track.SetPositionKey(2.0f, cVector3(6, 0, 0));  // replaces only the position
  ASSERT_EQ(track.GetKeyCount(), 3);
  EXPECT_FLOAT_EQ(track.GetKey(1).time, 1.0f);
  EXPECT_EQ(track.GetKey(1).position, cVector3());
  EXPECT_EQ(track.GetKey(2).position, cVector3(6, 0, 0));
  EXPECT_FLOAT_EQ(track.GetKey(2).rotation.x, kPi / 2);
  EXPECT_FLOAT_EQ(track.GetLength(), 2.0f);

  track.SetTime(1.5f);
  EXPECT_EQ(track.GetKeyIndex(), 1);
  EXPECT_FLOAT_EQ(track.GetTimeLeft(), 0.5f);
  ExpectMatrixNear(track.Evaluate(), Pose({kPi / 4, 0, 0.5f}, {3, 0, 0}), 1e-6f, "halfway");
  track.SetTime(0.25f);  // the index walks back
  EXPECT_EQ(track.GetKeyIndex(), 0);
  ExpectMatrixNear(track.Evaluate(), Pose({0, 0, 0.25f}, {0, 0, 1.5f}), 1e-6f, "a quarter");
  track.SetTime(-1.0f);
  ExpectMatrixNear(track.Evaluate(), Pose({}, {0, 0, 2}), 0, "before the first key");

  // The matrix is Rx Ry Rz for row vectors, as the maths library builds it.
  cMatrix4 euler;
  cMatrix4::SetRotationEuler(euler, 0.3f, -0.7f, 1.1f);
  euler.SetTranslation({1, 2, 3});
  ExpectMatrixNear(Pose({0.3f, -0.7f, 1.1f}, {1, 2, 3}), euler, 0, "Euler order");
}

// A shoulder with an elbow below it. Animation 0 holds the bones still; 1 turns and moves them.
class cBoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elbow = new cBone();
    elbow->SetName("elbow");
    elbow->AttachToParent(&shoulder);
    for (cBone* bone : {&shoulder, elbow}) {
      cAnimationTrack* still = bone->GetTrack(0);
      still->SetPositionKey(0.0f, cVector3(0, 0, 1));
      still->SetPositionKey(10.0f, cVector3(0, 0, 1));
      cAnimationTrack* turn = bone->GetTrack(1);
      turn->SetPositionKey(0.0f, cVector3(10, 0, 1));
      turn->SetRotationKey(0.0f, cVector3(kPi / 2, 0, 0));
      turn->SetPositionKey(10.0f, cVector3(10, 0, 1));
      turn->SetRotationKey(10.0f, cVector3(kPi / 2, 0, 0));
    }
  }

  cBone shoulder;  // deletes the elbow with its subtree
  cBone* elbow = nullptr;
};

TEST_F(cBoneTest, ScriptsCannotMoveABoneAndBonesAreNotSaved) {
  cBody body;
  for (cBody* b : {static_cast<cBody*>(&shoulder), &body}) {
    b->SetProperty("Position", 7.0f, 0);
    b->SetProperty("Direction", 1.0f, 0);
  }
  EXPECT_EQ(shoulder.GetPosition(), cVector3());
  EXPECT_EQ(shoulder.GetDirection(), cVector3(0, 1, 0));
  EXPECT_FLOAT_EQ(body.GetPosition().x, 7.0f);  // a plain body takes them
  EXPECT_FALSE(shoulder.GetSaved());
  EXPECT_EQ(shoulder.GetType(), "BONE");
}

TEST_F(cBoneTest, PlayingReachesTheSubtreeAndTheTransformChainsModelSpace) {
  shoulder.PlayAnimation(1);
  EXPECT_EQ(elbow->GetAnimation(), 1);
  EXPECT_TRUE(shoulder.IsAnimationPlaying());
  shoulder.Update(0.0f, 0.5f);
  ExpectMatrixNear(elbow->GetLocalMatrix(), Pose({kPi / 2, 0, 0}, {10, 0, 1}), 0, "local");

  cMatrix4 world;
  world.SetTranslation({0, 100, 0});
  shoulder.TransformAsRoot(world, false);
  cMatrix4 expected;
  cMatrix4::MultiplyAffine(expected, elbow->GetLocalMatrix(), shoulder.GetLocalMatrix());
  ExpectMatrixNear(elbow->GetModelMatrix(), expected, 1e-6f, "model space");
  EXPECT_NEAR(elbow->GetWorldMatrix().m[3][1], expected.m[3][1] + 100, 1e-4);
  // The first transform fixes the bind pose; later ones leave it.
  cMatrix4 product;
  cMatrix4::Multiply(product, elbow->GetModelMatrix(), elbow->GetInverseBind());
  ExpectMatrixNear(product, cMatrix4(), 1e-5f, "inverse bind");
  const cMatrix4 bind = elbow->GetInverseBind();
  shoulder.PlayAnimation(0);
  shoulder.Update(0.0f, 0.1f);
  shoulder.TransformAsRoot(world, false);
  ExpectMatrixNear(elbow->GetInverseBind(), bind, 0, "kept");
  EXPECT_FLOAT_EQ(elbow->GetAnimationTimeLeft(), 9.9f);

  shoulder.GetTrack(0)->Stop();
  elbow->GetTrack(0)->Stop();
  EXPECT_FALSE(shoulder.IsAnimationPlaying());
}

TEST_F(cBoneTest, ABlendMixesAnglesAndPositionsThenPlaysTheTargetAlone) {
  shoulder.PlayAnimation(0);
  shoulder.Update(0.0f, 1.0f);
  shoulder.BlendToAnimation(1, 0.4f);
  EXPECT_EQ(shoulder.GetAnimation(), 1);
  EXPECT_TRUE(shoulder.IsBlending());
  shoulder.Update(0.0f, 0.1f);
  ExpectMatrixNear(elbow->GetLocalMatrix(), Pose({kPi / 8, 0, 0}, {2.5f, 0, 1}), 1e-5f, "a quarter in");
  shoulder.Update(0.0f, 0.1f);
  ExpectMatrixNear(elbow->GetLocalMatrix(), Pose({kPi / 4, 0, 0}, {5, 0, 1}), 1e-5f, "the middle");
  EXPECT_TRUE(shoulder.IsBlending());
  shoulder.Update(0.0f, 0.3f);  // past the end: the target's pose, and the blend is over
  ExpectMatrixNear(elbow->GetLocalMatrix(), Pose({kPi / 2, 0, 0}, {10, 0, 1}), 1e-5f, "the end");
  EXPECT_FALSE(shoulder.IsBlending());
  EXPECT_EQ(elbow->GetCurrentAnimation(), 1);
  EXPECT_EQ(elbow->GetTargetAnimation(), -1);
}

TEST_F(cBoneTest, BlendsWithoutAPoseToLeaveStartAtOnceAndRepeatsChangeNothing) {
  // Nothing plays: the animation starts at once, no blend.
  shoulder.BlendToAnimation(1, 0.5f);
  EXPECT_EQ(shoulder.GetCurrentAnimation(), 1);
  EXPECT_FALSE(shoulder.IsBlending());
  EXPECT_TRUE(elbow->GetTrack(1)->IsPlaying());

  shoulder.BlendToAnimation(0, 1.0f);
  shoulder.Update(0.0f, 0.5f);
  shoulder.BlendToAnimation(0, 1.0f);  // already blending to 0: the blend goes on
  shoulder.Update(0.0f, 0.5f);
  EXPECT_FALSE(shoulder.IsBlending());
  EXPECT_EQ(elbow->GetCurrentAnimation(), 0);

  // A blend of no length switches at the next update.
  shoulder.BlendToAnimation(1, 0.0f);
  shoulder.Update(0.0f, 0.01f);
  ExpectMatrixNear(elbow->GetLocalMatrix(), Pose({kPi / 2, 0, 0}, {10, 0, 1}), 1e-6f, "switched");
  EXPECT_FALSE(shoulder.IsBlending());
}

TEST_F(cBoneTest, AKeylessTrackLeavesTheBoneInItsPose) {
  cMatrix4 bind;
  bind.SetTranslation({3, 4, 5});
  shoulder.SetLocalMatrix(bind);
  shoulder.GetTrack(2);           // created, no keys: counts as absent
  elbow->GetTrack(2)->SetPositionKey(0.0f, cVector3(1, 1, 1));
  elbow->GetTrack(2)->SetPositionKey(2.0f, cVector3(1, 1, 1));
  shoulder.PlayAnimation(2);
  shoulder.Update(0.0f, 0.5f);
  ExpectMatrixNear(shoulder.GetLocalMatrix(), bind, 0, "bind pose kept");
  EXPECT_FALSE(shoulder.HasTrack(2));
  // The shoulder has no answer of its own: its first child with a track gives it.
  EXPECT_FLOAT_EQ(shoulder.GetAnimationTimeLeft(), 1.5f);
  shoulder.PlayAnimation(3);
  EXPECT_FLOAT_EQ(shoulder.GetAnimationTimeLeft(), -1.0f);
  EXPECT_FALSE(shoulder.IsAnimationPlaying());
}

}  // namespace
