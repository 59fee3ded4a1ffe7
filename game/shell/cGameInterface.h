// The in-game interface as the entities use it: a widget (the parent of the text holders' screen
// texts) with a layout mode, 5 being the playing layout, and the crystal icons it flies from a
// point of the interface to the progress bar when a field loses its last layer. Until the in-game
// interface of the game shell is built, it only records the launches and keeps the mode it is
// given.
#pragma once
#include <cstdint>

#include "gui/cInterfaceObject.h"

class cGameInterface : public cInterfaceObject {
 public:
  QV_POOLED("cGameInterface")

  static constexpr int32_t kModePlaying = 5;

  cGameInterface();

  // (x, y) in interface units.
  void LaunchCrystalIcon(float x, float y);

  int32_t GetCrystalIconCount() const { return crystalIconCount; }
  float GetLastCrystalX() const { return lastCrystalX; }
  float GetLastCrystalY() const { return lastCrystalY; }

  void SetMode(int32_t newMode) { mode = newMode; }
  int32_t GetMode() const { return mode; }

 private:
  int32_t crystalIconCount = 0;
  float lastCrystalX = 0.0f;
  float lastCrystalY = 0.0f;
  int32_t mode = 0;
};
