// The in-game interface's small animations of every frame: the frozen look of the player's mana
// frame, the flash of a new crystal on the chapter progress bar, the talk text's arrival and
// pulse, the story glows and particle streams, the orbs flying into the vials and the crystal
// icons flying to the scroll display with their trails, the blink of the widget the current task
// names, and the spin of the vial steam. Other operations start them; these steps run them down.
#include <algorithm>
#include <cmath>

#include "base/Maths.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cLevel.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "scene/cParticleSystem.h"
#include "scene/cSprite.h"

namespace {

constexpr ARGB kWhite = 0xFFFFFFFFu;

// The crystal flash: sparkles until this many seconds are left, then one burst and the blink.
constexpr float kFlashBurstAt = 2.5f;
constexpr int32_t kFlashBurst = 300;

// The task blink: a period of 0.5 s, dim at its start and bright from its middle.
constexpr float kBlinkPeriod = 0.5f;
constexpr float kBlinkBright = 0.25f;
constexpr float kBlinkFade = 0.2f;

// The orbs' and icons' trails, per second (halved by the emitter on small screens).
constexpr float kTrailRate = 100.0f;

bool IsManaTask(const cString& task) { return task == "TASK_MANA" || task == "TASK_MANAB"; }

// A flying picture's trail: emitted around its corner offset by half the picture.
void Trail(cpeSimplePointEmitter& e, const cInterfaceObject* widget, float half, ARGB colour, float dt) {
  e.SetPosition(cVector3(widget->GetX() + half, widget->GetY() + half, 0.0f), 20.0f, cpeSimplePointEmitter::kInBall);
  e.SetVelocity(cVector3(0.0f, 0.0f, 0.0f), 20.0f, cpeSimplePointEmitter::kInBall);
  e.SetStartColour(colour);
  e.SetRate(kTrailRate);
  e.Apply(dt);
}

// A flying picture turns once a second about its own centre.
void Turn(ciImagePanel* panel, float dt) {
  if (cSprite* sprite = panel->GetSprite()) cMatrix4::RotateZ(sprite->GetLocalMatrix(), 2.0f * kPi * dt);
}

}  // namespace

void cGameInterface::ShowFrozenMana(float) {
  const cLevel* level = cGame::CurrentLevel();
  if (!level || !manaFrozenFrame) return;
  const bool frozen = level->GetEnemyFreezeTimer() > 0.0f;
  if (manaFrozenShown && !frozen) {
    manaFrozenFrame->FadeTo(0x00FFFFFFu, 2.0f);
    manaFrozenShown = false;
  } else if (!manaFrozenShown && frozen) {
    manaFrozenFrame->FadeTo(kWhite, 1.0f);
    manaFrozenShown = true;
  }
}

void cGameInterface::FlashProgressCrystals(float dt) {
  if (crystalFlashTimer == 0.0f) return;
  const float before = crystalFlashTimer;
  crystalFlashTimer -= dt;
  const float t = crystalFlashTimer;
  cpeSimplePointEmitter& stars = starsEmitters[0];
  const ciImagePanel* crystal =
      crystalFlashIndex >= 0 && crystalFlashIndex < kProgressCrystalCount ? progressCrystals[crystalFlashIndex] : nullptr;
  cVector3 centre;
  if (crystal && progressBar) {
    centre = cVector3(crystal->GetX() + progressBar->GetX() + crystal->GetWidth() * 0.5f,
                      crystal->GetY() + progressBar->GetY() + crystal->GetHeight() * 0.5f, 0.0f);
  }
  if (t > kFlashBurstAt) {
    // Sparkles rise from the crystal while it flies in.
    stars.SetPosition(centre, 16.0f, cpeSimplePointEmitter::kInBall);
    stars.SetVelocity(cVector3(0.0f, -60.0f, 0.0f), 90.0f, cpeSimplePointEmitter::kInBall);
    stars.SetRate(100.0f);
    stars.SetStartColour(kWhite);
  } else {
    if (before > kFlashBurstAt) {
      stars.SetPosition(centre, 16.0f, cpeSimplePointEmitter::kInBall);
      stars.SetVelocity(cVector3(0.0f, -60.0f, 0.0f), 120.0f, cpeSimplePointEmitter::kInBall);
      stars.Burst(kFlashBurst);
      cSoundManager::PlayEffect("sfx/field_chainwarning", 0.45f, 0.0f, 0.7f);
    }
    stars.SetRate(0.0f);
    // Four blinks a second; the glow keeps its hidden flag.
    if (progressCrystalGlow) {
      progressCrystalGlow->SetColor(WithAlpha(0x00FFFFFFu, TruncToInt(std::sin((5.0f - t) * 8.0f * kPi) * 96.0f + 128.0f)));
    }
  }
  if (t <= 0.0f) {
    crystalFlashTimer = 0.0f;
    ShowProgressBar(false);
  }
}

void cGameInterface::ShowTalkText(float dt) {
  if (talkFadeTimer != 0.0f) {
    talkFadeTimer -= dt;
    if (talkFadeTimer <= 0.0f) {
      if (talkText) {
        talkText->SetText(cInterpreter::GetText(talkTextId));
        talkText->FadeColors(kWhite, kWhite, 0.5f);
      }
      talkFadeTimer = 0.0f;
    }
    return;
  }
  if (talkTimer == 0.0f) return;
  talkTimer -= dt;
  if (talkTimer < 0.0f) talkTimer = 0.0f;
  if (talkText && talkTimer <= 5.0f) {
    // Twice a second between half and full opacity; full when the timer ends.
    const ARGB c = WithAlpha(0x00FFFFFFu, TruncToInt((std::cos(4.0f * kPi * talkTimer) * 0.25f + 0.75f) * 255.0f));
    talkText->FadeColors(c, c, 0.0f);
  }
}

