/*
 * Moves a level between its script form and live members. Load clears the old state, runs a level
 * script or a save, then adjusts rate, parameters and starting mana for a fresh level.
 * CommitProperty carries property values into members and UpdateProperty carries them back.
 * PlaceBoard turns size, gap, count and level name into fields and arrows, so those must be set
 * before it runs. The cell table points at live fields while the token grid holds plain kind
 * numbers, which SyncTokenGrid refreshes from the fields.
 */
#include "game/world/cLevel.h"

#include "core/cInterpreter.h"
#include "core/cProperty.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "platform/clock.h"

// SyncTokenGrid and SetGridKind use one row and column for both tables, so a smaller grid would be
// written past its end.
static_assert(cLevel::kMaxBoardTokenCount == cTokenGrid::kMaxSize, "the grid mirrors the cell table");

namespace {

// The board's frame turned by 3 pi / 4 about the vertical axis.
constexpr float kBoardCos = -0.70710678f;
// Cosine and sine have equal size but opposite sign here: the local point (1, 0) lands at about
// (-0.707, 0.707) before the centre is added.
constexpr float kBoardSin = 0.70710678f;
// The fields stand turned by pi / 4.
constexpr float kFieldTurn = 0.70710678f;
// Arrows stand this far outside the board's edge, further from level_3_01 on.
constexpr float kArrowMargin = 4.0f;
constexpr float kFarArrowMargin = 9.0f;
// From level_4_03 on the arrows are out of sight.
constexpr float kHiddenArrowDepth = -500.0f;
// Model scale per unit of cell width: a cell 8.8 wide loads its model at 0.88.
constexpr float kFieldModelScale = 0.1f;

// Ids 1 to 53 and the hidden items' plain values are the level's own.
bool IsLevelProperty(int32_t id) { return id == -1 || (id >= cLevel::kPropWorld && id <= cLevel::kPropSaveFreezeTimer); }

// Tests against the table size of 16, not the current board. Cell (10, 3) passes on a 5 x 5 board
// too, so callers that need the played area must compare with boardTokenCount.
bool OnBoard(int32_t row, int32_t column) {
  return row >= 0 && row < cLevel::kMaxBoardTokenCount && column >= 0 && column < cLevel::kMaxBoardTokenCount;
}


// Properties, in registration order: name, id, text or number, first value.
struct PropertyRow {
  const char* name;
  int32_t id;
  bool text;
  // Read for number rows only; a text row starts as an empty string whatever stands here.
  float value;
};
// Numbered names take consecutive ids from their base, so Challenge_TokenLevel0 to 6 use 28 to 34
// and the usage entries begin at 35. A longer series would run into the next base id.
constexpr PropertyRow kProperties[] = {
    {"World", cLevel::kPropWorld, true, 0.0f},
    {"NameText", cLevel::kPropNameText, true, 0.0f},
    {"Description", cLevel::kPropDescription, true, 0.0f},
    {"Type", cLevel::kPropType, true, 0.0f},
    {"SpecialTaskParam0", cLevel::kPropSpecialTaskParam0, false, 0.0f},
    {"SpecialTaskParam1", cLevel::kPropSpecialTaskParam0 + 1, false, 0.0f},
    {"SpecialTaskParam2", cLevel::kPropSpecialTaskParam0 + 2, false, 0.0f},
    {"DayTime", cLevel::kPropDayTime, false, 0.0f},
    {"TutorialLevel", cLevel::kPropTutorialLevel, false, 0.0f},
    {"Challenge_Level", cLevel::kPropChallengeLevel, false, 0.0f},
    {"Challenge_LevelTimer", cLevel::kPropChallengeLevelTimer, false, 0.0f},
    {"Challenge_TokenLevel0", cLevel::kPropChallengeTokenLevel0, false, 0.0f},
    {"Challenge_TokenLevel1", cLevel::kPropChallengeTokenLevel0 + 1, false, 0.0f},
    {"Challenge_TokenLevel2", cLevel::kPropChallengeTokenLevel0 + 2, false, 0.0f},
    {"Challenge_TokenLevel3", cLevel::kPropChallengeTokenLevel0 + 3, false, 0.0f},
    {"Challenge_TokenLevel4", cLevel::kPropChallengeTokenLevel0 + 4, false, 0.0f},
    {"Challenge_TokenLevel5", cLevel::kPropChallengeTokenLevel0 + 5, false, 0.0f},
    {"Challenge_TokenLevel6", cLevel::kPropChallengeTokenLevel0 + 6, false, 0.0f},
    {"Challenge_TokenUsage0", cLevel::kPropChallengeTokenUsage0, false, 0.0f},
    {"Challenge_TokenUsage1", cLevel::kPropChallengeTokenUsage0 + 1, false, 0.0f},
    {"Challenge_TokenUsage2", cLevel::kPropChallengeTokenUsage0 + 2, false, 0.0f},
    {"Challenge_TokenUsage3", cLevel::kPropChallengeTokenUsage0 + 3, false, 0.0f},
    {"Challenge_TokenUsage4", cLevel::kPropChallengeTokenUsage0 + 4, false, 0.0f},
    {"Challenge_TokenUsage5", cLevel::kPropChallengeTokenUsage0 + 5, false, 0.0f},
    {"Challenge_TokenUsage6", cLevel::kPropChallengeTokenUsage0 + 6, false, 0.0f},
    {"Challenge_Score", cLevel::kPropChallengeScore, false, 0.0f},
    {"Music", cLevel::kPropMusic, true, 0.0f},
    {"OriginalName", cLevel::kPropOriginalName, true, 0.0f},
    {"NextLevel", cLevel::kPropNextLevel, true, 0.0f},
    {"Enemy", cLevel::kPropEnemy, true, 0.0f},
    {"IsTimerStarted", cLevel::kPropIsTimerStarted, false, 0.0f},
    {"BoardSize", cLevel::kPropBoardSize, false, 50.0f},
    {"BoardGap", cLevel::kPropBoardGap, false, 1.0f},
    {"BoardTokenCount", cLevel::kPropBoardTokenCount, false, 5.0f},
    {"BoardCenter", cLevel::kPropBoardCenter, false, 0.0f},
    {"WarpInTime", cLevel::kPropWarpInTime, false, 0.0f},
    {"ManaAmount", cLevel::kPropManaAmount, false, 0.0f},
    {"ManaTimeRate", cLevel::kPropManaTimeRate, false, 0.0f},
    {"AutoChain", cLevel::kPropAutoChain, false, 0.0f},
    {"CrystalX", cLevel::kPropCrystalX, false, 0.0f},
    {"CrystalY", cLevel::kPropCrystalY, false, 0.0f},
    {"CrystalImage", cLevel::kPropCrystalImage, true, 0.0f},
    {"CrystalWP", cLevel::kPropCrystalWP, true, 0.0f},
    {"Save_ThunderTimer", cLevel::kPropSaveThunderTimer, false, 0.0f},
    {"Save_RainTimer", cLevel::kPropSaveRainTimer, false, 0.0f},
    {"Save_FreezeTimer", cLevel::kPropSaveFreezeTimer, false, 0.0f},
    {"Save_Mana", cLevel::kPropSaveMana, false, 0.0f},
    {"Save_EnemyMana", cLevel::kPropSaveEnemyMana, false, 0.0f},
    {"Save_EnemySpell", cLevel::kPropSaveEnemySpell, false, 0.0f},
    {"Save_ScrollUnderInitial", cLevel::kPropSaveScrollUnderInitial, false, 0.0f},
    {"Save_ScrollUnder", cLevel::kPropSaveScrollUnder, false, 0.0f},
    {"Save_PotionLevel0", cLevel::kPropSavePotionLevel0, false, 0.0f},
    {"Save_PotionLevel1", cLevel::kPropSavePotionLevel0 + 1, false, 0.0f},
};

// The challenge properties that Reset returns to 0.
constexpr const char* kResetToZero[] = {
    "TutorialLevel",         "IsTimerStarted",        "AutoChain",             "Challenge_Level",
    "Challenge_LevelTimer",  "Challenge_TokenLevel0", "Challenge_TokenLevel1", "Challenge_TokenLevel2",
    "Challenge_TokenLevel3", "Challenge_TokenLevel4", "Challenge_TokenLevel5", "Challenge_TokenLevel6",
    "Challenge_TokenUsage0", "Challenge_TokenUsage1", "Challenge_TokenUsage2", "Challenge_TokenUsage3",
    "Challenge_TokenUsage4", "Challenge_TokenUsage5", "Challenge_TokenUsage6", "Challenge_Score",
};

}  // namespace

