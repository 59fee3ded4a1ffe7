// The in-game interface's story and effect operations: each sets the start of an effect (a move,
// a fade, a glow, a flow, a flight); the frame update animates what follows.
#include <cstring>

#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "scene/cParticleSystem.h"
#include "scene/cPhysicsEntity.h"
#include "scene/cSprite.h"

namespace {

// Material for story glow sprites of kinds 0, 1 and 2; a sprite given another kind keeps the
// material it has.
constexpr const char* kAdditive = "SYSTEM/zadditivegui";

// The colour at once, ending a running fade; the hidden flag as it was.
void SetColourNow(ciImagePanel* panel, ARGB colour) {
  if (!panel) return;
  // The flag is read before the zero-length fade and written back after it, so callers can
  // recolour a hidden panel and show it later, as the orbs and icons below do.
  const bool hidden = panel->IsHidden();
  panel->FadeTo(colour, 0.0f);
  panel->SetHidden(hidden);
}

// Where a move ends at once: no tween runs on.
void PlaceNow(cInterfaceObject* widget, float x, float y) {
  if (!widget) return;
  // As with the colour, the flag is saved around the move, so a hidden widget can be put in place
  // without appearing.
  const bool hidden = widget->IsHidden();
  widget->MoveTo(false, 0.0f, 0.0f, x, y, cInterfaceObject::kTweenNone);
  widget->SetHidden(hidden);
}

}  // namespace

// Switches the black bars, the skip button and, in play, the bottom bar and the talk display
// between cinematic and normal layout. The widgets are checked for null, so a partly built
// interface is accepted. The target positions are the same with and without instant; only the way
// there differs.
void cGameInterface::SetCinematicMode(bool on, bool instant) {
  const float W = static_cast<float>(InterfaceWidth());
  cinematic = on;
  if (on) {
    if (instant) {
      PlaceNow(cinemaBarTop, 0, -8);
      PlaceNow(cinemaBarBottom, 0, 1072);
      SetColourNow(cinemaBarTop, 0xAF000000u);
      SetColourNow(cinemaBarBottom, 0xAF000000u);
    } else {
      if (cinemaBarTop) cinemaBarTop->MoveTo(false, 2.0f, 0.0f, 0, -8, kTweenEaseOut);
      if (cinemaBarBottom) cinemaBarBottom->MoveTo(false, 2.0f, 0.0f, 0, 1072, kTweenEaseOut);
      if (cinemaBarTop) cinemaBarTop->FadeTo(0xAF000000u, 2.0f);
      if (cinemaBarBottom) cinemaBarBottom->FadeTo(0xAF000000u, 2.0f);
    }
    // At the level's end the skip button stays where it is.
    if (mode != kModeLevelEnd && skipButton) {
      // The button is tweened even when the bars are placed at once; instant only shortens the
      // third argument from 2.5 to 2.0. It ends 384 units inside the right edge, for example at x
      // 1536 for a width of 1920.
      skipButton->MoveTo(false, 2.0f, instant ? 2.0f : 2.5f, W - 384, 16, kTweenEaseOut);
    }
  } else if (instant) {
    PlaceNow(cinemaBarTop, 0, -144);
    PlaceNow(cinemaBarBottom, 0, 1216);
    SetColourNow(cinemaBarTop, 0x00000000u);
    SetColourNow(cinemaBarBottom, 0x00000000u);
    // An x of W puts the button's left edge on the interface's right edge, so it is out of view.
    if (mode != kModeLevelEnd) PlaceNow(skipButton, W, 16);
  } else {
    if (cinemaBarTop) cinemaBarTop->MoveTo(false, 2.0f, 1.0f, 0, -144, kTweenEaseOut);
    if (cinemaBarBottom) cinemaBarBottom->MoveTo(false, 2.0f, 1.0f, 0, 1216, kTweenEaseOut);
    // The fade's 3 seconds equal the sum of the move's two times, 2.0 and 1.0.
    if (cinemaBarTop) cinemaBarTop->FadeTo(0x00000000u, 3.0f);
    if (cinemaBarBottom) cinemaBarBottom->FadeTo(0x00000000u, 3.0f);
    if (mode != kModeLevelEnd && skipButton) skipButton->MoveTo(false, 1.0f, 0.0f, W, 16, kTweenEaseOut);
  }
  // In other modes the bottom bar and talk display are left alone. Switching off brings back only
  // the bottom bar; the talk panel and text stay as they were faded.
  if (mode == kModePlaying) {
    if (on) {
      if (bottomBar) bottomBar->MoveTo(true, 1.0f, 0.0f, 0, 1416, kTweenEaseOut);
      if (talkPanel) talkPanel->FadeTo(0x00FFFFFFu, 1.0f);
      if (talkText) talkText->FadeColors(0x00FFFFC0u, 0x00FFC080u, 1.0f);
    } else if (bottomBar) {
      bottomBar->MoveTo(false, 1.0f, 0.0f, 0, 1075, kTweenEaseOut);
    }
  }
}

