// The menu's frame: its timers, the backdrop with its wand and eyes, the volume bars, the name's
// caret, and where the menu goes when a level has ended.
#include <cmath>
#include <cstring>

#include "base/Maths.h"
#include "core/cJobHandler.h"
#include "core/cSoundManager.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "render/cRenderer.h"
#include "scene/cSprite.h"

namespace {

constexpr float kBackdropWidth = 2133.0f;
constexpr float kBackdropHeight = 1200.0f;
// The zoomed backdrop is shifted by this share of its growth: left of centre.
constexpr float kZoomShift = 0.4f;
constexpr float kBarWidth = 288.0f;
constexpr float kBarHeight = 78.0f;
constexpr float kTwoTo32 = 4294967296.0f;

cGameInterface* GameInterface(cGame* game) {
  return game && game->GetWorld() ? game->GetWorld()->GetInterface() : nullptr;
}

}  // namespace

// The game state is read once at the top, so a level load started in step 2 counts as loading only
// from the next call. In the screen, upgrade and briefing timers, 0 means not running.
void cMenuInterface::Update(float stepDt, float frameDt) {
  const float dt = stepDt;
  cGame* game = cGame::GetGame();
  const int32_t state = game ? game->GetState() : cGame::kStateInitial;
  const bool loading = state == cGame::kStateLoadScreen;

  // 1. The pending screen; the main menu waits for the end of a load.
  if (screenTimer != 0.0f) {
    // During a load the countdown to the main menu stands still, so the change falls after the
    // load; other pending screens go on counting.
    if (!(nextScreen == kScreenMainMenu && loading)) screenTimer -= dt;
    if (screenTimer <= 0.0f) {
      // Cleared before SetScreen, so that a timer started inside that call would not be wiped
      // here.
      screenTimer = 0.0f;
      SetScreen(nextScreen);
    }
  }

  // 2. The token upgrade: the crystals turn at 45 degrees a second; the level follows the pick.
  if (screen == kScreenUpgrade) {
    const float angle = dt * kPi / 4.0f;
    cMatrix4 turn;
    turn.m[0][0] = std::cos(angle);
    turn.m[0][1] = std::sin(angle);
    turn.m[1][0] = -std::sin(angle);
    turn.m[1][1] = std::cos(angle);
    for (const UpgradeColumn& col : upgradeColumns) {
      if (cSprite* sprite = col.crystalGlitter->GetSprite()) sprite->GetLocalMatrix() = turn * sprite->GetLocalMatrix();
    }
    if (upgradeTimer != 0.0f) {
      // True only in the call where the timer crosses 2 seconds: at 2.01 with a dt of 0.02 it
      // drops to 1.99, and the glitter gets its one-second fade once, well before the level loads.
      if (upgradeTimer >= 2.0f && upgradeTimer - dt < 2.0f) {
        for (const UpgradeColumn& col : upgradeColumns) {
          col.glitter->FadeTo(0x00000000u, 1.0f);
          col.crystalGlitter->FadeTo(0x00000000u, 1.0f);
        }
      }
      upgradeTimer -= dt;
      if (upgradeTimer <= 0.0f) {
        upgradeTimer = 0.0f;
        if (game) game->LoadLevel(levelName);
        SetScreen(kScreenInGame);
      }
    }
  }

  // 3. Briefing lines count down while the level runs. The world is left alone during a load.
  cGameWorld* world = game && !loading ? game->GetWorld() : nullptr;
  if (world && !world->IsPaused()) {
    for (int32_t i = 0; i < 5; ++i) {
      if (briefingTimers[i] == 0.0f) continue;
      briefingTimers[i] -= dt;
      if (briefingTimers[i] <= 0.0f) {
        briefingTimers[i] = 0.0f;
        briefingTexts[i]->FadeColors(0, 0, briefingFadeTimes[i]);
        briefingFadeTimes[i] = 0.0f;
      }
    }
  }

  // 4, 5. Backdrop, wand and eyes.
  if (backdropRate != 0.0f) UpdateBackdrop(dt);
  UpdateWandAndEyes(dt);

  // 6. Every fresh level load raises the backdrop behind the load screen.
  if (loading) {
    cLevel* level = game->GetLevel();
    // The backdrop step has already run, so the rate takes effect in the next call. A missing
    // level counts as a fresh one.
    if (!level || !level->IsFromSave()) backdropRate = 1.0f;
    if (screen == kScreenMenuStart) menuLoadSeen = true;
  }

  // 7, 8, 9.
  testSoundCooldown -= dt;
  if (testSoundCooldown < 0.0f) testSoundCooldown = 0.0f;
  if (screen == kScreenPause || screen == kScreenOptions) UpdateVolumeBars();
  caretClock += dt;
  if (caretClock > 0.5f) caretClock -= 0.5f;

  // 10. The end of a level has been shown.
  cGameInterface* hud = loading ? nullptr : GameInterface(game);
  if (screen == kScreenInGame && hud && hud->GetMode() == 8) {
    // Leaving mode 8 first makes OnLevelEnd run once for an ended level and not again in the next
    // call.
    hud->SetMode(0);
    OnLevelEnd();
  }

  // 11. The main menu one second after the menu level has loaded (once the load has gone
  // through the load screen, or when no load is under way at all).
  if (screen == kScreenMenuStart && nextScreen != kScreenMainMenu && game && !loading &&
      game->GetRequestedState() != cGame::kStateLoadScreen) {
    cJobHandler* jobs = game->GetJobHandler();
    if (menuLoadSeen || !jobs || jobs->GetJobCount() == 0) {
      // Setting nextScreen also makes the outer condition false from the next call on; otherwise
      // the timer would be put back to 1 second each time and never run out.
      nextScreen = kScreenMainMenu;
      screenTimer = 1.0f;
    }
  }

  // 12. The caret blinks twice a second.
  if (screen == kScreenEnterName) nameText->SetText(enteredName + (caretClock < 0.25f ? "#o3#O3|" : "#o1#O1|"));

  cInterfaceObject::Update(stepDt, frameDt);
}

