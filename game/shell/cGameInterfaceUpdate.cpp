// The in-game interface's frame: the order of its steps, the mode timer, both sides' mana bars
// with the player's warnings, the enemy's spell gauge and the challenge texts. The end of a level,
// the achievements, the potion and scroll displays, the slots and hints and the story effects have
// their places in the order and are filled in with those displays.
#include <algorithm>
#include <cmath>

#include "base/Maths.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "render/cRenderer.h"
#include "scene/cSprite.h"

namespace {

constexpr ARGB kManaBarColour = 0xFF9000FFu;
constexpr ARGB kEnemyManaBarColour = 0xFFAFFF00u;
constexpr ARGB kFrozenColour = 0xC080A0FFu;
constexpr ARGB kEmptyFlash = 0xA0FFEFE0u;
constexpr ARGB kFlashRgb = 0x00FFEFE0u;
// A bar's picture is empty at its left 0.107 and full at 0.762 of its width.
constexpr float kBarEmpty = 0.107f;
constexpr float kBarSpan = 0.655f;
constexpr float kBarWidth = 768.0f;
constexpr float kBarHeight = 256.0f;

// Every displayed value: value += (target - value) * dt * rate, unclamped.
float Follow(float value, float target, float dt, float rate) { return value + (target - value) * dt * rate; }

float Trend(float target, float shown) { return std::clamp((target - shown) * 0.2f, -1.0f, 1.0f); }

// Against a maximum that is not positive (or not a number) the bar is empty.
float FillRatio(float shown, float maximum) {
  if (!(maximum > 0.0f)) return 0.0f;
  const float ratio = shown / maximum;
  return ratio == ratio ? ratio : 0.0f;
}

// Whole seconds (or whatever unit the caller scales to) crossed an odd-even boundary this frame.
bool ParityChanged(float now, float before) { return TruncToInt(now) % 2 != TruncToInt(before) % 2; }

bool MenuOpen() {
  cGame* game = cGame::GetGame();
  const cMenuInterface* menu = game ? game->GetMenu() : nullptr;
  return menu && menu->IsOpen();
}

// The flash behind a bar while its mana runs low: steady when (almost) empty, blinking at 1 Hz
// below an eighth and at 0.5 Hz below a third, fading out above.
void FlashLowMana(ciImagePanel* flash, float shown, float maximum, float clock) {
  if (!flash) return;
  if (shown < 1.0f) {
    flash->FadeTo(kEmptyFlash, 0.5f);
  } else if (shown < maximum * 0.125f) {
    flash->FadeTo(WithAlpha(kFlashRgb, TruncToInt((std::sin(2.0f * kPi * clock) + 1.0f) * 80.0f)), 0.2f);
  } else if (shown < maximum / 3.0f) {
    flash->FadeTo(WithAlpha(kFlashRgb, TruncToInt((std::sin(kPi * clock) + 1.0f) * 80.0f)), 0.2f);
  } else {
    flash->FadeTo(0, 0.5f);
  }
}

// The part of a bar's width (and of its picture) shown for a fill ratio.
float BarFill(float ratio) { return ratio * kBarSpan + kBarEmpty; }

}  // namespace

void cGameInterface::Update(float stepDt, float frameDt) {
  // From the world's clearing until the load hands back the job thread lays the HUD out.
  if (IsFrameUpdateHeld()) return;
  const float dt = stepDt;
  cGame* game = cGame::GetGame();
  const bool staged = game && game->GetWorld() && game->GetLevel() && game->GetState() != cGame::kStateLoadScreen;
  if (staged && !game->GetProfile()) {
    // A level played without a current player (the editor's start-up plays one) still leaves its
    // intro: its script runs only once the HUD plays.
    CountDownMode(dt);
  } else if (staged) {
    HoldEndOfLevel(dt);
    if ((mode == kModePlaying || mode == kModeLevelEnd) && !MenuOpen()) AnnounceAchievements(dt);
    AdvanceClock(dt);
    ShowFrozenMana(dt);
    FlashProgressCrystals(dt);
    ShowTalkText(dt);
    AnimateStoryGlows(dt);
    BlinkTask(dt);
    ApplyEffectors(dt);
    PlaceStoryFlows(dt);
    TrailVialOrbs(dt);
    TrailCrystalIcons(dt);
    ShowPowerUpSlots(dt);
    ShowPlayerMana(dt);
    CheckDefeat(dt);
    CheckBattleVictory(dt);
    ShowChallenge(dt);
    ShowEnemyMana(dt);
    ShowPotionOrScroll(dt);
    CheckTaskCompletion(dt);
    SpinSteam(dt);
    ShowStatistics(dt);
    CountDownMode(dt);
    ShowHints(dt);
    LayOutPowerUpButtons(dt);
  }
  cInterfaceObject::Update(stepDt, frameDt);
}

