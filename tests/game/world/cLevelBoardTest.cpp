// The board's tokens and small interactions: the generated board and its draws, intro delays,
// refills, chains, the right click, the arrows' colours and the finale; power-ups cast on a cell,
// single-cell hits by mode and level type, and the damage of arriving projectiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/cResourceManager.h"
#include "tests/game/shell/HudTestSupport.h"
#include "tests/game/world/BoardTestSupport.h"

namespace {

using boardtest::DuelBoard;
using Rows = std::vector<std::string>;

// Letters stand for kinds counted from A as 0, so B is 1 and G is 6; a dot is an empty cell. Each
// row is the one above shifted left by one, so equal letters lie on diagonals, no two neighbours
// match, and a test can place the board without a run going off by itself.
const Rows kQuiet = {"BCDEF", "CDEFB", "DEFBC", "EFBCD", "FBCDE"};

// Three kinds at factor 1 (weight 100 each), every other kind 0.
void ThreeKinds(cLevel* level) {
  // Must run before GenerateBoardTokens, which works from these values. A fill of 100 leaves no
  // cell empty; a test that wants gaps lowers it afterwards.
  level->SetFillPercent(100.0f);
  for (int32_t k = 0; k < cLevel::kTokenKinds; ++k) level->SetTokenChance(k, k < 3 ? 1.0f : 0.0f);
}

// Mirrors the level's weighted choice so that a test can predict it: scale one fraction to the
// total weight of 300, then take the first kind whose running sum passes it. For a fraction of
// 0.5, r is 150; 100 does not exceed it, 200 does, so the kind is 1. The comparison is strict, so
// exactly 100 also gives kind 1.
int32_t Draw(cRandom& random) {
  const float r = random.NextFraction() * 300.0f;
  float sum = 0.0f;
  for (int32_t k = 0; k < 3; ++k) {
    sum += 100.0f;
    if (sum > r) return k;
  }
  return -1;
}

TEST(cLevelBoardTest, GenerationDrawsTheQueuesThenFillsCellByCellUntilNoRunIsLeft) {
  DuelBoard env("battle");
  ThreeKinds(env.level.get());
  // Overrides the 100 set by ThreeKinds, so the draw that decides whether a cell is filled can
  // also fail and leave a gap.
  env.level->SetFillPercent(70.0f);
  env.level->ResetTokenGrid();
  // Seeded last, right before generating, so that the level and the test's own generator start
  // from the same state.
  env.level->SeedRandom(20260101u);
  env.level->GenerateBoardTokens();

  // The same draws with a generator and a grid of the test's own.
  cRandom random(20260101u);
  int32_t queue[5];
  int32_t enemyQueue[3];
  // The order of draws is part of what is checked: five for the player's queue, three for the
  // enemy's, then the board. Swapping any two groups would shift all values after them.
  for (int32_t& k : queue) k = Draw(random);
  for (int32_t& k : enemyQueue) k = Draw(random);
  cTokenGrid grid;
  grid.size = 5;
  // The FindMatches in the loop condition finds runs, and the ClearMatches at the top of the next
  // pass removes them, which leaves holes to fill again. The loop ends on a board without runs,
  // though gaps may remain.
  do {
    grid.ClearMatches();
    while (grid.FindMatches() != 0) grid.ClearMatches();
    for (int32_t r = 0; r < 5; ++r) {
      for (int32_t c = 0; c < 5; ++c) {
        // The short circuits fix how many draws a cell costs: none if it is occupied, one if the
        // fill draw fails, two if it is filled. A fraction of 0.65 gives 65, below 70, and fills;
        // 0.8 gives 80 and leaves the gap, which is tried again if another pass follows.
        if (grid.At(r, c) == -1 && 70.0f > random.NextFraction() * 100.0f) grid.Set(r, c, Draw(random));
      }
    }
  } while (grid.FindMatches() != 0);

  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(env.level->GetNextToken(i), queue[i]) << i;
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(env.level->GetEnemyNextToken(i), enemyQueue[i]) << i;
  for (int32_t r = 0; r < 5; ++r) {
    for (int32_t c = 0; c < 5; ++c) {
      EXPECT_EQ(env.level->GetGridKind(r, c), grid.At(r, c)) << r << "," << c;
      // A token exactly where the grid names a kind.
      const ceToken* t = env.level->GetCell(r, c)->GetToken();
      EXPECT_EQ(t ? t->GetKindIndex() : -1, grid.At(r, c)) << r << "," << c;
    }
  }
  // Equal end states catch a surplus or missing draw that happened not to change the board.
  EXPECT_EQ(env.level->GetRandomState(), random.state);
}

// A challenge's grade dresses a token after its kind: no picture is asked for under a kind's
// name before the token has one.
TEST(cLevelBoardTest, AChallengesTokensTakeTheirGradesPicturesUnderTheirKindsName) {
  DuelBoard env("timed");
  ThreeKinds(env.level.get());
  for (int32_t k = 0; k < cLevel::kTokenKinds; ++k)
    env.level->SetProperty(("Challenge_TokenLevel" + std::to_string(k)).c_str(), 1.0f, 0);
  env.level->ResetTokenGrid();
  env.level->GenerateBoardTokens();
  cResourceManager* resources = env.renderer->GetResourceManager();
  bool graded = false;
  for (int32_t i = 0; i < resources->GetTextureCount(); ++i) {
    const std::string name = resources->GetTextureAt(i)->GetName().CStr();
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test: a result of 0 would mean the name begins with "tokens/_", a path with nothing where
    // the kind's name belongs.
    EXPECT_NE(name.rfind("tokens/_", 0), 0u) << name;
    graded = graded || name == "tokens/token_a_fire_02";
  }
  // Keeps the test from passing when the loop saw no token pictures at all.
  EXPECT_TRUE(graded);
}

TEST(cLevelBoardTest, FullBoardsOfThreeKindsHoldNoRunAndPlacedRunsAreReplaced) {
  DuelBoard env("battle");
  ThreeKinds(env.level.get());
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    env.level->ResetTokenGrid();
    // A placed run of three.
    for (int32_t c = 0; c < 3; ++c) env.level->SetGridKind(0, c, 1);
    env.level->SeedRandom(seed);
    // The previous seed's tokens have to go, and the cells' pointers to them as well, so that
    // every round starts from empty cells and the placed run.
    env.world->ClearTokens();
    for (int32_t r = 0; r < 5; ++r) {
      for (int32_t c = 0; c < 5; ++c) env.level->GetCell(r, c)->SetToken(nullptr);
    }
    env.level->GenerateBoardTokens();
    // A copy, so searching it for runs leaves the level's own grid untouched.
    cTokenGrid grid = env.level->GetTokenGrid();
    EXPECT_EQ(grid.FindMatches(), 0);
    int32_t filled = 0;
    for (int32_t r = 0; r < 5; ++r) {
      // Each comparison adds 0 or 1. At a fill of 100, all 5 x 5 = 25 cells must hold one of the
      // three kinds with a chance, including those where the placed run was cleared.
      for (int32_t c = 0; c < 5; ++c) filled += env.level->GetGridKind(r, c) >= 0 && env.level->GetGridKind(r, c) < 3;
    }
    EXPECT_EQ(filled, 25);
  }
}

