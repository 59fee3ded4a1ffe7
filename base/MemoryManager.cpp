#include "base/MemoryManager.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/BaseLog.h"

namespace {

struct SizeClass;

// The user pointer sits right behind the header. The statistics count 20 bytes for it, but it is
// padded to 32 so that user data stays 16-byte aligned on 64-bit machines.
struct alignas(16) BlockHeader {
  SizeClass* sizeClass;
  int32_t index;
  int32_t requestedSize;  // -1 while free
  int32_t sourceIndex;    // -1 while free
  int32_t line;           // -1 while free
  int32_t reserved[2];
};
static_assert(sizeof(BlockHeader) == 32, "header keeps user data 16-byte aligned");

struct SizeClass {
  int32_t blockSize;
  int32_t blockCount;
  int32_t usedCount;
  int32_t searchStart;
  BlockHeader** blocks;
  int32_t bytesInUse;
  int classIndex;
  // One bit per block, set while the block is free: the search for the next free block from
  // searchStart skips 64 used blocks at a time and still finds the very block a walk would find.
  uint64_t* freeBits;
};

inline void MarkFree(SizeClass* c, int32_t i) { c->freeBits[i >> 6] |= uint64_t{1} << (i & 63); }
inline void MarkUsed(SizeClass* c, int32_t i) { c->freeBits[i >> 6] &= ~(uint64_t{1} << (i & 63)); }
inline int32_t BitWords(int32_t blocks) { return (blocks + 63) / 64; }

constexpr int kMaxNameLength = 255;
constexpr int kNameCacheSlots = 64;

// Constant-initialised (all zero), so it is valid before any static initializer has run.
struct State {
  bool ready;
  bool shutDown;
  SizeClass* classes[kMemoryClassCount];
  char names[kMemorySourceNames][kMaxNameLength + 1];
  int nameCount;
  // Callers pass string literals, so the last pointer seen per slot usually finds its entry at once.
  const char* cachedFile[kNameCacheSlots];
  int cachedIndex[kNameCacheSlots];
};

State g_state;
// The memory lock. Critical sections are a few dozen instructions, so a waiter spins (yielding
// the processor now and then, in case the holder was preempted) instead of sleeping; releasing
// is a plain store. The constant constructor makes it usable from other static initializers.
class MemoryLock {
 public:
  constexpr MemoryLock() = default;
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire)) {
      int spins = 0;
      while (held_.load(std::memory_order_relaxed)) {
        if (++spins < 64) {
          Pause();
        } else {
          spins = 0;
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::atomic<bool> held_{false};
};

MemoryLock g_lock;
using LockGuard = std::lock_guard<MemoryLock>;

// Written under the lock, read anywhere (display only).
std::atomic<int64_t> g_bytesUsed{0};
std::atomic<int64_t> g_bytesReserved{0};
std::atomic<int32_t> g_blocksUsed{0};
std::atomic<int32_t> g_blocksTotal{0};

template <typename A, typename V>
inline void AddRelaxed(A& counter, V delta) {
  counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

inline BlockHeader* HeaderOf(const void* p) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) -
                                        sizeof(BlockHeader));
}
inline void* UserOf(BlockHeader* h) { return reinterpret_cast<char*>(h) + sizeof(BlockHeader); }

// Under the lock.
bool StartupLocked() {
  if (g_state.ready) return true;
  for (int i = 0; i < kMemoryClassCount; ++i) {
    auto* c = static_cast<SizeClass*>(std::calloc(1, sizeof(SizeClass)));
    if (!c) return false;
    c->blockSize = kMemorySmallestBlock << i;
    c->classIndex = i;
    g_state.classes[i] = c;
  }
  g_state.nameCount = 0;
  g_state.ready = true;
  g_state.shutDown = false;
  return true;
}

// Names longer than the table holds are stored cut; a name matches its cut entry.
bool NameMatches(const char* stored, const char* file) {
  int i = 0;
  for (; i < kMaxNameLength; ++i) {
    if (stored[i] != file[i]) return false;
    if (stored[i] == 0) return true;
  }
  return stored[i] == 0;
}

