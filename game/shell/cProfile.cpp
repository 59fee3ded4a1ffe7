/*
 * Keeps a player's settings and progress, driven by one table of defaults: the constructor
 * registers its entries and Reset sets their values again. Load resets first, lets the saved
 * script overwrite what it holds, and writes a new file if none was found. Save depends on the
 * file name that Load stores and refuses a deleted profile. Reset also seeds the generator that
 * Pick advances for each draw of ChooseImproveTokens, so the seed must be set before the draws.
 */
#include "game/shell/cProfile.h"

#include <cfloat>
#include <cmath>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cProperty.h"
#include "platform/clock.h"

namespace {

// The properties in registration order: a text default makes a text property. The trophy
// counters come before the token levels, so the ids 24 to 32 are registered before 15 to 23.
struct PropertyDefault {
  const char* name;
  int32_t id;
  float value;
  // Null marks a number property, which takes value; otherwise value is ignored.
  const char* text;
};
constexpr PropertyDefault kProperties[] = {
    {"PlayerName", 0, 0.0f, ""},
    {"PlayTime", 1, 0.0f, nullptr},
    {"SFXVolume", 2, 1.0f, nullptr},
    {"MusicVolume", 3, 0.6f, nullptr},
    {"CustomCursors", 4, 1.0f, nullptr},
    {"CurrentLevel", 5, 0.0f, "level_1_01"},
    {"Difficulty", 6, 0.0f, nullptr},
    {"IsStoryLevelInProgress", 7, 0.0f, nullptr},
    {"IsTimedChallengeInProgress", 8, 0.0f, nullptr},
    {"IsSurvivalChallengeInProgress", 9, 0.0f, nullptr},
    {"IsVeryHardUnlocked", 10, 0.0f, nullptr},
    {"IsTimedChallengeUnlocked", 11, 0.0f, nullptr},
    {"IsSurvivalChallengeUnlocked", 12, 0.0f, nullptr},
    {"UpgradeTokenA", 13, -1.0f, nullptr},
    {"UpgradeTokenB", 14, -1.0f, nullptr},
    {"TrophyValue0", 24, 0.0f, nullptr},
    {"TrophyValue1", 25, 0.0f, nullptr},
    {"TrophyValue2", 26, 0.0f, nullptr},
    {"TrophyValue3", 27, 0.0f, nullptr},
    {"TrophyValue4", 28, 0.0f, nullptr},
    {"TrophyValue5", 29, 0.0f, nullptr},
    {"TrophyValue6", 30, 0.0f, nullptr},
    {"TrophyValue7", 31, 1.0f, nullptr},
    {"TrophyValue8", 32, 1.0f, nullptr},
    {"TokenLevel0", 15, 0.0f, nullptr},
    {"TokenLevel1", 16, 0.0f, nullptr},
    {"TokenLevel2", 17, 0.0f, nullptr},
    {"TokenLevel3", 18, 0.0f, nullptr},
    {"TokenLevel4", 19, 0.0f, nullptr},
    {"TokenLevel5", 20, 0.0f, nullptr},
    {"TokenLevel6", 21, 0.0f, nullptr},
    {"ImproveToken0", 22, -1.0f, nullptr},
    {"ImproveToken1", 23, -1.0f, nullptr},
};

// Numbered("TrophyValue", 3) gives "TrophyValue3", so the names in the table must keep this form.
cString Numbered(const char* base, int32_t n) { return cString(base) + cString::FromInt(n); }

}  // namespace

// Each row must rise from left to right, because GetTrophyLevel keeps the last threshold reached.
const int32_t cProfile::kTrophyThresholds[kTrophyCount][3] = {
    {1, 2, 3},     {2500, 10000, 25000}, {25, 100, 250}, {100, 500, 1000}, {100, 500, 1000},
    {50, 250, 500}, {10, 25, 50},        {10, 15, 20},   {6, 8, 11},
};

cProfile::cProfile() {
  SetType("PROFILE");
  for (const PropertyDefault& p : kProperties) {
    if (p.text) {
      RegisterStringProperty(p.name, p.id, p.text, 0);
    } else {
      RegisterProperty(p.name, p.id, p.value, 0);
    }
  }
  // Must follow the registration, since Reset sets the properties by name.
  Reset();
}

void cProfile::UpdateProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id >= 0 && id <= kLastPropertyId) return;
  cModule::UpdateProperty(property);
}

void cProfile::CommitProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id < 0 || id > kLastPropertyId) {
    cModule::CommitProperty(property);
    return;
  }
  // "1e39" reads as infinite, which would be saved as "inf" and read back as 0.
  if (property->IsString()) return;
  for (int32_t i = 0; i < property->GetCount(); ++i) {
    const float v = property->GetValue(i);
    if (std::isnan(v)) {
      property->SetValue(0.0f, i);
    } else if (std::isinf(v)) {
      property->SetValue(v > 0.0f ? FLT_MAX : -FLT_MAX, i);
    }
  }
}

