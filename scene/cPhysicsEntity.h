// Rigid bodies. A cPhysicsEntity is a bounded scene body with a mass, linear and angular
// momentum, an inertia matrix, forces, damping, friction and restitution, collision groups and
// the contacts of the last detection. Its Update integrates one physics step; the shapes
// (cpSphere, cpPoint, cpPlane, cpLine) supply the bounds, the inertia and the pairwise tests.
// The physics world (cPhysicsWorld) finds the contacts and answers them with impulses.
//
// The physics position is the entity's own; SetPosition moves it and the body's position row
// together, and every Update copies it into the body.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "scene/cBoundedObject.h"

class cPhysicsEntity;
class cPhysicsWorld;

// One contact: the normal is a unit vector from A towards B; the depth is the penetration (0 for
// plane contacts).
struct cContact {
  int32_t hit;
  cPhysicsEntity* a;
  cPhysicsEntity* b;
  cVector3 point;
  cVector3 normal;
  float depth;

  cPhysicsEntity* GetOther(const cPhysicsEntity* entity) const { return a == entity ? b : a; }
};

class cPhysicsEntity : public cBoundedObject {
 public:
  QV_POOLED("cPhysicsEntity")

  // Property ids, after those of the body.
  static constexpr int32_t kPropMass = 23;
  static constexpr int32_t kPropLinearMomentum = 24;
  static constexpr int32_t kPropAngularMomentum = 25;

  // What Collide dispatches on; the shape name says the same in text.
  enum class Shape : uint8_t { kNone, kSphere, kPoint, kPlane, kLine };

  cPhysicsEntity();
  // Leaves its physics world and the group "PhysicsEntities" first.
  ~cPhysicsEntity() override;

  void ExecuteCommand(cCommand* command) override;
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  // Joins the group "PhysicsEntities".
  void OnSpawn() override;
  void SetPosition(const cVector3& position) override;
  void SetPositionXYZ(float x, float y, float z) override;
  // One integration step of stepDt, then the body's update.
  void Update(float stepDt, float frameDt) override;
  // Also stops looking for contacts at once.
  void MarkRemoved() override;

  // Here: logs that the class has none.
  virtual void ComputeInertia();
  // Fills the contact for this entity against other. Here: with allowSwap, other's test with
  // the roles exchanged; otherwise an empty contact.
  virtual void Collide(cContact& contact, cPhysicsEntity* other, bool allowSwap);

  // a collides, b can be hit, and a has no collision groups or one named like a group b is in.
  static bool CanCollide(const cPhysicsEntity* a, const cPhysicsEntity* b) {
    return a->collides && b->canBeHit && (a->collisionGroups.GetCount() == 0 || a->SharesGroupWith(b));
  }
  static bool CanCollideEitherWay(const cPhysicsEntity* a, const cPhysicsEntity* b) {
    return CanCollide(a, b) || CanCollide(b, a);
  }
  // Adds the interpreter's group of that name unless one of that name is there.
  void AddCollisionGroup(const cString& groupName);
  // The first recorded contact with other, or null.
  const cContact* FindContact(const cPhysicsEntity* other) const;

