// The in-game interface as the world and the entities use it: a widget of the root interface (the
// parent of the text holders' screen texts) whose events reach the world first, with a layout
// mode (1 level start, 2 intro, 5 play, 9 level end, 8 off after an end), the cinematic and
// level-won flags, the hint title shown for the hovered widget, the story pictures that a new
// world resets, and the crystal icons it flies from a point of the interface to the progress bar
// when a field loses its last layer; the screen's fade overlay, the eight story images and the
// three power-up slots. Until the in-game interface of the game shell is built it keeps these as
// they are set, runs the timed modes (1 for 2 s, then 2 for 1 s, then 5; 9 for 6.5 s, then 8),
// keeps the overlay and the images as hidden image panels and records what it is asked: the
// launches, the resets, the hidden story pictures, the events the world passes on and the story
// and effect calls of the level's script (one line each: the call's name and its values).
#pragma once
#include <cstdint>

#include <string>
#include <vector>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cString.h"
#include "core/cEventHandler.h"
#include "gui/cInterfaceObject.h"

class ciImagePanel;

class cGameInterface : public cInterfaceObject, public cEventHandler {
 public:
  QV_POOLED("cGameInterface")

  static constexpr int32_t kModeOff = 0;
  static constexpr int32_t kModeLevelStart = 1;
  static constexpr int32_t kModeIntro = 2;
  static constexpr int32_t kModePlaying = 5;
  static constexpr int32_t kModeAfterEnd = 8;
  static constexpr int32_t kModeLevelEnd = 9;
  static constexpr int32_t kStoryImageCount = 8;
  static constexpr int32_t kStoryGlowCount = 10;
  static constexpr int32_t kPowerUpSlotCount = 3;

  // An event as the world passed it on.
  struct Event {
    int32_t event;
    int32_t userId;
    float a;
    float b;
  };

  cGameInterface();
  ~cGameInterface() override;

