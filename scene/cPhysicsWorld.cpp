#include "scene/cPhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// Drops every contact that names the entity.
void Purge(cArray<cContact>& list, const cPhysicsEntity* entity) {
  int32_t kept = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (list[i].a == entity || list[i].b == entity) continue;
    list[kept++] = list[i];
  }
  list.SetSize(kept);
}

}  // namespace

cPhysicsWorld::cPhysicsWorld() { contacts.grow = 16; }

cPhysicsWorld::~cPhysicsWorld() {
  Clear();
  entities.byName.Free();
  entities.byKey.Free();
  contacts.Free();
  boxes.Free();
  freeSlots.Free();
}

void cPhysicsWorld::AddEntity(cPhysicsEntity* entity) {
  if (!entity) return;
  if (entity->physicsWorld && entity->physicsWorld != this) entity->physicsWorld->RemoveEntity(entity);
  if (entity->physicsWorld != this) {
    // Neighbour lists keep the order and slot of what they hold: these must not change while
    // the entity is hashed.
    if (cHashSpace* other = entity->GetHashSpace()) other->RemoveObject(entity);
    entities.AddKeepName(entity);
    entity->physicsWorld = this;
    entity->order = nextOrder++;
    if (freeSlots.GetCount() > 0) {
      entity->slot = freeSlots[freeSlots.GetCount() - 1];
      freeSlots.RemoveAt(-1);
    } else {
      entity->slot = static_cast<uint32_t>(boxes.GetCount());
      boxes.SetSize(boxes.GetCount() + 1);
    }
  }
  entity->ComputeBoundingBox();
  if (!entity->IsUnbounded()) hashSpace.AddObject(entity);
}

void cPhysicsWorld::RemoveEntity(cPhysicsEntity* entity) {
  if (!entity) return;
  if (entity->physicsWorld == this) {
    entities.Remove(entity);
    entity->physicsWorld = nullptr;
    freeSlots.Add(entity->slot);
    // Recorded contacts outlive the step; none may keep a pointer to an entity that goes.
    Purge(contacts, entity);
    entity->contacts.SetSize(0);
    for (int32_t i = 0; i < entities.GetCount(); ++i) {
      cPhysicsEntity* other = GetEntity(i);
      if (other->contacts.GetCount() > 0) Purge(other->contacts, entity);
    }
  }
  hashSpace.RemoveObject(entity);
}

void cPhysicsWorld::Clear() {
  for (int32_t i = 0; i < entities.GetCount(); ++i) {
    cPhysicsEntity* entity = GetEntity(i);
    hashSpace.RemoveObject(entity);
    entity->physicsWorld = nullptr;
    entity->contacts.SetSize(0);
  }
  entities.Clear();
  contacts.SetSize(0);
  boxes.SetSize(0);
  freeSlots.SetSize(0);
  hashSpace.Clear();
}

void cPhysicsWorld::Resort(cPhysicsEntity* entity) {
  if (entities.Remove(entity)) entities.AddKeepName(entity);
}

void cPhysicsWorld::Step() {
  for (int32_t i = 0; i < entities.GetCount(); ++i) {
    cPhysicsEntity* entity = GetEntity(i);
    if (!entity->IsUnbounded()) hashSpace.UpdateObject(entity);
  }
  DetectContacts();
  ResolveContacts();
}

void cPhysicsWorld::DetectContacts() {
  const int32_t count = entities.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    cPhysicsEntity* e = GetEntity(i);
    e->contacts.SetSize(0);
    boxes[static_cast<int32_t>(e->slot)] = SlotBox{e->worldBox, e->collides};
  }
  cContact contact{};
  for (int32_t i = 0; i < count; ++i) {
    cPhysicsEntity* p = GetEntity(i);
    if (i + 1 < count) {
      // The next entity's list is a memory block of its own: start fetching it now.
      const cNeighbourList& next = GetEntity(i + 1)->earlierNeighbours;
      const char* slots = reinterpret_cast<const char*>(next.GetSlots());
      const int32_t bytes = next.GetCount() * static_cast<int32_t>(sizeof(uint32_t));
      for (int32_t b = 0; b < bytes && b < 512; b += 64) __builtin_prefetch(slots + b);
    }
    if (!p->collides) continue;
    if (p->IsUnbounded()) {
      for (int32_t j = 0; j < count; ++j) {
        cPhysicsEntity* r = GetEntity(j);
        if (!r->collides) continue;
        if (r->IsUnbounded() && !(r->order < p->order)) continue;
        if (!cPhysicsEntity::CanCollideEitherWay(p, r)) continue;
        p->Collide(contact, r, true);
        if (!contact.hit) continue;
        if (p->recordsContacts) p->contacts.Add(contact);
        if (r->recordsContacts) r->contacts.Add(contact);
        contacts.Add(contact);
      }
      continue;
    }
    const cBox pBox = p->worldBox;
    // Only the neighbours that precede p, in name order.
    const cNeighbourList& earlier = p->GetEarlierNeighbours();
    const int32_t n = earlier.GetCount();
    const uint32_t* slots = earlier.GetSlots();
    const SlotBox* table = boxes.items;
    for (int32_t k = 0; k < n; ++k) {
      // Evaluated without branches: few neighbours pass, and the loads of many can then overlap.
      const SlotBox& q = table[slots[k]];
      const bool candidate = !(pBox.min.x > q.box.max.x) & !(q.box.min.x > pBox.max.x) &
                             !(pBox.min.y > q.box.max.y) & !(q.box.min.y > pBox.max.y) &
                             !(pBox.min.z > q.box.max.z) & !(q.box.min.z > pBox.max.z) & (q.collides != 0);
      if (!candidate) continue;
      // The world's hash space holds only its entities.
      cPhysicsEntity* r = static_cast<cPhysicsEntity*>(earlier.Get(k));
      if (!cPhysicsEntity::CanCollideEitherWay(p, r)) continue;
      p->Collide(contact, r, true);
      if (!contact.hit) continue;
      if (p->recordsContacts) p->contacts.Add(contact);
      if (r->recordsContacts) r->contacts.Add(contact);
      if (!p->recordsContacts && !r->recordsContacts) contacts.Add(contact);
    }
  }
}