// The level runs from 0 to 2: up to 1 the backdrop fades in while it shrinks from double size to
// its own, and from 1 to 2 the side panel fades in. The sign of the rate gives the direction.
// Reaching either end sets the rate to 0, which stops the calls from Update.
void cMenuInterface::UpdateBackdrop(float dt) {
  backdropLevel += backdropRate * dt;
  cGame* game = cGame::GetGame();
  const bool loading = game && game->GetState() == cGame::kStateLoadScreen;
  cGameInterface* hud = loading ? nullptr : GameInterface(game);
  ciImagePanel* story = hud ? hud->GetStoryImage(0) : nullptr;
  if (backdropLevel <= 0.0f) {
    backdropLevel = 0.0f;
    backdropRate = 0.0f;
  } else if (backdropLevel >= 2.0f) {
    // Set to exactly 2, since UpdateWandAndEyes compares the level with 2 for equality.
    backdropLevel = 2.0f;
    backdropRate = 0.0f;
    if (story) story->FadeTo(0xFFFFFFFFu, 1.0f);
  } else if (backdropLevel > 1.0f && backdropRate > 0.0f) {
    if (story) story->FadeTo(0xFFFFFFFFu, 1.0f);
  }
  const float shown = backdropLevel < 1.0f ? backdropLevel : 1.0f;
  backdrop->SetColor(WithAlpha(0x00FFFFFFu, TruncToInt(shown * 255.0f)));
  // Squaring makes the zoom slow down as it settles. At level 0.5, rest is 0.5 and e is 0.25: the
  // size is 2666.25 by 1500 and the top sits at -150, half of the added height, so the vertical
  // centre holds still.
  const float rest = 1.0f - backdropLevel > 0.0f ? 1.0f - backdropLevel : 0.0f;
  const float e = rest * rest;
  cRenderer* renderer = GetRenderer();
  const float vw = renderer ? static_cast<float>(renderer->GetVirtualWidth()) : 0.0f;
  backdrop->SetSize(kBackdropWidth + kBackdropWidth * e, kBackdropHeight + kBackdropHeight * e);
  backdrop->SetIPosition((vw - kBackdropWidth) * 0.5f - kBackdropWidth * e * kZoomShift, -600.0f * e);
  const float panel = backdropLevel - 1.0f > 0.0f ? backdropLevel - 1.0f : 0.0f;
  sidePanel->SetColor(WithAlpha(0x00FFFFFFu, TruncToInt((panel < 1.0f ? panel : 1.0f) * 255.0f)));
}

