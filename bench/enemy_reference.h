// A plain, literal implementation of the logical token grid and of the enemy's move search and
// choice, kept as the measure for the real ones: a whole grid copy per sequence, three simulated
// pushes with full scans, and an ordered list of owned copies filled by a linear insert. It shares
// no code with the game. The benchmark times the game against it and compares their results;
// the differential tests and the fuzz target compare them too.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace enemyref {

// Scores sequences of three pushes on a 256-cell board and picks one by weighted chance.
// ClearAIMoves has to come first; SearchAIMoves is then called until aiSearching turns false,
// playing each sequence on its own copy of tokenGrid, which records the pushes and the score. The
// copies stay sorted from best to worst, and Choose relies on that order to cut the list into
// ranges. A cell's index is column * 16 + row at every board size, and -1 marks an empty cell or
// an unused move slot.
struct Grid {
  int32_t tokens[256];
  int32_t size;
  int32_t matchCount;
  int32_t matched[256];
  int32_t moveKind[3];
  int32_t moveLine[3];
  float score;

  Grid() {
    size = 16;
    Reset();
  }

  void Reset() {
    for (int32_t i = 0; i < 256; ++i) tokens[i] = -1;
    for (int32_t i = 0; i < 256; ++i) matched[i] = -1;
    matchCount = 0;
    for (int32_t i = 0; i < 3; ++i) moveKind[i] = -1;
    for (int32_t i = 0; i < 3; ++i) moveLine[i] = -1;
    score = 0.0f;
  }

  void ClearMatches() {
    for (int32_t i = 0; i < matchCount; ++i) tokens[matched[i]] = -1;
    matchCount = 0;
    for (int32_t i = 0; i < 256; ++i) matched[i] = -1;
  }

  // Takes the first row holding three or more equal tokens in line, plus the columns crossing that
  // run; the column pass runs only when no row matched. Returns how many cells matched lists. The
  // list cannot overflow: a run of 16 cells, each adding 15 from its column, makes 256.
  int32_t FindMatches() {
    const int32_t n = size;
    for (int32_t i = 0; i < 256; ++i) matched[i] = -1;
    matchCount = 0;
    // Row pass.
    for (int32_t r = 0; r < n; ++r) {
      if (matchCount >= 3) break;
      int32_t current = -1;
      matchCount = 0;
      for (int32_t c = 0; c < n; ++c) {
        const int32_t cell = c * 16 + r;
        if (tokens[cell] == current && current != -1) {
          matched[matchCount] = cell;
          matchCount = matchCount + 1;
        } else if (matchCount >= 3) {
          // A finished run ends the scan, so a later token in this row cannot restart the list.
          current = -1;
          break;
        } else if (tokens[cell] == -1) {
          matchCount = 0;
          current = -1;
        } else {
          matched[0] = cell;
          matchCount = 1;
          current = tokens[cell];
        }
      }
      if (matchCount < 3) matchCount = 0;
    }
    if (matchCount >= 3) {
      const int32_t runLength = matchCount;
      for (int32_t i = 0; i < runLength; ++i) {
        const int32_t cell = matched[i];
        const int32_t r = cell % 16;
        const int32_t c = cell / 16;
        const int32_t kind = tokens[cell];
        int32_t above = 0;
        for (int32_t rr = r - 1; rr >= 0; --rr) {
          if (tokens[c * 16 + rr] != kind) break;
          above = above + 1;
        }
        int32_t below = 0;
        for (int32_t rr = r + 1; rr < n; ++rr) {
          if (tokens[c * 16 + rr] != kind) break;
          below = below + 1;
        }
        // The cell itself is not counted, so two neighbours already make a vertical run of three.
        // It is skipped below because the row pass has listed it.
        if (above + below >= 2) {
          for (int32_t rr = r - above; rr <= r + below; ++rr) {
            if (rr == r) continue;
            matched[matchCount] = c * 16 + rr;
            matchCount = matchCount + 1;
          }
        }
      }
      return matchCount;
    }
    // Column pass.
    for (int32_t c = 0; c < n; ++c) {
      if (matchCount >= 3) break;
      int32_t current = -1;
      matchCount = 0;
      for (int32_t r = 0; r < n; ++r) {
        const int32_t cell = c * 16 + r;
        if (tokens[cell] == current && current != -1) {
          matched[matchCount] = cell;
          matchCount = matchCount + 1;
        } else if (matchCount >= 3) {
          current = -1;
          break;
        } else if (tokens[cell] == -1) {
          matchCount = 0;
          current = -1;
        } else {
          matched[0] = cell;
          matchCount = 1;
          current = tokens[cell];
        }
      }
      if (matchCount < 3) matchCount = 0;
    }
    // Entries left over from candidates that fell short.
    for (int32_t i = matchCount; i < 256; ++i) matched[i] = -1;
    return matchCount;
  }

