/*
 * Sorts objects into the sections of a layered grid by their world boxes. AddObject lets Choose
 * pick a level and cell range, then Place enters the object into the section of each cell,
 * creating sections and their ancestors through GetSection. UpdateObject repeats this for a placed
 * object only when its cells on its own level have changed. Objects and sections point at each
 * other, so objects must be taken out before sections are deleted. Related compares two ranges by
 * arithmetic alone, without the table.
 */
#include "scene/cHashSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cConsole.h"

namespace {

constexpr uint8_t kRefusedNotFinite = 1;
constexpr uint8_t kRefusedTooLarge = 2;

// floor, clamped; a NaN (0 x infinity on a level too fine for floats) reads as 0.
int32_t CellIndex(float v) {
  if (!(v == v)) return 0;
  const float f = std::floor(v);
  // Clamping comes before the cast because converting a float outside the int32_t range is
  // undefined.
  if (f <= -static_cast<float>(cHashSpace::kMaxCellIndex)) return -cHashSpace::kMaxCellIndex;
  if (f >= static_cast<float>(cHashSpace::kMaxCellIndex)) return cHashSpace::kMaxCellIndex;
  return static_cast<int32_t>(f);
}

// floor(v / 2) for negatives too.
int32_t HalfFloor(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

cHashSection::~cHashSection() {
  objects.byName.Free();
  objects.byKey.Free();
  children.byName.Free();
  children.byKey.Free();
}

cHashSpace::cHashSpace() {
  sections.SetBucketCount(kBucketCount);
  SetCellSize(cellSize);
}

void cHashSpace::SetCellSize(float size) {
  cellSize = size;
  for (int32_t level = 0; level < kScaledLevels; ++level) scales[level] = 1.0f / (cellSize * std::ldexp(1.0f, -level));
}

cHashSpace::~cHashSpace() {
  RemoveAllObjects();
  sections.DeleteAll();
}

void cHashSpace::RemoveAllObjects() {
  for (int32_t b = 0; b < sections.GetBucketCount(); ++b) {
    cSearchableArray* bucket = sections.GetBucket(b);
    if (!bucket) continue;
    for (int32_t i = 0; i < bucket->GetCount(); ++i) {
      cSearchableArray& objects = static_cast<cHashSection*>(bucket->Get(i))->objects;
      // RemoveObject takes the object out of all its sections, so this list shrinks on each pass,
      // and sections reached later may already be empty.
      while (objects.GetCount() > 0) {
        RemoveObject(static_cast<cBoundedObject*>(objects.Get(objects.GetCount() - 1)));
      }
    }
  }
}

void cHashSpace::FormatKey(char* out, int32_t size, int32_t level, int32_t x, int32_t y, int32_t z) {
  std::snprintf(out, static_cast<size_t>(size), "%d:%d,%d,%d", level, x, y, z);
}

cCellRange cHashSpace::CellRange(int32_t level, const cBox& box) const {
  cCellRange r;
  const float f = level >= 0 && level < kScaledLevels ? scales[level] : 1.0f / (cellSize * std::ldexp(1.0f, -level));
  // Both end cells count. With cellSize 100 on level 0, x from -50 to 120 gives cells -1 to 1,
  // three in all; on level 1 it gives -1 to 2, four.
  r.minX = CellIndex(box.min.x * f);
  r.maxX = CellIndex(box.max.x * f);
  r.minY = CellIndex(box.min.y * f);
  r.maxY = CellIndex(box.max.y * f);
  r.minZ = CellIndex(box.min.z * f);
  r.maxZ = CellIndex(box.max.z * f);
  const int64_t nx = static_cast<int64_t>(r.maxX) - r.minX + 1;
  const int64_t ny = static_cast<int64_t>(r.maxY) - r.minY + 1;
  const int64_t nz = static_cast<int64_t>(r.maxZ) - r.minZ + 1;
  if (nx <= 0 || ny <= 0 || nz <= 0) {
    r.cellCount = 0;  // an inverted box (a negative radius) covers no cell
  } else if (nx * ny > INT64_MAX / nz) {  // each factor is at most 2^21 + 1
    r.cellCount = INT64_MAX;
  } else {
    r.cellCount = nx * ny * nz;
  }
  r.level = level;
  return r;
}

cHashSection* cHashSpace::GetSection(int32_t level, int32_t x, int32_t y, int32_t z, bool create) {
  // The longest key is four 11-character numbers, three separators and the terminator, 48 bytes.
  char key[64];
  FormatKey(key, sizeof key, level, x, y, z);
  if (cHashObject* found = sections.Find(key)) return static_cast<cHashSection*>(found);
  if (!create) return nullptr;
  cHashSection* section = new cHashSection();
  if (!section) return nullptr;
  section->name = key;
  section->level = level;
  section->x = x;
  section->y = y;
  section->z = z;
  if (level > 0) {
    // Missing ancestors are created up to level 0: section 2:-3,0,5 gets the parent 1:-2,0,2,
    // whose parent is 0:-1,0,1. Rounding down for negatives keeps this in step with the shift in
    // Related.
    section->parent = GetSection(level - 1, HalfFloor(x), HalfFloor(y), HalfFloor(z), true);
    if (section->parent) section->parent->children.AddKeepName(section);
  }
  sections.Add(section);
  return section;
}

bool cHashSpace::Refuse(cBoundedObject* object, uint8_t reason, const char* why) {
  if (object->hashRefusal != reason) {
    object->hashRefusal = reason;
    ::Log(cString("Cannot add object '") + object->GetName() + "' to HashSpace. " + why, 2, cString(),
          "HashSpace");
  }
  return false;
}

int64_t cHashSpace::CountObjects(const cCellRange& range, int64_t limit) {
  int64_t sum = 0;
  for (int32_t x = range.minX; x <= range.maxX; ++x) {
    for (int32_t y = range.minY; y <= range.maxY; ++y) {
      for (int32_t z = range.minZ; z <= range.maxZ; ++z) {
        if (cHashSection* s = GetSection(range.level, x, y, z, false)) {
          sum += s->objects.GetCount();
          if (sum > limit) return sum;
        }
      }
    }
  }
  return sum;
}

bool cHashSpace::Choose(cBoundedObject* object, cCellRange& chosen) {
  const cBox& box = object->worldBox;
  if (!Finite(box.min) || !Finite(box.max)) return Refuse(object, kRefusedNotFinite, "Bounding box is not finite.");
  // With a cell size of 0, the longest edge of the first finite box to arrive becomes the cell
  // size.
  if (cellSize == 0.0f) {
    float edge = box.max.x - box.min.x;
    if (box.max.y - box.min.y > edge) edge = box.max.y - box.min.y;
    if (box.max.z - box.min.z > edge) edge = box.max.z - box.min.z;
    SetCellSize(edge);
  }
  int32_t level = 0;
  cCellRange a = CellRange(level, box);
  if (a.cellCount > kMaxLevelZeroCells) return Refuse(object, kRefusedTooLarge, "Bounding box covers too many cells.");
  for (;;) {
    const cCellRange b = CellRange(level + 1, box);
    // A finer level is ruled out only if it needs both more than maxCells and more than the
    // current level. With maxCells 8, a box on 8 cells that would need 27 one level down stays
    // where it is, however crowded.
    if (b.cellCount > object->maxCells && b.cellCount > a.cellCount) break;
    // The limit applies to the sum over the whole range. A point-sized box covers one cell on
    // every level, so this test alone ends its descent, at the first level with room.
    if (CountObjects(a, maxObjectsPerSection) <= maxObjectsPerSection) break;
    ++level;
    a = b;
  }
  chosen = a;
  return true;
}

void cHashSpace::Place(cBoundedObject* object, const cCellRange& a) {
  for (int32_t x = a.minX; x <= a.maxX; ++x) {
    for (int32_t y = a.minY; y <= a.maxY; ++y) {
      for (int32_t z = a.minZ; z <= a.maxZ; ++z) {
        cHashSection* section = GetSection(a.level, x, y, z, true);
        if (!section) continue;
        section->objects.AddKeepName(object);
        object->sections.AddKeepName(section);
      }
    }
  }
  object->cellRange = a;
  if (object->sections.GetCount() > 0) {
    object->hashSpace = this;
    object->hashRefusal = 0;
  }
}

bool cHashSpace::Related(const cCellRange& a, const cCellRange& b) {
  const cCellRange& coarse = a.level <= b.level ? a : b;
  const cCellRange& fine = a.level <= b.level ? b : a;
  // The ancestor of fine cell i, d levels up, is floor(i / 2^d); 62 keeps the shift defined and
  // already reduces every clamped index to 0 or -1.
  const int64_t d = std::min<int64_t>(static_cast<int64_t>(fine.level) - coarse.level, 62);
  // Shifting right rounds down, as HalfFloor does: -3 >> 1 is -2. Fine cells 3 to 4, two levels
  // down, map to coarse cells 0 to 1 and so meet a coarse range of 0 to 0; cells 5 to 6 map to 1
  // and miss it.
  auto up = [d](int32_t i) { return static_cast<int64_t>(i) >> d; };
  return up(fine.minX) <= coarse.maxX && coarse.minX <= up(fine.maxX) && up(fine.minY) <= coarse.maxY &&
         coarse.minY <= up(fine.maxY) && up(fine.minZ) <= coarse.maxZ && coarse.minZ <= up(fine.maxZ);
}

void cHashSpace::AddObject(cBoundedObject* object) {
  if (!object) return;
  if (object->sections.GetCount() > 0) {
    ::Log("Object already added to HashSpace.", 2, cString(), "HashSpace");
    return;
  }
  cCellRange a;
  if (Choose(object, a)) Place(object, a);
}

void cHashSpace::LeaveSections(cBoundedObject* object) {
  // Walks from the back so that RemoveAt shifts no entry still to be visited. hashSpace and
  // cellRange are left to the caller.
  for (int32_t i = object->sections.GetCount() - 1; i >= 0; --i) {
    static_cast<cHashSection*>(object->sections.Get(i))->objects.Remove(object);
    object->sections.byName.RemoveAt(i);
  }
  object->sections.Clear();
}

void cHashSpace::RemoveObject(cBoundedObject* object) {
  if (!object || (object->hashSpace && object->hashSpace != this)) return;
  LeaveSections(object);
  object->cellRange.level = 0;
  object->hashSpace = nullptr;
}

void cHashSpace::UpdateObject(cBoundedObject* object) {
  if (!object || (object->hashSpace && object->hashSpace != this)) return;
  if (object->sections.GetCount() == 0) {
    AddObject(object);
    return;
  }
  // The comparison is made on the current level, so moves inside the same cells cost no section
  // work, and crowding alone triggers no re-hash.
  const cCellRange now = CellRange(object->cellRange.level, object->worldBox);
  if (now.SameCells(object->cellRange)) return;
  // RemoveObject then AddObject.
  LeaveSections(object);
  object->cellRange.level = 0;
  cCellRange a;
  // The object has to be out of its sections by now, or CountObjects would count it against
  // itself.
  if (Choose(object, a)) {
    Place(object, a);
  } else {
    object->hashSpace = nullptr;
  }
}

void cHashSpace::Clear() {
  RemoveAllObjects();
  sections.DeleteAll();
  sections.SetBucketCount(kBucketCount);
}