// Member defaults are in place before the body runs; what is left is the grid, the type, the
// commands and properties, and the storm's light.
cLevel::cLevel() {
  ResetTokenGrid();
  // Must come before the registration test below, which looks the commands up by this type.
  SetType("LEVEL");
  random.Seed(platform::RandomSeed());
  cInterpreter* interpreter = GetInterpreter();
  // Commands belong to the type, so a second level object finds them registered and skips this.
  // Without an interpreter nothing is registered.
  if (interpreter && !interpreter->IsTypeRegistered(GetType())) RegisterCommands();
  RegisterProperties();
  random.Seed(platform::TickCount());
  // Only the fields that differ are set: the storm keeps the struct's white light, fog start 0 and
  // first two angles 60 and 0.
  stormLight.fogColour = 0xFF303428u;
  stormLight.ambientColour = 0x20202020u;
  stormLight.lightIntensity = 0.4f;
  stormLight.fogEnd = 200.0f;
  stormLight.angles[2] = 240.0f;
}

// The queue holds raw pointers to lines the level owns, so its entries have to be released here
// and not just the array.
cLevel::~cLevel() {
  Reset();
  ClearLines(commandQueue);
  ClearHints();
}

void cLevel::RegisterProperties() {
  for (const PropertyRow& row : kProperties) {
    if (row.text) {
      RegisterStringProperty(row.name, row.id, "", 0);
    } else {
      RegisterProperty(row.name, row.id, row.value, 0);
    }
  }
  // The hidden items found; plain stored values.
  for (int32_t group = 0; group < kHiddenItemGroups; ++group) {
    // Group 9, item 3 becomes "PowerUpFound93". Both parts stay single digits with ten groups of
    // four, so no two names collide. All share id -1 and can be told apart by name only.
    for (int32_t item = 0; item < kHiddenItemsPerGroup; ++item) {
      RegisterProperty(cString("PowerUpFound") + cString::FromInt(group) + cString::FromInt(item), -1, 0.0f, 0);
    }
  }
}

