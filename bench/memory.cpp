// bench-links: qv_base
// The engine's allocation mix through the memory manager and through the C library's allocator:
// many short strings that grow a character or a word at a time, arrays that grow in steps of 16
// elements, occasional larger buffers, and frees in mixed order. Single-threaded, then with a
// second thread doing the same at the same time.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/MemoryManager.h"

namespace {

struct Pooled {
  static void* Alloc(std::size_t n) { return MemoryAlloc(n, "bench\\memory", 1); }
  static void* Realloc(void* p, std::size_t n) { return MemoryRealloc(p, n, "bench\\memory", 2); }
  static void Free(void* p) { MemoryFree(p); }
};

struct System {
  static void* Alloc(std::size_t n) { return std::malloc(n); }
  static void* Realloc(void* p, std::size_t n) { return std::realloc(p, n); }
  static void Free(void* p) { std::free(p); }
};

struct Slot {
  char* p = nullptr;
  std::size_t size = 0;  // bytes asked for
  int kind = 0;          // 0 string, 1 array, 2 buffer
};

// One run of `operations` steps over `slotCount` live slots; answers a checksum so that nothing
// is optimised away.
template <typename A>
uint64_t Workload(uint32_t seed, int operations, int slotCount) {
  std::vector<Slot> slots(static_cast<std::size_t>(slotCount));
  uint32_t x = seed;
  uint64_t sum = 0;
  for (int op = 0; op < operations; ++op) {
    x = x * 69069u + 1u;
    Slot& s = slots[(x >> 7) % slots.size()];
    const uint32_t r = x >> 24;
    if (!s.p) {
      // New object: mostly strings, then arrays, rarely a buffer.
      s.kind = r < 180 ? 0 : (r < 250 ? 1 : 2);
      s.size = s.kind == 0 ? 41 : (s.kind == 1 ? 16 * 8 : 4096 + (r << 6));
      s.p = static_cast<char*>(A::Alloc(s.size));
    } else if (r < 60) {
      A::Free(s.p);
      s.p = nullptr;
      continue;
    } else {
      // Growth as strings and arrays grow: a character or a word, or 16 more elements.
      std::size_t grown;
      if (s.kind == 0) {
        grown = s.size + 1 + (r & 7);
      } else if (s.kind == 1) {
        grown = s.size + 16 * 8;
      } else {
        grown = s.size + 1024;
      }
      if (grown > 65536) grown = 41;  // start over small instead of growing without end
      s.p = static_cast<char*>(A::Realloc(s.p, grown));
      s.size = grown;
    }
    s.p[0] = static_cast<char>(op);
    s.p[s.size - 1] = static_cast<char>(r);
    sum += static_cast<unsigned char>(s.p[0]);
  }
  for (Slot& s : slots) A::Free(s.p);
  return sum;
}

using Clock = std::chrono::steady_clock;

// One timed round. Single-threaded rounds are timed in processor time, which a busy machine
// disturbs far less than wall time; rounds with a second thread in wall time.
template <typename A>
double Round(int threads, int operations, int slotCount) {
  const std::clock_t cpuStart = std::clock();
  const auto start = Clock::now();
  std::vector<std::thread> others;
  uint64_t sums[8] = {};
  for (int t = 1; t < threads; ++t) {
    others.emplace_back([&sums, t, operations, slotCount] {
      sums[t] = Workload<A>(1234u + static_cast<uint32_t>(t), operations, slotCount);
    });
  }
  sums[0] = Workload<A>(1234u, operations, slotCount);
  for (std::thread& th : others) th.join();
  double seconds = threads == 1 ? static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC
                                : std::chrono::duration<double>(Clock::now() - start).count();
  if (seconds <= 0.0) seconds = 1e-9;
  if (sums[0] == 1) std::printf(" ");
  return static_cast<double>(operations) * threads / seconds;
}

struct Figures {
  double ours = 0.0;
  double reference = 0.0;
};

// Rounds alternate between the two allocators so that both see the same machine; best of each.
Figures Compare(int threads, int operations, int slotCount, int rounds) {
  Figures f;
  for (int r = 0; r < rounds; ++r) {
    f.ours = std::max(f.ours, Round<Pooled>(threads, operations, slotCount));
    f.reference = std::max(f.reference, Round<System>(threads, operations, slotCount));
  }
  return f;
}

}  // namespace

int main() {
  const int operations = 1000000;
  const int slotCount = 4096;
  // Both allocators reach their high-water marks first: the pools only grow once.
  Compare(2, operations / 4, slotCount, 1);

  const Figures two = Compare(2, operations, slotCount, 5);
  std::printf("memory (two threads): ours %.0f ops/s, reference %.0f ops/s, ratio %.3f\n", two.ours,
              two.reference, two.ours / two.reference);
  const Figures one = Compare(1, operations, slotCount, 9);
  std::printf("memory: ours %.0f, reference %.0f, ratio %.3f\n", one.ours, one.reference, one.ours / one.reference);
  return 0;
}
