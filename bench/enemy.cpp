// bench-links: qv_game_world
// Whole enemy decisions (a new search, every search step, the choice) at board sizes 5, 8 and 16
// on three boards each: seven kinds without runs, three kinds rich in runs, half empty; fixed
// queues, damp factors, favourites and seeds. The game's search is measured against a literal,
// plain implementation (bench/enemy_reference.h). First both sides' ordered (score bits,
// sequence) lists and each pick kind's move are compared: any difference prints the case and
// ratio 0. Then per case the time of a decision and of the worst step (the last one includes the
// choice) on each side, and the game's memory. Figure: sequences searched per second.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Maths.h"
#include "bench/enemy_reference.h"
#include "game/world/cEnemySearch.h"
#include "game/world/cTokenGrid.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Case {
  std::string name;
  int32_t n;
  cTokenGrid grid;
  int32_t queue[3];
  float damp;
  int32_t favourite;
  uint32_t seed;
};

// Seven kinds, redrawn where a cell would complete a run with the two before it.
cTokenGrid NoRuns(int32_t n, cRandom& random) {
  cTokenGrid grid;
  grid.size = n;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      int32_t kind;
      do {
        kind = static_cast<int32_t>(random.NextInt(7));
      } while ((c >= 2 && grid.At(r, c - 1) == kind && grid.At(r, c - 2) == kind) ||
               (r >= 2 && grid.At(r - 1, c) == kind && grid.At(r - 2, c) == kind));
      grid.Set(r, c, kind);
    }
  }
  return grid;
}

cTokenGrid Filled(int32_t n, cRandom& random, uint32_t kinds, float emptyShare) {
  cTokenGrid grid;
  grid.size = n;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const bool empty = random.NextFraction() < emptyShare;
      grid.Set(r, c, empty ? -1 : static_cast<int32_t>(random.NextInt(kinds)));
    }
  }
  return grid;
}

enemyref::Grid ToReference(const cTokenGrid& grid) {
  enemyref::Grid ref;
  std::copy(std::begin(grid.tokens), std::end(grid.tokens), ref.tokens);
  ref.size = grid.size;
  return ref;
}

constexpr cEnemyChances kOnly[5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0}};
const char* const kPickNames[5] = {"random", "bad", "medium", "good", "perfect"};
constexpr cEnemyChances kMixed = {10, 15, 25, 30, 20};
constexpr cEnemyChoiceRules kRules = {true, false, 0};

// The worst step is the slowest step of a decision, each step taken at its best over the
// repeats, so that a preempted step does not stand for the search.
struct Timing {
  double decision = 0;  // seconds per decision
  double worstStep = 0;
  std::vector<double> bestSteps;
  void Record(int32_t step, double seconds) {
    if (static_cast<size_t>(step) >= bestSteps.size()) bestSteps.resize(step + 1, 1e30);
    bestSteps[step] = std::min(bestSteps[step], seconds);
  }
  void Finish() { worstStep = *std::max_element(bestSteps.begin(), bestSteps.end()); }
};

Timing TimeOurs(const Case& k, int32_t repeats) {
  Timing t;
  cTokenGrid level = k.grid;
  cEnemySearch search;
  const Clock::time_point start = Clock::now();
  int32_t picked = 0;
  for (int32_t rep = 0; rep < repeats; ++rep) {
    cRandom random(k.seed);
    search.Clear(level);
    for (int32_t step = 0; search.IsSearching(); ++step) {
      const Clock::time_point a = Clock::now();
      search.Step(level, k.n, k.queue, k.damp, k.favourite);
      if (!search.IsSearching()) picked += search.Choose(random, kMixed, kRules);
      t.Record(step, Seconds(Clock::now() - a));
    }
  }
  t.decision = Seconds(Clock::now() - start) / repeats;
  t.Finish();
  if (picked < 0) std::printf("(no candidates)\n");
  return t;
}

Timing TimeReference(const Case& k, int32_t repeats) {
  Timing t;
  enemyref::Search search;
  search.tokenGrid = ToReference(k.grid);
  const enemyref::Chances chances = {kMixed.random, kMixed.bad, kMixed.medium, kMixed.good, kMixed.perfect};
  const Clock::time_point start = Clock::now();
  int32_t picked = 0;
  for (int32_t rep = 0; rep < repeats; ++rep) {
    enemyref::Random random{k.seed};
    search.ClearAIMoves();
    for (int32_t step = 0; search.aiSearching; ++step) {
      const Clock::time_point a = Clock::now();
      search.SearchAIMoves(k.n, k.queue, k.damp, static_cast<float>(k.favourite));
      if (!search.aiSearching) picked += search.Choose(random, chances, true, false, 0);
      t.Record(step, Seconds(Clock::now() - a));
    }
  }
  t.decision = Seconds(Clock::now() - start) / repeats;
  t.Finish();
  if (picked < 0) std::printf("(no candidates)\n");
  return t;
}

