#include "game/shell/cGameInterface.h"

void cGameInterface::Update(float stepDt, float frameDt) {
  // A load lays the HUD out on the job thread meanwhile.
  if (IsFrameUpdateHeld()) return;
  if (modeTimer > 0.0f) {
    modeTimer -= frameDt;
    if (modeTimer <= 0.0f) {
      modeTimer = 0.0f;
      SetMode(nextMode);
    }
  }
  if (announceCooldown != 0.0f) {
    announceCooldown -= stepDt;
    if (announceCooldown < 0.0f) announceCooldown = 0.0f;
  }
  cInterfaceObject::Update(stepDt, frameDt);
}
