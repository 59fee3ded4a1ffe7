// The in-game interface's events: a power-up named while the pointer rests on its slot, the
// story's skip button, and a slot's power-up selected for a target, cancelled or used at once.
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"

namespace {

// Kinds 0 (fireball), 3 and 5 wait for the player to choose a cell; the others act at once.
bool NeedsTarget(int32_t kind) { return kind == 0 || kind == 3 || kind == 5; }
constexpr int32_t kGreyKind = 6;

}  // namespace

void cGameInterface::OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void*) {
  // The record of what the world passed on, which the world's tests read.
  events.Add({event, userId, a, b});
  // Only the HUD's own widgets are acted on.
  if (!sender) return;
  switch (event) {
    case kEventMouseEnter:
      for (int32_t k = 0; k < kPowerUpSlotCount; ++k) {
        if (sender != powerUpButtons[k] || !manaText) continue;
        if (ceToken* token = TokenKind(powerUpSlots[k])) manaText->SetText(cInterpreter::GetText(token->GetStringProperty("PowerUp")));
      }
      break;
    case kEventMouseLeave:
      for (int32_t k = 0; k < kPowerUpSlotCount; ++k) {
        if (sender == powerUpButtons[k] && manaText) manaText->SetText(" ");
      }
      break;
    case kEventClick:
      if (mode == kModePlaying) OnPlayClick(sender);
      break;
    default:
      break;
  }
}

void cGameInterface::OnPlayClick(cInterfaceObject* sender) {
  cGame* game = cGame::GetGame();
  cLevel* level = game ? game->GetLevel() : nullptr;
  if (sender == skipButton && skipButton && level) {
    level->SkipStory();
    // Out beyond the right edge, and left shown.
    skipButton->MoveTo(false, 1.0f, 0.0f, static_cast<float>(InterfaceWidth()), 16.0f, kTweenEaseOut);
  }
  cProfile* profile = game ? game->GetProfile() : nullptr;
  if (!level || !profile) return;
  for (int32_t k = 0; k < kPowerUpSlotCount; ++k) {
    if (sender != powerUpButtons[k]) continue;
    if (selectedPowerUpSlot == k) {
      CancelSelection(level);
      continue;
    }
    const int32_t kind = powerUpSlots[k];
    ceToken* token = TokenKind(kind);
    // An empty slot, or one holding a kind the game does not have, does nothing.
    if (!token) continue;
    if (selectedPowerUpSlot != -1) CancelSelection(level);
    if (NeedsTarget(kind)) {
      level->SetTargetMode(1, kind);
      selectedPowerUpSlot = k;
      const cString type = level->GetStringProperty("Type");
      const cString digit = cString::FromInt(kind);
      const float grade = type == "timed" || type == "survival"
                              ? level->GetProperty(cString("Challenge_TokenLevel") + digit, 0)
                              : profile->GetProperty(cString("TokenLevel") + digit, 0);
      if (targetCursor) targetCursor->SetImage(PowerUpPicture(token, TruncToInt(grade)));
    } else if (kind == kGreyKind && !level->HasKind6Token()) {
      // Refused while no grey token lies on the board; the slot keeps it.
      if (manaText) manaText->SetText(cInterpreter::GetText("GUI_NOGRAY"));
      cSoundManager::PlayEffect("sfx/menu_disabled", 0.75f, 0.0f, 1.0f);
    } else {
      // Cast at once on cell (0, 0); the slot empties.
      level->SetTargetMode(1, kind);
      level->SetHover(cLevel::kHoverCell, 0, 0, 0);
      level->PushToken();
      level->SetTargetMode(2, kind);
      // The slot empties, its button with it.
      SetPowerUpSlot(k, -1);
      selectedPowerUpSlot = -1;
    }
  }
}

void cGameInterface::CancelSelection(cLevel* level) {
  selectedPowerUpSlot = -1;
  level->SetTargetMode(0, 0);
}
