// A sphere of a radius about the physics position: the shape of tokens, arrows, collectibles,
// actors, fields and the editor's objects. Collides with spheres and points.
#pragma once
#include "scene/cPhysicsEntity.h"

class cpSphere : public cPhysicsEntity {
 public:
  QV_POOLED("cpSphere")

  cpSphere();

  void ComputeBoundingSphere() override { boundingRadius = radius; }
  // 0.4 x mass x radius^2 on the diagonal.
  void ComputeInertia() override;
  void Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap) override;

  void SetRadius(float r) {
    radius = r;
    shapeDirty = 1;
  }
  float GetRadius() const { return radius; }

 protected:
  float radius = 1.0f;
};