void cGameInterface::ShowTalk(const cString& textId) {
  // The id is stored before the early return: a call made while a change is already running
  // replaces the text to come but restarts neither the fade nor the timers.
  talkTextId = textId;
  if (talkFadeTimer != 0.0f) return;
  talkFadeTimer = 1.0f;
  // Both colours go to alpha zero within the same second that talkFadeTimer is given.
  if (talkText) talkText->FadeColors(0x00FFFFFFu, 0x00FFFFFFu, 1.0f);
  talkTimer = 5.5f;
}

// Gives a glow a new target colour and size, reached at once when fadeTime is zero and otherwise
// over that time. The state is recorded even when the glow has no sprite. An index outside the
// array is ignored.
void cGameInterface::SetStoryGlow(int32_t glow, int32_t kind, float x, float y, float size, float speed, ARGB colour,
                                  float fadeTime, const cString& texture) {
  if (glow < 0 || glow >= kStoryGlowCount) return;
  StoryGlow& g = storyGlows[glow];
  cSprite* sprite = g.sprite;
  if (sprite) {
    if (kind == 0 || kind == 1) {
      sprite->SetTextureNameAll("particles/blob_01", 0);
      sprite->SetMaterialNameAll(kAdditive);
    } else if (kind == 2) {
      sprite->SetTextureNameAll("particles/glow_a", 0);
      sprite->SetMaterialNameAll(kAdditive);
    }
    // This comes after the choice by kind so that a named texture overrides the kind's own;
    // "default" keeps what the kind selected.
    if (!cString::Equals(texture, "default")) sprite->SetTextureNameAll(texture, 0);
  }
  // The old target has to be saved as the new starting point before the next lines overwrite it.
  g.fromSize = g.size;
  g.fromColour = g.colour;
  g.colour = colour;
  g.size = size;
  if (fadeTime == 0.0f) {
    // Start and target are made equal, so nothing is left to blend. Only this branch uses x and y
    // and resets the phase; a timed change does not move the sprite here.
    g.fromColour = colour;
    g.fromSize = size;
    g.phase = 0.0f;
    if (sprite) {
      sprite->SetColor(colour);
      sprite->SetSize(size, size);
      sprite->SetPosition(StoryLeft() + x, kStoryTop + y, 0.0f);
    }
  } else if (g.fadeTime != 0.0f) {
    // A fade was running: the new one starts where it had got to, between the old target and the
    // new one.
    const float p = g.fadeElapsed / g.fadeTime;
    g.fromColour = LerpColor(colour, g.fromColour, p);
    g.fromSize = g.fromSize + (size - g.fromSize) * p;
  }
  // The old duration and elapsed time are replaced only now, because the branch above still needs
  // them to work out the running fade's progress.
  g.fadeTime = fadeTime;
  g.fadeElapsed = 0.0f;
  g.speed = speed;
  g.kind = kind;
  if (sprite) sprite->SetVisible(true);
}

// Fades the glow's colour to fully transparent over half a second, starting from its current
// target colour. The sprite's visible flag is not cleared here; ResetStory does that.
void cGameInterface::FadeOutStoryGlow(int32_t glow) {
  if (glow < 0 || glow >= kStoryGlowCount) return;
  StoryGlow& g = storyGlows[glow];
  g.fadeElapsed = 0.0f;
  g.fadeTime = 0.5f;
  g.fromColour = g.colour;
  g.colour = 0x00000000u;
}

void cGameInterface::SetStoryParticleFlow(int32_t flow, const cString& kind, float rate, float x, float y,
                                          ARGB colour, int32_t image) {
  // Both indexes and the kind are checked before the emitter is touched, so a rejected call leaves
  // the running flow unchanged.
  if (flow < 0 || flow >= kStoryFlowCount || image < 0 || image >= kStoryImageCount) return;
  const bool glitter = cString::Equals(kind, "glitter");
  const bool steam = cString::Equals(kind, "steam");
  if (!glitter && !steam) return;
  cpeSimplePointEmitter& emitter = storyFlowEmitters[flow];
  // Clearing first keeps the emitter from feeding its previous particle system as well as the new
  // one when a flow changes kind.
  emitter.ClearSystems();
  emitter.AddSystem(glitter ? starsFlow : steamFlow);
  storyFlowOffsets[flow] = cVector3(x, y, 0);
  storyFlowImages[flow] = image;
  if (glitter) {
    emitter.SetVelocity(cVector3(0, -120, 0), 80, cpeSimplePointEmitter::kInBall);
    emitter.SetFrameRange(0, 3);
  } else {
    emitter.SetVelocity(cVector3(0, -80, 0), 60, cpeSimplePointEmitter::kInBall);
  }
  emitter.SetSpin(-kPi / 4.0f, kPi / 4.0f);
  emitter.SetStartColour(colour);
  emitter.SetRate(rate);
}

