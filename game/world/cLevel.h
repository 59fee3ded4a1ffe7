// The level as the board's entities use it: the board of n x n fields (n = "BoardTokenCount"),
// the logical grid of token kinds the level matches on, the match check the settling tokens ask
// for, the flag that the last push came from the far end, both sides' mana, the count of covered
// fields, the pending tutorial hint and the hidden items found ("PowerUpFound" + group + item, ten
// groups of four); and for the duellists the freezes, the enemy's running spell, the player's
// power-up and whether the final level is won. Until the level of a duel is built in full, that is
// all it holds: the board is filled through SetCell, the match check is resolved and the timers
// are set by whoever drives the level.
#pragma once
#include <cstdint>

#include "base/cString.h"
#include "core/cModule.h"
#include "game/world/cTokenGrid.h"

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
  cTokenGrid& GetTokenGrid() { return tokenGrid; }
  const cTokenGrid& GetTokenGrid() const { return tokenGrid; }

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
  // Freeze timers in seconds.
  bool IsEnemyFrozen() const { return enemyFreezeTimer > 0.0f; }
  bool IsPlayerFrozen() const { return playerFreezeTimer > 0.0f; }
  void SetEnemyFreezeTimer(float seconds) { enemyFreezeTimer = seconds; }
  void SetPlayerFreezeTimer(float seconds) { playerFreezeTimer = seconds; }
  // The enemy's spell now running (-1 none) with the time left in its first slot.
  bool IsEnemySpellActive(int32_t spell) const { return currentEnemySpell == spell && enemySpellTimer != 0.0f; }
  void SetEnemySpell(int32_t spell, float seconds) {
    currentEnemySpell = spell;
    enemySpellTimer = seconds;
  }
  // The player's power-up: its timer runs, or it is being aimed (target mode 2).
  bool IsPowerUpRunning() const { return powerUpTimer != 0.0f || targetMode == 2; }
  int32_t GetTargetMode() const { return targetMode; }
  void SetPowerUpTimer(float seconds) { powerUpTimer = seconds; }
  void SetTargetMode(int32_t mode) { targetMode = mode; }
  // "level_4_10" with a world whose in-game interface says the level is won.
  bool IsFinalLevelWon() const;
  const cString& GetLevelName() const { return levelName; }
  void SetLevelName(const cString& text) { levelName = text; }
  // Until the level's script, story and board arrive, the menu's calls are counted: Reset (back to
  // the defaults), Stop (the board stops) and SkipStory; and whether the level came from a save.
  void Reset() { ++resetCount; }
  void Stop() { ++stopCount; }
  void SkipStory() { ++skipStoryCount; }
  bool IsFromSave() const { return fromSave; }
  void SetFromSave(bool on) { fromSave = on; }
  int32_t GetResetCount() const { return resetCount; }
  int32_t GetStopCount() const { return stopCount; }
  int32_t GetSkipStoryCount() const { return skipStoryCount; }

 private:
  int32_t boardTokenCount = 0;
  ceField* cells[kMaxBoardTokenCount * kMaxBoardTokenCount] = {};     // row x 16 + column
  cTokenGrid tokenGrid;
  bool matchCheckPending = false;
  bool lastPushFromFarEnd = false;
  float playerMana = 0.0f;
  float enemyMana = 0.0f;
  int32_t scrollUnder = 0;
  int32_t scrollUnderInitial = 0;
  cString pendingTutorialHintName;
  float enemyFreezeTimer = 0.0f;
  float playerFreezeTimer = 0.0f;
  int32_t currentEnemySpell = -1;
  float enemySpellTimer = 0.0f;
  float powerUpTimer = 0.0f;
  int32_t targetMode = 0;
  cString levelName;
  int32_t resetCount = 0;
  int32_t stopCount = 0;
  int32_t skipStoryCount = 0;
  bool fromSave = false;
};
