// cString: the engine's one text type. Two words (characters and length); every copy owns its own
// memory-manager block of at least 41 bytes, so short edits reallocate in place. The empty string
// holds no storage. Bytes are compared unsigned.
//
// Numbers are formatted with the C library's printf family. The program never calls setlocale,
// so the C locale is in force and the decimal point is always '.'.
#pragma once
#include <cstddef>
#include <cstdint>

class cString {
 public:
  // The smallest block a non-empty string holds.
  static constexpr int32_t kMinStorage = 41;

  cString() = default;
  cString(const char* text) { ConstructFromText(text); }  // NOLINT: implicit by design
  cString(const cString& other) { CopyConstruct(other); }
  cString(cString&& other) noexcept : data_(other.data_), length_(other.length_) {
    other.data_ = nullptr;
    other.length_ = 0;
  }
  ~cString();

  cString& operator=(const cString& other) {
    Assign(other);
    return *this;
  }
  cString& operator=(cString&& other) noexcept;
  cString& operator=(const char* text) {
    AssignText(text);
    return *this;
  }
  cString& operator+=(const cString& other) {
    Append(other);
    return *this;
  }
  cString& operator+=(const char* text) {
    AppendText(text);
    return *this;
  }
  cString& operator+=(char c) {
    AppendChar(c);
    return *this;
  }

  // A cString object itself allocated from the memory manager.
  static void* operator new(std::size_t size) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* p) noexcept;
  static void operator delete(void*, void*) noexcept {}
  static void Delete(cString* string);

  // n = 0 frees the storage; otherwise the block becomes max(41, n + 1) bytes, the first
  // min(old, n) characters stay and a NUL is written at n. Characters between the old and the new
  // end are undefined until written (through GetBuffer). False (string unchanged) only when the
  // memory manager refuses the size.
  bool SetLength(int32_t n);
  void AssignText(const char* text);
  void Assign(const cString& other);
  void AppendText(const char* text);
  void Append(const cString& other);
  void AppendChar(char c);
  // ASCII letters A-Z to a-z, in place; other bytes unchanged.
  void ToLower();

  // start >= 0 and start + count <= GetLength() are the caller's obligation; out-of-range parts are
  // clipped to the characters present.
  cString Mid(int32_t start, int32_t count) const;
  cString Left(int32_t count) const { return Mid(0, count); }
  cString Right(int32_t count) const { return Mid(GetLength() - count, count); }
  cString MidToEnd(int32_t start) const { return Mid(start, GetLength() - start); }
  static cString Concat(const cString& a, const cString& b);
  static cString ConcatText(const cString& a, const char* text);
  static cString TextConcat(const char* text, const cString& b);

  const char* CStr() const { return data_ ? data_ : ""; }
  // Counted up to the first NUL, not read from the length field.
  int32_t GetLength() const;
  bool IsEmpty() const { return data_ == nullptr || data_[0] == 0; }
  // Writable characters after SetLength; null for the empty string.
  char* GetBuffer() { return data_; }
  char operator[](int32_t i) const { return data_[i]; }
  char& operator[](int32_t i) { return data_[i]; }

  // Length fields first, then the bytes: an embedded NUL makes strings differ.
  static bool Equals(const cString& a, const cString& b);
  static bool EqualsText(const cString& a, const char* text);
  static bool DiffersFromText(const cString& a, const char* text) { return !EqualsText(a, text); }
  static bool GreaterOrEqualText(const cString& a, const char* text);

  // width < 0: zero-padded to -width characters (the sign counts); width >= 0: blank-padded on the
  // left to width characters (0: plain decimal).
  static cString FromInt(int32_t value, int32_t width = 0);
  // Fixed point: "%<width>.<decimals>f".
  static cString FromFloat(float value, int32_t width, int32_t decimals);

  // The size of the block a non-empty string of n characters holds.
  static int32_t StorageFor(int32_t n) { return n + 1 > kMinStorage ? n + 1 : kMinStorage; }

 private:
  void ConstructFromText(const char* text);
  void CopyConstruct(const cString& other);

  char* data_ = nullptr;
  int32_t length_ = 0;
};

inline cString operator+(const cString& a, const cString& b) { return cString::Concat(a, b); }
inline cString operator+(const cString& a, const char* text) { return cString::ConcatText(a, text); }
inline cString operator+(const char* text, const cString& b) { return cString::TextConcat(text, b); }
inline bool operator==(const cString& a, const cString& b) { return cString::Equals(a, b); }
inline bool operator!=(const cString& a, const cString& b) { return !cString::Equals(a, b); }
inline bool operator==(const cString& a, const char* text) { return cString::EqualsText(a, text); }
inline bool operator!=(const cString& a, const char* text) { return cString::DiffersFromText(a, text); }
inline bool operator>=(const cString& a, const char* text) { return cString::GreaterOrEqualText(a, text); }

// printf-style formatting into a caller's buffer of kFormatBufferSize characters (always
// NUL-terminated, cut at 255 characters). Returns the buffer.
constexpr int kFormatBufferSize = 256;
char* FormatText(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
