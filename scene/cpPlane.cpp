/*
 * Finds where the line through a cpLine's two points crosses the plane. Planes and points give no
 * contact, and other shapes go to the base class.
 */
#include "scene/cpPlane.h"

#include "scene/cpLine.h"

cpPlane::cpPlane() {
  SetShape(Shape::kPlane, "Plane");
  movable = 0;
  rotates = 0;
  unbounded = 1;
}

void cpPlane::Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap) {
  contact.hit = 0;
  contact.a = this;
  contact.b = other;
  const Shape kind = other->GetShape();
  if (kind == Shape::kPlane || kind == Shape::kPoint) return;
  if (kind != Shape::kLine) {
    cPhysicsEntity::Collide(contact, other, allowSwap);
    return;
  }
  // The whole infinite line: the hit may lie behind its start or beyond its end.
  const cVector3 n = GetNormal();
  const cVector3 start = other->GetPhysicsPosition();
  const cVector3 u = Normalized(static_cast<cpLine*>(other)->GetEndPoint() - start);
  const float t = u.Dot(n);
  // A line parallel to the plane has t = 0 and would divide by zero below. From a start 10 out
  // along the normal, heading straight in, t = -1 and l = -10 / -1 = 10.
  if (t == 0.0f) return;
  const float l = (GetWorldPosition() - start).Dot(n) / t;
  contact.point = start + u * l;
  contact.normal = n;
  contact.depth = 0.0f;
  contact.hit = 1;
}
