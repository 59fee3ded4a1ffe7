// A player profile as the board's entities use it: the nine achievement counters "TrophyValue0"
// to "TrophyValue8", which live in the properties themselves. The rest of the profile (its file,
// name, progress and settings) joins it with the profiles of the game shell.
#pragma once
#include <cstdint>

#include "core/cModule.h"

class cProfile : public cModule {
 public:
  QV_POOLED("cProfile")

  static constexpr int32_t kTrophyCount = 9;
  static constexpr int32_t kPropTrophyValue0 = 24;

  cProfile();

  // The values live in the properties: nothing to refresh or apply.
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;

  // Adds value to "TrophyValue" + trophy.
  void AddTrophyValue(int32_t trophy, float value);
};
