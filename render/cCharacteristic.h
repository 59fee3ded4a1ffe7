// Value curves: a float key mapped to a float value by linear interpolation between key points
// kept in ascending key order (a particle's size over its life, the terrain's light modulation).
// Scripts fill it while it is the current module:
//   clear
//   addvalue 0.0 1.0
//   addvalue 1.0 3.0           // GetValue(0.5) == 2.0
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "core/cModule.h"

// The search both curve kinds (values here, colours in cColorGradient) use: the index of a point
// with this key, else the index it would be inserted at; -1 without points. An unordered
// comparison (NaN) stops at the middle point.
template <class Point>
int32_t FindCurveKey(const cArray<Point>& points, float key) {
  if (points.count <= 0) return -1;
  int32_t lo = 0;
  int32_t hi = points.count - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    if (key > points.items[mid].key) {
      lo = mid + 1;
    } else if (key < points.items[mid].key) {
      hi = mid - 1;
    } else {
      return mid;
    }
  }
  return lo;
}

// Curves of up to this many points are searched by counting instead of halving.
constexpr int32_t kCountedCurvePoints = 8;

// FindCurveKey's answer for points whose keys strictly ascend (none is NaN). For such points and
// a key that is a number, that answer is the number of keys below the key (an equal key is at
// that index), and counting them needs no branch on the key: particles ask at random places
// along the curve, where halving mispredicts about once a level.
template <class Point>
int32_t FindOrderedCurveKey(const cArray<Point>& points, float key) {
  const int32_t count = points.count;
  if (count <= 0 || count > kCountedCurvePoints || !(key == key)) return FindCurveKey(points, key);
  int32_t below = 0;
  for (int32_t i = 0; i < count; ++i) below += points.items[i].key < key ? 1 : 0;
  return below;
}

struct cCurvePoint {
  float key;
  float value;
};

class cCharacteristic : public cModule {
 public:
  QV_POOLED("cCharacteristic")

  enum { kCmdClear = 1, kCmdAddValue = 2 };

  cCharacteristic();
  ~cCharacteristic() override;

  void ExecuteCommand(cCommand* command) override;
  void RegisterCommands();

  // As cColorGradient::Find.
  int32_t Find(float key) const;
  void AddValue(float key, float value);
  // 0 without points; clamped to the first and last value outside the keys. Inline: particle
  // systems ask once per particle and frame.
  float GetValue(float key) const;
  void Clear() {
    points_.count = 0;
    ordered_ = true;
  }

  const cArray<cCurvePoint>& GetPoints() const { return points_; }

 private:
  cArray<cCurvePoint> points_;
  // No key added since the last Clear was NaN, so the keys strictly ascend: Find gives every
  // other key its place, and an equal key replaces.
  bool ordered_ = true;
};

inline float cCharacteristic::GetValue(float key) const {
  const int32_t count = points_.count;
  if (count <= 0) return 0.0f;
  const int32_t i = ordered_ ? FindOrderedCurveKey(points_, key) : Find(key);
  if (i >= count) return points_.items[count - 1].value;
  if (i <= 0) return points_.items[0].value;
  const cCurvePoint& a = points_.items[i - 1];
  const cCurvePoint& b = points_.items[i];
  const float t = (key - a.key) / (b.key - a.key);
  return (1.0f - t) * a.value + t * b.value;
}
