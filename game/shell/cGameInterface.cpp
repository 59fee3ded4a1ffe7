#include "game/shell/cGameInterface.h"

cGameInterface::cGameInterface() {
  SetType("GAMEINTERFACE");
  SetName("GameInterface");
}

void cGameInterface::LaunchCrystalIcon(float x, float y) {
  ++crystalIconCount;
  lastCrystalX = x;
  lastCrystalY = y;
}