void cGameInterface::AdvanceClock(float dt) {
  clock += dt;
  if (announceCooldown != 0.0f) announceCooldown = std::max(0.0f, announceCooldown - dt);
}

void cGameInterface::ApplyEffectors(float dt) {
  steamEmitters[0].Apply(dt);
  steamEmitters[1].Apply(dt);
  starsEmitters[0].Apply(dt);
  starsEmitters[1].Apply(dt);
  starsField.Apply(dt);
  scrollGlowEmitter.Apply(dt);
  bubbleEmitters[0].Apply(dt);
  bubbleEmitters[1].Apply(dt);
}

void cGameInterface::ShowPlayerMana(float dt) {
  cLevel* level = cGame::CurrentLevel();
  if (!level) return;
  const cString type = level->GetStringProperty("Type");
  const float maximum = level->GetProperty("ManaAmount", 0);
  float target = level->GetPlayerMana();
  float rate = 1.5f;
  if (mode == kModeLevelEnd && !levelWon) {
    // The bar drains after a defeat.
    target = 0.0f;
  } else if (type == "timed") {
    // A new stage of a timed challenge refills the bar during its first 1.5 s.
    if (TruncToInt(level->GetProperty("Challenge_Level", 0)) > 1 && level->GetProperty("Challenge_LevelTimer", 0) < 1.5f) {
      target = maximum;
    }
    rate = 4.0f;
  }
  displayedMana = Follow(displayedMana, target, dt, rate);
  const float trend = Trend(target, displayedMana);
  const float ratio = FillRatio(displayedMana, maximum);

  const bool playing = mode == kModePlaying;
  const bool withSound = !MenuOpen();
  if (playing && displayedMana < 1.0f) {
    if (manaFlashBar) manaFlashBar->FadeTo(kEmptyFlash, 0.5f);
    if (lowManaText) lowManaText->FadeColors(kEmptyFlash, kEmptyFlash, 0.2f);
    if (lowManaWarning) lowManaWarning->FadeColors(0, 0, 0.2f);
  } else if (playing && (displayedMana < maximum * 0.125f || displayedMana < maximum / 3.0f)) {
    const bool critical = displayedMana < maximum * 0.125f;
    // Critical blinks at 1 Hz and sounds every second, low at 0.5 Hz and every second second.
    const float s = std::sin((critical ? 2.0f : 1.0f) * kPi * clock);
    const float fade = critical ? 0.1f : 0.2f;
    const cString text = cInterpreter::GetText(critical ? "GUI_CRITICALMANA" : "GUI_LOWMANAW");
    if (manaFlashBar) manaFlashBar->FadeTo(WithAlpha(kFlashRgb, TruncToInt((s + 1.0f) * 80.0f)), 0.2f);
    const int32_t a = TruncToInt(s * 112.0f + 128.0f);
    const int32_t b = TruncToInt(s * 80.0f + 160.0f);
    if (lowManaText) {
      lowManaText->SetText(text);
      lowManaText->FadeColors(WithAlpha(0x400080u, a), WithAlpha(0x6030C0u, a), fade);
    }
    if (lowManaWarning) {
      lowManaWarning->SetText(text);
      lowManaWarning->FadeColors(WithAlpha(0x8000FFu, b), WithAlpha(0xB060FFu, b), fade);
    }
    const float scale = critical ? 1.0f : 0.5f;
    if (withSound && ParityChanged(clock * scale, (clock - dt) * scale)) {
      cSoundManager::PlayEffect("sfx/field_chainwarning", critical ? 0.45f : 0.35f, -0.5f);
    }
  } else {
    if (manaFlashBar) manaFlashBar->FadeTo(0, 0.5f);
    if (lowManaText) lowManaText->FadeColors(0, 0, 0.5f);
    if (lowManaWarning) lowManaWarning->FadeColors(0, 0, 0.5f);
  }

  if (!manaBar) return;
  const float u = BarFill(ratio);
  manaBar->SetSize(u * kBarWidth, kBarHeight);
  if (cSprite* sprite = manaBar->GetSprite()) sprite->SetTextureRect(0.0f, 0.0f, u, 1.0f);
  if (manaFrozenShown) {
    manaBar->FadeTo(kFrozenColour, 1.0f);
  } else if (trend > 0.0f) {
    // Towards pink while the mana rises, less blue while it falls.
    manaBar->FadeTo(kManaBarColour + (static_cast<ARGB>(TruncToInt(trend * 80.0f)) << 16) +
                        (static_cast<ARGB>(TruncToInt(trend * 144.0f)) << 8),
                    0.3f);
  } else {
    manaBar->FadeTo(kManaBarColour + static_cast<ARGB>(TruncToInt(trend * 255.0f)), 0.3f);
  }
}