TEST(cLevelBoardTest, WithoutChancesNothingIsDrawnAndOutOfRangeKindsAreEmpty) {
  DuelBoard env("battle");
  for (int32_t k = 0; k < cLevel::kTokenKinds; ++k) env.level->SetTokenChance(k, 0.0f);
  env.level->SetNextToken(0, 4);
  env.level->ResetTokenGrid();
  env.level->SetGridKind(1, 1, 2);
  // Neither 9 nor -5 names a kind, so both cells show as dots below, while the valid 2 at (1, 1)
  // survives as C.
  env.level->SetGridKind(2, 2, 9);
  env.level->SetGridKind(3, 3, -5);
  // An unchanged state proves that no draw was made, rather than that draws were made and thrown
  // away. The queue's first entry keeps its 4 for the same reason.
  const uint32_t state = env.level->GetRandomState();
  env.level->GenerateBoardTokens();
  EXPECT_EQ(env.level->GetRandomState(), state);
  EXPECT_EQ(env.level->GetNextToken(0), 4);
  EXPECT_EQ(env.Board(), (Rows{".....", ".C...", ".....", ".....", "....."}));
  // A refill without chances brings kind 0.
  env.level->RefillTokens();
  // Gives the refill time to arrive before the board is read.
  env.Frames(300);
  int32_t kindZero = 0;
  for (const std::string& row : env.Board()) kindZero += static_cast<int32_t>(std::count(row.begin(), row.end(), 'A'));
  EXPECT_EQ(kindZero, 1);
}

