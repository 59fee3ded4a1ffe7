// The level as the board's entities use it: the board of n x n fields (n = "BoardTokenCount"),
// the logical grid of token kinds the level matches on, the match check the settling tokens ask
// for, the flag that the last push came from the far end, both sides' mana, the count of covered
// fields, the pending tutorial hint and the hidden items found ("PowerUpFound" + group + item, ten
// groups of four). Until the level of a duel is built in full, that is all it holds: the board is
// filled through SetCell and the match check is resolved by whoever drives the level.
#pragma once
#include <cstdint>

#include "core/cModule.h"

class ceField;

class cLevel : public cModule {
 public:
  QV_POOLED("cLevel")

  // The board tables are 16 x 16.
  static constexpr int32_t kMaxBoardTokenCount = 16;
  static constexpr int32_t kPropBoardTokenCount = 15;
  static constexpr int32_t kPropSaveMana = 46;
  static constexpr int32_t kPropSaveEnemyMana = 47;
  static constexpr int32_t kPropSaveScrollUnderInitial = 49;
  static constexpr int32_t kPropSaveScrollUnder = 50;
  static constexpr int32_t kHiddenItemGroups = 10;
  static constexpr int32_t kHiddenItemsPerGroup = 4;

  cLevel();

  void UpdateProperty(cProperty* property) override;
  // "BoardTokenCount" is kept within the board tables (0 to 16).
  void CommitProperty(cProperty* property) override;

  int32_t GetBoardTokenCount() const { return boardTokenCount; }
  // The field at (row, column); null outside the table or where there is none.
  ceField* GetCell(int32_t row, int32_t column) const;
  void SetCell(int32_t row, int32_t column, ceField* field);

  // Copies the live board into the token grid: each field's token kind, or -1 where the field has
  // no token or one moving in. Returns n.
  int32_t SyncTokenGrid();
  // The grid's kind at (row, column); -1 outside the board.
  int32_t GetGridKind(int32_t row, int32_t column) const;

  // Marks the board for match resolution; the flag holds until the matches are resolved.
  void ScheduleMatchCheck() { matchCheckPending = true; }
  bool IsMatchCheckPending() const { return matchCheckPending; }
  // The matches resolved: the flag drops.
  void SetMatchCheckPending(bool pending) { matchCheckPending = pending; }

  bool IsLastPushFromFarEnd() const { return lastPushFromFarEnd; }
  void SetLastPushFromFarEnd(bool farEnd) { lastPushFromFarEnd = farEnd; }

  // Mana never drops below 0.
  void DamageEnemy(float amount);
  void DamagePlayer(float amount);
  float GetPlayerMana() const { return playerMana; }
  float GetEnemyMana() const { return enemyMana; }

  // The level had covered fields and at most 3 are left.
  bool IsScrollAlmostFree() const { return scrollUnderInitial > 0 && scrollUnder <= 3; }

  // The hint of that name, when it is the pending one, is done and forgotten.
  void ClearTutorialHint(const cString& hintName);
  void SetPendingTutorialHint(const cString& hintName) { pendingTutorialHintName = hintName; }
  const cString& GetPendingTutorialHint() const { return pendingTutorialHintName; }

 private:
  int32_t boardTokenCount = 0;
  ceField* cells[kMaxBoardTokenCount * kMaxBoardTokenCount] = {};     // row x 16 + column
  int32_t tokenGrid[kMaxBoardTokenCount * kMaxBoardTokenCount] = {};  // column x 16 + row
  bool matchCheckPending = false;
  bool lastPushFromFarEnd = false;
  float playerMana = 0.0f;
  float enemyMana = 0.0f;
  int32_t scrollUnder = 0;
  int32_t scrollUnderInitial = 0;
  cString pendingTutorialHintName;
};
