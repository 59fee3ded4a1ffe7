/*
 * Construction only sets the type and registers the commands; the picking group is joined in
 * OnSpawn, so a merely constructed sphere stays out of it.
 */
#include "game/entities/ceMouseDetectorSphere.h"

ceMouseDetectorSphere::ceMouseDetectorSphere() {
  SetType("MOUSEDETECTORSPHERE");
  RegisterCommandsOnce();
}

void ceMouseDetectorSphere::OnSpawn() {
  JoinGroup("MouseDetectorSpheres");
  cPhysicsEntity::OnSpawn();
}

cBody* ceMouseDetectorSphere::Spawn(const cString& newName) {
  auto* sphere = new ceMouseDetectorSphere;
  if (sphere) sphere->SetName(newName);
  return sphere;
}