int MemorySourceIndex(const char* file) {
  if (!file) file = "";
  const unsigned slot = static_cast<unsigned>((reinterpret_cast<uintptr_t>(file) >> 3) % kNameCacheSlots);
  if (g_state.cachedFile[slot] == file) {
    // The same pointer almost always holds the same text; check it all the same.
    int index = g_state.cachedIndex[slot];
    if (std::strcmp(g_state.names[index], file) == 0) return index;
  }
  int found = -1;
  for (int i = 0; i < g_state.nameCount; ++i) {
    if (NameMatches(g_state.names[i], file)) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    if (g_state.nameCount >= kMemorySourceNames) return kMemorySourceNames;
    found = g_state.nameCount++;
    std::strncpy(g_state.names[found], file, kMaxNameLength);
    g_state.names[found][kMaxNameLength] = 0;
  }
  g_state.cachedFile[slot] = file;
  g_state.cachedIndex[slot] = found;
  return found;
}

// Grows the class to newCount blocks. On exhaustion of the system heap the class keeps the blocks
// it could get; false when it got none of the new ones.
bool MemoryGrowClass(SizeClass* c, int32_t newCount) {
  BlockHeader** array = nullptr;
  if (newCount > 0) {
    array = static_cast<BlockHeader**>(std::malloc(sizeof(BlockHeader*) * static_cast<std::size_t>(newCount)));
    if (!array) return false;
  }
  const int32_t keep = c->blockCount < newCount ? c->blockCount : newCount;
  if (keep > 0) std::memcpy(array, c->blocks, sizeof(BlockHeader*) * static_cast<std::size_t>(keep));
  std::free(c->blocks);
  c->blocks = array;
  const int32_t oldCount = c->blockCount;
  if (BitWords(newCount) > BitWords(oldCount)) {
    auto* bits = static_cast<uint64_t*>(std::calloc(static_cast<std::size_t>(BitWords(newCount)), sizeof(uint64_t)));
    if (!bits) return false;
    if (c->freeBits) std::memcpy(bits, c->freeBits, sizeof(uint64_t) * static_cast<std::size_t>(BitWords(oldCount)));
    std::free(c->freeBits);
    c->freeBits = bits;
  }
  int32_t got = keep;
  const std::size_t bytes = sizeof(BlockHeader) + static_cast<std::size_t>(c->blockSize);
  for (int32_t i = oldCount; i < newCount; ++i) {
    auto* h = static_cast<BlockHeader*>(std::aligned_alloc(alignof(BlockHeader), bytes));
    if (!h) break;
    h->sizeClass = c;
    h->index = i;
    h->requestedSize = -1;
    h->sourceIndex = -1;
    h->line = -1;
    array[i] = h;
    MarkFree(c, i);
    ++got;
  }
  const int32_t added = got - oldCount;
  c->blockCount = got;
  if (c->searchStart >= got) c->searchStart = 0;
  if (added != 0) {
    AddRelaxed(g_blocksTotal, added);
    AddRelaxed(g_bytesReserved, static_cast<int64_t>(added) * (c->blockSize + kMemoryHeaderCost));
  }
  return added > 0;
}

BlockHeader* MemoryTakeFreeBlock(SizeClass* c) {
  if (c->usedCount == c->blockCount) {
    if (!MemoryGrowClass(c, c->blockCount == 0 ? 1 : 2 * c->blockCount)) return nullptr;
  }
  // The first free block at or after searchStart, wrapping to 0 at blockCount. Bits past
  // blockCount are never set.
  const int32_t start = c->searchStart;
  const int32_t words = BitWords(c->blockCount);
  int32_t w = start >> 6;
  uint64_t bits = c->freeBits[w] & (~uint64_t{0} << (start & 63));
  for (int32_t step = 0; bits == 0 && step <= words; ++step) {
    if (++w == words) w = 0;
    bits = c->freeBits[w];
  }
  if (bits == 0) return nullptr;  // cannot happen while usedCount < blockCount
  const int32_t i = (w << 6) + __builtin_ctzll(bits);
  c->searchStart = i;
  return c->blocks[i];
}