// Mirror of CommitProperty: each id backed by a member has a case in both. A case added to one
// alone would let a value go in and never come out, or the reverse.
void cLevel::UpdateProperty(cProperty* property) {
  switch (property->GetId()) {
    // The property called DayTime carries the level timer.
    case kPropDayTime: property->SetValue(levelTimer, 0); break;
    case kPropIsTimerStarted: property->SetValue(timerStarted ? 1.0f : 0.0f, 0); break;
    case kPropBoardSize: property->SetValue(boardSize, 0); break;
    case kPropBoardGap: property->SetValue(boardGap, 0); break;
    case kPropBoardTokenCount: property->SetValue(static_cast<float>(boardTokenCount), 0); break;
    // Registered as a single number, but it travels as three components.
    case kPropBoardCenter: property->SetVector3(boardCenter.x, boardCenter.y, boardCenter.z); break;
    case kPropSaveThunderTimer: property->SetValue(thunderTimer, 0); break;
    case kPropSaveRainTimer: property->SetValue(rainTimer, 0); break;
    // This is the enemy's freeze; the player's freeze timer has no property of its own.
    case kPropSaveFreezeTimer: property->SetValue(enemyFreezeTimer, 0); break;
    case kPropSaveMana: property->SetValue(playerMana, 0); break;
    case kPropSaveEnemyMana: property->SetValue(enemyMana, 0); break;
    case kPropSaveEnemySpell: property->SetValue(enemySpell, 0); break;
    case kPropSaveScrollUnderInitial: property->SetValue(static_cast<float>(scrollUnderInitial), 0); break;
    case kPropSaveScrollUnder: property->SetValue(static_cast<float>(scrollUnder), 0); break;
    case kPropSavePotionLevel0: property->SetValue(potionLevel[0], 0); break;
    case kPropSavePotionLevel0 + 1: property->SetValue(potionLevel[1], 0); break;
    // Ids 1 to 53 without a case above, and the shared -1, are left untouched; other ids go to the
    // base class.
    default:
      // The others keep their value in the property.
      if (!IsLevelProperty(property->GetId())) cModule::UpdateProperty(property);
      break;
  }
}

