// The rules of the timed and survival challenges: a timed level raises its stage whenever the
// mana is filled up, a survival level whenever its enemy has gone, and then the next enemy comes.
#include <cmath>
#include <string>

#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceTextHolder.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/ciImagePanel.h"
#include "render/cRenderer.h"

namespace {

// These three are the slots handed to the profile's trophy calls. The first counts up by one per
// survival win with over half the mana left, and the other two are given the stage number.
constexpr int32_t kTrophyNoHarm = 6;
constexpr int32_t kTrophyTimedStage = 7;
constexpr int32_t kTrophySurvivalStage = 8;
// Below this the mana bar is always "full" and every frame would raise the stage.
constexpr float kSmallestTimedMana = 8.0f;

// By the stage's remainder after division by 10.
const char* const kSurvivalEnemies[10] = {"witch",           "deathwizard",      "wingeddemon",      "darkmage",
                                          "deathwizard_med", "wingeddemon_med",  "darkmage_med",     "deathwizard_chief",
                                          "wingeddemon_chief", "darkmage_chief"};

// '0' counts as a flag and not as a width digit, so "%05d" is read as flag 0, width 5, conversion
// d.
bool IsConversionFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLengthModifier(char c) { return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't'; }

}  // namespace

// Puts the value in place of the first printf-style conversion and drops its flags, width and
// precision: "Stage %02d, %d" with "7" gives "Stage 7, %d". A "%%" before that conversion becomes
// "%", while everything after it is copied unchanged. The format never reaches a printf function,
// so a text with the wrong conversion can't misread arguments.
cString cLevel::SubstituteFirstConversion(const cString& format, const cString& value) {
  const char* f = format.CStr();
  const int32_t length = format.GetLength();
  std::string out;
  int32_t i = 0;
  while (i < length) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    if (i + 1 < length && f[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    int32_t j = i + 1;
    while (j < length && IsConversionFlag(f[j])) ++j;
    while (j < length && IsDigit(f[j])) ++j;
    if (j < length && f[j] == '.') {
      ++j;
      while (j < length && IsDigit(f[j])) ++j;
    }
    while (j < length && IsLengthModifier(f[j])) ++j;
    // i still points at the '%', so the append after the loop copies it and the rest of the text.
    if (j >= length) break;  // a '%' with no conversion after it stays as it is
    out += value.CStr();
    out.append(f + j + 1, static_cast<size_t>(length - j - 1));
    return cString(out.c_str());
  }
  out.append(f + i, static_cast<size_t>(length - i));
  return cString(out.c_str());
}

// Scales the class's own MaxMana by stage: 125 less at stage 1, then 12.5 more per stage, so it
// equals the class value at stage 11. With a base of 500, stage 3 gives 500 - 125 + 25 = 400. An
// unknown class counts as a base of 0.
float cLevel::SurvivalMaxMana(const cString& enemyClass) {
  cGame* game = cGame::GetGame();
  ceActor* prototype = game ? game->FindActorClass(enemyClass) : nullptr;
  const float base = prototype ? prototype->GetProperty("MaxMana", 0) : 0.0f;
  return base - 125.0f + 12.5f * (GetProperty("Challenge_Level", 0) - 1.0f);
}

// Clearing stageEnemySeen means that a survival stage can't be won until a ready enemy has been
// seen again. Clearing smallManaLogged lets the warning about a small ManaAmount appear once more.
void cLevel::ResetChallengeState() {
  stageEnemySeen = false;
  smallManaLogged = false;
  rainRate = 0.0f;
}

void cLevel::StepChallenges(float dt) {
  const cString type = GetStringProperty("Type");
  if (type == "timed") {
    StepTimedChallenge(dt);
  } else if (type == "survival") {
    StepSurvivalChallenge(dt);
  }
}

void cLevel::StepTimedChallenge(float dt) {
  // The timer runs even on frames that return early below, and goes back to zero only when the
  // stage rises.
  SetProperty("Challenge_LevelTimer", GetProperty("Challenge_LevelTimer", 0) + dt, 0);
  if (cProfile* profile = cGame::CurrentProfile()) {
    profile->RaiseTrophyValue(kTrophyTimedStage, std::trunc(GetProperty("Challenge_Level", 0)));
  }
  cGameWorld* world = cGame::CurrentWorld();
  cGameInterface* gui = world ? world->GetInterface() : nullptr;
  if (!gui) return;
  const float full = GetProperty("ManaAmount", 0);
  // The bar must have caught up with the mana, so the player sees it full before it halves.
  if (!(playerMana > full - 4.0f && gui->GetDisplayedMana() > full - 4.0f)) return;
  // Halving must bring the mana back under the trigger of full - 4. At 8 it just does, as 4 is not
  // above 4, but at 6 the half is 3, still above 2, and the stage would rise again. The negated
  // test also stops a NaN.
  if (!(full >= kSmallestTimedMana)) {
    if (!smallManaLogged) Log(cString("ManaAmount ") + cString::FromFloat(full, 0, 2) + " is too small: the stage stays.", 1);
    smallManaLogged = true;
    return;
  }
  playerMana = full * 0.5f;
  AddChallengeScore(2500.0f);
  // The stage has to be stored before AnnounceStage, which reads it back from the property.
  SetProperty("Challenge_Level", GetProperty("Challenge_Level", 0) + 1.0f, 0);
  SetProperty("Challenge_LevelTimer", 0.0f, 0);
  AnnounceStage(false);
}

// A stage is won when an enemy has been seen ready and is then no longer active. The win pays the
// score, raises the stage, refills part of the mana and spawns the next enemy, in that order,
// because later steps use what earlier ones stored.
void cLevel::StepSurvivalChallenge(float dt) {
  SetProperty("Challenge_LevelTimer", GetProperty("Challenge_LevelTimer", 0) + dt, 0);
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  if (ceActor* ready = world->GetReadyEnemy(false)) {
    ready->SetProperty("MaxMana", SurvivalMaxMana(GetStringProperty("Enemy")), 0);
    stageEnemySeen = true;
  }
  ceActor* enemy = world->GetEnemyActor();
  // An enemy that is ready while the world is not set up counts as gone, just like a missing one.
  const bool enemyActive = enemy && !(enemy->IsReady() && !world->IsSetUp());
  // Without an enemy that ever stood here (no "wp_enemy", a class still loading) every frame
  // would count as won.
  if (enemyActive || !stageEnemySeen) return;
  // Cleared at once so that one win is counted once; it is set again when the next enemy reports
  // ready.
  stageEnemySeen = false;

  if (ciImagePanel* overlay = world->GetInterface() ? world->GetInterface()->GetFadeOverlay() : nullptr) {
    overlay->FadeTo(0x40FFFFFFu, 0.0f);
    overlay->FadeTo(0x00FFFFFFu, 3.0f);
  }
  // Scored on the mana left before the refill below: 237 mana gives 5000 + 100 * 23 = 7300.
  AddChallengeScore(5000.0f + 100.0f * std::trunc(0.1f * playerMana));
  const float stage = GetProperty("Challenge_Level", 0) + 1.0f;
  SetProperty("Challenge_Level", stage, 0);
  const float full = GetProperty("ManaAmount", 0);
  if (cProfile* profile = cGame::CurrentProfile()) {
    profile->RaiseTrophyValue(kTrophySurvivalStage, std::trunc(stage));
    // Also tested before the refill. With a full bar of 200, a player at 90 gets no trophy here,
    // although the refill then lifts the mana to 140.
    if (playerMana > full * 0.5f) profile->AddTrophyValue(kTrophyNoHarm, 1.0f);
  }
  playerMana += full * 0.25f;
  if (playerMana > full) playerMana = full;
  // Uses the stage just begun, so stage 12 picks entry 2 and stage 10 wraps to entry 0. The
  // remainder of a negative stage can be negative, and then the enemy stays the same.
  const int32_t next = TruncToInt(stage) % 10;
  if (next >= 0) {
    world->SpawnEnemyActor(kSurvivalEnemies[next]);
    SetStringProperty("Enemy", kSurvivalEnemies[next]);
  }
  // Reads both the new Enemy and the new Challenge_Level, so it must follow both writes.
  enemyMana = SurvivalMaxMana(GetStringProperty("Enemy"));
  SetProperty("Challenge_LevelTimer", 0.0f, 0);
  AnnounceStage(true);
}

// Both challenges end a stage here: it shows the new number, flashes the light, upgrades one token
// kind and clears the usage counts for the next stage.
void cLevel::AnnounceStage(bool survival) {
  cGameWorld* world = cGame::CurrentWorld();
  const cRenderer* renderer = GetRenderer();
  // Half the width is taken in whole numbers: a virtual width of 1920 puts the text at 160.
  const float left = static_cast<float>((renderer ? renderer->GetVirtualWidth() : 0) / 2 - 800);
  const int32_t stage = TruncToInt(GetProperty("Challenge_Level", 0));
  SpawnText(false, 6, 1.0f, 1.0f, 3.0f, cVector3(left, 472.0f, 0.0f),
            SubstituteFirstConversion(cInterpreter::GetText("GUI_LEVEL"), cString::FromInt(stage)), 128.0f, 0xCFFFC080u,
            0xFFFFFF80u, cVector3());
  if (auto* light = world ? dynamic_cast<ceLight*>(world->FindBody("ProjectileLight")) : nullptr) {
    light->SetPosition(boardCenter - cVector3(survival ? 40.0f : 0.0f, 0.0f, 10.0f));
    light->Flash(1, 0xFFFFC080u, 2.0f, 10.0f, 125.0f);
  }
  cSoundManager::PlayEffect("sfx/token_upgrade", 0.6f, 0.0f, 1.5f);

  // The kind used most in the stage goes up a grade; a tie goes to the lower kind.
  float best = 0.0f;
  // Stays -1 when no kind was used, and then no grade rises. With counts of 4, 7 and 7, kind 1
  // wins, because a later kind must be strictly greater.
  int32_t winner = -1;
  for (int32_t kind = 0; kind < kTokenKinds; ++kind) {
    const cString usage = cString("Challenge_TokenUsage") + cString::FromInt(kind);
    const float used = GetProperty(usage, 0);
    if (used > best) {
      best = std::trunc(used);
      winner = kind;
    }
    SetProperty(usage, 0.0f, 0);
  }
  if (winner >= 0) {
    const cString grade = cString("Challenge_TokenLevel") + cString::FromInt(winner);
    SetProperty(grade, GetProperty(grade, 0) + 1.0f, 0);
    SpawnText(false, 6, 1.0f, 2.0f, 3.0f, cVector3(left, 980.0f, 0.0f),
              cInterpreter::GetText(cString("TOKEN_UPGRADED_0") + cString::FromInt(winner)), 64.0f, 0xFFFFFFFFu,
              0xCFFFFFC0u, cVector3());
  }
  // Comes last so that the world sees the grade just raised.
  if (world) world->ApplyChallengeTokenLevels();
}
