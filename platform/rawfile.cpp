/*
 * Carries out the raw file calls on POSIX descriptors, with the descriptor itself serving as the
 * handle. RawOpen turns the access bits and the disposition into open flags and hands out handles
 * for regular use but not for folders; the read, write, size and close calls then take that
 * handle. No state is kept here between calls, so the file position lives in the descriptor and
 * successive reads or writes continue where the last one ended.
 */
#include "platform/rawfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int64_t RawOpen(const char* path, uint32_t access, uint32_t disposition) {
  if (!path || !*path) return kRawInvalid;
  int flags = O_CLOEXEC;
  const bool read = (access & kRawRead) != 0;
  const bool write = (access & kRawWrite) != 0;
  if (read && write) {
    flags |= O_RDWR;
  } else if (write) {
    flags |= O_WRONLY;
  } else {
    // With neither access bit set, the file is opened for reading.
    flags |= O_RDONLY;
  }
  switch (disposition) {
    case kRawCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kRawCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kRawOpenExisting: break;
    case kRawOpenAlways: flags |= O_CREAT; break;
    case kRawTruncateExisting: flags |= O_TRUNC; break;
    default: return kRawInvalid;
  }
  // POSIX leaves truncation through a read-only open undefined, so kRawCreateAlways with kRawRead
  // alone is refused here, before the file is touched.
  if ((flags & O_TRUNC) && !write) return kRawInvalid;
  int fd;
  do {
    fd = ::open(path, flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kRawInvalid;
  struct stat st;
  // A read-only open of a folder succeeds on POSIX, so the folder test has to come after the open.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kRawInvalid;
  }
  return fd;
}

// Loops because one read may deliver less than asked. With 60 bytes left and 100 wanted, the first
// pass gets 60, the next gets 0 and ends the loop, and the answer is 60.
int64_t RawRead(int64_t handle, void* buffer, int64_t n) {
  if (handle < 0 || n < 0) return -1;
  auto* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < n) {
    ssize_t got = ::read(static_cast<int>(handle), p + done, static_cast<size_t>(n - done));
    if (got < 0) {
      if (errno == EINTR) continue;
      // Bytes already moved are reported in preference to the error, so a short count can mean
      // either end of file or a failure part-way.
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t RawWrite(int64_t handle, const void* buffer, int64_t n) {
  if (handle < 0 || n < 0) return -1;
  const auto* p = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < n) {
    ssize_t put = ::write(static_cast<int>(handle), p + done, static_cast<size_t>(n - done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    // A write that makes no progress ends the loop, which would otherwise spin forever.
    if (put == 0) break;
    done += put;
  }
  return done;
}

int64_t RawSize(int64_t handle) {
  if (handle < 0) return -1;
  struct stat st;
  if (::fstat(static_cast<int>(handle), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void RawClose(int64_t handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));
}

bool RawIsReadOnly(const char* path) {
  if (!path || !*path) return false;
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  // Without any write bit the file counts as read-only even for a user who could override it.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // errno is meaningful only after access has failed, hence the order of the tests. Other
  // failures, such as a path that has vanished meanwhile, do not count as read-only.
  return ::access(path, W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

bool RawExists(const char* path) {
  int64_t h = RawOpen(path, kRawRead, kRawOpenExisting);
  if (h == kRawInvalid) return false;
  RawClose(h);
  return true;
}

}  // namespace platform