void cGameInterface::AnimateStoryGlows(float dt) {
  for (StoryGlow& g : storyGlows) {
    if (g.kind == -1) continue;
    ARGB colour = g.colour;
    float size = g.size;
    if (g.fadeTime != 0.0f) {
      g.fadeElapsed = std::min(g.fadeElapsed + dt, g.fadeTime);
      const float f = g.fadeElapsed / g.fadeTime;
      colour = LerpColor(g.colour, g.fromColour, f);
      size = g.fromSize + (g.size - g.fromSize) * f;
      if (g.fadeElapsed >= g.fadeTime) g.fadeElapsed = g.fadeTime = 0.0f;
    }
    g.phase += g.speed * dt;
    cSprite* sprite = g.sprite;
    if (!sprite) continue;
    const float s = std::sin(kPi * g.phase);
    switch (g.kind) {
      case 0:
      case 1: {
        const float k = g.kind == 0 ? s * 0.1f + 0.9f : s * 0.2f + 0.8f;
        sprite->SetColor(LerpColor(colour, 0, k));
        sprite->SetSize(k * size, k * size);
        break;
      }
      case 2:
        // Width and height breathe out of step.
        sprite->SetColor(LerpColor(colour, 0, s * 0.1f + 0.9f));
        sprite->SetSize((std::sin(2.0f * kPi * g.phase) * 0.25f + 0.75f) * size,
                        (std::cos(2.0f * kPi * g.phase) * 0.25f + 0.75f) * size);
        break;
      default:
        break;
    }
  }
}

void cGameInterface::BlinkTask(float dt) {
  cLevel* level = cGame::CurrentLevel();
  if (!level) return;
  const cString& task = level->GetTalkTextId();
  const bool manaTask = IsManaTask(task);
  const bool potionTask = task == "TASK_POTION_RED";
  const float before = taskBlinkTimer;
  taskBlinkTimer += dt;
  if (taskBlinkTimer >= kBlinkPeriod) {
    taskBlinkTimer -= kBlinkPeriod;
    if (manaTask && manaFrame) manaFrame->FadeTo(0xA0FFFFFFu, kBlinkFade);
    if (potionTask && vials[0]) vials[0]->FadeTo(0x80FFFFFFu, kBlinkFade);
    return;
  }
  if (!(taskBlinkTimer >= kBlinkBright && before < kBlinkBright)) return;
  // The bright phase also restores a widget that a task that has ended left dim.
  if (manaFrame && (manaTask || manaFrame->GetColor() != kWhite)) manaFrame->FadeTo(kWhite, kBlinkFade);
  if (vials[0] && (potionTask || (vials[0]->GetColor() != kWhite && level->GetStringProperty("Type") == "potion" &&
                                  !cinematic))) {
    vials[0]->FadeTo(kWhite, kBlinkFade);
  }
}

void cGameInterface::PlaceStoryFlows(float dt) {
  for (int32_t k = 0; k < kStoryFlowCount; ++k) {
    const int32_t image = storyFlowImages[k];
    if (image < 0 || image >= kStoryImageCount) continue;
    cVector3 p = storyFlowOffsets[k];
    if (const ciImagePanel* picture = storyImages[image]) p += cVector3(picture->GetX(), picture->GetY(), 0.0f);
    // The stream follows its picture while the picture moves.
    storyFlowEmitters[k].SetPosition(p, 0.0f, cpeSimplePointEmitter::kInBall);
    storyFlowEmitters[k].Apply(dt);
  }
}

void cGameInterface::TrailVialOrbs(float dt) {
  for (int32_t k = 0; k < kVialOrbCount; ++k) {
    ciImagePanel* orb = vialOrbs[k];
    cpeSimplePointEmitter& e = orbEmitters[k];
    if (!orb || orb->IsHidden()) {
      e.SetRate(0.0f);
      continue;
    }
    const float left = orb->GetMoveTimeLeft();
    if (left < 0.3f) {
      // The fade changes the orb's colour from the next frame on: each orb's drop sounds once.
      const ARGB rgb = orb->GetColor() & 0x00FFFFFFu;
      for (int32_t v = 0; v < kVialCount; ++v) {
        if (vialBars[v] && (vialBars[v]->GetColor() & 0x00FFFFFFu) == rgb) {
          // The fuller the vial, the higher the drop.
          cSoundManager::PlayEffect("sfx/potion_drop", 0.3f, 0.0f, vialFill[v] * 0.5f + 0.25f);
        }
      }
      orb->FadeTo(0x00000000u, left);
    }
    Turn(orb, dt);
    Trail(e, orb, 40.0f, ScaleAlpha(orb->GetColor(), 32), dt);
  }
}

void cGameInterface::TrailCrystalIcons(float dt) {
  for (int32_t k = 0; k < kCrystalIconCount; ++k) {
    ciImagePanel* icon = crystalIcons[k];
    // The first eight orb emitters serve the icons as well.
    cpeSimplePointEmitter& e = orbEmitters[k];
    if (!icon || icon->IsHidden()) {
      e.SetRate(0.0f);
      continue;
    }
    const float left = icon->GetMoveTimeLeft();
    if (left < 0.5f) icon->FadeTo(0x00808080u, left);
    Turn(icon, dt);
    Trail(e, icon, 32.0f, ScaleAlpha(0xFFFFC080u, 64), dt);
  }
}

void cGameInterface::SpinSteam(float) {
  // Every puff turns at its own speed between -3 pi / 4 and 0 radians per second.
  const float r = random.NextFraction();
  if (steamFlow) steamFlow->GetDynamicsTemplate().spin = (r - 1.0f) * 3.0f * kPi / 4.0f;
}
