// A named, invisible point of a scene that world scripts place and connect to each other. Its four
// numbers ("IsSeedPlace", "IsBugStart", "IsHidden", "JarWaypointID") are kept for the world's
// saves only; nothing in the game reads them. Way points join "Nulls" and "WayPoints".
#pragma once
#include <cstdint>

#include "scene/cBody.h"

class ceWayPoint : public cBody {
 public:
  QV_POOLED("ceWayPoint")

  static constexpr int32_t kPropIsSeedPlace = 23;
  static constexpr int32_t kPropIsBugStart = 24;
  static constexpr int32_t kPropIsHidden = 25;
  static constexpr int32_t kPropJarWaypointID = 26;

  ceWayPoint();

  // Its own four live in the property store; the others are the body's.
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  void OnSpawn() override;
  cBody* Spawn(const cString& newName) override;
};
