// The memory manager: every allocation of the engine's own code comes from 22 power-of-two size
// classes (32 bytes to 64 MiB), tagged with the caller's source file and line. Freed blocks stay
// in their class for reuse and go back to the system only at exit. One lock guards all pools; it
// is always the innermost lock of the program.
//
//   void* p = MemoryAlloc(size, "cModule", __LINE__);  ...  MemoryFree(p);
//
// A request above the largest class is refused: the call logs one line and answers null, and
// callers must cope. Built with QV_SYSTEM_ALLOC the calls pass to malloc/realloc/free so that
// sanitizers see every allocation; the statistics then read 0.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t kMemorySmallestBlock = 32;
constexpr int32_t kMemoryLargestBlock = 64 * 1024 * 1024;
constexpr int kMemoryClassCount = 22;
// What the statistics count for one block header, whatever the header really takes.
constexpr int32_t kMemoryHeaderCost = 20;
constexpr int kMemorySourceNames = 256;

void* MemoryAlloc(std::size_t size, const char* file, int32_t line);
// Same pointer while the block is large enough; otherwise a new block holding the old requested
// number of bytes, and the old block is freed. Null pointer: as MemoryAlloc. A refused request
// answers null and leaves the old block untouched.
void* MemoryRealloc(void* pointer, std::size_t size, const char* file, int32_t line);
// Null is ignored; a second free of the same block changes nothing.
void MemoryFree(void* pointer);

// Startup runs by itself (static initializer, and lazily on the first allocation, whichever comes
// first) and registers Shutdown to run at exit.
void MemoryStartup();
void MemoryShutdown();

// Summed over all classes; read without the lock, for display only.
int32_t MemoryBytesUsed();      // requested bytes of the blocks in use
int32_t MemoryBytesReserved();  // (block size + 20) x blocks allocated
int32_t MemoryBlocksUsed();
int32_t MemoryBlocksTotal();

// Smallest k with 2^k >= n for n >= 2; 1 for n of 0 or 1.
int CeilLog2(uint64_t n);
// Class index for a request, or -1 when no class holds it.
int MemoryClassIndex(std::size_t size);

// Inspection (tests and the statistics overlay).
struct MemoryClassInfo {
  int32_t blockSize;
  int32_t blockCount;
  int32_t usedCount;
  int32_t searchStart;
  int32_t bytesInUse;
};
MemoryClassInfo MemoryGetClassInfo(int classIndex);
struct MemoryBlockInfo {
  int classIndex;  // -1 when the pointer is null
  int32_t index;
  int32_t requestedSize;  // -1 while free
  int32_t sourceIndex;    // -1 while free; 256 when the source-name table was full
  int32_t line;           // -1 while free
};
MemoryBlockInfo MemoryGetBlockInfo(const void* pointer);
int32_t MemorySourceNameCount();
// True when the calls pass to the system allocator (QV_SYSTEM_ALLOC).
bool MemoryUsesSystemAllocator();