// Both sides' whole lists and every pick kind's move; an empty text when they agree.
std::string Compare(const Case& k) {
  cTokenGrid level = k.grid;
  cEnemySearch ours;
  ours.Clear(level);
  while (ours.IsSearching()) ours.Step(level, k.n, k.queue, k.damp, k.favourite);
  enemyref::Search ref;
  ref.tokenGrid = ToReference(k.grid);
  ref.ClearAIMoves();
  while (ref.aiSearching) ref.SearchAIMoves(k.n, k.queue, k.damp, static_cast<float>(k.favourite));
  const int32_t count = ours.GetCandidateCount();
  if (count != static_cast<int32_t>(ref.aiCandidates.size())) return "candidate counts differ";
  const int32_t n = k.n;
  for (int32_t i = 0; i < count; ++i) {
    const enemyref::Grid& g = *ref.aiCandidates[i];
    const int32_t sequence = ((g.moveKind[0] == 3 ? g.moveLine[0] : g.moveLine[0] + n) * 2 * n +
                              (g.moveKind[1] == 3 ? g.moveLine[1] : g.moveLine[1] + n)) * 2 * n +
                             (g.moveKind[2] == 3 ? g.moveLine[2] : g.moveLine[2] + n);
    if (std::bit_cast<uint32_t>(ours.GetScore(i)) != std::bit_cast<uint32_t>(g.score) ||
        ours.GetSequence(i) != sequence || ours.GetFirstMove(i).kind != g.moveKind[0] ||
        ours.GetFirstMove(i).line != g.moveLine[0]) {
      return "candidate " + std::to_string(i) + " differs";
    }
  }
  for (int32_t pick = 0; pick < 5; ++pick) {
    for (const cEnemyChoiceRules rules : {cEnemyChoiceRules{false, false, 0}, cEnemyChoiceRules{true, true, 0},
                                          cEnemyChoiceRules{true, false, 1}, cEnemyChoiceRules{true, false, 2}}) {
      cRandom ourRandom(k.seed);
      enemyref::Random refRandom{k.seed};
      const cEnemyChances& c = kOnly[pick];
      const int32_t a = ours.Choose(ourRandom, c, rules);
      const int32_t b =
          ref.Choose(refRandom, {c.random, c.bad, c.medium, c.good, c.perfect}, rules.hasProfile, rules.survival,
                     rules.difficulty);
      if (a != b || ourRandom.state != refRandom.x ||
          (a >= 0 && (ours.GetFirstMove(a).kind != ref.aiCandidates[b]->moveKind[0] ||
                      ours.GetFirstMove(a).line != ref.aiCandidates[b]->moveLine[0]))) {
        return std::string("the ") + kPickNames[pick] + " pick differs";
      }
    }
  }
  return "";
}

}  // namespace

int main() {
  std::vector<Case> cases;
  cRandom boards(20261226u);
  for (const int32_t n : {5, 8, 16}) {
    const uint32_t base = static_cast<uint32_t>(n) * 1000u;
    cases.push_back({"n=" + std::to_string(n) + " seven kinds, no runs", n, NoRuns(n, boards), {0, 3, 5}, 0.5f, 3,
                     base + 1});
    cases.push_back({"n=" + std::to_string(n) + " three kinds, runs", n, Filled(n, boards, 3, 0.0f), {1, 2, 0}, 0.8f, 1,
                     base + 2});
    cases.push_back({"n=" + std::to_string(n) + " half empty", n, Filled(n, boards, 5, 0.5f), {4, 4, 2}, 0.6f, -1,
                     base + 3});
  }

  double oursSeconds = 0;
  double referenceSeconds = 0;
  double sequences = 0;
  for (const Case& k : cases) {
    const std::string difference = Compare(k);
    if (!difference.empty()) {
      std::printf("%s: %s\n", k.name.c_str(), difference.c_str());
      std::printf("enemy: ours 0, reference 0, ratio 0\n");
      return 0;
    }
  }
  std::printf("%-28s %12s %12s %12s %12s %10s\n", "case", "ours ms", "worst ms", "ref ms", "ref worst", "ours KiB");
  for (const Case& k : cases) {
    const Timing ours = TimeOurs(k, k.n == 16 ? 20 : 200);
    const Timing ref = TimeReference(k, k.n == 16 ? 1 : 10);
    cTokenGrid level = k.grid;
    cEnemySearch search;
    search.Clear(level);
    while (search.IsSearching()) search.Step(level, k.n, k.queue, k.damp, k.favourite);
    std::printf("%-28s %12.3f %12.4f %12.3f %12.4f %10.1f\n", k.name.c_str(), ours.decision * 1e3,
                ours.worstStep * 1e3, ref.decision * 1e3, ref.worstStep * 1e3, search.GetMemoryUse() / 1024.0);
    oursSeconds += ours.decision;
    referenceSeconds += ref.decision;
    sequences += 8.0 * k.n * k.n * k.n;
  }
  const double ours = sequences / oursSeconds;
  const double reference = sequences / referenceSeconds;
  std::printf("enemy: ours %.0f, reference %.0f, ratio %.2f\n", ours, reference, ours / reference);
  return 0;
}
