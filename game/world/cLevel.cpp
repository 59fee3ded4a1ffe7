#include "game/world/cLevel.h"

#include "base/Maths.h"
#include "core/cProperty.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"

static_assert(cLevel::kMaxBoardTokenCount == cTokenGrid::kMaxSize, "the grid mirrors the cell table");

namespace {
bool OnBoard(int32_t row, int32_t column) {
  return row >= 0 && row < cLevel::kMaxBoardTokenCount && column >= 0 && column < cLevel::kMaxBoardTokenCount;
}
}  // namespace

cLevel::cLevel() {
  SetType("LEVEL");
  RegisterProperty("BoardTokenCount", kPropBoardTokenCount, 5.0f, 0);
  RegisterProperty("Save_Mana", kPropSaveMana, 0.0f, 0);
  RegisterProperty("Save_EnemyMana", kPropSaveEnemyMana, 0.0f, 0);
  RegisterProperty("Save_ScrollUnderInitial", kPropSaveScrollUnderInitial, 0.0f, 0);
  RegisterProperty("Save_ScrollUnder", kPropSaveScrollUnder, 0.0f, 0);
  // The hidden items found; plain stored values.
  for (int32_t group = 0; group < kHiddenItemGroups; ++group) {
    for (int32_t item = 0; item < kHiddenItemsPerGroup; ++item) {
      RegisterProperty(cString("PowerUpFound") + cString::FromInt(group) + cString::FromInt(item), -1, 0.0f, 0);
    }
  }
}

void cLevel::UpdateProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropBoardTokenCount: property->SetValue(static_cast<float>(boardTokenCount), 0); break;
    case kPropSaveMana: property->SetValue(playerMana, 0); break;
    case kPropSaveEnemyMana: property->SetValue(enemyMana, 0); break;
    case kPropSaveScrollUnderInitial: property->SetValue(static_cast<float>(scrollUnderInitial), 0); break;
    case kPropSaveScrollUnder: property->SetValue(static_cast<float>(scrollUnder), 0); break;
    default: cModule::UpdateProperty(property); break;
  }
}

void cLevel::CommitProperty(cProperty* property) {
  const float value = property->GetValue(0);
  switch (property->GetId()) {
    case kPropBoardTokenCount: {
      int32_t n = TruncToInt(value);
      if (n < 0) n = 0;
      if (n > kMaxBoardTokenCount) n = kMaxBoardTokenCount;
      boardTokenCount = n;
      break;
    }
    case kPropSaveMana: playerMana = value; break;
    case kPropSaveEnemyMana: enemyMana = value; break;
    case kPropSaveScrollUnderInitial: scrollUnderInitial = TruncToInt(value); break;
    case kPropSaveScrollUnder: scrollUnder = TruncToInt(value); break;
    default: cModule::CommitProperty(property); break;
  }
}

ceField* cLevel::GetCell(int32_t row, int32_t column) const {
  return OnBoard(row, column) ? cells[row * kMaxBoardTokenCount + column] : nullptr;
}

void cLevel::SetCell(int32_t row, int32_t column, ceField* field) {
  if (OnBoard(row, column)) cells[row * kMaxBoardTokenCount + column] = field;
}

int32_t cLevel::SyncTokenGrid() {
  const int32_t n = boardTokenCount;
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t column = 0; column < n; ++column) {
      const ceField* field = cells[row * kMaxBoardTokenCount + column];
      const ceToken* token = field ? field->GetToken() : nullptr;
      const bool empty = !token || field->GetIncoming();
      tokenGrid.Set(row, column, empty ? -1 : token->GetKindIndex());
    }
  }
  return n;
}

int32_t cLevel::GetGridKind(int32_t row, int32_t column) const {
  if (row < 0 || row >= boardTokenCount || column < 0 || column >= boardTokenCount) return -1;
  return tokenGrid.At(row, column);
}

void cLevel::DamageEnemy(float amount) {
  enemyMana -= amount;
  if (enemyMana < 0.0f) enemyMana = 0.0f;
}

void cLevel::DamagePlayer(float amount) {
  playerMana -= amount;
  if (playerMana < 0.0f) playerMana = 0.0f;
}

void cLevel::ClearTutorialHint(const cString& hintName) {
  if (!pendingTutorialHintName.IsEmpty() && cString::Equals(pendingTutorialHintName, hintName)) {
    pendingTutorialHintName = cString();
  }
}

bool cLevel::IsFinalLevelWon() const {
  if (levelName != "level_4_10") return false;
  cGame* game = cGame::GetGame();
  cGameWorld* world = game ? game->GetWorld() : nullptr;
  return world && world->GetInterface() && world->GetInterface()->IsLevelWon();
}