void cMenuInterface::UpdateWandAndEyes(float dt) {
  if (backdropLevel != 2.0f) {
    wand->FadeTo(0x00FFFFFFu, 1.0f);
    eyes->FadeTo(0x00FFFFFFu, 1.0f);
    // Both start over when the backdrop is next complete: the wand comes up from nothing, and a
    // timer of 0 makes the eyes open in the first call.
    wandClock = 0.0f;
    eyesTimer = 0.0f;
    return;
  }
  wandClock += dt;
  const float t = wandClock * kPi;
  // The product of the sines stays within -1 and 1, so alpha stays between 0.1 and 1 before the
  // first second's ramp scales it.
  float alpha = std::sin(0.85f * t) * std::sin(0.5f * t) * 0.45f * std::sin(1.5f * t) + 0.55f;
  if (wandClock < 1.0f) alpha *= wandClock;
  wand->SetColor(WithAlpha(0x00FFFFFFu, TruncToInt(alpha * 255.0f)));
  // The sign of the timer tells the phase. From 0 up it counts down the 2 to 8 seconds of hidden
  // eyes; below 0 it counts up through the 0.5 to 3.5 seconds in which they show.
  if (eyesTimer >= 0.0f) {
    eyesTimer -= dt;
    if (eyesTimer <= 0.0f) {
      eyes->FadeTo(0xFFFFFFFFu, 0.5f);
      eyesRandom = eyesRandom * 69069u + 1u;
      eyesTimer = static_cast<float>(eyesRandom) / kTwoTo32 * 3.0f - 3.5f;
    }
  } else {
    eyesTimer += dt;
    if (eyesTimer >= 0.0f) {
      eyes->FadeTo(0x00FFFFFFu, 1.5f);
      eyesRandom = eyesRandom * 69069u + 1u;
      eyesTimer = static_cast<float>(eyesRandom) / kTwoTo32 * 6.0f + 2.0f;
    }
  }
}

void cMenuInterface::UpdateVolumeBars() {
  const VolumeBar* bars = screen == kScreenPause ? pauseBars : optionBars;
  cSoundManager* sound = cSoundManager::GetInstance();
  const bool device = sound && !sound->HasNoDevice();
  cInterface* root = cInterface::GetInstance();
  cInterfaceObject* hovered = root ? root->HitTest(true) : nullptr;
  for (int32_t i = 0; i < 2; ++i) {
    float v = device ? (i == 0 ? sound->GetSFXVolume() : sound->GetMusicVolume()) : 0.0f;
    // What is shown stays on the bar, whatever the manager was given.
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    // The share runs from 0.21 to 0.79, so a bar at zero volume still has a width. At v = 0.5 the
    // share is 0.5 and the bar is 144 wide.
    const float share = 0.21f + 0.58f * v;
    bars[i].bar->SetSize(share * kBarWidth, kBarHeight);
    if (cSprite* sprite = bars[i].bar->GetSprite()) sprite->SetTextureRect(0, 0, share, 1);
    const int32_t level = TruncToInt(127.0f * v);
    const bool over = hovered && (hovered == bars[i].bar || hovered == bars[i].frame);
    // At most 0x80 + 127 = 255, so alpha fits its byte; red likewise ends at 0x60 + 159 = 255.
    const int32_t alpha = (over ? 0x80 : 0x40) + level;
    const ARGB red = static_cast<ARGB>(0x60 + TruncToInt(159.0f * v)) << 16;
    bars[i].bar->SetColor((static_cast<ARGB>(alpha) << 24) | red);
  }
}

