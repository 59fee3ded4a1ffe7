#include "game/shell/cGameInterface.h"

#include "gui/ciImagePanel.h"

cGameInterface::cGameInterface() {
  SetType("GAMEINTERFACE");
  SetName("GameInterface");
  // Kept apart from the interface's children (the screen texts of the text holders) until the
  // interface shows them.
  fadeOverlay = new ciImagePanel;
  if (fadeOverlay) fadeOverlay->SetHidden(true);
  for (ciImagePanel*& image : storyImages) {
    image = new ciImagePanel;
    if (image) image->SetHidden(true);
  }
}

cGameInterface::~cGameInterface() {
  delete fadeOverlay;
  for (ciImagePanel* image : storyImages) delete image;
}

ciImagePanel* cGameInterface::GetStoryImage(int32_t index) const {
  return index >= 0 && index < kStoryImageCount ? storyImages[index] : nullptr;
}

void cGameInterface::SetStoryParticleFlow(int32_t flow, const cString& kindName, float rate, float x, float y,
                                          ARGB colour, int32_t image) {
  ++storyParticleFlows;
}

void cGameInterface::OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) {
  events.Add({event, userId, a, b});
}

void cGameInterface::LaunchCrystalIcon(float x, float y) {
  ++crystalIconCount;
  lastCrystalX = x;
  lastCrystalY = y;
}
