// The world's set-up around the board, its framing, its frame update (steps, hover, ambient
// sounds, drops), its particle presets and what a clear leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/cProperty.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceFoliageControl.h"
#include "game/entities/ceParticleHolder.h"
#include "render/cCharacteristic.h"
#include "scene/cFoliage.h"
#include "scene/cPhysicsWorld.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using worldtest::cStepProbe;
using worldtest::WorldEnv;

// The tolerance holds for each component by itself, not for the distance between the points. It
// serves values that pass through normalising or scaling; positions that are merely copied are
// compared exactly elsewhere.
void ExpectNear(const cVector3& got, const cVector3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Each fog type gets a fresh world, and its properties are set before Setup, which carries them to
// the layer. The clear colour follows FogColor for all three types, even where no fog is drawn.
TEST(cGameWorldSetupTest, OnlyLinearFogIsDrawnAndTheClearColourIsTheFogColour) {
  for (int32_t type : {0, 1, 2}) {
    WorldEnv env;
    env.game->SetLevel(nullptr);
    env.world->SetProperty("FogType", static_cast<float>(type));
    env.world->SetStringProperty("FogColor", "ff102030");
    env.world->Setup();
    cLayer* layer = env.world->GetLayer();
    EXPECT_EQ(layer->GetClearColor(), 0xFF102030u);
    // Comparing two truth values checks both directions at once: type 1 must give a fog mode, and
    // types 0 and 2 must give none.
    EXPECT_EQ(layer->GetFogMode() != cLayer::kFogNone, type == 1) << type;
    EXPECT_EQ(layer->GetLights(), &env.world->GetLightList());
    EXPECT_TRUE(layer->IsVisible());
    // The layer holds the world as its single object and not the world's children one by one.
    ASSERT_EQ(layer->GetObjectCount(), 1);
    EXPECT_EQ(layer->GetObject(0), env.world);
  }
}

TEST(cGameWorldSetupTest, TheLastCameraInNameOrderIsTheWorldsAndTheEffectLightsStartOff) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  // CamB is spawned before CamA on purpose: the last in spawn order would be CamA, so only name
  // order makes CamB the world's camera.
  env.world->SpawnEntity("CamB", "CAMERA");
  env.world->SpawnEntity("CamA", "CAMERA");
  env.world->Setup();
  EXPECT_EQ(env.world->GetCamera(), env.world->FindBody("CamB"));
  // With cameras of its own the world gets no default one; a body named Camera appears when the
  // set-up finds none.
  EXPECT_EQ(env.world->FindBody("Camera"), nullptr);
  for (ceLight* light : {env.world->GetExplosionLight(), env.world->GetProjectileLight(), env.world->GetExtraLight()}) {
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetPosition(), cVector3(0, 0, -10));
    EXPECT_EQ(light->GetLightRecord()->type, cLightRecord::kNone);
  }
  // The three effect lights are in the list although their type is none, so they can be switched
  // on later without joining it again.
  EXPECT_EQ(env.world->GetLightList().GetCount(), 3);
  ceMouseRayCast* ray = env.world->GetGameRayCast();
  ASSERT_NE(ray, nullptr);
  EXPECT_EQ(ray->GetTargetGroupCount(), 3);
  // Without a level: no actors, no board, no grid.
  EXPECT_EQ(env.world->GetPlayerActor(), nullptr);
  EXPECT_EQ(env.world->GetBoardGrid(), nullptr);
  EXPECT_TRUE(env.world->IsSetUp());
}

// The rectangle takes full side lengths: 10 by 4 around (100, 200) spans x 95 to 105 and y 198 to
// 202. The disc's one parameter is its diameter, so 8 around (-50, 0) keeps blades within 4 of the
// centre. Blades start at the height of their control.
TEST(cGameWorldSetupTest, GrassGrowsFromRectanglesAndDiscsOfTheFoliageControls) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  cBody* rect = env.world->SpawnEntity("rect", "FOLIAGECONTROL");
  rect->SetPositionXYZ(100, 200, 5);
  rect->Execute("sp \"ShapeParam0\" 10");
  rect->Execute("sp \"ShapeParam1\" 4");
  rect->Execute("sp \"Count\" 30");
  cBody* disc = env.world->SpawnEntity("disc", "FOLIAGECONTROL");
  disc->SetPositionXYZ(-50, 0, 2);
  disc->Execute("sp \"Shape\" 1");
  disc->Execute("sp \"ShapeParam0\" 8");
  disc->Execute("sp \"Count\" 20");
  cBody* other = env.world->SpawnEntity("other", "FOLIAGECONTROL");
  // This control with shape 2 must add nothing, which the total of 30 + 20 = 50 blades proves.
  other->Execute("sp \"Shape\" 2");
  env.world->Setup();
  cFoliage* grass = env.world->GetFoliage();
  ASSERT_NE(grass, nullptr);
  ASSERT_EQ(grass->GetBladeCount(), 50);
  int inRect = 0;
  int inDisc = 0;
  // The two areas lie far apart, so no blade can be counted twice, and 30 and 20 together account
  // for all 50. The small margin on the radius allows for rounding in the distance.
  for (int32_t i = 0; i < grass->GetBladeCount(); ++i) {
    const cVector3 p = grass->GetBlade(i).base;
    if (p.x >= 95 && p.x <= 105 && p.y >= 198 && p.y <= 202 && p.z == 5) ++inRect;
    if (std::hypot(p.x + 50, p.y) <= 4.0f + 1e-4f && p.z == 2) ++inDisc;
  }
  EXPECT_EQ(inRect, 30);
  EXPECT_EQ(inDisc, 20);
  EXPECT_TRUE(env.world->GetFoliageBody()->GetSaved());
}

