// Raw file handles for the base library's cFile: open with an access mode and a disposition, read,
// write, size, close, and the read-only and existence tests. Paths are host paths, already resolved.
#pragma once
#include <cstdint>

namespace platform {

enum RawAccess : uint32_t {
  kRawRead = 1,
  kRawWrite = 2,
};

enum RawDisposition : uint32_t {
  kRawCreateNew = 1,         // fails when the file exists
  kRawCreateAlways = 2,      // created, or emptied when it exists
  kRawOpenExisting = 3,      // fails when the file is absent
  kRawOpenAlways = 4,        // opened, or created when absent
  kRawTruncateExisting = 5,  // emptied; fails when the file is absent
};

constexpr int64_t kRawInvalid = -1;

// A handle, or kRawInvalid.
int64_t RawOpen(const char* path, uint32_t access, uint32_t disposition);
// Bytes transferred (possibly fewer than asked), or -1 on failure. Interrupted calls are retried.
int64_t RawRead(int64_t handle, void* buffer, int64_t n);
int64_t RawWrite(int64_t handle, const void* buffer, int64_t n);
// -1 on failure.
int64_t RawSize(int64_t handle);
void RawClose(int64_t handle);
// An existing file that the calling user may not write.
bool RawIsReadOnly(const char* path);
// A file (not a folder) that can be opened for reading.
bool RawExists(const char* path);

}  // namespace platform