void cLevel::CommitProperty(cProperty* property) {
  // A property without values counts as 0, so index 0 is not read from an empty one.
  const float value = property->GetCount() > 0 ? property->GetValue(0) : 0.0f;
  switch (property->GetId()) {
    case kPropDayTime: levelTimer = value; break;
    // Any value other than 0 counts as started.
    case kPropIsTimerStarted: timerStarted = value != 0.0f; break;
    case kPropBoardSize: boardSize = value; break;
    case kPropBoardGap: boardGap = value; break;
    case kPropBoardTokenCount: {
      // The board tables hold 16 x 16, and a line of one cell has no second cell to push into.
      const int32_t asked = TruncToInt(value);
      // The tests run in order: -3 gives 0, 20 gives 16, 1 gives 2, and 0 or 5 stay as they are.
      // The upper bound is what lets other methods index the tables by boardTokenCount without a
      // check.
      int32_t n = asked < 0 ? 0 : asked > kMaxBoardTokenCount ? kMaxBoardTokenCount : asked == 1 ? 2 : asked;
      if (n != asked) Log(cString("BoardTokenCount ") + cString::FromInt(asked) + " becomes " + cString::FromInt(n) + ".", 1);
      boardTokenCount = n;
      break;
    }
    // Takes the whole vector; the single value read at the top is not used for this id.
    case kPropBoardCenter: boardCenter = property->GetVector3(); break;
    case kPropSaveThunderTimer: thunderTimer = value; break;
    case kPropSaveRainTimer: rainTimer = value; break;
    case kPropSaveFreezeTimer: enemyFreezeTimer = value; break;
    case kPropSaveMana: playerMana = value; break;
    case kPropSaveEnemyMana: enemyMana = value; break;
    case kPropSaveEnemySpell: enemySpell = value; break;
    case kPropSaveScrollUnderInitial: scrollUnderInitial = TruncToInt(value); break;
    case kPropSaveScrollUnder: scrollUnder = TruncToInt(value); break;
    case kPropSavePotionLevel0: potionLevel[0] = value; break;
    case kPropSavePotionLevel0 + 1: potionLevel[1] = value; break;
    default:
      if (!IsLevelProperty(property->GetId())) cModule::CommitProperty(property);
      break;
  }
}

// Clears members first, then the properties that have no member behind them. Load depends on
// running it before the script, since nearly everything a script sets would be wiped by a later
// call.
void cLevel::Reset() {
  ++resetCount;
  random.Seed(platform::RandomSeed());
  ResetBoardRules();
  ResetEnemySpells();
  ResetFrame();
  started = false;
  setupRun = true;
  timerStarted = false;
  levelTimer = 0.0f;
  skipProgress = 0.0f;
  enemySpell = 0.0f;
  // Minus one means no spell; with the timer at 0 as well, IsEnemySpellActive is false for every
  // spell id.
  currentEnemySpell = -1;
  enemySpellTimer = 0.0f;
  powerUpTimer = 0.0f;
  targetMode = 0;
  playerManaChange = enemyManaChange = playerManaFlash = enemyManaFlash = scoreChange = scoreFlash = 0.0f;
  matchCheckPending = false;
  lastPushFromFarEnd = false;
  boardFlag = false;
  // With the initial count at 0, IsScrollAlmostFree stays false even though no covered fields are
  // left.
  scrollUnder = scrollUnderInitial = 0;
  potionLevel[0] = potionLevel[1] = 0.0f;
  enemyFreezeTimer = playerFreezeTimer = 0.0f;
  playerMana = enemyMana = 0.0f;
  StopWeatherChannel();
  rainTimer = thunderTimer = 0.0f;
  ResetChallengeState();
  for (float& chance : tokenChance) chance = 0.0f;
  fillPercent = 100.0f;
  boardIntroMode = 0;
  levelName = cString();
  // Apart from IsTimerStarted these values live in the property alone, so assigning members cannot
  // clear them.
  for (const char* propertyName : kResetToZero) SetProperty(propertyName, 0.0f, 0);
  for (int32_t group = 0; group < kHiddenItemGroups; ++group) {
    for (int32_t item = 0; item < kHiddenItemsPerGroup; ++item) {
      // The name has to be built exactly as in RegisterProperties, since the shared id -1 cannot
      // identify the property.
      SetProperty(cString("PowerUpFound") + cString::FromInt(group) + cString::FromInt(item), 0.0f, 0);
    }
  }
  ClearLines(commandQueue);
  ClearLines(endedAnimations);
  ClearLines(loopingAnimations);
  ClearLines(effectLines);
  ClearHints();
  waitValue = 0.0f;
  hintText = cString();
  hintTimer = 0.0f;
  hintInterval = 20.0f;
  menuMode = false;
  waitState = kWaitIdle;
  lightBlendTime = lightBlendElapsed = 0.0f;
  pendingTutorialHintName = cString();
  fromSave = false;
  moneyMissingLogged = false;
}

