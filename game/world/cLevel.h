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
//   level->Update(dt);                  // every frame: the light blend, the hints, the queue
//
// The level script mostly holds "Script" lines, each queuing one command line; the queue runs
// once synchronously while the board is built (up to the first wait, "start" or "waitforload")
// and then frame by frame while the in-game interface plays, stopping at wait commands until
// their condition holds. SaveScript writes the level in progress as a script that Load (from a
// save) runs to rebuild it. The script's "boardinit", "tokenchance", "generateboard" and "start"
// fill the board and start play; the board's rules (hover, pushes and casts, matches, hits) run
// from cLevelBoard.cpp, cLevelPush.cpp and cLevelMatch.cpp.
#pragma once
#include <cstdint>

#include <atomic>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "core/cModule.h"
#include "game/world/cEnemySearch.h"
#include "game/world/cTokenGrid.h"
#include "scene/cParticleEffector.h"

class cBody;
class ceActor;
class cGameInterface;
class cGameWorld;
class cSoundChannel;
class ceActor;
class ceArrow;
class ceCollectible;
class ceField;
class cProfile;
class ceTextHolder;
class ceToken;

// A light and fog setting of the scene; angles in degrees.
struct cLightSetting {
  ARGB lightColour = 0xFFFFFFFFu;
  ARGB fogColour = 0xFFFFFFFFu;
  ARGB ambientColour = 0x20242424u;
  float lightIntensity = 0.7f;
  float fogStart = 0.0f;
  float fogEnd = 1000.0f;
  float angles[3] = {60.0f, 0.0f, 30.0f};

  // from at t = 0, to at t = 1: colours by LerpColor, the rest linearly.
  static cLightSetting Blend(const cLightSetting& from, const cLightSetting& to, float t);
};

class cLevel : public cModule {
 public:
  QV_POOLED("cLevel")

  // The board tables are 16 x 16.
  static constexpr int32_t kMaxBoardTokenCount = 16;
  static constexpr int32_t kTokenKinds = 7;
  static constexpr int32_t kHiddenItemGroups = 10;
  static constexpr int32_t kHiddenItemsPerGroup = 4;
  static constexpr int32_t kCmdScript = 0;
  static constexpr int32_t kCommandCount = 65;

  // Wait states of the script queue.
  enum WaitState : int32_t {
    kWaitIdle = 0,
    kWaitTime = 1,
    kWaitMoney = 2,
    kWaitInteraction = 3,
    kWaitSwitch = 4,
    kWaitWin = 6,
    kWaitMatch = 7,
    kWaitLevel = 8,
    kWaitRunning = 9,
  };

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
  ~cLevel() override;

  // The 64 level commands, registered once for the class.
  void RegisterCommands();
  void ExecuteCommand(cCommand* command) override;
  void UpdateProperty(cProperty* property) override;
  // "BoardTokenCount" is kept within the board tables: 0 to 16, and 1 becomes 2 (logged).
  void CommitProperty(cProperty* property) override;
  // The level's own lines (light, replays, board, queue, hints), then the property lines.
  cString SaveScript(const cString& indent, bool recurse) override;

