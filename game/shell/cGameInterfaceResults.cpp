// The end of a level: the defeat and victory checks of the frame, the potion and scroll levels'
// completion, the survival enemy's end, the result text with the announcer's and the heroine's
// voices, the profile's progress and trophies, and the end layout held while a closing story runs.
#include "base/Maths.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceTextHolder.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"

namespace {

// How a level ended, with the text and the sounds it gets.
struct Result {
  ARGB colour1;
  ARGB colour2;
  const char* announcer;  // null: the heroine alone
  float announcerVolume;
  const char* heroine;
};

constexpr Result kDefeat = {0xCFFF4040u, 0xFF000000u, "sfx/announcer_defeat", 0.7f, "sfx/actor_quillaven_lose"};
constexpr Result kEndScore = {0xCFFFC080u, 0xFFFFFF80u, nullptr, 0.0f, "sfx/actor_quillaven_lose"};
constexpr Result kFailed = {0xCFFF4040u, 0xFF000000u, "sfx/announcer_failed", 0.7f, "sfx/actor_quillaven_lose"};
constexpr Result kDominant = {0xCFFF2000u, 0xFFFFC080u, "sfx/announcer_dvictory", 1.0f, "sfx/actor_quillaven_win"};
constexpr Result kVictory = {0xCFFFC080u, 0xFFFFFF80u, "sfx/announcer_victory", 0.7f, "sfx/actor_quillaven_win"};
constexpr Result kCompleted = {0xCFFFC080u, 0xFFFFFF80u, "sfx/announcer_levelcomplete", 1.0f, "sfx/actor_quillaven_win"};

// The last level of the story: winning it ends the story.
constexpr const char* kFinalLevel = "level_4_10";

void PlayResult(const Result& result) {
  if (result.announcer) cSoundManager::PlayEffect(result.announcer, result.announcerVolume);
  cSoundManager::PlayEffect(result.heroine, 1.0f);
}

void SetAction(ceActor* actor, int32_t action) {
  if (actor) actor->SetAction(action);
}

// A level is over only while it is played: started, in play mode, and not the menu's backdrop.
bool InPlay(cLevel* level, int32_t mode) {
  const cGame* game = cGame::GetGame();
  return level->IsStarted() && mode == cGameInterface::kModePlaying && !(game && game->IsMenuLevel());
}

// The next level becomes the profile's current one, unless the story ends here. The profile is
// saved either way, so that the trophies and upgrades of the last duel survive a crash.
void RecordNextLevel(cLevel* level, cProfile* profile) {
  if (!profile) return;
  const cString next = level->GetStringProperty("NextLevel");
  if (next != "end") profile->SetStringProperty("CurrentLevel", next);
  profile->Save();
}

// The result text in the middle of the screen. Without a text holder to show it the rest of the
// result still happens.
void ShowResultText(cGameWorld* world, int32_t interfaceWidth, const cString& text, const Result& result) {
  auto* holder = world ? dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER")) : nullptr;
  if (!holder) return;
  holder->SetText(false, ceTextHolder::kGrow, 1.0f, 3.0f, 2.0f,
                  cVector3(static_cast<float>(interfaceWidth / 2 - 800), 364.0f, 0.0f), text, 128.0f, result.colour1,
                  result.colour2);
}

}  // namespace

void cGameInterface::HoldEndOfLevel(float) {
  cLevel* level = cGame::CurrentLevel();
  if (!level || mode != kModeLevelEnd || !levelWon || !(level->IsScriptBusy() || cinematic) || !(modeTimer < 3.0f)) {
    return;
  }
  // The switch that mode 9 scheduled waits for the closing story; meanwhile the play layout goes.
  modeTimer = 4.0f;
  if (bottomBar) bottomBar->MoveTo(true, 1.0f, 0.0f, 0, 1416, kTweenEaseOut);
  if (talkPanel) talkPanel->FadeTo(0x00FFFFFFu, 1.0f);
  if (talkText) talkText->FadeColors(0x00FFFFC0u, 0x00FFC080u, 1.0f);
  if (cSoundManager* sound = cSoundManager::GetInstance(); sound && !sound->HasNoDevice()) {
    if (cSoundChannel* music = sound->GetMusicChannel()) music->FadeTowards(1.0f, 0.25f);
  }
}

void cGameInterface::CheckDefeat(float) {
  cLevel* level = cGame::CurrentLevel();
  cGameWorld* world = cGame::CurrentWorld();
  if (!level || !world) return;
  // The shown mana has already moved this frame.
  if (!(displayedMana < 1.0f) || level->GetPlayerMana() != 0.0f || !InPlay(level, mode)) return;
  levelWon = false;
  level->Stop();
  const cString type = level->GetStringProperty("Type");
  if (type == "timed" || type == "survival") {
    const cString score = FormatGroupedNumber(TruncToInt(level->GetProperty("Challenge_Score", 0)));
    ShowResultText(world, InterfaceWidth(), cInterpreter::GetText("GUI_ENDSCORE") + " " + score, kEndScore);
    PlayResult(kEndScore);
  } else {
    const bool battle = type == "battle";
    const Result& result = battle ? kDefeat : kFailed;
    ShowResultText(world, InterfaceWidth(), cInterpreter::GetText(battle ? "GUI_DEFEAT" : "GUI_LEVELFAILED"), result);
    PlayResult(result);
  }
  world->SetBoardCameraMode(0);
  SetMode(kModeLevelEnd);
  if (fadeOverlay) fadeOverlay->FadeTo(0x70000000u, 3.0f);
  SetAction(world->GetPlayerActor(), ceActor::kDie);
  SetAction(world->GetReadyEnemy(false), ceActor::kWin);
}

