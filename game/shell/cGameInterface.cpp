#include "game/shell/cGameInterface.h"

#include "gui/ciImagePanel.h"

cGameInterface::cGameInterface() {
  SetType("GAMEINTERFACE");
  SetName("GameInterface");
  fadeOverlay = new ciImagePanel;
  if (fadeOverlay) {
    fadeOverlay->AttachTo(this, "FadeOverlay");
    fadeOverlay->SetHidden(true);
  }
  for (int32_t i = 0; i < kStoryImageCount; ++i) {
    storyImages[i] = new ciImagePanel;
    if (!storyImages[i]) continue;
    storyImages[i]->AttachTo(this, cString("StoryImage") + cString::FromInt(i));
    storyImages[i]->SetHidden(true);
  }
}

ciImagePanel* cGameInterface::GetStoryImage(int32_t index) const {
  return index >= 0 && index < kStoryImageCount ? storyImages[index] : nullptr;
}

void cGameInterface::SetStoryParticleFlow(int32_t flow, const cString& kindName, float rate, float x, float y,
                                          ARGB colour, int32_t image) {
  ++storyParticleFlows;
}

void cGameInterface::LaunchCrystalIcon(float x, float y) {
  ++crystalIconCount;
  lastCrystalX = x;
  lastCrystalY = y;
}