// The result tells OnLevelEnd whether the story goes on: true only if the level names a next one
// and the game has it. A missing profile skips the unlocks but does not change the result.
bool cMenuInterface::ApplyWinUnlocks() {
  cGame* game = cGame::GetGame();
  cLevel* level = game ? game->GetLevel() : nullptr;
  if (!level || !level->HasStringProperty("NextLevel")) return false;
  const cString next = level->GetStringProperty("NextLevel");
  if (!game->HasLevel(next)) return false;
  cProfile* profile = game->GetProfile();
  const cString& name = level->GetLevelName();
  // Names are compared byte by byte, which follows the level numbers because they are padded to
  // two digits: "level_1_07" lies between "level_1_05" and "level_1_20". The higher mark is tested
  // first, as a name that passes it also passes the lower one.
  if (profile && std::strcmp(name.CStr(), "level_1_20") >= 0) {
    profile->SetProperty("IsTimedChallengeUnlocked", 1.0f, 0);
    profile->SetProperty("IsSurvivalChallengeUnlocked", 1.0f, 0);
    profile->Save();
  } else if (profile && std::strcmp(name.CStr(), "level_1_05") >= 0) {
    profile->SetProperty("IsTimedChallengeUnlocked", 1.0f, 0);
    profile->Save();
  }
  return true;
}

// Runs when a won level has no next level in the game; the one Save at the end writes all three
// changes together.
void cMenuInterface::EndStory() {
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  if (!profile) return;
  profile->SetProperty("IsVeryHardUnlocked", 1.0f, 0);
  profile->SetStringProperty("CurrentLevel", "level_1_01");
  // A continued last level would otherwise reopen the finished story.
  profile->SetProperty("IsStoryLevelInProgress", 0.0f, 0);
  profile->Save();
}

// The first case that fits decides the screen: no level, won, challenge, then lost. The won case
// returns early, so a challenge score is submitted only for a level that was not won.
void cMenuInterface::OnLevelEnd() {
  cGame* game = cGame::GetGame();
  cLevel* level = game ? game->GetLevel() : nullptr;
  cGameInterface* hud = GameInterface(game);
  if (!level) {
    SetScreen(kScreenMenuStart);
    return;
  }
  if (hud && hud->IsLevelWon()) {
    if (ApplyWinUnlocks()) {
      levelName = level->GetStringProperty("NextLevel");
      ShowBackdrop(true);
      SetScreen(kScreenUpgrade);
    } else {
      EndStory();
      SetScreen(kScreenMenuStart);
    }
    return;
  }
  const cString type = level->HasStringProperty("Type") ? level->GetStringProperty("Type") : cString();
  const bool timed = type == "timed";
  if (timed || type == "survival") {
    const float score = level->HasProperty("Challenge_Score") ? level->GetProperty("Challenge_Score", 0) : 0.0f;
    highlightRank = game->SubmitHighScore(score);
    game->WriteConfig();
    if (cProfile* profile = game->GetProfile()) {
      profile->SetProperty(timed ? "IsTimedChallengeInProgress" : "IsSurvivalChallengeInProgress", 0.0f, 0);
      profile->Save();
    }
    // The menu level loads, and the table shows with the new entry in green.
    SetScreen(kScreenMenuStart);
    ShowBackdrop(true);
    SetScreen(kScreenHighScores);
    return;
  }
  // A level that the game does not list leads back to the menu start instead of the failed screen.
  SetScreen(game->HasLevel(level->GetLevelName()) ? kScreenLevelFailed : kScreenMenuStart);
}