TEST(cLevelBoardTest, IntroDelaysFollowTheModeFromTheCornersOrTheCentre) {
  const struct {
    // Mode 0 runs from the first corner, 0.38 s at (0, 0), to the opposite one, 2.3 s at (4, 4).
    // Mode 1 shows the corners at 0.75 s and the centre last, at 2.75 s.
    int32_t mode;
    int32_t row;
    int32_t column;
    float delay;
  } cases[] = {{0, 0, 0, 0.38f}, {0, 4, 4, 2.3f}, {1, 0, 0, 0.75f}, {1, 2, 2, 2.75f}, {1, 4, 4, 0.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.row) + "," + std::to_string(c.column));
    DuelBoard env("battle");
    ThreeKinds(env.level.get());
    env.level->SetBoardIntroMode(c.mode);
    env.level->ResetTokenGrid();
    env.level->GenerateBoardTokens();
    ceToken* t = env.level->GetCell(c.row, c.column)->GetToken();
    ASSERT_NE(t, nullptr);
    // Brackets the delay by 0.02 s on both sides: for 0.38 the token must be hidden at 0.36 and
    // visible at 0.40. A new board per case starts the time from zero.
    env.Step(c.delay - 0.02f);
    EXPECT_TRUE(t->IsHidden());
    env.Step(0.04f);
    EXPECT_FALSE(t->IsHidden());
  }
  // Mode 3: one to two seconds, drawn.
  DuelBoard env("battle");
  ThreeKinds(env.level.get());
  env.level->SetBoardIntroMode(3);
  env.level->ResetTokenGrid();
  env.level->GenerateBoardTokens();
  // Just short of the lower bound of one second; the next step brings the total to 2.02 s, just
  // past the upper bound of two.
  env.Step(0.99f);
  for (int32_t r = 0; r < 5; ++r) EXPECT_TRUE(env.level->GetCell(r, 0)->GetToken()->IsHidden());
  env.Step(1.03f);
  for (int32_t r = 0; r < 5; ++r) EXPECT_FALSE(env.level->GetCell(r, 0)->GetToken()->IsHidden());
}

TEST(cLevelBoardTest, ARefillTakesAFreeCellThatNoTokenIsComingTo) {
  DuelBoard env("battle");
  ThreeKinds(env.level.get());
  env.Place({"BCDEF", "CDEFB", "DE.BC", "EFBCD", "FBCD."});
  // Two free cells: the second draw picks one; the other is then the only free cell, without a draw.
  env.level->RefillTokens();
  // Which of the two cells was picked depends on the draw, so the test accepts either.
  ceField* first = env.level->GetCell(2, 2)->GetPending() ? env.level->GetCell(2, 2) : env.level->GetCell(4, 4);
  ASSERT_NE(first->GetPending(), nullptr);
  const uint32_t state = env.level->GetRandomState();
  env.level->RefillTokens();
  // One step accounts for the token's kind. A second would mean that choosing among a single free
  // cell had cost a draw too.
  cRandom oneDraw(state);
  oneDraw.Step();
  EXPECT_EQ(env.level->GetRandomState(), oneDraw.state);
  EXPECT_NE(env.level->GetCell(2, 2)->GetPending(), nullptr);
  EXPECT_NE(env.level->GetCell(4, 4)->GetPending(), nullptr);
  // Nothing is free any more.
  const int32_t children = env.world->GetChildCount();
  env.level->RefillTokens();
  EXPECT_EQ(env.world->GetChildCount(), children);
}

TEST(cLevelBoardTest, ChainsAreRefusedOnEmptyCellsAndWhereNoLineCouldBePushed) {
  DuelBoard env("battle");
  env.Place(kQuiet);
  // The token needs time to vanish; after 0.6 s the cell counts as empty and the chain is refused.
  env.level->GetCell(1, 1)->GetToken()->Vanish();
  env.Step(0.6f);
  EXPECT_FALSE(env.level->ChainToken(1, 1));
  // Every column and all rows but row 4.
  for (const auto& cell : {std::pair{0, 0}, {2, 1}, {1, 2}, {3, 3}, {0, 4}}) {
    EXPECT_TRUE(env.level->ChainToken(cell.first, cell.second));
  }
  // The five chains above block columns 0 to 4 and rows 0 to 3. Row 4 is the last line that can
  // still be pushed, so a chain anywhere in it is refused.
  EXPECT_FALSE(env.level->ChainToken(4, 2));
  EXPECT_FALSE(env.level->GetCell(4, 2)->GetToken()->IsChained());
}

