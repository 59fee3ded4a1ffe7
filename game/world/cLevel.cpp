#include "game/world/cLevel.h"

#include "core/cInterpreter.h"
#include "core/cProperty.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "platform/clock.h"

static_assert(cLevel::kMaxBoardTokenCount == cTokenGrid::kMaxSize, "the grid mirrors the cell table");

namespace {

// The board's frame turned by 3 pi / 4 about the vertical axis.
constexpr float kBoardCos = -0.70710678f;
constexpr float kBoardSin = 0.70710678f;
// The fields stand turned by pi / 4.
constexpr float kFieldTurn = 0.70710678f;
// Arrows stand this far outside the board's edge, further from level_3_01 on.
constexpr float kArrowMargin = 4.0f;
constexpr float kFarArrowMargin = 9.0f;
// From level_4_03 on the arrows are out of sight.
constexpr float kHiddenArrowDepth = -500.0f;
constexpr float kFieldModelScale = 0.1f;
// The stand-in board's fields rise this long after the board is built.
constexpr float kRiseDelay = 0.5f;

// Ids 1 to 53 and the hidden items' plain values are the level's own.
bool IsLevelProperty(int32_t id) { return id == -1 || (id >= cLevel::kPropWorld && id <= cLevel::kPropSaveFreezeTimer); }

bool OnBoard(int32_t row, int32_t column) {
  return row >= 0 && row < cLevel::kMaxBoardTokenCount && column >= 0 && column < cLevel::kMaxBoardTokenCount;
}

cGameWorld* World() {
  cGame* game = cGame::GetGame();
  return game ? game->GetWorld() : nullptr;
}

// Properties, in registration order: name, id, text or number, first value.
struct PropertyRow {
  const char* name;
  int32_t id;
  bool text;
  float value;
};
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

cLevel::cLevel() {
  SetType("LEVEL");
  random.Seed(platform::RandomSeed());
  cInterpreter* interpreter = GetInterpreter();
  if (interpreter && !interpreter->IsTypeRegistered(GetType())) interpreter->AddCommand(this, kCmdScript, "Script null");
  RegisterProperties();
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
    for (int32_t item = 0; item < kHiddenItemsPerGroup; ++item) {
      RegisterProperty(cString("PowerUpFound") + cString::FromInt(group) + cString::FromInt(item), -1, 0.0f, 0);
    }
  }
}

void cLevel::ExecuteCommand(cCommand* command) {}

void cLevel::UpdateProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropDayTime: property->SetValue(levelTimer, 0); break;
    case kPropIsTimerStarted: property->SetValue(timerStarted ? 1.0f : 0.0f, 0); break;
    case kPropBoardSize: property->SetValue(boardSize, 0); break;
    case kPropBoardGap: property->SetValue(boardGap, 0); break;
    case kPropBoardTokenCount: property->SetValue(static_cast<float>(boardTokenCount), 0); break;
    case kPropBoardCenter: property->SetVector3(boardCenter.x, boardCenter.y, boardCenter.z); break;
    case kPropSaveThunderTimer: property->SetValue(thunderTimer, 0); break;
    case kPropSaveRainTimer: property->SetValue(rainTimer, 0); break;
    case kPropSaveFreezeTimer: property->SetValue(enemyFreezeTimer, 0); break;
    case kPropSaveMana: property->SetValue(playerMana, 0); break;
    case kPropSaveEnemyMana: property->SetValue(enemyMana, 0); break;
    case kPropSaveEnemySpell: property->SetValue(enemySpell, 0); break;
    case kPropSaveScrollUnderInitial: property->SetValue(static_cast<float>(scrollUnderInitial), 0); break;
    case kPropSaveScrollUnder: property->SetValue(static_cast<float>(scrollUnder), 0); break;
    case kPropSavePotionLevel0: property->SetValue(potionLevel[0], 0); break;
    case kPropSavePotionLevel0 + 1: property->SetValue(potionLevel[1], 0); break;
    default:
      // The others keep their value in the property.
      if (!IsLevelProperty(property->GetId())) cModule::UpdateProperty(property);
      break;
  }
}

