#include "scene/cBoundedObject.h"

#include <algorithm>

#include "core/cConsole.h"
#include "scene/cHashSpace.h"

cBoundedObject::~cBoundedObject() {
  if (hashSpace) hashSpace->RemoveObject(this);
  sections.byName.Free();
  sections.byKey.Free();
  earlierNeighbours.Free();
  laterNeighbours.Free();
}

void cBoundedObject::UpdateWorldBox() {
  const cVector3 p = localMatrix.GetRow(3);
  worldBox.min = localBox.min + p;
  worldBox.max = localBox.max + p;
}

void cBoundedObject::ComputeBoundingSphere() {
  ::Log("ComputeBoundingSphere function is not implemented.", 2, name, "BoundedObject");
  boundingRadius = 0.0f;
}

void cBoundedObject::ComputeBoundingBox() {
  const float r = boundingRadius;
  localBox.min = cVector3(-r, -r, -r);
  localBox.max = cVector3(r, r, r);
  const cVector3 p = localMatrix.GetRow(3);
  worldBox.min = localBox.min + p;
  worldBox.max = localBox.max + p;
}

void cBoundedObject::OnRenamed() {
  cBody::OnRenamed();
  for (int32_t i = 0; i < sections.GetCount(); ++i) {
    cSearchableArray& list = static_cast<cHashSection*>(sections.Get(i))->objects;
    if (list.Remove(this)) list.AddKeepName(this);
  }
  for (cNeighbourList* mine : {&earlierNeighbours, &laterNeighbours}) {
    for (int32_t i = 0; i < mine->GetCount(); ++i) {
      cNeighbourList& list = mine->Get(i)->ListFor(this);
      if (list.Remove(this)) list.Add(this);
    }
  }
}

// --- neighbour list ---

cNeighbourList::Key cNeighbourList::MakeKey(cBoundedObject* object) {
  const char* name = object->name.CStr();
  uint64_t prefix = 0;
  int i = 0;
  for (; i < 8 && name[i]; ++i) prefix = prefix << 8 | static_cast<unsigned char>(name[i]);
  prefix <<= 8 * (8 - i);
  return Key{prefix, object};
}

int cNeighbourList::Compare(const Key& a, const Key& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  if ((a.prefix & 0xFF) != 0 && a.object != b.object) {  // both names go on past the prefix
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.object->name.CStr()) + 8;
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.object->name.CStr()) + 8;
    for (;; ++x, ++y) {
      if (*x != *y) return *x < *y ? -1 : 1;
      if (*x == 0) break;
    }
  }
  if (a.object == b.object) return 0;
  return a.object->order < b.object->order ? -1 : (a.object->order > b.object->order ? 1 : 0);
}

int32_t cNeighbourList::LowerBound(const Key& k) const {
  int32_t low = 0;
  int32_t high = keys.count;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (Compare(keys.items[middle], k) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int32_t cNeighbourList::UpperBound(const Key& k) const {
  int32_t low = 0;
  int32_t high = keys.count;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (Compare(k, keys.items[middle]) >= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int32_t cNeighbourList::Find(const cBoundedObject* object) const {
  if (!object) return -1;
  const Key key = MakeKey(const_cast<cBoundedObject*>(object));
  for (int32_t i = LowerBound(key); i < keys.count && Compare(keys.items[i], key) == 0; ++i) {
    if (keys.items[i].object == object) return i;
  }
  return -1;
}

void cNeighbourList::Add(cBoundedObject* object) {
  if (!object) return;
  const Key key = MakeKey(object);
  const int32_t at = UpperBound(key);
  if (!keys.InsertAt(at, key)) return;
  if (!slots.InsertAt(at, object->slot)) keys.RemoveAt(at);
}

bool cNeighbourList::Remove(const cBoundedObject* object) {
  int32_t index = Find(object);
  if (index < 0) {
    for (int32_t i = keys.count - 1; i >= 0; --i) {
      if (keys.items[i].object == object) {
        index = i;
        break;
      }
    }
  }
  if (index < 0) return false;
  RemoveAt(index);
  return true;
}

void cNeighbourList::Assign(cBoundedObject* const* objects, int32_t count) {
  if (!keys.SetSize(count) || !slots.SetSize(count)) {
    Clear();
    for (int32_t i = 0; i < count; ++i) Add(objects[i]);
    return;
  }
  for (int32_t i = 0; i < count; ++i) keys.items[i] = MakeKey(objects[i]);
  std::sort(keys.items, keys.items + count, [](const Key& a, const Key& b) { return Compare(a, b) < 0; });
  for (int32_t i = 0; i < count; ++i) slots.items[i] = keys.items[i].object->slot;
}