TEST(cLevelBoardTest, TheRightClickCancelsTargetingOrSwapsTheNextTokens) {
  DuelBoard env("battle");
  env.level->SetNextToken(0, 2);
  env.level->SetNextToken(1, 5);
  cGameInterface* gui = env.world->GetInterface();
  gui->SetSelectedPowerUpSlot(1);
  // With a target mode set, the first click just cancels and leaves the queue alone. The second
  // click finds mode 0 and swaps the two next tokens, 2 and 5, moving the wait state from 4 to 9.
  env.level->SetTargetMode(1, 2);
  env.level->OnRightClick();
  EXPECT_EQ(gui->GetSelectedPowerUpSlot(), -1);
  EXPECT_EQ(env.level->GetTargetMode(), 0);
  EXPECT_EQ(env.level->GetNextToken(0), 2);
  env.level->SetWaitState(4);
  env.level->OnRightClick();
  EXPECT_EQ(env.level->GetNextToken(0), 5);
  EXPECT_EQ(env.level->GetNextToken(1), 2);
  EXPECT_EQ(env.level->GetWaitState(), 9);
}

TEST(cLevelBoardTest, TheHoveredArrowTakesTheNextTokensColourAndTheRestFadeGrey) {
  for (const bool task : {false, true}) {
    SCOPED_TRACE(task);
    DuelBoard env("battle");
    env.level->SetNextToken(0, 1);  // 60b0ff
    env.level->SetHover(cLevel::kHoverRowArrow, 0, 0, 0);
    env.Step(0.7f);
    EXPECT_EQ(entitytest::ColourOf(env.level->GetArrow(0)->GetSprite()), 0xFF60B0FFu);
    // While the arrows' task is told, the other arrows keep their colours.
    if (task) env.level->SetTalkTextId("TASK_ARROWS");
    env.level->SetHover(cLevel::kHoverColumnArrow, 2, 0, 0);
    env.Step(0.7f);
    // Row arrows take indices 0 to 4 and column arrows follow, so column 2 is arrow 7.
    EXPECT_EQ(entitytest::ColourOf(env.level->GetArrow(5 + 2)->GetSprite()), 0xFF60B0FFu);
    EXPECT_EQ(entitytest::ColourOf(env.level->GetArrow(0)->GetSprite()), task ? 0xFF60B0FFu : 0x80C0C0C0u);
  }
}

TEST(cLevelBoardTest, TheFinaleClearsTheTokensAndSinksTheFieldsFromTheCornersIn) {
  DuelBoard env("battle");
  env.level->SetLevelName("level_1_05");
  env.Place(kQuiet);
  env.level->StartBoardFinale();
  // The centre waits 3 s and the corner 1 s, so the fields sink from the outside in.
  EXPECT_FLOAT_EQ(env.level->GetCell(2, 2)->riseTimer, 3.0f);
  EXPECT_FLOAT_EQ(env.level->GetCell(0, 0)->riseTimer, 1.0f);
  EXPECT_TRUE(env.level->GetCell(0, 0)->lowered);
  env.Step(1.1f);
  EXPECT_EQ(env.Board(), (Rows{".....", ".....", ".....", ".....", "....."}));
}

TEST(cLevelBoardTest, TheLevelsGeneratorTakesTheSeedFromTheEnvironment) {
  DuelBoard env("battle");
  setenv("QUILLAVEN_SEED", "31337", 1);
  env.level->Reset();
  // Removed at once so that the second Reset, and later tests in the same process, do not inherit
  // the seed. Without it the generator starts from the tick count.
  unsetenv("QUILLAVEN_SEED");
  EXPECT_EQ(env.level->GetRandomState(), 31337u);
  env.level->Reset();
  EXPECT_EQ(env.level->GetRandomState(), platform::TickCount());
}