// Returns the story display to its empty state: blank pictures, flows without rate or system,
// hidden glows and no scrolling.
void cGameInterface::ResetStory() {
  // The loop starts at 1, so image 0 keeps its picture; the scroll reset further down does include
  // it.
  for (int32_t i = 1; i < kStoryImageCount; ++i) {
    if (storyImages[i]) storyImages[i]->SetImage("gui/main/maingui_transparent");
  }
  for (int32_t k = 0; k < kStoryFlowCount; ++k) {
    storyFlowImages[k] = 0;
    storyFlowOffsets[k] = cVector3(0, 0, 0);
    storyFlowEmitters[k].SetRate(0.0f);  // drops the carried fraction too
    storyFlowEmitters[k].ClearSystems();
  }
  for (StoryGlow& g : storyGlows) {
    if (g.sprite) g.sprite->SetVisible(false);
    // -1 matches none of the kinds that SetStoryGlow gives a look to.
    g.kind = -1;
  }
  if (starsFlow) starsFlow->InitParticles(0, 200);
  for (ciImagePanel* image : storyImages) {
    if (!image) continue;
    image->SetScroll(ciImagePanel::kScrollNone, 0.0f);
    image->ResetScroll();
  }
  if (cRenderer* renderer = GetRenderer()) {
    // The purge comes last, after the panels have been switched to the transparent picture and no
    // longer show the story's images.
    if (cResourceManager* resources = renderer->GetResourceManager()) resources->PurgeUnused();
  }
}

