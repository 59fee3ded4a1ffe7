// Weather, light, the tokens' shine, the task blinking, the popups and the special levels' effects.
#include "game/world/cLevel.h"

void cLevel::StepShine(float) {}

void cLevel::StepPopups(float) {}

void cLevel::StepTaskBlink(float) {}

void cLevel::StepLightAndWeather(float dt) {
  if (lightBlendTime != 0.0f || rainTimer != 0.0f) {
    if (lightBlendTime != 0.0f) {
      lightBlendElapsed += dt;
      if (lightBlendElapsed > lightBlendTime) {
        lightFrom = lightTo;
        lightBlendElapsed = lightBlendTime = 0.0f;
      }
    }
    BlendLight();
  }
}

void cLevel::StepLevelEffects(float) {}
