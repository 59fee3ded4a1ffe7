// The in-game interface's power-up slots: the pictures flying into them with their sparkle trails,
// each slot button's look (empty, ready, waiting while a power-up runs, selected), the ready
// sound, the picture hovering over the target cell, the buttons riding the bottom bar and a
// challenge's slot pictures; and the two hint lines that follow the pointer.
#include <algorithm>
#include <cmath>

#include "base/Maths.h"
#include "core/cSoundManager.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "render/cTexture.h"
#include "scene/cSprite.h"

namespace {

// A slot button's image colour: none (the tint table's), invisible, selected.
constexpr ARGB kNoOverride = 0;
constexpr ARGB kInvisible = 0x00FFFFFFu;
constexpr ARGB kSelected = 0xFFFF6050u;
constexpr ARGB kTrailColour = 0xFFFFC080u;
// The slot trails are the ninth to eleventh of the orb emitters.
constexpr int32_t kFirstSlotTrail = 8;
// A flying picture this close to the end of its move has arrived.
constexpr float kArrivalTime = 0.03f;

// Where the buttons stand under the bottom bar's top edge: the middle one 4 units lower.
constexpr float kSlotDrop[cGameInterface::kPowerUpSlotCount] = {86.0f, 82.0f, 86.0f};

constexpr float kHintFadeIn = 0.2f;
constexpr float kHintFadeOut = 0.3f;
// The pointer rests this long on a widget before its hint's second line shows.
constexpr float kHintBodyWait = 0.7f;

// Only a change reaches the button: a relayout each frame would be wasted.
void SetOverride(cButton* button, ARGB colour) {
  if (button->GetImageColor() != colour) button->SetImageColor(colour);
}

// Ready: enabled, and the sound when it was waiting.
void MakeReady(cButton* button) {
  if (!button->IsEnabled()) {
    cSoundManager::PlayEffect("sfx/powerup_slot", 0.8f, -0.6f, 1.0f);
  }
  button->SetEnabled(true);
}

// Both lines fade out; once they have, the delay empties them.
void FadeOutHints(cText* title, cText* body, float& delay, float& hoverTime) {
  title->FadeColors(0, 0, kHintFadeOut);
  body->FadeColors(0, 0, kHintFadeOut);
  delay = kHintFadeOut;
  hoverTime = 0.0f;
}

}  // namespace

void cGameInterface::ShowPowerUpSlots(float dt) {
  cLevel* level = cGame::CurrentLevel();
  const bool running = level && level->IsPowerUpRunning();
  for (int32_t k = 0; k < kPowerUpSlotCount; ++k) {
    cpeSimplePointEmitter& trail = orbEmitters[kFirstSlotTrail + k];
    cButton* button = powerUpButtons[k];
    ciImagePanel* flying = powerUpFlyImages[k];
    const int32_t kind = powerUpSlots[k];
    if (!flying || flying->IsHidden()) {
      trail.SetRate(0.0f);
      if (button && selectedPowerUpSlot == k) {
        button->SetEnabled(true);
        SetOverride(button, kSelected);
      } else if (button && kind == -1) {
        SetOverride(button, kInvisible);
        button->SetEnabled(false);
      } else if (button) {
        SetOverride(button, kNoOverride);
        if (running) {
          button->SetEnabled(false);
        } else {
          MakeReady(button);
        }
      }
    } else {
      trail.SetPosition(cVector3(flying->GetX() + 64.0f, flying->GetY() + 64.0f, 0.0f), 48.0f,
                        cpeSimplePointEmitter::kInBall);
      trail.SetVelocity(cVector3(0.0f, 0.0f, 0.0f), 48.0f, cpeSimplePointEmitter::kInBall);
      trail.SetStartColour(kTrailColour);
      trail.SetRate(150.0f);
      if (flying->GetMoveTimeLeft() < kArrivalTime && kind != -1) {
        // Arrived: ready even while another power-up runs; the next frame makes it wait.
        if (button) {
          SetOverride(button, kNoOverride);
          MakeReady(button);
        }
        flying->SetHidden(true);
      }
    }
    trail.Apply(dt);
  }

  // The picture of the selected power-up bobs 16 units over the target cell, once every 2 s.
  const bool aiming = selectedPowerUpSlot != -1 && mode == kModePlaying;
  const float x = targetPosition.x - 64.0f;
  const float y = targetPosition.y - 168.0f + 16.0f * std::sin(kPi * clock);
  for (ciImagePanel* cursor : {targetCursor, targetArrow}) {
    if (!cursor) continue;
    if (aiming) cursor->SetIPosition(x, y);
    cursor->SetHidden(!aiming);
  }
}