// The order matters: reset, script, then the adjustments that read what the script set. A save
// takes none of the adjustments.
void cLevel::Load(const cString& name, bool save) {
  Reset();
  hintInterval = 20.0f;
  menuMode = false;
  // Both are set after Reset, which empties the name and drops the save flag.
  levelName = name;
  fromSave = save;
  if (save) {
    // A save brings its own grid entries and names: nothing of the level before may stay, also
    // when the file is missing.
    ResetTokenGrid();
    SetStringProperty("OriginalName", "");
    SetStringProperty("World", "");
    RunScript(cString("@Corvane\\Brindlewick\\") + name);
    // The save's own name is not the level's. PlaceBoard and the final level test compare against
    // names such as level_3_01, so the stored one is taken over; it stays empty if the script
    // supplied none.
    levelName = GetStringProperty("OriginalName");
  } else {
    RunScript(cString("Scripts/Levels/") + name);
    // Written after the script has run, so the requested name wins over one the script may have
    // set.
    SetStringProperty("OriginalName", name);
    cGame* game = cGame::GetGame();
    // Without a game or a profile the script's rate and parameters stand unchanged.
    cProfile* profile = game ? game->GetProfile() : nullptr;
    const cString type = GetStringProperty("Type");
    if (profile) {
      const int32_t difficulty = TruncToInt(profile->GetProperty("Difficulty", 0));
      // A script rate of 2 becomes 3 at difficulty 1, 4 at difficulty 2 and 2.2 at any other
      // value.
      const float factor = difficulty == 1 ? 1.5f : difficulty == 2 ? 2.0f : 1.1f;
      SetProperty("ManaTimeRate", GetProperty("ManaTimeRate", 0) * factor, 0);
      // The two tests together mean strictly later: level_3_01 itself keeps its script's
      // parameters, level_3_02 takes the profile's. The two-digit numbers keep text order equal to
      // level order.
      if (levelName != "level_3_01" && cString::GreaterOrEqualText(levelName, "level_3_01") && type == "potion") {
        SetProperty("SpecialTaskParam0", profile->GetProperty("ImproveToken0", 0), 0);
        SetProperty("SpecialTaskParam1", profile->GetProperty("ImproveToken1", 0), 0);
      }
    }
    // Read only now because the script supplies it. An amount of 200 starts a timed level with 100
    // mana and the other types with 200.
    const float manaAmount = GetProperty("ManaAmount", 0);
    if (type == "timed") {
      playerMana = manaAmount * 0.5f;
      // Reset left this at 0, and AddChallengeScore multiplies by it, so without the 1 every score
      // would be 0.
      SetProperty("Challenge_Level", 1.0f, 0);
    } else if (type == "survival") {
      SetProperty("Challenge_Level", 1.0f, 0);
      playerMana = manaAmount;
    } else {
      playerMana = manaAmount;
    }
  }
  // Repeated after the script, so play is off on return whatever its lines did.
  started = false;
}

void cLevel::ResetTokenGrid() {
  tokenGrid.Reset();
}

void cLevel::SetGridKind(int32_t row, int32_t column, int32_t kind) {
  if (!OnBoard(row, column)) return;
  cGame* game = cGame::GetGame();
  const int32_t kinds = game ? game->GetTokenKindCount() : 0;
  // A kind must be below both the game's count and kTokenKinds. With 5 kinds in the game, kind 5
  // is stored as -1; without a game the count is 0 and every kind becomes -1.
  tokenGrid.Set(row, column, kind >= 0 && kind < kinds && kind < kTokenKinds ? kind : -1);
}