// --- casts ---

int32_t EmptyCells(const DuelBoard& env) {
  int32_t n = 0;
  for (const std::string& row : env.Board()) n += static_cast<int32_t>(std::count(row.begin(), row.end(), '.'));
  return n;
}

void Cast(DuelBoard& env, int32_t kind, int32_t grade, int32_t row, int32_t column) {
  // The grade is read from the profile, so it has to be stored before the cast: kind 4 at grade 2
  // becomes "TokenLevel4" = 2. Slot, selection, target mode and hovered cell must also be in
  // place, since PushToken takes no arguments and acts on that state.
  env.profile->SetProperty(("TokenLevel" + std::to_string(kind)).c_str(), static_cast<float>(grade), 0);
  cGameInterface* gui = env.world->GetInterface();
  gui->SetPowerUpSlot(0, kind);
  gui->SetSelectedPowerUpSlot(0);
  env.level->SetTargetMode(1, kind);
  env.level->SetHover(cLevel::kHoverCell, 0, row, column);
  env.level->PushToken();
}

TEST(cLevelBoardTest, TheBlizzardSweepsTheCellsNearTheFirstCornerByItsLevel) {
  // The counts 6, 10 and 15 are the sizes of corner triangles whose row plus column is at most 2,
  // 3 and 4.
  for (const auto& c : {std::pair{1, 6}, {2, 10}, {3, 15}}) {
    SCOPED_TRACE(c.first);
    DuelBoard env("battle");
    env.Place(kQuiet);
    Cast(env, 1, c.first, 3, 3);
    EXPECT_EQ(EmptyCells(env), c.second);
    EXPECT_EQ(env.Collectibles("projectile").size(), 0u);
    // Every swept token pays 1.5 on top of the starting 50: six give 59, ten give 65 and fifteen
    // give 72.5.
    EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 50.0f + 1.5f * static_cast<float>(c.second));
    EXPECT_EQ(env.world->GetInterface()->GetPowerUpSlot(0), -1);
    EXPECT_EQ(env.level->GetTargetMode(), 2);
    EXPECT_FLOAT_EQ(env.level->GetPowerUpTimer(), 1.875f);
    EXPECT_FLOAT_EQ(env.profile->GetProperty("TrophyValue4", 0), 1.0f);
  }
}

TEST(cLevelBoardTest, TheVortexBlowsAwayMoreNeighboursAtEachLevel) {
  for (const auto& c : {std::pair{1, 3}, {2, 4}, {3, 6}}) {
    SCOPED_TRACE(c.first);
    DuelBoard env("battle");
    // A vortex in the corner.
    env.Place({"GCDEF", "CDEFB", "DEFBC", "EFBCD", "FBCDE"});
    Cast(env, 6, c.first, 2, 2);
    // The count includes the vortex's own corner, checked below, so the levels clear 2, 3 and 5
    // other cells.
    EXPECT_EQ(EmptyCells(env), c.second);
    EXPECT_EQ(env.level->GetCell(0, 0)->GetToken(), nullptr);
  }
}

TEST(cLevelBoardTest, FreezeLengthensByLevelAndAColourOnNothingOnlyCountsTheTry) {
  for (const auto& c : {std::pair{1, 8.0f}, {2, 13.0f}, {3, 18.0f}}) {
    DuelBoard env("battle");
    // Starting from 1 rather than 0 shows that the cast adds to a running freeze instead of
    // replacing it: level 1 gives 9, not 8.
    env.level->SetEnemyFreezeTimer(1.0f);
    Cast(env, 4, c.first, 0, 0);
    EXPECT_FLOAT_EQ(env.level->GetEnemyFreezeTimer(), 1.0f + c.second) << c.first;
  }
  DuelBoard env("battle");
  // No tokens were placed, so the aimed cell is empty. The cast is not spent: targeting stays on
  // and the slot keeps its kind, yet the trophy counter still rises.
  Cast(env, 5, 1, 2, 2);
  EXPECT_EQ(env.level->GetTargetMode(), 1);
  EXPECT_EQ(env.world->GetInterface()->GetPowerUpSlot(0), 5);
  EXPECT_FLOAT_EQ(env.profile->GetProperty("TrophyValue4", 0), 1.0f);
}

// --- single hits and damage ---