  // Back to the state before any level: play stopped, mana, timers and spells at 0, the name
  // empty, the challenge properties at 0. The board layout and the other properties stay.
  void Reset();
  // Reset, then the level script "Scripts/Levels/" + name with the level as context ("OriginalName"
  // becomes the name), or with fromSave the saved level "@Corvane\Brindlewick\" + name (whose
  // "OriginalName" becomes the level's name). A fresh level scales "ManaTimeRate" by the
  // profile's difficulty, takes the profile's improved tokens on late potion levels and its start
  // mana by "Type"; a saved one brings them along.
  void Load(const cString& levelName, bool fromSave);
  // The queue's synchronous pass while the board is built: lines run until a wait, "start" or
  // "waitforload". From a save no line runs: the queue waits for the frames.
  void RunSynchronousPass();
  // One frame of the script: when the in-game interface plays (or ends with lines or a timed wait
  // left, or the level runs behind the menu): the hints, the level clock, the wait, the queue.
  void UpdateScript(float dt);
  // The skip button: fades to black, then passes the story's waits over until a line ends the
  // skip; the story pictures and glows fade out.
  void SkipStory();
  // Ends a running skip: the camera's moves finish and the screen fades back in over 1 s.
  void EndFade();
  // The present light into the world's fog and light and the renderer's ambient colour, with the
  // storm weighed in while it rains.
  void BlendLight();
  // The present setting of the light blend, without the storm.
  cLightSetting GetPresentLight() const;
  // Seeds the level's own generator (hints, intro delays, token draws).
  void SeedRandom(uint32_t seed) { random.Seed(seed); }
  uint32_t GetRandomState() const { return random.state; }
  // The light into the world, the enemy's mana by the level's stage, the queue's synchronous pass
  // (or, from a save, the queue set to run from the frames), then unless the level runs behind
  // the menu one FIELD per cell and an ARROW beside every row and column, spawned into the game's
  // world and placed around "BoardCenter", and the two previews. Nothing without a world.
  void BuildBoard();
  // The grid's empty entries drawn by the chance table and "fillpercent" (not on a saved board)
  // until no run is left, the next tokens drawn, then a TOKEN on every cell whose entry names a
  // kind, appearing by "boardinit"'s intro.
  void GenerateBoardTokens();
  // The world deletes a body: the board forgets it wherever it holds it.
  void ForgetBody(const cBody* body);

  // The skip's clock, the level clock and the light blend, the frame's match check, the
  // previews once the world and its interface exist and play runs, then the script.
  void Update(float dt);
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

  // The queue holds lines or a timed wait runs.
  bool IsScriptBusy() const { return commandQueue.GetCount() > 0 || waitState == kWaitTime; }
  // The player pushed: an interaction wait ends.
  void EndInteractionWait() {
    if (waitState == kWaitInteraction) waitState = kWaitRunning;
  }
  // The player swapped the next tokens, a match was resolved: those waits end.
  void EndSwitchWait() {
    if (waitState == kWaitSwitch) waitState = kWaitRunning;
  }
  void EndMatchWait() {
    if (waitState == kWaitMatch) waitState = kWaitRunning;
  }
  int32_t GetWaitState() const { return waitState; }
  float GetWaitValue() const { return waitValue; }
  int32_t GetQueueLength() const { return commandQueue.GetCount(); }
  const cString& GetQueuedLine(int32_t index) const { return *commandQueue[index]; }
  bool IsSetupRun() const { return setupRun; }
  float GetSkipProgress() const { return skipProgress; }
  void SetSkipProgress(float progress) { skipProgress = progress; }
  const cString& GetHintText() const { return hintText; }
  float GetHintTimer() const { return hintTimer; }
  void SetHintTimer(float seconds) { hintTimer = seconds; }
  float GetHintInterval() const { return hintInterval; }
  int32_t GetHintCount() const { return hints.GetCount(); }
  const cString& GetTalkTextId() const { return talkTextId; }
  cString GetWorldName() { return GetStringProperty("World"); }
  const cLightSetting& GetLightFrom() const { return lightFrom; }
  const cLightSetting& GetLightTo() const { return lightTo; }
  float GetLightBlendTime() const { return lightBlendTime; }
  float GetLightBlendElapsed() const { return lightBlendElapsed; }
  void SetLightBlendElapsed(float seconds) { lightBlendElapsed = seconds; }
  float GetRainTimer() const { return rainTimer; }
  void SetRainTimer(float seconds) { rainTimer = seconds; }
  const cLightSetting& GetStormLight() const { return stormLight; }
  float GetTokenChance(int32_t kind) const { return kind >= 0 && kind < kTokenKinds ? tokenChance[kind] : 0.0f; }
  float GetFillPercent() const { return fillPercent; }
  int32_t GetBoardIntroMode() const { return boardIntroMode; }
  // What "tokenchance", "fillpercent", "boardinit", the waits and "talk" set, for the board's checks.
  void SetTokenChance(int32_t kind, float factor) {
    if (kind >= 0 && kind < kTokenKinds) tokenChance[kind] = factor;
  }
  void SetFillPercent(float percent) { fillPercent = percent; }
  void SetBoardIntroMode(int32_t mode) { boardIntroMode = mode; }
  void SetWaitState(int32_t state) { waitState = state; }
  void SetTalkTextId(const cString& id) { talkTextId = id; }
  // Lines kept for the save: ended and looping animations, effect lines.
  int32_t GetEndedAnimationCount() const { return endedAnimations.GetCount(); }
  int32_t GetLoopingAnimationCount() const { return loopingAnimations.GetCount(); }
  int32_t GetEffectLineCount() const { return effectLines.GetCount(); }
  const cString& GetEffectLine(int32_t index) const { return *effectLines[index]; }
  // The grid's kind at column x 16 + row set by "addtoken"; kinds outside the token kinds are -1.
  void SetGridKind(int32_t row, int32_t column, int32_t kind);
  // Every grid entry -1.
  void ResetTokenGrid();