void cProfile::Reset() {
  seed = platform::TickCount();
  for (const PropertyDefault& p : kProperties) {
    if (p.id == kPropPlayerName) continue;
    if (p.text) {
      SetStringProperty(p.name, p.text);
    } else {
      SetProperty(p.name, p.value, 0);
    }
  }
  // Comes after the loop because it reads the token levels and replaces the -1 defaults of the two
  // offers.
  ChooseImproveTokens();
}

void cProfile::Load(const cString& name) {
  Reset();
  fileName = name;
  SetName(name);
  cInterpreter* interpreter = GetInterpreter();
  // Without an interpreter the defaults stay in place and no file is written.
  if (!interpreter) return;
  if (!interpreter->RunCheckedScript(cString(kFolder) + name, this).found) Save();
}

cString cProfile::GetSaveText() { return SaveScript("", false) + "\r\n"; }

bool cProfile::Save() {
  if (deleted) return false;
  cFileSystem* files = cFileSystem::GetInstance();
  const cString path = cString(kFolder) + fileName + ".zsc";
  // The name is empty until Load has been called.
  if (!files || fileName.IsEmpty()) {
    Log(cString("Cannot save profile '") + fileName + "'. It has no file.", 2);
    return false;
  }
  cFS_File* file = files->Open(path);
  if (!file) {
    Log(cString("Cannot save profile '") + fileName + "'. File '" + path + "' was not written.", 2);
    return false;
  }
  file->FreeData();
  bool written = file->WriteLine(SaveScript("", false));
  // Close stands on the left so that it runs even after a failed write; the other way round, &&
  // would skip it. Both must succeed for the save to count.
  written = files->Close(file) && written;
  if (!written) {
    Log(cString("Cannot save profile '") + fileName + "'. File '" + path + "' was not written.", 2);
    return false;
  }
  Log(cString("Profile '") + fileName + "' = '" + GetStringProperty("PlayerName") + "' saved.", 0);
  return true;
}

int32_t cProfile::GetTrophyLevel(int32_t trophy) {
  if (trophy < 0 || trophy >= kTrophyCount) return 0;
  const float value = GetProperty(Numbered("TrophyValue", trophy), 0);
  int32_t level = 0;
  // For trophy 1, a value of 12000 reaches 2500 and 10000 but not 25000, so the level ends at 2.
  for (int32_t k = 0; k < 3; ++k) {
    if (value >= static_cast<float>(kTrophyThresholds[trophy][k])) level = k + 1;
  }
  return level;
}

// Changes only the property, as AddTrophyValue does; the caller has to call Save to keep it.
void cProfile::RaiseTrophyValue(int32_t trophy, float value) {
  const cString name = Numbered("TrophyValue", trophy);
  if (value > GetProperty(name, 0)) SetProperty(name, value, 0);
}

void cProfile::AddTrophyValue(int32_t trophy, float value) {
  const cString name = Numbered("TrophyValue", trophy);
  SetProperty(name, GetProperty(name, 0) + value, 0);
}

// Returns 0 to count - 1; callers must rule out a count of 0, which would also give 0. The 64-bit
// product keeps all its bits: a seed of 0x80000000 with count 7 gives 3.5, cut to 3.
int32_t cProfile::Pick(int32_t count) {
  seed = seed * 69069u + 1u;
  // floor(seed / 2^32 x count), exactly.
  return static_cast<int32_t>((static_cast<uint64_t>(seed) * static_cast<uint64_t>(count)) >> 32);
}

// With levels 0, 2, 3, 3, 3, 3, 3 the offer is kind 0 and kind 1. With 2, 3, 3, 3, 3, 3, 3 it is
// kind 0 and -1, as the first pick is barred from the second.
void cProfile::ChooseImproveTokens() {
  float levels[kTokenKindCount];
  for (int32_t i = 0; i < kTokenKindCount; ++i) levels[i] = GetProperty(Numbered("TokenLevel", i), 0);
  int32_t candidates[kTokenKindCount];
  int32_t count = 0;
  auto gather = [&](auto wanted) {
    count = 0;
    for (int32_t i = 0; i < kTokenKindCount; ++i) {
      if (wanted(i)) candidates[count++] = i;
    }
  };

  int32_t first = -1;
  int32_t second = -1;
  gather([&](int32_t i) { return levels[i] <= 1.0f; });
  if (count == 0) gather([&](int32_t i) { return levels[i] == 2.0f; });
  if (count > 0) first = candidates[Pick(count)];

  gather([&](int32_t i) { return levels[i] == 2.0f && i != first; });
  if (count == 0) gather([&](int32_t i) { return levels[i] <= 1.0f && i != first; });
  if (count > 0) {
    second = candidates[Pick(count)];
  } else if (first == -1) {
    first = 0;
  }
  SetProperty("ImproveToken0", static_cast<float>(first), 0);
  SetProperty("ImproveToken1", static_cast<float>(second), 0);
}
