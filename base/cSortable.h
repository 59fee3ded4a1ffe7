// The roots of all named objects. cSortable carries the sort keys that order layers, widgets and
// saved children; cSearchable adds the name by which registries find an object.
//
// Every named object is created through the memory manager: cSortable's class-level operator new
// and delete use MemoryAlloc and MemoryFree, tagged with the class file. A class that wants its
// own tag writes QV_POOLED("cModule") in its public section. new answers null when the memory
// manager refuses the request; the constructor is then not run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/MemoryManager.h"
#include "base/cString.h"

#define QV_POOLED(tag)                                                                      \
  static void* operator new(std::size_t size) noexcept { return MemoryAlloc(size, tag, __LINE__); } \
  static void* operator new(std::size_t, void* where) noexcept { return where; }           \
  static void operator delete(void* p) noexcept { MemoryFree(p); }                         \
  static void operator delete(void*, void*) noexcept {}

class cSortable {
 public:
  QV_POOLED("base\\cSortable")

  // Stores the key and makes sorts compare integer keys.
  void SetKey(int32_t k) {
    key = k;
    useFloatKey = false;
  }
  // Stores the key and makes sorts compare float keys.
  void SetFloatKey(float k) {
    floatKey = k;
    useFloatKey = true;
  }
  int32_t GetKey() const { return key; }
  float GetFloatKey() const { return floatKey; }
  bool UsesFloatKey() const { return useFloatKey; }

  int32_t key = 0;
  float floatKey = 0.0f;
  bool useFloatKey = false;
};

class cSearchable : public cSortable {
 public:
  cSearchable() = default;
  cSearchable(const cSearchable&) = delete;
  cSearchable& operator=(const cSearchable&) = delete;
  virtual ~cSearchable() = default;
  // Renaming is virtual: a module re-sorts itself among its parent's children.
  virtual void SetName(const cString& newName) { name = newName; }
  const cString& GetName() const { return name; }

  cString name;
};
