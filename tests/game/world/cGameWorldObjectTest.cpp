// The world object: its prototypes and spawning, the LIGHT list and the physics world, deletions
// that forget every pointer to the body, its properties and the routing of the interface's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cProperty.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceCollectible.h"
#include "scene/cPhysicsWorld.h"
#include "tests/game/world/WorldTestSupport.h"

namespace {

using worldtest::WorldEnv;

// The two vectors must match in order and in length, so a new prototype has to be entered here at
// its alphabetical place. ACTIVE is missing from the list, which is why the spawn below has to
// fail.
TEST(cGameWorldObjectTest, PrototypesAreListedByClassIdAndActiveHasNone) {
  WorldEnv env;
  std::vector<std::string> names;
  for (int32_t i = 0; i < env.world->GetPrototypeCount(); ++i) names.push_back(env.world->GetPrototypeAt(i)->name.CStr());
  const std::vector<std::string> sorted = {"ACTOR",  "ANIMATED",       "ARROW",     "CAMERA",
                                           "COLLECTIBLE", "FIELD",       "FOLIAGECONTROL", "GRID",
                                           "LIGHT",  "MOUSEDETECTORSPHERE", "MOUSERAYCAST", "PARTICLEHOLDER",
                                           "STATIC", "TEXTHOLDER",     "TOKEN",     "WAYPOINT"};
  EXPECT_EQ(names, sorted);
  EXPECT_EQ(env.world->SpawnEntity("a", "ACTIVE"), nullptr);
  EXPECT_EQ(env.log.Messages().back(), "Cannot spawn entity. Body class 'ACTIVE' not found.");
  EXPECT_EQ(env.log.Lines().back().level, 3);
  EXPECT_EQ(env.world->GetChildCount(), 0);
  // The changed flag can be up while the world has no children, so it does not prove that an
  // entity was added.
  EXPECT_TRUE(env.world->IsEntityListChanged());
}

// Each row asks for the same name again and again while the earlier bodies stay in the world. A
// name without a number goes on with 1, so Tree is followed by Tree1 and Tree2; Rock07 goes on to
// Rock08 and keeps its leading zero.
TEST(cGameWorldObjectTest, TakenNamesCountUpTheirTrailingNumber) {
  WorldEnv env;
  const struct {
    const char* asked;
    std::vector<std::string> given;
  } rows[] = {{"Tree", {"Tree", "Tree1", "Tree2"}}, {"Rock07", {"Rock07", "Rock08"}}};
  for (const auto& row : rows) {
    for (const std::string& want : row.given) EXPECT_EQ(env.world->SpawnEntity(row.asked, "STATIC")->name.CStr(), want);
  }
}

TEST(cGameWorldObjectTest, LightsJoinTheLightListAndLeaveItWhollyEvenWhenListedTwice) {
  WorldEnv env;
  auto* light = static_cast<ceLight*>(env.world->SpawnEntity("L", "LIGHT"));
  ASSERT_EQ(env.world->GetLightList().GetCount(), 1);
  EXPECT_EQ(env.world->GetLightList()[0], light->GetLightRecord());
  // The record is now in the list twice. The despawn has to take out both entries, as one left
  // behind would outlast the light it came from.
  env.world->GetLightList().Add(light->GetLightRecord());
  env.world->DespawnEntity("L");
  EXPECT_EQ(env.world->GetLightList().GetCount(), 0);
  EXPECT_EQ(env.world->FindBody("L"), nullptr);
  // A name no body has changes nothing but the flag.
  env.world->ClearEntityListChanged();
  // The flag was lowered just before, so finding it up again can only come from this despawn that
  // matched nothing.
  env.world->DespawnEntity("nobody");
  EXPECT_TRUE(env.world->IsEntityListChanged());
}

TEST(cGameWorldObjectTest, AnUnboundedGridIsAPhysicsEntityOutsideTheHashSpace) {
  WorldEnv env;
  // SpawnEntity hands back a plain cBody and the cast is unchecked, so both class ids must name
  // classes derived from cPhysicsEntity.
  auto* grid = static_cast<cPhysicsEntity*>(env.world->SpawnEntity("g", "GRID"));
  auto* field = static_cast<cPhysicsEntity*>(env.world->SpawnEntity("f", "FIELD"));
  cPhysicsWorld* physics = env.world->GetPhysicsWorld();
  EXPECT_TRUE(physics->Contains(grid));
  // Being in the physics world and having a hash space are separate things: the grid has only the
  // first, while the field also sits in the physics world's own space.
  EXPECT_EQ(grid->GetHashSpace(), nullptr);
  EXPECT_EQ(field->GetHashSpace(), &physics->GetHashSpace());
}

TEST(cGameWorldObjectTest, EveryDeletionForgetsTheWorldsAndTheLevelsPointersToTheBody) {
  WorldEnv env;
  // Two cells a side are just enough for cell (1, 1), the far corner that is deleted below.
  env.MakeLevel("battle", "level_1_01", 2);
  env.WayPoint("wp_player", cVector3(0, 40, 0));
  env.WayPoint("wp_enemy", cVector3(0, -40, 0));
  env.world->Setup();
  ASSERT_NE(env.world->GetCamera(), nullptr);
  ASSERT_NE(env.level->GetCell(1, 1), nullptr);
  // By name, by pointer, and as a confirmed removal in a step.
  env.world->DespawnEntity("Camera");
  env.world->DeleteBody(env.world->GetExplosionLight());
  env.world->DeleteBody(env.world->GetGameRayCast());
  env.world->DeleteBody(env.world->GetBoardGrid());
  env.world->DeleteBody(env.world->GetFoliageBody());
  env.world->DeleteBody(env.level->GetCell(1, 1));
  env.world->DeleteBody(env.level->GetArrow(0));
  env.world->GetPlayerActor()->MarkRemoved();
  // The actor is only marked, and a step has to confirm its removal. The loop allows up to five
  // updates of 0.01 s and ends as soon as the world's pointer is null.
  for (int i = 0; i < 5 && env.world->GetPlayerActor(); ++i) env.world->Update(0.01f, 0.01f);
  EXPECT_EQ(env.world->GetCamera(), nullptr);
  EXPECT_EQ(env.world->GetExplosionLight(), nullptr);
  // The projectile light was not deleted, so its pointer must survive: a deletion clears the
  // pointers to that one body and leaves its neighbours alone.
  EXPECT_NE(env.world->GetProjectileLight(), nullptr);
  EXPECT_EQ(env.world->GetGameRayCast(), nullptr);
  EXPECT_EQ(env.world->GetBoardGrid(), nullptr);
  EXPECT_EQ(env.world->GetFoliageBody(), nullptr);
  EXPECT_EQ(env.world->GetPlayerActor(), nullptr);
  EXPECT_EQ(env.level->GetCell(1, 1), nullptr);
  EXPECT_EQ(env.level->GetArrow(0), nullptr);
  // The frames after run without what is gone.
  env.world->Update(0.05f, 0.05f);
  env.world->Clear();
}

TEST(cGameWorldObjectTest, FreshPropertiesReadTheirMembers) {
  WorldEnv env;
  const struct {
    const char* name;
    float value;
  } numbers[] = {{"FogType", 0},         {"FogStart", 0},         {"FogEnd", 1000},      {"Width", 280},
                 {"Height", 200},        {"FlyHeight", 60},       {"MaxCamDistance", 300}, {"MinCamDistance", 150},
                 {"MinAngle", 0.8975979f}, {"MaxYaw", 1.5f}};
  for (const auto& row : numbers) EXPECT_FLOAT_EQ(env.world->GetProperty(row.name), row.value) << row.name;
  EXPECT_EQ(env.world->GetStringProperty("FogColor"), "ff000000");
  EXPECT_EQ(env.world->GetStringProperty("AmbientSfx"), "sfx/ambient_field");
  EXPECT_EQ(env.world->GetStringProperty("Ambient2Sfx"), "sfx/ambient_cicada");
  // Offset holds three numbers, so it is read through the property itself, where GetProperty would
  // give a single float.
  EXPECT_EQ(env.world->FindProperty("Offset")->GetVector3(), cVector3(0, -50, 0));
}

// The colour is kept as a number and its text is made anew from that number, which is why 80FF0000
// reads back in lower case.
TEST(cGameWorldObjectTest, CommittedValuesAreTruncatedParsedOrZeroed) {
  WorldEnv env;
  env.world->Execute("sp \"FogColor\" \"80FF0000\"");
  EXPECT_EQ(env.world->GetFogColor(), 0x80FF0000u);
  EXPECT_EQ(env.world->GetStringProperty("FogColor"), "80ff0000");
  // There is no hex digit in zz, so the colour drops to 0 and does not keep its old value. Its
  // text is then a single 0, not padded to eight digits.
  env.world->Execute("sp \"FogColor\" \"zz\"");
  EXPECT_EQ(env.world->GetFogColor(), 0u);
  EXPECT_EQ(env.world->GetStringProperty("FogColor"), "0");
  // Truncation, not rounding: 1.9 becomes 1, where rounding would give 2.
  env.world->Execute("sp \"FogType\" 1.9");
  EXPECT_EQ(env.world->GetFogType(), 1);
  // A line with one value changes the first; the others keep what the property held.
  env.world->Execute("sp \"Offset\" 4");
  EXPECT_EQ(env.world->GetOffset(), cVector3(4, -50, 0));
}

TEST(cGameWorldObjectTest, ThePositionIsLockedAndLeftOutOfTheSave) {
  WorldEnv env;
  env.world->Execute("sp \"Position\" 1 2 3");
  EXPECT_EQ(env.world->GetPosition(), cVector3(0, 0, 0));
  const std::string saved = env.world->SaveScript("", false).CStr();
  EXPECT_EQ(saved.find("Position"), std::string::npos);
  EXPECT_EQ(saved.find("Direction"), std::string::npos);
  // A property that does belong in the save must be found, since an empty text would pass the two
  // checks above by itself.
  EXPECT_NE(saved.find("\"FogEnd\""), std::string::npos);
}

// Before the set-up a commit only stores its value, so the layer still has no fog. Setup picks up
// the stored FogType, and from then on a commit such as FogStart reaches the layer at once.
TEST(cGameWorldObjectTest, ACommitRunsTheSetUpAgainOnlyOnceSetUp) {
  WorldEnv env;
  env.world->SetProperty("FogType", 1.0f);
  EXPECT_EQ(env.world->GetLayer()->GetFogMode(), cLayer::kFogNone);
  env.world->Setup();
  env.world->SetProperty("FogStart", 20.0f);
  EXPECT_NE(env.world->GetLayer()->GetFogMode(), cLayer::kFogNone);
  EXPECT_FLOAT_EQ(env.world->GetLayer()->GetFogStart(), 20.0f);
}

// All rows run on one world, so the held state carries over from row to row. The fourth row
// presses the right button and nothing releases it afterwards, so every later row expects it held.
TEST(cGameWorldObjectTest, TheInterfacesEventsArePushesClicksAndTheRestPassedOn) {
  WorldEnv env;
  cGameInterface* ui = env.world->GetInterface();
  const struct {
    int32_t event;
    int32_t userId;
    float button;
    bool levelRunning;
    int32_t pushes;
    int32_t rightClicks;
    bool held;
    bool passedOn;
  } rows[] = {
      {3, 0, 0, true, 0, 0, false, false},   // no game ray cast yet: no push
      {3, 0, 2, false, 0, 0, true, false},   // right button with no running level: only held
      {4, 0, 2, false, 0, 0, false, false},  // and up again
      {3, 0, 2, true, 0, 1, true, false},
      {3, 0, 1, true, 0, 0, true, false},    // the middle button does nothing
      {3, 5, 2, true, 0, 0, true, false},    // another widget's id is ignored
      {10, 0, 0, true, 0, 0, true, false},
      {5, 0, 0, true, 0, 0, true, true},
      {0, 0, 0, true, 0, 0, true, true},
  };
  for (const auto& row : rows) {
    env.level->SetStarted(row.levelRunning);
    // The counters keep growing over the rows; reading them before the event lets each row check
    // just its own difference.
    const int32_t pushes = env.level->GetPushCount();
    const int32_t clicks = env.level->GetRightClickCount();
    const int32_t passed = ui->GetEvents().GetCount();
    env.world->OnEvent(nullptr, row.event, row.userId, row.button, 0.0f, nullptr);
    SCOPED_TRACE(std::to_string(row.event) + " " + std::to_string(row.button));
    EXPECT_EQ(env.level->GetPushCount() - pushes, row.pushes);
    EXPECT_EQ(env.level->GetRightClickCount() - clicks, row.rightClicks);
    EXPECT_EQ(env.world->IsRightButtonHeld(), row.held);
    EXPECT_EQ(ui->GetEvents().GetCount() - passed, row.passedOn ? 1 : 0);
  }
  // With the ray, a left click pushes on a running level.
  env.world->Setup();
  // Setup has made the game ray cast that the first row lacked, so the same left press now counts
  // as a push.
  env.level->SetStarted(true);
  env.world->OnEvent(nullptr, 3, 0, 0.0f, 0.0f, nullptr);
  EXPECT_EQ(env.level->GetPushCount(), 1);
  EXPECT_EQ(ui->GetEvents()[ui->GetEvents().GetCount() - 1].userId, 0);
}

TEST(cGameWorldObjectTest, TheInterfaceStartsHiddenOnTheRootWithTheWorldAsItsHandler) {
  WorldEnv env(true);
  cGameInterface* ui = env.world->GetInterface();
  EXPECT_EQ(ui->GetHandler(), env.world);
  EXPECT_EQ(ui->GetUserId(), 0);
  EXPECT_TRUE(ui->IsHidden());
  EXPECT_EQ(ui->GetParent(), env.root);
  // Shown, it takes the pointer anywhere on the screen: presses over the world reach the world.
  ui->SetHidden(false);
  for (const float corner : {0.0f, 1.0f}) {
    SCOPED_TRACE(corner);
    EXPECT_EQ(ui->HitTest(corner * 1920.0f, corner * 1199.0f), ui);
  }
  // Shutdown must also take the interface off the root, which lives on until the environment is
  // destroyed; the lookup by name would find a child left behind.
  env.world->Shutdown();
  EXPECT_EQ(env.world->GetInterface(), nullptr);
  EXPECT_EQ(env.root->FindChild("GameInterface"), nullptr);
  EXPECT_FALSE(env.world->ArePrototypesCreated());
}

}  // namespace