// Fades the chapter's progress display in or out. Showing it rebuilds everything from the current
// level's name: crystals of earlier levels appear in place, the current level's crystal flies in,
// and those of later levels stay hidden.
void cGameInterface::ShowProgressBar(bool show) {
  if (!show) {
    if (progressBar) progressBar->FadeTo(0x00000000u, 2.0f);
    if (progressCenter) progressCenter->FadeTo(0x00FFFFFFu, 2.0f);
    for (ciImagePanel* crystal : progressCrystals) {
      // Crystals that are already hidden, such as those of later levels, are left out of the fade.
      if (crystal && !crystal->IsHidden()) crystal->FadeTo(0x00FFFFFFu, 2.0f);
    }
    if (progressCrystalGlow) progressCrystalGlow->FadeTo(0x00FFFFFFu, 1.0f);
    return;
  }
  cLevel* level = cGame::CurrentLevel();
  // Without a level, bar or centre nothing has been changed yet, so the display stays as it was.
  if (!level || !progressBar || !progressCenter) return;
  cGame* game = cGame::GetGame();
  const cString name = level->GetLevelName();
  const char* n = name.CStr();

  progressBar->FadeTo(0xFFFFFFFFu, 1.0f);
  progressCenter->FadeTo(0xFFFFFFFFu, 1.0f);
  crystalFlashTimer = 5.0f;
  if (progressCrystalGlow) progressCrystalGlow->SetHidden(true);
  // The common picture and position are set first because the last chapter's branch replaces them;
  // otherwise they would remain after that chapter.
  progressBar->SetImage("gui/main/progress_bar");
  progressCenter->SetIPosition(181, 205);
  // The chapter by the name's bytes.
  if (std::strcmp(n, "level_4_01") >= 0) {
    progressBar->SetImage("gui/main/progress_bar_02");
    progressCenter->SetImage("gui/main/progress_center_04");
    progressCenter->SetIPosition(129, 130);
  } else if (std::strcmp(n, "level_3_01") >= 0) {
    progressCenter->SetImage("gui/main/progress_center_03");
  } else if (std::strcmp(n, "level_2_01") >= 0) {
    progressCenter->SetImage("gui/main/progress_center_02");
  } else {
    progressCenter->SetImage("gui/main/progress_center_01");
  }

  const float W = static_cast<float>(InterfaceWidth());
  for (int32_t i = 0; i < kProgressCrystalCount; ++i) {
    ciImagePanel* crystal = progressCrystals[i];
    if (!crystal) continue;
    // Hidden and transparent is the starting state; a crystal whose level lies ahead or cannot be
    // found simply keeps it.
    crystal->SetHidden(true);
    SetColourNow(crystal, 0x00FFFFFFu);
    // The first eight characters are the chapter prefix. For "level_2_03" that is "level_2_", so
    // crystals 0 and 1 stand for levels 01 and 02, which sort lower, and crystal 2 matches the
    // current level.
    const cString m = name.Left(8) + cString::FromInt(i + 1, -2);
    const int32_t order = std::strcmp(m.CStr(), n);
    if (order < 0) {
      cLevel* earlier = game ? game->FindLevel(m) : nullptr;
      if (!earlier) continue;
      crystal->SetImage(cString("gui/main/") + earlier->GetStringProperty("CrystalImage"));
      crystal->SetIPosition(earlier->GetProperty("CrystalX"), earlier->GetProperty("CrystalY"));
      crystal->SetHidden(false);
      crystal->FadeTo(0xFFFFFFFFu, 1.0f);
    } else if (order == 0) {
      const cString picture = cString("gui/main/") + level->GetStringProperty("CrystalImage");
      crystal->SetImage(picture);
      crystal->SetHidden(false);
      crystal->FadeTo(0xFFFFFFFFu, 0.5f);
      // The crystal flies in from the enemy, the scroll's way point, or the bottom right.
      float sx = W - 128, sy = 900;
      cGameWorld* world = cGame::CurrentWorld();
      const cString type = level->GetStringProperty("Type");
      if (world && cString::Equals(type, "battle")) {
        if (cPhysicsEntity* enemy = world->GetReadyEnemy(false)) {
          cVector3 p = enemy->GetPhysicsPosition();
          p.z -= 5.0f;
          // Both coordinates are set again after a failure, so the start does not depend on what
          // the call left in them.
          if (!ScreenPointOf(p, sx, sy)) sx = W - 128, sy = 900;
        }
      } else if (world && cString::Equals(type, "scroll")) {
        if (cBody* point = world->FindBody(level->GetStringProperty("CrystalWP"))) {
          if (!ScreenPointOf(point->GetWorldPosition(), sx, sy)) sx = W - 128, sy = 900;
        }
      }
      // Turns a screen point for the crystal's centre into a position relative to the bar. With sx
      // 1792, a bar at x 100 and a crystal 64 wide, x becomes 1792 - 100 - 32 = 1660.
      crystal->SetIPosition(sx - progressBar->GetX() - crystal->GetWidth() * 0.5f,
                            sy - progressBar->GetY() - crystal->GetHeight() * 0.5f);
      const float cx = level->GetProperty("CrystalX");
      const float cy = level->GetProperty("CrystalY");
      if (progressCrystalGlow) {
        progressCrystalGlow->SetImage(picture);
        progressCrystalGlow->SetHidden(false);
        // The glow waits at the crystal's destination, shown but with alpha zero, so it cannot be
        // seen yet.
        SetColourNow(progressCrystalGlow, 0x00FFFFFFu);
        progressCrystalGlow->SetIPosition(cx, cy);
      }
      // The flight must start after the position is set, as that is where it departs from.
      // CrystalX and CrystalY are in the same bar-relative units as the earlier crystals'
      // positions.
      crystal->MoveTo(false, 2.5f, 0.0f, cx, cy, kTweenArc);
      crystalFlashIndex = i;
    }
  }
}

// Sends one orb from the given point to a vial. A hidden orb counts as free; when none is hidden
// the call does nothing.
void cGameInterface::LaunchVialOrb(float x, float y, ARGB colour, int32_t vial, float extraTime) {
  for (ciImagePanel* orb : vialOrbs) {
    if (!orb || !orb->IsHidden()) continue;
    // Adding the alpha makes a colour with alpha zero opaque: 0x00FF8000 becomes 0xFFFF8000. The
    // colour is set while the orb is still hidden.
    SetColourNow(orb, colour + 0xFF000000u);
    orb->SetIPosition(x - 40, y - 40);
    orb->SetHidden(false);
    const float W = static_cast<float>(InterfaceWidth());
    // The vials are 256 units apart, counted from the right: at a width of 1920 vial 0 is reached
    // at x 1752 and vial 1 at x 1496.
    orb->MoveTo(true, 1.0f + extraTime, 0.0f, W - 168 - 256.0f * static_cast<float>(vial), 944, kTweenArc);
    return;
  }
}

