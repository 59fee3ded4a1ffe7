// Board fields: covering layers that break one by one with their fragments, sounds and the
// crystal icon at the field's point on the screen; the chain warning.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;
using entitytest::ColourOf;
using entitytest::Played;

bool Heard(const std::vector<Played>& played, const char* sound, float volume, float pitch) {
  for (const Played& p : played) {
    if (p.sound == sound && std::fabs(p.volume - volume) < 1e-4f && std::fabs(p.pitch - pitch) < 1e-4f) return true;
  }
  return false;
}

TEST(ceFieldTest, LayersBreakOneByOneAndTheLastLaunchesACrystalIcon) {
  BoardEnv env;
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  f->SetPositionXYZ(10.0f, 20.0f, 0.0f);
  // The eye 100 units in front of the board.
  env.world->GetLayer()->GetView().SetTranslation(cVector3(0.0f, 0.0f, 100.0f));
  cGameInterface* hud = env.world->GetInterface();
  f->SetLayerCount(0);
  EXPECT_FALSE(f->GetMarker()->IsVisible());
  f->SetLayerCount(2);
  EXPECT_TRUE(f->GetMarker()->IsVisible());

  env.StopSounds();
  EXPECT_EQ(f->BreakLayer(), 1);
  EXPECT_EQ(env.Live("ps_crystal"), 20);
  EXPECT_TRUE(Heard(env.Playing(), "sfx/field_crystal", 0.3f, 1.3f));
  EXPECT_EQ(hud->GetCrystalIconCount(), 0);

  env.StopSounds();
  EXPECT_EQ(f->BreakLayer(), 0);
  EXPECT_EQ(env.Live("ps_crystal"), 50);
  EXPECT_TRUE(Heard(env.Playing(), "sfx/field_crystal", 0.33f, 1.0f));
  ASSERT_EQ(hud->GetCrystalIconCount(), 1);
  // Interface 1920 wide: (W div 2 + 600 x / z / tan(pi/8), 600 - 600 y / z / tan(pi/8)).
  const float focal = 600.0f / std::tan(kPi / 8.0f);
  EXPECT_NEAR(hud->GetLastCrystalX(), 960.0f + focal * 0.1f, 1e-2);
  EXPECT_NEAR(hud->GetLastCrystalY(), 600.0f - focal * 0.2f, 1e-2);

  // Nothing left to break.
  env.StopSounds();
  EXPECT_EQ(f->BreakLayer(), 0);
  EXPECT_EQ(env.Live("ps_crystal"), 50);
  EXPECT_TRUE(env.Playing().empty());
  EXPECT_EQ(hud->GetCrystalIconCount(), 1);
}

TEST(ceFieldTest, NoIconForAPointBehindTheEyeOrWithoutAWorld) {
  BoardEnv env;
  auto* behind = static_cast<ceField*>(env.world->SpawnEntity("behind", "FIELD"));
  env.world->GetLayer()->GetView().SetTranslation(cVector3(0.0f, 0.0f, -100.0f));
  behind->SetLayerCount(1);
  EXPECT_EQ(behind->BreakLayer(), 0);
  EXPECT_EQ(env.world->GetInterface()->GetCrystalIconCount(), 0);
  // A field made while there is no world has no system to burst into and no interface.
  env.game->SetWorld(nullptr);
  ceField loose;
  loose.SetLayerCount(1);
  EXPECT_EQ(loose.BreakLayer(), 0);
  EXPECT_EQ(loose.GetCrystalEmitter().GetSystemCount(), 0);
  env.game->SetWorld(env.world);
  EXPECT_EQ(env.Live("ps_crystal"), 30);
}

TEST(ceFieldTest, TheChainWarningRestartsAndFadesFromWhiteToClearRed) {
  BoardEnv env;
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  env.StopSounds();
  f->WarnChain();
  EXPECT_TRUE(Heard(env.Playing(), "sfx/field_chainwarning", 0.5f, 2.0f));
  env.Step(0.5f);
  EXPECT_TRUE(f->GetWarningSign()->IsVisible());
  EXPECT_NEAR(f->GetWarningTime(), 0.5f, 1e-4);
  const uint32_t o = static_cast<uint32_t>(TruncToInt(f->GetWarningTime() * 255.0f));
  EXPECT_EQ(ColourOf(f->GetWarningSign()), MakeARGB(o / 2, 0xFF, o, o));
  f->WarnChain();
  EXPECT_EQ(f->GetWarningTime(), 1.0f);
  env.Step(1.01f);
  EXPECT_EQ(f->GetWarningTime(), 0.0f);
  EXPECT_EQ(ColourOf(f->GetWarningSign()), 0x00FF0000u);
  env.Step(0.01f);
  EXPECT_FALSE(f->GetWarningSign()->IsVisible());
}

TEST(ceFieldTest, SlotsLetGoOfTokensThatGoAndTokensLetGoOfFieldsThatGo) {
  BoardEnv env;
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  auto* g = static_cast<ceField*>(env.world->SpawnEntity("g", "FIELD"));
  ceToken* resident = env.Spawn("resident", 0);
  ceToken* announced = env.Spawn("announced", 1);
  f->SetToken(resident);
  resident->SetField(f);
  g->SetPending(announced);
  announced->SetField(g);
  announced->Announce();
  resident->Appear(0.0f);
  env.Step(1.01f);
  // A token moving in makes the pending one vanish.
  resident->MoveIntoField(g, 2);
  EXPECT_EQ(g->GetIncoming(), resident);
  EXPECT_EQ(g->GetPending(), nullptr);
  EXPECT_EQ(announced->GetState(), ceToken::kVanishing);
  // Vanishing on the way, it leaves its field at once and the target's slot when it is deleted.
  resident->Vanish();
  EXPECT_EQ(f->GetToken(), nullptr);
  EXPECT_EQ(g->GetIncoming(), resident);
  env.Step(0.6f);
  EXPECT_EQ(env.world->FindBody("resident"), nullptr);
  EXPECT_EQ(g->GetIncoming(), nullptr);
  // A field that goes takes its tokens' links along.
  ceToken* stay = env.Spawn("stay", 2);
  g->SetToken(stay);
  stay->SetField(g);
  env.world->DeleteBody(g);
  EXPECT_EQ(stay->GetField(), nullptr);
  env.Step(0.02f);
  EXPECT_EQ(stay->GetState(), ceToken::kIdle);
}

}  // namespace