// A player needs its way point, while an enemy depends on the level type: survival has one even
// without wp_enemy, and then it stands at the origin. Potion and timed levels have no enemy
// although the way point is there.
TEST(cGameWorldSetupTest, DuellistsStandAtTheirWayPointsFacingEachOther) {
  const struct {
    const char* type;
    bool player;
    bool enemy;
    bool expectPlayer;
    bool expectEnemy;
  } rows[] = {
      {"battle", true, true, true, true},   {"survival", true, false, true, true},
      {"battle", false, true, false, true}, {"potion", true, true, true, false},
      {"timed", true, true, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type) + (row.player ? " wp_player" : "") + (row.enemy ? " wp_enemy" : ""));
    WorldEnv env;
    // The board size is left at its default of 5, so cell (4, 4), checked further down, is the
    // last corner.
    env.MakeLevel(row.type, "level_1_01");
    env.level->SetStringProperty("Enemy", "rival");
    if (row.player) env.WayPoint("wp_player", cVector3(0, 30, 0));
    if (row.enemy) env.WayPoint("wp_enemy", cVector3(0, -30, 0));
    env.world->Setup();
    ceActor* player = env.world->GetPlayerActor();
    ceActor* enemy = env.world->GetEnemyActor();
    EXPECT_EQ(player != nullptr, row.expectPlayer);
    EXPECT_EQ(enemy != nullptr, row.expectEnemy);
    if (player) {
      EXPECT_EQ(player->GetClassName(), "quillaven");
      EXPECT_EQ(player->GetPosition(), cVector3(0, 30, 0));
      // The player turns towards the way point, not towards an enemy actor: in the potion and
      // timed rows nobody stands there and it still faces (0, -1, 0). From (0, 30, 0) to (0, -30,
      // 0) is (0, -60, 0), of which only the direction counts. Without wp_enemy it keeps (0, 1,
      // 0).
      ExpectNear(player->GetDirection(), row.enemy ? cVector3(0, -1, 0) : cVector3(0, 1, 0), 1e-5f);
    }
    if (enemy) {
      // The enemy's class is the level's Enemy property set above, whereas the player's class is
      // the same for every row.
      EXPECT_EQ(enemy->GetClassName(), "rival");
      EXPECT_EQ(enemy->GetPosition(), row.enemy ? cVector3(0, -30, 0) : cVector3(0, 0, 0));
      if (row.player && row.enemy) ExpectNear(enemy->GetDirection(), cVector3(0, 1, 0), 1e-5f);
    }
    // The board is built in every case, with its invisible grid at the centre.
    EXPECT_NE(env.level->GetCell(4, 4), nullptr);
    ASSERT_NE(env.world->GetBoardGrid(), nullptr);
    EXPECT_FALSE(env.world->GetBoardGrid()->IsActive());
    EXPECT_EQ(env.world->GetInterface()->GetMode(), cGameInterface::kModeLevelStart);
    EXPECT_EQ(env.world->GetBoardCameraMode(), cGameWorld::kBoardCameraPlay);
  }
}

// The way from one point to the other is the zero vector here, and normalising it would divide by
// zero. The actor has to keep its default direction (0, 1, 0) with finite components.
TEST(cGameWorldSetupTest, CoincidentWayPointsTurnNobody) {
  WorldEnv env;
  env.MakeLevel("battle", "level_1_01");
  env.WayPoint("wp_player", cVector3(3, 3, 3));
  env.WayPoint("wp_enemy", cVector3(3, 3, 3));
  env.world->Setup();
  const cVector3 d = env.world->GetPlayerActor()->GetDirection();
  EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
  EXPECT_EQ(d, cVector3(0, 1, 0));
}

