// The duel's board as it plays: pushes at all four sides move their lines, the settled runs are
// resolved with their texts, announcer, mana, projectiles and power-up slots, the auto-chain
// penalty, chained lines, deferred pushes and the push's cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/shell/HudTestSupport.h"
#include "tests/game/world/BoardTestSupport.h"

namespace {

using boardtest::DuelBoard;
using Rows = std::vector<std::string>;

struct PushCase {
  const char* name;
  Rows board;
  char line;  // c r: the player's column or row; C R: the enemy's
  int32_t index;
  const char* type;
  bool frozen;
  Rows after;
  std::vector<std::string> texts;
  const char* announcer;  // "" none
  float playerMana;
  float enemyMana;
  size_t projectiles;
  int32_t slot0;
};

const Rows kRowRun = {"AABCD", "CDEFB", "EFBCD", "BCDEF", "DEFBC"};
const Rows kRowRunAfter = {"...BC", "CDEFB", "EFBCD", "BCDEF", "DEFBC"};

TEST(cLevelMatchTest, PushesMoveTheirLinesAndTheRunsPayByWhoMadeThemAndHowBig) {
  const PushCase cases[] = {
      // The pushed-in token completes the row; 50 - 5 for the push + 9.
      {"row push", kRowRun, 'r', 0, "battle", false, kRowRunAfter, {}, "", 54.0f, 20.0f, 3, -1},
      // The column moves down one cell and its last token leaves.
      {"column push",
       {"ACEBD", "ADFCE", "BEBDF", "CFCEB", "DBDFC"},
       'c', 0, "battle", false,
       {".CEBD", ".DFCE", ".EBDF", "BFCEB", "CBDFC"},
       {}, "", 54.0f, 20.0f, 3, -1},
      // The enemy's run: its mana to 29 (MaxMana 30), the projectiles to the heroine.
      {"enemy row push", {"DCBAA", "CDEFB", "EFBCD", "BCDEF", "DEFBC"}, 'R', 0, "battle", false,
       {"CB...", "CDEFB", "EFBCD", "BCDEF", "DEFBC"}, {}, "", 50.0f, 29.0f, 3, -1},
      // On survival the enemy's runs give it no mana.
      {"enemy column push on survival",
       {"DCEBD", "CDFCE", "BEBDF", "AFCEB", "ABDFC"},
       'C', 0, "survival", false,
       {"CCEBD", "BDFCE", ".EBDF", ".FCEB", ".BDFC"},
       {}, "", 50.0f, 20.0f, 3, -1},
      // Four: the text, "goodmatch", 16 mana and the power-up of kind 0 in slot 0.
      {"run of four", {"AACAB", "CBDEF", "EFBCD", "BCEFC", "DEFBD"}, 'c', 2, "challenge", false,
       {"....B", "CBCEF", "EFDCD", "BCBFC", "DEEBD"}, {"GUI_MATCH4", "Got ! TASK_SPELL"}, "goodmatch", 61.0f, 20.0f, 0, 0},
      // Two runs: 9, then 10 + 9 with the double text.
      {"two runs", {"CAADE", "BDEFC", "DBBEF", "ECDBA", "FECAB"}, 'c', 0, "battle", false,
       {"...DE", "CDEFC", "...EF", "DCDBA", "EECAB"}, {"GUI_MATCHDOUBLE"}, "doublematch", 73.0f, 20.0f, 6, -1},
      // Three: the double text becomes the multi text; 9, 19, 24.
      {"three runs", {"CAADE", "BDEFC", "DBBEF", "ECDBA", "FEEAB"}, 'c', 0, "battle", false,
       {"...DE", "CDEFC", "...EF", "DCDBA", "...AB"}, {"GUI_MATCHMULTI"}, "multimatch", 97.0f, 20.0f, 9, -1},
      // The token drops to the farthest empty cell and crosses a column: 5 + 2 = 7, 49 mana.
      {"crossing runs", {"BC.EF", "CD.FB", "AA.AA", "DEAFC", "EFABD"}, 'c', 2, "battle", false,
       {"BC.EF", "CD.FB", ".....", "DE.FC", "EF.BD"}, {"GUI_MATCH7", "Got ! TASK_SPELL"}, "perfectmatch", 94.0f, 20.0f, 7, 0},
      // The far corner: 10 more mana and its text.
      {"far corner", {"BCDE.", "CDEF.", "DEFB.", "EFBC.", "FBAA."}, 'c', 4, "battle", false,
       {"BCDE.", "CDEF.", "DEFB.", "EFBC.", "FB..."}, {"GUI_MATCHFAR"}, "farmatch", 64.0f, 20.0f, 3, -1},
      // The enemy frozen: the push is free and the run gives nothing.
      {"frozen", kRowRun, 'r', 0, "battle", true, kRowRunAfter, {}, "", 50.0f, 20.0f, 3, -1},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env(c.type);
    if (c.frozen) env.level->SetEnemyFreezeTimer(30.0f);
    env.Place(c.board);
    if (c.line == 'c' || c.line == 'r') {
      env.Push(c.line, c.index, 'A');
    } else {
      env.EnemyPush(c.line, c.index, 'A');
    }
    ASSERT_TRUE(env.Resolve());
    float volume = 0.0f;
    if (*c.announcer) {
      EXPECT_TRUE(env.Sounding(std::string("sfx/announcer_") + c.announcer, &volume));
      EXPECT_FLOAT_EQ(volume, std::string(c.announcer) == "multimatch" ? 0.55f : 0.7f);
    }
    EXPECT_EQ(env.Texts(), c.texts);
    EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), c.playerMana);
    EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), c.enemyMana);
    EXPECT_EQ(env.Collectibles("projectile").size(), c.projectiles);
    EXPECT_EQ(env.world->GetInterface()->GetPowerUpSlot(0), c.slot0);
    // The runs dissolve.
    env.Frames(60);
    EXPECT_EQ(env.Board(), c.after);
    EXPECT_FALSE(env.level->IsMatchCheckPending());
  }
}