// Collects the change to show and leaves playerMana alone. Calls with 3 and 4 add up to 7, each
// restarting the flash; during an enemy freeze only the flash restarts.
void cLevel::AddPlayerManaDelta(float amount) {
  playerManaFlash = 0.6f;
  if (!(enemyFreezeTimer > 0.0f)) playerManaChange += amount;
}

// Unlike the player's side, this has no freeze test.
void cLevel::AddEnemyManaDelta(float amount) {
  enemyManaFlash = 0.6f;
  enemyManaChange += amount;
}

void cLevel::AddChallengeScore(float points) {
  if (!started) return;
  const cString type = GetStringProperty("Type");
  if (type != "timed" && type != "survival") return;
  // 10 points at challenge level 3 count as 30, both in the shown change and in the stored score.
  const float value = points * GetProperty("Challenge_Level", 0);
  scoreFlash = 0.4f;
  scoreChange += value;
  // The score has no member, so the property is read, increased and written back.
  SetProperty("Challenge_Score", GetProperty("Challenge_Score", 0) + value, 0);
}

float cLevel::GetTileSize() const {
  // Guards the division below for a board without cells.
  if (boardTokenCount <= 0) return 0.0f;
  const float n = static_cast<float>(boardTokenCount);
  // There is a gap before each cell and one after the last, hence n + 1. Size 50, gap 1 and 5
  // cells give (50 - 6) / 5 = 8.8.
  return (boardSize - (n + 1.0f) * boardGap) / n;
}

cVector3 cLevel::BoardPoint(int32_t row, int32_t column) const {
  const float t = GetTileSize();
  // Centre of cell 0 with the board's middle as origin. With size 50, gap 1 and cells of 8.8 it is
  // 1 + 4.4 - 25 = -19.6; steps of 9.8 put cell 2 at 0 and cell 4 at 19.6.
  const float edge = boardGap + t / 2.0f - boardSize / 2.0f;
  return cVector3(static_cast<float>(row) * (boardGap + t) + edge, static_cast<float>(column) * (boardGap + t) + edge,
                  0.0f);
}

cVector3 cLevel::ToWorld(const cVector3& local) const {
  // Turns first and moves second; the other order would swing the board's centre around the world
  // origin. Height is not turned, only shifted.
  return cVector3(local.x * kBoardCos - local.y * kBoardSin + boardCenter.x,
                  local.x * kBoardSin + local.y * kBoardCos + boardCenter.y, local.z + boardCenter.z);
}

// Requires a current world, which is used without a test, and the level name and board layout
// already set.
void cLevel::PlaceBoard() {
  cGameWorld* world = cGame::CurrentWorld();
  const int32_t n = boardTokenCount;
  const float t = GetTileSize();
  const char* model = "props/field";
  // The later level is tested first, because a name from level_3_01 on would also satisfy the
  // level_2_01 test.
  if (cString::GreaterOrEqualText(levelName, "level_3_01")) {
    model = "props/field_03";
  } else if (cString::GreaterOrEqualText(levelName, "level_2_01")) {
    model = "props/field_02";
  }
  const bool far = cString::GreaterOrEqualText(levelName, "level_3_01");
  // Distance from the centre to the arrow lines, on the negative side: a board of 50 puts them at
  // -29, or at -34 with the far margin.
  const float out = -boardSize / 2.0f - (far ? kFarArrowMargin : kArrowMargin);
  const float depth = cString::GreaterOrEqualText(levelName, "level_4_03") ? kHiddenArrowDepth : 0.0f;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      auto* field = dynamic_cast<ceField*>(world->SpawnEntity("field0000", "FIELD"));
      // Stored before the null test, so a failed spawn or an entity of another class leaves null
      // here and not an older pointer.
      SetCell(r, c, field);
      if (!field) continue;
      field->LoadModel(model, t * kFieldModelScale);
      field->SetPosition(ToWorld(BoardPoint(r, c)));
      // The axes are turned by pi / 4 and the board by 3 pi / 4. The difference is a quarter turn,
      // so the square fields still line up with rows and columns.
      field->SetOrientation(cVector3(kFieldTurn, kFieldTurn, 0.0f), cVector3(-kFieldTurn, kFieldTurn, 0.0f),
                            cVector3(0.0f, 0.0f, 1.0f));
      // The first column supplies one arrow per row, and the first row one per column; cell (0, 0)
      // places both.
      if (c == 0) {
        auto* arrow = dynamic_cast<ceArrow*>(world->SpawnEntity("arrow0000", "ARROW"));
        arrows[r] = arrow;
        if (arrow) arrow->SetPosition(ToWorld(cVector3(BoardPoint(r, 0).x, out, depth)));
      }
      if (r == 0) {
        auto* arrow = dynamic_cast<ceArrow*>(world->SpawnEntity("arrow0000", "ARROW"));
        // Column arrows follow the row arrows directly, offset by n and not by 16: on a board of
        // 5, column 2 has index 7. At n = 16 the last index is 31, which just fits.
        arrows[n + c] = arrow;
        if (arrow) {
          arrow->SetPosition(ToWorld(cVector3(out, BoardPoint(0, c).y, depth)));
          // A quarter turn makes the column arrows face along the other board axis; row arrows
          // keep the orientation they spawn with.
          arrow->SetOrientation(cVector3(0.0f, -1.0f, 0.0f), cVector3(1.0f, 0.0f, 0.0f), cVector3(0.0f, 0.0f, 1.0f));
        }
      }
    }
  }
}

