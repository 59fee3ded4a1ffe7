// The camera: what it starts with, the steering of its modes, timed moves, the shake and the sway,
// all stepped by the world in 0.01 s steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "game/entities/ceCamera.h"
#include "scene/cPhysicsWorld.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;

// One world step. The cases that run for kStep see the camera after a single update, which lets
// their expected values be worked out by hand.
constexpr float kStep = cGameWorld::kPhysicsStep;

// A tolerance of 0 demands equal components, and a NaN fails at any tolerance.
void ExpectNear(const cVector3& a, const cVector3& b, float tolerance, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Where the eye looks: the third column of the orientation.
cVector3 ViewAxis(const ceCamera& camera) {
  const cMatrix4 m = camera.GetOrientationMatrix();
  return cVector3(m.m[0][2], m.m[1][2], m.m[2][2]);
}

// The viewing direction that the angles (tilt, heading) stand for.
cVector3 DirectionOf(float tilt, float heading) {
  // The result has length 1. Tilt is measured from the +z axis, so tilt 0 gives (0, 0, 1) whatever
  // the heading, and tilt pi/2 with heading 0 gives (0, 1, 0).
  return cVector3(-std::sin(heading) * std::sin(tilt), std::cos(heading) * std::sin(tilt), std::cos(tilt));
}

// The wanted position equals the starting place, so a new camera has no distance to close until a
// test gives it one.
TEST(ceCameraTest, StartsInactiveAtItsPlaceWithUnitMassAndFollowSettings) {
  BoardEnv env;
  auto* camera = static_cast<ceCamera*>(env.world->SpawnEntity("Camera", "CAMERA"));
  EXPECT_EQ(camera->GetType(), "CAMERA");
  EXPECT_EQ(camera->GetPhysicsPosition(), cVector3(0, 0, -25));
  EXPECT_EQ(camera->GetWantedPosition(), cVector3(0, 0, -25));
  EXPECT_FLOAT_EQ(camera->GetMass(), 1.0f);
  EXPECT_FALSE(camera->IsActive());
  EXPECT_FLOAT_EQ(camera->GetFollowRate(), 1.0f);
  EXPECT_FLOAT_EQ(camera->GetMaxFollowSpeed(), 1000.0f);
  EXPECT_TRUE(env.world->GetPhysicsWorld()->Contains(camera));
}

TEST(ceCameraTest, TheAnglesTurnTheViewAxisWhereTheFollowModeAimsIt) {
  BoardEnv env;
  auto* camera = static_cast<ceCamera*>(env.world->SpawnEntity("Camera", "CAMERA"));
  // The last pair tilts past a quarter turn and turns the other way: cos(2.0) is about -0.42, so
  // the view axis points towards negative z.
  const float angles[][2] = {{0, 0}, {kPi / 2, 0}, {kPi / 4, kPi / 3}, {2.0f, -2.5f}};
  for (const auto& a : angles) {
    camera->SetAngles(cVector3(a[0], a[1], 0));
    ExpectNear(ViewAxis(*camera), DirectionOf(a[0], a[1]), 1e-5f, "tilt and heading");
  }
}

// One row of the table below: setUp prepares a newly spawned camera, the world then runs for the
// given seconds, and check reads the result.
struct ModeCase {
  const char* what;
  std::function<void(ceCamera&)> setUp;
  float seconds;
  std::function<void(ceCamera&)> check;
};

TEST(ceCameraTest, ModesMovesAndShakesSteerTheEyeAndTheView) {
  const cVector3 target(10, 20, -5);
  const float tilt = kPi / 3, heading = 0.5f;
  // Stepping back 50 units against the viewing direction of about (-0.415, 0.760, 0.5) puts the
  // eye near (30.8, -18.0, -30).
  const cVector3 behind = target - DirectionOf(tilt, heading) * 50.0f;
  const ModeCase cases[] = {
      {"chase: a velocity proportional to the distance, the rate and the step",
       [](ceCamera& c) {
         c.SetMode(ceCamera::kChase);
         c.SetWantedPosition(cVector3(10, 0, -25), false);
       },
       kStep,
       [](ceCamera& c) {
         // The wanted place is 10 away in x, so the speed is 10 x rate 1 x 0.01 = 0.1. One step at
         // that speed moves the eye 0.1 x 0.01 = 0.001.
         ExpectNear(c.GetVelocity(), cVector3(0.1f, 0, 0), 1e-6f);
         ExpectNear(c.GetPhysicsPosition(), cVector3(0.001f, 0, -25), 1e-6f);
       }},
      {"orbit: the wanted eye sits distance behind the target on the view axis",
       [&](ceCamera& c) {
         c.SetMode(ceCamera::kOrbit);
         c.SetAngles(cVector3(tilt, heading, 0));
         c.SetTarget(target, true);
         c.SetDistance(50.0f);
       },
       kStep,
       [&](ceCamera& c) {
         ExpectNear(c.GetWantedPosition(), behind, 1e-3f);
         // The eye has barely left its start at (0, 0, -25). The velocity is the whole way to the
         // orbit point times the step, as in the chase with rate 1.
         ExpectNear(c.GetVelocity(), (behind - cVector3(0, 0, -25)) * kStep, 1e-4f);
       }},
      {"rigid orbit: the eye is placed there at once",
       [&](ceCamera& c) {
         c.SetMode(ceCamera::kRigidOrbit);
         c.SetAngles(cVector3(tilt, heading, 0));
         c.SetTarget(target, true);
         c.SetDistance(50.0f);
       },
       kStep,
       [&](ceCamera& c) {
         ExpectNear(c.GetPhysicsPosition(), behind, 1e-3f);
         // The eye is put in place rather than driven there, so no velocity may remain to carry it
         // past the point.
         ExpectNear(c.GetVelocity(), cVector3(), 0.0f);
       }},
      {"follow: the look-at point glides at most maxFollowSpeed x dt and the view looks at it",
       [](ceCamera& c) {
         c.SetMode(ceCamera::kFollow);
         // A limit of 20 allows 20 x 0.01 = 0.2 units in one step. The new target lies 5000 away
         // in direction (0.6, 0.8, 0), which gives the (0.12, 0.16, 0) checked below.
         c.SetFollowLimit(20.0f);
         c.SetTarget(cVector3(0, 0, 0), true);
         c.SetTarget(cVector3(3000, 4000, 0), false);
       },
       kStep,
       [](ceCamera& c) {
         // The rate is no longer the 1.0 of a new camera: this mode works with its own.
         EXPECT_FLOAT_EQ(c.GetFollowRate(), 0.6f);
         ExpectNear(c.GetTarget(), cVector3(0.12f, 0.16f, 0), 1e-4f);
         ExpectNear(ViewAxis(c), Normalized(c.GetTarget() - c.GetPhysicsPosition()), 1e-5f);
       }},
      {"follow: eye and target at one point look along no direction",
       [](ceCamera& c) {
         c.SetMode(ceCamera::kFollow);
         // This is the eye's own starting place, so the difference to look along is the zero
         // vector. The angles must come out as plain zeros and not as NaN.
         c.SetTarget(cVector3(0, 0, -25), true);
       },
       kStep,
       [](ceCamera& c) { ExpectNear(c.GetAngles(), cVector3(0, 0, 0), 0.0f); }},
      {"timed moves reach their middle at half time",
       [](ceCamera& c) {
         c.MovePositionTo(cVector3(10, 0, -25), 1.0f);
         c.MoveTargetTo(cVector3(0, 8, 0), 2.0f);
       },
       0.5f,
       [](ceCamera& c) {
         ExpectNear(c.GetWantedPosition(), cVector3(5, 0, -25), 1e-3f);
         // Half a second is a quarter of this 2 s move, and 8 x 0.25 = 2, so the target has moved
         // in proportion to the time.
         ExpectNear(c.GetWantedTarget(), cVector3(0, 2, 0), 1e-3f);
         // Both moves are still under way here. Finishing them puts the wanted values exactly on
         // their end points, hence the comparison without a tolerance.
         c.FinishMoves();
         EXPECT_EQ(c.GetWantedPosition(), cVector3(10, 0, -25));
         EXPECT_EQ(c.GetWantedTarget(), cVector3(0, 8, 0));
       }},
      {"moves of duration 0 never act, not even through FinishMoves",
       [](ceCamera& c) {
         c.MovePositionTo(cVector3(10, 0, 0), 0.0f);
         c.MoveTargetTo(cVector3(0, 8, 0), 0.0f);
       },
       1.0f,
       [](ceCamera& c) {
         c.FinishMoves();
         EXPECT_EQ(c.GetWantedPosition(), cVector3(0, 0, -25));
         EXPECT_EQ(c.GetWantedTarget(), cVector3(0, 0, 0));
       }},
      {"a shake is gone after its time",
       [](ceCamera& c) {
         c.SetMode(ceCamera::kFollow);
         // The target lies straight along +z from the eye, where the angles are zero, so any
         // remainder of the shake would show up in them.
         c.SetTarget(cVector3(0, 0, 0), true);
         c.Shake(2.0f, 1.0f);
       },
       2.01f,
       [](ceCamera& c) {
         EXPECT_EQ(c.GetShakeOffset(), cVector3());
         // Straight down at the target again.
         ExpectNear(c.GetAngles(), cVector3(0, 0, 0), 0.0f);
       }},
      {"SetAngles during a shake keeps the shake's current share",
       [](ceCamera& c) { c.Shake(2.0f, 1.0f); },
       0.5f,
       [](ceCamera& c) {
         const cVector3 offset = c.GetShakeOffset();
         // With a zero offset the comparison below would hold even if SetAngles dropped the shake.
         ASSERT_GT(offset.Length(), 0.0f);
         c.SetAngles(cVector3(1, 2, 3));
         // 1.5 s of 2 left.
         ExpectNear(c.GetAngles(), cVector3(1, 2, 3) + offset * 0.75f, 1e-4f);
       }},
  };
  // Every case gets its own world and camera, so no mode, move or shake leaks into the next. A
  // failed ASSERT inside a check leaves just that lambda, and the remaining cases still run.
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    BoardEnv env;
    auto* camera = static_cast<ceCamera*>(env.world->SpawnEntity("Camera", "CAMERA"));
    c.setUp(*camera);
    env.Step(c.seconds);
    c.check(*camera);
  }
}

TEST(ceCameraTest, TheFollowModeSwaysUntilStopMotion) {
  BoardEnv env;
  auto* camera = static_cast<ceCamera*>(env.world->SpawnEntity("Camera", "CAMERA"));
  camera->SetMode(ceCamera::kFollow);
  camera->SetSway(4.0f, 2.0f, 0.5f, 1.0f);
  env.Step(1.0f);
  EXPECT_GT(camera->GetSwayOffset().Length(), 0.0f);
  camera->StopMotion();
  EXPECT_EQ(camera->GetSwayOffset(), cVector3());
  // The mode is still kFollow, so this second run shows that StopMotion ended the sway and did not
  // merely clear the current offset.
  env.Step(1.0f);
  EXPECT_EQ(camera->GetSwayOffset(), cVector3());
}

}  // namespace
