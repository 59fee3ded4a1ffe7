// The enemy's move search and choice apart from the world: the sequences it numbers and how many
// steps a search takes, the moves it prefers on hand-made boards, the bands and picks of the
// choice, and agreement with a literal implementation on random boards.
#include "game/world/cEnemySearch.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "bench/enemy_reference.h"
#include "tests/game/world/TokenBoardSupport.h"

namespace {

using boardtest::Board;

void SearchAll(cEnemySearch& search, cTokenGrid& grid, const int32_t queue[3], float damp, int32_t favourite,
               int32_t* steps = nullptr) {
  search.Clear(grid);
  int32_t count = 0;
  while (search.IsSearching()) {
    search.Step(grid, grid.size, queue, damp, favourite);
    ++count;
  }
  if (steps) *steps = count;
}

int32_t IndexOfSequence(const cEnemySearch& search, int32_t sequence) {
  for (int32_t i = 0; i < search.GetCandidateCount(); ++i) {
    if (search.GetSequence(i) == sequence) return i;
  }
  return -1;
}

TEST(cEnemySearchTest, ASearchTakesOneStepPer250SequencesAndNumbersTheirMoves) {
  const int32_t queue[3] = {0, 1, 2};
  for (const auto& [n, steps] : {std::pair{5, 4}, std::pair{8, 17}, std::pair{16, 132}, std::pair{0, 1}}) {
    cTokenGrid grid;
    grid.size = n;
    cEnemySearch search;
    int32_t taken = 0;
    SearchAll(search, grid, queue, 0.5f, -1, &taken);
    EXPECT_EQ(taken, steps) << n;
    EXPECT_EQ(search.GetCandidateCount(), 8 * n * n * n) << n;
  }
  // n = 5: 0 is three pushes into column 0, 999 three into row 4, 250 is (column 2, row 0,
  // column 0): its first push is column 2.
  cTokenGrid grid = Board({".....", ".....", ".....", ".....", "....."});
  cEnemySearch search;
  SearchAll(search, grid, queue, 0.5f, -1);
  const std::vector<std::pair<int32_t, cEnemySearch::cMove>> firstMoves = {{0, {3, 0}}, {999, {4, 4}}, {250, {3, 2}}};
  for (const auto& [sequence, move] : firstMoves) {
    const int32_t i = IndexOfSequence(search, sequence);
    ASSERT_GE(i, 0);
    EXPECT_EQ(search.GetFirstMove(i).kind, move.kind) << sequence;
    EXPECT_EQ(search.GetFirstMove(i).line, move.line) << sequence;
  }
}

TEST(cEnemySearchTest, ClearForgetsTheCandidatesAndTheGridsMoves) {
  cTokenGrid grid = Board({"AB...", ".....", ".....", ".....", "....."});
  grid.SimulatePush(3, 2, 1, 0.5f, -1);
  const int32_t queue[3] = {0, 0, 0};
  cEnemySearch search;
  search.Clear(grid);
  search.Step(grid, 5, queue, 0.5f, -1);
  EXPECT_EQ(search.GetCandidateCount(), 250);
  search.Clear(grid);
  EXPECT_EQ(search.GetCandidateCount(), 0);
  EXPECT_TRUE(search.IsSearching());
  EXPECT_EQ(search.GetSearchIndex(), 0);
  for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(grid.moveKind[slot], -1);
  EXPECT_EQ(grid.score, 0.0f);
}

constexpr cEnemyChances kPerfect = {0, 0, 0, 0, 0};

TEST(cEnemySearchTest, ATwoPushCombinationPlaysItsFirstPushAndTiesGoToTheLaterSequence) {
  // No single push makes a run; two pushes into column 1 lift its A into row 0 between the other
  // two (3 x damp in the second slot), whatever the third push does. Pushed after another move
  // the pair scores 3 x damp x damp.
  cTokenGrid grid = Board({"ABA..", ".C...", ".A...", ".....", "....."});
  const int32_t queue[3] = {3, 4, 5};
  cEnemySearch search;
  SearchAll(search, grid, queue, 0.5f, -1);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(search.GetScore(i), 1.5f) << i;
  EXPECT_EQ(search.GetScore(10), 0.75f);
  EXPECT_EQ(search.GetSequence(0), (1 * 10 + 1) * 10 + 9);
  EXPECT_EQ(search.GetSequence(9), (1 * 10 + 1) * 10 + 0);
  cRandom random(7);
  const int32_t picked = search.Choose(random, kPerfect, {});
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(search.GetFirstMove(picked).kind, 3);
  EXPECT_EQ(search.GetFirstMove(picked).line, 1);
}

TEST(cEnemySearchTest, TheFavouriteCountsHalfAgainOnColumnPushesOnly) {
  // Pushing A into column 0 or 4 makes a run of A by a column push, into row 0 or 4 by a row push.
  cTokenGrid grid = Board({"..AA.", ".....", ".....", ".....", "BAA.."});
  const int32_t queue[3] = {0, 2, 3};
  struct Case {
    int32_t favourite;
    float best;
    cEnemySearch::cMove move;
  };
  for (const Case& c : {Case{0, 4.5f, {3, 4}}, Case{-1, 3.0f, {4, 4}}, Case{1, 3.0f, {4, 4}}}) {
    cEnemySearch search;
    SearchAll(search, grid, queue, 0.5f, c.favourite);
    EXPECT_EQ(search.GetScore(0), c.best) << c.favourite;
    cRandom random(7);
    const int32_t picked = search.Choose(random, kPerfect, {});
    EXPECT_EQ(search.GetFirstMove(picked).kind, c.move.kind) << c.favourite;
    EXPECT_EQ(search.GetFirstMove(picked).line, c.move.line) << c.favourite;
    // The row pushes into row 4 score 3 whatever the favourite.
    EXPECT_EQ(search.GetScore(IndexOfSequence(search, 999)), 3.0f) << c.favourite;
  }
}

TEST(cEnemySearchTest, BandsLeadWithScoresOfThreeAndTrailWithScoresOfOne) {
  struct Case {
    std::vector<float> scores;
    int32_t good;
    int32_t bad;
  };
  const std::vector<Case> cases = {
      {{5, 4, 3, 2, 2, 2, 1, 1, 0, 0}, 3, 5},
      {{2, 2, 1.5f, 1.5f}, 0, 3},  // below 3 everywhere: no good band
      {{1, 1, 0.5f, 0}, 0, 0},     // at most 1 everywhere: all bad
      {{4, 4, 4, 4}, 3, 3},        // every score 3 or more: good stops at the last
      {{4, 4, 4, 1}, 2, 2},        // the bad band starts before the good one would end
      {{3}, 0, 0},
      {{0.5f}, 0, 0},
      {{6, 1.0001f, 1}, 1, 1},
  };
  for (const Case& c : cases) {
    const cEnemyBands bands =
        FindEnemyBands(static_cast<int32_t>(c.scores.size()), [&](int32_t i) { return c.scores[i]; });
    EXPECT_EQ(bands.good, c.good) << ::testing::PrintToString(c.scores);
    EXPECT_EQ(bands.bad, c.bad) << ::testing::PrintToString(c.scores);
  }
}

TEST(cEnemySearchTest, EachPickDrawsItsIndexFromTheLevelsRandom) {
  // Good band 0 .. 2, medium 3 .. 4, bad 5 .. 9.
  const std::vector<float> scores = {5, 4, 3, 2, 2, 2, 1, 1, 0, 0};
  auto score = [&](int32_t i) { return scores[i]; };
  constexpr uint32_t kSeed = 0x1234567u;
  enum Pick { kRandom, kBad, kMedium, kGood, kPerfectPick };
  const cEnemyChances only[5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0}};
  // The index as the test's own generator draws it: R first, then the pick.
  auto expected = [&](Pick pick, const cEnemyChoiceRules& rules) {
    cRandom r(kSeed);
    r.NextFraction();
    auto medium = [&] { return 3 + static_cast<int32_t>(r.NextInt(2)); };
    switch (pick) {
      case kRandom: return static_cast<int32_t>(r.NextInt(10));
      case kBad: {
        const int32_t bad = 5 + static_cast<int32_t>(r.NextInt(5));
        if (!rules.hasProfile) return bad;
        if (rules.survival || rules.difficulty == 2) return medium();
        if (rules.difficulty == 1) return static_cast<int32_t>(r.NextInt(10));
        return bad;
      }
      case kMedium: return medium();
      case kGood: return static_cast<int32_t>(r.NextInt(3));
      case kPerfectPick: return 0;
    }
    return -1;
  };
  const cEnemyChoiceRules rulesTable[] = {{false, false, 2}, {true, false, 0}, {true, false, 1},
                                          {true, false, 2},  {true, true, 0},  {true, true, 1}};
  for (int32_t pick = kRandom; pick <= kPerfectPick; ++pick) {
    for (const cEnemyChoiceRules& rules : rulesTable) {
      cRandom random(kSeed);
      const int32_t index = ChooseEnemyCandidate(10, score, random, only[pick], rules);
      EXPECT_EQ(index, expected(static_cast<Pick>(pick), rules))
          << "pick " << pick << " profile " << rules.hasProfile << " survival " << rules.survival << " difficulty "
          << rules.difficulty;
    }
  }
  // Only the bad pick, on a battle level with difficulty 2 and on any survival level, is replaced.
  cRandom a(kSeed);
  cRandom b(kSeed);
  ChooseEnemyCandidate(10, score, a, only[kBad], {true, false, 0});
  ChooseEnemyCandidate(10, score, b, only[kBad], {true, false, 2});
  EXPECT_NE(a.state, b.state);
}

