// The board as plain token kinds, beside the entities that show it: the level copies the live
// board into it before every match check, takes its runs one at a time while resolving, asks it
// whether a freshly drawn board already holds a run, and the enemy's search pushes tokens into
// copies of it. A flat, trivially copyable record that allocates nothing.
//
// Cells are stored column-major (column x 16 + row), the transpose of the level's cell table.
// A kind of -1 is an empty cell; any other value is a token. Only rows and columns below `size`
// are ever read.
#pragma once
#include <cstdint>
#include <type_traits>

class cTokenGrid {
 public:
  static constexpr int32_t kMaxSize = 16;
  static constexpr int32_t kCells = kMaxSize * kMaxSize;
  static constexpr int32_t kMoveSlots = 3;
  // Move kinds: the enemy pushes a column in at its last row, or a row in at its last column.
  static constexpr int32_t kEnemyColumn = 3;
  static constexpr int32_t kEnemyRow = 4;

  cTokenGrid() { Reset(); }

  static constexpr int32_t Index(int32_t row, int32_t column) { return column * kMaxSize + row; }
  int32_t At(int32_t row, int32_t column) const { return tokens[Index(row, column)]; }
  void Set(int32_t row, int32_t column, int32_t kind) { tokens[Index(row, column)] = kind; }

  // Every cell and match entry empty, no moves, score 0; the size stays.
  void Reset();
  // Empties the cells of the current match and forgets it.
  void ClearMatches();
  // The next run (with the column runs crossing it when it lies in a row) into `matched`; returns
  // its cell count, 0 when there is none. Row runs come first (lowest row, then lowest column),
  // then column runs (lowest column, then lowest row); one run per call.
  int32_t FindMatches();
  // Records the move in the first free slot (a fourth call does nothing), pushes `pushedKind` in
  // at the line's far end (any move kind but 3 and 4 pushes nothing), then removes every run that
  // results, adding count x damp^slot (x 1.5 for a run of the favourite kind) to `score`. Removed
  // cells stay empty: nothing falls.
  void SimulatePush(int32_t moveKind, int32_t line, int32_t pushedKind, float damp, int32_t favourite);

  // The size the scans use, within the tables.
  int32_t ScanSize() const { return size < 0 ? 0 : (size > kMaxSize ? kMaxSize : size); }

  int32_t tokens[kCells];
  int32_t size = kMaxSize;
  int32_t matchCount;
  int32_t matched[kCells];  // cell indices in the order found; -1 past matchCount
  int32_t moveKind[kMoveSlots];
  int32_t moveLine[kMoveSlots];
  float score;
};

static_assert(std::is_trivially_copyable_v<cTokenGrid>, "the enemy search copies grids bytewise");