TEST(cLevelMatchTest, RunsCountTowardsTrophiesAndTheEnemysSpellCharge) {
  {
    // Seven in one pass on a battle level: trophy 2 by 3, the first projectile carries the count.
    DuelBoard env("battle");
    env.Place({"BC.EF", "CD.FB", "AA.AA", "DEAFC", "EFABD"});
    env.Push('c', 2, 'A');
    ASSERT_TRUE(env.Resolve());
    EXPECT_FLOAT_EQ(env.profile->GetProperty("TrophyValue2", 0), 3.0f);
    const auto projectiles = env.Collectibles("projectile");
    ASSERT_EQ(projectiles.size(), 7u);
    EXPECT_EQ(projectiles[0]->GetSubIndex(), 7);
    EXPECT_EQ(projectiles[1]->GetSubIndex(), 0);
  }
  {
    // The enemy's run of its favourite kind: a whole charge and the glow.
    DuelBoard env("battle");
    env.enemy->SetProperty("FavToken", 0.0f, 0);
    env.Place({"DCBAA", "CDEFB", "EFBCD", "BCDEF", "DEFBC"});
    env.EnemyPush('R', 0, 'A');
    env.Frames(200);
    EXPECT_FLOAT_EQ(env.level->GetEnemySpell(), 0.5f);
    EXPECT_GT(env.enemy->GetFavouriteGlowTimer(), 0.0f);
  }
  {
    // Any other level: trophy 1 by the count; grade 0 earns no power-up.
    DuelBoard env("challenge");
    env.profile->SetProperty("TokenLevel0", 0.0f, 0);
    env.Place({"AACAB", "CBDEF", "EFBCD", "BCEFC", "DEFBD"});
    for (int32_t r = 0; r < 5; ++r) {
      for (int32_t c = 0; c < 5; ++c) {
        if (ceToken* t = env.level->GetCell(r, c)->GetToken()) t->SetLevel(0);
      }
    }
    env.Push('c', 2, 'A');
    env.Frames(200);
    EXPECT_FLOAT_EQ(env.profile->GetProperty("TrophyValue1", 0), 4.0f);
    EXPECT_EQ(env.world->GetInterface()->GetPowerUpSlot(0), -1);
    EXPECT_FALSE(AnyPowerUpFlew(env.world->GetInterface()));
  }
  {
    // Every slot taken: nothing is announced.
    DuelBoard env("challenge");
    for (int32_t s = 0; s < 3; ++s) env.world->GetInterface()->SetPowerUpSlot(s, 2);
    env.Place({"AACAB", "CBDEF", "EFBCD", "BCEFC", "DEFBD"});
    env.Push('c', 2, 'A');
    env.Frames(200);
    EXPECT_FALSE(AnyPowerUpFlew(env.world->GetInterface()));
    EXPECT_EQ(env.world->GetInterface()->GetPowerUpSlot(0), 2);
  }
}

TEST(cLevelMatchTest, ALuckyEnemyRunAwayFromTheDuelPaysOnlyThePlayer) {
  DuelBoard env("potion");
  for (int32_t k = 1; k < cLevel::kTokenKinds; ++k) env.level->SetTokenChance(k, 0.0f);
  env.level->SetTokenChance(0, 1.0f);
  env.Place({"AA.BC", "CDEFB", "EFBCD", "BCDEF", "DEFBC"});
  env.level->SetLastPushFromFarEnd(true);
  env.level->RefillTokens();
  ASSERT_TRUE(env.Resolve(400));
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 59.0f);
  EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), 20.0f);
  EXPECT_EQ(env.Texts(), std::vector<std::string>{"GUI_MATCHLUCKY"});
  EXPECT_TRUE(env.Sounding("sfx/announcer_lucky"));
  env.Frames(60);
  EXPECT_EQ(env.Board()[0], "...BC");
}

