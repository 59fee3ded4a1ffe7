/*
 * Wraps a platform file with error messages and an optional read buffer. Read, ReadExact and
 * ReadBuffered share ReadRaw, which turns a failed read into a message and a count of 0. Read and
 * ReadExact bypass the buffer, so calling them while it still holds unread bytes continues after
 * those bytes in the file. Close drops the buffer, so SetReadBuffer has to be called again after a
 * reopen.
 */
#include "base/cFile.h"

#include <cstring>

#include "base/MemoryManager.h"
#include "platform/dialog.h"

namespace {
constexpr const char* kFileTag = "base\\cFile";
}  // namespace

void* cFile::operator new(std::size_t size) noexcept { return MemoryAlloc(size, kFileTag, __LINE__); }
void cFile::operator delete(void* p) noexcept { MemoryFree(p); }

cFile::cFile() : name_(kNoName) {}

cFile::~cFile() { Close(); }

bool cFile::Open(const char* path, uint32_t access, uint32_t disposition) {
  if (IsOpen()) Close();
  if (!path || !file_.Open(path, access, disposition)) return false;
  // Set only on success, so a failed open leaves kNoName in place.
  name_ = path;
  return true;
}

// One read from the file; the failure box when the read itself fails. Never negative.
int32_t cFile::ReadRaw(void* buffer, int32_t n) {
  const int64_t got = file_.Read(buffer, static_cast<std::size_t>(n));
  // Callers see 0 here, just as at the end of the file.
  if (got < 0) {
    platform::ShowFatalMessage("ReadFile failed!");
    return 0;
  }
  return static_cast<int32_t>(got);
}

int32_t cFile::Read(void* buffer, int32_t n) {
  if (n <= 0) return 0;
  return ReadRaw(buffer, n);
}

bool cFile::ReadExact(void* buffer, int32_t n) {
  if (n <= 0) return true;
  return ReadRaw(buffer, n) == n;
}

int32_t cFile::ReadBuffered(void* buffer, int32_t n) {
  if (n <= 0) return 0;
  if (!buffered_) {
    const int32_t got = ReadRaw(buffer, n);
    if (got < n) platform::ShowFatalMessage("Read failed!");
    return got;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t delivered = 0;
  // bufferSize_ is the number of valid bytes after the last refill (the whole buffer unless the
  // file ended); a request longer than one refill takes as many refills as it needs.
  while (delivered < n) {
    // With a 4096-byte buffer and nothing read yet, a request for 10000 bytes refills three times,
    // copies 4096, 4096 and 1808 bytes, and leaves bufferPos_ at 1808.
    const int32_t available = bufferSize_ - bufferPos_;
    const int32_t want = n - delivered;
    if (want <= available) {
      std::memcpy(out + delivered, buffer_ + bufferPos_, static_cast<std::size_t>(want));
      bufferPos_ += want;
      delivered += want;
      break;
    }
    if (available > 0) {
      std::memcpy(out + delivered, buffer_ + bufferPos_, static_cast<std::size_t>(available));
      delivered += available;
    }
    // The unread bytes were copied out above, so the refill overwrites nothing still needed.
    const int32_t got = ReadRaw(buffer_, bufferCapacity_);
    bufferSize_ = got;
    bufferPos_ = 0;
    // End of file or a failed read; without this exit the loop would never finish.
    if (got == 0) break;
  }
  if (delivered < n) platform::ShowFatalMessage("Read failed!");
  return delivered;
}

int32_t cFile::Write(const void* buffer, int32_t n) {
  if (n <= 0) return 0;
  const int64_t put = file_.Write(buffer, static_cast<std::size_t>(n));
  if (put < 0) {
    platform::ShowFatalMessage("WriteFile failed!");
    return 0;
  }
  if (put < n) platform::ShowFatalMessage("Write failed!");
  return static_cast<int32_t>(put);
}

int64_t cFile::GetSize() { return file_.Size(); }

bool cFile::SetReadBuffer(int32_t bufferBytes) {
  if (bufferBytes <= 0) return false;
  void* block = MemoryRealloc(buffer_, static_cast<std::size_t>(bufferBytes), kFileTag, __LINE__);
  if (!block) return false;
  buffer_ = static_cast<uint8_t*>(block);
  bufferCapacity_ = bufferBytes;
  // Marks the buffer empty, so the next ReadBuffered starts with a refill.
  bufferSize_ = 0;
  bufferPos_ = 0;
  buffered_ = true;
  return true;
}

void cFile::Close() {
  if (IsOpen()) {
    file_.Close();
    name_ = kNoName;
  }
  // Outside the open check because a buffer can be set while no file is open.
  if (buffer_) {
    MemoryFree(buffer_);
    buffer_ = nullptr;
    buffered_ = false;
    bufferCapacity_ = 0;
    bufferSize_ = 0;
    bufferPos_ = 0;
  }
}

bool cFile::IsReadOnly(const char* path) { return path && platform::IsReadOnly(path); }

bool cFile::Exists(const char* path) { return path && platform::CanRead(path); }
