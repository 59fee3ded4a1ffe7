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

cPhysicsWorld::cPhysicsWorld() {
  contacts.grow = 16;
  // Detection's storage grows with the world once and is kept.
  members.grow = spread.grow = unplaced.grow = candidates.grow = 256;
  entries.grow = byBucket.grow = bucketStart.grow = 1024;
}

cPhysicsWorld::~cPhysicsWorld() {
  Clear();
  entities.byName.Free();
  entities.byKey.Free();
  contacts.Free();
  members.Free();
  spread.Free();
  unplaced.Free();
  entries.Free();
  byBucket.Free();
  bucketStart.Free();
  candidates.Free();
}

void cPhysicsWorld::AddEntity(cPhysicsEntity* entity) {
  if (!entity) return;
  if (entity->physicsWorld && entity->physicsWorld != this) entity->physicsWorld->RemoveEntity(entity);
  if (entity->physicsWorld != this) {
    // An object is in one hash space at a time.
    if (cHashSpace* other = entity->GetHashSpace()) other->RemoveObject(entity);
    entities.AddKeepName(entity);
    entity->physicsWorld = this;
    entity->order = nextOrder++;
  }
  entity->ComputeBoundingBox();
  if (!entity->IsUnbounded()) hashSpace.AddObject(entity);
}

void cPhysicsWorld::RemoveEntity(cPhysicsEntity* entity) {
  if (!entity) return;
  if (entity->physicsWorld == this) {
    entities.Remove(entity);
    entity->physicsWorld = nullptr;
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
  for (int32_t i = 0; i < count; ++i) GetEntity(i)->contacts.SetSize(0);
  FindCandidates();
  // The later entity of each pair tests the earlier one: group by the later one's place in the
  // list, then take its partners by name, as its walk over the neighbours would.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.p != b.p) return a.p < b.p;
    return cBoundedObject::NameOrder(a.r, b.r);
  });
  cContact contact{};
  int32_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    cPhysicsEntity* p = GetEntity(i);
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
    for (; next < candidates.GetCount() && candidates[next].p == i; ++next) {
      cPhysicsEntity* r = candidates[next].r;
      if (!cPhysicsEntity::CanCollideEitherWay(p, r)) continue;
      p->Collide(contact, r, true);
      if (!contact.hit) continue;
      if (p->recordsContacts) p->contacts.Add(contact);
      if (r->recordsContacts) r->contacts.Add(contact);
      if (!p->recordsContacts && !r->recordsContacts) contacts.Add(contact);
    }
  }
}