// On narrower screens the eye moves away from the board while the target stays: a virtual width of
// 1920 gives the factor 1, 1280 gives 1.25 and 960 gives 1.5. That is less than the plain ratio of
// the widths, which would be 1.5 and 2.
TEST(cGameWorldSetupTest, TheBoardIsFramedByModeTypeAndScreenWidth) {
  const struct {
    int32_t mode;
    const char* type;
    bool menu;
    int32_t screenWidth;  // of 600 high: virtual widths 1920, 1280, 960
    cVector3 eye;
    cVector3 target;
    float speed;
  } rows[] = {
      {3, "battle", false, 960, {0, 110, -75}, {0, 0, -20}, 1000},
      {3, "menu", true, 960, {20, 80, -40}, {15, -40, -25}, 1000},
      {2, "potion", false, 960, {12, 62.5f, -92.5f}, {14, 5, 0}, 20},
      {2, "battle", false, 960, {0, 82.5f, -87.5f}, {0, 3, 0}, 25},
      {2, "battle", false, 640, {0, 82.5f * 1.25f, -87.5f * 1.25f}, {0, 3, 0}, 25},
      {2, "battle", false, 480, {0, 82.5f * 1.5f, -87.5f * 1.5f}, {0, 3, 0}, 25},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.mode) + " " + std::to_string(row.screenWidth));
    WorldEnv env;
    env.renderer->SetWindowSize(row.screenWidth, 600);
    // The expected eye positions rest on this width, for example 1200 * 640 / 600 = 1280, so the
    // test stops here if the renderer reports another.
    ASSERT_EQ(env.renderer->GetVirtualWidth(), 1200 * row.screenWidth / 600);
    env.MakeLevel(row.type, "level_1_01");
    env.level->SetMenuMode(row.menu);
    env.world->Setup();
    // The mode is chosen first, so that the camera switched on next is framed for it.
    env.world->SetBoardCameraMode(row.mode);
    env.world->SetBoardCamera(true);
    ceCamera* camera = env.world->GetCamera();
    EXPECT_EQ(camera->GetMode(), ceCamera::kFollow);
    // No frame has run since the switch, so the goals of the follow camera are compared and not
    // the place it has reached.
    ExpectNear(camera->GetWantedPosition(), row.eye, 1e-4f);
    ExpectNear(camera->GetWantedTarget(), row.target, 1e-4f);
    EXPECT_FLOAT_EQ(camera->GetMaxFollowSpeed(), row.speed);
    EXPECT_FLOAT_EQ(camera->GetFollowRate(), 0.6f);
  }
  // While editing the board camera is off.
  WorldEnv env;
  env.MakeLevel("battle", "level_1_01");
  env.world->Setup();
  // Editing is switched on before the board camera is asked for, and the request must leave the
  // camera static.
  env.world->SetEditing(true);
  env.world->SetBoardCamera(true);
  EXPECT_EQ(env.world->GetCamera()->GetMode(), ceCamera::kStatic);
}

// A frame of 0.5 s gives one update with a step of 0, so time passes for the frame but nothing is
// stepped. A frame of 0.025 s gives two steps of 0.01, and the remaining 0.005 makes no third one.
// Only the first carries the frame time, so work done by frame time is not counted twice.
TEST(cGameWorldSetupTest, LongFramesDoNotStepAndShortOnesGiveTheFrameTimeToTheFirstStep) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  env.world->Setup();
  // The probe has to be a child of the world to be given its updates; the test itself never
  // deletes it.
  auto* probe = new cStepProbe;
  probe->AttachTo(env.world, "probe");
  env.world->Update(0.5f, 0.5f);
  EXPECT_EQ(probe->steps, (std::vector<std::pair<float, float>>{{0.0f, 0.5f}}));
  // Emptied so that the next comparison sees the second frame alone.
  probe->steps.clear();
  env.world->Update(0.025f, 0.025f);
  EXPECT_EQ(probe->steps, (std::vector<std::pair<float, float>>{{0.01f, 0.025f}, {0.01f, 0.0f}}));
  EXPECT_FALSE(env.world->IsUpdating());
}

TEST(cGameWorldSetupTest, DropsFallOnlyAtWayPointsThatExist) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  env.world->Setup();
  int spawned = 0;
  // 400 frames of 0.05 s are 20 s of game time. A drop that did appear is deleted again, because a
  // second one beside it would get a counted name and FindBody would not see it as drop.
  for (int i = 0; i < 400; ++i) {
    env.world->Update(0.05f, 0.05f);
    if (cBody* drop = env.world->FindBody("drop")) {
      ++spawned;
      env.world->DeleteBody(drop);
    }
  }
  EXPECT_EQ(spawned, 0);
  // With every way point, some of the same draws become drops.
  env.WayPoint("wp_drop_07", cVector3(1, 2, 3));
  // The names run from wp_drop_00 to wp_drop_39. The lookup skips 07, which exists already:
  // spawning it again would count its number up and take the name wp_drop_08, shifting the names
  // after it.
  for (int d = 0; d < 40; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "wp_drop_%02d", d);
    if (!env.world->FindBody(name)) env.WayPoint(name, cVector3(1, 2, 3));
  }
  // The lambda is called on the spot and returns the first drop, or null after another 400 frames,
  // which the assertion below catches. The environment seeds the world's random with a fixed
  // number, so the draws repeat from run to run.
  auto* first = [&]() -> ceCollectible* {
    for (int i = 0; i < 400; ++i) {
      env.world->Update(0.05f, 0.05f);
      if (auto* drop = static_cast<ceCollectible*>(env.world->FindBody("drop"))) return drop;
    }
    return nullptr;
  }();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetClassID(), 9);
  EXPECT_EQ(first->GetTexture(), "particles/prtcl_drop");
}

