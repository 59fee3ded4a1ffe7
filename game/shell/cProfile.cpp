#include "game/shell/cProfile.h"

#include "core/cProperty.h"

cProfile::cProfile() {
  SetType("PROFILE");
  for (int32_t i = 0; i < kTrophyCount; ++i) {
    // The last two counters start at 1.
    RegisterProperty(cString("TrophyValue") + cString::FromInt(i), kPropTrophyValue0 + i, i >= 7 ? 1.0f : 0.0f, 0);
  }
}

void cProfile::UpdateProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id >= kPropTrophyValue0 && id < kPropTrophyValue0 + kTrophyCount) return;
  cModule::UpdateProperty(property);
}

void cProfile::CommitProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id >= kPropTrophyValue0 && id < kPropTrophyValue0 + kTrophyCount) return;
  cModule::CommitProperty(property);
}

void cProfile::AddTrophyValue(int32_t trophy, float value) {
  const cString propertyName = cString("TrophyValue") + cString::FromInt(trophy);
  SetProperty(propertyName, GetProperty(propertyName, 0) + value, 0);
}
