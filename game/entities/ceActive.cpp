/*
 * Steers a sphere by blending its facing toward a target direction, pushing it along that facing
 * and limiting its speed before the physics step. The settings arrive through CommitProperty and
 * are read back through UpdateProperty; ids not handled here go on to the sphere.
 */
#include "game/entities/ceActive.h"

#include <cmath>

#include "core/cProperty.h"

ceActive::ceActive() {
  SetType("ACTIVE");
  // Registered in this order; the ids are the save form's.
  RegisterProperty("Acceleration", kPropAcceleration, 500.0f, 0);
  RegisterProperty("DirectionFactor", kPropDirectionFactor, 20.0f, 0);
  RegisterProperty("ActiveMode", kPropActiveMode, 0.0f, 0);
  RegisterProperty("TargetDirection", kPropTargetDirection, 0.0f, 0);
  RegisterProperty("TargetSpeed", kPropTargetSpeed, 0.0f, 0);
}

void ceActive::ExecuteCommand(cCommand* command) { cBody::ExecuteCommand(command); }

void ceActive::UpdateProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropAcceleration: property->SetValue(acceleration, 0); break;
    case kPropDirectionFactor: property->SetValue(directionFactor, 0); break;
    case kPropActiveMode: property->SetValue(static_cast<float>(activeMode), 0); break;
    case kPropTargetDirection: property->SetVector3(targetDirection.x, targetDirection.y, targetDirection.z); break;
    case kPropTargetSpeed: property->SetValue(targetSpeed, 0); break;
    default: cpSphere::UpdateProperty(property); break;
  }
}

void ceActive::CommitProperty(cProperty* property) {
  // A value the line did not give reads 0.
  switch (property->GetId()) {
    case kPropAcceleration: acceleration = property->GetValue(0); break;
    case kPropDirectionFactor: directionFactor = property->GetValue(0); break;
    // Truncated, not rounded: 0.9 becomes 0, which leaves steering on.
    case kPropActiveMode: activeMode = TruncToInt(property->GetValue(0)); break;
    case kPropTargetDirection: targetDirection = property->GetVector3(); break;
    case kPropTargetSpeed: targetSpeed = property->GetValue(0); break;
    default: cpSphere::CommitProperty(property); break;
  }
}

void ceActive::Update(float stepDt, float frameDt) {
  if (activeMode == 0 && stepDt != 0.0f) {
    float b = directionFactor * stepDt;
    // Without the limit a long step would overshoot the target: 20 * 0.1 s gives 2, which is cut
    // to 1.
    if (b > 1.0f) b = 1.0f;
    SetAngularVelocity(cVector3());
    if (targetDirection.z > kMaxVertical) {
      targetDirection.z = kMaxVertical;
      targetDirection.Normalize();
    } else if (targetDirection.z < -kMaxVertical) {
      targetDirection.z = -kMaxVertical;
      targetDirection.Normalize();
    }
    SetDirection(GetDirection() * (1.0f - b) + targetDirection * b);
    // Multiplying by the mass makes the acceleration the same for light and heavy bodies.
    AddForce(GetDirection() * (acceleration * mass));
    const float speed = velocity.Length();
    // Scaling keeps the direction: speed 10 with a cap of 4 is multiplied by 0.4. A resting body
    // with cap 0 fails the test, so nothing is divided by zero.
    if (speed > targetSpeed) SetVelocity(velocity * (targetSpeed / speed));
    EnableLinearDamping();
  }
  cPhysicsEntity::Update(stepDt, frameDt);
}
