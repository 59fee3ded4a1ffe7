#include "game/shell/cGameInterface.h"

#include <cstdio>

#include "gui/ciImagePanel.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "render/cRenderer.h"

#include <cstring>
#include <string>

namespace {

std::string Number(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string Hex(ARGB colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", colour);
  return text;
}

}  // namespace

cGameInterface::cGameInterface() {
  SetType("GAMEINTERFACE");
  SetName("GameInterface");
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

void cGameInterface::Reset() {
  SetMode(kModeOff);
  ResetStory();
}

void cGameInterface::ResetStory() { ++storyResets; }

void cGameInterface::HideFirstStoryPicture() {
  if (storyImages[0]) storyImages[0]->SetHidden(true);
}

void cGameInterface::FadeScreen(ARGB colour, float time) {
  if (fadeOverlay) fadeOverlay->FadeTo(colour, time);
}

void cGameInterface::ConsumeSelectedPowerUp() {
  if (selectedPowerUpSlot >= 0 && selectedPowerUpSlot < kPowerUpSlotCount) powerUpSlots[selectedPowerUpSlot] = -1;
  selectedPowerUpSlot = -1;
}

void cGameInterface::SetPowerUpSlot(int32_t slot, int32_t kind) {
  if (slot >= 0 && slot < kPowerUpSlotCount) powerUpSlots[slot] = kind;
}

void cGameInterface::LaunchVialOrb(float x, float y, ARGB colour, int32_t vial, float extraTime) {
  vialOrbRecords.push_back({vial, std::string(), x, y, colour, extraTime});
}

cString cGameInterface::FormatGroupedNumber(int32_t value) { return cString::FromInt(value); }

void cGameInterface::SetMode(int32_t newMode) {
  mode = newMode;
  modeTimer = newMode == kModeLevelStart ? 2.0f : newMode == kModeIntro ? 1.0f : newMode == kModeLevelEnd ? 6.5f : 0.0f;
  nextMode = newMode == kModeLevelStart ? kModeIntro : newMode == kModeIntro ? kModePlaying : kModeAfterEnd;
}

void cGameInterface::LaunchCrystalIcon(float x, float y) {
  ++crystalIconCount;
  lastCrystalX = x;
  lastCrystalY = y;
}

int32_t cGameInterface::AnnouncePowerUp(int32_t kind, int32_t grade, float x, float y) {
  int32_t slot = 0;
  while (slot < kPowerUpSlotCount && powerUpSlots[slot] != -1) ++slot;
  if (slot == kPowerUpSlotCount) return -1;
  cGame* game = cGame::GetGame();
  ceToken* prototype = game && kind >= 0 && kind < game->GetTokenKindCount() ? game->GetTokenKind(kind) : nullptr;
  const cString powerUp = prototype ? prototype->GetStringProperty("PowerUp") : cString();
  cString picture = powerUp;
  picture.ToLower();
  picture = cString("tokens/") + picture + "_" + cString::FromInt(grade, 2);
  powerUpFlights.push_back({slot, picture.CStr(), x, y, 0xFFC0C0C0u, 0.0f});
  powerUpSlots[slot] = kind;
  // The message: the power-up's name in place of the format's first conversion.
  const cString format = cInterpreter::GetText("TASK_SPELLC");
  const char* f = format.CStr();
  const char* conversion = std::strchr(f, '%');
  cString message;
  if (conversion) {
    const char* rest = conversion + 1;
    if (*rest) ++rest;
    message = cString(std::string(f, conversion).c_str()) + cInterpreter::GetText(powerUp) + rest;
  } else {
    message = format;
  }
  message = message + " " + cInterpreter::GetText("TASK_SPELL");
  cGameWorld* world = game ? game->GetWorld() : nullptr;
  if (world && announceCooldown == 0.0f) {
    if (auto* holder = dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER"))) {
      const cRenderer* renderer = GetRenderer();
      const int32_t w = renderer ? renderer->GetVirtualWidth() : 1920;
      holder->SetText(false, 6, 1.0f, 3.0f, 2.0f, cVector3(static_cast<float>(w / 2 - 800), 568.0f, 0.0f), message,
                      64.0f, 0xFFFFFFFFu, 0xCFFFFFC0u);
    }
    announceCooldown = 4.0f;
  }
  if (cSoundManager* sound = cSoundManager::GetInstance()) sound->PlaySound("sfx/announcer_powerup", 0.7f, 0.0f, 1.0f, false);
  return slot;
}

ciImagePanel* cGameInterface::GetStoryImage(int32_t index) const {
  return index >= 0 && index < kStoryImageCount ? storyImages[index] : nullptr;
}

void cGameInterface::SetCinematicMode(bool on, bool instant) {
  cinematic = on;
  calls.push_back(std::string("SetCinematicMode ") + (on ? "1" : "0") + (instant ? " 1" : " 0"));
}

void cGameInterface::ShowTalk(const cString& textId) { calls.push_back(std::string("ShowTalk ") + textId.CStr()); }

void cGameInterface::ShowProgressBar(bool on) { calls.push_back(std::string("ShowProgressBar ") + (on ? "1" : "0")); }

void cGameInterface::SetStoryParticleFlow(int32_t flow, const cString& kind, float rate, float x, float y,
                                          ARGB colour, int32_t image) {
  const cString& kindName = kind;
  ++storyParticleFlowCount;
  if (flow < 0 || flow >= kStoryGlowCount || image < 0 || image >= kStoryImageCount) return;
  calls.push_back("SetStoryParticleFlow " + std::to_string(flow) + " " + kindName.CStr() + " " + Number(rate) + " " +
                  Number(x) + " " + Number(y) + " " + Hex(colour) + " " + std::to_string(image));
}

void cGameInterface::SetStoryGlow(int32_t glow, int32_t kindIndex, float x, float y, float size, float speed,
                                  ARGB colour, float fadeTime, const cString& texture) {
  if (glow < 0 || glow >= kStoryGlowCount) return;
  calls.push_back("SetStoryGlow " + std::to_string(glow) + " " + std::to_string(kindIndex) + " " + Number(x) + " " +
                  Number(y) + " " + Number(size) + " " + Number(speed) + " " + Hex(colour) + " " + Number(fadeTime) +
                  " " + texture.CStr());
}

void cGameInterface::FadeOutStoryGlow(int32_t glow) {
  if (glow < 0 || glow >= kStoryGlowCount) return;
  calls.push_back("FadeOutStoryGlow " + std::to_string(glow) + " 0.5");
}

void cGameInterface::CancelTargeting() {
  calls.push_back("CancelTargeting");
  selectedPowerUpSlot = -1;
  if (cLevel* level = cGame::CurrentLevel()) level->SetTargetMode(0, 0);
}
