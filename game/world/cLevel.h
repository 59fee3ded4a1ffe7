// The level as the world and the board's entities use it: the level module ("LEVEL") with its 53
// properties, loaded from its script; the board of n x n fields (n = "BoardTokenCount") with the
// push arrows beside the player's rows and columns, laid out around "BoardCenter"; the logical
// grid of token kinds the level matches on, the match check the settling tokens ask for, the flag
// that the last push came from the far end, both sides' mana, the count of covered fields, the
// pending tutorial hint and the hidden items found ("PowerUpFound" + group + item, ten groups of
// four); and for the duellists the freezes, the enemy's running spell, the player's power-up and
// whether the final level is won.
//
//   level->Load("level_1_01", false);   // "Scripts/Levels/level_1_01.zsc"
//   level->BuildBoard();                // fields and arrows spawned into the game's world
//
// Until the level of a duel is built in full, that is all it holds: its script commands other
// than "Script" do not exist and "Script" lines do nothing; BuildBoard stands in for the script's
// "boardinit" and "generateboard" with a token of kind (row + column) mod the kinds on every cell,
// and starts play; the board's hover, pushes, right clicks and frame updates are only counted.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "core/cModule.h"
#include "game/world/cTokenGrid.h"

class cBody;
class ceArrow;
class ceField;

class cLevel : public cModule {
 public:
  QV_POOLED("cLevel")

  // The board tables are 16 x 16.
  static constexpr int32_t kMaxBoardTokenCount = 16;
  static constexpr int32_t kTokenKinds = 7;
  static constexpr int32_t kHiddenItemGroups = 10;
  static constexpr int32_t kHiddenItemsPerGroup = 4;
  static constexpr int32_t kCmdScript = 0;

  // Property ids.
  enum PropertyId : int32_t {
    kPropWorld = 1,
    kPropNameText = 2,
    kPropDescription = 3,
    kPropMusic = 4,
    kPropOriginalName = 5,
    kPropType = 6,
    kPropDayTime = 7,
    kPropTutorialLevel = 8,
    kPropSpecialTaskParam0 = 9,
    kPropBoardCenter = 12,
    kPropBoardSize = 13,
    kPropBoardGap = 14,
    kPropBoardTokenCount = 15,
    kPropWarpInTime = 16,
    kPropManaAmount = 17,
    kPropManaTimeRate = 18,
    kPropAutoChain = 19,
    kPropNextLevel = 20,
    kPropEnemy = 21,
    kPropCrystalX = 22,
    kPropCrystalY = 23,
    kPropCrystalImage = 24,
    kPropCrystalWP = 25,
    kPropIsTimerStarted = 26,
    kPropChallengeLevel = 27,
    kPropChallengeTokenLevel0 = 28,
    kPropChallengeTokenUsage0 = 35,
    kPropChallengeScore = 42,
    kPropChallengeLevelTimer = 43,
    kPropSaveThunderTimer = 44,
    kPropSaveRainTimer = 45,
    kPropSaveMana = 46,
    kPropSaveEnemyMana = 47,
    kPropSaveEnemySpell = 48,
    kPropSaveScrollUnderInitial = 49,
    kPropSaveScrollUnder = 50,
    kPropSavePotionLevel0 = 51,
    kPropSaveFreezeTimer = 53,
  };

  // A call the board received: SetHover's four numbers.
  struct Hover {
    int32_t kind = 0;
    int32_t index = 0;
    int32_t row = 0;
    int32_t column = 0;
  };

  cLevel();

  // "Script" does nothing yet.
  void ExecuteCommand(cCommand* command) override;
  void UpdateProperty(cProperty* property) override;
  // "BoardTokenCount" is kept within the board tables (0 to 16).
  void CommitProperty(cProperty* property) override;

  // Back to the state before any level: play stopped, mana, timers and spells at 0, the name
  // empty, the challenge properties at 0. The board layout and the other properties stay.
  void Reset();
  // Reset, then the level script "Scripts/Levels/" + name with the level as context ("OriginalName"
  // becomes the name), or with fromSave the saved level "@Corvane\Brindlewick\" + name (whose
  // "OriginalName" becomes the level's name).
  void Load(const cString& levelName, bool fromSave);
  // Unless the level runs behind the menu, one FIELD per cell and an ARROW beside every row and
  // column, spawned into the game's world and placed around "BoardCenter"; then a token on every
  // cell and play started. Nothing without a world.
  void BuildBoard();
  // The world deletes a body: the board forgets it wherever it holds it.
  void ForgetBody(const cBody* body);

