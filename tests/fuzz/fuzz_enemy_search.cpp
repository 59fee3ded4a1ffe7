// fuzz-links: qv_game_world
// Differential: bytes give a board of size 2 to 8 (now and then a grid of another size) with any
// int kinds (mostly a few small ones, so that runs form; -1 empty), the three queued kinds, a
// damp factor within +-4, the favourite, the choice's chances, rules and seed, and a cell to
// change between two steps. The game's search and
// choice must give what the literal implementation gives: the same (score bits, sequence, first
// move) list in the same order, the same pick and the same draws.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bench/enemy_reference.h"
#include "game/world/cEnemySearch.h"

namespace {

struct cBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  // A few small kinds most of the time, any int now and then.
  int32_t Kind() {
    const uint8_t b = Byte();
    return b < 240 ? static_cast<int32_t>(b % 5) - 1 : Int();
  }
};

void Check(bool agree) {
  if (!agree) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cBytes in{data, size};
  const int32_t n = 2 + in.Byte() % 7;
  // Now and then the grid's own size differs from the board size the moves are numbered by.
  const uint8_t sizeByte = in.Byte();
  cTokenGrid grid;
  grid.size = sizeByte >= 224 ? 1 + sizeByte % 16 : n;
  enemyref::Search ref;
  ref.tokenGrid.size = grid.size;
  for (int32_t c = 0; c < grid.size; ++c) {
    for (int32_t r = 0; r < grid.size; ++r) {
      const int32_t kind = in.Kind();
      grid.Set(r, c, kind);
      ref.tokenGrid.tokens[cTokenGrid::Index(r, c)] = kind;
    }
  }
  const int32_t queue[3] = {in.Kind(), in.Kind(), in.Kind()};
  const auto dampBits = static_cast<int16_t>((in.Byte() << 8) | in.Byte());
  const float damp = static_cast<float>(dampBits) / 8192.0f;
  const int32_t favourite = in.Kind();
  const uint8_t changeStep = in.Byte();
  const int32_t changeCell = cTokenGrid::Index(in.Byte() % grid.size, in.Byte() % grid.size);
  const int32_t changeKind = in.Kind();

  cEnemySearch ours;
  ours.Clear(grid);
  ref.ClearAIMoves();
  for (int32_t step = 0; ours.IsSearching(); ++step) {
    if (step == changeStep) {
      grid.tokens[changeCell] = changeKind;
      ref.tokenGrid.tokens[changeCell] = changeKind;
    }
    ours.Step(grid, n, queue, damp, favourite);
    ref.SearchAIMoves(n, queue, damp, static_cast<float>(favourite));
    Check(ours.IsSearching() == ref.aiSearching);
  }
  const int32_t count = ours.GetCandidateCount();
  Check(count == static_cast<int32_t>(ref.aiCandidates.size()));
  for (int32_t i = 0; i < count; ++i) {
    const enemyref::Grid& g = *ref.aiCandidates[i];
    auto move = [&](int32_t m) { return g.moveKind[m] == 3 ? g.moveLine[m] : g.moveLine[m] + n; };
    Check(std::bit_cast<uint32_t>(ours.GetScore(i)) == std::bit_cast<uint32_t>(g.score));
    Check(ours.GetSequence(i) == (move(0) * 2 * n + move(1)) * 2 * n + move(2));
    Check(ours.GetFirstMove(i).kind == g.moveKind[0] && ours.GetFirstMove(i).line == g.moveLine[0]);
  }

  const cEnemyChances chances = {in.Byte() / 8.0f, in.Byte() / 8.0f, in.Byte() / 8.0f, in.Byte() / 8.0f,
                                 in.Byte() / 8.0f};
  const uint8_t flags = in.Byte();
  const cEnemyChoiceRules rules = {(flags & 1) != 0, (flags & 2) != 0, (flags >> 2) % 4};
  const auto seed = static_cast<uint32_t>(in.Int());
  cRandom ourRandom(seed);
  enemyref::Random refRandom{seed};
  const int32_t a = ours.Choose(ourRandom, chances, rules);
  const int32_t b = ref.Choose(refRandom, {chances.random, chances.bad, chances.medium, chances.good, chances.perfect},
                               rules.hasProfile, rules.survival, rules.difficulty);
  Check(a == b && ourRandom.state == refRandom.x);
  return 0;
}
