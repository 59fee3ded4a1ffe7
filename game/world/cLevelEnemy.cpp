// The enemy's move search, its choice and its step in the level's frame.
#include "game/entities/ceActor.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"

namespace {

// The duellist the level plays against, once the world is set up and its class is loaded.
ceActor* ReadyEnemy() {
  cGameWorld* world = cGame::CurrentWorld();
  return world ? world->GetReadyEnemy(false) : nullptr;
}

bool IsDuel(const cString& type) { return type == "battle" || type == "survival"; }

// A rnd draw times 100, as the enemy's chances are percentages.
float Percent(cRandom& random) { return random.NextFraction() * 100.0f; }

}  // namespace

void cLevel::ClearAIMoves() { enemySearch.Clear(tokenGrid); }

void cLevel::SearchAIMoves() {
  ceActor* enemy = ReadyEnemy();
  if (!enemy) return;
  int32_t favourite = TruncToInt(enemy->GetProperty("FavToken", 0));
  const cGame* game = cGame::GetGame();
  // A favourite that names no kind favours none.
  if (!game || favourite < 0 || favourite >= game->GetTokenKindCount()) favourite = -1;
  enemySearch.Step(tokenGrid, boardTokenCount, enemyNextTokens, enemy->GetProperty("AIDampFactor", 0), favourite);
}

void cLevel::StepEnemy(float dt) {
  cGameWorld* world = cGame::CurrentWorld();
  ceActor* enemy = ReadyEnemy();
  if (!started || !world || !world->GetInterface() || !enemy) return;
  if (enemySearch.IsSearching() || enemyFreezeTimer > 0.0f || enemy->GetAction() == ceActor::kDie) return;
  if (enemyStepTimer != 0.0f) {
    enemyStepTimer -= dt;
    if (enemyStepTimer > 0.0f) return;
    if (pushInMotion || matchCheckPending) {
      // Asked again every frame until the board is calm.
      enemyStepTimer = 0.01f;
    } else {
      // The search runs from the next frame; the enemy acts in the frame of its last step.
      enemyStepTimer = 0.0f;
      ClearAIMoves();
    }
    return;
  }
  if (!IsDuel(GetStringProperty("Type"))) return;
  if (enemySpell >= 1.0f) {
    enemySpell = 0.0f;
    const int32_t spell = ChooseEnemySpell(enemy);
    if (spell >= 0) {
      currentEnemySpell = spell;
      lastEnemyAction = {5, spell};
      ++enemyActionCount;
      EnemyTurn(5, 0);
    }
  } else {
    ChooseEnemyMove(enemy);
  }
  SetNextEnemyStep(enemy);
}

int32_t cLevel::ChooseEnemySpell(ceActor* enemy) {
  const cString kind = GetStringProperty("Enemy");
  if (kind == "deathwizard") return 8;
  if (kind == "deathwizard_med") {
    if (enemyMana / enemy->GetProperty("MaxMana", 0) > 0.7f) return 8;
    return Percent(random) < 10.0f ? 8 : 9;
  }
  if (kind == "deathwizard_chief") return Percent(random) < 15.0f ? 8 : 10;
  if (kind == "wingeddemon") return 11;
  if (kind == "wingeddemon_med") return 12;
  if (kind == "wingeddemon_chief") return 13;
  if (kind == "darkmage") return 15;
  if (kind == "darkmage_med") return 14;
  if (kind == "darkmage_chief") return 16;
  if (kind == "witch") {
    // One of three spells: a draw that rounds up to 90 still names the last.
    int32_t r = TruncToInt(random.NextFloat(90.0f) * (1.0f / 30.0f));
    if (r > 2) r = 2;
    static constexpr int32_t kWitchSpells[] = {17, 19, 18};
    return kWitchSpells[r < 0 ? 0 : r];
  }
  return -1;
}

void cLevel::ChooseEnemyMove(ceActor* enemy) {
  cEnemyChances chances;
  chances.random = enemy->GetProperty("ChanceRandom", 0);
  chances.bad = enemy->GetProperty("ChanceBad", 0);
  chances.medium = enemy->GetProperty("ChanceMedium", 0);
  chances.good = enemy->GetProperty("ChanceGood", 0);
  chances.perfect = enemy->GetProperty("ChancePerfect", 0);
  cEnemyChoiceRules rules;
  cProfile* profile = cGame::CurrentProfile();
  rules.hasProfile = profile != nullptr;
  rules.survival = GetStringProperty("Type") == "survival";
  rules.difficulty = profile ? TruncToInt(profile->GetProperty("Difficulty", 0)) : 0;
  const int32_t chosen = enemySearch.Choose(random, chances, rules);
  if (chosen < 0) return;
  // Only the first push is played: the next action searches the board as it then is.
  const cEnemySearch::cMove move = enemySearch.GetFirstMove(chosen);
  lastEnemyAction = move;
  ++enemyActionCount;
  EnemyTurn(move.kind, move.line);
}

void cLevel::SetNextEnemyStep(ceActor* enemy) {
  if (enemyExtraMoves == 0) {
    if (Percent(random) < enemy->GetProperty("ChanceTriple", 0)) {
      enemyExtraMoves = 3;
    } else if (Percent(random) < enemy->GetProperty("ChanceDouble", 0)) {
      enemyExtraMoves = 2;
    }
  }
  if (enemyExtraMoves != 0) {
    enemyStepTimer = 0.5f;
    if (--enemyExtraMoves != 0) return;
  }
  const float least = enemy->GetProperty("StepMinSpeed", 0);
  float seconds = least + (enemy->GetProperty("StepMaxSpeed", 0) - least) * random.NextFraction();
  if (cProfile* profile = cGame::CurrentProfile()) {
    if (GetStringProperty("Type") == "survival") {
      seconds *= 9.0f / (GetProperty("Challenge_Level", 0) + 8.0f);
    } else {
      const int32_t difficulty = TruncToInt(profile->GetProperty("Difficulty", 0));
      if (difficulty == 1) seconds *= 0.75f;
      if (difficulty == 2) seconds *= 0.55f;
    }
    if (seconds < 0.5f) seconds = 0.5f;
  } else if (seconds <= 0.0f) {
    // Exactly 0 would mean due at once, every frame, from stale candidates.
    seconds = 0.01f;
  }
  enemyStepTimer = seconds;
}