  // The interface's own handling of its widgets' events (those the world does not keep).
  void OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) override;

  // (x, y) in interface units.
  void LaunchCrystalIcon(float x, float y);

  int32_t GetCrystalIconCount() const { return crystalIconCount; }
  float GetLastCrystalX() const { return lastCrystalX; }
  float GetLastCrystalY() const { return lastCrystalY; }

  // The timed modes move on by the frame time.
  void Update(float stepDt, float frameDt) override;
  // Modes 1, 2 and 9 start their timers; other values are stored without one.
  void SetMode(int32_t newMode);
  int32_t GetMode() const { return mode; }
  // Power-up animations play at their own speed during a cinematic, twice as fast otherwise.
  bool IsCinematic() const { return cinematic; }
  void SetCinematic(bool on) { cinematic = on; }
  bool IsLevelWon() const { return levelWon; }
  void SetLevelWon(bool won) { levelWon = won; }
  const cString& GetHintTitle() const { return hintTitle; }
  void SetHintTitle(const cString& title) { hintTitle = title; }
  // The story pictures back to none, their glows and flows cleared.
  void ResetStory() { ++storyResets; }
  void HideFirstStoryPicture() { ++storyPictureHides; }

  // Null outside 0-7.
  ciImagePanel* GetStoryImage(int32_t index) const;
  ciImagePanel* GetFadeOverlay() const { return fadeOverlay; }
  // Recorded until the story and effect operations are built.
  void SetCinematicMode(bool on, bool instant);
  void ShowTalk(const cString& textId);
  void ShowProgressBar(bool on);
  void SetStoryParticleFlow(int32_t flow, const cString& kindName, float rate, float x, float y, ARGB colour,
                            int32_t image);
  void SetStoryGlow(int32_t glow, int32_t kindIndex, float x, float y, float size, float speed, ARGB colour,
                    float fadeTime, const cString& texture);
  void FadeOutStoryGlow(int32_t glow, float time);
  int32_t GetStoryParticleFlowCount() const { return storyParticleFlows; }
  const std::vector<std::string>& GetCalls() const { return calls; }
  void ClearCalls() { calls.clear(); }

  int32_t GetStoryResetCount() const { return storyResets; }
  int32_t GetStoryPictureHideCount() const { return storyPictureHides; }
  const cArray<Event>& GetEvents() const { return events; }

  // ---- The power-up slots and flights the board uses (recorded until the interface is built) ----
  // A flight to a slot or a vial as it was asked for.
  struct Flight {
    int32_t slot;  // the power-up slot, or the vial
    std::string picture;
    float x;
    float y;
    ARGB colour;
    float delay;
  };
  // Slots 0-2; -1 empty. Other slots are ignored and read -1.
  void SetPowerUpSlot(int32_t slot, int32_t kind) {
    if (slot >= 0 && slot < kPowerUpSlotCount) powerUpSlots[slot] = kind;
  }
  int32_t GetPowerUpSlot(int32_t slot) const {
    return slot >= 0 && slot < kPowerUpSlotCount ? powerUpSlots[slot] : -1;
  }
  int32_t GetSelectedPowerUpSlot() const { return selectedPowerUpSlot; }
  void SetSelectedPowerUpSlot(int32_t slot) { selectedPowerUpSlot = slot; }
  // The selected slot empties and nothing stays selected.
  void ConsumeSelectedPowerUp() {
    SetPowerUpSlot(selectedPowerUpSlot, -1);
    selectedPowerUpSlot = -1;
  }
  float GetAnnounceCooldown() const { return announceCooldown; }
  void SetAnnounceCooldown(float seconds) { announceCooldown = seconds; }
  // Where the target cursor stands, in interface units.
  const cVector3& GetTargetPosition() const { return targetPosition; }
  void SetTargetPosition(const cVector3& p) { targetPosition = p; }
  // A power-up of that kind and grade earned at (x, y): the first free slot takes it (its
  // picture's flight recorded), the message shows unless an announcement is cooling down, the
  // announcer speaks. The slot, or -1 with every slot taken.
  int32_t AnnouncePowerUp(int32_t kind, int32_t grade, float x, float y);
  // An orb of that colour from (x, y) to vial 0 or 1 after extraTime seconds (recorded).
  void LaunchVialOrb(float x, float y, ARGB colour, int32_t vial, float extraTime) {
    vialOrbs.push_back({vial, std::string(), x, y, colour, extraTime});
  }
  // The player's mana as the bar shows it: the level's mana until a test sets it.
  float GetDisplayedMana() const;
  void SetDisplayedMana(float mana) {
    displayedMana = mana;
    displayedManaSet = true;
  }
  // Nothing selected; the level's target mode and power-up kind back to 0 (recorded).
  void CancelTargeting();
  const std::vector<Flight>& GetPowerUpFlights() const { return powerUpFlights; }
  const std::vector<Flight>& GetVialOrbs() const { return vialOrbs; }

 private:
  int32_t powerUpSlots[kPowerUpSlotCount] = {-1, -1, -1};
  int32_t selectedPowerUpSlot = -1;
  float announceCooldown = 0.0f;
  cVector3 targetPosition;
  std::vector<Flight> powerUpFlights;
  std::vector<Flight> vialOrbs;
  float displayedMana = 0.0f;
  bool displayedManaSet = false;
  // ---- end of the power-up slots ----

  int32_t crystalIconCount = 0;
  float lastCrystalX = 0.0f;
  float lastCrystalY = 0.0f;
  int32_t mode = kModeOff;
  bool cinematic = false;
  bool levelWon = false;
  cString hintTitle;
  int32_t storyResets = 0;
  int32_t storyPictureHides = 0;
  cArray<Event> events;
  float modeTimer = 0.0f;
  // Owned, and kept apart from the interface's children (the screen texts of the text holders)
  // until the interface shows them.
  ciImagePanel* fadeOverlay = nullptr;
  ciImagePanel* storyImages[kStoryImageCount] = {};
  int32_t storyParticleFlows = 0;
  std::vector<std::string> calls;
};
