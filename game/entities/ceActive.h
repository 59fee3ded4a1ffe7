// A self-propelled sphere: each physics step it turns its facing a share of the way toward a target
// direction, pushes itself forward along the facing and caps its speed, then integrates as any
// physics entity. The actors are built on it: they aim the target direction at the body they face
// and stop steering while frozen. It has a tag of its own but no prototype: it is never spawned
// by itself.
//
//   sp "DirectionFactor" 20    // fraction of the way per second (a step of 0.02 s turns 40 %)
//   sp "TargetSpeed" 0         // the speed cap; 0 holds the body where it stands while it turns
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "scene/cpSphere.h"

class ceActive : public cpSphere {
 public:
  QV_POOLED("ceActive")

  static constexpr int32_t kPropAcceleration = 26;
  static constexpr int32_t kPropDirectionFactor = 27;
  static constexpr int32_t kPropActiveMode = 28;
  static constexpr int32_t kPropTargetSpeed = 29;
  static constexpr int32_t kPropTargetDirection = 30;
  // The facing never points more steeply up or down than this vertical component.
  static constexpr float kMaxVertical = 0.25f;

  ceActive();

  // Passes every command to the body's.
  void ExecuteCommand(cCommand* command) override;
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  // With steering on (activeMode 0) and a step that is not 0: no spin, the turn toward the
  // target, the forward force, the speed cap and the walking damping; then the physics step.
  void Update(float stepDt, float frameDt) override;

  void SetTargetDirection(const cVector3& direction) { targetDirection = direction; }
  const cVector3& GetTargetDirection() const { return targetDirection; }
  int32_t GetActiveMode() const { return activeMode; }

 protected:
  int32_t activeMode = 0;  // 0: steering on
  cVector3 targetDirection{0.0f, 1.0f, 0.0f};
  float directionFactor = 20.0f;  // share of the way per second
  float targetSpeed = 0.0f;       // units per second
  float acceleration = 500.0f;    // units per second squared
};
