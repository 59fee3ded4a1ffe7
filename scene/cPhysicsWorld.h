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
//
// Detection does not walk the neighbours themselves: a crowded level-0 cell makes hundreds of
// them, of which a handful touch. A uniform grid, built anew each detection over the world
// boxes, finds every pair of overlapping boxes; those that are neighbours are then tested in the
// order a walk over the neighbours would have met them.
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

  // A hashed entity that collides, as the grid sees it: its box, its cells, its place in the
  // entity list.
  struct Member {
    cBox box;
    int32_t minX, minY, minZ, maxX, maxY, maxZ;
    cPhysicsEntity* entity;
    int32_t index;
  };
  // One grid cell of one member: the member's index shifted left by 3, and which axes of the
  // cell are the member's first (bit 0 x, bit 1 y, bit 2 z).
  struct GridEntry {
    int32_t x, y, z;
    uint32_t tag;
  };
  // A pair to test: entity list index of the later entity, and the earlier one.
  struct Candidate {
    int32_t p;
    cPhysicsEntity* r;
  };

  // Every pair of members whose boxes overlap and that are neighbours, into candidates, once.
  void FindCandidates();
  void Consider(int32_t a, int32_t b);
  int32_t Bucket(int32_t x, int32_t y, int32_t z) const;

  cSearchableArray entities;  // of cPhysicsEntity*, by name, never renamed here
  cHashSpace hashSpace;
  cArray<cContact> contacts;
  uint32_t nextOrder = 1;
  // Detection's working storage, kept between steps.
  cArray<Member> members;
  cArray<int32_t> spread;     // members over more cells than the grid takes
  cArray<int32_t> unplaced;   // members the grid cannot take at all
  cArray<GridEntry> entries;
  cArray<GridEntry> byBucket;
  cArray<int32_t> bucketStart;
  int32_t bucketMask = 0;
  cArray<Candidate> candidates;
};
