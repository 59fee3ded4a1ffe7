#include "game/world/cTokenGrid.h"

namespace {
constexpr int32_t kEmpty = -1;
constexpr int32_t kMinRun = 3;
}  // namespace

void cTokenGrid::Reset() {
  for (int32_t& kind : tokens) kind = kEmpty;
  for (int32_t& cell : matched) cell = -1;
  matchCount = 0;
  for (int32_t slot = 0; slot < kMoveSlots; ++slot) {
    moveKind[slot] = -1;
    moveLine[slot] = -1;
  }
  score = 0.0f;
}

void cTokenGrid::ClearMatches() {
  for (int32_t i = 0; i < matchCount; ++i) {
    const int32_t cell = matched[i];
    if (cell >= 0 && cell < kCells) tokens[cell] = kEmpty;
  }
  matchCount = 0;
  for (int32_t& cell : matched) cell = -1;
}

int32_t cTokenGrid::FindMatches() {
  for (int32_t& cell : matched) cell = -1;
  matchCount = 0;
  const int32_t n = ScanSize();
  // Candidates that fall short leave their cells behind in `matched`; they are wiped at the end.
  int32_t written = 0;
  // The walk of one line (n cells from `first`, `step` apart): the first run of three or more,
  // or a count of 0.
  auto walk = [&](int32_t first, int32_t step) {
    int32_t current = kEmpty;
    matchCount = 0;
    for (int32_t p = 0; p < n; ++p) {
      const int32_t cell = first + p * step;
      const int32_t kind = tokens[cell];
      if (kind == current && current != kEmpty) {
        matched[matchCount++] = cell;
      } else if (matchCount >= kMinRun) {
        break;
      } else if (kind == kEmpty) {
        matchCount = 0;
        current = kEmpty;
      } else {
        matched[0] = cell;
        matchCount = 1;
        current = kind;
      }
      if (matchCount > written) written = matchCount;
    }
    if (matchCount < kMinRun) matchCount = 0;
  };

  for (int32_t row = 0; row < n && matchCount < kMinRun; ++row) walk(row, kMaxSize);
  if (matchCount >= kMinRun) {
    // Column runs through the row run's cells join it (only the row run's own cells are looked
    // at, not the ones added here).
    const int32_t runCount = matchCount;
    for (int32_t i = 0; i < runCount; ++i) {
      const int32_t cell = matched[i];
      const int32_t kind = tokens[cell];
      const int32_t row = cell % kMaxSize;
      const int32_t column = cell / kMaxSize;
      int32_t top = row;
      while (top > 0 && tokens[Index(top - 1, column)] == kind) --top;
      int32_t bottom = row;
      while (bottom < n - 1 && tokens[Index(bottom + 1, column)] == kind) ++bottom;
      if (bottom - top < 2) continue;
      for (int32_t r = top; r <= bottom; ++r) {
        if (r != row) matched[matchCount++] = Index(r, column);
      }
    }
  } else {
    for (int32_t column = 0; column < n && matchCount < kMinRun; ++column) walk(column * kMaxSize, 1);
  }
  for (int32_t i = matchCount; i < written; ++i) matched[i] = -1;
  return matchCount;
}

void cTokenGrid::SimulatePush(int32_t kind, int32_t line, int32_t pushedKind, float damp, int32_t favourite) {
  int32_t slot = 0;
  while (slot < kMoveSlots && moveKind[slot] != -1) ++slot;
  if (slot == kMoveSlots) return;
  moveKind[slot] = kind;
  moveLine[slot] = line;

  const int32_t n = ScanSize();
  if ((kind == kEnemyColumn || kind == kEnemyRow) && n > 0 && line >= 0 && line < kMaxSize) {
    // A column's positions are its rows, a row's its columns; position n - 1 is the entry.
    const int32_t first = kind == kEnemyColumn ? line * kMaxSize : line;
    const int32_t step = kind == kEnemyColumn ? 1 : kMaxSize;
    int32_t top = n - 1;
    while (tokens[first + top * step] == kEmpty && top > 0) --top;
    if (tokens[first + top * step] != kEmpty) {
      for (int32_t p = 0; p < n - 1; ++p) tokens[first + p * step] = tokens[first + (p + 1) * step];
      tokens[first + top * step] = pushedKind;
    } else {
      tokens[first] = pushedKind;
    }
  }

  while (const int32_t count = FindMatches()) {
    float gain = static_cast<float>(count);
    if (slot >= 1) gain *= damp;
    if (slot >= 2) gain *= damp;
    if (tokens[matched[0]] == favourite) gain *= 1.5f;
    score += gain;
    ClearMatches();
  }
}
