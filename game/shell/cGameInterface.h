// The in-game interface as the board's entities use it: it flies a crystal icon from a point of
// the interface to the progress bar when a field loses its last layer. Until the in-game interface
// of the game shell is built, it only records the launches.
#pragma once
#include <cstdint>

#include "base/cSortable.h"

class cGameInterface {
 public:
  QV_POOLED("cGameInterface")

  // (x, y) in interface units.
  void LaunchCrystalIcon(float x, float y);

  int32_t GetCrystalIconCount() const { return crystalIconCount; }
  float GetLastCrystalX() const { return lastCrystalX; }
  float GetLastCrystalY() const { return lastCrystalY; }

 private:
  int32_t crystalIconCount = 0;
  float lastCrystalX = 0.0f;
  float lastCrystalY = 0.0f;
};
