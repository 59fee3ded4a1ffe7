// The level's frame on a duel's board: which steps the gates of the world, the start and the
// menu let run, what the order of the steps shows (a freeze ending, a check resolved before the
// enemy's step, the menu hiding the previews), the mana drain, the refill and the board count,
// and the script queue that cannot hold a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "tests/game/world/BoardTestSupport.h"
#include "tests/game/world/LevelTestSupport.h"

namespace {

using boardtest::DuelBoard;

const std::vector<std::string> kSparse = {"AB...", ".....", "..G..", ".....", "...CD"};

struct GateCase {
  const char* name;
  bool world;
  bool started;
  bool menu;
  // What ran: the player's freeze counted down, the highlights cleared, mana drained, the
  // hover cleared (previews hidden), the queue's line.
  bool freeze;
  bool highlights;
  bool drain;
  bool hoverCleared;
  bool script;
};

TEST(cLevelFrameTest, TheGatesOfTheWorldTheStartAndTheMenuDecideWhichStepsRun) {
  const GateCase cases[] = {
      {"playing", true, true, false, true, true, true, false, true},
      {"behind the menu", true, true, true, true, true, true, true, true},
      {"set up, not started", true, false, false, true, false, false, false, true},
      {"no world", false, true, false, true, true, false, false, false},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env("battle");
    env.world->GetInterface()->SetMode(cGameInterface::kModePlaying);
    env.Place(kSparse);
    env.level->SetProperty("ManaTimeRate", 1.0f, 0);
    env.level->SetPlayerFreezeTimer(1.0f);
    ceToken* token = env.level->GetCell(0, 0)->GetToken();
    token->SetSpinning(true);
    env.level->SetHover(cLevel::kHoverColumnArrow, 2, 0, 0);
    env.level->Execute("Script \"echo mark_ran\"");
    env.level->SetStarted(c.started);
    env.level->SetMenuMode(c.menu);
    if (!c.world) env.game->SetWorld(nullptr);
    env.log.Clear();
    env.level->Update(0.25f);
    if (!c.world) env.game->SetWorld(env.world);

    EXPECT_EQ(env.level->GetPlayerFreezeTimer() == 0.75f, c.freeze);
    EXPECT_EQ(!token->IsSpinning(), c.highlights);
    EXPECT_EQ(env.level->GetPlayerMana() == 50.0f - 0.25f, c.drain);
    EXPECT_EQ(env.level->GetHoverKind() == cLevel::kHoverNone, c.hoverCleared);
    if (c.hoverCleared) {
      // In the same frame, not the next.
      EXPECT_TRUE(env.level->GetPreview(0)->IsHidden());
      EXPECT_TRUE(env.level->GetPreview(1)->IsHidden());
    }
    EXPECT_EQ(env.log.Count("mark_ran"), c.script ? 1 : 0);
  }
}

TEST(cLevelFrameTest, APreviewShownBeforeTheMenuIsHiddenInTheMenusFirstFrame) {
  DuelBoard env("battle");
  env.Place(kSparse);
  env.level->SetHover(cLevel::kHoverColumnArrow, 2, 0, 0);
  env.level->Update(0.01f);
  ASSERT_FALSE(env.level->GetPreview(0)->IsHidden());
  env.level->SetMenuMode(true);
  env.level->Update(0.01f);
  EXPECT_TRUE(env.level->GetPreview(0)->IsHidden());
  EXPECT_TRUE(env.level->GetPreview(1)->IsHidden());
}

struct DrainCase {
  const char* name;
  const char* type;
  float challengeLevel;
  float levelTimer;
  float mana;
  float enemyFreeze;
  float after;  // mana after one frame of 0.1 s
};

TEST(cLevelFrameTest, ManaDrainsByTheLevelsTypeUnlessTheEnemyIsFrozenOrNoneIsLeft) {
  const DrainCase cases[] = {
      // 0.28 x 2 + 0.4 + 0.04 x (100 - 90) = 1.36 a second, with the stage's clock at 100.1 once
      // the challenge rules of the frame have run.
      {"timed past 90 s", "timed", 2.0f, 100.0f, 50.0f, 0.0f, 50.0f - 0.096f - 0.1f * 0.04f * 10.1f},
      {"timed within 90 s", "timed", 2.0f, 80.0f, 50.0f, 0.0f, 50.0f - 0.096f},
      {"battle at its rate", "battle", 0.0f, 0.0f, 50.0f, 0.0f, 50.0f - 0.2f},
      {"never below nothing", "battle", 0.0f, 0.0f, 0.05f, 0.0f, 0.0f},
      {"exactly nothing", "timed", 2.0f, 100.0f, 0.0f, 0.0f, 0.0f},
      {"enemy frozen", "battle", 0.0f, 0.0f, 50.0f, 1.0f, 50.0f},
      // The freeze ends in this frame's step before the drain.
      {"freeze ending", "battle", 0.0f, 0.0f, 50.0f, 0.05f, 50.0f - 0.2f},
  };
  for (const DrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env(c.type);
    env.level->SetProperty("ManaTimeRate", 2.0f, 0);
    env.level->SetProperty("Challenge_Level", c.challengeLevel, 0);
    env.level->SetProperty("Challenge_LevelTimer", c.levelTimer, 0);
    env.level->SetPlayerMana(c.mana);
    env.level->SetEnemyFreezeTimer(c.enemyFreeze);
    env.level->Update(0.1f);
    EXPECT_NEAR(env.level->GetPlayerMana(), c.after, 1e-4f);
  }
}

// The cells that wait for a refill's token.
int Pending(const DuelBoard& env) {
  int n = 0;
  for (int32_t r = 0; r < 5; ++r) {
    for (int32_t c = 0; c < 5; ++c) n += env.level->GetCell(r, c)->GetPending() ? 1 : 0;
  }
  return n;
}

TEST(cLevelFrameTest, RefillsComeWarpInTimeApartAndThreeTimesAsFastBelowEightOccupiedCells) {
  struct Case {
    const char* name;
    std::vector<std::string> board;
    float firstRefill;  // seconds
  };
  const Case cases[] = {
      {"eight occupied", {"ABCDE", "BCD..", ".....", ".....", "....."}, 0.3f},
      {"seven occupied", {"ABCDE", "BC...", ".....", ".....", "....."}, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env("battle");
    env.level->SetProperty("WarpInTime", 0.3f, 0);
    env.Place(c.board);
    // The first frame arms the timer.
    env.Frames(1);
    EXPECT_FLOAT_EQ(env.level->GetRefillTimer(), 0.3f);
    int frames = 0;
    while (Pending(env) == 0 && frames < 100) {
      env.Frames(1);
      ++frames;
    }
    EXPECT_NEAR(frames * 0.01f, c.firstRefill, 0.011f);
    // Re-armed in the refill's own frame.
    EXPECT_FLOAT_EQ(env.level->GetRefillTimer(), 0.3f);
  }
}

TEST(cLevelFrameTest, TheBoardCountFindsCoveredCellsOccupiedCellsAndKindSix) {
  DuelBoard env("battle");
  env.Place(kSparse);
  env.level->GetCell(4, 0)->SetLayerCount(2);
  env.level->GetCell(3, 3)->SetLayerCount(1);
  env.Frames(1);
  EXPECT_EQ(env.level->GetScrollUnder(), 2);
  EXPECT_EQ(env.level->GetScrollUnderInitial(), 2);
  EXPECT_EQ(env.level->GetOccupiedCells(), 5);
  EXPECT_TRUE(env.level->HasKind6Token());
  // The covered count falls; the largest seen stays.
  env.level->GetCell(4, 0)->SetLayerCount(0);
  env.Frames(1);
  EXPECT_EQ(env.level->GetScrollUnder(), 1);
  EXPECT_EQ(env.level->GetScrollUnderInitial(), 2);
}

TEST(cLevelFrameTest, ARunningPowerUpEndsOnceTheHeroineIsDoneAndNothingHoldsIt) {
  struct Case {
    const char* name;
    int32_t action;
    float playerFreeze;
    int32_t hover;
    int32_t targetModeAfter;
  };
  const Case cases[] = {
      {"done", ceActor::kIdle, 0.0f, cLevel::kHoverNone, 0},
      {"still casting", ceActor::kPowerUpFront, 0.0f, cLevel::kHoverNone, 2},
      {"player frozen", ceActor::kIdle, 1.0f, cLevel::kHoverNone, 2},
      {"over a cell", ceActor::kIdle, 0.0f, cLevel::kHoverCell, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env("battle");
    env.level->SetTargetMode(2, 4);
    env.player->SetAction(c.action);
    env.level->SetPlayerFreezeTimer(c.playerFreeze);
    env.level->SetHover(c.hover, 1, 1, 1);
    env.level->Update(0.01f);
    EXPECT_EQ(env.level->GetTargetMode(), c.targetModeAfter);
  }
}

TEST(cLevelFrameTest, ACheckResolvedInTheFramesMatchStepLetsTheEnemyStartItsSearchThen) {
  DuelBoard env("battle");
  env.Place(kSparse);
  // The level's first due action: no candidates yet, only a step time.
  env.Frames(1);
  ASSERT_EQ(env.level->GetEnemyActionCount(), 0);
  ASSERT_GT(env.level->GetEnemyStepTimer(), 0.0f);

  // A check due now is resolved before the enemy's step looks at the board.
  env.level->SetEnemyStepTimer(0.005f);
  env.level->SetMatchCheckPending(true);
  env.level->Update(0.01f);
  EXPECT_FALSE(env.level->IsMatchCheckPending());
  EXPECT_TRUE(env.level->IsAISearching());

  // A check scheduled for a frame later holds the enemy back, 0.01 s at a time.
  DuelBoard held("battle");
  held.Place(kSparse);
  held.Frames(1);
  held.level->SetEnemyStepTimer(0.005f);
  held.level->ScheduleMatchCheck();
  held.level->Update(0.01f);
  EXPECT_FALSE(held.level->IsAISearching());
  EXPECT_FLOAT_EQ(held.level->GetEnemyStepTimer(), 0.01f);
  held.level->Update(0.01f);
  EXPECT_TRUE(held.level->IsAISearching());
}

TEST(cLevelFrameTest, AScriptThatQueuesItselfAgainRunsAtMost4096LinesAFrameAndWarnsOnce) {
  leveltest::LevelEnv env;
  // Each run of the file queues one more run of it.
  env.folder.Write("Scripts/again.zsc", "Script \"run Scripts/again\"\r\n");
  // The synchronous pass of the board's build stops there too.
  env.Start({"run Scripts/again"});
  EXPECT_EQ(env.level->GetQueueLength(), 1);
  EXPECT_EQ(env.Warnings(), 1);

  leveltest::LevelEnv frames;
  frames.folder.Write("Scripts/again.zsc", "Script \"run Scripts/again\"\r\n");
  frames.Start({"wait 0", "run Scripts/again"});
  frames.level->Update(0.01f);
  ASSERT_EQ(frames.level->GetWaitState(), cLevel::kWaitRunning);
  for (int i = 0; i < 3; ++i) {
    frames.level->Update(0.01f);
    EXPECT_EQ(frames.level->GetQueueLength(), 1);
  }
  EXPECT_EQ(frames.Warnings(), 1);
}

}  // namespace
