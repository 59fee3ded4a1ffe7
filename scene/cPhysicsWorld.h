// The physics of one game world: its entities (by name), the hash space that finds their
// neighbours, and the contacts of the current step. Each Step re-hashes the entities that moved,
// detects the contacts and answers them with impulses and position corrections; the entities'
// own Update then integrates them.
//
//   world.AddEntity(sphere);   // bounds computed, hashed unless unbounded
//   world.Step();              // then every body's Update(0.01, ...)
//
// Entities are visited by name and each one's neighbours by name, and a pair is tested from the
// entity that was added later: that order fixes the contacts' order, and so the impulses, from
// one run to the next. An entity deleted while in a world leaves it first, with every contact
// that names it.
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "scene/cHashSpace.h"
#include "scene/cPhysicsEntity.h"

// A named set of entities; nothing creates one (entities collide by module groups).
class cCollisionGroup : public cSearchable {
 public:
  QV_POOLED("cPhysicsWorld")
  ~cCollisionGroup() override {
    members.byName.Free();
    members.byKey.Free();
  }
  cSearchableArray members;
};

class cPhysicsWorld {
 public:
  QV_POOLED("cPhysicsWorld")

  cPhysicsWorld();
  cPhysicsWorld(const cPhysicsWorld&) = delete;
  cPhysicsWorld& operator=(const cPhysicsWorld&) = delete;
  // The entities leave; the sections go.
  ~cPhysicsWorld();

  // An entity held by another world leaves that one first. Adding an entity again keeps one
  // entry (the hash space logs the second add).
  void AddEntity(cPhysicsEntity* entity);
  // Out of the list, the hash space and every contact.
  void RemoveEntity(cPhysicsEntity* entity);
  // Every entity out, every section deleted, 1024 buckets again.
  void Clear();
  // UpdateObject for every bounded entity, then DetectContacts, then ResolveContacts.
  void Step();
  void DetectContacts();
  void ResolveContacts();

  int32_t GetEntityCount() const { return entities.GetCount(); }
  cPhysicsEntity* GetEntity(int32_t index) const {
    return static_cast<cPhysicsEntity*>(entities.Get(index));
  }
  bool Contains(const cPhysicsEntity* entity) const { return entity && entity->physicsWorld == this; }
  cHashSpace& GetHashSpace() { return hashSpace; }
  // The contacts found by the last detection that wait for ResolveContacts.
  const cArray<cContact>& GetContacts() const { return contacts; }

  // A renamed entity takes its place again.
  void Resort(cPhysicsEntity* entity);

 private:
  // Rejects K = 0 and non-finite K: such a contact gets no impulse.
  static bool UsableDenominator(float k) { return k > 0.0f && k <= 3.4028235e38f; }
  static float Denominator(const cPhysicsEntity* a, const cPhysicsEntity* b, const cVector3& rA,
                           const cVector3& rB, const cVector3& u);

  // What detection reads of every neighbour, copied from the entities at its start: one dense
  // table instead of one visit to each neighbour's object.
  struct SlotBox {
    cBox box;
    uint8_t collides;
  };

  cSearchableArray entities;  // of cPhysicsEntity*, by name, never renamed here
  cHashSpace hashSpace;
  cArray<cContact> contacts;
  uint32_t nextOrder = 1;
  cArray<SlotBox> boxes;      // by the entities' slots
  cArray<uint32_t> freeSlots;
};
