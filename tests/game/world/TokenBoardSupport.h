// Boards written as letter rows for the grid and search tests: 'A' is kind 0, 'B' kind 1 and so
// on, '.' an empty cell; the row count is the board's size.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/world/cTokenGrid.h"

namespace boardtest {

inline cTokenGrid Board(const std::vector<std::string>& rows) {
  cTokenGrid grid;
  grid.size = static_cast<int32_t>(rows.size());
  for (int32_t r = 0; r < grid.size; ++r) {
    for (int32_t c = 0; c < static_cast<int32_t>(rows[r].size()); ++c) {
      const char letter = rows[r][c];
      grid.Set(r, c, letter == '.' ? -1 : letter - 'A');
    }
  }
  return grid;
}

inline std::vector<std::string> Rows(const cTokenGrid& grid) {
  std::vector<std::string> rows;
  for (int32_t r = 0; r < grid.size; ++r) {
    std::string row;
    for (int32_t c = 0; c < grid.size; ++c) {
      const int32_t kind = grid.At(r, c);
      row += kind == -1 ? '.' : static_cast<char>('A' + kind);
    }
    rows.push_back(row);
  }
  return rows;
}

// The matched cells as (row, column), in the order found.
inline std::vector<std::pair<int32_t, int32_t>> Matched(const cTokenGrid& grid) {
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (int32_t i = 0; i < grid.matchCount; ++i) {
    cells.emplace_back(grid.matched[i] % cTokenGrid::kMaxSize, grid.matched[i] / cTokenGrid::kMaxSize);
  }
  return cells;
}

}  // namespace boardtest