void cGameInterface::LayOutPowerUpButtons(float) {
  const float barY = bottomBar ? bottomBar->GetY() : 0.0f;
  for (int32_t k = 0; k < kPowerUpSlotCount; ++k) {
    if (powerUpButtons[k]) powerUpButtons[k]->SetIPosition(kSlotX[k], barY - kSlotDrop[k]);
  }
  cLevel* level = cGame::CurrentLevel();
  if (!level) return;
  const cString type = level->GetStringProperty("Type");
  if (type != "timed" && type != "survival") return;
  // A challenge grades its power-ups itself.
  for (int32_t k = 0; k < kPowerUpSlotCount; ++k) {
    cButton* button = powerUpButtons[k];
    ceToken* token = TokenKind(powerUpSlots[k]);
    if (!button || !token) continue;
    const cString digit = cString::FromInt(powerUpSlots[k]);
    const cString picture =
        PowerUpPicture(token, TruncToInt(level->GetProperty(cString("Challenge_TokenLevel") + digit, 0)));
    // The same picture again would only look it up and lay the button out anew.
    const cTexture* shown = button->GetImage() ? button->GetImage()->GetTexture(0, 0) : nullptr;
    if (!shown || shown->GetName() != picture) button->SetImage(picture);
  }
}

void cGameInterface::ShowHints(float dt) {
  if (!hintTitleText || !hintBodyText) return;
  cInterface* root = cInterface::GetInstance();
  // Disabled widgets show their hints too; nothing is under the pointer while the window is behind.
  cInterfaceObject* hit = root ? root->HitTest(true) : nullptr;
  if (hintDelay != 0.0f) {
    hintDelay -= dt;
    if (hintDelay <= 0.0f) {
      hintDelay = 0.0f;
      hintTitleText->SetText("");
      hintBodyText->SetText("");
    }
  }
  if (hit == this) {
    tipLine1 = "";
    tipLine2 = "";
    tipLine2Color = 0xCFFFFF80u;
    tipLine2Color2 = 0xCFFFFFFFu;
  }
  // Only the HUD and its own direct widgets have hints that show.
  if (hit && hit != this && hit->GetParent() != this) {
    if (!hintTitleText->GetText().IsEmpty() && hintDelay == 0.0f) FadeOutHints(hintTitleText, hintBodyText, hintDelay, hintHoverTime);
  } else if (hit && !(hintTitleText->GetText() == hit->GetToolTipLine1() && hintBodyText->GetText() == hit->GetToolTipLine2())) {
    if (hit->GetToolTipLine1().IsEmpty()) {
      if (hintDelay == 0.0f) FadeOutHints(hintTitleText, hintBodyText, hintDelay, hintHoverTime);
    } else {
      hintTitleText->SetText(hit->GetToolTipLine1());
      hintTitleText->FadeColors(hit->GetToolTipLine1Color(), hit->GetToolTipLine1Color2(), kHintFadeIn);
      if (hintHoverTime > kHintBodyWait) {
        hintBodyText->SetText(hit->GetToolTipLine2());
        hintBodyText->FadeColors(hit->GetToolTipLine2Color(), hit->GetToolTipLine2Color2(), kHintFadeIn);
        hintHoverTime = 0.0f;
      } else {
        hintBodyText->FadeColors(0, 0, kHintFadeOut);
        hintHoverTime += dt;
      }
    }
  }

  // 48 units right of the pointer, pushed left and up so that both lines stay on the screen.
  cGameWorld* world = cGame::CurrentWorld();
  const cVector3 pointer = world ? world->GetPointerPosition() : cVector3();
  const float w = std::max(hintTitleText->GetTextWidth(), hintBodyText->GetTextWidth());
  const float h2 = hintBodyText->GetTextHeight();
  const float W = static_cast<float>(InterfaceWidth());
  const float x = std::min(pointer.x + 48.0f, W - w - 32.0f);
  hintTitleText->SetIPosition(x, std::min(pointer.y + 8.0f, 1200.0f - h2 - 112.0f));
  hintBodyText->SetIPosition(x, std::min(pointer.y + 56.0f, 1200.0f - h2 + 48.0f - 112.0f));
}
