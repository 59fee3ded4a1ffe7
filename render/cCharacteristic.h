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
  // 0 without points; clamped to the first and last value outside the keys.
  float GetValue(float key) const;
  void Clear() { points_.count = 0; }

  const cArray<cCurvePoint>& GetPoints() const { return points_; }

 private:
  cArray<cCurvePoint> points_;
};
