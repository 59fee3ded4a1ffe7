// A scene body with an axis-aligned bounding box and a bounding radius, which a hash space can
// hold. The hash space (cHashSpace) keeps, in the object, the cells it occupies, the sections
// that hold it and its neighbours: the objects that share a section with it or sit in an
// ancestor or descendant section. Those lists are ordered by name and re-sort themselves when a
// body they hold is renamed.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cSearchableArray.h"
#include "scene/cBody.h"

class cBoundedObject;
class cHashSpace;

// A list of neighbours, ordered by name as a cSearchableArray orders them (never renamed); equal
// names stand side by side in the order the physics world gave their objects, so that the list
// depends only on what it holds, not on the history of its changes. Each entry carries the first
// eight bytes of the name packed big-endian, so that searches compare integers instead of
// reaching every name; a parallel array holds the neighbours' slots in their physics world, which
// is all that detection reads of most of them. Order and slot do not change while an object is
// hashed.
class cNeighbourList {
 public:
  QV_POOLED("cBoundedObject")

  struct Key {
    uint64_t prefix;
    cBoundedObject* object;
  };

  cNeighbourList() = default;
  cNeighbourList(const cNeighbourList&) = delete;
  cNeighbourList& operator=(const cNeighbourList&) = delete;

  int32_t GetCount() const { return keys.count; }
  cBoundedObject* Get(int32_t index) const { return keys.items[index].object; }
  const uint32_t* GetSlots() const { return slots.items; }
  // Index of that very object, or -1.
  int32_t Find(const cBoundedObject* object) const;
  void Add(cBoundedObject* object);
  // By identity, also after a rename behind the list's back.
  bool Remove(const cBoundedObject* object);
  void RemoveAt(int32_t index) {
    keys.RemoveAt(index);
    slots.RemoveAt(index);
  }
  void Clear() {
    keys.SetSize(0);
    slots.SetSize(0);
  }
  void Free() {
    keys.Free();
    slots.Free();
  }
  // Replaces the whole list by these objects, each once, in any order.
  void Assign(cBoundedObject* const* objects, int32_t count);

  static Key MakeKey(cBoundedObject* object);
  // The order of two entries: the names as strcmp orders them (the prefixes first), then order.
  static int Compare(const Key& a, const Key& b);

 private:
  int32_t LowerBound(const Key& k) const;
  int32_t UpperBound(const Key& k) const;

  cArray<Key> keys;
  cArray<uint32_t> slots;
};

// The cells an object occupies on one hash level. The count is kept in 64 bits: huge boxes would
// overflow 32.
struct cCellRange {
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  int64_t cellCount = 0;
  int32_t level = 0;

  bool SameCells(const cCellRange& o) const {
    return minX == o.minX && maxX == o.maxX && minY == o.minY && maxY == o.maxY &&
           minZ == o.minZ && maxZ == o.maxZ;
  }
};

class cBoundedObject : public cBody {
 public:
  QV_POOLED("cBoundedObject")

  cBoundedObject() = default;
  // Leaves its hash space first.
  ~cBoundedObject() override;

  // worldBox = localBox moved by the position row of the local matrix.
  virtual void UpdateWorldBox();
  // Here: logs that the class has none and sets the radius to 0.
  virtual void ComputeBoundingSphere();
  // Here: localBox = +-boundingRadius on every axis, then the world box as UpdateWorldBox.
  virtual void ComputeBoundingBox();

  const cBox& GetLocalBox() const { return localBox; }
  const cBox& GetWorldBox() const { return worldBox; }
  float GetBoundingRadius() const { return boundingRadius; }
  bool IsUnbounded() const { return unbounded != 0; }
  int32_t GetMaxCells() const { return maxCells; }
  const cCellRange& GetCellRange() const { return cellRange; }
  int32_t GetSectionCount() const { return sections.GetCount(); }
  // The neighbours are kept in two lists by the physics world's order: those added to it before
  // this object (the ones detection tests it against) and those added after.
  int32_t GetNeighbourCount() const { return earlierNeighbours.GetCount() + laterNeighbours.GetCount(); }
  const cNeighbourList& GetEarlierNeighbours() const { return earlierNeighbours; }
  const cNeighbourList& GetLaterNeighbours() const { return laterNeighbours; }
  // other must be alive.
  bool IsNeighbour(const cBoundedObject* other) const {
    return other && ListFor(other).Find(other) >= 0;
  }
  // The hash space that holds the object, or null.
  cHashSpace* GetHashSpace() const { return hashSpace; }

 protected:
  void OnRenamed() override;

  cBox localBox;
  float boundingRadius = 0.0f;
  cBox worldBox;
  // Given by the physics world when the entity is added: its place in the world's fixed order of
  // entities, and its slot in the world's table of boxes that detection reads.
  uint32_t order = 0;
  uint32_t slot = 0;
  cCellRange cellRange;
  cSearchableArray sections;    // of cHashSection*, not owned
  int32_t maxCells = 8;
  cNeighbourList earlierNeighbours;  // lower order
  cNeighbourList laterNeighbours;    // higher or equal order
  uint8_t unbounded = 0;

 private:
  friend class cHashSpace;
  friend class cNeighbourList;
  const cNeighbourList& ListFor(const cBoundedObject* other) const {
    return other->order < order ? earlierNeighbours : laterNeighbours;
  }
  cNeighbourList& ListFor(const cBoundedObject* other) {
    return other->order < order ? earlierNeighbours : laterNeighbours;
  }
  cHashSpace* hashSpace = nullptr;
  // Why the hash space last refused the object (0 none), so that each refusal is logged once.
  uint8_t hashRefusal = 0;
  // The hash space's mark of its last walk over the cells.
  uint32_t mark = 0;
};