  // Both mana bars flash 0.6 s; the player's change is not shown while the enemy is frozen.
  void AddPlayerManaDelta(float amount);
  void AddEnemyManaDelta(float amount);
  // Timed and survival levels in play: points x "Challenge_Level" onto "Challenge_Score".
  void AddChallengeScore(float points);
  float GetPlayerManaChange() const { return playerManaChange; }
  float GetEnemyManaChange() const { return enemyManaChange; }
  float GetPlayerManaFlash() const { return playerManaFlash; }
  float GetEnemyManaFlash() const { return enemyManaFlash; }
  float GetScoreChange() const { return scoreChange; }
  bool IsBoardIdle() const { return !matchCheckPending; }
  void SetBoardFlag(bool on) { boardFlag = on; }
  bool GetBoardFlag() const { return boardFlag; }
  float GetEnemySpell() const { return enemySpell; }
  float GetPotionLevel(int32_t index) const { return index == 0 || index == 1 ? potionLevel[index] : 0.0f; }
  int32_t GetScrollUnder() const { return scrollUnder; }
  int32_t GetScrollUnderInitial() const { return scrollUnderInitial; }
  bool IsTimerStarted() const { return timerStarted; }
  float GetLevelTimer() const { return levelTimer; }
  float GetLevelClock() const { return levelClock; }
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
  // The menu's tests count the resets, stops and skips.
  int32_t GetResetCount() const { return resetCount; }
  int32_t GetStopCount() const { return stopCount; }
  int32_t GetSkipStoryCount() const { return skipStoryCount; }

 private:
  void RegisterProperties();
  void PlaceBoard();

  // The script commands, by the file that holds them.
  void ExecuteScriptCommand(cCommand* command);
  bool ExecuteStoryCommand(cCommand* command);
  bool ExecuteEffectCommand(cCommand* command);
  void RunQueuedLine();
  void StepHints(float dt);
  void StepWait(float dt);
  void StartWait(int32_t state, float value);
  void StartMusic();
  void MoveCamera(cCommand* command, bool target);
  void ActorCommand(cCommand* command);
  void GuiText(cCommand* command);
  void StoryCommand(cCommand* command);
  void SetLight(cCommand* command);
  void BoardInit(int32_t mode);
  void SpawnEffect(cCommand* command);
  void AnimationCommand(cCommand* command);
  void AppendLine(cArray<cString*>& lines, const cString& line);
  static void ClearLines(cArray<cString*>& lines);
  void ClearHints();
  void StopWeatherChannel();
  // The board command's cell, or null (logged once per line) before the fields exist.
  ceField* BoardCommandCell(cCommand* command, const char* what);