// Under the lock; null when the class cannot grow.
[[maybe_unused]] void* TakeAndTag(int classIndex, std::size_t size, const char* file, int32_t line) {
  SizeClass* c = g_state.classes[classIndex];
  const int source = MemorySourceIndex(file);
  BlockHeader* h = MemoryTakeFreeBlock(c);
  if (!h) return nullptr;
  const auto requested = static_cast<int32_t>(size);
  c->usedCount += 1;
  c->bytesInUse += requested;
  h->requestedSize = requested;
  h->sourceIndex = source;
  h->line = line;
  MarkUsed(c, h->index);
  AddRelaxed(g_blocksUsed, 1);
  AddRelaxed(g_bytesUsed, static_cast<int64_t>(requested));
  return UserOf(h);
}

[[maybe_unused]] void FreeLocked(BlockHeader* h) {
  if (h->requestedSize == -1) return;
  SizeClass* c = h->sizeClass;
  c->usedCount -= 1;
  c->bytesInUse -= h->requestedSize;
  AddRelaxed(g_blocksUsed, -1);
  AddRelaxed(g_bytesUsed, -static_cast<int64_t>(h->requestedSize));
  h->requestedSize = -1;
  h->sourceIndex = -1;
  h->line = -1;
  MarkFree(c, h->index);
}

void LogRefusal(std::size_t size, const char* file, int32_t line, const char* reason) {
  char text[512];
  std::snprintf(text, sizeof text, "Cannot allocate %zu bytes for '%s' line %d. %s", size,
                file ? file : "", static_cast<int>(line), reason);
  BaseLog(text, 4);
}

void RegisterShutdownOnce() {
  static bool registered = false;  // under the lock
  if (!registered) {
    registered = true;
    std::atexit(MemoryShutdown);
  }
}

// Lazily ready: the first allocation may come from another static initializer.
inline bool EnsureReadyLocked() {
  if (g_state.ready) return true;
  if (g_state.shutDown) return false;
  if (!StartupLocked()) return false;
  RegisterShutdownOnce();
  return true;
}

const int g_startedByStaticInitializer = (MemoryStartup(), 0);

}  // namespace

int CeilLog2(uint64_t n) {
  if (n <= 1) return 1;
  int k = 0;
  uint64_t v = 1;
  while (v < n) {
    v <<= 1;
    ++k;
  }
  return k;
}

int MemoryClassIndex(std::size_t size) {
  if (size > static_cast<std::size_t>(kMemoryLargestBlock)) return -1;
  int index = CeilLog2(size) - CeilLog2(kMemorySmallestBlock);
  return index < 0 ? 0 : index;
}

bool MemoryUsesSystemAllocator() {
#ifdef QV_SYSTEM_ALLOC
  return true;
#else
  return false;
#endif
}

void MemoryStartup() {
  (void)g_startedByStaticInitializer;
  LockGuard lock(g_lock);
  EnsureReadyLocked();
}

void MemoryShutdown() {
  LockGuard lock(g_lock);
  if (!g_state.ready) return;
  for (int i = 0; i < kMemoryClassCount; ++i) {
    SizeClass* c = g_state.classes[i];
    if (!c) continue;
    for (int32_t b = 0; b < c->blockCount; ++b) std::free(c->blocks[b]);
    std::free(c->blocks);
    std::free(c->freeBits);
    std::free(c);
    g_state.classes[i] = nullptr;
  }
  g_state.ready = false;
  g_state.shutDown = true;
  g_bytesUsed.store(0);
  g_bytesReserved.store(0);
  g_blocksUsed.store(0);
  g_blocksTotal.store(0);
}

#ifdef QV_SYSTEM_ALLOC

void* MemoryAlloc(std::size_t size, const char* file, int32_t line) {
  if (MemoryClassIndex(size) < 0) {
    LogRefusal(size, file, line, "Request above the largest block size.");
    return nullptr;
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) LogRefusal(size, file, line, "Out of memory.");
  return p;
}

void* MemoryRealloc(void* pointer, std::size_t size, const char* file, int32_t line) {
  if (MemoryClassIndex(size) < 0) {
    LogRefusal(size, file, line, "Request above the largest block size.");
    return nullptr;
  }
  void* p = std::realloc(pointer, size == 0 ? 1 : size);
  if (!p) LogRefusal(size, file, line, "Out of memory.");
  return p;
}

void MemoryFree(void* pointer) { std::free(pointer); }

#else