namespace {

constexpr int32_t kGridIndexLimit = 1 << 20;
// A member over more cells than this is looked up cell by cell instead of entered; one over
// more than kMaxSpread is tested against every member.
constexpr int64_t kMaxEntered = 8;
constexpr int64_t kMaxSpread = 4096;

int32_t GridIndex(float v) {
  const float f = std::floor(v);
  if (!(f > -static_cast<float>(kGridIndexLimit))) return -kGridIndexLimit;
  if (f >= static_cast<float>(kGridIndexLimit)) return kGridIndexLimit;
  return static_cast<int32_t>(f);
}

// Which axes of the cell are the member's first: bit 0 x, bit 1 y, bit 2 z.
template <typename M>
uint32_t FirstCellBits(const M& m, int32_t x, int32_t y, int32_t z) {
  return static_cast<uint32_t>(x == m.minX) | static_cast<uint32_t>(y == m.minY) << 1 | static_cast<uint32_t>(z == m.minZ) << 2;
}

bool FiniteBox(const cBox& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
         std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

}  // namespace

int32_t cPhysicsWorld::Bucket(int32_t x, int32_t y, int32_t z) const {
  // The indices packed 21 bits apart (only the clamped ends overlap, which costs a collision at
  // most), then a 64-bit mix.
  uint64_t k = static_cast<uint64_t>(x + kGridIndexLimit) << 42 | static_cast<uint64_t>(y + kGridIndexLimit) << 21 |
               static_cast<uint64_t>(z + kGridIndexLimit);
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDull;
  k ^= k >> 33;
  return static_cast<int32_t>(k & static_cast<uint64_t>(bucketMask));
}

void cPhysicsWorld::Consider(int32_t a, int32_t b) {
  const Member& ma = members[a];
  const Member& mb = members[b];
  // The same test as a walk over the neighbours makes (a box that is not a number passes it).
  if (!ma.box.Overlaps(mb.box)) return;
  if (!cHashSpace::Related(ma.entity->GetCellRange(), mb.entity->GetCellRange())) return;
  if (mb.entity->order < ma.entity->order) {
    candidates.Add(Candidate{ma.index, mb.entity});
  } else {
    candidates.Add(Candidate{mb.index, ma.entity});
  }
}

void cPhysicsWorld::FindCandidates() {
  candidates.SetSize(0);
  members.SetSize(0);
  spread.SetSize(0);
  unplaced.SetSize(0);
  entries.SetSize(0);
  const int32_t count = entities.GetCount();
  // Only hashed entities that collide have neighbours that detection tests.
  double extent = 0.0;
  int32_t finite = 0;
  for (int32_t i = 0; i < count; ++i) {
    cPhysicsEntity* e = GetEntity(i);
    if (!e->collides || e->IsUnbounded() || e->GetHashSpace() != &hashSpace || e->GetSectionCount() == 0) continue;
    Member m{};
    m.box = e->worldBox;
    m.entity = e;
    m.index = i;
    members.Add(m);
    if (FiniteBox(m.box)) {
      extent += std::max({m.box.SizeX(), m.box.SizeY(), m.box.SizeZ()});
      ++finite;
    }
  }
  if (members.GetCount() < 2) return;
  // Cells about twice the mean box edge: most boxes then lie in one to eight cells. The size
  // only changes how fast the pairs are found, never which.
  float inverse = finite > 0 && extent > 0.0 ? static_cast<float>(finite / (2.0 * extent)) : 1.0f;
  if (!(inverse > 0.0f) || !std::isfinite(inverse)) inverse = 1.0f;

  for (int32_t k = 0; k < members.GetCount(); ++k) {
    Member& m = members[k];
    if (!FiniteBox(m.box)) {
      unplaced.Add(k);
      continue;
    }
    m.minX = GridIndex(m.box.min.x * inverse);
    m.minY = GridIndex(m.box.min.y * inverse);
    m.minZ = GridIndex(m.box.min.z * inverse);
    m.maxX = GridIndex(m.box.max.x * inverse);
    m.maxY = GridIndex(m.box.max.y * inverse);
    m.maxZ = GridIndex(m.box.max.z * inverse);
    // Each extent is at most 2^21 + 1 cells: their product is taken only once each is small.
    const int64_t nx = static_cast<int64_t>(m.maxX) - m.minX + 1;
    const int64_t ny = static_cast<int64_t>(m.maxY) - m.minY + 1;
    const int64_t nz = static_cast<int64_t>(m.maxZ) - m.minZ + 1;
    if (nx > kMaxSpread || ny > kMaxSpread || nz > kMaxSpread || nx * ny * nz > kMaxSpread) {
      unplaced.Add(k);
    } else if (nx * ny * nz > kMaxEntered) {
      spread.Add(k);
    } else {
      const uint32_t tag = static_cast<uint32_t>(k) << 3;
      for (int32_t x = m.minX; x <= m.maxX; ++x) {
        for (int32_t y = m.minY; y <= m.maxY; ++y) {
          for (int32_t z = m.minZ; z <= m.maxZ; ++z) {
            entries.Add(GridEntry{x, y, z, tag | FirstCellBits(m, x, y, z)});
          }
        }
      }
    }
  }

  // The entries grouped by bucket (a counting sort); a bucket may hold several cells.
  int32_t buckets = 64;
  while (buckets < entries.GetCount() && buckets < (1 << 24)) buckets *= 2;
  bucketMask = buckets - 1;
  bucketStart.SetSize(buckets + 1);
  std::fill(bucketStart.begin(), bucketStart.end(), 0);
  for (const GridEntry& g : entries) ++bucketStart[Bucket(g.x, g.y, g.z) + 1];
  for (int32_t b = 0; b < buckets; ++b) bucketStart[b + 1] += bucketStart[b];
  byBucket.SetSize(entries.GetCount());
  for (const GridEntry& g : entries) byBucket[bucketStart[Bucket(g.x, g.y, g.z)]++] = g;
  for (int32_t b = buckets; b > 0; --b) bucketStart[b] = bucketStart[b - 1];
  bucketStart[0] = 0;

  // Two members that share cells meet in each of them; the pair counts only in the first, the
  // cell of the larger minimum on every axis: there, on each axis, one of the two starts.
  for (int32_t b = 0; b < buckets; ++b) {
    const int32_t end = bucketStart[b + 1];
    for (int32_t i = bucketStart[b]; i < end; ++i) {
      const GridEntry gi = byBucket[i];
      for (int32_t j = i + 1; j < end; ++j) {
        const GridEntry& gj = byBucket[j];
        if (((gi.tag | gj.tag) & 7u) != 7u || gi.x != gj.x || gi.y != gj.y || gi.z != gj.z) continue;
        Consider(static_cast<int32_t>(gi.tag >> 3), static_cast<int32_t>(gj.tag >> 3));
      }
    }
  }
  for (int32_t s : spread) {
    const Member& ms = members[s];
    for (int32_t x = ms.minX; x <= ms.maxX; ++x) {
      for (int32_t y = ms.minY; y <= ms.maxY; ++y) {
        for (int32_t z = ms.minZ; z <= ms.maxZ; ++z) {
          const uint32_t bits = FirstCellBits(ms, x, y, z);
          const int32_t b = Bucket(x, y, z);
          for (int32_t i = bucketStart[b]; i < bucketStart[b + 1]; ++i) {
            const GridEntry& g = byBucket[i];
            if (((bits | g.tag) & 7u) != 7u || g.x != x || g.y != y || g.z != z) continue;
            Consider(s, static_cast<int32_t>(g.tag >> 3));
          }
        }
      }
    }
  }
  // The few left: against each other, and the unplaced against the entered ones.
  for (int32_t i = 0; i < spread.GetCount() + unplaced.GetCount(); ++i) {
    const int32_t a = i < spread.GetCount() ? spread[i] : unplaced[i - spread.GetCount()];
    for (int32_t j = i + 1; j < spread.GetCount() + unplaced.GetCount(); ++j) {
      Consider(a, j < spread.GetCount() ? spread[j] : unplaced[j - spread.GetCount()]);
    }
  }
  if (unplaced.GetCount() > 0) {
    for (const GridEntry& g : byBucket) {
      if ((g.tag & 7u) != 7u) continue;  // once per entered member: at its first cell
      for (int32_t u : unplaced) Consider(u, static_cast<int32_t>(g.tag >> 3));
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