TEST(cGameWorldSetupTest, TheSecondAmbientSoundIsSilentInTheThirdChaptersFirstTwentyLevels) {
  // The rows take both edges of the silent range, 1 and 20, then the first level past it, and
  // level 20 of another chapter to show that the number alone does not decide.
  const struct {
    const char* levelName;
    bool silent;
  } rows[] = {{"level_3_07", true}, {"level_3_01", true}, {"level_3_20", true},
              {"level_3_21", false}, {"level_2_20", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.levelName);
    WorldEnv env;
    // Both files must exist, because a sound that fails to load leaves its channel null and the
    // assertions below need both channels.
    env.WriteSound("sfx/ambient_field");
    env.WriteSound("sfx/ambient_cicada");
    env.MakeLevel("battle", row.levelName);
    env.world->Setup();
    // 200 frames of 0.05 s give the volumes 10 s to rise from silence.
    for (int i = 0; i < 200; ++i) env.world->Update(0.05f, 0.05f);
    ASSERT_NE(env.world->GetAmbientChannel(0), nullptr);
    ASSERT_NE(env.world->GetAmbientChannel(1), nullptr);
    EXPECT_GT(env.world->GetAmbientChannel(0)->GetVolume(), 0.0f);
    // Silent means a channel with volume 0, not a missing channel, so the second sound is loaded
    // in every row.
    EXPECT_EQ(env.world->GetAmbientChannel(1)->GetVolume() == 0.0f, row.silent);
  }
}

TEST(cGameWorldSetupTest, AnAmbientSoundThatFailsIsNotTriedAgainBeforeTheNextLoad) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  env.world->Setup();
  env.world->Update(0.02f, 0.02f);
  EXPECT_EQ(env.world->GetAmbientChannel(0), nullptr);
  // The file is there from now on, so another try would succeed; the channel staying null after
  // the next update shows that none was made.
  env.WriteSound("sfx/ambient_field");
  env.world->Update(0.02f, 0.02f);
  EXPECT_EQ(env.world->GetAmbientChannel(0), nullptr);
  // The presets of the next load clear the failure.
  env.world->Clear();
  env.world->CreateParticlePresets();
  // The set-up and one more frame are needed after the presets, since it is the update that tries
  // to load the sound.
  env.world->Setup();
  env.world->Update(0.02f, 0.02f);
  EXPECT_NE(env.world->GetAmbientChannel(0), nullptr);
}