void* MemoryAlloc(std::size_t size, const char* file, int32_t line) {
  const int classIndex = MemoryClassIndex(size);
  if (classIndex < 0) {
    LogRefusal(size, file, line, "Request above the largest block size.");
    return nullptr;
  }
  void* p = nullptr;
  bool afterShutdown = false;
  {
    LockGuard lock(g_lock);
    if (EnsureReadyLocked()) {
      p = TakeAndTag(classIndex, size, file, line);
    } else {
      afterShutdown = g_state.shutDown;
    }
  }
  if (afterShutdown) {
    // Destructors of static objects may still run after the pools are gone; such blocks are
    // never freed (MemoryFree ignores everything from then on) and the system reclaims them.
    return std::malloc(size == 0 ? 1 : size);
  }
  if (!p) LogRefusal(size, file, line, "Out of memory.");
  return p;
}

void* MemoryRealloc(void* pointer, std::size_t size, const char* file, int32_t line) {
  if (!pointer) return MemoryAlloc(size, file, line);
  const int classIndex = MemoryClassIndex(size);
  if (classIndex < 0) {
    LogRefusal(size, file, line, "Request above the largest block size.");
    return nullptr;
  }
  void* result = nullptr;
  bool afterShutdown = false;
  {
    LockGuard lock(g_lock);
    if (!g_state.ready) {
      afterShutdown = true;
    } else {
      BlockHeader* h = HeaderOf(pointer);
      SizeClass* c = h->sizeClass;
      if (size <= static_cast<std::size_t>(c->blockSize)) {
        const auto requested = static_cast<int32_t>(size);
        const int32_t old = h->requestedSize == -1 ? 0 : h->requestedSize;
        if (h->requestedSize == -1) {
          // Reallocating a freed block: it is handed out again.
          c->usedCount += 1;
          MarkUsed(c, h->index);
          AddRelaxed(g_blocksUsed, 1);
        }
        c->bytesInUse += requested - old;
        AddRelaxed(g_bytesUsed, static_cast<int64_t>(requested) - old);
        h->requestedSize = requested;
        h->sourceIndex = MemorySourceIndex(file);
        h->line = line;
        result = pointer;
      } else {
        result = TakeAndTag(classIndex, size, file, line);
        if (result) {
          if (h->requestedSize > 0) {
            std::memcpy(result, pointer, static_cast<std::size_t>(h->requestedSize));
          }
          FreeLocked(h);
        }
      }
    }
  }
  if (afterShutdown) return std::malloc(size == 0 ? 1 : size);
  if (!result) LogRefusal(size, file, line, "Out of memory.");
  return result;
}

void MemoryFree(void* pointer) {
  if (!pointer) return;
  LockGuard lock(g_lock);
  if (!g_state.ready) return;
  FreeLocked(HeaderOf(pointer));
}

#endif

namespace {
int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }
}  // namespace

int32_t MemoryBytesUsed() { return Clamp32(g_bytesUsed.load(std::memory_order_relaxed)); }
int32_t MemoryBytesReserved() { return Clamp32(g_bytesReserved.load(std::memory_order_relaxed)); }
int32_t MemoryBlocksUsed() { return g_blocksUsed.load(std::memory_order_relaxed); }
int32_t MemoryBlocksTotal() { return g_blocksTotal.load(std::memory_order_relaxed); }

MemoryClassInfo MemoryGetClassInfo(int classIndex) {
  MemoryClassInfo info{kMemorySmallestBlock << (classIndex & 31), 0, 0, 0, 0};
  if (classIndex < 0 || classIndex >= kMemoryClassCount) return info;
  LockGuard lock(g_lock);
  const SizeClass* c = g_state.ready ? g_state.classes[classIndex] : nullptr;
  if (c) info = {c->blockSize, c->blockCount, c->usedCount, c->searchStart, c->bytesInUse};
  return info;
}

MemoryBlockInfo MemoryGetBlockInfo(const void* pointer) {
  MemoryBlockInfo info{-1, -1, -1, -1, -1};
  if (!pointer || MemoryUsesSystemAllocator()) return info;
  LockGuard lock(g_lock);
  if (!g_state.ready) return info;
  const BlockHeader* h = HeaderOf(pointer);
  info = {h->sizeClass->classIndex, h->index, h->requestedSize, h->sourceIndex, h->line};
  return info;
}

int32_t MemorySourceNameCount() {
  LockGuard lock(g_lock);
  return g_state.nameCount;
}
