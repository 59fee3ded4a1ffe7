/*
 * Linear and angular momentum are the lasting motion state here, and Update derives the velocities
 * from them. Forces, torques and contact impulses gathered between updates go into the momenta,
 * while changes of mass or shape only raise flags that the next Update settles before it moves
 * anything. The physics world reads position and velocity to resolve contacts, then writes back
 * momentum and position. Collide and ComputeInertia are fallbacks for shapes that don't override
 * them.
 */
#include "scene/cPhysicsEntity.h"

#include <cmath>

#include "core/cConsole.h"
#include "core/cInterpreter.h"
#include "core/cProperty.h"
#include "scene/cPhysicsWorld.h"

namespace {
bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

cPhysicsEntity::cPhysicsEntity() {
  contacts.grow = 16;
  RegisterProperty("Mass", kPropMass, 0.0f, 0);
  RegisterProperty("LinearMomentum", kPropLinearMomentum, 0.0f, 0);
  RegisterProperty("AngularMomentum", kPropAngularMomentum, 0.0f, 0);
}

cPhysicsEntity::~cPhysicsEntity() {
  // This purges the contacts naming this entity from the world and its other members, so none
  // keeps a dangling pointer.
  if (physicsWorld) physicsWorld->RemoveEntity(this);
  LeaveGroup("PhysicsEntities");
  collisionGroups.byName.Free();
  collisionGroups.byKey.Free();
  contacts.Free();
}

void cPhysicsEntity::SetShape(Shape kind, const char* shapeText) {
  shape = kind;
  shapeName = shapeText;
}

void cPhysicsEntity::ExecuteCommand(cCommand* command) { cBody::ExecuteCommand(command); }

void cPhysicsEntity::UpdateProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropMass:
      property->SetValue(mass, 0);
      break;
    case kPropLinearMomentum:
      property->SetVector3(linearMomentum.x, linearMomentum.y, linearMomentum.z);
      break;
    case kPropAngularMomentum:
      property->SetVector3(angularMomentum.x, angularMomentum.y, angularMomentum.z);
      break;
    default:
      cBoundedObject::UpdateProperty(property);
      break;
  }
}

void cPhysicsEntity::CommitProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropMass:
      // Momentum is kept, so the speed changes: momentum 10 with mass going from 2 to 4 takes the
      // velocity from 5 to 2.5 at the end of the next Update.
      SetMass(property->GetValue(0));
      break;
    case kPropLinearMomentum:
      linearMomentum = property->GetVector3();
      break;
    case kPropAngularMomentum:
      angularMomentum = property->GetVector3();
      break;
    default:
      cBoundedObject::CommitProperty(property);
      break;
  }
}

void cPhysicsEntity::OnSpawn() { JoinGroup("PhysicsEntities"); }

void cPhysicsEntity::SetPosition(const cVector3& p) {
  position = p;
  cBody::SetPosition(p);
}

void cPhysicsEntity::SetPositionXYZ(float x, float y, float z) { SetPosition(cVector3(x, y, z)); }

// The rows are stored as given; only Update on a rotating entity orthonormalises them, so pass
// perpendicular unit rows.
void cPhysicsEntity::SetOrientation(const cVector3& row0, const cVector3& row1, const cVector3& row2) {
  orientation[0] = row0;
  orientation[1] = row1;
  orientation[2] = row2;
  localMatrix.SetIdentity();
  localMatrix.SetRow(0, row0);
  localMatrix.SetRow(1, row1);
  localMatrix.SetRow(2, row2);
  localMatrix.SetRow(3, position);
}

