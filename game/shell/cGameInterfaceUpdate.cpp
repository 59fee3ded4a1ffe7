#include "game/shell/cGameInterface.h"

#include "gui/ciImagePanel.h"

void cGameInterface::Update(float stepDt, float frameDt) {
  if (IsFrameUpdateHeld()) return;
  if (modeTimer > 0.0f) {
    modeTimer -= frameDt;
    if (modeTimer <= 0.0f) {
      modeTimer = 0.0f;
      SetMode(nextMode);
    }
  }
  // The overlay and the story images are not children: their fades step here.
  if (fadeOverlay) fadeOverlay->Update(stepDt, frameDt);
  for (ciImagePanel* image : storyImages) {
    if (image) image->Update(stepDt, frameDt);
  }
  cInterfaceObject::Update(stepDt, frameDt);
}
