// Self-propelled spheres: the turn toward the target direction with its vertical clamp and its
// share per step, steering switched off or paused, the forward push under the speed cap, and the
// properties with their ids.
#include "game/entities/ceActive.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cInterpreter.h"
#include "core/cProperty.h"

namespace {

void ExpectNear(const cVector3& got, const cVector3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(ceActiveTest, TheFacingTurnsItsShareOfTheWayTowardTheClampedTarget) {
  const struct {
    const char* what;
    cVector3 target;
    int32_t activeMode;
    float stepDt;
    cVector3 facing;  // after one update, from (0, 1, 0)
  } cases[] = {
      // The target's vertical part is held to 0.25 and the target normalised again.
      {"steep up", {1, 0, 1}, 0, 0.1f, {0.9701f, 0.0f, 0.2425f}},
      {"steep down", {1, 0, -1}, 0, 0.1f, {0.9701f, 0.0f, -0.2425f}},
      // 20 per second: a step of 0.1 s goes the whole way, one of 0.02 s 40 % of it.
      {"whole way", {1, 0, 0}, 0, 0.1f, {1.0f, 0.0f, 0.0f}},
      {"40 %", {1, 0, 0}, 0, 0.02f, {0.5547f, 0.8321f, 0.0f}},
      {"steering off", {1, 0, 0}, 1, 0.1f, {0.0f, 1.0f, 0.0f}},
      {"paused", {1, 0, 0}, 0, 0.0f, {0.0f, 1.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ceActive body;
    body.SetMass(1.0f);
    body.SetProperty("ActiveMode", static_cast<float>(c.activeMode), 0);
    body.SetTargetDirection(c.target);
    body.Update(c.stepDt, c.stepDt);
    ExpectNear(body.GetDirection(), c.facing, 1e-3f);
    ExpectNear(body.GetPosition(), cVector3(), 1e-6f);
  }
}

TEST(ceActiveTest, ThePushIsCappedAtTheTargetSpeedAndHeldAtRestByZero) {
  // Speed 0 holds the body where it is while it turns.
  ceActive still;
  still.SetMass(1.0f);
  still.SetTargetDirection(cVector3(1, 0, 0));
  for (int i = 0; i < 100; ++i) still.Update(0.01f, 0.01f);
  ExpectNear(still.GetPosition(), cVector3(), 1e-6f);
  ExpectNear(still.GetDirection(), cVector3(1, 0, 0), 1e-3f);
  EXPECT_FLOAT_EQ(still.GetAngularVelocity().Length(), 0.0f);

  // A cap of 5: the first step only gathers speed, then 0.05 a step along the facing.
  ceActive walker;
  walker.SetMass(1.0f);
  walker.SetProperty("TargetSpeed", 5.0f, 0);
  for (int i = 0; i < 100; ++i) walker.Update(0.01f, 0.01f);
  ExpectNear(walker.GetPosition(), cVector3(0.0f, 4.95f, 0.0f), 1e-3f);
  EXPECT_LE(walker.GetVelocity().Length(), 10.0f);

  // Steering off: no push, no cap, no damping: it coasts as a plain physics body.
  ceActive coaster;
  coaster.SetMass(1.0f);
  coaster.SetProperty("ActiveMode", 1.0f, 0);
  coaster.SetVelocity(cVector3(0.0f, 30.0f, 0.0f));
  for (int i = 0; i < 100; ++i) coaster.Update(0.01f, 0.01f);
  ExpectNear(coaster.GetPosition(), cVector3(0.0f, 30.0f, 0.0f), 1e-3f);
}

TEST(ceActiveTest, PropertiesCarryTheirIdsAndReadMissingValuesAsZero) {
  cInterpreter interpreter;
  ceActive body;
  const struct {
    const char* name;
    int32_t id;
    float value;
  } rows[] = {{"Acceleration", 26, 500.0f}, {"DirectionFactor", 27, 20.0f}, {"ActiveMode", 28, 0.0f},
              {"TargetDirection", 30, 0.0f}, {"TargetSpeed", 29, 0.0f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(body.FindProperty(row.name), nullptr);
    EXPECT_EQ(body.FindProperty(row.name)->GetId(), row.id);
    EXPECT_FLOAT_EQ(body.GetProperty(row.name), row.value);
  }
  EXPECT_EQ(body.GetType(), "ACTIVE");
  body.Execute("sp \"TargetDirection\" 2 0 -1");
  ExpectNear(body.GetTargetDirection(), cVector3(2, 0, -1), 0.0f);
  body.Execute("sp \"ActiveMode\" 1.9");
  EXPECT_EQ(body.GetActiveMode(), 1);
  body.Execute("sp \"Acceleration\"");
  EXPECT_FLOAT_EQ(body.GetProperty("Acceleration"), 0.0f);
}

}  // namespace
