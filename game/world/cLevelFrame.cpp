// The level's frame: its steps in their order, and the gates of the world, its interface and the
// level's start between them.
#include "game/entities/ceActor.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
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
  if (enemySearch.IsSearching()) SearchAIMoves();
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

void cLevel::StepFreezeTimers(float dt) {
  for (float* timer : {&enemyFreezeTimer, &playerFreezeTimer}) {
    if (*timer == 0.0f) continue;
    *timer -= dt;
    if (*timer < 0.0f) *timer = 0.0f;
  }
}

void cLevel::ClearBoardHighlights() {
  // The running power-up and spells set the flag again where they still need it.
  const int32_t n = boardTokenCount;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const ceField* cell = GetCell(r, c);
      if (cell && cell->GetToken()) cell->GetToken()->SetSpinning(false);
    }
  }
}

void cLevel::StepPowerUpEnd() {
  cGameWorld* world = cGame::CurrentWorld();
  const ceActor* heroine = world ? world->GetPlayerActor() : nullptr;
  if (!heroine || targetMode != 2 || playerFreezeTimer > 0.0f || hoverKind == kHoverCell) return;
  const int32_t action = heroine->GetAction();
  if (action == ceActor::kPowerUpWide || action == ceActor::kPowerUpFront || action == ceActor::kPowerUpOver) return;
  targetMode = 0;
}

void cLevel::StepManaDrain(float dt) {
  if (enemyFreezeTimer > 0.0f || playerMana == 0.0f) return;
  if (GetStringProperty("Type") == "timed") {
    playerMana -= dt * (0.28f * GetProperty("Challenge_Level", 0) + 0.4f);
    // Past 90 s on the level's clock the drain grows by 0.04 a second for every second more.
    const float levelTime = GetProperty("Challenge_LevelTimer", 0);
    if (levelTime > 90.0f) playerMana -= dt * 0.04f * (levelTime - 90.0f);
  } else {
    playerMana -= GetProperty("ManaTimeRate", 0) * dt;
  }
  if (playerMana < 0.0f) playerMana = 0.0f;
}

void cLevel::StepRefill(float dt) {
  if (refillTimer != 0.0f) {
    refillTimer -= dt;
    // A nearly empty board fills three times as fast.
    if (occupiedCells < 8) refillTimer -= 2.0f * dt;
    if (refillTimer <= 0.0f) {
      refillTimer = 0.0f;
      RefillTokens();
    }
  }
  // Re-armed in the frame of the refill, so that refills come WarpInTime apart.
  if (refillTimer == 0.0f) refillTimer = GetProperty("WarpInTime", 0);
}

void cLevel::CountBoard() {
  const int32_t n = boardTokenCount;
  scrollUnder = 0;
  occupiedCells = 0;
  hasKind6Token = false;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const ceField* cell = GetCell(r, c);
      if (!cell) continue;
      if (cell->GetLayerCount() != 0) ++scrollUnder;
      const ceToken* token = cell->GetToken();
      if (token || cell->GetIncoming()) ++occupiedCells;
      if (token && token->GetKindIndex() == 6) hasKind6Token = true;
    }
  }
  if (scrollUnderInitial < scrollUnder) scrollUnderInitial = scrollUnder;
}

void cLevel::ResetFrame() {
  enemySearch.ForgetCandidates();
  enemyStepTimer = 0.0f;
  enemyExtraMoves = 0;
  refillTimer = 0.0f;
  queueRunawayLogged = false;
}
