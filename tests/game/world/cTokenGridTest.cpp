// The logical token grid: which run the match scan reports and in what order, and the enemy's
// simulated pushes with their scores.
#include "game/world/cTokenGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/world/TokenBoardSupport.h"

namespace {

using boardtest::Board;
using boardtest::Matched;
using boardtest::Rows;
using Cells = std::vector<std::pair<int32_t, int32_t>>;

// One board and what two scans in a row must report. Cells are (row, column) pairs, and their
// order counts because the lists are compared as they stand.
struct MatchCase {
  const char* name;
  std::vector<std::string> board;
  Cells first;   // the first call's cells in order; empty for none
  Cells second;  // after ClearMatches, the next call's
};

// A scan looks for a row run of three or more first and tries columns only when no row has one. A
// row run also takes the column runs of three or more that pass through its cells, listed after
// the run itself: 3 + 2 = 5 for a cross. A crossing column of only two is left alone, which is why
// (2, 2) is still there for the second scan in the row "a crossing takes a cell of a later row
// run".
TEST(cTokenGridTest, FindMatchesReportsOneRunPerCallRowsFirst) {
  const std::vector<MatchCase> cases = {
      {"row run of 3 at the right edge", {".....", "..CCC", ".....", ".....", "....."}, {{1, 2}, {1, 3}, {1, 4}}, {}},
      {"row run of 4 reaching the last column",
       {".....", ".DDDD", ".....", ".....", "....."},
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}},
       {}},
      {"row run of 5", {"AAAAA", "B....", ".....", ".....", "....."}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, {}},
      {"column run of 3", {"....E", "....E", "....E", ".....", "....."}, {{0, 4}, {1, 4}, {2, 4}}, {}},
      {"column run of 5 at the bottom edge",
       {".F...", ".F...", ".F...", ".F...", ".F..."},
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}},
       {}},
      {"a run stops at a different kind and an empty cell",
       {"ABBBA", ".....", "BB.BB", ".....", "....."},
       {{0, 1}, {0, 2}, {0, 3}},
       {}},
      {"the row run comes before an earlier column run",
       {"A....", "A....", "A....", "..BBB", "....."},
       {{3, 2}, {3, 3}, {3, 4}},
       {{0, 0}, {1, 0}, {2, 0}}},
      {"two row runs, the lower-numbered row first",
       {".....", "..CCC", ".....", "DDD..", "....."},
       {{1, 2}, {1, 3}, {1, 4}},
       {{3, 0}, {3, 1}, {3, 2}}},
      {"crossing 3 + 2 = 5", {".B...", "BBB..", ".B...", ".....", "....."},
       {{1, 0}, {1, 1}, {1, 2}, {0, 1}, {2, 1}}, {}},
      {"crossing 5 + 2 = 7",
       {"..A..", "..A..", "AAAAA", ".....", "....."},
       {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {0, 2}, {1, 2}},
       {}},
      {"no crossings on a column run", {".A...", ".AA..", ".A...", ".....", "....."}, {{0, 1}, {1, 1}, {2, 1}}, {}},
      {"no wrap from one row into the next", {"...AA", "A....", ".....", ".....", "....."}, {}, {}},
      {"empties never match", {".....", ".....", ".....", ".....", "....."}, {}, {}},
      {"a crossing takes a cell of a later row run",
       {".A...", "AAA..", ".AAAA", ".....", "....."},
       {{1, 0}, {1, 1}, {1, 2}, {0, 1}, {2, 1}},
       {{2, 2}, {2, 3}, {2, 4}}},
      {"a crossing leaves a later row run too short", {".A...", "AAA..", ".AAA.", ".....", "....."},
       {{1, 0}, {1, 1}, {1, 2}, {0, 1}, {2, 1}}, {}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    cTokenGrid grid = Board(c.board);
    EXPECT_EQ(grid.FindMatches(), static_cast<int32_t>(c.first.size()));
    EXPECT_EQ(Matched(grid), c.first);
    // Slots past the count must hold -1, so no cell of an earlier, longer result can linger in the
    // list.
    for (int32_t i = grid.matchCount; i < cTokenGrid::kCells; ++i) ASSERT_EQ(grid.matched[i], -1) << i;
    // Removes the reported cells from the board, so the second scan works on what is left and does
    // not find the same run again.
    grid.ClearMatches();
    EXPECT_EQ(grid.FindMatches(), static_cast<int32_t>(c.second.size()));
    EXPECT_EQ(Matched(grid), c.second);
  }
}

TEST(cTokenGridTest, ScansStayWithinTheSizeAndNeverWrapAcrossColumns) {
  // On the full 16 x 16 table the end of one column lies next to the start of the next.
  cTokenGrid grid;
  // Three tokens of one kind that are neighbours in storage but not on the board: the last two
  // rows of column 0 and the first of column 1. A scan that ran on through memory would report
  // them as a run.
  grid.Set(14, 0, 2);
  grid.Set(15, 0, 2);
  grid.Set(0, 1, 2);
  EXPECT_EQ(grid.FindMatches(), 0);
  // Cells past the size are never read.
  grid = Board({"A...", "A...", "B...", "...."});
  grid.Set(4, 0, 0);
  grid.Set(0, 4, 1);
  grid.Set(1, 4, 1);
  grid.Set(1, 5, 1);
  EXPECT_EQ(grid.FindMatches(), 0);
}

// Arguments of one SimulatePush. Kind 3 pushes into a column and 4 into a row, with line as its
// index; 5 moves nothing. Tokens are numbered from A = 0, so pushed 5 puts in an F. A favourite of
// -1 matches no token.
struct Push {
  int32_t kind;
  int32_t line;
  int32_t pushed;
  float damp;
  int32_t favourite;
};