  // For kind 3 the line is a column and p a row in it; for any other kind it is the reverse. The
  // returned reference lets a push write through it.
  int32_t& Position(int32_t kind, int32_t line, int32_t p) {
    if (kind == 3) return tokens[line * 16 + p];
    return tokens[p * 16 + line];
  }

  // The first free move slot decides how strongly this push is damped; with all three slots used,
  // the call changes nothing.
  void SimulatePush(int32_t kind, int32_t line, int32_t pushedKind, float damp, int32_t favourite) {
    int32_t m = -1;
    for (int32_t i = 0; i < 3; ++i) {
      if (moveKind[i] == -1) {
        m = i;
        break;
      }
    }
    if (m == -1) return;
    moveKind[m] = kind;
    moveLine[m] = line;
    const int32_t n = size;
    if (kind == 3 || kind == 4) {
      // t ends on the last occupied position. The shift drops position 0 and the pushed token
      // lands on t: 5, 2, 7 with 4 pushed becomes 2, 7, 4. An empty line takes the token at
      // position 0.
      int32_t t = n - 1;
      while (Position(kind, line, t) == -1 && t > 0) t = t - 1;
      if (Position(kind, line, t) != -1) {
        for (int32_t p = 0; p <= n - 2; ++p) Position(kind, line, p) = Position(kind, line, p + 1);
        Position(kind, line, t) = pushedKind;
      } else {
        Position(kind, line, 0) = pushedKind;
      }
    }
    // One search reports only one row run with its crossings, or one column run, so it repeats
    // until nothing matches. Each round empties at least three cells, which guarantees an end.
    for (;;) {
      const int32_t c = FindMatches();
      if (c == 0) break;
      float gain;
      if (m == 0) {
        gain = static_cast<float>(c);
      } else if (m == 1) {
        gain = static_cast<float>(c) * damp;
      } else {
        gain = static_cast<float>(c) * damp * damp;
      }
      // Has to read the kind before ClearMatches empties the cell. Four tokens on the third push
      // with damp 0.75 give 2.25, or 3.375 for the favourite kind.
      if (tokens[matched[0]] == favourite) gain = gain * 1.5f;
      score = score + gain;
      ClearMatches();
    }
  }
};

// x <- x * 69069 + 1 before every draw.
struct Random {
  uint32_t x;

  float Rnd() {
    x = x * 69069u + 1u;
    const float f = static_cast<float>(static_cast<double>(x) / 4294967296.0);
    // An x close to 2^32 rounds up to 1.0f; the cap keeps the result below 1.
    return f < 1.0f ? f : 0.99999994f;
  }
  int32_t NextInt(int32_t m) {
    x = x * 69069u + 1u;
    // The lowest bit of x merely alternates from draw to draw, so the halving drops it. m must be
    // above zero.
    return static_cast<int32_t>((x / 2u) % static_cast<uint32_t>(m));
  }
};

struct Chances {
  float random, bad, medium, good, perfect;
};

// The level's side of the search: its grid, the candidates and the search index.
struct Search {
  Grid tokenGrid;
  std::vector<std::unique_ptr<Grid>> aiCandidates;
  int32_t aiSearchIndex = 0;
  bool aiSearching = false;

  // Leaves the tokens alone but frees the move slots, which every copy inherits and SimulatePush
  // needs.
  void ClearAIMoves() {
    for (int32_t i = 0; i < 3; ++i) tokenGrid.moveKind[i] = -1;
    for (int32_t i = 0; i < 3; ++i) tokenGrid.moveLine[i] = -1;
    tokenGrid.score = 0.0f;
    aiSearchIndex = 0;
    aiSearching = true;
    while (!aiCandidates.empty()) aiCandidates.pop_back();
  }

