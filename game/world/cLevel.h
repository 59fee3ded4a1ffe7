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
#include "scene/cParticleEffector.h"

class cBody;
class cGameWorld;
class ceArrow;
class ceCollectible;
class ceField;
class ceTextHolder;
class ceToken;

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

  // What the world's calls were (kept for the world's own checks).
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

  bool IsMatchCheckPending() const { return matchCheckPending; }
  // The matches resolved: the flag drops.
  void SetMatchCheckPending(bool pending) { matchCheckPending = pending; }

  bool IsLastPushFromFarEnd() const { return lastPushFromFarEnd; }
  void SetLastPushFromFarEnd(bool farEnd) { lastPushFromFarEnd = farEnd; }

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
  // Until the level's story arrives, the menu's SkipStory is counted, and so are the resets and
  // the stops of play.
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

  // ---- The board's rules: layout and interaction, generation, pushes and casts, matches and
  // scoring, hits and mana ----
 public:
  static constexpr int32_t kQueueLength = 5;
  static constexpr int32_t kEnemyQueueLength = 3;
  // Hover kinds: what the pointer is over.
  static constexpr int32_t kHoverNone = 0;
  static constexpr int32_t kHoverColumnArrow = 1;
  static constexpr int32_t kHoverRowArrow = 2;
  static constexpr int32_t kHoverCell = 5;

  // The pointer is over an arrow (kind 1 column, 2 row, index the line) or a cell (kind 5); only
  // while play runs. The arrows take their colours from it.
  void SetHover(int32_t kind, int32_t index, int32_t row, int32_t column);
  // Chains the cell's token; refused (false) without a token and where no line could be pushed
  // any more. A chain restarts the repeated-push count.
  bool ChainToken(int32_t row, int32_t column);
  // Mode 0 none, 1 choosing a target, 2 running; kind the power-up 0-6.
  void SetTargetMode(int32_t mode, int32_t kind);
  // Cancels the choice of a target, or swaps the two next tokens.
  void OnRightClick();
  // Play stops: no hover, grey arrows, no previews.
  void Stop();
  // The end of a level: tokens gone, the fields bounce after their delays, a flash.
  void StartBoardFinale();
  // A pushed or dropped token settled: resolve the board (a frame later on battle and survival).
  void ScheduleMatchCheck();
  // A new token into a free cell, announced 2.5 s before it drops in.
  void RefillTokens();
  // The left click: a push at the hovered arrow, or the selected power-up cast on the hovered cell.
  void PushToken();
  // Resolves the runs of the settled board one after another with their rewards.
  void ResolveMatches();
  // A hit of one cell by a power-up (modes 0-7) or the enemy's spell (8 and above): the token's
  // energy flies to a vial or the opposing actor, mana moves and the token plays its hit. False
  // outside the board or without a token (a scroll level's layer may break).
  bool SendMatchedTokens(int32_t row, int32_t column, int32_t mode);
  // Projectiles arriving: mana never drops below 0, the shown change keeps the whole amount.
  void DamageEnemy(float amount);
  void DamagePlayer(float amount);
  // Until the level's frame update is built in full: the level clock, StepMatchCheck, and once
  // the world and its interface exist and play runs, ShowPreviews.
  void Update(float dt);
  // The frame's match check when it is due (a frame late on battle and survival), else the
  // pending push; on other levels only while the first preview's animation is below 0.33 s.
  void StepMatchCheck();
  // The frame's previews: hidden without an arrow hovered, else the next two tokens beside it.
  void ShowPreviews();
  // The push's mana cost by profile difficulty and level type.
  float PushCost();
  // One draw of the chance table; fallback when no kind qualifies.
  int32_t DrawTokenKind(int32_t fallback);

  int32_t GetHoverKind() const { return hoverKind; }
  int32_t GetHoverIndex() const { return hoverIndex; }
  int32_t GetPowerUpKind() const { return powerUpKind; }
  int32_t GetNextToken(int32_t i) const { return i >= 0 && i < kQueueLength ? nextTokens[i] : -1; }
  void SetNextToken(int32_t i, int32_t kind) {
    if (i >= 0 && i < kQueueLength) nextTokens[i] = kind;
  }
  int32_t GetEnemyNextToken(int32_t i) const { return i >= 0 && i < kEnemyQueueLength ? enemyNextTokens[i] : -1; }
  ceToken* GetPreview(int32_t i) const { return i == 0 || i == 1 ? previews[i] : nullptr; }
  int32_t GetMatchCheckDelay() const { return matchCheckDelay; }
  bool IsPushPending() const { return pushPending; }
  bool IsPushInMotion() const { return pushInMotion; }
  int32_t GetPushRepeatCount() const { return pushRepeatCount; }
  int32_t GetLastPushKind() const { return lastPushKind; }
  int32_t GetLastPushIndex() const { return lastPushIndex; }
  float GetPowerUpTimer() const { return powerUpTimer; }
  float GetPowerUpRate() const { return powerUpRate; }
  ceCollectible* GetPowerUpCollectible() const { return powerUpCollectible; }
  const cVector3& GetVortexCentre() const { return vortexCentre; }
  float GetEnemyFreezeTimer() const { return enemyFreezeTimer; }
  void SetPlayerMana(float mana) { playerMana = mana; }
  void SetEnemyMana(float mana) { enemyMana = mana; }
  void SetEnemySpellCharge(float charge) { enemySpell = charge; }
  cpeSimplePointEmitter& GetSparkEmitter() { return sparkEmitter; }
  // The interface point of a world point: the world layer's view, pi / 8 half field of view,
  // 1200 units high, centred on (W div 2, 600).
  static cVector3 ScreenPoint(const cGameWorld* world, const cVector3& p);

 private:
  // The board rules' members back to none, zero or false (the level's Reset).
  void ResetBoardRules();
  void SpawnPreviews();
  void TintArrows();
  void FadeArrowsGrey();
  // A token for a cell or a push: its grade (profile or challenge), kind and class.
  void DressToken(ceToken* token, int32_t kind);
  int32_t TokenGrade(int32_t kind);
  // The chance weight of a kind: its prototype's DefaultChance times the level's factor.
  float KindWeight(int32_t kind);
  float ChanceTotal();
  int32_t DrawWithTotal(float total, int32_t fallback);
  // A push at the hovered arrow, and a cast on the hovered cell.
  void PushAtArrow();
  void CastOnCell();
  // A world text named "Text" started with its id's language text.
  ceTextHolder* ShowText(bool inWorld, float fadeIn, float hold, float fadeOut, const cVector3& at,
                         const char* textId, float size, ARGB colour1, ARGB colour2, const cVector3& drift);
  void PlayShot(const char* sound, float volume);
  ceCollectible* SpawnProjectile(const cVector3& from, ARGB colour, int32_t subIndex);

  int32_t hoverKind = 0;
  int32_t hoverIndex = 0;
  int32_t hoverRow = 0;
  int32_t hoverColumn = 0;
  int32_t powerUpKind = 0;
  int32_t nextTokens[kQueueLength] = {};
  int32_t enemyNextTokens[kEnemyQueueLength] = {};
  ceToken* previews[2] = {};
  int32_t matchCheckDelay = 0;
  bool pushPending = false;
  bool pushInMotion = false;
  int32_t pushRepeatCount = 0;
  int32_t lastPushKind = 0;
  int32_t lastPushIndex = 0;
  ceCollectible* powerUpCollectible = nullptr;
  float powerUpRate = 0.0f;
  int32_t powerUpStep = 0;
  cVector3 vortexCentre;
  cpeSimplePointEmitter sparkEmitter;

  // Until the level's script lands, what its object holds for the board, under its names.
 public:
  void SeedRandom(uint32_t seed) { random.Seed(seed); }
  uint32_t GetRandomState() const { return random.state; }
  void SetTokenChance(int32_t kind, float factor) {
    if (kind >= 0 && kind < kTokenKinds) tokenChance[kind] = factor;
  }
  float GetTokenChance(int32_t kind) const { return kind >= 0 && kind < kTokenKinds ? tokenChance[kind] : 0.0f; }
  void SetFillPercent(float percent) { fillPercent = percent; }
  void SetBoardIntroMode(int32_t mode) { boardIntroMode = mode; }
  void SetGridKind(int32_t row, int32_t column, int32_t kind) {
    if (row >= 0 && row < kMaxBoardTokenCount && column >= 0 && column < kMaxBoardTokenCount) {
      tokenGrid.Set(row, column, kind >= 0 && kind < kTokenKinds ? kind : -1);
    }
  }
  void ResetTokenGrid() { tokenGrid.Reset(); }
  void SetWaitState(int32_t state) { waitState = state; }
  int32_t GetWaitState() const { return waitState; }
  void SetTalkTextId(const cString& id) { talkTextId = id; }
  float GetLevelClock() const { return levelClock; }
  float GetPlayerManaChange() const { return playerManaChange; }
  float GetEnemyManaChange() const { return enemyManaChange; }
  float GetPlayerManaFlash() const { return playerManaFlash; }
  float GetEnemyManaFlash() const { return enemyManaFlash; }
  float GetEnemySpell() const { return enemySpell; }
  float GetPotionLevel(int32_t index) const { return index == 0 || index == 1 ? potionLevel[index] : 0.0f; }
  void AddPlayerManaDelta(float amount) {
    playerManaFlash = 0.6f;
    if (!IsEnemyFrozen()) playerManaChange += amount;
  }
  void AddChallengeScore(float points) {
    const cString type = GetStringProperty("Type");
    if (!started || (type != "timed" && type != "survival")) return;
    const float v = points * GetProperty("Challenge_Level", 0);
    scoreFlash = 0.4f;
    scoreChange += v;
    SetProperty("Challenge_Score", GetProperty("Challenge_Score", 0) + v, 0);
  }
  void BlendLight() {}
  void RunSynchronousPass() {}
  void GenerateBoardTokens();

 private:
  static constexpr int32_t kWaitInteraction = 3;
  static constexpr int32_t kWaitSwitch = 4;
  static constexpr int32_t kWaitMatch = 7;
  static constexpr int32_t kWaitRunning = 9;
  cRandom random;
  float tokenChance[kTokenKinds] = {};
  float fillPercent = 100.0f;
  int32_t boardIntroMode = 0;
  int32_t waitState = 0;
  cString talkTextId;
  float levelClock = 0.0f;
  bool setupRun = true;
  float playerManaChange = 0.0f;
  float enemyManaChange = 0.0f;
  float playerManaFlash = 0.0f;
  float enemyManaFlash = 0.0f;
  float scoreChange = 0.0f;
  float scoreFlash = 0.0f;
  // ---- end of the board's rules ----
};