// The pushes run in order on the same grid, and score is their sum.
struct PushCase {
  const char* name;
  std::vector<std::string> board;
  std::vector<Push> pushes;
  std::vector<std::string> after;
  float score;
};

// A push moves the whole line one place towards position 0, holes included, and the new token
// takes the place of the farthest one: A, B, hole becomes B, E, hole. Runs are then removed one
// scan at a time until none is left, and nothing falls into the gaps. A run of three gives 3,
// multiplied by damp once for each earlier move and by 1.5 for the favourite kind. So the third
// move with damp 0.5 gives 3 x 0.5 x 0.5 = 0.75, while two runs in the first move give the full 6.
TEST(cTokenGridTest, SimulatePushMovesTheLineRemovesRunsAndScores) {
  const std::vector<PushCase> cases = {
      {"a full column moves towards row 0 and its row-0 token leaves",
       {"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"},
       {{3, 0, 5, 0.5f, -1}},
       {"BBCDE", "CCDEA", "DDEAB", "EEABC", "FABCD"},
       0.0f},
      {"a full row moves towards column 0",
       {"ABCDE", "BCDEA", "CDEAB", "DEABC", "EABCD"},
       {{4, 2, 6, 0.5f, -1}},
       {"ABCDE", "BCDEA", "DEABG", "DEABC", "EABCD"},
       0.0f},
      {"an empty line takes the token at position 0",
       {"A....", "B....", "A....", "B....", "....."},
       {{3, 3, 2, 0.5f, -1}},
       {"A..C.", "B....", "A....", "B....", "....."},
       0.0f},
      {"holes move with the tokens and the token at position 0 leaves",
       {"A.B..", "B....", "..D..", ".....", "....."},
       {{3, 0, 4, 0.5f, -1}, {3, 2, 5, 0.5f, -1}},
       {"B....", "E.D..", "..F..", ".....", "....."},
       0.0f},
      {"the token leaving at position 0 lets a row run form, and nothing falls into it",
       {"BAA..", "ACDE.", "C....", "D....", "E...."},
       {{3, 0, 5, 0.5f, -1}},
       {".....", "CCDE.", "D....", "E....", "F...."},
       3.0f},
      {"two runs in one push: a pass each",
       {"CBB..", "BAA..", "A....", "D....", "E...."},
       {{3, 0, 6, 0.5f, -1}},
       {".....", ".....", "D....", "E....", "G...."},
       6.0f},
      {"the second move's favourite run: 3 x 0.5 x 1.5",
       {"..A..", "..B..", "..A..", "CCD..", "....."},
       {{4, 4, 3, 0.5f, 2}, {3, 2, 2, 0.5f, 2}},
       {"..B..", "..A..", "..D..", ".....", "D...."},
       2.25f},
      {"the third move's gain is damped twice", {".....", ".....", ".....", ".....", "CBB.."},
       {{3, 4, 0, 0.5f, -1}, {3, 3, 0, 0.5f, -1}, {4, 4, 1, 0.5f, -1}},
       {"...AA", ".....", ".....", ".....", "....."},
       0.75f},
      {"a fourth push changes nothing",
       {".....", ".....", ".....", ".....", "....."},
       {{3, 0, 0, 0.5f, -1}, {3, 1, 1, 0.5f, -1}, {3, 2, 2, 0.5f, -1}, {3, 3, 3, 0.5f, -1}},
       {"ABC..", ".....", ".....", ".....", "....."},
       0.0f},
      {"kind 5 pushes nothing but rescans", {".....", "DDD..", ".....", "EEE..", "....."},
       {{5, 0, 0, 0.5f, 4}},
       {".....", ".....", ".....", ".....", "....."},
       3.0f + 3.0f * 1.5f},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.name);
    cTokenGrid grid = Board(c.board);
    for (const Push& p : c.pushes) grid.SimulatePush(p.kind, p.line, p.pushed, p.damp, p.favourite);
    EXPECT_EQ(Rows(grid), c.after);
    // Exact comparison works because 0.75, 2.25 and 7.5 have no rounding error in binary.
    EXPECT_EQ(grid.score, c.score);
    // The last scan of a push finds nothing, so no match may be left pending for the caller.
    EXPECT_EQ(grid.matchCount, 0);
    // The grid remembers three moves, and unused slots stay at -1. After a fourth push the slots
    // must still hold the first three, and its D must not be on the board. A push of kind 5 takes
    // a slot like the others.
    for (size_t m = 0; m < 3; ++m) {
      EXPECT_EQ(grid.moveKind[m], m < c.pushes.size() ? c.pushes[m].kind : -1);
      EXPECT_EQ(grid.moveLine[m], m < c.pushes.size() ? c.pushes[m].line : -1);
    }
  }
}

TEST(cTokenGridTest, ResetEmptiesEverythingButTheSize) {
  cTokenGrid grid = Board({"AAA", "B..", "C.."});
  // Changes the cells and records a move, so Reset has something to undo.
  grid.SimulatePush(3, 1, 2, 0.5f, -1);
  grid.FindMatches();
  grid.Reset();
  cTokenGrid fresh;
  fresh.size = 3;
  // Comparing raw bytes covers every field at once, also those added later. It includes any
  // padding, so two grids with equal fields must also agree there. The size is set by hand on the
  // fresh grid because Reset keeps it.
  EXPECT_EQ(std::memcmp(&grid, &fresh, sizeof grid), 0);
}

}  // namespace
