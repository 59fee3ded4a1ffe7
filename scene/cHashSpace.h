// The physics broad phase: a hierarchical spatial hash of cubic cells. A level-0 cell has the edge
// cellSize; every level down halves it. Cell (level, x, y, z) covers [x, x + 1) x s on each axis
// with s = cellSize x 0.5^level, and its parent is (level - 1, floor(x / 2), ...). Each occupied
// cell is a cHashSection, named by its key "level:x,y,z", in a hash table.
//
// An object goes to the coarsest level whose cells are not crowded (at most maxObjectsPerSection
// objects already there), but never to a finer level that would need more than its maxCells
// cells and more than the coarser level needs. Objects sharing a section, or sitting in an
// ancestor or descendant section of one of theirs, are neighbours; the contact search visits
// only neighbours. Every cell of an object's range is one of its sections and sections live
// until Clear, so that relation is read off the two cell ranges (Related) rather than kept in
// lists that a re-hash of a crowded level-0 object would rewrite by the hundred. An object is
// re-hashed only when its cell range changes.
//
// Extremes stay out: a box that is not finite, or one needing more than kMaxLevelZeroCells cells
// on level 0, is not inserted (logged once per object until it is inserted again); cell indices
// are clamped to +-kMaxCellIndex.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cSearchableArray.h"
#include "scene/cBoundedObject.h"

class cHashSection : public cHashObject {
 public:
  QV_POOLED("cHashSpace")

  cHashSection() = default;
  ~cHashSection() override;

  int32_t level = 0, x = 0, y = 0, z = 0;
  cSearchableArray objects;  // of cBoundedObject*, by name
  cHashSection* parent = nullptr;
  cSearchableArray children;  // of cHashSection*, by key
};

class cHashSpace {
 public:
  QV_POOLED("cHashSpace")

  static constexpr int32_t kBucketCount = 1024;
  static constexpr int32_t kMaxCellIndex = 1 << 20;
  // A mouse ray of about 1,000 units needs 11 x 11 x 11 level-0 cells.
  static constexpr int64_t kMaxLevelZeroCells = 32768;

  cHashSpace();
  cHashSpace(const cHashSpace&) = delete;
  cHashSpace& operator=(const cHashSpace&) = delete;
  // Takes every object out and deletes every section.
  ~cHashSpace();

  void AddObject(cBoundedObject* object);
  void RemoveObject(cBoundedObject* object);
  // Re-hashes the object when its cells on its level changed; inserts one that is out (refused
  // before, or never added).
  void UpdateObject(cBoundedObject* object);
  cHashSection* GetSection(int32_t level, int32_t x, int32_t y, int32_t z, bool create);
  // Takes every object out, deletes every section and resets the table to kBucketCount buckets.
  void Clear();

  cCellRange CellRange(int32_t level, const cBox& box) const;
  // The objects hashed with these ranges are neighbours: on the coarser one's level, the finer
  // range's ancestors meet the coarser range on every axis.
  static bool Related(const cCellRange& a, const cCellRange& b);
  static void FormatKey(char* out, int32_t size, int32_t level, int32_t x, int32_t y, int32_t z);

  float GetCellSize() const { return cellSize; }
  void SetCellSize(float size);
  int32_t GetMaxObjectsPerSection() const { return maxObjectsPerSection; }
  void SetMaxObjectsPerSection(int32_t n) { maxObjectsPerSection = n; }
  int32_t GetSectionCount() const { return sections.GetObjectCount(); }
  cHashSection* FindSection(int32_t level, int32_t x, int32_t y, int32_t z) {
    return GetSection(level, x, y, z, false);
  }

 private:
  // Logs a refusal once; answers false.
  bool Refuse(cBoundedObject* object, uint8_t reason, const char* why);
  void RemoveAllObjects();
  // Objects already in the existing sections of the range (an object in several counts several
  // times), stopping early once the count passes limit.
  int64_t CountObjects(const cCellRange& range, int64_t limit);
  // The level and cells for the object, which is in no section; false when it is refused.
  bool Choose(cBoundedObject* object, cCellRange& chosen);
  // Enters the object into the sections of the range.
  void Place(cBoundedObject* object, const cCellRange& range);
  void LeaveSections(cBoundedObject* object);

  float cellSize = 100.0f;
  // 1 / (cellSize x 0.5^level) for the first levels: every re-hash check needs one.
  static constexpr int32_t kScaledLevels = 16;
  float scales[kScaledLevels] = {};
  cHashTable sections;
  int32_t maxObjectsPerSection = 128;
};
