// A point at the physics position (the camera's shape): no extent, identity inertia. Spheres
// collide with it; it tests nothing itself.
#pragma once
#include "scene/cPhysicsEntity.h"

class cpPoint : public cPhysicsEntity {
 public:
  QV_POOLED("cpPoint")

  cpPoint() { SetShape(Shape::kPoint, "Point"); }

  void ComputeBoundingSphere() override { boundingRadius = 0.0f; }
  void ComputeInertia() override { inertia.SetIdentity(); }
};
