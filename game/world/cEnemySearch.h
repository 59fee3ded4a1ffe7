// The enemy's move search and its choice of a move, apart from the world: every sequence of three
// enemy pushes (a column in at its last row, or a row in at its last column) is tried on the
// level's token grid, 250 sequences a step so that the search spreads over frames, and kept in
// descending order of score; the choice then picks one sequence by the enemy's skill chances and
// the player's difficulty, and the enemy plays its first push.
//
// The level drives it: Clear where a new search starts, Step once a frame while IsSearching, then
// Choose in the frame the enemy acts. Sequence i stands for the moves i div 4n^2, (i div 2n)
// mod 2n and i mod 2n; move c < n is a push into column c, move c >= n one into row c - n.
// A column push scores with the enemy's damp factor and favourite kind, a row push with a damp
// of 0.75 and no favourite. Candidates are kept as (score, sequence, first move), not as grids;
// equal scores keep the later sequence first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Maths.h"
#include "game/world/cTokenGrid.h"

// The enemy's weights for the five kinds of pick, in the order they are walked (perfect last).
struct cEnemyChances {
  float random = 0.0f;
  float bad = 0.0f;
  float medium = 0.0f;
  float good = 0.0f;
  float perfect = 0.0f;
};

// What a bad pick is replaced by depends on the player: with a profile, a survival level and
// difficulty 2 make it a medium pick and difficulty 1 a random one.
struct cEnemyChoiceRules {
  bool hasProfile = false;
  bool survival = false;
  int32_t difficulty = 0;
};

// The bands of a choice over candidates in descending order of score: good 0 .. good - 1,
// medium good .. bad - 1, bad bad .. count - 1. A band of scores 3 and up leads, scores of 1 and
// below trail.
struct cEnemyBands {
  int32_t good = 0;
  int32_t bad = 0;
};

template <typename ScoreAt>
cEnemyBands FindEnemyBands(int32_t count, const ScoreAt& scoreAt) {
  cEnemyBands bands;
  if (scoreAt(0) >= 3.0f) {
    bands.good = count - 1;
    for (int32_t i = 1; i < count - 1; ++i) {
      if (scoreAt(i) < 3.0f) {
        bands.good = i;
        break;
      }
    }
  }
  bands.bad = count - 1;
  if (scoreAt(count - 1) <= 1.0f) {
    bands.bad = 0;
    for (int32_t i = count - 2; i >= 0; --i) {
      if (scoreAt(i) > 1.0f) {
        bands.bad = i;
        break;
      }
    }
  }
  if (bands.bad < bands.good) bands.good = bands.bad;
  return bands;
}

// The index picked among `count` candidates in descending order of score (-1 when there is
// none, drawing nothing). Draws, from the level's random: R, then the pick's index unless its
// range holds one candidate or none (it takes its lower bound), then the replacement of a bad
// pick the same way.
template <typename ScoreAt>
int32_t ChooseEnemyCandidate(int32_t count, const ScoreAt& scoreAt, cRandom& random, const cEnemyChances& chances,
                             const cEnemyChoiceRules& rules) {
  if (count <= 0) return -1;
  const cEnemyBands bands = FindEnemyBands(count, scoreAt);
  auto pick = [&random](int32_t from, int32_t span) {
    return span <= 1 ? from : from + static_cast<int32_t>(random.NextInt(static_cast<uint32_t>(span)));
  };
  const float total = chances.random + chances.bad + chances.medium + chances.good + chances.perfect;
  const float drawn = random.NextFraction() * total;
  float sum = chances.random;
  if (sum > drawn) return pick(0, count);
  sum += chances.bad;
  if (sum > drawn) {
    const int32_t index = pick(bands.bad, count - bands.bad);
    if (!rules.hasProfile) return index;
    if (rules.survival || rules.difficulty == 2) return pick(bands.good, bands.bad - bands.good);
    if (rules.difficulty == 1) return pick(0, count);
    return index;
  }
  sum += chances.medium;
  if (sum > drawn) return pick(bands.good, bands.bad - bands.good);
  sum += chances.good;
  if (sum > drawn) return pick(0, bands.good);
  return 0;
}

class cEnemySearch {
 public:
  static constexpr int32_t kSequencesPerStep = 250;
  // A row push is scored with this damp factor and no favourite, whatever the enemy's own.
  static constexpr float kRowPushDamp = 0.75f;

  struct cMove {
    int32_t kind = -1;  // cTokenGrid::kEnemyColumn or kEnemyRow
    int32_t line = -1;
  };

  // Forgets every candidate and starts a search; the grid's recorded moves and score are
  // cleared, as every sequence starts from the grid as it stands with none.
  void Clear(cTokenGrid& levelGrid);
  // Deletes every candidate (the level's reset); the search state stays.
  void ForgetCandidates() { candidates.clear(); }
  // One step: the next 250 sequence numbers below 8n^3, n being the level's board size (0 to
  // 16; any other size has no sequences). The grid, the queue and the enemy's values may differ
  // from one step to the next; each step reads them as they are.
  void Step(const cTokenGrid& levelGrid, int32_t n, const int32_t nextTokens[3], float damp, int32_t favourite);

  bool IsSearching() const { return searching; }
  int32_t GetSearchIndex() const { return searchIndex; }
  int32_t GetCandidateCount() const { return static_cast<int32_t>(candidates.size()); }
  // Candidate i in descending order of score (0 is the best).
  float GetScore(int32_t i) const;
  int32_t GetSequence(int32_t i) const;
  cMove GetFirstMove(int32_t i) const;
  // Bytes the search holds, its lists included.
  size_t GetMemoryUse() const { return sizeof(*this) + (candidates.capacity() + batch.capacity()) * sizeof(uint64_t); }

  // The candidate picked (see ChooseEnemyCandidate).
  int32_t Choose(cRandom& random, const cEnemyChances& chances, const cEnemyChoiceRules& rules) const {
    return ChooseEnemyCandidate(GetCandidateCount(), [this](int32_t i) { return GetScore(i); }, random, chances, rules);
  }

 private:
  void StepShared(const cTokenGrid& levelGrid, int32_t n, int32_t end, const int32_t nextTokens[3], float damp,
                  int32_t favourite);
  void StepLiteral(const cTokenGrid& levelGrid, int32_t n, int32_t end, const int32_t nextTokens[3], float damp,
                   int32_t favourite);
  void MergeBatch();

  // Each candidate packed so that a descending integer order is the candidates' order: the
  // score's order-preserving bits, the sequence, the first move's kind and line.
  std::vector<uint64_t> candidates;
  std::vector<uint64_t> batch;
  int32_t searchIndex = 0;
  bool searching = false;
};