  cRandom random;
  cLightSetting lightFrom;
  cLightSetting lightTo;
  cLightSetting stormLight;
  cSoundChannel* weatherChannel = nullptr;
  float lightBlendElapsed = 0.0f;
  float lightBlendTime = 0.0f;
  float skipProgress = 0.0f;
  cString hintText;
  float hintTimer = 0.0f;
  cString talkTextId;
  float waitValue = 0.0f;
  float hintInterval = 20.0f;
  bool setupRun = true;
  int32_t waitState = kWaitIdle;
  float levelClock = 0.0f;
  int32_t boardIntroMode = 0;
  float tokenChance[kTokenKinds] = {};
  float fillPercent = 100.0f;
  float playerManaChange = 0.0f;
  float enemyManaChange = 0.0f;
  float playerManaFlash = 0.0f;
  float enemyManaFlash = 0.0f;
  float scoreChange = 0.0f;
  float scoreFlash = 0.0f;
  bool boardFlag = false;
  bool moneyMissingLogged = false;
  cArray<cString*> commandQueue;  // owned, first in first out
  cArray<cString*> endedAnimations;
  cArray<cString*> loopingAnimations;
  cArray<cString*> effectLines;
  cSearchableArray hints;  // owned cSearchable entries named by their text ids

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
  cTokenGrid tokenGrid;  // column x 16 + row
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

  // ---- end of the board's rules ----

  // ---- The level's frame: the order of its steps and their gates ----
 private:
  // Steps that run before the gates of the world and its interface.
  void StepFreezeTimers(float dt);
  void ClearBoardHighlights();
  // The player's running power-up while its timer runs.
  void StepPowerUp(float dt);
  // The enemy's running spells, both slots.
  void StepEnemySpells(float dt);
  // The tokens' glow wave every 10 s.
  void StepShine(float dt);
  // Timed and survival levels' rules.
  void StepChallenges(float dt);
  // The mana and score popups, then the task blinking.
  void StepPopups(float dt);
  void StepTaskBlink(float dt);
  // The light blend, rain and thunder, and the light into the world.
  void StepLightAndWeather(float dt);
  // Flags, lava and the fire bursts of the special levels (a world is there).
  void StepLevelEffects(float dt);
  // With the world's interface and the level started:
  void StepPowerUpEnd();
  // The enemy decides whether it pushes or casts this frame.
  void StepEnemy(float dt);
  // The enemy's search: the recorded moves forgotten and the search restarted, then 250
  // sequences of three pushes a call.
  void ClearAIMoves();
  void SearchAIMoves();
  // Kind 3 pushes column line, 4 row line, 5 casts the current spell.
  void EnemyTurn(int32_t kind, int32_t line);
  void StepManaDrain(float dt);
  void StepRefill(float dt);
  void CountBoard();
  // The frame's members back to rest (the level's Reset): no candidates, the enemy due at once.
  void ResetFrame();
  // The enemy's choices: its spell by the level's "Enemy" (-1 none), its candidate, its next
  // step time (a double or triple move first).
  int32_t ChooseEnemySpell(ceActor* enemy);
  void ChooseEnemyMove(ceActor* enemy);
  void SetNextEnemyStep(ceActor* enemy);

  // The most queued lines one frame runs, and whether running out was logged.
  static constexpr int32_t kQueueLinesPerFrame = 4096;
  bool queueRunawayLogged = false;
  // The next queued line, unless `ran` lines ran already this frame (or pass): false then.
  bool RunLineWithinLimit(int32_t& ran);
  cEnemySearch enemySearch;
  float taskClock = 0.0f;
  float refillTimer = 0.0f;
  int32_t occupiedCells = 0;
  bool hasKind6Token = false;
  // Exactly 0: the enemy's action is due.
  float enemyStepTimer = 0.0f;
  int32_t enemyExtraMoves = 0;
  // What the enemy did last (kind 3 a column, 4 a row, 5 the spell whose id is the line) and
  // how often it acted.
  cEnemySearch::cMove lastEnemyAction;
  int32_t enemyActionCount = 0;