float cPhysicsWorld::Denominator(const cPhysicsEntity* a, const cPhysicsEntity* b, const cVector3& rA,
                                 const cVector3& rB, const cVector3& u) {
  float k = (a->movable ? 1.0f / a->mass : 0.0f) + (b->movable ? 1.0f / b->mass : 0.0f);
  // A rotating entity adds the velocity that a unit impulse along u gives its contact point:
  // dL = u x r, dw = dL x I^-1, dv = r x dw, measured along u.
  if (a->movable && a->rotates) {
    k += u.Dot(rA.Cross(a->contactInverseInertia.TransformDirection(u.Cross(rA))));
  }
  if (b->movable && b->rotates) {
    k += u.Dot(rB.Cross(b->contactInverseInertia.TransformDirection(u.Cross(rB))));
  }
  return k;
}

void cPhysicsWorld::ResolveContacts() {
  for (int32_t i = 0; i < contacts.GetCount(); ++i) {
    const cContact c = contacts[i];
    cPhysicsEntity* a = c.a;
    cPhysicsEntity* b = c.b;
    if (!a || !b) continue;
    const cVector3& n = c.normal;
    const float mu = a->friction * b->friction;
    const float e = 1.0f - (1.0f - a->restitution) * (1.0f - b->restitution);
    const bool ab = cPhysicsEntity::CanCollide(a, b);
    const bool ba = cPhysicsEntity::CanCollide(b, a);
    if (!ab && !ba) continue;
    const cVector3 rA = c.point - a->position;
    const cVector3 rB = c.point - b->position;
    const cVector3 vA = a->movable ? a->velocity + rA.Cross(a->angularVelocity) : cVector3();
    const cVector3 vB = b->movable ? b->velocity + rB.Cross(b->angularVelocity) : cVector3();
    const cVector3 vrel = vA - vB;
    const float vn = vrel.Dot(n);
    if (vn < 0.0f) continue;  // separating
    const float kn = Denominator(a, b, rA, rB, n);
    if (UsableDenominator(kn)) {
      const cVector3 vt = vrel - n * vn;
      const float vtLength = vt.Length();
      const cVector3 t = vtLength != 0.0f ? vt / vtLength : cVector3();
      const float kt = Denominator(a, b, rA, rB, t);
      const float jt = UsableDenominator(kt) ? -vtLength / kt : 0.0f;
      const float jn = -(0.0f * std::fabs(c.depth) + (1.0f + e) * vn) / kn;
      const float ft = std::max(mu * jn, jt);
      const cVector3 jT = t * ft;
      if (ab) {
        a->linearMomentum += jT;
        a->angularMomentum += jT.Cross(rA);
      }
      if (ba) {
        b->linearMomentum -= jT;
        b->angularMomentum += (-jT).Cross(rB);
      }
      const cVector3 jN = n * jn;
      if (ab) {
        a->linearMomentum += jN;
        a->angularMomentum += jN.Cross(rA);
      }
      if (ba) {
        b->linearMomentum -= jN;
        b->angularMomentum += (-jN).Cross(rB);
      }
    }
    const float depth = std::fabs(c.depth);
    if (ab && !ba) {
      a->SetPosition(a->position - n * depth);
    } else if (ab && ba) {
      a->SetPosition(a->position - n * (depth / 2.0f));
      b->SetPosition(b->position + n * (depth / 2.0f));
    } else if (ba) {
      b->SetPosition(b->position + n * depth);
    }
  }
  contacts.SetSize(0);
}