// An effector of -1 in the table means that no effector holds the system. The indices 0 to 9 each
// occur once, so every effector in the table serves one preset.
TEST(cGameWorldSetupTest, ThePresetsAreMadeAsTabled) {
  WorldEnv env;
  env.world->CreateParticlePresets();
  const struct {
    const char* name;
    int32_t capacity;
    const char* texture;
    const char* material;
    std::vector<cCurvePoint> sizes;
    float fadeIn;
    float fadeOut;
    float life;
    float spin;
    int32_t framesPerRow;
    int32_t effector;
  } rows[] = {
      {"ps_blursmoke", 1500, "particles/glow_star_01", "SYSTEM/yblendednormal", {{0, 10}, {0.4f, 20}, {1, 40}}, 0.1f, 2.0f, 4.0f, kPi / 2, 1, 1},
      {"ps_smoke", 300, "particles/prtcl_steam_a", "SYSTEM/zadditive", {{0, 3}, {1, 5}}, 0.1f, 0.3f, 0.7f, -kPi, 1, 0},
      {"ps_fire", 1000, "particles/prtcl_flame", "SYSTEM/zadditive", {{0, 3}, {1, 5}}, 0.1f, 0.3f, 0.8f, 0, 2, 7},
      {"ps_beam", 600, "particles/glow_star_01", "SYSTEM/zadditive", {{0, 3}, {1, 5}}, 0.1f, 0.3f, 0.7f, -kPi, 1, -1},
      {"ps_steam", 500, "particles/prtcl_steam_a", "SYSTEM/zblended", {{0, 4}, {0.8f, 8}, {1, 12}}, 0.5f, 1.0f, 3.0f, -kPi / 2, 1, 6},
      {"ps_gravityspark", 2000, "particles/glow_a", "SYSTEM/zadditive", {{0, 2}, {0.7f, 2}, {1, 0}}, 0.1f, 0.8f, 1.2f, 0, 1, 2},
      {"ps_crystal", 200, "particles/particle_crystal", "SYSTEM/xblended", {{0, 3}, {1, 3}}, 0.05f, 1.0f, 2.5f, 0, 2, 4},
      {"ps_chain", 200, "particles/prtcl_chain", "SYSTEM/xblended", {{0, 4}, {1, 4}}, 0.05f, 1.0f, 2.0f, 0, 2, 5},
      {"ps_rainobject0", 1500, "Particles/sprites_fire_rain", "SYSTEM/yblendednormal", {}, -1, -1, -1, 0, 2, 9},
      {"ps_glitter", 500, "particles/sprites_stars", "SYSTEM/zadditive", {{0, 0.7f}, {0.2f, 1.5f}, {0.6f, 1.5f}, {1, 3}}, 0.2f, 1.0f, 1.5f, kPi / 8, 2, 3},
      {"ps_debris", 100, "particles/prtcl_debris", "SYSTEM/xblendedlighted", {{0, 3}, {1, 3}}, 0.05f, 1.0f, 3.5f, 0, 2, 8},
      {"ps_mist", 500, "particles/prtcl_fog", "SYSTEM/yblendednormal", {{0, 30}, {1, 45}}, 2.0f, 4.0f, 10.0f, 0, 2, -1},
      {"ps_blizzard", 800, "particles/prtcl_blizzard2", "SYSTEM/yblendednormal", {{0, 8}, {1, 12}}, 0.3f, 0.6f, 2.0f, 0, 2, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The cast gives null both for a missing name and for a system of another kind, so one
    // assertion covers the two.
    auto* system = dynamic_cast<cpsDynamic*>(env.world->FindParticleSystem(row.name));
    ASSERT_NE(system, nullptr);
    auto* holder = static_cast<ceParticleHolder*>(env.world->FindBody(row.name));
    EXPECT_TRUE(holder->GetSaved());
    EXPECT_TRUE(holder->IsInGroup("ParticleHolders"));
    // The table holds the capacity asked for; the system gets what BudgetFor makes of it, so the
    // same function has to be applied here.
    EXPECT_EQ(system->GetCapacity(), cParticleSystem::BudgetFor(row.capacity));
    EXPECT_EQ(entitytest::TextureOf(system), row.texture);
    ASSERT_NE(system->GetMaterial(0), nullptr);
    EXPECT_EQ(system->GetMaterial(0)->GetName(), row.material);
    EXPECT_EQ(system->GetFramesPerRow(), row.framesPerRow);
    // A system that is not a cpsFlow goes to the other branch and must be the rain system. The
    // empty sizes and the -1 times of its row are placeholders that this branch does not read.
    if (auto* flow = dynamic_cast<cpsFlow*>(system)) {
      const cArray<cCurvePoint>& points = flow->GetSizeCurve().GetPoints();
      // The count is asserted before the loop, because the loop indexes the curve by the length of
      // the table's row.
      ASSERT_EQ(points.GetCount(), static_cast<int32_t>(row.sizes.size()));
      for (size_t i = 0; i < row.sizes.size(); ++i) {
        EXPECT_FLOAT_EQ(points[static_cast<int32_t>(i)].key, row.sizes[i].key);
        EXPECT_FLOAT_EQ(points[static_cast<int32_t>(i)].value, row.sizes[i].value);
      }
      EXPECT_FLOAT_EQ(flow->GetFadeInTime(), row.fadeIn);
      EXPECT_FLOAT_EQ(flow->GetFadeOutTime(), row.fadeOut);
      EXPECT_FLOAT_EQ(system->GetDynamicsTemplate().life, row.life);
      EXPECT_FLOAT_EQ(system->GetDynamicsTemplate().spin, row.spin);
    } else {
      EXPECT_EQ(system, env.world->GetRainSystem());
      // Every drop exists, switched off until it rains.
      int32_t alive = 0;
      for (int32_t i = 0; i < system->GetCapacity(); ++i) alive += system->IsAlive(i) ? 1 : 0;
      EXPECT_EQ(alive, system->GetCapacity());
      EXPECT_FALSE(system->IsVisible());
    }
    for (int32_t e = 0; e < cGameWorld::kEffectorCount; ++e) {
      // Entries are counted and not just looked for, so a system added twice to its effector fails
      // as well as one added to the wrong effector.
      int32_t held = 0;
      for (int32_t i = 0; i < env.world->GetEffector(e).GetSystemCount(); ++i) held += env.world->GetEffector(e).GetSystem(i) == system;
      EXPECT_EQ(held, e == row.effector ? 1 : 0) << e;
    }
  }
  EXPECT_EQ(env.world->FindParticleSystem("ps_other"), nullptr);
  // A script's own ps_smoke comes second.
  EXPECT_EQ(env.world->SpawnEntity("ps_smoke", "STATIC")->name, "ps_smoke1");
  env.world->Clear();
  // The effectors are still there after a clear while the particle systems are gone, so each must
  // have dropped its entries or it would keep pointers to deleted systems.
  for (int32_t e = 0; e < cGameWorld::kEffectorCount; ++e) EXPECT_EQ(env.world->GetEffector(e).GetSystemCount(), 0);
  EXPECT_EQ(env.world->GetRainSystem(), nullptr);
}

TEST(cGameWorldSetupTest, ASmallWorldScriptFillsTheWorld) {
  WorldEnv env;
  env.WriteModel("props/rock");
  env.game->SetLevel(nullptr);
  env.world->CreateParticlePresets();
  // All entities are spawned before the first block, so ConnectTo in the block of wp_a finds wp_b.
  // A line with > enters the named body and < leaves it. The word fog_linear stands for the number
  // 1, as the first check after the set-up shows.
  env.RunWorldScript("meadow",
                     "sp \"FogType\" fog_linear\r\n"
                     "sp \"FogEnd\" 600\r\n"
                     "SpawnEntity \"rock\" \"STATIC\"\r\n"
                     "SpawnEntity \"wp_a\" \"WAYPOINT\"\r\n"
                     "SpawnEntity \"wp_b\" \"WAYPOINT\"\r\n"
                     "SpawnEntity \"grass\" \"FOLIAGECONTROL\"\r\n"
                     "> \"rock\"\r\n\tsp \"Model\" \"props/rock\"\r\n\tsp \"Position\" 1 2 3\r\n\t<\r\n\r\n"
                     "> \"wp_a\"\r\n\tConnectTo \"wp_b\"\r\n\t<\r\n\r\n"
                     "> \"grass\"\r\n\tsp \"Count\" 12\r\n\tsp \"Color\" \"ff00ff00\"\r\n\t<\r\n\r\n");
  env.world->Setup();
  EXPECT_EQ(env.world->GetFogType(), 1);
  EXPECT_FLOAT_EQ(env.world->GetProperty("FogEnd"), 600.0f);
  cBody* rock = env.world->FindBody("rock");
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->GetStringProperty("Model"), "props/rock");
  EXPECT_EQ(rock->GetPosition(), cVector3(1, 2, 3));
  auto* a = env.world->FindBody("wp_a");
  auto* b = env.world->FindBody("wp_b");
  EXPECT_TRUE(a->IsConnectedTo(b));
  EXPECT_TRUE(a->IsInGroup("WayPoints"));
  EXPECT_FLOAT_EQ(env.world->FindBody("grass")->GetProperty("Count"), 12.0f);
  // The grass is grown by the set-up from the script's one control, so the number of blades is its
  // Count.
  EXPECT_EQ(env.world->GetFoliage()->GetBladeCount(), 12);
  // The log is emptied when the environment is built, so this covers every message from the
  // presets, the script and the set-up.
  EXPECT_FALSE(env.HasWarning("not found"));
}

