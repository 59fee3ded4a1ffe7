// Helpers for the model and animation readers, which work on a file's whole image in memory:
// a cursor that never reads past the image, a finite-float test over a block, CR LF line
// splitting, and appending little-endian values to an image being written.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/cArray.h"
#include "base/cString.h"

static_assert(std::endian::native == std::endian::little, "the file forms are little-endian");

namespace fileimage {

struct Cursor {
  const uint8_t* data;
  int64_t size;
  int64_t pos = 0;

  Cursor(const uint8_t* d, int64_t s) : data(d), size(s) {}
  int64_t Left() const { return size - pos; }
  bool Has(int64_t n) const { return n >= 0 && n <= size - pos; }
  bool ReadInt(int32_t& out) {
    if (!Has(4)) return false;
    std::memcpy(&out, data + pos, 4);
    pos += 4;
    return true;
  }
  // The next n bytes, passed over; null (nothing passed) when fewer are left.
  const uint8_t* Take(int64_t n) {
    if (!Has(n)) return nullptr;
    const uint8_t* p = data + pos;
    pos += n;
    return p;
  }
};

inline uint32_t Bits(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline bool FiniteBits(uint32_t bits) { return (bits & 0x7F800000u) != 0x7F800000u; }
// count floats from p, unaligned.
inline bool AllFinite(const uint8_t* p, int64_t count) {
  uint32_t all = 0;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t b = Bits(p + 4 * i);
    all |= static_cast<uint32_t>(!FiniteBits(b));
  }
  return all == 0;
}
inline float Float(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline int32_t Int(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// An LF that no CR precedes: the text was saved with the wrong line ends, and reading it as one
// long line would lose it.
inline bool HasLoneLineFeed(const uint8_t* data, int32_t size) {
  for (int32_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) return true;
  }
  return false;
}

// Lines up to each CR LF (dropped); the rest of the image is the last line.
class Lines {
 public:
  Lines(const uint8_t* data, int32_t size) : data_(data), size_(size) {}
  bool Next(cString& line) {
    if (pos_ >= size_) return false;
    const int32_t start = pos_;
    int32_t end = size_, next = size_;
    for (int32_t i = start; i + 1 < size_; ++i) {
      if (data_[i] == '\r' && data_[i + 1] == '\n') {
        end = i;
        next = i + 2;
        break;
      }
    }
    pos_ = next;
    line = "";
    const int32_t length = end - start;
    if (length > 0 && line.SetLength(length)) {
      std::memcpy(line.GetBuffer(), data_ + start, static_cast<std::size_t>(length));
    }
    return true;
  }
  int32_t Left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  int32_t size_;
  int32_t pos_ = 0;
};

// Appending to an image being written; capacity doubles so that long images are not copied over
// and over. False without memory.
inline bool Append(cArray<uint8_t>& out, const void* bytes, int64_t n) {
  if (n <= 0) return true;
  const int64_t needed = static_cast<int64_t>(out.count) + n;
  if (needed > INT32_MAX) return false;
  if (needed > out.capacity) {
    int64_t want = static_cast<int64_t>(out.capacity) * 2;
    if (want < needed) want = needed;
    if (want > INT32_MAX) want = needed;
    if (!out.Reserve(static_cast<int32_t>(want)) && !out.Reserve(static_cast<int32_t>(needed))) return false;
  }
  std::memcpy(out.items + out.count, bytes, static_cast<std::size_t>(n));
  out.count = static_cast<int32_t>(needed);
  return true;
}
inline bool AppendInt(cArray<uint8_t>& out, int32_t v) { return Append(out, &v, 4); }
inline bool AppendZeros(cArray<uint8_t>& out, int64_t n) {
  static const uint8_t zeros[256] = {};
  while (n > 0) {
    const int64_t k = n < 256 ? n : 256;
    if (!Append(out, zeros, k)) return false;
    n -= k;
  }
  return true;
}

}  // namespace fileimage
