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
