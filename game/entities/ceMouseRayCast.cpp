/*
 * Turns the pointer position into a world-space segment and picks the closest accepted contact on
 * it. Update clears the old hit, places the segment, reads the contacts already recorded and only
 * then calls the base update. FindHit depends on that order: it needs hit to be null on entry and
 * measures from the near end just placed. Without a view layer the last hit stays.
 */
#include "game/entities/ceMouseRayCast.h"

#include <cmath>

#include "core/cInterpreter.h"
#include "render/cLayer.h"
#include "render/cRenderer.h"

namespace {
constexpr const char* kGroup = "Helpers";
// Nothing in the scene lies this far away, squared.
constexpr float kNoDistance = 1000000.0f;
}  // namespace

ceMouseRayCast::ceMouseRayCast() {
  SetType("MOUSERAYCAST");
  SetCollides(true);
  SetRecordsContacts(true);
  SetCanBeHit(false);
}

ceMouseRayCast::~ceMouseRayCast() {
  LeaveGroup(kGroup);
  targetGroups.byName.Free();
  targetGroups.byKey.Free();
}

cBody* ceMouseRayCast::Spawn(const cString& newName) {
  auto* ray = new ceMouseRayCast;
  if (ray) ray->SetName(newName);
  return ray;
}

void ceMouseRayCast::OnSpawn() {
  JoinGroup(kGroup);
  cPhysicsEntity::OnSpawn();
}

void ceMouseRayCast::AddTargetGroup(const cString& groupName) {
  if (targetGroups.Find(groupName)) return;
  cInterpreter* interpreter = GetInterpreter();
  // If no group comes back, nothing is added, and a list that is still empty accepts every
  // contact.
  if (cGroup* group = interpreter ? interpreter->GetGroup(groupName) : nullptr) targetGroups.AddKeepName(group);
}

void ceMouseRayCast::ForgetBody(const cBody* body) {
  if (hit && static_cast<const cBody*>(hit) == body) hit = nullptr;
}

bool ceMouseRayCast::PlaceSegment() {
  cMatrix4 eye;
  if (!cMatrix4::Invert(viewLayer->GetView(), eye)) return false;
  const cRenderer* renderer = GetRenderer();
  const float vw = renderer ? static_cast<float>(renderer->GetVirtualWidth()) : 0.0f;
  const float w = renderer ? static_cast<float>(renderer->GetScreenWidth()) : 0.0f;
  const float h = renderer ? static_cast<float>(renderer->GetScreenHeight()) : 0.0f;
  // Without a screen there is no pointer to cast through.
  if (!(vw > 0.0f) || !(h > 0.0f)) return false;
  // Tangent of half a 45 degree vertical field of view, about 0.414: at depth 10 the view is 8.28
  // units high.
  const float t = std::tan(kPi / 8.0f);
  const float u = pointerPosition.x / vw - 0.5f;
  const float v = pointerPosition.y / 1200.0f - 0.5f;
  const float nearSpread = 2.0f * kNear * t, farSpread = 2.0f * kFar * t;
  // u and v run from -0.5 to 0.5 across the screen. A pointer at y = 0 gives v = -0.5 and a near y
  // of +4.14, since interface y points down and eye y up; w / h widens x to the screen's shape.
  const cVector3 nearPoint(u * nearSpread * w / h, v * -nearSpread, kNear);
  const cVector3 farPoint(u * farSpread * w / h, v * -farSpread, kFar);
  SetPosition(eye.TransformPoint(nearPoint));
  SetEndPoint(eye.TransformPoint(farPoint));
  return true;
}

bool ceMouseRayCast::CountsAsTarget(const cPhysicsEntity* other) const {
  if (targetGroups.GetCount() == 0) return true;
  for (int32_t i = 0; i < targetGroups.GetCount(); ++i) {
    if (other->IsInGroup(targetGroups.Get(i)->name)) return true;
  }
  return false;
}

void ceMouseRayCast::FindHit() {
  float best = kNoDistance;
  for (int32_t i = 0; i < GetContactCount(); ++i) {
    const cContact& contact = GetContact(i);
    cPhysicsEntity* other = contact.GetOther(this);
    if (!other || !CountsAsTarget(other)) continue;
    const float d = (contact.point - position).LengthSquared();
    // The first accepted contact always counts; a tie keeps the earlier one.
    if (!hit || d < best) {
      hit = other;
      best = d;
    }
  }
}

void ceMouseRayCast::Update(float stepDt, float frameDt) {
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  if (viewLayer) {
    hit = nullptr;
    if (PlaceSegment()) FindHit();
  }
  cPhysicsEntity::Update(stepDt, frameDt);
}
