// cFile: a thin wrapper over one platform file, used by the file system to read a whole file and
// to write it back. Read and write failures show a fatal message ("ReadFile failed!" and the like)
// and the operation carries on with what it has. An optional read buffer serves ReadBuffered.
// Paths are host paths, already resolved by the caller.
#pragma once
#include <cstdint>

#include "base/cString.h"
#include "platform/files.h"

class cFile {
 public:
  // Access and disposition, as the platform's files take them.
  enum : uint32_t {
    kRead = platform::RawFile::kAccessRead,
    kWrite = platform::RawFile::kAccessWrite,
  };
  enum : uint32_t {
    kCreateNew = platform::RawFile::kCreateNew,
    kCreateAlways = platform::RawFile::kCreateAlways,
    kOpenExisting = platform::RawFile::kOpenExisting,
    kOpenAlways = platform::RawFile::kOpenAlways,
    kTruncateExisting = platform::RawFile::kTruncateExisting,
  };
  static constexpr const char* kNoName = "/*Noname*/";

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  cFile();
  cFile(const cFile&) = delete;
  cFile& operator=(const cFile&) = delete;
  ~cFile();

  // False without a message when the file cannot be opened (or is not a regular file). An open
  // file is closed first.
  bool Open(const char* path, uint32_t access, uint32_t disposition);
  // Bytes read; n = 0 makes no call.
  int32_t Read(void* buffer, int32_t n);
  // True when all n bytes arrived; n = 0 answers true without a call.
  bool ReadExact(void* buffer, int32_t n);
  // Through the read buffer when one is set, else straight from the file; a short read shows
  // "Read failed!". Answers the bytes delivered.
  int32_t ReadBuffered(void* buffer, int32_t n);
  // Bytes written; n = 0 makes no call.
  int32_t Write(const void* buffer, int32_t n);
  // -1 when closed or on failure.
  int64_t GetSize();
  // Switches buffered reading on with a read buffer of bufferBytes (> 0) from the memory manager.
  bool SetReadBuffer(int32_t bufferBytes);
  void Close();

  bool IsOpen() const { return file_.IsOpen(); }
  const cString& GetName() const { return name_; }

  static bool IsReadOnly(const char* path);
  static bool Exists(const char* path);

 private:
  int32_t ReadRaw(void* buffer, int32_t n);

  platform::RawFile file_;
  cString name_;
  int32_t bufferSize_ = 0;  // valid bytes in the read buffer
  int32_t bufferPos_ = 0;   // next unread byte
  int32_t bufferCapacity_ = 0;
  uint8_t* buffer_ = nullptr;
  bool buffered_ = false;
};