void cLevel::CommitProperty(cProperty* property) {
  const float value = property->GetCount() > 0 ? property->GetValue(0) : 0.0f;
  switch (property->GetId()) {
    case kPropDayTime: levelTimer = value; break;
    case kPropIsTimerStarted: timerStarted = value != 0.0f; break;
    case kPropBoardSize: boardSize = value; break;
    case kPropBoardGap: boardGap = value; break;
    case kPropBoardTokenCount: {
      int32_t n = TruncToInt(value);
      if (n < 0) n = 0;
      if (n > kMaxBoardTokenCount) n = kMaxBoardTokenCount;
      boardTokenCount = n;
      break;
    }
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

void cLevel::Reset() {
  ++resetCount;
  random.Seed(platform::RandomSeed());
  ResetBoardRules();
  started = false;
  timerStarted = false;
  levelTimer = 0.0f;
  enemySpell = 0.0f;
  currentEnemySpell = -1;
  enemySpellTimer = 0.0f;
  powerUpTimer = 0.0f;
  targetMode = 0;
  matchCheckPending = false;
  lastPushFromFarEnd = false;
  scrollUnder = scrollUnderInitial = 0;
  potionLevel[0] = potionLevel[1] = 0.0f;
  enemyFreezeTimer = playerFreezeTimer = 0.0f;
  playerMana = enemyMana = 0.0f;
  rainTimer = thunderTimer = 0.0f;
  levelName = cString();
  pendingTutorialHintName = cString();
  for (const char* propertyName : kResetToZero) SetProperty(propertyName, 0.0f, 0);
  menuMode = false;
  fromSave = false;
}

void cLevel::Load(const cString& name, bool save) {
  Reset();
  menuMode = false;
  levelName = name;
  fromSave = save;
  if (save) {
    RunScript(cString("@Corvane\\Brindlewick\\") + name);
    levelName = GetStringProperty("OriginalName");
  } else {
    RunScript(cString("Scripts/Levels/") + name);
    SetStringProperty("OriginalName", name);
  }
  started = false;
}

float cLevel::GetTileSize() const {
  if (boardTokenCount <= 0) return 0.0f;
  const float n = static_cast<float>(boardTokenCount);
  return (boardSize - (n + 1.0f) * boardGap) / n;
}

cVector3 cLevel::BoardPoint(int32_t row, int32_t column) const {
  const float t = GetTileSize();
  const float edge = boardGap + t / 2.0f - boardSize / 2.0f;
  return cVector3(static_cast<float>(row) * (boardGap + t) + edge, static_cast<float>(column) * (boardGap + t) + edge,
                  0.0f);
}

cVector3 cLevel::ToWorld(const cVector3& local) const {
  return cVector3(local.x * kBoardCos - local.y * kBoardSin + boardCenter.x,
                  local.x * kBoardSin + local.y * kBoardCos + boardCenter.y, local.z + boardCenter.z);
}

void cLevel::PlaceBoard() {
  cGameWorld* world = World();
  const int32_t n = boardTokenCount;
  const float t = GetTileSize();
  const char* model = "props/field";
  if (cString::GreaterOrEqualText(levelName, "level_3_01")) {
    model = "props/field_03";
  } else if (cString::GreaterOrEqualText(levelName, "level_2_01")) {
    model = "props/field_02";
  }
  const bool far = cString::GreaterOrEqualText(levelName, "level_3_01");
  const float out = -boardSize / 2.0f - (far ? kFarArrowMargin : kArrowMargin);
  const float depth = cString::GreaterOrEqualText(levelName, "level_4_03") ? kHiddenArrowDepth : 0.0f;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      auto* field = dynamic_cast<ceField*>(world->SpawnEntity("field0000", "FIELD"));
      SetCell(r, c, field);
      if (!field) continue;
      field->LoadModel(model, t * kFieldModelScale);
      field->SetPosition(ToWorld(BoardPoint(r, c)));
      field->SetOrientation(cVector3(kFieldTurn, kFieldTurn, 0.0f), cVector3(-kFieldTurn, kFieldTurn, 0.0f),
                            cVector3(0.0f, 0.0f, 1.0f));
      if (c == 0) {
        auto* arrow = dynamic_cast<ceArrow*>(world->SpawnEntity("arrow0000", "ARROW"));
        arrows[r] = arrow;
        if (arrow) arrow->SetPosition(ToWorld(cVector3(BoardPoint(r, 0).x, out, depth)));
      }
      if (r == 0) {
        auto* arrow = dynamic_cast<ceArrow*>(world->SpawnEntity("arrow0000", "ARROW"));
        arrows[n + c] = arrow;
        if (arrow) {
          arrow->SetPosition(ToWorld(cVector3(out, BoardPoint(0, c).y, depth)));
          arrow->SetOrientation(cVector3(0.0f, -1.0f, 0.0f), cVector3(1.0f, 0.0f, 0.0f), cVector3(0.0f, 0.0f, 1.0f));
        }
      }
    }
  }
}

// Until the level's script lands: its "tokenchance" with every kind the game has at factor 1
// (unless a factor is set), "generateboard" and "start"; the fields rise at once.
void cLevel::FillBoard() {
  cGame* game = cGame::GetGame();
  const int32_t kinds = game ? game->GetTokenKindCount() : 0;
  bool anyChance = false;
  for (float chance : tokenChance) anyChance = anyChance || chance != 0.0f;
  for (int32_t k = 0; k < kinds && k < kTokenKinds && !anyChance; ++k) tokenChance[k] = 1.0f;
  for (int32_t r = 0; r < boardTokenCount; ++r) {
    for (int32_t c = 0; c < boardTokenCount; ++c) {
      if (ceField* field = GetCell(r, c)) field->riseTimer = kRiseDelay;
    }
  }
  GenerateBoardTokens();
  started = true;
}

void cLevel::ForgetBody(const cBody* body) {
  if (!body) return;
  for (ceField*& cell : cells) {
    if (cell && static_cast<const cBody*>(cell) == body) cell = nullptr;
  }
  for (ceArrow*& arrow : arrows) {
    if (arrow && static_cast<const cBody*>(arrow) == body) arrow = nullptr;
  }
  for (ceToken*& preview : previews) {
    if (preview && static_cast<const cBody*>(preview) == body) preview = nullptr;
  }
  if (powerUpCollectible && static_cast<const cBody*>(powerUpCollectible) == body) powerUpCollectible = nullptr;
}

ceField* cLevel::GetCell(int32_t row, int32_t column) const {
  return OnBoard(row, column) ? cells[row * kMaxBoardTokenCount + column] : nullptr;
}

void cLevel::SetCell(int32_t row, int32_t column, ceField* field) {
  if (OnBoard(row, column)) cells[row * kMaxBoardTokenCount + column] = field;
}

ceArrow* cLevel::GetArrow(int32_t index) const {
  return index >= 0 && index < 2 * kMaxBoardTokenCount ? arrows[index] : nullptr;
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

void cLevel::ClearTutorialHint(const cString& hintName) {
  if (!pendingTutorialHintName.IsEmpty() && cString::Equals(pendingTutorialHintName, hintName)) {
    pendingTutorialHintName = cString();
  }
}

bool cLevel::IsFinalLevelWon() const {
  if (levelName != "level_4_10") return false;
  cGameWorld* world = World();
  return world && world->GetInterface() && world->GetInterface()->IsLevelWon();
}