void cPhysicsEntity::Update(float stepDt, float frameDt) {
  if (shapeDirty || inertiaDirty) {
    ComputeInertia();
    cMatrix4::Invert(inertia, inverseInertia);  // a singular inertia gives the identity
    inertiaDirty = 0;
  }
  if (shapeDirty) {
    ComputeBoundingSphere();
    ComputeBoundingBox();
    shapeDirty = 0;
  }
  angularVelocity = inverseInertia.TransformPoint(angularMomentum);
  // This uses the velocity from the end of the previous Update. With mass 2, a force of 10 over a
  // step of 0.1 adds 1 to the momentum and 0.5 to the velocity now, but shifts the position only
  // in the next Update.
  position += velocity * stepDt;
  if (rotates) {
    cVector3 rows[3];
    // Minus w x row equals row x w, the convention of GetPointVelocity. The linear step stretches
    // rows, by about 0.5% for a turn of 0.1 radians, hence the orthonormalising.
    for (int r = 0; r < 3; ++r) rows[r] = orientation[r] - angularVelocity.Cross(orientation[r]) * stepDt;
    OrthonormalizeMatrix3(rows[0], rows[1], rows[2]);
    for (int r = 0; r < 3; ++r) orientation[r] = rows[r];
    localMatrix.SetIdentity();
    for (int r = 0; r < 3; ++r) localMatrix.SetRow(r, rows[r]);
    localMatrix.SetRow(3, position);
  } else {
    localMatrix.SetRow(3, position);
  }
  UpdateWorldBox();
  // The floor at 0 keeps a long step from reversing the motion: damping 1.0 over 1.5 seconds would
  // otherwise give a factor of -0.5.
  if (linearDamping != 0.0f) linearMomentum *= std::fmax(0.0f, 1.0f - linearDamping * stepDt);
  if (angularDamping != 0.0f) angularMomentum *= std::fmax(0.0f, 1.0f - angularDamping * stepDt);
  linearMomentum += force * stepDt;
  angularMomentum += torque * stepDt;
  // Forces last for one step; a steady one must be added before every Update.
  force = cVector3();
  torque = cVector3();
  if (rotates) {
    if (!Finite(linearMomentum)) linearMomentum = cVector3();
    if (!Finite(angularMomentum)) angularMomentum = cVector3();
  } else {
    // Contact impulses add angular momentum even to entities that don't rotate; clearing it stops
    // it from building up.
    angularMomentum = cVector3();
  }
  velocity = mass != 0.0f ? linearMomentum / mass : cVector3();
  cBody::Update(stepDt, frameDt);
}

void cPhysicsEntity::MarkRemoved() {
  collides = 0;
  cBody::MarkRemoved();
}

void cPhysicsEntity::ComputeInertia() {
  ::Log("ComputeInertia function is not implemented.", 2, name, "PhysicsEntity");
}

void cPhysicsEntity::Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap) {
  // Detection reuses one contact for many pairs, so an earlier hit must not survive.
  contact.hit = 0;
  contact.a = this;
  contact.b = other;
  // Passing false ends the exchange after one swap; two fallbacks would otherwise call each other
  // forever.
  if (allowSwap) {
    other->Collide(contact, this, false);
    return;
  }
  contact.a = nullptr;
  contact.b = nullptr;
  contact.point = cVector3();
  contact.normal = cVector3();
  contact.depth = 0.0f;
}

bool cPhysicsEntity::SharesGroupWith(const cPhysicsEntity* b) const {
  for (int32_t i = 0; i < collisionGroups.GetCount(); ++i) {
    if (b->IsInGroup(collisionGroups.Get(i)->name)) return true;
  }
  return false;
}

void cPhysicsEntity::AddCollisionGroup(const cString& groupName) {
  if (collisionGroups.Find(groupName)) return;
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter) return;
  // If no group is found the list stays as it was, and an empty list lets the entity collide with
  // anything that can be hit.
  if (cGroup* group = interpreter->GetGroup(groupName)) collisionGroups.AddKeepName(group);
}

const cContact* cPhysicsEntity::FindContact(const cPhysicsEntity* other) const {
  for (int32_t i = 0; i < contacts.GetCount(); ++i) {
    if (contacts[i].GetOther(this) == other) return &contacts[i];
  }
  return nullptr;
}

void cPhysicsEntity::OnRenamed() {
  cBoundedObject::OnRenamed();
  if (physicsWorld) physicsWorld->Resort(this);
}