// The world is first filled with a board, presets, way points and a detector sphere, then run and
// paused, so that the checks after the clear have something that must have gone.
TEST(cGameWorldSetupTest, AClearLeavesNothingOfTheWorld) {
  WorldEnv env;
  env.MakeLevel("battle", "level_1_01", 3);
  env.world->CreateParticlePresets();
  env.WayPoint("wp_player", cVector3(0, 30, 0));
  env.WayPoint("wp_enemy", cVector3(0, -30, 0));
  env.world->SpawnEntity("s", "MOUSEDETECTORSPHERE");
  env.world->Setup();
  env.world->Update(0.05f, 0.05f);
  env.world->SetPaused(true);
  // Guards the checks below: a set-up that made hardly anything would pass them without the clear
  // doing its work.
  ASSERT_GT(env.world->GetChildCount(), 20);
  env.world->Clear();
  EXPECT_EQ(env.world->GetChildCount(), 0);
  EXPECT_EQ(env.world->GetLightList().GetCount(), 0);
  EXPECT_EQ(env.world->GetPhysicsWorld()->GetEntityCount(), 0);
  EXPECT_EQ(env.world->GetLayer()->GetObjectCount(), 0);
  EXPECT_FALSE(env.world->GetLayer()->IsVisible());
  EXPECT_TRUE(env.world->GetInterface()->IsHidden());
  EXPECT_EQ(env.world->GetInterface()->GetMode(), cGameInterface::kModeOff);
  EXPECT_FALSE(env.world->IsPaused());
  EXPECT_FALSE(env.world->IsSetUp());
  for (const char* group : {"PhysicsEntities", "ParticleHolders", "WayPoints", "Helpers", "MouseDetectorSpheres",
                            "FoliageControls", "Collectibles"}) {
    // A group may not exist at all, in which case it counts as empty.
    cGroup* g = env.interpreter->GetGroup(group);
    EXPECT_EQ(g ? g->GetMemberCount() : 0, 0) << group;
  }
  EXPECT_EQ(env.world->GetCamera(), nullptr);
  EXPECT_EQ(env.world->GetPlayerActor(), nullptr);
  EXPECT_FALSE(env.HasWarning("Some world object"));
}

// A started battle on a board of five a side at the world's centre, with the camera settled on
// it after 8 s of frames.
void StartSettledBattle(WorldEnv& env) {
  env.MakeLevel("battle", "level_1_01", 5);
  env.level->SetProperty("BoardCenter", 0.0f, 0);
  env.world->Setup();
  // The level starts only after the set-up has built its board. The tests that follow turn board
  // points into pointer positions through the current view, so a camera still on its way would
  // move the board from under the pointer.
  env.level->SetStarted(true);
  for (int i = 0; i < 400; ++i) env.world->Update(0.02f, 0.02f);
}

