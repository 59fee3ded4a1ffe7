// A tree node of sortable objects with a name and children. Declared for completeness of the
// object family; the engine builds its trees from modules instead.
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "base/cSortable.h"
#include "base/cString.h"

class cTreeObject : public cSortable {
 public:
  cTreeObject() = default;
  cTreeObject(const cTreeObject&) = delete;
  cTreeObject& operator=(const cTreeObject&) = delete;
  virtual ~cTreeObject() { children.Free(); }

  cArray<cTreeObject*> children;
  int32_t value = 0;
  cString name;
};