 public:
  bool HasKind6Token() const { return hasKind6Token; }
  int32_t GetOccupiedCells() const { return occupiedCells; }
  float GetRefillTimer() const { return refillTimer; }
  bool IsAISearching() const { return enemySearch.IsSearching(); }
  const cEnemySearch& GetEnemySearch() const { return enemySearch; }
  float GetEnemyStepTimer() const { return enemyStepTimer; }
  void SetEnemyStepTimer(float seconds) { enemyStepTimer = seconds; }
  int32_t GetEnemyExtraMoves() const { return enemyExtraMoves; }
  const cEnemySearch::cMove& GetLastEnemyAction() const { return lastEnemyAction; }
  int32_t GetEnemyActionCount() const { return enemyActionCount; }
  // ---- end of the level's frame ----

  // ---- Challenges, weather and effects ----
 public:
  // The format with its first conversion (a '%', its flags, width, precision and length, and its
  // letter) replaced by value and everything after it copied as it stands; "%%" before it is one
  // '%'. A language text is never handed to printf.
  static cString SubstituteFirstConversion(const cString& format, const cString& value);
  // An enemy's MaxMana on a survival level: its class's MaxMana less 125, plus 12.5 per stage
  // after the first.
  float SurvivalMaxMana(const cString& enemyClass);
  float GetShineClock() const { return shineClock; }
  float GetTaskClock() const { return taskClock; }
  float GetThunderTimer() const { return thunderTimer; }
  void SetThunderTimer(float seconds) { thunderTimer = seconds; }
  // The rain's particles per second, as the weather set them last (0 without rain).
  float GetRainRate() const { return rainRate; }
  float GetFireBurstTimer() const { return fireBurstTimer; }
  float GetScoreFlash() const { return scoreFlash; }
  // A ready enemy stood in the survival stage now running: only its removal wins the stage.
  bool IsStageEnemySeen() const { return stageEnemySeen; }

 private:
  // What Reset clears of the challenges and the weather.
  void ResetChallengeState();
  void StepTimedChallenge(float dt);
  void StepSurvivalChallenge(float dt);
  // The new stage's text, the light, the sound, the upgrade of the kind used most, the grades.
  void AnnounceStage(bool survival);
  // A world text named "Text" showing text as it stands.
  ceTextHolder* SpawnText(bool inWorld, int32_t effect, float fadeIn, float hold, float fadeOut, const cVector3& at,
                          const cString& text, float size, ARGB colour1, ARGB colour2, const cVector3& drift);
  // One side's mana popup over actor (null: the number is dropped unseen).
  void StepManaPopup(float dt, float& flash, float& change, ceActor* actor, bool player);
  void StepScorePopup(float dt);
  // Every arrow but the hovered one fades to the colour.
  void BlinkArrows(ARGB colour, float time);
  void SetCellBlink(bool on, int32_t minLayers);
  void StepRain(float dt, cGameWorld* world);
  void StrikeThunder(cGameWorld* world);
  // The rain system hidden and its sound stopped.
  void StopRain(cGameWorld* world);
  void StepFireBursts(float dt);

  float shineClock = 0.0f;
  float fireBurstTimer = 0.0f;
  float rainRate = 0.0f;
  bool stageEnemySeen = false;
  bool smallManaLogged = false;
  // ---- end of the challenges, weather and effects ----

  // ---- The enemy's turn and spells, the running power-up ----
 public:
  // Spell ids of the enemy: 8 to 19.
  static constexpr int32_t kFirstEnemySpell = 8;
  static constexpr int32_t kLastEnemySpell = 19;

