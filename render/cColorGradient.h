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
#include "render/cCharacteristic.h"

struct cGradientPoint {
  float key;
  ARGB color;
  float channels[4];  // the colour's bytes as floats, alpha first: GetColor blends these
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
  // Inline: particle systems ask once per particle and frame.
  ARGB GetColor(float key) const;
  void Clear() {
    points_.count = 0;
    ordered_ = true;
  }

  const cArray<cGradientPoint>& GetPoints() const { return points_; }

 private:
  cArray<cGradientPoint> points_;
  // No key added since the last Clear was NaN (as in cCharacteristic).
  bool ordered_ = true;
};

inline ARGB cColorGradient::GetColor(float key) const {
  const int32_t count = points_.count;
  if (count <= 0) return 0;
  const int32_t i = ordered_ ? FindOrderedCurveKey(points_, key) : Find(key);
  if (i >= count) return points_.items[count - 1].color;
  if (i <= 0) return points_.items[0].color;
  const cGradientPoint& a = points_.items[i - 1];
  const cGradientPoint& b = points_.items[i];
  const float t = (key - a.key) / (b.key - a.key);
  const float s = 1.0f - t;
  // Keys are finite and sorted, so t lies in [0, 1]; the clamp only guards the conversion.
  auto channel = [&](int c) {
    float v = s * a.channels[c] + t * b.channels[c];
    v = v >= 0.0f ? v : 0.0f;
    v = v > 255.0f ? 255.0f : v;
    return static_cast<ARGB>(static_cast<int32_t>(v));
  };
  return channel(0) << 24 | channel(1) << 16 | channel(2) << 8 | channel(3);
}