  // The board's interactions, counted until they are built.
  void SetHover(int32_t kind, int32_t index, int32_t row, int32_t column);
  void PushToken() { ++pushCount; }
  void OnRightClick() { ++rightClickCount; }
  void Update(float dt) {
    ++updateCount;
    updatedTime += dt;
  }
  const Hover& GetLastHover() const { return lastHover; }
  int32_t GetHoverCount() const { return hoverCount; }
  int32_t GetPushCount() const { return pushCount; }
  int32_t GetRightClickCount() const { return rightClickCount; }
  int32_t GetUpdateCount() const { return updateCount; }
  float GetUpdatedTime() const { return updatedTime; }

  int32_t GetBoardTokenCount() const { return boardTokenCount; }
  float GetBoardSize() const { return boardSize; }
  float GetBoardGap() const { return boardGap; }
  const cVector3& GetBoardCenter() const { return boardCenter; }
  // The width of a cell: (size - (n + 1) gap) / n; 0 without cells.
  float GetTileSize() const;
  // A cell's centre in the board's frame (u along the rows, v along the columns), and in the world.
  cVector3 BoardPoint(int32_t row, int32_t column) const;
  cVector3 ToWorld(const cVector3& local) const;
  // The field at (row, column); null outside the table or where there is none.
  ceField* GetCell(int32_t row, int32_t column) const;
  void SetCell(int32_t row, int32_t column, ceField* field);
  // Entry r < n: the arrow of row r; entry n + c: the arrow of column c. Null outside.
  ceArrow* GetArrow(int32_t index) const;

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
  // 0 none, 1 choosing a target, 2 power-up running.
  int32_t GetTargetMode() const { return targetMode; }
  void SetPowerUpTimer(float seconds) { powerUpTimer = seconds; }
  void SetTargetMode(int32_t mode) { targetMode = mode; }
  // "level_4_10" with a world whose in-game interface says the level is won.
  bool IsFinalLevelWon() const;
  const cString& GetLevelName() const { return levelName; }
  void SetLevelName(const cString& text) { levelName = text; }
  // The level runs behind the menu: no board, the camera takes the menu's framing.
  bool IsMenuMode() const { return menuMode; }
  void SetMenuMode(bool on) { menuMode = on; }
  // Play runs: set once the board is built, cleared by Reset.
  bool IsStarted() const { return started; }
  void SetStarted(bool on) { started = on; }
  bool IsFromSave() const { return fromSave; }
  void SetFromSave(bool on) { fromSave = on; }
  // Until the level's board and story arrive, the menu's Stop (the board stops) and SkipStory
  // are counted, and so are the resets.
  void Stop() { ++stopCount; }
  void SkipStory() { ++skipStoryCount; }
  int32_t GetResetCount() const { return resetCount; }
  int32_t GetStopCount() const { return stopCount; }
  int32_t GetSkipStoryCount() const { return skipStoryCount; }

 private:
  void RegisterProperties();
  void PlaceBoard();
  void FillBoard();

  cString levelName;
  bool menuMode = false;
  bool started = false;
  bool fromSave = false;
  bool timerStarted = false;
  float levelTimer = 0.0f;
  float thunderTimer = 0.0f;
  float rainTimer = 0.0f;
  float potionLevel[2] = {};
  float enemySpell = 0.0f;
  int32_t boardTokenCount = 0;
  float boardSize = 50.0f;
  float boardGap = 2.0f;
  cVector3 boardCenter;
  ceField* cells[kMaxBoardTokenCount * kMaxBoardTokenCount] = {};     // row x 16 + column
  ceArrow* arrows[2 * kMaxBoardTokenCount] = {};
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

  Hover lastHover;
  int32_t hoverCount = 0;
  int32_t pushCount = 0;
  int32_t rightClickCount = 0;
  int32_t updateCount = 0;
  float updatedTime = 0.0f;
  int32_t resetCount = 0;
  int32_t stopCount = 0;
  int32_t skipStoryCount = 0;
};
