// A world load through the game: handed to the job thread, the world cleared, given its presets,
// filled by its script and set up while the main thread shows the load screen, then the world
// state; a missing script loads an empty world; a quit stops the load. The level's load steps.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "base/MemoryManager.h"
#include "core/cJobHandler.h"
#include "core/cWorker.h"
#include "game/entities/ceActor.h"
#include "platform/clock.h"
#include "render/cResourceManager.h"
#include "tests/game/world/WorldTestSupport.h"

namespace {

using worldtest::WorldEnv;

// Frames of the main thread until the game is in the state, at most about ten seconds.
bool RunFramesUntilState(cGame* game, int32_t wanted) {
  for (int i = 0; i < 1000; ++i) {
    game->Update(0.01f);
    if (game->GetState() == wanted && game->GetRequestedState() == wanted) return true;
    platform::SleepMs(10);
  }
  return false;
}

TEST(cGameWorldLoadTest, TheJobThreadClearsGivesPresetsRunsTheScriptAndSetsUp) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  cJobHandler jobs;
  // What the last world left: a body, fog and a pause.
  env.world->SpawnEntity("old", "STATIC");
  env.world->SetProperty("FogType", 1.0f);
  env.world->SetPaused(true);
  env.folder.Write("Worlds/meadow.zsc",
                   "SpawnEntity \"ps_smoke\" \"STATIC\"\r\nSpawnEntity \"CamB\" \"CAMERA\"\r\n"
                   "SpawnEntity \"CamA\" \"CAMERA\"\r\n");
  env.game->LoadWorld("meadow", true, false);
  // Queued: nothing has happened to the world on this thread.
  EXPECT_NE(env.world->FindBody("old"), nullptr);
  ASSERT_TRUE(RunFramesUntilState(env.game.get(), cGame::kStateWorld));
  EXPECT_EQ(env.world->FindBody("old"), nullptr);
  EXPECT_EQ(env.world->GetFogType(), cGameWorld::kFogNone);
  EXPECT_FALSE(env.world->IsPaused());
  // The presets came before the script, the set-up after it.
  EXPECT_NE(env.world->FindBody("ps_smoke1"), nullptr);
  EXPECT_NE(env.world->FindParticleSystem("ps_smoke"), nullptr);
  EXPECT_EQ(env.world->GetCamera(), env.world->FindBody("CamB"));
  EXPECT_TRUE(env.world->IsSetUp());
  EXPECT_TRUE(env.world->GetLayer()->IsVisible());
  // The game's current module is the game again.
  EXPECT_FALSE(env.HasWarning("not found"));
}

TEST(cGameWorldLoadTest, AMissingWorldScriptStillLoadsAnEmptySetUpWorld) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  cJobHandler jobs;
  env.game->LoadWorld("nowhere", true, false);
  ASSERT_TRUE(RunFramesUntilState(env.game.get(), cGame::kStateLoadScreen));
  ASSERT_TRUE(RunFramesUntilState(env.game.get(), cGame::kStateWorld));
  EXPECT_TRUE(env.world->IsSetUp());
  EXPECT_NE(env.world->GetCamera(), nullptr);
  EXPECT_NE(env.world->FindParticleSystem("ps_mist"), nullptr);
  EXPECT_FALSE(env.HasWarning("not found"));
  // The world state steps the world.
  const float before = env.world->GetDropTimer();
  env.game->Update(0.05f);
  EXPECT_NE(env.world->GetDropTimer(), before);
}

TEST(cGameWorldLoadTest, AQuitWhileTheLoadWaitsForTheLoadScreenStopsIt) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  env.world->SpawnEntity("old", "STATIC");
  auto jobs = std::make_unique<cJobHandler>();
  env.game->LoadWorld("nowhere", true, false);
  // The main thread never switches to the load screen: the job waits for it once it has asked.
  for (int i = 0; i < 500 && env.game->GetRequestedState() != cGame::kStateLoadScreen; ++i) platform::SleepMs(10);
  platform::SleepMs(50);
  jobs->RequestQuit();
  jobs.reset();
  EXPECT_NE(env.world->FindBody("old"), nullptr);
  EXPECT_EQ(env.game->GetRequestedState(), cGame::kStateLoadScreen);
}

TEST(cGameWorldLoadTest, LoadLevelLoadsTheLevelsScriptThenQueuesItsWorld) {
  WorldEnv env;
  env.game->SetLevel(nullptr);
  cJobHandler jobs;
  env.folder.Write("Scripts/Levels/level_9_01.zsc",
                   "sp \"World\" \"meadow\"\r\nsp \"Type\" \"battle\"\r\nsp \"BoardTokenCount\" 4\r\n"
                   "Script \"wait 1\"\r\n");
  env.folder.Write("Worlds/meadow.zsc", "SpawnEntity \"wp_player\" \"WAYPOINT\"\r\n");
  env.game->LoadLevel("level_9_01");
  cLevel* level = env.game->GetLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetLevelName(), "level_9_01");
  EXPECT_EQ(level->GetStringProperty("OriginalName"), "level_9_01");
  ASSERT_TRUE(RunFramesUntilState(env.game.get(), cGame::kStateWorld));
  EXPECT_NE(env.world->GetPlayerActor(), nullptr);
  EXPECT_NE(level->GetCell(3, 3), nullptr);
  // The script's synchronous pass stopped at its wait, with nothing left queued.
  EXPECT_EQ(level->GetWaitState(), cLevel::kWaitTime);
  EXPECT_FLOAT_EQ(level->GetWaitValue(), 1.0f);
  EXPECT_EQ(level->GetQueueLength(), 0);
  // The world state runs the level's update unless the world is paused.
  const int32_t updates = level->GetUpdateCount();
  env.game->Update(0.01f);
  env.world->SetPaused(true);
  env.game->Update(0.01f);
  EXPECT_EQ(level->GetUpdateCount(), updates + 1);
  // The same level object serves the next load.
  env.game->LoadLevel("level_9_01");
  EXPECT_EQ(env.game->GetLevel(), level);
  ASSERT_TRUE(RunFramesUntilState(env.game.get(), cGame::kStateWorld));
  EXPECT_FALSE(env.HasWarning("Worlds/meadow"));
}