TEST(cLevelBoardTest, AHitSendsTheTokensEnergyByModeAndLevelType) {
  const struct {
    const char* type;
    int32_t mode;
    bool frozen;
    float playerMana;
    float enemyMana;
    size_t projectiles;
    size_t orbs;
  } cases[] = {
      {"battle", 0, false, 51.5f, 20.0f, 1, 0},  {"battle", 1, false, 51.5f, 20.0f, 0, 0},
      {"battle", 9, false, 50.0f, 21.5f, 1, 0},  {"battle", 14, false, 50.0f, 21.5f, 0, 0},
      {"timed", 0, false, 53.0f, 20.0f, 0, 0},   {"potion", 3, false, 51.5f, 20.0f, 0, 1},
      {"battle", 0, true, 50.0f, 20.0f, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.mode));
    DuelBoard env(c.type);
    // While the enemy is frozen the hit still launches its projectile, but the player's mana stays
    // at 50.
    if (c.frozen) env.level->SetEnemyFreezeTimer(5.0f);
    env.Place(kQuiet);
    // (1, 2) holds kind 4, the first vial's kind.
    env.level->SetProperty("SpecialTaskParam0", 4.0f, 0);
    env.level->SetProperty("SpecialTaskParam2", 4.0f, 0);
    EXPECT_TRUE(env.level->SendMatchedTokens(1, 2, c.mode));
    EXPECT_EQ(env.level->GetCell(1, 2)->GetToken(), nullptr);
    EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), c.playerMana);
    EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), c.enemyMana);
    EXPECT_EQ(env.Collectibles("projectile").size(), c.projectiles);
    EXPECT_EQ(OrbsInFlight(env.world->GetInterface()), c.orbs);
    if (c.orbs) {
      EXPECT_FLOAT_EQ(env.level->GetPotionLevel(0), 0.25f);
    }
  }
}

TEST(cLevelBoardTest, HitsOutsideTheBoardOrOnEmptyCellsMissAndScrollLayersBreak) {
  DuelBoard env("scroll");
  env.Place({"GCDEF", "C.EFB", "DEFBC", "EFBCD", "FBCDE"});
  for (const auto& cell : {std::pair{-1, 0}, {0, 5}, {5, 0}}) {
    EXPECT_FALSE(env.level->SendMatchedTokens(cell.first, cell.second, 0));
  }
  // The vortex leaves a vortex token alone.
  EXPECT_FALSE(env.level->SendMatchedTokens(0, 0, 7));
  EXPECT_NE(env.level->GetCell(0, 0)->GetToken(), nullptr);
  ceField* empty = env.level->GetCell(1, 1);
  for (const int32_t mode : {1, 2, 7, 0, 9}) {
    // Restored for every mode, because modes 0 and 9 take a layer off, 3 to 2, even though the hit
    // reports a miss.
    empty->SetLayerCount(3);
    EXPECT_FALSE(env.level->SendMatchedTokens(1, 1, mode));
    EXPECT_EQ(empty->GetLayerCount(), mode == 1 || mode == 2 || mode == 7 ? 3 : 2) << mode;
  }
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 50.0f);
}

TEST(cLevelBoardTest, DamageStopsAtNothingButShowsTheWholeChange) {
  DuelBoard env("battle");
  // The enemy starts with 20, so 30 takes it to 0 and not to -10, while the displayed change keeps
  // the full -30.
  env.level->DamageEnemy(30.0f);
  EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), 0.0f);
  EXPECT_FLOAT_EQ(env.level->GetEnemyManaChange(), -30.0f);
  EXPECT_FLOAT_EQ(env.level->GetEnemyManaFlash(), 0.6f);
  env.level->DamagePlayer(60.0f);
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 0.0f);
  EXPECT_FLOAT_EQ(env.level->GetPlayerManaChange(), -60.0f);
  // Above zero again, so that ignored damage can be told from damage stopped at 0: a hit of 5
  // would leave 5. During the freeze neither the mana nor the last change of -60 moves.
  env.level->SetPlayerMana(10.0f);
  env.level->SetEnemyFreezeTimer(2.0f);
  env.level->DamagePlayer(5.0f);
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 10.0f);
  EXPECT_FLOAT_EQ(env.level->GetPlayerManaChange(), -60.0f);
}

}  // namespace
