/*
 * Tests a segment against a sphere by finding the segment's point nearest to the sphere's centre
 * and comparing that distance with the radius. Other lines and points give no contact, and the
 * remaining shapes go to the base class.
 */
#include "scene/cpLine.h"

#include <cmath>

#include "scene/cpSphere.h"

namespace {
// A NaN on either side stays a NaN, so that the hash space sees a box that is not finite.
float Lower(float a, float b) { return a != a || b != b ? NAN : (a < b ? a : b); }
float Upper(float a, float b) { return a != a || b != b ? NAN : (a > b ? a : b); }
}  // namespace

cpLine::cpLine() {
  SetShape(Shape::kLine, "Line");
  movable = 0;
  rotates = 0;
}

void cpLine::ComputeBoundingSphere() { boundingRadius = (endPoint - position).Length(); }

void cpLine::ComputeBoundingBox() {
  localBox.min = cVector3(Lower(position.x, endPoint.x), Lower(position.y, endPoint.y),
                          Lower(position.z, endPoint.z));
  localBox.max = cVector3(Upper(position.x, endPoint.x), Upper(position.y, endPoint.y),
                          Upper(position.z, endPoint.z));
  // Both points are in world coordinates already and UpdateWorldBox does nothing, so the world box
  // is set here.
  worldBox = localBox;
}

void cpLine::Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap) {
  contact.hit = 0;
  contact.a = this;
  contact.b = other;
  const Shape kind = other->GetShape();
  if (kind == Shape::kLine || kind == Shape::kPoint) return;
  if (kind != Shape::kSphere) {
    cPhysicsEntity::Collide(contact, other, allowSwap);
    return;
  }
  const cVector3 c = other->GetPhysicsPosition();
  const float r = static_cast<cpSphere*>(other)->GetRadius();
  const cVector3 segment = endPoint - position;
  const cVector3 u = Normalized(segment);
  // Distance along the segment to the point square to the centre. Beyond either end the end itself
  // is nearest: on a segment from x = 0 to 10, a centre at x = 12 gives s = 12 and q = endPoint.
  const float s = u.Dot(c - position);
  cVector3 q;
  if (s < 0.0f) {
    q = position;
  } else if (segment.Length() < s) {
    q = endPoint;
  } else {
    q = position + u * s;
  }
  const cVector3 toCentre = c - q;
  // Radius 2 with the centre 1.5 away gives depth 0.5; a mere touch, depth 0, still counts as a
  // hit.
  const float depth = r - toCentre.Length();
  if (!(depth >= 0.0f)) return;  // apart, or not a number
  contact.normal = Normalized(toCentre);
  contact.depth = depth;
  contact.point = q + contact.normal * (r - depth / 2.0f);
  contact.hit = 1;
}