// The hovered cell is the one whose centre the pointer is over, on the row and the column halves
// (the cells off the diagonal, which divides them).
TEST(cGameWorldSetupTest, ThePointerOverACellCentreHoversThatCell) {
  WorldEnv env(true);
  StartSettledBattle(env);
  const float w = static_cast<float>(env.renderer->GetVirtualWidth());
  // The tangent of half the vertical view angle: pi / 8 is half of 45 degrees.
  const float t = std::tan(kPi / 8.0f);
  const struct {
    int32_t row;
    int32_t column;
    int32_t mode;
  } rows[] = {{0, 4, 0}, {4, 0, 0}, {1, 3, 0}, {3, 1, 0}, {2, 2, 1}, {0, 4, 1}, {4, 4, 7}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.row) + "," + std::to_string(row.column) + " mode " + std::to_string(row.mode));
    env.level->SetTargetMode(row.mode, 0);
    const cVector3 p = env.level->ToWorld(env.level->BoardPoint(row.row, row.column));
    const cVector3 c = env.world->GetLayer()->GetView().TransformPoint(p);
    // Projects the cell's centre by hand. Dividing by depth and by t gives -1 to 1 over the
    // screen's height, and 600 is half of 1200 units; x uses the same factor because the units are
    // square. Screen y grows downwards, hence the minus. A point on the view axis lands in the
    // middle, at y = 600.
    const float x = std::trunc(w / 2.0f) + 600.0f * (c.x / c.z) / t;
    const float y = 600.0f - 600.0f * (c.y / c.z) / t;
    env.root->SetMousePixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
    // A few frames let the ray cast and the hover follow the pointer to its new place.
    for (int i = 0; i < 3; ++i) env.world->Update(0.02f, 0.02f);
    const cLevel::Hover& hover = env.level->GetLastHover();
    // Cells below the grid's centre belong to the column half and report kind 1 with their column;
    // the others report kind 2 with their row. For cell (4, 0) the index is thus 0 or 4, depending
    // on its half. In the other modes the kind is fixed, but row and column must still be right.
    const float dy = p.y - env.world->GetBoardGrid()->GetPosition().y;
    if (row.mode == 0) {
      EXPECT_EQ(hover.kind, dy < 0 ? 1 : 2);
      EXPECT_EQ(hover.index, dy < 0 ? row.column : row.row);
    } else {
      EXPECT_EQ(hover.kind, row.mode == 1 ? 5 : 0);
    }
    EXPECT_EQ(hover.row, row.row);
    EXPECT_EQ(hover.column, row.column);
  }
}

// The screen's press and release reach the world through its interface, the object under the
// pointer: the level pushes its next token in at the hovered arrow.
TEST(cGameWorldSetupTest, AClickOfTheRootInterfaceOverTheBoardReachesTheLevelAsAPush) {
  // Declared before the environment so that it is destroyed after it, and the faked input is in
  // place for the whole life of the interface.
  guitest::ScopedFakeInput front;
  WorldEnv env(true);
  StartSettledBattle(env);
  // The middle of the 1920 units across and 100 units below the middle of the 1200 down, which is
  // over the board.
  env.root->SetMousePixel(960, 700);
  // The two are updated in turn: the root has to find the widget under the pointer, and the world
  // has to find the hovered arrow.
  for (int i = 0; i < 60; ++i) {
    env.root->Update(0.02f);
    env.world->Update(0.02f, 0.02f);
  }
  // A hover other than kind 0 is needed first, or the click would have no arrow to push at and the
  // count below would say nothing about the path of the event.
  ASSERT_NE(env.level->GetLastHover().kind, 0);
  EXPECT_EQ(env.level->GetPushCount(), 0);
  env.root->OnMouseDown(0);
  env.root->OnMouseUp(0);
  env.root->Update(0.02f);
  EXPECT_EQ(env.level->GetPushCount(), 1);
}

// With no cells, no size and no gap the spacing between cells is zero, and dividing by it would
// give infinity or NaN instead of a cell index.
TEST(cGameWorldSetupTest, ABoardWithoutCellsHoversKindZeroWithoutNonFiniteNumbers) {
  WorldEnv env(true);
  env.MakeLevel("battle", "level_1_01", 0);
  env.level->SetProperty("BoardSize", 0.0f, 0);
  env.level->SetProperty("BoardGap", 0.0f, 0);
  env.world->Setup();
  for (int i = 0; i < 200; ++i) env.world->Update(0.02f, 0.02f);
  env.root->SetMousePixel(960, 700);
  for (int i = 0; i < 5; ++i) env.world->Update(0.02f, 0.02f);
  // The level must have been told of a hover at least once; otherwise kind 0 could be just the
  // value it started with.
  ASSERT_GT(env.level->GetHoverCount(), 0);
  EXPECT_EQ(env.level->GetLastHover().kind, 0);
}

}  // namespace

