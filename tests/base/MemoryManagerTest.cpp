/*
 * Exercises the pooled allocator: how sizes map to classes, how a class grows and reuses blocks,
 * what the counters report, and how calls behave on refusal, after shutdown and from two threads.
 * The tests in one process share a single set of pools and counters, so most read the counters
 * first and compare differences. Checks that depend on pools are skipped or guarded when the
 * system allocator is in use. Cases that need an untouched manager run their body in a child
 * process and report through its exit code and stderr.
 */
#include "base/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/BaseLog.h"

namespace {

// GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in a
// test body, before anything that needs cleaning up. The do/while makes it one statement that
// takes a semicolon.
#define SKIP_WITHOUT_POOLS()                                                              \
  do {                                                                                    \
    if (MemoryUsesSystemAllocator()) GTEST_SKIP() << "pools are bypassed (QV_SYSTEM_ALLOC)"; \
  } while (0)

// Global because the hook is a plain function that cannot carry state. Each message is copied into
// a string, so it can be examined after the logging call has returned.
std::vector<std::string> g_logged;
void RecordLog(const char* message, int) { g_logged.emplace_back(message); }

// Unhooks in the destructor, so an ASSERT that leaves the test early cannot leave RecordLog
// installed for later tests. Captures share g_logged and must not overlap.
struct LogCapture {
  LogCapture() {
    g_logged.clear();
    SetBaseLogHook(RecordLog);
  }
  ~LogCapture() { SetBaseLogHook(nullptr); }
};

// Class k serves requests up to 32 << k bytes. So 33 goes to class 1 (64 bytes), 1025 to class 6
// (2048 bytes) and 67108864 to class 21, the largest; one byte more gives -1. Zero shares class 0
// with 1 to 32.
TEST(MemoryManager, ChoosesTheSizeClassByCeilingPowerOfTwo) {
  struct Case {
    std::size_t size;
    int expected;
  } cases[] = {{0, 0},   {1, 0},      {32, 0},     {33, 1},          {41, 1},  {64, 1},
               {65, 2},  {1024, 5},   {1025, 6},   {67108864, 21},   {67108863, 21},
               {33554433, 21}, {67108865, -1}, {SIZE_MAX, -1}};
  for (const Case& c : cases) EXPECT_EQ(MemoryClassIndex(c.size), c.expected) << "size " << c.size;
  // The result never falls below 1 here, even for 0 and 1, whose logarithm would not give that.
  // From there it rounds up: 3 needs 2 bits, since 2 to the power 1 is too small.
  EXPECT_EQ(CeilLog2(0), 1);
  EXPECT_EQ(CeilLog2(1), 1);
  EXPECT_EQ(CeilLog2(2), 1);
  EXPECT_EQ(CeilLog2(3), 2);
  EXPECT_EQ(CeilLog2(32), 5);
}

TEST(MemoryManager, RequestAboveTheLargestClassIsRefusedWithALogLine) {
  LogCapture capture;
  const int32_t blocksBefore = MemoryBlocksTotal();
  // One byte over the largest class, then a size so large that adding even a small header to it
  // would wrap round to a tiny number. Both must be refused before such a sum is used.
  EXPECT_EQ(MemoryAlloc(67108865, "tests\\memory", 7), nullptr);
  EXPECT_EQ(MemoryAlloc(SIZE_MAX, "tests\\memory", 8), nullptr);
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(g_logged.size(), 2u);
  EXPECT_NE(g_logged[0].find("Cannot allocate 67108865 bytes"), std::string::npos) << g_logged[0];

  // A refused realloc leaves the old block as it was.
  char* p = static_cast<char*>(MemoryAlloc(16, "tests\\memory", 9));
  ASSERT_NE(p, nullptr);
  // Five bytes take in the terminator, which the string comparison below relies on.
  std::memcpy(p, "keep", 5);
  // The cast comes before the shift, because shifting a 32-bit int by 40 is undefined. This
  // refusal adds the third log line counted below.
  EXPECT_EQ(MemoryRealloc(p, static_cast<std::size_t>(1) << 40, "tests\\memory", 10), nullptr);
  EXPECT_STREQ(p, "keep");
  MemoryFree(p);
  EXPECT_EQ(g_logged.size(), 3u);
  if (!MemoryUsesSystemAllocator()) {
    EXPECT_LE(MemoryBlocksTotal() - blocksBefore, 1);  // at most the one small block
  }
}

// The sizes fall into classes 0, 0, 1, 2, 8 and 14. Blocks are held until the end, so 1 and 17,
// both class 0, are tested on two different blocks.
TEST(MemoryManager, HandsOutSixteenByteAlignedPointers) {
  std::vector<void*> blocks;
  for (std::size_t size : {1, 17, 33, 100, 5000, 300000}) {
    void* p = MemoryAlloc(size, "tests\\memory", __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
    blocks.push_back(p);
  }
  for (void* p : blocks) MemoryFree(p);
}

// Class 12 (128 KiB blocks) is used by no other test in this program.
TEST(MemoryManager, ClassGrowsOneTwoFourEightAndReusesFreedBlocks) {
  SKIP_WITHOUT_POOLS();
  const int k = 12;
  const std::size_t size = 100000;
  ASSERT_EQ(MemoryClassIndex(size), k);
  // The growth steps below are counted from an empty class, so nothing may have allocated 65537 to
  // 131072 bytes in this process before this point.
  ASSERT_EQ(MemoryGetClassInfo(k).blockCount, 0);
  const int32_t reservedBefore = MemoryBytesReserved();

  std::vector<void*> held;
  // A full class doubles: allocation 1 creates one block, 2 makes two, 3 makes four, 4 uses the
  // last free one, and 5 makes eight with three left over.
  const int32_t expectedCounts[] = {1, 2, 4, 4, 8};
  for (int32_t expected : expectedCounts) {
    held.push_back(MemoryAlloc(size, "tests\\memory", __LINE__));
    EXPECT_EQ(MemoryGetClassInfo(k).blockCount, expected) << "after " << held.size() << " allocations";
  }
  // Every block costs 20 bytes on top of its 131072, so eight reserve 8 * 131092 = 1048736. All
  // eight count as reserved although only five are in use.
  EXPECT_EQ(MemoryBytesReserved() - reservedBefore, 8 * (131072 + 20));
  EXPECT_EQ(MemoryGetClassInfo(k).usedCount, 5);

  // Freed blocks stay in the class; the next allocation finds the one at the search start.
  void* last = held.back();
  held.pop_back();
  MemoryFree(last);
  void* again = MemoryAlloc(size, "tests\\memory", __LINE__);
  EXPECT_EQ(again, last);
  held.push_back(again);

  // Free one in the middle: the scan takes the three free blocks ahead of the search start, then
  // wraps round to it instead of growing the class.
  void* middle = held[1];
  MemoryFree(middle);
  // Three blocks were free and middle makes four, so exactly four allocations fill the class. A
  // fifth would make it grow and spoil the count of 8.
  std::vector<void*> more;
  for (int i = 0; i < 4; ++i) more.push_back(MemoryAlloc(size, "tests\\memory", __LINE__));
  EXPECT_EQ(more.back(), middle);
  EXPECT_EQ(MemoryGetClassInfo(k).blockCount, 8);

  // The address in middle now stands in both lists, so it is passed to MemoryFree twice. The
  // second call must leave the used count alone for it to end at 0.
  for (void* p : held) MemoryFree(p);
  for (void* p : more) MemoryFree(p);
  EXPECT_EQ(MemoryGetClassInfo(k).usedCount, 0);
  EXPECT_EQ(MemoryGetClassInfo(k).blockCount, 8) << "blocks never go back to the system";
  EXPECT_EQ(MemoryBytesReserved() - reservedBefore, 8 * (131072 + 20));
}

TEST(MemoryManager, ReallocStaysWithinTheBlockAndMovesBeyondIt) {
  SKIP_WITHOUT_POOLS();
  const int32_t usedBefore = MemoryBytesUsed();
  char* p = static_cast<char*>(MemoryAlloc(40, "tests\\memory", 1));
  std::memset(p, 'a', 40);
  // The statistics count the 40 bytes asked for, not the 64 of the block that holds them.
  EXPECT_EQ(MemoryBytesUsed() - usedBefore, 40);

  // Smaller, and up to the block size: same pointer, statistics by the difference.
  EXPECT_EQ(MemoryRealloc(p, 10, "tests\\memory", 2), p);
  EXPECT_EQ(MemoryBytesUsed() - usedBefore, 10);
  EXPECT_EQ(MemoryRealloc(p, 64, "tests\\memory", 3), p);
  EXPECT_EQ(MemoryBytesUsed() - usedBefore, 64);
  EXPECT_EQ(MemoryGetBlockInfo(p).line, 3);
  EXPECT_EQ(MemoryGetBlockInfo(p).requestedSize, 64);
  std::memset(p, 'b', 64);

  // Shrink to 20, then grow past the block: the new block holds the old requested 20 bytes.
  EXPECT_EQ(MemoryRealloc(p, 20, "tests\\memory", 4), p);
  const int32_t blocksUsed = MemoryBlocksUsed();
  char* q = static_cast<char*>(MemoryRealloc(p, 3000, "tests\\memory", 5));
  ASSERT_NE(q, p);
  EXPECT_EQ(MemoryGetBlockInfo(q).classIndex, 7);
  // Only 20 bytes are compared, since the shrink gave up the rest of the 64 and a move carries
  // over just the requested size.
  EXPECT_EQ(std::string(q, 20), std::string(20, 'b'));
  // Asking about p after the move works because a freed block stays in its pool with its header.
  EXPECT_EQ(MemoryGetBlockInfo(p).requestedSize, -1) << "the old block counts as free";
  // One block was taken and one released, so the number in use stays level while the bytes go from
  // 20 to 3000.
  EXPECT_EQ(MemoryBlocksUsed(), blocksUsed);
  EXPECT_EQ(MemoryBytesUsed() - usedBefore, 3000);

  MemoryFree(q);
  EXPECT_EQ(MemoryBytesUsed(), usedBefore);
}

// No skip here, so both allocators run it. A null pointer makes realloc act as a plain allocation,
// and growing from 5 to 100000 bytes leaves class 0, which forces the pools to copy.
TEST(MemoryManager, ReallocFromNullAllocatesAndCopiesUnderTheSystemAllocatorToo) {
  char* p = static_cast<char*>(MemoryRealloc(nullptr, 5, "tests\\memory", 1));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcd", 5);
  p = static_cast<char*>(MemoryRealloc(p, 100000, "tests\\memory", 2));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abcd");
  MemoryFree(p);
}

TEST(MemoryManager, StatisticsFollowAKnownSequenceAndDoubleFreeChangesNothing) {
  SKIP_WITHOUT_POOLS();
  const int32_t bytes0 = MemoryBytesUsed(), blocks0 = MemoryBlocksUsed();
  void* a = MemoryAlloc(10, "tests\\memory", 1);
  void* b = MemoryAlloc(100, "tests\\memory", 2);
  // A request for zero bytes still takes a block: the bytes add up to 10 + 100 + 0 = 110, but
  // three blocks are counted.
  void* c = MemoryAlloc(0, "tests\\memory", 3);
  EXPECT_EQ(MemoryBytesUsed() - bytes0, 110);
  EXPECT_EQ(MemoryBlocksUsed() - blocks0, 3);
  MemoryFree(b);
  EXPECT_EQ(MemoryBytesUsed() - bytes0, 10);
  EXPECT_EQ(MemoryBlocksUsed() - blocks0, 2);
  // Nothing is allocated between the two frees of b. Otherwise the block could have been handed
  // out again, and this call would release the new owner's memory.
  MemoryFree(b);
  MemoryFree(nullptr);
  EXPECT_EQ(MemoryBytesUsed() - bytes0, 10);
  EXPECT_EQ(MemoryBlocksUsed() - blocks0, 2);
  const MemoryBlockInfo freed = MemoryGetBlockInfo(b);
  EXPECT_EQ(freed.requestedSize, -1);
  EXPECT_EQ(freed.sourceIndex, -1);
  EXPECT_EQ(freed.line, -1);
  MemoryFree(a);
  MemoryFree(c);
  EXPECT_EQ(MemoryBytesUsed(), bytes0);
  EXPECT_EQ(MemoryBlocksUsed(), blocks0);
  EXPECT_GE(MemoryBlocksTotal(), MemoryBlocksUsed());
}

// These run in a child process of their own: they need a memory manager nothing else has touched.
TEST(MemoryManagerFreshProcess, OneTenByteAllocationReservesFiftyTwoBytes) {
  SKIP_WITHOUT_POOLS();
  // The threadsafe style starts the test program afresh for the child and runs only this test
  // there, so blocks left by earlier tests are absent. The default style may fork and inherit
  // them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Ten bytes land in class 0, whose first block reserves 32 + 20 = 52 bytes. That number is
  // printed to stderr, where EXPECT_EXIT matches it; the other conditions are folded into the exit
  // code.
  EXPECT_EXIT(
      {
        // Static objects of this program may hold blocks of other classes; class 0 is untouched.
        const bool fresh = MemoryGetClassInfo(0).blockCount == 0;
        const int32_t reserved = MemoryBytesReserved();
        const int32_t total = MemoryBlocksTotal();
        const int32_t used = MemoryBytesUsed();
        const int32_t blocks = MemoryBlocksUsed();
        void* p = MemoryAlloc(10, "tests\\memory", 1);
        const bool ok = fresh && MemoryBlocksTotal() - total == 1 && MemoryBytesUsed() - used == 10 &&
                        MemoryBlocksUsed() - blocks == 1;
        std::fprintf(stderr, "reserved %d more\n", MemoryBytesReserved() - reserved);
        MemoryFree(p);
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "reserved 52 more");
}

TEST(MemoryManagerFreshProcess, SourceNamesBeyondTheTableAreTaggedTwoHundredFiftySix) {
  SKIP_WITHOUT_POOLS();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static char names[300][16];
        bool ok = true;
        // The same text from another buffer finds the stored entry.
        void* p = MemoryAlloc(1, "sourceA", 1);
        char copy[] = "sourceA";
        void* q = MemoryAlloc(1, copy, 2);
        ok = ok && MemoryGetBlockInfo(p).sourceIndex == MemoryGetBlockInfo(q).sourceIndex;
        int first = MemorySourceNameCount();
        for (int i = first; i < 257; ++i) {
          std::snprintf(names[i], sizeof names[i], "file%d", i);
          void* b = MemoryAlloc(8, names[i], i);
          // Each new name takes the next index, so a loop that starts at the current count expects
          // index i. Entries run from 0 to 255: i = 255 fills the last one, and i = 256 finds no
          // room and gets the tag 256.
          const int expected = i < 256 ? i : 256;
          ok = ok && MemoryGetBlockInfo(b).sourceIndex == expected;
          // Releasing the block does not release its name, so the table keeps filling although
          // only one block is held at a time.
          MemoryFree(b);
        }
        ok = ok && MemorySourceNameCount() == 256;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerFreshProcess, CallsAfterShutdownNeitherCrashNorTouchFreedPools) {
  SKIP_WITHOUT_POOLS();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Freeing a block from before the shutdown must be harmless, and a later allocation must still
  // give usable memory. A block total of 0 shows that this memory did not come from rebuilt pools.
  EXPECT_EXIT(
      {
        // As when a static object is destroyed after the pools were torn down at exit.
        char* early = static_cast<char*>(MemoryAlloc(20, "tests\\memory", 1));
        MemoryShutdown();
        MemoryFree(early);
        char* late = static_cast<char*>(MemoryAlloc(20, "tests\\memory", 2));
        const bool ok = late != nullptr && MemoryBlocksTotal() == 0;
        if (late) std::memcpy(late, "late", 5);
        MemoryFree(late);
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Two threads allocate, grow and free in mixed order; every block keeps its contents and the
// counters balance at the end.
TEST(MemoryManager, TwoThreadsBalanceTheirCountsAndKeepTheirData) {
  const int32_t bytes0 = MemoryBytesUsed(), blocks0 = MemoryBlocksUsed();
  std::atomic<int> corrupt{0};
  // Each thread has its own slots and random sequence; only the allocator and the atomic counter
  // are shared. Damage found here therefore points to the allocator, not to a race in the test.
  auto worker = [&](uint32_t seed, char fill) {
    struct Slot {
      char* p = nullptr;
      std::size_t n = 0;
    };
    std::vector<Slot> slots(64);
    uint32_t x = seed;
    for (int step = 0; step < 40000; ++step) {
      // Unsigned arithmetic wraps, so each seed gives the same sequence on every run. Seed 1 first
      // gives 69070: slot (69070 >> 8) % 64 = 13 and size 1 + (69070 >> 16) % 3000 = 2.
      x = x * 69069u + 1u;
      Slot& s = slots[(x >> 8) % slots.size()];
      const std::size_t n = 1 + ((x >> 16) % 3000);
      // The old contents are checked before the slot is touched, over all the bytes last filled.
      // The break counts a damaged block once, not once per byte.
      if (s.p) {
        for (std::size_t i = 0; i < s.n; ++i) {
          if (s.p[i] != fill) {
            ++corrupt;
            break;
          }
        }
      }
      if (!s.p) {
        s.p = static_cast<char*>(MemoryAlloc(n, "tests\\stress", 1));
      } else if ((x >> 30) == 0) {
        MemoryFree(s.p);
        // Null marks the slot as empty. Its old length may stay, since it is read only while p is
        // set and is rewritten after the next allocation.
        s.p = nullptr;
        continue;
      } else {
        s.p = static_cast<char*>(MemoryRealloc(s.p, n, "tests\\stress", 2));
        if (s.n > n) s.n = n;
      }
      if (!s.p) {
        ++corrupt;
        continue;
      }
      std::memset(s.p, fill, n);
      s.n = n;
    }
    // Slots still empty pass null, which MemoryFree ignores.
    for (Slot& s : slots) MemoryFree(s.p);
  };
  // Different fill letters let either thread notice the other's bytes in its own block.
  std::thread a(worker, 1u, 'a');
  std::thread b(worker, 2u, 'b');
  a.join();
  b.join();
  EXPECT_EQ(corrupt.load(), 0);
  // Read only after both joins, when no thread can still change the counters. The used counts of
  // the classes must add up to the global one.
  if (!MemoryUsesSystemAllocator()) {
    EXPECT_EQ(MemoryBytesUsed(), bytes0);
    EXPECT_EQ(MemoryBlocksUsed(), blocks0);
    int32_t used = 0;
    for (int k = 0; k < kMemoryClassCount; ++k) used += MemoryGetClassInfo(k).usedCount;
    EXPECT_EQ(used, MemoryBlocksUsed());
  }
}

}  // namespace
