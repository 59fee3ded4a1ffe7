// A scene body with an axis-aligned bounding box and a bounding radius, which a hash space can
// hold. The hash space (cHashSpace) keeps, in the object, the cells it occupies on its level and
// the sections that hold it (ordered by name, re-sorted when the object is renamed). Its
// neighbours, the objects that share a section with it or sit in an ancestor or descendant
// section, follow from the two objects' cell ranges alone (cHashSpace::Related), so no list of
// them is kept.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cSearchableArray.h"
#include "scene/cBody.h"

class cHashSpace;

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
  // Both are in the same hash space and one of this object's sections is, or is an ancestor or
  // descendant of, one of other's. other must be alive; an object is not its own neighbour.
  bool IsNeighbour(const cBoundedObject* other) const;
  // The order in which neighbours are visited: by name as strcmp orders them, equal names by the
  // physics world's order.
  static bool NameOrder(const cBoundedObject* a, const cBoundedObject* b);
  // The hash space that holds the object, or null.
  cHashSpace* GetHashSpace() const { return hashSpace; }

 protected:
  void OnRenamed() override;

  cBox localBox;
  float boundingRadius = 0.0f;
  cBox worldBox;
  // Given by the physics world when the entity is added: its place in the world's fixed order of
  // entities.
  uint32_t order = 0;
  cCellRange cellRange;
  cSearchableArray sections;    // of cHashSection*, not owned
  int32_t maxCells = 8;
  uint8_t unbounded = 0;

 private:
  friend class cHashSpace;
  cHashSpace* hashSpace = nullptr;
  // Why the hash space last refused the object (0 none), so that each refusal is logged once.
  uint8_t hashRefusal = 0;
};
