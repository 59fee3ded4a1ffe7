/*
 * Tests a sphere against another sphere or a point by comparing the distance between their
 * positions with the sum of the radii, a point counting as 0. Other shapes go to the base class.
 */
#include "scene/cpSphere.h"

cpSphere::cpSphere() {
  SetShape(Shape::kSphere, "Sphere");
  shapeDirty = 1;
}

void cpSphere::ComputeInertia() {
  inertia.SetIdentity();
  const float d = 0.4f * mass * radius * radius;
  inertia.m[0][0] = d;
  inertia.m[1][1] = d;
  inertia.m[2][2] = d;
}

void cpSphere::Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap) {
  contact.hit = 0;
  contact.a = this;
  contact.b = other;
  const Shape kind = other->GetShape();
  if (kind != Shape::kSphere && kind != Shape::kPoint) {
    cPhysicsEntity::Collide(contact, other, allowSwap);
    return;
  }
  const cVector3 d = other->GetPhysicsPosition() - position;
  const float reach = kind == Shape::kSphere ? radius + static_cast<cpSphere*>(other)->radius : radius;
  const float depth = reach - d.Length();
  if (!(depth >= 0.0f)) return;  // apart, or not a number
  contact.normal = Normalized(d);
  contact.depth = depth;
  // Midway through the overlap: radii 2 and 2 with centres 3 apart give depth 1 and a point 1.5
  // from this centre.
  contact.point = position + contact.normal * (radius - depth / 2.0f);
  contact.hit = 1;
}