namespace {

// A world written as the world save lays it out: the world's own lines, one SpawnEntity line per
// written entity and then their blocks, in the order of the world's child table.
std::string WorldSaveText(cGameWorld* world) {
  // These classes are left out by type, whatever the body is called.
  static const char* const kUnwrittenClasses[] = {"MOUSEDETECTORSPHERE", "TEXTHOLDER", "ACTOR", "BODY",
                                                  "PARTICLEHOLDER",      "CAMERA",     "PROJECTILE"};
  auto written = [](cBody* body) {
    // The cast in the loops gives null for a child that is not a cBody, so that is tested before
    // anything is read from it.
    if (!body || body->IsRemoved() || !body->GetSaved() || body->IsInGroup("Helpers")) return false;
    // The effect lights are left out by name because their class cannot be: a LIGHT placed by a
    // script, such as lamp in the test below, has to be written.
    for (const char* name : {"ExplosionLight", "ProjectileLight", "ExtraLight"}) {
      if (body->name == name) return false;
    }
    for (const char* type : kUnwrittenClasses) {
      if (body->GetType() == type) return false;
    }
    return true;
  };
  std::string text = std::string(world->SaveScript("", false).CStr()) + "\r\n";
  for (int32_t i = 0; i < world->GetChildCount(); ++i) {
    auto* body = dynamic_cast<cBody*>(world->GetChildAt(i));
    // A JAR gets no SpawnEntity line, but the second loop still writes its block.
    if (written(body) && body->GetType() != "JAR") {
      text += std::string("SpawnEntity \"") + body->name.CStr() + "\" \"" + body->GetType().CStr() + "\"\r\n";
    }
  }
  // The blocks need a second pass, after all the spawn lines: a ConnectTo in one block may name a
  // body that comes later in the table, and on loading it has to exist by then.
  for (int32_t i = 0; i < world->GetChildCount(); ++i) {
    auto* body = dynamic_cast<cBody*>(world->GetChildAt(i));
    if (!written(body)) continue;
    text += std::string("> \"") + body->name.CStr() + "\"\r\n" + body->SaveScript("\t", true).CStr() + "\t<\r\n\r\n";
  }
  return text;
}

TEST(cGameWorldSaveTest, ASavedWorldLoadsBackToTheSameTreeAndTheSameBytes) {
  WorldEnv env;
  env.WriteModel("props/rock");
  // The level's board is the level's to build again.
  env.game->SetLevel(nullptr);
  // Particle holders are not part of the saved text, so the presets are made before each of the
  // two loads.
  env.world->CreateParticlePresets();
  env.RunWorldScript("meadow",
                     "sp \"FogType\" 1\r\nsp \"FogColor\" \"ff203040\"\r\nsp \"Width\" 300\r\n"
                     "SpawnEntity \"rock\" \"STATIC\"\r\nSpawnEntity \"wp_player\" \"WAYPOINT\"\r\n"
                     "SpawnEntity \"wp_enemy\" \"WAYPOINT\"\r\nSpawnEntity \"lamp\" \"LIGHT\"\r\n"
                     "SpawnEntity \"grass\" \"FOLIAGECONTROL\"\r\n"
                     "> \"rock\"\r\n\tsp \"Model\" \"props/rock\"\r\n\tsp \"Position\" 1 2 3\r\n\t<\r\n\r\n"
                     "> \"wp_player\"\r\n\tsp \"Position\" 0 30 0\r\n\tConnectTo \"wp_enemy\"\r\n\t<\r\n\r\n"
                     "> \"grass\"\r\n\tsp \"Count\" 12\r\n\t<\r\n\r\n");
  env.world->Setup();
  const std::string first = WorldSaveText(env.world);
  EXPECT_NE(first.find("SpawnEntity \"rock\" \"STATIC\"\r\n"), std::string::npos);
  EXPECT_NE(first.find("SpawnEntity \"lamp\" \"LIGHT\"\r\n"), std::string::npos);
  // Bodies that the presets and the set-up make themselves must stay out, or loading would spawn
  // them from the text and the world would make them again. The search respects case and covers
  // the whole text, not just the spawn lines.
  for (const char* unwritten : {"ExplosionLight", "GameRayCast", "gamegrid", "Camera", "ps_smoke"}) {
    EXPECT_EQ(first.find(unwritten), std::string::npos) << unwritten;
  }
  // The world's own lines leave out its locked position and direction.
  const std::string own = first.substr(0, first.find("SpawnEntity"));
  EXPECT_EQ(own.find("Position"), std::string::npos);
  EXPECT_NE(own.find("sp \"Width\" 300"), std::string::npos);

  env.world->Clear();
  // The fog is reset besides the clear, so that the fog of the second save comes from the loaded
  // text and is not left over from the first world.
  env.world->ResetFog();
  env.world->CreateParticlePresets();
  env.RunWorldScript("meadow_saved", first);
  env.world->Setup();
  const std::string second = WorldSaveText(env.world);
  // Equal bytes also mean equal order: the bodies must come back in the same places of the child
  // table.
  EXPECT_EQ(second, first);
  // Two saves that lose the same thing would still be equal, so the colour and the connection are
  // checked on the loaded world itself.
  EXPECT_EQ(env.world->GetFogColor(), 0xFF203040u);
  EXPECT_TRUE(env.world->FindBody("wp_player")->IsConnectedTo(env.world->FindBody("wp_enemy")));
}

}  // namespace
