// The in-game interface as the entities use it: a widget (the parent of the text holders' screen
// texts) with a layout mode, 5 being the playing layout, and the crystal icons it flies from a
// point of the interface to the progress bar when a field loses its last layer; it says whether a
// cinematic is showing and whether the level has been won. Until the in-game interface of the game
// shell is built, it records the launches and keeps the mode and the two flags as they are set.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "gui/cInterfaceObject.h"

class ciImagePanel;

class cGameInterface : public cInterfaceObject {
 public:
  QV_POOLED("cGameInterface")

  static constexpr int32_t kModePlaying = 5;

  cGameInterface();
  ~cGameInterface() override;

  // (x, y) in interface units.
  void LaunchCrystalIcon(float x, float y);

  int32_t GetCrystalIconCount() const { return crystalIconCount; }
  float GetLastCrystalX() const { return lastCrystalX; }
  float GetLastCrystalY() const { return lastCrystalY; }

  void SetMode(int32_t newMode) { mode = newMode; }
  int32_t GetMode() const { return mode; }
  // Power-up animations play at their own speed during a cinematic, twice as fast otherwise.
  bool IsCinematic() const { return cinematic; }
  void SetCinematic(bool on) { cinematic = on; }
  bool IsLevelWon() const { return levelWon; }
  void SetLevelWon(bool won) { levelWon = won; }
  // The screen's fade overlay and the eight story pictures: hidden image panels of its own for now.
  static constexpr int32_t kStoryImageCount = 8;
  ciImagePanel* GetFadeOverlay() const { return fadeOverlay; }
  // Null outside 0-7.
  ciImagePanel* GetStoryImage(int32_t index) const;
  // Counted until the story operations are built.
  void SetStoryParticleFlow(int32_t flow, const cString& kindName, float rate, float x, float y, ARGB colour,
                            int32_t image);
  int32_t GetStoryParticleFlowCount() const { return storyParticleFlows; }

 private:
  int32_t crystalIconCount = 0;
  float lastCrystalX = 0.0f;
  float lastCrystalY = 0.0f;
  int32_t mode = 0;
  bool cinematic = false;
  bool levelWon = false;
  ciImagePanel* fadeOverlay = nullptr;  // owned
  ciImagePanel* storyImages[kStoryImageCount] = {};
  int32_t storyParticleFlows = 0;
};
