// Lights and way points: the flash envelopes, a flash over the flicker, the pause that freezes
// both while the record follows the body, switching off; the way point's stored numbers, groups
// and connections.
#include <gtest/gtest.h>

#include <string>

#include "game/entities/ceLight.h"
#include "game/entities/ceWayPoint.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;

// One update of the world; tests step by it when the exact number of updates matters.
constexpr float kStep = cGameWorld::kPhysicsStep;

ceLight* SpawnLight(BoardEnv& env) { return static_cast<ceLight*>(env.world->SpawnEntity("light", "LIGHT")); }

// The record pointer is fetched once and read again after the update, so the light must go on
// writing into the same record.
TEST(ceLightTest, StartsAsAWhiteDirectionalLightThatFollowsTheBody) {
  BoardEnv env;
  ceLight* light = SpawnLight(env);
  const cLightRecord* record = light->GetLightRecord();
  EXPECT_EQ(record->type, cLightRecord::kDirectional);
  EXPECT_EQ(record->direction, cVector3(0, 0, 1));
  EXPECT_EQ(record->colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(record->intensity, 1.0f);
  EXPECT_EQ(light->GetPosition(), cVector3(0, 0, -1));
  EXPECT_FALSE(light->IsActive());
  // Has length 5 on purpose: the record receives the unit vector (3/5, 0, 4/5) after the next
  // update.
  light->SetDirection(cVector3(3, 0, 4));
  env.Step(kStep);
  EXPECT_NEAR(record->direction.x, 0.6f, 1e-6f);
  EXPECT_NEAR(record->direction.z, 0.8f, 1e-6f);
}

// One factor scales both intensity and range. For the triangle at 0.25 s it is 0.5, so 20 becomes
// 10 and 60 becomes 30.
TEST(ceLightTest, FlashEnvelopesShapeIntensityAndRange) {
  struct Case {
    int32_t envelope;
    float after;  // seconds of a 1 s flash
    float factor;
  };
  // The linear fade is 1 - t. The fast rise values fit a peak at 0.15: 0.1 / 0.15 = 0.667 going up
  // and 0.5 / 0.85 = 0.588 coming down. The triangle peaks in the middle, and the plateau values
  // fit ramps of 0.1 at both ends.
  const Case cases[] = {
      {ceLight::kLinearFade, 0.25f, 0.75f},  {ceLight::kLinearFade, 0.75f, 0.25f},
      {ceLight::kFastRise, 0.1f, 0.6666667f}, {ceLight::kFastRise, 0.5f, 0.5882353f},
      {ceLight::kTriangle, 0.25f, 0.5f},     {ceLight::kTriangle, 0.5f, 1.0f},
      {ceLight::kTriangle, 0.75f, 0.5f},     {ceLight::kPlateau, 0.05f, 0.5f},
      {ceLight::kPlateau, 0.5f, 1.0f},       {ceLight::kPlateau, 0.95f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "envelope " << c.envelope << " after " << c.after);
    BoardEnv env;
    ceLight* light = SpawnLight(env);
    light->SetPositionXYZ(1, 2, 3);
    light->Flash(c.envelope, 0xFFFF8040u, 1.0f, 20.0f, 60.0f);
    env.Step(c.after);
    const cLightRecord* record = light->GetLightRecord();
    EXPECT_EQ(record->type, cLightRecord::kPoint);
    EXPECT_EQ(record->position, cVector3(1, 2, 3));
    EXPECT_EQ(record->colour, 0xFFFF8040u);
    // Both tolerances are one ten-thousandth of the full value: 2e-3 of 20 and 6e-3 of 60.
    EXPECT_NEAR(record->intensity, 20.0f * c.factor, 2e-3f);
    EXPECT_NEAR(record->range, 60.0f * c.factor, 6e-3f);
  }
}

// The flash replaces the flicker's colour, intensity and range while it runs. Its end switches the
// record off for one update, and the next update brings the flicker back with its own values.
TEST(ceLightTest, AFlashLiesOverTheFlickerThenTheLightIsOffForOneUpdate) {
  BoardEnv env;
  ceLight* light = SpawnLight(env);
  light->SetFlicker(1, 2.0f, 3.0f, 0xFFFF0000u, 0xFF0000FFu, 40.0f);
  light->Flash(ceLight::kTriangle, 0xFF00FF00u, 0.1f, 10.0f, 80.0f);
  const cLightRecord* record = light->GetLightRecord();
  env.Step(0.05f);
  EXPECT_EQ(record->colour, 0xFF00FF00u);
  // Half of the 0.1 s is the triangle's peak, so the full 10 is expected; the wide tolerance
  // allows for being one step beside it.
  EXPECT_NEAR(record->intensity, 10.0f, 0.5f);
  // Float steps end the 0.1 s flash in the tenth or eleventh update.
  const int off = env.StepUntil([&] { return record->type == cLightRecord::kNone; }, 10);
  // A positive result means that the record did switch off within the ten updates allowed.
  EXPECT_GT(off, 0);
  env.Step(kStep);
  EXPECT_EQ(record->type, cLightRecord::kPoint);
  EXPECT_FLOAT_EQ(record->intensity, 3.0f);
  EXPECT_FLOAT_EQ(record->range, 40.0f);
  EXPECT_NE(record->colour, 0xFF00FF00u);
}

TEST(ceLightTest, APausedGameFreezesFlickerAndFlashButTheRecordFollowsTheBody) {
  BoardEnv env;
  ceLight* light = SpawnLight(env);
  light->SetFlicker(1, 1.3f, 2.0f, 0xFFFF0000u, 0xFF0000FFu, 40.0f);
  env.Step(0.37f);
  light->Flash(ceLight::kLinearFade, 0xFFFFFFFFu, 1.0f, 10.0f, 80.0f);
  env.Step(0.2f);
  // Copied by value, since the light keeps writing into the record behind the pointer.
  const cLightRecord before = *light->GetLightRecord();
  const float flashLeft = light->GetFlashLeft();
  light->SetPositionXYZ(7, 8, 9);
  // The first argument still advances the world while the second, the game's time, is 0. That is
  // how a pause looks to the light: colour, intensity and flash time stand still, but the position
  // is taken over.
  for (int i = 0; i < 30; ++i) env.world->Update(kStep, 0.0f);
  const cLightRecord* record = light->GetLightRecord();
  EXPECT_FLOAT_EQ(light->GetFlashLeft(), flashLeft);
  EXPECT_EQ(record->colour, before.colour);
  EXPECT_FLOAT_EQ(record->intensity, before.intensity);
  EXPECT_EQ(record->position, cVector3(7, 8, 9));
}

// Mode 0 takes effect inside the call, with no update before the check. A running flash keeps the
// record a point light, and once the 1 s flash has passed the same call gives none.
TEST(ceLightTest, AFlickerOfModeZeroSwitchesOffUnlessAFlashRuns) {
  BoardEnv env;
  ceLight* light = SpawnLight(env);
  light->Flash(ceLight::kLinearFade, 0xFFFFFFFFu, 1.0f, 10.0f, 80.0f);
  EXPECT_EQ(light->GetLightRecord()->type, cLightRecord::kPoint);
  light->SetFlicker(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(light->GetLightRecord()->type, cLightRecord::kPoint);
  env.Step(1.1f);
  light->SetFlicker(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(light->GetLightRecord()->type, cLightRecord::kNone);
}

// The save writes commands in the form that Execute takes. A number set as 12 comes back with ten
// decimals, so a search for the short form would miss it.
TEST(ceWayPointTest, KeepsItsNumbersForTheSaveJoinsItsGroupsAndConnects) {
  BoardEnv env;
  cBody* a = env.world->SpawnEntity("wp_a", "WAYPOINT");
  cBody* b = env.world->SpawnEntity("wp_b", "WAYPOINT");
  EXPECT_TRUE(a->IsInGroup("Nulls"));
  EXPECT_TRUE(a->IsInGroup("WayPoints"));
  for (const char* name : {"IsSeedPlace", "IsBugStart", "IsHidden", "JarWaypointID"}) {
    EXPECT_EQ(a->GetProperty(name, 0), 0.0f) << name;
  }
  a->Execute("sp \"JarWaypointID\" 12");
  a->Execute("ConnectTo \"wp_b\"");
  EXPECT_TRUE(a->IsConnectedTo(b));
  const std::string saved = a->SaveScript("", false).CStr();
  EXPECT_NE(saved.find("ConnectTo \"wp_b\""), std::string::npos);
  EXPECT_NE(saved.find("sp \"JarWaypointID\" 12.0000000000"), std::string::npos);
  EXPECT_EQ(a->GetPosition(), cVector3());
}

}  // namespace
