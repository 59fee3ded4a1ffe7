#include "game/shell/cGameInterface.h"

#include "game/shell/cGame.h"
#include "game/world/cGameWorld.h"

void cGameInterface::Update(float stepDt, float frameDt) {
  // A load lays the HUD out on the job thread meanwhile.
  if (IsFrameUpdateHeld()) return;
  cGameWorld* world = cGame::CurrentWorld();
  // A scheduled mode change waits while the world is paused.
  if (modeTimer > 0.0f && !(world && world->IsPaused())) {
    modeTimer -= stepDt;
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