  void SetMass(float m) {
    mass = m;
    inertiaDirty = 1;
  }
  float GetMass() const { return mass; }
  void SetVelocity(const cVector3& v) {
    velocity = v;
    linearMomentum = v * mass;
  }
  const cVector3& GetVelocity() const { return velocity; }
  void SetAngularVelocity(const cVector3& w) {
    angularVelocity = w;
    angularMomentum = inertia.TransformDirection(w);
  }
  const cVector3& GetAngularVelocity() const { return angularVelocity; }
  // Three rows; the body's local matrix is rebuilt from them and the physics position.
  void SetOrientation(const cVector3& row0, const cVector3& row1, const cVector3& row2);
  const cVector3& GetPhysicsPosition() const { return position; }
  const cVector3& GetLinearMomentum() const { return linearMomentum; }
  void SetLinearMomentum(const cVector3& p) { linearMomentum = p; }
  const cVector3& GetAngularMomentum() const { return angularMomentum; }
  void SetAngularMomentum(const cVector3& l) { angularMomentum = l; }
  void AddForce(const cVector3& f) { force += f; }
  void AddAcceleration(const cVector3& a) { force += a * mass; }
  void AddTorque(const cVector3& t) { torque += t; }
  // r is the offset from the position.
  void ApplyImpulse(const cVector3& j, const cVector3& r) {
    linearMomentum += j;
    angularMomentum += j.Cross(r);
  }
  void ApplyImpulseAtPoint(const cVector3& j, const cVector3& p) { ApplyImpulse(j, p - position); }
  cVector3 GetPointVelocity(const cVector3& r) const { return velocity + r.Cross(angularVelocity); }
  cVector3 GetPointVelocityAt(const cVector3& p) const { return GetPointVelocity(p - position); }
  // The damping the actors walk with: 1.0 per second.
  void EnableLinearDamping() { linearDamping = 1.0f; }
  void SetLinearDamping(float d) { linearDamping = d; }
  void SetAngularDamping(float d) { angularDamping = d; }

  void SetMovable(bool on) { movable = on ? 1 : 0; }
  bool IsMovable() const { return movable != 0; }
  void SetRotates(bool on) { rotates = on ? 1 : 0; }
  bool Rotates() const { return rotates != 0; }
  void SetFriction(float f) { friction = f; }
  float GetFriction() const { return friction; }
  void SetRestitution(float e) { restitution = e; }
  float GetRestitution() const { return restitution; }
  void SetCollides(bool on) { collides = on ? 1 : 0; }
  bool Collides() const { return collides != 0; }
  void SetRecordsContacts(bool on) { recordsContacts = on ? 1 : 0; }
  bool RecordsContacts() const { return recordsContacts != 0; }
  void SetCanBeHit(bool on) { canBeHit = on ? 1 : 0; }
  bool CanBeHit() const { return canBeHit != 0; }
  void MarkShapeDirty() { shapeDirty = 1; }
  bool IsShapeDirty() const { return shapeDirty != 0; }
  const cMatrix4& GetInertia() const { return inertia; }
  const cMatrix4& GetInverseInertia() const { return inverseInertia; }
  const cMatrix4& GetContactInverseInertia() const { return contactInverseInertia; }
  const cString& GetShapeName() const { return shapeName; }
  Shape GetShape() const { return shape; }
  int32_t GetContactCount() const { return contacts.GetCount(); }
  const cContact& GetContact(int32_t index) const { return contacts[index]; }
  int32_t GetCollisionGroupCount() const { return collisionGroups.GetCount(); }

  // The physics world that holds the entity, or null.
  cPhysicsWorld* GetPhysicsWorld() const { return physicsWorld; }

 protected:
  void OnRenamed() override;
  void SetShape(Shape kind, const char* shapeText);
  // One of this entity's collision groups is named like a module group b belongs to.
  bool SharesGroupWith(const cPhysicsEntity* b) const;

  uint8_t inertiaDirty = 1;
  uint8_t shapeDirty = 1;
  uint8_t movable = 1;
  uint8_t rotates = 0;
  float friction = 0.0f;
  float restitution = 0.1f;
  uint8_t collides = 1;
  uint8_t recordsContacts = 0;
  uint8_t canBeHit = 1;
  cArray<cContact> contacts;
  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  cVector3 position;
  cVector3 orientation[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  cVector3 linearMomentum;
  cVector3 angularMomentum;
  cVector3 velocity;
  cVector3 angularVelocity;
  float mass = 0.0f;
  cMatrix4 inertia;
  cVector3 force;
  cVector3 torque;
  cMatrix4 inverseInertia;
  cMatrix4 contactInverseInertia;  // nothing changes it
  cSearchableArray collisionGroups;  // of cGroup*, owned by the interpreter
  cString shapeName = "None";
  Shape shape = Shape::kNone;

 private:
  friend class cPhysicsWorld;
  cPhysicsWorld* physicsWorld = nullptr;
};