void cGameInterface::ShowChallenge(float dt) {
  cLevel* level = cGame::CurrentLevel();
  cGameWorld* world = cGame::CurrentWorld();
  if (!level || !world) return;
  const cString type = level->GetStringProperty("Type");
  if (type != "timed" && type != "survival") return;
  if (type == "survival") {
    if (ceActor* enemy = world->GetReadyEnemy(false)) {
      const ARGB wand = enemy->GetWandColor() - 0x01000000u;
      cSprite* sprite = enemySpellBar ? enemySpellBar->GetSprite() : nullptr;
      if (sprite && sprite->GetColor() != wand) sprite->SetColor(wand);
    }
    EndSurvivalEnemy(dt);
  }
  if (challengeText) {
    // The language's format with the stage in place of its first conversion, however long.
    const cString stage = cString::FromInt(TruncToInt(level->GetProperty("Challenge_Level", 0)));
    challengeText->SetText(cLevel::SubstituteFirstConversion(cInterpreter::GetText("GUI_LEVEL"), stage));
  }
  const float score = level->GetProperty("Challenge_Score", 0);
  displayedChallengeScore = Follow(displayedChallengeScore, score, dt, 4.0f);
  if (displayedChallengeScore > score) displayedChallengeScore = score;
  if (scoreText) scoreText->SetText(FormatGroupedNumber(TruncToInt(displayedChallengeScore + 0.9f)));
}

void cGameInterface::ShowEnemyMana(float dt) {
  cLevel* level = cGame::CurrentLevel();
  cGameWorld* world = cGame::CurrentWorld();
  if (!level || !world) return;
  const cString type = level->GetStringProperty("Type");
  if (type != "battle" && type != "survival") return;
  ceActor* enemy = world->GetReadyEnemy(false);
  if (!enemy) return;
  const float w = static_cast<float>(InterfaceWidth());
  const float maximum = enemy->GetProperty("MaxMana", 0);
  const float target = level->GetEnemyMana();
  displayedEnemyMana = Follow(displayedEnemyMana, target, dt, 1.5f);
  const float trend = Trend(target, displayedEnemyMana);
  const float ratio = FillRatio(displayedEnemyMana, maximum);
  FlashLowMana(enemyManaFlashBar, displayedEnemyMana, maximum, clock);

  if (enemyManaBar) {
    // Mirrored: the bar fills from the right edge.
    const float u = BarFill(ratio);
    enemyManaBar->SetSize(u * kBarWidth, kBarHeight);
    enemyManaBar->SetIPosition(w - u * kBarWidth - 6.0f, -128.0f);
    if (cSprite* sprite = enemyManaBar->GetSprite()) sprite->SetTextureRect(u, 0.0f, 0.0f, 1.0f);
    const ARGB colour = trend > 0.0f ? kEnemyManaBarColour + (static_cast<ARGB>(TruncToInt(trend * 80.0f)) << 16) +
                                           static_cast<ARGB>(TruncToInt(trend * 48.0f))
                                     : kEnemyManaBarColour + (static_cast<ARGB>(TruncToInt(trend * 175.0f)) << 16) +
                                           (static_cast<ARGB>(TruncToInt(trend * 128.0f)) << 8);
    enemyManaBar->FadeTo(colour, 0.3f);
  }

  const float charge = level->GetEnemySpell();
  displayedEnemySpell = Follow(displayedEnemySpell, charge, dt, 1.0f);
  // A vertical gauge that fills from the bottom.
  const float h = static_cast<float>(static_cast<double>(displayedEnemySpell) * 0.8 + 0.1);
  if (enemySpellBar) {
    enemySpellBar->SetIPosition(w - 220.0f, (1.0f - h) * 128.0f - 90.0f);
    enemySpellBar->SetSize(128.0f, h * 128.0f);
    if (cSprite* sprite = enemySpellBar->GetSprite()) sprite->SetTextureRect(0.0f, 1.0f - h, 1.0f, 1.0f);
  }
  if (!enemySpellGlow) return;
  if (charge >= 1.0f) {
    const ARGB c = enemy->GetWandColorBright() - 0x01000000u;
    const int32_t k = TruncToInt(std::sin(2.0f * kPi * clock) * 64.0f + 128.0f);
    const int64_t alpha = std::min<int64_t>(static_cast<int64_t>(c >> 24) * k / 256, 255);
    enemySpellGlow->FadeTo((static_cast<ARGB>(alpha) << 24) | (c & 0x00FFFFFFu), 0.25f);
  } else {
    enemySpellGlow->FadeTo(0, 0.5f);
  }
}

void cGameInterface::ShowStatistics(float dt) {
  if (statsText && !statsText->IsHidden()) ShowStatisticsText(dt);
  if (cRenderer* renderer = GetRenderer()) renderer->ResetStatistics();
}

void cGameInterface::CountDownMode(float dt) {
  cGameWorld* world = cGame::CurrentWorld();
  if (!world || world->IsPaused() || modeTimer == 0.0f) return;
  modeTimer -= dt;
  if (modeTimer <= 0.0f) {
    modeTimer = 0.0f;
    SetMode(nextMode);
  }
}