// The tables hold plain pointers, so a deleted body left in them would dangle. Each holder is
// searched to the end, over the full tables and not just the current board.
void cLevel::ForgetBody(const cBody* body) {
  if (!body) return;
  for (ceField*& cell : cells) {
    // Converted to the base before comparing, because the two pointers must have one type to be
    // matched as the same object.
    if (cell && static_cast<const cBody*>(cell) == body) cell = nullptr;
  }
  for (ceArrow*& arrow : arrows) {
    if (arrow && static_cast<const cBody*>(arrow) == body) arrow = nullptr;
  }
  for (ceToken*& preview : previews) {
    if (preview && static_cast<const cBody*>(preview) == body) preview = nullptr;
  }
  if (powerUpCollectible && static_cast<const cBody*>(powerUpCollectible) == body) powerUpCollectible = nullptr;
  for (ceCollectible*& effect : enemySpellEffect) {
    if (effect && static_cast<const cBody*>(effect) == body) effect = nullptr;
  }
}

ceField* cLevel::GetCell(int32_t row, int32_t column) const {
  // The stride is always 16, whatever the board size: row 2, column 3 is entry 35. Changing the
  // board size therefore does not move existing entries.
  return OnBoard(row, column) ? cells[row * kMaxBoardTokenCount + column] : nullptr;
}

void cLevel::SetCell(int32_t row, int32_t column, ceField* field) {
  // Passing null empties the cell; positions outside the table are ignored.
  if (OnBoard(row, column)) cells[row * kMaxBoardTokenCount + column] = field;
}

ceArrow* cLevel::GetArrow(int32_t index) const {
  return index >= 0 && index < 2 * kMaxBoardTokenCount ? arrows[index] : nullptr;
}

// Refreshes only the n x n area. Entries beyond it keep older values, which is why GetGridKind
// tests against the current size.
int32_t cLevel::SyncTokenGrid() {
  const int32_t n = boardTokenCount;
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t column = 0; column < n; ++column) {
      const ceField* field = cells[row * kMaxBoardTokenCount + column];
      const ceToken* token = field ? field->GetToken() : nullptr;
      // A token still moving in counts as empty, so it cannot form a match before it settles. The
      // token test comes first because it also proves that the field exists.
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

void cLevel::ClearTutorialHint(const cString& hintName) {
  // With nothing pending the call does nothing, and a different name leaves the pending hint in
  // place.
  if (!pendingTutorialHintName.IsEmpty() && cString::Equals(pendingTutorialHintName, hintName)) {
    pendingTutorialHintName = cString();
  }
}

bool cLevel::IsFinalLevelWon() const {
  if (levelName != "level_4_10") return false;
  cGameWorld* world = cGame::CurrentWorld();
  // Without a world or an interface the answer is false, so a missing one reads as not won.
  return world && world->GetInterface() && world->GetInterface()->IsLevelWon();
}
