/*
 * Text edits that change the size go through one resize step, which adjusts the owned block, the
 * stored length and the closing NUL together; the caller then copies its bytes in. Incoming C text
 * is measured and checked against the memory manager's limit first, and text that lies inside the
 * string being changed is copied out before the block can move. Numbers are printed into a stack
 * buffer through a format built on the spot, then wrapped as a string.
 */
#include "base/cString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/MemoryManager.h"

namespace {
// Every string block carries this tag; the statistics overlay groups string storage by it.
constexpr const char* kStringFile = "base\\cString";
constexpr int32_t kStringLine = 100;

// Longer texts cannot have a block; the memory manager logs the refusal.
bool FitsLength(std::size_t n) {
  // Strictly less, so that n + 1 bytes with the NUL still fit the largest block. The test also
  // comes before callers narrow n to int32_t.
  if (n < static_cast<std::size_t>(kMemoryLargestBlock)) return true;
  MemoryAlloc(n + 1, kStringFile, kStringLine);
  return false;
}
}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* cString::operator new(std::size_t size) noexcept { return MemoryAlloc(size, kStringFile, kStringLine); }
void cString::operator delete(void* p) noexcept { MemoryFree(p); }

void cString::Delete(cString* string) { delete string; }

cString::~cString() {
  if (data_) MemoryFree(data_);
  data_ = nullptr;
  length_ = 0;
}

