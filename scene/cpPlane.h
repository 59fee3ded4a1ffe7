// An infinite plane through the body's world position whose normal is the body's world -z axis
// (the negated third row of its world matrix), so it follows Transform, not the physics
// position. Unbounded: it stays out of the hash and is tested against every entity. Not movable.
// Collides with lines (the editor grid against the mouse ray).
#pragma once
#include "scene/cPhysicsEntity.h"

class cpPlane : public cPhysicsEntity {
 public:
  QV_POOLED("cpPlane")

  cpPlane();

  void ComputeBoundingSphere() override { boundingRadius = 0.0f; }
  void ComputeInertia() override { inertia.SetIdentity(); }
  void Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap) override;

  cVector3 GetNormal() const { return -worldMatrix.GetRow(2); }
};
