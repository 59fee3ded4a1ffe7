// A player profile: one player's settings and progress as module properties, kept in a script
// file of the per-user folder, "@Corvane\Brindlewick\" + file name + ".zsc". The file is the
// module's save text (one "sp" line per property, in byte order of the names) and one more CR LF;
// reading it back is running it against the profile, checked for damage as it runs. A profile
// also works out trophy levels from its nine counters "TrophyValue0" to "TrophyValue8" and draws
// the two token kinds the player is offered to improve.
//
//   cProfile* p = new cProfile;
//   p->Load("profile1");                  // the file's values, or a new file of defaults
//   p->AddTrophyValue(5, 1.0f); p->Save();
//   int32_t level = p->GetTrophyLevel(5);  // 0 none, 1 bronze, 2 silver, 3 gold
#pragma once
#include <cstdint>

#include "base/cString.h"
#include "core/cModule.h"

class cProfile : public cModule {
 public:
  QV_POOLED("cProfile")

  static constexpr int32_t kTrophyCount = 9;
  static constexpr int32_t kTokenKindCount = 7;
  static constexpr int32_t kPropPlayerName = 0;
  static constexpr int32_t kPropImproveToken1 = 23;
  static constexpr int32_t kPropTrophyValue0 = 24;
  static constexpr int32_t kLastPropertyId = 32;
  // Below the per-user folder; the interpreter adds ".zsc" when it runs one.
  static constexpr const char* kFolder = "@Corvane\\Brindlewick\\";

  // The 33 properties with their defaults, then Reset.
  cProfile();

  // The values live in the properties themselves: nothing to refresh, and a write only keeps
  // numbers within the float range, so that every value saved reads back as itself.
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;

  // Reset, then the file's values; a missing file is written with the defaults. The module takes
  // the name.
  void Load(const cString& name);
  // Writes the profile file. False (and a warning naming the file) when it could not be written:
  // the file on disk then stays as it was.
  bool Save();
  // Every property but "PlayerName" back to its default; a new seed from the tick count and a
  // new offer of tokens to improve.
  void Reset();

  // 0 to 3: the thresholds that "TrophyValue" + trophy has reached; 0 outside 0 to 8.
  int32_t GetTrophyLevel(int32_t trophy);
  // The counter becomes value when value is greater.
  void RaiseTrophyValue(int32_t trophy, float value);
  void AddTrophyValue(int32_t trophy, float value);
  // "ImproveToken0": a kind of level 0 or 1 (else of level 2), "ImproveToken1": another kind of
  // level 2 (else of level 0 or 1); -1 where there is none, and kind 0 when neither exists.
  void ChooseImproveTokens();

  const cString& GetFileName() const { return fileName; }
  // A profile whose player was deleted is saved no more.
  void SetDeleted(bool on) { deleted = on; }
  bool IsDeleted() const { return deleted; }
  // The profile's generator (x = x * 69069 + 1); Reset seeds it from the tick count.
  uint32_t GetSeed() const { return seed; }
  void SetSeed(uint32_t value) { seed = value; }
  // The whole file as Save writes it.
  cString GetSaveText();

  // Bronze, silver and gold of each trophy.
  static const int32_t kTrophyThresholds[kTrophyCount][3];

 private:
  // The next pick of the generator among count candidates.
  int32_t Pick(int32_t count);

  cString fileName;
  uint32_t seed = 0;
  bool deleted = false;
};