  void SearchAIMoves(int32_t n, const int32_t enemyNextTokens[3], float damp, float favToken) {
    for (int32_t i = aiSearchIndex; i < aiSearchIndex + 250; ++i) {
      if (i >= 8 * n * n * n) continue;
      auto copy = std::make_unique<Grid>();
      *copy = tokenGrid;
      // Reads i as three digits in base 2n, the first push being the highest. With n = 16, i =
      // 1138 gives 1, 3, 18: columns 1 and 3, then row 2.
      const int32_t moves[3] = {i / (4 * n * n), (i / (2 * n)) % (2 * n), i % (2 * n)};
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t c = moves[k];
        if (c < n) {
          copy->SimulatePush(3, c, enemyNextTokens[k], damp, static_cast<int32_t>(favToken));
        } else {
          copy->SimulatePush(4, c - n, enemyNextTokens[k], 0.75f, -1);
        }
      }
      // Stops at the first score that is not higher, so among equal scores the latest found comes
      // first.
      size_t at = 0;
      while (at < aiCandidates.size() && !(aiCandidates[at]->score <= copy->score)) at = at + 1;
      aiCandidates.insert(aiCandidates.begin() + static_cast<std::ptrdiff_t>(at), std::move(copy));
    }
    aiSearchIndex = aiSearchIndex + 250;
    if (aiSearchIndex >= 8 * n * n * n) aiSearching = false;
  }

  // The candidate's index, or -1 for an empty list.
  int32_t Choose(Random& random, const Chances& chances, bool hasProfile, bool survival, int32_t difficulty) const {
    const int32_t C = static_cast<int32_t>(aiCandidates.size());
    if (C == 0) return -1;
    auto s = [this](int32_t i) { return aiCandidates[i]->score; };
    // h becomes the first index scoring below 3, and b the last one scoring above 1. Scores 6, 4,
    // 2, 1.5, 1, 0 give h = 2 and b = 3.
    int32_t h = 0;
    if (s(0) >= 3.0f) {
      h = -1;
      for (int32_t i = 1; i < C; ++i) {
        if (s(i) < 3.0f) {
          h = i;
          break;
        }
      }
      bool allBeforeLast = true;
      for (int32_t i = 0; i < C - 1; ++i) {
        if (!(s(i) >= 3.0f)) allBeforeLast = false;
      }
      if (allBeforeLast) h = C - 1;
      if (h == -1) h = C - 1;
    }
    int32_t b = C - 1;
    if (s(C - 1) <= 1.0f) {
      b = 0;
      for (int32_t i = C - 2; i >= 0; --i) {
        if (s(i) > 1.0f) {
          b = i;
          break;
        }
      }
    }
    // Scores 5, 4, 0.5 give h = 2 but b = 1; lowering h to 1 keeps the medium range from being
    // negative.
    if (b < h) h = b;
    const float T = chances.random + chances.bad + chances.medium + chances.good + chances.perfect;
    // Scaling by the total means the chances need not add up to 1. If all are zero, no test below
    // passes and the best candidate, index 0, is returned.
    const float R = random.Rnd() * T;
    auto randomPick = [&]() { return C <= 1 ? 0 : random.NextInt(C); };
    auto mediumPick = [&]() { return b - h <= 1 ? h : h + random.NextInt(b - h); };
    float sum = chances.random;
    if (sum > R) return randomPick();
    sum = sum + chances.bad;
    if (sum > R) {
      // Drawn before the profile can replace it, so a replaced pick may still have advanced the
      // generator.
      int32_t index = C - b <= 1 ? b : b + random.NextInt(C - b);
      if (hasProfile) {
        if (survival) {
          index = mediumPick();
        } else if (difficulty == 1) {
          index = randomPick();
        } else if (difficulty == 2) {
          index = mediumPick();
        }
      }
      return index;
    }
    sum = sum + chances.medium;
    if (sum > R) return mediumPick();
    sum = sum + chances.good;
    if (sum > R) return h <= 1 ? 0 : random.NextInt(h);
    return 0;
  }
};

}  // namespace enemyref
