#include "game/shell/cGameInterface.h"

void cGameInterface::LaunchCrystalIcon(float x, float y) {
  ++crystalIconCount;
  lastCrystalX = x;
  lastCrystalY = y;
}
