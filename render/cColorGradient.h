// Colour gradients: a float key mapped to an ARGB colour by linear interpolation between key
// points kept in ascending key order. Particle systems colour their particles over life with one;
// the fractal terrain colours heights with one. Scripts fill it while it is the current module:
//   clear
//   addcolor 0.0 FF000000
//   addcolor 1.0 FFFFFFFF      // GetColor(0.5) == 0xFF7F7F7F
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "core/cModule.h"

struct cGradientPoint {
  float key;
  ARGB color;
};

class cColorGradient : public cModule {
 public:
  QV_POOLED("cColorGradient")

  enum { kCmdClear = 1, kCmdAddColor = 2 };

  cColorGradient();
  ~cColorGradient() override;

  void ExecuteCommand(cCommand* command) override;
  void RegisterCommands();

  // -1 without points; otherwise the index of an equal key, or the insertion place (count when
  // the key lies above every key).
  int32_t Find(float key) const;
  // A key already present gets the new colour.
  void AddColor(float key, ARGB color);
  // 0 without points; below the first key the first colour, above the last the last colour.
  ARGB GetColor(float key) const;
  void Clear() { points_.count = 0; }

  const cArray<cGradientPoint>& GetPoints() const { return points_; }

 private:
  cArray<cGradientPoint> points_;
};