void cGameInterface::CheckBattleVictory(float) {
  cLevel* level = cGame::CurrentLevel();
  cGameWorld* world = cGame::CurrentWorld();
  cProfile* profile = cGame::CurrentProfile();
  if (!level || !world || !profile) return;
  // The enemy's shown mana is last frame's: its display moves later in the frame.
  if (!(displayedEnemyMana < 1.0f) || !(level->GetEnemyMana() < 1.0f)) return;
  if (level->GetStringProperty("Type") != "battle" || !InPlay(level, mode)) return;
  ceActor* enemy = world->GetReadyEnemy(false);
  if (!enemy) return;
  levelWon = true;
  profile->ChooseImproveTokens();
  level->Stop();
  level->StartBoardFinale();
  if (displayedMana >= level->GetProperty("ManaAmount", 0) * 0.5f) {
    profile->AddTrophyValue(6, 1.0f);
    ShowResultText(world, InterfaceWidth(), cInterpreter::GetText("GUI_DVICTORY"), kDominant);
    PlayResult(kDominant);
  } else {
    ShowResultText(world, InterfaceWidth(), cInterpreter::GetText("GUI_VICTORY"), kVictory);
    PlayResult(kVictory);
  }
  if (level->GetLevelName() == kFinalLevel) {
    profile->RaiseTrophyValue(0, static_cast<float>(TruncToInt(profile->GetProperty("Difficulty", 0)) + 1));
    SetAction(world->GetPlayerActor(), ceActor::kDie);
  } else {
    SetAction(world->GetPlayerActor(), ceActor::kWin);
    ShowProgressBar(true);
  }
  world->SetBoardCameraMode(0);
  SetMode(kModeLevelEnd);
  SetAction(enemy, ceActor::kDie);
  RecordNextLevel(level, profile);
}

void cGameInterface::EndSurvivalEnemy(float) {
  cLevel* level = cGame::CurrentLevel();
  cGameWorld* world = cGame::CurrentWorld();
  if (!level || !world) return;
  if (!(displayedEnemyMana < 1.0f) || !(level->GetEnemyMana() < 1.0f) || !level->IsStarted()) return;
  ceActor* enemy = world->GetReadyEnemy(false);
  // The level goes on: the next enemy comes with the next stage.
  if (enemy && enemy->GetAction() != ceActor::kDie) enemy->SetAction(ceActor::kDie);
}

void cGameInterface::CheckTaskCompletion(float) {
  cLevel* level = cGame::CurrentLevel();
  cGameWorld* world = cGame::CurrentWorld();
  cProfile* profile = cGame::CurrentProfile();
  if (!level || !world || !profile || mode != kModePlaying) return;
  const cString type = level->GetStringProperty("Type");
  const bool potion = type == "potion";
  if (potion) {
    // A vial whose task is -1 has no potion to fill; the shown percentage must reach 100.
    for (int32_t k = 0; k < kVialCount; ++k) {
      if (TruncToInt(level->GetProperty(k == 0 ? "SpecialTaskParam0" : "SpecialTaskParam1", 0)) == -1) continue;
      if (TruncToInt((vialFill[k] + 0.008f) * 100.0f) < 100) return;
    }
  } else if (type == "scroll") {
    const int32_t initial = level->GetScrollUnderInitial();
    if (initial == 0 || TruncToInt(displayedScroll + 0.8f) < initial) return;
  } else {
    return;
  }
  levelWon = true;
  profile->ChooseImproveTokens();
  level->Stop();
  level->StartBoardFinale();
  ShowResultText(world, InterfaceWidth(), cInterpreter::GetText("GUI_LEVELCOMPLETED"), kCompleted);
  world->SetBoardCameraMode(0);
  if (potion) {
    ShowProgressBar(true);
    SetMode(kModeLevelEnd);
    SetAction(world->GetPlayerActor(), ceActor::kWin);
    // The two potions' kinds are the tokens offered for upgrade.
    profile->SetProperty("UpgradeTokenA", static_cast<float>(TruncToInt(level->GetProperty("SpecialTaskParam0", 0))), 0);
    profile->SetProperty("UpgradeTokenB", static_cast<float>(TruncToInt(level->GetProperty("SpecialTaskParam1", 0))), 0);
  } else {
    SetMode(kModeLevelEnd);
  }
  PlayResult(kCompleted);
  RecordNextLevel(level, profile);
}
