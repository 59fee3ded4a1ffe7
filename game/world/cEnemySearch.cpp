#include "game/world/cEnemySearch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "base/Maths.h"

namespace {

constexpr int32_t kEmpty = -1;
constexpr int32_t kStride = cTokenGrid::kMaxSize;

// Scores as unsigned bits whose order is the scores' order (0 and -0 alike).
uint32_t OrderBits(float score) {
  if (score == 0.0f) score = 0.0f;
  const uint32_t bits = std::bit_cast<uint32_t>(score);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

float ScoreFromOrderBits(uint32_t order) {
  return std::bit_cast<float>((order & 0x80000000u) ? (order & 0x7FFFFFFFu) : ~order);
}

uint64_t Pack(float score, int32_t sequence, int32_t moveKind, int32_t moveLine) {
  return (static_cast<uint64_t>(OrderBits(score)) << 32) | (static_cast<uint64_t>(sequence & 0xFFFF) << 16) |
         (static_cast<uint64_t>(moveKind & 0xFF) << 8) | static_cast<uint64_t>(moveLine & 0xFF);
}

struct cPush {
  int32_t kind;
  int32_t line;
  float damp;
  int32_t favourite;
};

cPush MoveOf(int32_t move, int32_t n, float damp, int32_t favourite) {
  if (move < n) return {cTokenGrid::kEnemyColumn, move, damp, favourite};
  return {cTokenGrid::kEnemyRow, move - n, cEnemySearch::kRowPushDamp, -1};
}

// The second or third push of a sequence (slot 1 or 2) on a board without runs, scoring as
// cTokenGrid::SimulatePush does. Only the pushed line has changed, so a run lies in it or
// crosses it: a column push's row runs pass through the column (row order is scan order) and
// only the column itself can cross them; a row push's runs lie in the row or in a column through
// it. Runs are taken in the grid's scan order and each gain is added as it is found.
void PushAndScore(int32_t* t, int32_t n, int32_t slot, const cPush& push, int32_t pushedKind, float& score) {
  auto addGain = [&](int32_t count, int32_t kind) {
    float gain = static_cast<float>(count);
    if (slot >= 1) gain *= push.damp;
    if (slot >= 2) gain *= push.damp;
    if (kind == push.favourite) gain *= 1.5f;
    score += gain;
  };
  const int32_t first = push.kind == cTokenGrid::kEnemyColumn ? push.line * kStride : push.line;
  const int32_t step = push.kind == cTokenGrid::kEnemyColumn ? 1 : kStride;
  int32_t top = n - 1;
  while (t[first + top * step] == kEmpty && top > 0) --top;
  if (t[first + top * step] != kEmpty) {
    for (int32_t p = 0; p < n - 1; ++p) t[first + p * step] = t[first + (p + 1) * step];
    t[first + top * step] = pushedKind;
  } else {
    t[first] = pushedKind;
  }

  if (push.kind == cTokenGrid::kEnemyColumn) {
    const int32_t column = push.line;
    int32_t* col = t + column * kStride;
    for (int32_t row = 0; row < n; ++row) {
      const int32_t kind = col[row];
      if (kind == kEmpty) continue;
      int32_t left = column;
      while (left > 0 && t[(left - 1) * kStride + row] == kind) --left;
      int32_t right = column;
      while (right < n - 1 && t[(right + 1) * kStride + row] == kind) ++right;
      if (right - left < 2) continue;
      int32_t up = row;
      while (up > 0 && col[up - 1] == kind) --up;
      int32_t down = row;
      while (down < n - 1 && col[down + 1] == kind) ++down;
      const bool crossing = down - up >= 2;
      addGain(right - left + 1 + (crossing ? down - up : 0), kind);
      for (int32_t c = left; c <= right; ++c) t[c * kStride + row] = kEmpty;
      if (crossing) {
        for (int32_t r = up; r <= down; ++r) col[r] = kEmpty;
      }
    }
    for (int32_t row = 0; row < n;) {
      const int32_t kind = col[row];
      if (kind == kEmpty) {
        ++row;
        continue;
      }
      int32_t end = row;
      while (end < n - 1 && col[end + 1] == kind) ++end;
      if (end - row >= 2) {
        addGain(end - row + 1, kind);
        for (int32_t r = row; r <= end; ++r) col[r] = kEmpty;
      }
      row = end + 1;
    }
    return;
  }

  const int32_t row = push.line;
  for (int32_t column = 0; column < n;) {
    const int32_t kind = t[column * kStride + row];
    if (kind == kEmpty) {
      ++column;
      continue;
    }
    int32_t end = column;
    while (end < n - 1 && t[(end + 1) * kStride + row] == kind) ++end;
    if (end - column >= 2) {
      int32_t count = end - column + 1;
      // Each column's segment reads only that column, so it may be emptied before the next.
      for (int32_t c = column; c <= end; ++c) {
        int32_t* col = t + c * kStride;
        int32_t up = row;
        while (up > 0 && col[up - 1] == kind) --up;
        int32_t down = row;
        while (down < n - 1 && col[down + 1] == kind) ++down;
        if (down - up >= 2) {
          count += down - up;
          for (int32_t r = up; r <= down; ++r) col[r] = kEmpty;
        }
        col[row] = kEmpty;
      }
      addGain(count, kind);
    }
    column = end + 1;
  }
  for (int32_t column = 0; column < n; ++column) {
    int32_t* col = t + column * kStride;
    const int32_t kind = col[row];
    if (kind == kEmpty) continue;
    int32_t up = row;
    while (up > 0 && col[up - 1] == kind) --up;
    int32_t down = row;
    while (down < n - 1 && col[down + 1] == kind) ++down;
    if (down - up >= 2) {
      addGain(down - up + 1, kind);
      for (int32_t r = up; r <= down; ++r) col[r] = kEmpty;
    }
  }
}

}  // namespace

void cEnemySearch::Clear(cTokenGrid& levelGrid) {
  for (int32_t slot = 0; slot < cTokenGrid::kMoveSlots; ++slot) {
    levelGrid.moveKind[slot] = -1;
    levelGrid.moveLine[slot] = -1;
  }
  levelGrid.score = 0.0f;
  searchIndex = 0;
  searching = true;
  candidates.clear();
}

void cEnemySearch::Step(const cTokenGrid& levelGrid, int32_t n, const int32_t nextTokens[3], float damp,
                        int32_t favourite) {
  const int32_t total = n >= 0 && n <= cTokenGrid::kMaxSize ? 8 * n * n * n : 0;
  batch.clear();
  if (searchIndex < total) {
    if (candidates.capacity() < static_cast<size_t>(total)) candidates.reserve(total);
    const int32_t end = std::min(searchIndex + kSequencesPerStep, total);
    // The shared form needs the board the moves are numbered for.
    if (levelGrid.ScanSize() == n && levelGrid.size == n) {
      StepShared(levelGrid, n, end, nextTokens, damp, favourite);
    } else {
      StepLiteral(levelGrid, n, end, nextTokens, damp, favourite);
    }
    MergeBatch();
  }
  searchIndex += kSequencesPerStep;
  if (searchIndex >= total) searching = false;
}

void cEnemySearch::StepShared(const cTokenGrid& levelGrid, int32_t n, int32_t end, const int32_t nextTokens[3],
                              float damp, int32_t favourite) {
  // Consecutive sequences share their first push (4n^2 at a time) and their first two (2n at a
  // time): each prefix is pushed once per step, then copied for the next push.
  const int32_t perFirst = 4 * n * n;
  const int32_t perMove = 2 * n;
  const size_t boardBytes = static_cast<size_t>(n) * kStride * sizeof(int32_t);
  cTokenGrid afterFirst;
  int32_t afterSecond[cTokenGrid::kCells];
  int32_t afterThird[cTokenGrid::kCells];
  float scoreSecond = 0.0f;
  int32_t firstMove = -1;
  int32_t secondMove = -1;
  for (int32_t i = searchIndex; i < end; ++i) {
    const int32_t move1 = i / perFirst;
    const int32_t move2 = (i / perMove) % perMove;
    const int32_t move3 = i % perMove;
    const cPush push1 = MoveOf(move1, n, damp, favourite);
    if (move1 != firstMove) {
      // The level's grid may hold runs: the first push takes the grid's own full scans.
      afterFirst = levelGrid;
      for (int32_t slot = 0; slot < cTokenGrid::kMoveSlots; ++slot) {
        afterFirst.moveKind[slot] = -1;
        afterFirst.moveLine[slot] = -1;
      }
      afterFirst.score = 0.0f;
      afterFirst.SimulatePush(push1.kind, push1.line, nextTokens[0], push1.damp, push1.favourite);
      firstMove = move1;
      secondMove = -1;
    }
    if (move2 != secondMove) {
      std::memcpy(afterSecond, afterFirst.tokens, boardBytes);
      scoreSecond = afterFirst.score;
      PushAndScore(afterSecond, n, 1, MoveOf(move2, n, damp, favourite), nextTokens[1], scoreSecond);
      secondMove = move2;
    }
    std::memcpy(afterThird, afterSecond, boardBytes);
    float score = scoreSecond;
    PushAndScore(afterThird, n, 2, MoveOf(move3, n, damp, favourite), nextTokens[2], score);
    batch.push_back(Pack(score, i, push1.kind, push1.line));
  }
}

void cEnemySearch::StepLiteral(const cTokenGrid& levelGrid, int32_t n, int32_t end, const int32_t nextTokens[3],
                               float damp, int32_t favourite) {
  const int32_t perFirst = 4 * n * n;
  const int32_t perMove = 2 * n;
  for (int32_t i = searchIndex; i < end; ++i) {
    cTokenGrid grid = levelGrid;
    for (int32_t slot = 0; slot < cTokenGrid::kMoveSlots; ++slot) {
      grid.moveKind[slot] = -1;
      grid.moveLine[slot] = -1;
    }
    grid.score = 0.0f;
    const int32_t moves[3] = {i / perFirst, (i / perMove) % perMove, i % perMove};
    for (int32_t k = 0; k < 3; ++k) {
      const cPush push = MoveOf(moves[k], n, damp, favourite);
      grid.SimulatePush(push.kind, push.line, nextTokens[k], push.damp, push.favourite);
    }
    batch.push_back(Pack(grid.score, i, grid.moveKind[0], grid.moveLine[0]));
  }
}

void cEnemySearch::MergeBatch() {
  // Within a search sequences only grow, so (score, sequence) both descending is the order in
  // which each new candidate goes before the first whose score is not above its own.
  std::sort(batch.begin(), batch.end(), std::greater<uint64_t>());
  size_t kept = candidates.size();
  size_t added = batch.size();
  candidates.resize(kept + added);
  size_t to = kept + added;
  while (added > 0) {
    if (kept > 0 && candidates[kept - 1] < batch[added - 1]) {
      candidates[--to] = candidates[--kept];
    } else {
      candidates[--to] = batch[--added];
    }
  }
}

float cEnemySearch::GetScore(int32_t i) const { return ScoreFromOrderBits(static_cast<uint32_t>(candidates[i] >> 32)); }

int32_t cEnemySearch::GetSequence(int32_t i) const { return static_cast<int32_t>((candidates[i] >> 16) & 0xFFFF); }

cEnemySearch::cMove cEnemySearch::GetFirstMove(int32_t i) const {
  return {static_cast<int32_t>((candidates[i] >> 8) & 0xFF), static_cast<int32_t>(candidates[i] & 0xFF)};
}