TEST(cEnemySearchTest, PicksOverOneCandidateOrNoneDrawNothingButR) {
  const std::vector<float> one = {2};
  cRandom random(99);
  const uint32_t start = random.state;
  for (const cEnemyChances& chances :
       {cEnemyChances{1, 0, 0, 0, 0}, cEnemyChances{0, 1, 0, 0, 0}, cEnemyChances{0, 0, 1, 0, 0},
        cEnemyChances{0, 0, 0, 1, 0}, cEnemyChances{0, 0, 0, 0, 1}}) {
    random.state = start;
    EXPECT_EQ(ChooseEnemyCandidate(1, [&](int32_t i) { return one[i]; }, random, chances, {true, false, 1}), 0);
    cRandom once(start);
    once.Step();
    EXPECT_EQ(random.state, once.state);
  }
  // No candidates: no pick and no draw.
  cEnemySearch empty;
  random.state = start;
  EXPECT_EQ(empty.Choose(random, kPerfect, {}), -1);
  EXPECT_EQ(random.state, start);
}

// Random boards (sizes 2 to 8, some cells empty, some runs already on the board), queues, damp
// factors and favourites: the same ordered (score bits, sequence) list as the literal search, and
// the same pick and draws for every pick kind. Halfway through, a cell changes on both sides.
TEST(cEnemySearchTest, AgreesWithTheLiteralSearchOnRandomBoards) {
  cRandom setup(20261227u);
  for (int32_t board = 0; board < 200; ++board) {
    SCOPED_TRACE(board);
    const int32_t n = 2 + static_cast<int32_t>(setup.NextInt(7));
    const uint32_t kinds = 2 + setup.NextInt(6);
    const float emptyShare = setup.NextFraction() * 0.6f;
    cTokenGrid grid;
    grid.size = n;
    for (int32_t r = 0; r < n; ++r) {
      for (int32_t c = 0; c < n; ++c) {
        grid.Set(r, c, setup.NextFraction() < emptyShare ? -1 : static_cast<int32_t>(setup.NextInt(kinds)));
      }
    }
    const int32_t queue[3] = {static_cast<int32_t>(setup.NextInt(kinds)), static_cast<int32_t>(setup.NextInt(kinds)),
                              static_cast<int32_t>(setup.NextInt(kinds))};
    const float damp = setup.NextFloatRange(-1.5f, 2.0f);
    const int32_t favourite = static_cast<int32_t>(setup.NextInt(kinds + 1)) - 1;

    enemyref::Search ref;
    std::copy(std::begin(grid.tokens), std::end(grid.tokens), ref.tokenGrid.tokens);
    ref.tokenGrid.size = n;
    cEnemySearch ours;
    ours.Clear(grid);
    ref.ClearAIMoves();
    int32_t steps = 0;
    while (ours.IsSearching()) {
      if (steps++ == 2) {
        grid.Set(n / 2, n - 1, 0);
        ref.tokenGrid.tokens[cTokenGrid::Index(n / 2, n - 1)] = 0;
      }
      ours.Step(grid, n, queue, damp, favourite);
      ref.SearchAIMoves(n, queue, damp, static_cast<float>(favourite));
      ASSERT_EQ(ours.IsSearching(), ref.aiSearching);
    }
    ASSERT_EQ(ours.GetCandidateCount(), static_cast<int32_t>(ref.aiCandidates.size()));
    for (int32_t i = 0; i < ours.GetCandidateCount(); ++i) {
      const enemyref::Grid& g = *ref.aiCandidates[i];
      auto move = [&](int32_t m) { return g.moveKind[m] == 3 ? g.moveLine[m] : g.moveLine[m] + n; };
      ASSERT_EQ(std::bit_cast<uint32_t>(ours.GetScore(i)), std::bit_cast<uint32_t>(g.score)) << i;
      ASSERT_EQ(ours.GetSequence(i), (move(0) * 2 * n + move(1)) * 2 * n + move(2)) << i;
      ASSERT_EQ(ours.GetFirstMove(i).kind, g.moveKind[0]) << i;
      ASSERT_EQ(ours.GetFirstMove(i).line, g.moveLine[0]) << i;
    }
    const cEnemyChances chances = {setup.NextFraction(), setup.NextFraction(), setup.NextFraction(),
                                   setup.NextFraction(), setup.NextFraction()};
    const uint32_t seed = setup.Step();
    for (const cEnemyChoiceRules rules : {cEnemyChoiceRules{false, false, 0}, cEnemyChoiceRules{true, true, 0},
                                          cEnemyChoiceRules{true, false, 1}, cEnemyChoiceRules{true, false, 2}}) {
      cRandom ourRandom(seed);
      enemyref::Random refRandom{seed};
      EXPECT_EQ(ours.Choose(ourRandom, chances, rules),
                ref.Choose(refRandom, {chances.random, chances.bad, chances.medium, chances.good, chances.perfect},
                           rules.hasProfile, rules.survival, rules.difficulty));
      EXPECT_EQ(ourRandom.state, refRandom.x);
    }
  }
}

}  // namespace