TEST(cLevelMatchTest, TheThirdPushIntoOneLineWithoutARunChainsItsFirstToken) {
  DuelBoard env("battle");
  env.level->SetProperty("AutoChain", 3.0f, 0);
  env.Place(kRowRunAfter);
  const char kinds[] = {'F', 'G', 'F'};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    env.Push('c', 0, kinds[i]);
    EXPECT_EQ(env.level->GetPushRepeatCount(), i + 1);
    // The second push warns on the entry cell.
    if (i == 1) {
      EXPECT_GT(env.level->GetCell(0, 0)->GetWarningTime(), 0.0f);
    }
    env.Frames(120);
  }
  ceToken* first = env.level->GetCell(0, 0)->GetToken();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsChained());
  // Besides the pushes' mana popups.
  std::vector<std::string> texts;
  for (const std::string& text : env.Texts()) {
    if (text != "-5") texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"GUI_PUSHPENALTY", "GUI_CHAINPENALTY"}));
  EXPECT_EQ(env.level->GetPushRepeatCount(), 0);

  // The chained column refuses the next push: no token, no cost, the line wobbles.
  const float mana = env.level->GetPlayerMana();
  const int32_t children = env.world->GetChildCount();
  env.Push('c', 0, 'B');
  EXPECT_EQ(env.world->GetChildCount(), children);
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), mana);
  EXPECT_FALSE(env.level->IsPushPending());
}

TEST(cLevelMatchTest, AMatchRestartsTheRepeatCount) {
  DuelBoard env("battle");
  env.level->SetProperty("AutoChain", 2.0f, 0);
  env.Place(kRowRun);
  env.Push('r', 0, 'A');
  env.Frames(150);
  EXPECT_EQ(env.level->GetPushRepeatCount(), 0);
  EXPECT_FALSE(env.level->GetCell(0, 3)->GetToken()->IsChained());
}

TEST(cLevelMatchTest, APushWaitsForThePreviewAndThenActsAtTheArrowHoveredThen) {
  DuelBoard env("potion");
  env.Place(kRowRunAfter);
  env.Push('c', 1, 'B');
  // The preview's 0.7 s animation has just started: the next click waits.
  env.Push('c', 3, 'C');
  EXPECT_TRUE(env.level->IsPushPending());
  const float mana = env.level->GetPlayerMana();
  env.level->SetHover(cLevel::kHoverRowArrow, 2, 0, 0);
  env.Frames(150);
  EXPECT_FALSE(env.level->IsPushPending());
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), mana - 5.0f);
  // Row 2 took it at column 0; column 3 did not move.
  EXPECT_EQ(env.Board()[2][1], 'E');
  EXPECT_EQ(env.Board()[0][3], 'B');
}

TEST(cLevelMatchTest, ThePushCostsByDifficultyAndTypeAndNeverLeavesLessThanNothing) {
  const struct {
    const char* type;
    float difficulty;
    float timer;
    float cost;
  } costs[] = {{"battle", 0, 0, 5.0f},   {"battle", 1, 0, 6.0f},     {"battle", 2, 0, 6.5f},
               {"timed", 2, 0, 1.0f},    {"survival", 1, 180, 5.0f}, {"survival", 0, 240, 7.0f}};
  for (const auto& c : costs) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.difficulty) + " " + std::to_string(c.timer));
    DuelBoard env(c.type);
    env.profile->RegisterProperty("Difficulty", -1, 0.0f, 0);
    env.profile->SetProperty("Difficulty", c.difficulty, 0);
    env.level->SetProperty("Challenge_LevelTimer", c.timer, 0);
    EXPECT_NEAR(env.level->PushCost(), c.cost, 1e-5f);
  }
  const struct {
    float mana;
    float left;
    float paid;
  } pays[] = {{4.0f, 3.0f, 1.0f}, {0.5f, 0.0f, 1.0f}, {5.0f, 4.0f, 1.0f}, {5.5f, 0.5f, 5.0f}};
  for (const auto& p : pays) {
    SCOPED_TRACE(p.mana);
    DuelBoard env("battle");
    env.Place(kRowRunAfter);
    env.level->SetPlayerMana(p.mana);
    env.Push('c', 4, 'A');
    EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), p.left);
    EXPECT_FLOAT_EQ(env.level->GetPlayerManaChange(), -p.paid);
  }
}

TEST(cLevelMatchTest, ALineWithoutItsEntryCellTakesNoPush) {
  DuelBoard env("battle");
  env.Place(kRowRunAfter);
  env.world->DeleteBody(env.level->GetCell(0, 2));
  ASSERT_EQ(env.level->GetCell(0, 2), nullptr);
  const int32_t children = env.world->GetChildCount();
  env.Push('c', 2, 'A');
  EXPECT_EQ(env.world->GetChildCount(), children);
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 50.0f);
  // A hover outside the board is nothing to push either.
  env.Push('r', 7, 'A');
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 50.0f);
  env.Frames(50);
}

}  // namespace