cString& cString::operator=(cString&& other) noexcept {
  // Without this test a self-move would free the block and then keep pointing at it.
  if (this != &other) {
    if (data_) MemoryFree(data_);
    data_ = other.data_;
    length_ = other.length_;
    other.data_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

void cString::ConstructFromText(const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  if (n == 0 || !FitsLength(n)) return;
  if (SetLength(static_cast<int32_t>(n))) std::memcpy(data_, text, n);
}

void cString::CopyConstruct(const cString& other) {
  if (other.length_ <= 0 || !other.data_) return;
  if (SetLength(other.length_)) std::memcpy(data_, other.data_, static_cast<std::size_t>(other.length_));
}

bool cString::SetLength(int32_t n) {
  if (n <= 0) {
    if (data_) MemoryFree(data_);
    data_ = nullptr;
    length_ = 0;
    return true;
  }
  // Up to 40 characters ask for the same 41 bytes; 41 characters ask for 42. The result goes into
  // a local first, so a refusal leaves data_ and length_ as they were.
  void* grown = MemoryRealloc(data_, static_cast<std::size_t>(StorageFor(n)), kStringFile, kStringLine);
  if (!grown) return false;
  data_ = static_cast<char*>(grown);
  if (n > length_) {
    // The memory manager copies the old requested size, which may reach past the old NUL; keep
    // the new part defined for those who read it before writing.
    std::memset(data_ + length_, 0, static_cast<std::size_t>(n - length_));
  }
  length_ = n;
  data_[n] = 0;
  return true;
}

void cString::AssignText(const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  if (n == 0) {
    SetLength(0);
    return;
  }
  if (!FitsLength(n)) return;
  // SetLength may move or cut the block while text still points into it. For "abcdef" with text at
  // index 2, "cdef" gets its own block, which the move then hands over.
  if (text >= data_ && data_ && text < data_ + length_ + 1) {
    // Assigning a part of this very string.
    cString copy(text);
    *this = static_cast<cString&&>(copy);
    return;
  }
  if (SetLength(static_cast<int32_t>(n))) std::memcpy(data_, text, n);
}

void cString::Assign(const cString& other) {
  if (this == &other) return;
  if (!SetLength(other.length_)) return;
  if (other.length_ > 0) std::memcpy(data_, other.data_, static_cast<std::size_t>(other.length_));
}

void cString::AppendText(const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  if (n == 0 || !FitsLength(static_cast<std::size_t>(length_) + n)) return;
  // The copy lies outside this block, so growing here cannot invalidate the source.
  if (data_ && text >= data_ && text < data_ + length_ + 1) {
    cString copy(text);
    Append(copy);
    return;
  }
  const int32_t old = length_;
  if (SetLength(old + static_cast<int32_t>(n))) std::memcpy(data_ + old, text, n);
}

void cString::Append(const cString& other) {
  const int32_t n = other.length_;
  if (n <= 0) return;
  // Growing changes other's pointer and length too when both are the same object, hence the
  // separate copy; the nested call then takes the normal path.
  if (&other == this) {
    cString copy(other);
    Append(copy);
    return;
  }
  // Read before SetLength overwrites length_; it is the offset where the new bytes start.
  const int32_t old = length_;
  if (SetLength(old + n)) std::memcpy(data_ + old, other.data_, static_cast<std::size_t>(n));
}

void cString::AppendChar(char c) {
  const int32_t old = length_;
  if (SetLength(old + 1)) data_[old] = c;
}

void cString::ToLower() {
  for (int32_t i = 0; i < length_; ++i) {
    char c = data_[i];
    if (c >= 'A' && c <= 'Z') data_[i] = static_cast<char>(c - 'A' + 'a');
  }
}

cString cString::Mid(int32_t start, int32_t count) const {
  cString out;
  const int32_t have = length_;
  // A negative start uses up part of count: on 10 characters, Mid(-2, 5) gives the first 3, and
  // Mid(8, 5) gives the last 2.
  if (start < 0) {
    count += start;
    start = 0;
  }
  if (start > have) start = have;
  if (count > have - start) count = have - start;
  if (count <= 0 || !data_) return out;
  if (out.SetLength(count)) std::memcpy(out.data_, data_ + start, static_cast<std::size_t>(count));
  return out;
}

cString cString::Concat(const cString& a, const cString& b) {
  cString out(a);
  out.Append(b);
  return out;
}

cString cString::ConcatText(const cString& a, const char* text) {
  cString out(a);
  out.AppendText(text);
  return out;
}

cString cString::TextConcat(const char* text, const cString& b) {
  cString out(text);
  out.Append(b);
  return out;
}

// After SetLength(10) and writing "abc" with its NUL through GetBuffer, this returns 3, while
// Append still starts at index 10.
int32_t cString::GetLength() const { return data_ ? static_cast<int32_t>(std::strlen(data_)) : 0; }

bool cString::Equals(const cString& a, const cString& b) {
  if (a.length_ != b.length_) return false;
  // Empty strings may have null data_, so memcmp is not reached for them.
  if (a.length_ == 0) return true;
  return std::memcmp(a.data_, b.data_, static_cast<std::size_t>(a.length_)) == 0;
}

bool cString::EqualsText(const cString& a, const char* text) {
  // Stops at the first NUL, unlike Equals, which compares the full stored length.
  return std::strcmp(a.CStr(), text ? text : "") == 0;
}

bool cString::GreaterOrEqualText(const cString& a, const char* text) {
  // strcmp compares as unsigned char.
  return std::strcmp(a.CStr(), text ? text : "") >= 0;
}

// One number through a format made at run time (so the compiler cannot check it here).
template <class T>
static cString FormatNumber(const char* format, T value) {
  char text[kFormatBufferSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
  return cString(text);
}

cString cString::FromInt(int32_t value, int32_t width) {
  char format[32];
  if (width < 0) {
    // Widened before negating, since the lowest int32_t has no positive counterpart. Width -5
    // builds "%05d", so 42 becomes "00042" and -42 becomes "-0042".
    const int64_t w = -static_cast<int64_t>(width);
    std::snprintf(format, sizeof format, "%%0%dd", static_cast<int>(w > 255 ? 255 : w));
  } else {
    std::snprintf(format, sizeof format, "%%%dd", static_cast<int>(width > 255 ? 255 : width));
  }
  return FormatNumber(format, static_cast<int>(value));
}

cString cString::FromFloat(float value, int32_t width, int32_t decimals) {
  char format[32];
  // A negative width left-justifies, as printf reads it; wider fields than the buffer are cut anyway.
  if (width < -255) width = -255;
  if (width > 255) width = 255;
  if (decimals < 0) decimals = 0;
  if (decimals > 255) decimals = 255;
  // Width 8 and 2 decimals build "%8.2f", which prints 3.14159 as "3.14" behind four blanks.
  std::snprintf(format, sizeof format, "%%%d.%df", static_cast<int>(width), static_cast<int>(decimals));
  return FormatNumber(format, static_cast<double>(value));
}

char* FormatText(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(buffer, kFormatBufferSize, format, args);
#pragma GCC diagnostic pop
  va_end(args);
  return buffer;
}