  // The enemy's turn as its step takes it, for the board's checks: kind 3 pushes column line,
  // 4 row line, 5 casts the current spell.
  void TakeEnemyTurn(int32_t kind, int32_t line) { EnemyTurn(kind, line); }
  void SetCurrentEnemySpell(int32_t spell) { currentEnemySpell = spell; }
  int32_t GetCurrentEnemySpell() const { return currentEnemySpell; }
  void SetEnemyNextToken(int32_t i, int32_t kind) {
    if (i >= 0 && i < kEnemyQueueLength) enemyNextTokens[i] = kind;
  }
  // What the enemy pays for a push: 5; with a profile 2 on survival levels, else 3 or 1.5 for
  // difficulty 1 or 2.
  float EnemyPushCost();
  // The two spell slots: the spell each runs (-1 none), its time left, its step timer, target
  // cell and shown effect.
  int32_t GetEnemySlotSpell(int32_t slot) const { return IsSlot(slot) ? enemySlotSpell[slot] : -1; }
  float GetEnemySpellTimer(int32_t slot) const {
    return slot == 0 ? enemySpellTimer : slot == 1 ? secondSpellTimer : 0.0f;
  }
  float GetEnemySpellStepTimer(int32_t slot) const { return IsSlot(slot) ? enemySpellStepTimer[slot] : 0.0f; }
  int32_t GetEnemySpellRow(int32_t slot) const { return IsSlot(slot) ? enemySpellRow[slot] : 0; }
  int32_t GetEnemySpellColumn(int32_t slot) const { return IsSlot(slot) ? enemySpellColumn[slot] : 0; }
  ceCollectible* GetEnemySpellEffect(int32_t slot) const { return IsSlot(slot) ? enemySpellEffect[slot] : nullptr; }
  int32_t GetEnemySpellStep() const { return enemySpellStep; }
  // Moves a slot's target, as a draw could have placed it.
  void SetEnemySpellTarget(int32_t slot, int32_t row, int32_t column) {
    if (IsSlot(slot)) {
      enemySpellRow[slot] = row;
      enemySpellColumn[slot] = column;
    }
  }
  float GetPlayerFreezeTimer() const { return playerFreezeTimer; }
  int32_t GetPowerUpStep() const { return powerUpStep; }

 private:
  static bool IsSlot(int32_t slot) { return slot == 0 || slot == 1; }
  float& SlotTimer(int32_t slot) { return slot == 0 ? enemySpellTimer : secondSpellTimer; }
  // The spells' members back to idle (the level's Reset).
  void ResetEnemySpells();
  void EnemyPush(int32_t kind, int32_t line);
  void CastEnemySpell();
  // A new spell takes the slot: the effect it showed is told to end, the step timer stops.
  void TakeSpellSlot(int32_t slot, int32_t spell, float seconds);
  // A COLLECTIBLE of class 8 over a cell (lowered by drop), kept as the slot's effect; none
  // where the cell has no field.
  ceCollectible* SpawnSpellEffect(int32_t slot, const char* name, int32_t spell, float size, int32_t row,
                                  int32_t column, float drop);
  void StepSpellSlot(int32_t slot, float dt);
  void SpellStep(int32_t slot);
  void SpellEnd(int32_t slot);
  void LaunchBlast(bool secondWand, float flyTime);
  // The token on a cell of the board, or null.
  ceToken* TokenAt(int32_t row, int32_t column) const;
  // The position of a cell's field; false where it has none.
  bool CellPosition(int32_t row, int32_t column, cVector3& at) const;
  // A cell drawn as two fractions (column first), below n.
  void DrawCell(int32_t& row, int32_t& column);
  // Hits random cells until one held a token: 301 tries at most.
  void StrikeRandomCell(int32_t mode);
  // Four beams from the cell's point, a units out along the diagonals.
  void LaunchSunbeams(int32_t row, int32_t column, int32_t subIndex, float a);
  // A sunbeam's step k: the centre cell and its beams a units out at 0, then the four cells k away.
  void SpreadSunbeam(int32_t row, int32_t column, int32_t k, int32_t mode, float a);
  // The running power-up's level: the profile's TokenLevel of its kind, or the challenge's.
  int32_t PowerUpLevel(cProfile* profile);
  void EndPowerUp(int32_t level);

  float secondSpellTimer = 0.0f;  // slot 1's; slot 0's is enemySpellTimer
  float enemySpellStepTimer[2] = {};
  int32_t enemySlotSpell[2] = {-1, -1};
  int32_t enemySpellRow[2] = {};     // slot 1's row holds the fire wall's direction
  int32_t enemySpellColumn[2] = {};
  ceCollectible* enemySpellEffect[2] = {};
  int32_t enemySpellStep = 0;
  // ---- end of the enemy's turn and spells, the running power-up ----
};
