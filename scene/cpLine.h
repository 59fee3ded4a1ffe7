// A segment from the physics position to an end point, both in world coordinates (the mouse
// ray's shape). Its boxes are the box the two points span; moving only the start leaves them as
// they were until the end point is set again. Not movable. Collides with spheres.
#pragma once
#include "scene/cPhysicsEntity.h"

class cpLine : public cPhysicsEntity {
 public:
  QV_POOLED("cpLine")

  cpLine();

  void UpdateWorldBox() override {}
  // The length of the segment.
  void ComputeBoundingSphere() override;
  void ComputeBoundingBox() override;
  void ComputeInertia() override { inertia.SetIdentity(); }
  void Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap) override;

  void SetEndPoint(const cVector3& p) {
    endPoint = p;
    shapeDirty = 1;
  }
  const cVector3& GetEndPoint() const { return endPoint; }

 protected:
  cVector3 endPoint;
};
