// cArray<T>: the engine's growable array. Elements are copied bytewise and never constructed or
// destroyed by the array; storage grows in steps of `grow` elements (16 unless changed) through the
// memory manager and never shrinks until Free. An index of -1 means the end for insertion and the
// last element for removal; other indices are the caller's to keep in range.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/MemoryManager.h"
#include "base/cSortable.h"

template <typename T>
class cArray {
  static_assert(std::is_trivially_copyable_v<T>, "cArray copies its elements bytewise");

 public:
  QV_POOLED("base\\cArray")

  cArray() = default;
  cArray(const cArray&) = delete;
  cArray& operator=(const cArray&) = delete;
  cArray(cArray&& other) noexcept
      : count(other.count), capacity(other.capacity), grow(other.grow), items(other.items) {
    other.count = 0;
    other.capacity = 0;
    other.items = nullptr;
  }
  cArray& operator=(cArray&& other) noexcept {
    if (this != &other) {
      Free();
      count = other.count;
      capacity = other.capacity;
      grow = other.grow;
      items = other.items;
      other.count = 0;
      other.capacity = 0;
      other.items = nullptr;
    }
    return *this;
  }
  ~cArray() { Free(); }

  // Bytes of storage for n elements: 0 for none, else max(16, grow x ceil(n / grow)) elements.
  int64_t BytesFor(int32_t n) const {
    if (n <= 0) return 0;
    int64_t step = grow > 0 ? grow : 16;
    int64_t elements = step * ((static_cast<int64_t>(n) + step - 1) / step);
    if (elements < 16) elements = 16;
    return elements * static_cast<int64_t>(sizeof(T));
  }

  // Makes room for n elements. False (nothing changed) when the memory manager refuses the size.
  bool Reserve(int32_t n) {
    int64_t needed = BytesFor(n);
    if (needed <= capacity) return true;
    void* grown = MemoryRealloc(items, static_cast<std::size_t>(needed), "base\\cArray", 257);
    if (!grown) return false;
    items = static_cast<T*>(grown);
    capacity = static_cast<int32_t>(needed);
    return true;
  }

  // New elements are not initialised; 0 keeps the storage.
  bool SetSize(int32_t n) {
    if (n < 0) n = 0;
    if (!Reserve(n)) return false;
    count = n;
    return true;
  }
  // Index of the new element, or -1 when no room could be made.
  int32_t Add(const T& item) {
    if (!Reserve(count + 1)) return -1;
    std::memcpy(static_cast<void*>(items + count), &item, sizeof(T));
    return count++;
  }
  bool InsertAt(int32_t index, const T& item) {
    if (index == -1) index = count;
    if (index < 0 || index > count) return false;
    if (!Reserve(count + 1)) return false;
    std::memmove(static_cast<void*>(items + index + 1), items + index,
                 static_cast<std::size_t>(count - index) * sizeof(T));
    std::memcpy(static_cast<void*>(items + index), &item, sizeof(T));
    ++count;
    return true;
  }
  void RemoveAt(int32_t index) {
    if (index == -1) index = count - 1;
    if (index < 0 || index >= count) return;
    std::memmove(static_cast<void*>(items + index), items + index + 1,
                 static_cast<std::size_t>(count - index - 1) * sizeof(T));
    --count;
  }
  void RemoveFirst() { RemoveAt(0); }
  // Searches from the last element down: the highest index holding the value, or -1.
  int32_t Find(const T& value) const {
    for (int32_t i = count - 1; i >= 0; --i) {
      if (std::memcmp(items + i, &value, sizeof(T)) == 0) return i;
    }
    return -1;
  }
  bool Contains(const T& value) const { return Find(value) != -1; }
  // Removes every occurrence; answers how many there were.
  int32_t RemoveValue(const T& value) {
    int32_t removed = 0;
    for (int32_t i = Find(value); i != -1; i = Find(value)) {
      RemoveAt(i);
      ++removed;
    }
    return removed;
  }
  void Free() {
    if (items) MemoryFree(items);
    items = nullptr;
    count = 0;
    capacity = 0;
  }

  // Exchange sorts of arrays of pointers to cSortable-derived objects. The first element's
  // float-key flag decides, for the whole sort, which keys are compared.
  // Descending; equal keys are never exchanged.
  void SortByKey() {
    if (count <= 0) return;
    const bool byFloat = items[0]->useFloatKey;
    for (int32_t p = 0; p + 1 < count; ++p) {
      for (int32_t j = p + 1; j < count; ++j) {
        bool swap = byFloat ? items[j]->floatKey > items[p]->floatKey : items[j]->key > items[p]->key;
        if (swap) Exchange(p, j);
      }
    }
  }
  // Ascending; equal keys are exchanged too (so equal-key elements trade places at every sort).
  void SortLayersByKey() {
    if (count <= 0) return;
    const bool byFloat = items[0]->useFloatKey;
    for (int32_t p = 0; p + 1 < count; ++p) {
      for (int32_t j = p + 1; j < count; ++j) {
        bool swap = byFloat ? !(items[j]->floatKey > items[p]->floatKey) : items[j]->key <= items[p]->key;
        if (swap) Exchange(p, j);
      }
    }
  }

  int32_t GetCount() const { return count; }
  T& operator[](int32_t i) { return items[i]; }
  const T& operator[](int32_t i) const { return items[i]; }
  T* begin() { return items; }
  T* end() { return items + count; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }

  int32_t count = 0;
  int32_t capacity = 0;  // bytes, not elements
  int32_t grow = 16;     // elements
  T* items = nullptr;

 private:
  void Exchange(int32_t a, int32_t b) {
    alignas(T) unsigned char t[sizeof(T)];
    std::memcpy(t, items + a, sizeof(T));
    std::memcpy(static_cast<void*>(items + a), items + b, sizeof(T));
    std::memcpy(static_cast<void*>(items + b), t, sizeof(T));
  }
};