// Works like LaunchVialOrb with its own pool of icons: the first hidden one is used, at about half
// opacity, and the launch is dropped when all are in flight.
void cGameInterface::LaunchCrystalIcon(float x, float y) {
  for (ciImagePanel* icon : crystalIcons) {
    if (!icon || !icon->IsHidden()) continue;
    SetColourNow(icon, 0x80FFFFFFu);
    icon->SetIPosition(x - 32, y - 32);
    icon->SetHidden(false);
    // Towards the scroll display of the bottom bar.
    icon->MoveTo(true, 1.5f, 0.0f, static_cast<float>(InterfaceWidth()) - 176, 1008, kTweenArc);
    return;
  }
}

// Puts a new power-up in the lowest free slot, flies its picture there and announces it. Returns
// the slot, or -1 with nothing changed when the slots are full or the kind is unknown.
int32_t cGameInterface::AnnouncePowerUp(int32_t kind, int32_t grade, float x, float y) {
  int32_t slot = 0;
  while (slot < kPowerUpSlotCount && powerUpSlots[slot] != -1) ++slot;
  if (slot == kPowerUpSlotCount) return -1;
  // A kind the game has no class for is no power-up: nothing would name or draw it.
  ceToken* token = TokenKind(kind);
  if (!token) return -1;
  const cString powerUp = token ? token->GetStringProperty("PowerUp") : cString();
  const cString picture = PowerUpPicture(token, grade);
  if (ciImagePanel* fly = powerUpFlyImages[slot]) {
    fly->SetImage(picture);
    fly->SetHidden(false);
    // The picture starts transparent and fades in during the first 0.7 seconds of its flight.
    SetColourNow(fly, 0x00C0C0C0u);
    fly->FadeTo(0xFFC0C0C0u, 0.7f);
    fly->SetIPosition(x - 32, y - 32);
    fly->MoveTo(true, 1.5f, 0.0f, kSlotX[slot], kSlotY[slot], kTweenArc);
  }
  if (powerUpButtons[slot]) powerUpButtons[slot]->SetImage(picture);
  // The slot is taken at once, not when the picture arrives, so a second power-up announced
  // meanwhile gets another slot.
  powerUpSlots[slot] = kind;

  // The language's format gets the power-up's name in place of its first conversion, however long.
  const cString message =
      cLevel::SubstituteFirstConversion(cInterpreter::GetText("TASK_SPELLC"), cInterpreter::GetText(powerUp)) + " " +
      cInterpreter::GetText("TASK_SPELL");
  cGameWorld* world = cGame::CurrentWorld();
  // One text at a time: further power-ups within 4 seconds still get their slot, flight and sound
  // but no message. The exact comparison works because AdvanceClock stops the countdown at zero.
  if (world && announceCooldown == 0.0f) {
    if (auto* holder = dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER"))) {
      holder->SetText(false, 6, 1.0f, 3.0f, 2.0f, cVector3(static_cast<float>(InterfaceWidth() / 2 - 800), 568.0f, 0.0f),
                      message, 64.0f, 0xFFFFFFFFu, 0xCFFFFFC0u);
    }
    announceCooldown = 4.0f;
  }
  cSoundManager::PlayEffect("sfx/announcer_powerup", 0.7f, 0.0f, 1.0f);
  return slot;
}

// Sets a slot directly, without flight or announcement. The kind is stored even when the slot has
// no button.
void cGameInterface::SetPowerUpSlot(int32_t slot, int32_t kind) {
  if (slot < 0 || slot >= kPowerUpSlotCount) return;
  // A kind the game has no class for counts as an empty slot.
  ceToken* token = TokenKind(kind);
  if (!token) kind = -1;
  powerUpSlots[slot] = kind;
  cButton* button = powerUpButtons[slot];
  if (!button) return;
  if (kind == -1) {
    button->SetImageColor(0x00FFFFFFu);
    button->SetEnabled(false);
    return;
  }
  if (cProfile* profile = cGame::CurrentProfile()) {
    // The grade comes from a profile property named after the kind, for example "TokenLevel3" for
    // kind 3. Without a profile the button keeps its old picture but is still enabled below.
    const int32_t grade = TruncToInt(profile->GetProperty(cString("TokenLevel") + cString::FromInt(kind)));
    button->SetImage(PowerUpPicture(token, grade));
  }
  button->SetImageColor(0);
  button->SetEnabled(true);
}

void cGameInterface::CancelTargeting() {
  // The selection is cleared even when there is no current level; -1 means that no slot is
  // selected.
  selectedPowerUpSlot = -1;
  if (cLevel* level = cGame::CurrentLevel()) level->SetTargetMode(0, 0);
}