// Runs Clear as a job.
class cClearJob : public cWorker {
 public:
  explicit cClearJob(cGameWorld* w) : world(w) {}
  void DoJob(cJob*) override {
    world->Clear();
    done.store(true);
  }
  cGameWorld* world;
  std::atomic<bool> done{false};
};

// The main thread goes on updating, transforming and drawing the world while the job thread
// clears it: nothing is deleted under them (the sanitizer build sees any use after the delete).
TEST(cGameWorldLoadTest, AClearOnTheJobThreadWaitsForTheFramesThatRun) {
  WorldEnv env;
  env.MakeLevel("battle", "level_1_01", 4);
  env.WayPoint("wp_player", cVector3(0, 30, 0));
  env.world->CreateParticlePresets();
  env.world->Setup();
  cJobHandler jobs;
  cClearJob clear(env.world);
  jobs.AddJob(&clear, 0, "Clear");
  // Frames with a little time between them, as the display's pace leaves.
  for (int i = 0; i < 5000 && !clear.done.load(); ++i) {
    env.world->Update(0.01f, 0.01f);
    env.world->Transform(cMatrix4(), true);
    env.renderer->RenderFrame(0.01f);
    platform::SleepMs(2);
  }
  ASSERT_TRUE(clear.done.load());
  EXPECT_EQ(env.world->GetChildCount(), 0);
  env.world->Update(0.01f, 0.01f);
  env.world->Transform(cMatrix4(), true);
  env.renderer->RenderFrame(0.01f);
}

// A deleted enemy's queued class change is withdrawn with it: the job thread never reaches it.
TEST(cGameWorldLoadTest, AnEnemyDeletedBeforeItsClassChangeRunsIsNeverReached) {
  WorldEnv env;
  env.MakeLevel("battle", "level_1_01", 2);
  env.WayPoint("wp_enemy", cVector3(0, -30, 0));
  env.WayPoint("wp_player", cVector3(0, 30, 0));
  env.world->Setup();
  cJobHandler jobs;
  // Keep the job thread busy so that the class change waits in the queue.
  struct cSleepJob : cWorker {
    void DoJob(cJob*) override { platform::SleepMs(200); }
  } sleeper;
  jobs.AddJob(&sleeper, 0, "sleep");
  env.world->SpawnEnemyActor("rival");
  ceActor* enemy = env.world->GetEnemyActor();
  ASSERT_NE(enemy, nullptr);
  EXPECT_FALSE(enemy->IsReady());
  EXPECT_EQ(enemy->GetPosition(), cVector3(0, -30, 0));
  EXPECT_NE(env.world->FindBody("ultrabeam"), nullptr);
  env.world->DeleteBody(enemy);
  EXPECT_EQ(env.world->GetEnemyActor(), nullptr);
  jobs.WaitIfBusy();
  platform::SleepMs(300);
  EXPECT_EQ(jobs.GetJobCount(), 0);
}

// From the second load of the same world on, a load returns what the previous one took: the
// memory manager's blocks in use and the resource tables come back to the same counts.
TEST(cGameWorldLoadTest, RepeatedLoadsOfAWorldKeepTheMemoryAndTheResourceTablesLevel) {
  WorldEnv env;
  env.MakeLevel("battle", "level_1_01", 3);
  env.level->SetStringProperty("Enemy", "rival");
  // Classes without figures: nothing is logged (the log keeps its lines).
  for (const char* actorClass : {"quillaven", "rival"}) env.folder.Write(std::string("Scripts/actors/") + actorClass + ".zsc", "\r\n");
  const std::string script =
      "SpawnEntity \"wp_player\" \"WAYPOINT\"\r\nSpawnEntity \"wp_enemy\" \"WAYPOINT\"\r\n"
      "SpawnEntity \"grass\" \"FOLIAGECONTROL\"\r\n";
  cResourceManager* resources = env.renderer->GetResourceManager();
  auto load = [&] {
    env.world->Clear();
    env.world->ResetFog();
    env.world->CreateParticlePresets();
    env.RunWorldScript("meadow", script);
    env.world->Setup();
    for (int i = 0; i < 20; ++i) env.world->Update(0.02f, 0.02f);
  };
  load();
  env.world->Clear();
  resources->PurgeUnused();
  const int32_t textures = resources->GetTextureCount();
  const int32_t materials = resources->GetMaterialCount();
  load();
  env.world->Clear();
  resources->PurgeUnused();
  const int32_t blocks = MemoryBlocksUsed();
  EXPECT_EQ(resources->GetTextureCount(), textures);
  EXPECT_EQ(resources->GetMaterialCount(), materials);
  for (int i = 0; i < 3; ++i) {
    load();
    env.world->Clear();
    resources->PurgeUnused();
    EXPECT_EQ(MemoryBlocksUsed(), blocks) << "load " << i + 3;
  }
}

}  // namespace
