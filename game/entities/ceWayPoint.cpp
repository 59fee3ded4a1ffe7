/*
 * Registers four numeric properties on top of the body's and keeps cBody's handlers away from
 * them, so their values simply stay in the property store.
 */
#include "game/entities/ceWayPoint.h"

#include "core/cProperty.h"

namespace {
// Relies on the four ids being consecutive, 23 to 26; an id outside that range goes to cBody's
// handlers.
bool IsOwn(const cProperty* property) {
  return property->GetId() >= ceWayPoint::kPropIsSeedPlace && property->GetId() <= ceWayPoint::kPropJarWaypointID;
}
}  // namespace

ceWayPoint::ceWayPoint() {
  SetType("WAYPOINT");
  RegisterCommandsOnce();
  RegisterProperty("IsSeedPlace", kPropIsSeedPlace, 0.0f, 0);
  RegisterProperty("IsBugStart", kPropIsBugStart, 0.0f, 0);
  RegisterProperty("IsHidden", kPropIsHidden, 0.0f, 0);
  RegisterProperty("JarWaypointID", kPropJarWaypointID, 0.0f, 0);
}

void ceWayPoint::UpdateProperty(cProperty* property) {
  if (!IsOwn(property)) cBody::UpdateProperty(property);
}

void ceWayPoint::CommitProperty(cProperty* property) {
  if (!IsOwn(property)) cBody::CommitProperty(property);
}

void ceWayPoint::OnSpawn() {
  JoinGroup("Nulls");
  JoinGroup("WayPoints");
}

cBody* ceWayPoint::Spawn(const cString& newName) {
  auto* point = new ceWayPoint;
  if (point) point->SetName(newName);
  return point;
}
