// The level's frame: its steps in their order, and the gates of the world, its interface and the
// level's start between them.
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"

void cLevel::Update(float dt) {
  ++updateCount;
  updatedTime += dt;
  if (skipProgress != 0.0f) skipProgress += dt;
  levelClock += dt;
  StepMatchCheck();
  StepFreezeTimers(dt);
  if (started) ClearBoardHighlights();
  if (powerUpTimer != 0.0f) StepPowerUp(dt);
  StepEnemySpells(dt);
  if (aiSearching) SearchAIMoves();
  StepShine(dt);
  taskClock += dt;
  if (started) {
    StepChallenges(dt);
    StepPopups(dt);
    StepTaskBlink(dt);
  }
  StepLightAndWeather(dt);
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  StepLevelEffects(dt);
  if (!world->GetInterface()) return;
  if (started) {
    StepPowerUpEnd();
    StepEnemy(dt);
    StepManaDrain(dt);
    StepRefill(dt);
    CountBoard();
    if (menuMode) hoverKind = kHoverNone;
    ShowPreviews();
  }
  UpdateScript(dt);
}

void cLevel::StepFreezeTimers(float) {}

void cLevel::ClearBoardHighlights() {}

void cLevel::StepPowerUpEnd() {}

void cLevel::StepManaDrain(float) {}

void cLevel::StepRefill(float) {}

void cLevel::CountBoard() {}
