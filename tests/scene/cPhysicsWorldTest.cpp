// The physics world and its hash space: cells, levels and neighbours, re-hashing, the contact
// response, recording entities, renames and deletion while in a world, extreme boxes, and a
// randomised comparison of the hash's pairs with an all-pairs test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/cInterpreter.h"
#include "scene/cHashSpace.h"
#include "scene/cPhysicsWorld.h"
#include "scene/cpLine.h"
#include "scene/cpPlane.h"
#include "scene/cpSphere.h"
#include "tests/core/ScriptTestSupport.h"

namespace {

using scripttest::LogCapture;

// Runs the broad phase and the contact response on small hand-placed scenes, then on a random
// crowd checked against slower reference methods. Bodies hang under a root that owns them, and a
// zero-length Update gives them bounds before they are added to a hash space or world. Step
// re-hashes, detects and resolves but does not integrate, so positions change there through
// separation alone; tests that read the contact list call DetectContacts and ResolveContacts
// themselves. Contacts of a recording entity go to that entity and not to the response list.
// Worlds and hash spaces are locals, so they are gone before TearDown deletes the root.
bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class PhysicsWorldTest : public ::testing::Test {
 protected:
  void TearDown() override {
    delete root;  // its entities leave the worlds first
    delete interpreter;
  }
  // A sphere under the root with its bounds computed, as the world spawns them.
  cpSphere* Sphere(const char* sphereName, cVector3 at, float radius = 1.0f, float mass = 1.0f) {
    auto* s = new cpSphere();
    s->AttachTo(root, sphereName);
    s->SetRadius(radius);
    s->SetMass(mass);
    s->SetPosition(at);
    // No time passes, so nothing moves, but the world box is computed from the position and radius
    // just set. The hash picks its cells from that box.
    s->Update(0.0f, 0.0f);
    return s;
  }
  // The level is passed in while the indices come from the object's own range, so the two have to
  // belong together. Looping x outermost and z innermost fixes the order of the names that tests
  // compare against.
  static std::string SectionNames(cHashSpace& hash, const cBoundedObject* object, int32_t level) {
    // The object's sections, by probing the cells of its range.
    std::string out;
    const cCellRange& r = object->GetCellRange();
    for (int32_t x = r.minX; x <= r.maxX; ++x) {
      for (int32_t y = r.minY; y <= r.maxY; ++y) {
        for (int32_t z = r.minZ; z <= r.maxZ; ++z) {
          if (cHashSection* s = hash.FindSection(level, x, y, z)) out += std::string(out.empty() ? "" : " ") + s->name.CStr();
        }
      }
    }
    return out;
  }

  // The neighbours as the sections hold them: every object of the object's sections, of their
  // ancestors and of all their descendants.
  static std::set<const cBoundedObject*> WalkNeighbours(cHashSpace& hash, const cBoundedObject* object) {
    std::set<const cBoundedObject*> out;
    // Outside the hash an object has no sections, so its cell range must not be used for look-ups.
    if (object->GetSectionCount() == 0) return out;
    auto take = [&](cHashSection* s) {
      for (int32_t i = 0; i < s->objects.GetCount(); ++i) out.insert(static_cast<cBoundedObject*>(s->objects.Get(i)));
    };
    std::vector<cHashSection*> down;
    const cCellRange& r = object->GetCellRange();
    for (int32_t x = r.minX; x <= r.maxX; ++x) {
      for (int32_t y = r.minY; y <= r.maxY; ++y) {
        for (int32_t z = r.minZ; z <= r.maxZ; ++z) {
          cHashSection* s = hash.FindSection(r.level, x, y, z);
          if (!s) continue;
          // An ancestor gives just its own objects. Its other children are left out, because they
          // cover cells this object does not touch.
          for (cHashSection* up = s->parent; up; up = up->parent) take(up);
          down.push_back(s);
        }
      }
    }
    // An explicit stack visits the object's own sections and everything below them. An object
    // lying in several sections is met repeatedly, which the set absorbs.
    while (!down.empty()) {
      cHashSection* s = down.back();
      down.pop_back();
      take(s);
      for (int32_t i = 0; i < s->children.GetCount(); ++i) down.push_back(static_cast<cHashSection*>(s->children.Get(i)));
    }
    // The walk passes through the object's own sections, so it finds the object itself, which is
    // not its own neighbour.
    out.erase(object);
    return out;
  }

  // Members are built in this order, so the log is already capturing when the interpreter and the
  // root body are created. TearDown deletes those two in reverse.
  LogCapture log;
  cInterpreter* interpreter = new cInterpreter();
  cBody* root = new cBody();
};

TEST_F(PhysicsWorldTest, CellsFloorNegativesAndParentsHalveTheIndices) {
  cHashSpace hash;
  // The box runs from -1 to 1 on each axis. Flooring puts its ends in cells -1 and 0, hence 2 * 2
  // * 2 = 8 sections; rounding towards zero would merge both sides into cell 0.
  cpSphere* unit = Sphere("unit", cVector3(0, 0, 0));
  cpSphere* small = Sphere("small", cVector3(10.25f, 10.25f, 10.25f), 0.25f);  // box 10..10.5
  hash.AddObject(unit);
  hash.AddObject(small);
  EXPECT_EQ(unit->GetSectionCount(), 8);
  EXPECT_EQ(SectionNames(hash, unit, 0),
            "0:-1,-1,-1 0:-1,-1,0 0:-1,0,-1 0:-1,0,0 0:0,-1,-1 0:0,-1,0 0:0,0,-1 0:0,0,0");
  EXPECT_EQ(small->GetSectionCount(), 1);
  EXPECT_EQ(small->GetCellRange().level, 0);
  EXPECT_TRUE(unit->IsNeighbour(small)) << "they share cell 0:0,0,0";
  EXPECT_TRUE(small->IsNeighbour(unit));

  // Creating a section also links it to its parent, whose indices are halved and floored: -1
  // becomes -1, 0 stays 0 and 3 becomes 1.
  cHashSection* deep = hash.GetSection(1, -1, 0, 3, true);
  ASSERT_NE(deep->parent, nullptr);
  EXPECT_STREQ(deep->parent->name.CStr(), "0:-1,0,1");
  EXPECT_EQ(hash.FindSection(2, 5, 5, 5), nullptr) << "a look-up without create makes nothing";
  hash.RemoveObject(unit);
  EXPECT_FALSE(small->IsNeighbour(unit));
  EXPECT_EQ(unit->GetSectionCount(), 0);
}

TEST_F(PhysicsWorldTest, TheHundredAndThirtiethObjectInACellGoesALevelDownAndStaysANeighbour) {
  cHashSpace hash;
  std::vector<cpSphere*> crowd;
  // All the spheres fit one level-0 cell. Number 128 finds 128 objects there and stays; number 129
  // finds 129, which is over the limit, and is placed one level deeper.
  for (int i = 0; i < 130; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "c%03d", i);
    crowd.push_back(Sphere(n, cVector3(25, 25, 25), 0.1f));
    hash.AddObject(crowd.back());
  }
  EXPECT_EQ(crowd[128]->GetCellRange().level, 0) << "128 already there is not crowded yet";
  EXPECT_EQ(crowd[129]->GetCellRange().level, 1);
  EXPECT_EQ(WalkNeighbours(hash, crowd[129]).size(), 129u) << "through the parent link";
  // From an object at level 0 the deeper sphere is reached down through the children, and in the
  // other direction up through the parent. The relation has to hold both ways.
  EXPECT_TRUE(crowd[0]->IsNeighbour(crowd[129]));
  EXPECT_TRUE(crowd[129]->IsNeighbour(crowd[0]));
  EXPECT_FALSE(crowd[129]->IsNeighbour(crowd[129]));
  // Negative x puts this sphere in cell -1, and two different level-0 cells have no common
  // ancestor, so neither the crowd nor its refined member is reachable.
  cpSphere* far = Sphere("far", cVector3(-25, 25, 25), 0.1f);
  hash.AddObject(far);
  EXPECT_TRUE(WalkNeighbours(hash, far).empty()) << "another level-0 cell";
  EXPECT_FALSE(far->IsNeighbour(crowd[0]));
  EXPECT_FALSE(far->IsNeighbour(crowd[129]));
}

TEST_F(PhysicsWorldTest, MovingInsideItsCellsDoesNotRehashButCrossingDoes) {
  cHashSpace hash;
  cpSphere* mover = Sphere("mover", cVector3(20, 20, 20), 0.5f);
  cpSphere* still = Sphere("still", cVector3(60, 60, 60), 0.5f);
  hash.AddObject(mover);
  hash.AddObject(still);
  ASSERT_TRUE(mover->IsNeighbour(still));
  // A re-insert would now refine below the occupied cell: the level tells whether one happened.
  hash.SetMaxObjectsPerSection(0);
  mover->SetPositionXYZ(30, 30, 30);
  // UpdateObject compares the current world box with the stored cell range, so the box has to be
  // refreshed after the move. From 20 to 30 the range stays the same.
  mover->UpdateWorldBox();
  hash.UpdateObject(mover);
  EXPECT_EQ(mover->GetCellRange().level, 0);
  EXPECT_TRUE(mover->IsNeighbour(still));
  mover->SetPositionXYZ(120, 30, 30);
  mover->UpdateWorldBox();
  hash.UpdateObject(mover);
  // Cell 1 is empty, and zero objects do not exceed a limit of zero, so this real re-insert still
  // lands on level 0.
  EXPECT_EQ(SectionNames(hash, mover, mover->GetCellRange().level), "0:1,0,0");
  EXPECT_FALSE(mover->IsNeighbour(still));
  EXPECT_FALSE(still->IsNeighbour(mover));
}

TEST_F(PhysicsWorldTest, AHeadOnPairReversesToANinteenthAndSeparatesHalfTheDepthEach) {
  cPhysicsWorld world;
  // The centres are 1.8 apart with radii of 1, so the depth is 0.2 and each sphere is moved by
  // 0.1, to -1 and 1. With unit masses and a closing speed of 2, the impulse of 1.19 turns a
  // momentum of 1 into -0.19.
  cpSphere* a = Sphere("a", cVector3(-0.9f, 0, 0));
  cpSphere* b = Sphere("b", cVector3(0.9f, 0, 0));
  a->SetVelocity(cVector3(1, 0.5f, 0));  // the sideways part meets no friction
  b->SetVelocity(cVector3(-1, 0, 0));
  // These two overlap by 0.5, but c already moves away from d, so neither momentum nor position
  // may change.
  cpSphere* c = Sphere("c", cVector3(10, 0, 0));
  cpSphere* d = Sphere("d", cVector3(11.5f, 0, 0));
  c->SetVelocity(cVector3(-1, 0, 0));  // overlapping, but already separating
  for (cpSphere* s : {a, b, c, d}) world.AddEntity(s);
  world.Step();
  EXPECT_NEAR(a->GetLinearMomentum().x, -0.19f, 1e-6f);
  EXPECT_NEAR(b->GetLinearMomentum().x, 0.19f, 1e-6f);
  EXPECT_FLOAT_EQ(a->GetLinearMomentum().y, 0.5f);
  EXPECT_NEAR(a->GetPhysicsPosition().x, -1.0f, 1e-6f);
  EXPECT_NEAR(b->GetPhysicsPosition().x, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(c->GetLinearMomentum().x, -1.0f);
  EXPECT_FLOAT_EQ(c->GetPhysicsPosition().x, 10.0f) << "a separating contact is not corrected";
  // Step leaves the response list empty once its contacts have been resolved.
  EXPECT_EQ(world.GetContacts().GetCount(), 0);
}

TEST_F(PhysicsWorldTest, ARecordingRayKeepsItsContactsAndCausesNoResponse) {
  cPhysicsWorld world;
  cpSphere* target = Sphere("target", cVector3(5, 0, 0));
  target->SetVelocity(cVector3(-1, 0, 0));
  auto* ray = new cpLine();
  ray->AttachTo(root, "ray");
  ray->SetRecordsContacts(true);
  // Nothing may hit the ray, but the ray may still hit the sphere. One permitted direction is
  // enough for the pair to be tested.
  ray->SetCanBeHit(false);
  ray->SetEndPoint(cVector3(1000, 0, 0));
  ray->Update(0.0f, 0.0f);
  world.AddEntity(ray);
  world.AddEntity(target);
  EXPECT_EQ(ray->GetSectionCount(), 11) << "about 1,000 units: 11 cells along x, 1 across";
  world.Step();
  // The contact is kept on the ray after Step, unlike those in the response list. The sphere gets
  // no record of its own, and its momentum and position stay as they were.
  ASSERT_EQ(ray->GetContactCount(), 1);
  const cContact* hit = ray->FindContact(target);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->a, ray);
  EXPECT_EQ(target->GetContactCount(), 0);
  EXPECT_FLOAT_EQ(target->GetLinearMomentum().x, -1.0f);
  EXPECT_FLOAT_EQ(target->GetPhysicsPosition().x, 5.0f);

  // A ray across the whole box: 11 x 11 x 11 cells is allowed, four times that is not.
  ray->SetEndPoint(cVector3(1000, 1000, 1000));
  ray->Update(0.0f, 0.0f);
  world.Step();
  EXPECT_EQ(ray->GetSectionCount(), 1331);
  // Four times the length on each of three axes means about 64 times as many cells, which is over
  // the limit. The ray then leaves the hash entirely instead of being entered in part.
  ray->SetEndPoint(cVector3(4000, 4000, 4000));
  ray->Update(0.0f, 0.0f);
  log.Clear();
  world.Step();
  // The second Step finds the ray still too large and must not repeat the warning.
  world.Step();
  EXPECT_EQ(ray->GetSectionCount(), 0);
  EXPECT_EQ(log.Count("Cannot add object 'ray' to HashSpace. Bounding box covers too many cells."), 1);
}

TEST_F(PhysicsWorldTest, ContactsWithoutAUsableDenominatorGetNoImpulseButKeepTheSeparation) {
  cPhysicsWorld world;
  auto* grid = new cpPlane();
  grid->AttachTo(root, "grid");
  grid->Transform(cMatrix4(), false);
  auto* line = new cpLine();
  line->AttachTo(root, "line");
  line->SetPositionXYZ(0, 0, -5);
  line->SetEndPoint(cVector3(0, 0, 5));
  line->Update(0.0f, 0.0f);
  cpSphere* weightless = Sphere("weightless", cVector3(3, 0, 0), 1.0f, 0.0f);
  cpSphere* weightless2 = Sphere("weightless2", cVector3(4, 0, 0), 1.0f, 0.0f);
  // With zero mass on both sides there is no inverse mass to divide the impulse by. The separation
  // needs no mass: the depth is 2 - 1 = 1, so each sphere moves by 0.5.
  weightless->SetLinearMomentum(cVector3(1, 0, 0));
  for (cPhysicsEntity* e : std::initializer_list<cPhysicsEntity*>{grid, line, weightless, weightless2}) {
    world.AddEntity(e);
  }
  world.Step();
  // A division by zero in the response would surface here as NaN or infinity in a momentum or
  // position.
  for (cPhysicsEntity* e : std::initializer_list<cPhysicsEntity*>{grid, line, weightless, weightless2}) {
    EXPECT_TRUE(Finite(e->GetLinearMomentum())) << e->name.CStr();
    EXPECT_TRUE(Finite(e->GetAngularMomentum())) << e->name.CStr();
    EXPECT_TRUE(Finite(e->GetPhysicsPosition())) << e->name.CStr();
  }
  EXPECT_FLOAT_EQ(weightless->GetPhysicsPosition().x, 2.5f) << "pushed apart by half the depth";
  EXPECT_FLOAT_EQ(weightless2->GetPhysicsPosition().x, 4.5f);
}

TEST_F(PhysicsWorldTest, AddingTwiceKeepsOneEntryAndWarnsOnce) {
  cPhysicsWorld world;
  cpSphere* s = Sphere("s", cVector3(0, 0, 0));
  world.AddEntity(s);
  // Dropping earlier lines lets the count below cover the second AddEntity alone.
  log.Clear();
  world.AddEntity(s);
  EXPECT_EQ(world.GetEntityCount(), 1);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "Object already added to HashSpace.");
  EXPECT_EQ(lines[0].moduleType, "HashSpace");
  EXPECT_EQ(lines[0].moduleName, "");
}

TEST_F(PhysicsWorldTest, NonFiniteBoxesStayOutUntilTheyAreFiniteAgain) {
  cPhysicsWorld world;
  // NaN has no cell index, and converting it to an integer is undefined, so such a box must be
  // turned away before any cell is computed.
  cpSphere* lost = Sphere("lost", cVector3(NAN, 0, 0));
  // These coordinates are finite but far beyond the integer range. Both ends of the box on x clamp
  // to the largest index, so it spans a single cell there.
  cpSphere* far = Sphere("far", cVector3(1e30f, -1e30f, 50));
  cpSphere* other = Sphere("other", cVector3(0, 0, 0));
  log.Clear();
  for (cpSphere* s : {lost, far, other}) world.AddEntity(s);
  world.Step();
  world.Step();
  EXPECT_EQ(log.Count("Cannot add object 'lost' to HashSpace. Bounding box is not finite."), 1);
  EXPECT_EQ(lost->GetSectionCount(), 0);
  EXPECT_EQ(far->GetSectionCount(), 1) << "huge but finite: clamped into one cell";
  EXPECT_EQ(far->GetCellRange().minX, cHashSpace::kMaxCellIndex);
  // The sphere remained in the world's list all along, so a finite box and another Step are enough
  // to enter it into the hash without a new AddEntity.
  lost->SetPositionXYZ(0.5f, 0, 0);
  lost->Update(0.0f, 0.0f);
  world.Step();
  EXPECT_GT(lost->GetSectionCount(), 0);
  EXPECT_TRUE(lost->IsNeighbour(other));
}

TEST_F(PhysicsWorldTest, RenamesResortTheListsAndDeletedEntitiesLeaveEverything) {
  cPhysicsWorld world;
  cpSphere* b = Sphere("b", cVector3(0, 0, 0));
  cpSphere* c = Sphere("c", cVector3(0.5f, 0, 0));
  cpSphere* d = Sphere("d", cVector3(1, 0, 0));
  auto* ray = new cpLine();
  ray->AttachTo(root, "ray");
  ray->SetRecordsContacts(true);
  ray->SetPositionXYZ(-5, 0, 0);
  ray->SetEndPoint(cVector3(5, 0, 0));
  ray->Update(0.0f, 0.0f);
  for (cPhysicsEntity* e : std::initializer_list<cPhysicsEntity*>{b, c, d, ray}) world.AddEntity(e);

  // The list is sorted by name, so the rename moves this sphere from first to last while its
  // neighbours stay the same.
  b->SetName("z");
  std::string order;
  for (int32_t i = 0; i < world.GetEntityCount(); ++i) order += std::string(world.GetEntity(i)->name.CStr()) + " ";
  EXPECT_EQ(order, "c d ray z ");
  EXPECT_TRUE(c->IsNeighbour(b));
  EXPECT_TRUE(b->IsNeighbour(c));
  // Each entity tests the earlier ones by their names now: d meets c before z.
  world.DetectContacts();
  std::string pairs;
  for (const cContact& k : world.GetContacts()) pairs += std::string(k.a->name.CStr()) + k.b->name.CStr() + " ";
  // Who tests whom follows the order of adding, and the sequence follows the names. So c tests z,
  // added before it, d tests c and then z, and z, added first, tests nobody. The ray's contacts
  // are missing because it records them itself.
  EXPECT_EQ(pairs, "cz dc dz ");
  std::string seen;
  for (int32_t i = 0; i < ray->GetContactCount(); ++i) seen += std::string(ray->GetContact(i).GetOther(ray)->name.CStr()) + " ";
  EXPECT_EQ(seen, "c d z ");
  world.ResolveContacts();

  world.Step();
  // Still three, not six: detection replaces the recorded contacts of the previous round instead
  // of appending to them.
  ASSERT_EQ(ray->GetContactCount(), 3);
  ASSERT_TRUE(c->IsNeighbour(d));
  delete d;
  EXPECT_EQ(world.GetEntityCount(), 3);
  EXPECT_EQ(ray->GetContactCount(), 2) << "no recorded contact names a deleted entity";
  // Only the address of the deleted sphere is compared, so the look-up does not read its memory.
  EXPECT_EQ(WalkNeighbours(world.GetHashSpace(), c).count(d), 0u);
  world.Step();  // must not touch d

  cBody* branch = new cBody();
  branch->AttachTo(root, "branch");
  auto* leaf = new cpSphere();
  leaf->AttachTo(branch, "leaf");
  leaf->Update(0.0f, 0.0f);
  world.AddEntity(leaf);
  // Deleting the parent deletes the leaf with it, and the leaf has to leave the world just as if
  // it had been deleted directly.
  delete branch;
  EXPECT_EQ(world.GetEntityCount(), 3);
  world.Step();

  // Clearing detaches the entities without deleting them: c is still used below, has no world or
  // neighbours, and can be added again.
  world.Clear();
  EXPECT_EQ(world.GetEntityCount(), 0);
  EXPECT_EQ(world.GetHashSpace().GetSectionCount(), 0);
  EXPECT_EQ(c->GetPhysicsWorld(), nullptr);
  EXPECT_FALSE(c->IsNeighbour(ray));
  world.AddEntity(c);
  EXPECT_EQ(c->GetSectionCount(), 8);
}

// Mixed sizes (so that objects spread over many levels) and a recording ray longer than the box,
// moving for some steps. Every step: the neighbour relation equals a walk over the sections; the
// contacts equal, bit for bit and in order, those of the plain detection (each entity, in list
// order, against the neighbours that walk finds, earlier ones only, by name); the pairs found
// through the hash are exactly those an all-pairs test finds; and a twin world that re-hashes by
// a literal RemoveObject and AddObject ends up on the same levels with the same contacts.
TEST_F(PhysicsWorldTest, PairsFoundThroughTheHashEqualAnAllPairsTestAndALiteralRehash) {
  using Pairs = std::multiset<std::pair<int, int>>;
  for (uint32_t seed : {1u, 77u, 4096u}) {
    cBody* holder = new cBody();
    holder->AttachTo(root, "holder");
    cPhysicsWorld worlds[2];
    std::vector<cpSphere*> spheres[2];
    cRandom random(seed);
    // A limit of three objects per section forces refinement in this crowd, so the pairs have to
    // be found across levels and not just within one cell.
    for (cPhysicsWorld& w : worlds) {
      w.GetHashSpace().SetMaxObjectsPerSection(3);
      w.GetHashSpace().SetCellSize(40.0f);
    }
    for (int i = 0; i < 300; ++i) {
      // Every fiftieth sphere is large, six of the 300. They reach across many cells and meet
      // spheres stored at deeper levels.
      const float radius = i % 50 == 0 ? random.NextFloatRange(10, 40) : random.NextFloatRange(0.1f, 4);
      const cVector3 at(random.NextFloatRange(-30, 30), random.NextFloatRange(-30, 30), random.NextFloatRange(-30, 30));
      const cVector3 v = cVector3(random.NextFloatRange(-1, 1), random.NextFloatRange(-1, 1), random.NextFloatRange(-1, 1)) * 400.0f;
      // The random values are drawn before this loop, so both worlds receive identical spheres.
      // The names differ in the first letter alone, which keeps the spheres' sorting order equal.
      for (int w = 0; w < 2; ++w) {
        auto* s = new cpSphere();
        char n[16];
        std::snprintf(n, sizeof n, "%c%03d", w ? 't' : 's', i);
        s->AttachTo(holder, n);
        s->SetRadius(radius);
        s->SetMass(radius * radius * radius);
        s->SetPosition(at);
        s->SetVelocity(v);
        s->Update(0.0f, 0.0f);
        worlds[w].AddEntity(s);
        spheres[w].push_back(s);
      }
    }
    // Corner to corner and past the box: more grid cells than detection looks up one by one.
    cpLine* rays[2];
    for (int w = 0; w < 2; ++w) {
      rays[w] = new cpLine();
      rays[w]->AttachTo(holder, w ? "tray" : "ray");
      rays[w]->SetRecordsContacts(true);
      // At cell size 40 the ray's box covers cells -3 to 2 on each axis, 216 cells on level 0.
      rays[w]->SetPositionXYZ(-90, -85, -95);
      rays[w]->SetEndPoint(cVector3(95, 90, 85));
      rays[w]->Update(0.0f, 0.0f);
      worlds[w].AddEntity(rays[w]);
    }
    // Gives a sphere's position in its own world's vector, so that twins in the two worlds compare
    // as equal numbers. An object not found yields the vector's size.
    auto index = [&](int w, const cBoundedObject* o) {
      return static_cast<int>(std::find(spheres[w].begin(), spheres[w].end(), o) - spheres[w].begin());
    };
    std::map<const cBoundedObject*, int> added;  // the order of AddEntity; the ray is last
    for (size_t i = 0; i < spheres[0].size(); ++i) added[spheres[0][i]] = static_cast<int>(i);
    added[rays[0]] = static_cast<int>(spheres[0].size());
    std::vector<cPhysicsEntity*> everything(spheres[0].begin(), spheres[0].end());
    everything.push_back(rays[0]);
    size_t total = 0, rayContacts = 0;
    for (int step = 0; step < 12; ++step) {
      if (step == 5) {  // equal names side by side from here on
        // Sphere 7 now shares its name with sphere 150, so the name no longer decides their order
        // and the order of adding has to break the tie.
        spheres[0][7]->SetName("s150");
        spheres[1][7]->SetName("t150");
      }
      cHashSpace& literal = worlds[1].GetHashSpace();
      for (int32_t i = 0; i < worlds[0].GetEntityCount(); ++i) worlds[0].GetHashSpace().UpdateObject(worlds[0].GetEntity(i));
      for (int32_t i = 0; i < worlds[1].GetEntityCount(); ++i) {
        cPhysicsEntity* e = worlds[1].GetEntity(i);
        // An entity is skipped when its box still covers the same cells on its present level. One
        // without sections has no valid range to compare and goes through the insertion again.
        if (e->GetSectionCount() > 0 && literal.CellRange(e->GetCellRange().level, e->GetWorldBox()).SameCells(e->GetCellRange())) continue;
        literal.RemoveObject(e);
        literal.AddObject(e);
      }
      for (size_t i = 0; i < spheres[0].size(); ++i) {
        // The level depends on how crowded a cell was at the moment of insertion, so equal levels
        // show that UpdateObject re-inserts in the same order and with the same effect as the
        // literal calls.
        ASSERT_EQ(spheres[0][i]->GetCellRange().level, spheres[1][i]->GetCellRange().level)
            << "seed " << seed << " step " << step << " #" << i;
      }

      // The plain detection, from the sections themselves.
      cHashSpace& hash = worlds[0].GetHashSpace();
      std::vector<cContact> plain;
      std::map<const cPhysicsEntity*, std::vector<cContact>> recorded;
      for (const cPhysicsEntity* e : everything) {
        const std::set<const cBoundedObject*> walked = WalkNeighbours(hash, e);
        for (const cPhysicsEntity* o : everything) {
          ASSERT_EQ(e->IsNeighbour(o), walked.count(o) > 0) << e->name.CStr() << " " << o->name.CStr() << " step " << step;
        }
      }
      for (int32_t i = 0; i < worlds[0].GetEntityCount(); ++i) {
        cPhysicsEntity* p = worlds[0].GetEntity(i);
        if (!p->Collides()) continue;
        std::vector<const cBoundedObject*> earlier;
        for (const cBoundedObject* o : WalkNeighbours(hash, p)) {
          // Keeping only those added before p gives each pair to exactly one of its two members,
          // so no contact is produced twice.
          if (added.at(o) < added.at(p)) earlier.push_back(o);
        }
        // The set iterates by address, which varies between runs. Sorting by name and then by
        // order of adding gives the fixed order that the comparison of contacts needs.
        std::sort(earlier.begin(), earlier.end(), [&](const cBoundedObject* x, const cBoundedObject* y) {
          const int byName = std::strcmp(x->name.CStr(), y->name.CStr());
          return byName != 0 ? byName < 0 : added.at(x) < added.at(y);
        });
        for (const cBoundedObject* o : earlier) {
          auto* r = const_cast<cPhysicsEntity*>(static_cast<const cPhysicsEntity*>(o));
          if (!r->Collides() || !p->GetWorldBox().Overlaps(r->GetWorldBox())) continue;
          if (!cPhysicsEntity::CanCollideEitherWay(p, r)) continue;
          cContact c{};
          p->Collide(c, r, true);
          if (!c.hit) continue;
          // A recording entity takes the contact for itself, and if both record, both get a copy.
          // It enters the response list just when neither does.
          if (p->RecordsContacts()) recorded[p].push_back(c);
          if (r->RecordsContacts()) recorded[r].push_back(c);
          if (!p->RecordsContacts() && !r->RecordsContacts()) plain.push_back(c);
        }
      }
      auto same = [](const cContact& x, const cContact& y) {
        // Comparing twice the size of a vector from point onwards covers the normal too, so it
        // relies on normal directly following point in cContact. Bitwise comparison also tells 0
        // from -0, which == would not.
        return x.a == y.a && x.b == y.b && std::memcmp(&x.point, &y.point, sizeof(cVector3) * 2) == 0 &&
               std::memcmp(&x.depth, &y.depth, sizeof(float)) == 0;
      };

      // Both worlds detect before either resolves, so the contacts compared below come from the
      // same positions.
      worlds[0].DetectContacts();
      worlds[1].DetectContacts();
      const cArray<cContact>& ca = worlds[0].GetContacts();
      const cArray<cContact>& cb = worlds[1].GetContacts();
      ASSERT_EQ(static_cast<size_t>(ca.GetCount()), plain.size()) << "seed " << seed << " step " << step;
      for (int32_t k = 0; k < ca.GetCount(); ++k) ASSERT_TRUE(same(ca[k], plain[static_cast<size_t>(k)])) << "contact " << k;
      const std::vector<cContact>& rayHits = recorded[rays[0]];
      ASSERT_EQ(static_cast<size_t>(rays[0]->GetContactCount()), rayHits.size());
      for (int32_t k = 0; k < rays[0]->GetContactCount(); ++k) ASSERT_TRUE(same(rays[0]->GetContact(k), rayHits[static_cast<size_t>(k)]));
      rayContacts += rayHits.size();
      ASSERT_EQ(rays[1]->GetContactCount(), rays[0]->GetContactCount());
      ASSERT_EQ(ca.GetCount(), cb.GetCount());
      Pairs found;
      for (int32_t k = 0; k < ca.GetCount(); ++k) {
        const int a = index(0, ca[k].a), b = index(0, ca[k].b);
        ASSERT_EQ(a, index(1, cb[k].a));
        ASSERT_EQ(b, index(1, cb[k].b));
        ASSERT_EQ(0, std::memcmp(&ca[k].point, &cb[k].point, sizeof(cVector3) * 2)) << "point and normal";
        ASSERT_EQ(ca[k].depth, cb[k].depth);
        // The smaller index goes first because the shape that ran the test may be either one. The
        // multiset would expose a pair reported twice.
        found.insert({std::min(a, b), std::max(a, b)});
      }
      Pairs expected;
      const std::vector<cpSphere*>& all = spheres[0];
      // Spheres alone are paired here, since the ray's contacts never reach the response list.
      for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
          if (!all[i]->GetWorldBox().Overlaps(all[j]->GetWorldBox())) continue;
          cContact c{};
          all[i]->Collide(c, all[j], true);
          if (c.hit) expected.insert({static_cast<int>(i), static_cast<int>(j)});
        }
      }
      total += expected.size();
      ASSERT_EQ(found, expected) << "seed " << seed << " step " << step;
      for (int w = 0; w < 2; ++w) {
        worlds[w].ResolveContacts();
        for (cpSphere* s : spheres[w]) {
          s->Update(0.01f, 0.0f);
          cVector3 p = s->GetPhysicsPosition();
          cVector3 v = s->GetVelocity();
          // The velocity is turned only while the sphere is past 30 and still heading outwards. At
          // x = 31 with velocity -5 the product is negative and it is left alone; flipping it
          // again would trap it outside.
          if (std::fabs(p.x) > 30 && p.x * v.x > 0) v.x = -v.x;
          if (std::fabs(p.y) > 30 && p.y * v.y > 0) v.y = -v.y;
          if (std::fabs(p.z) > 30 && p.z * v.z > 0) v.z = -v.z;
          s->SetVelocity(v);
        }
      }
    }
    // Guards against passing on nothing: with hardly any contacts in the twelve steps, the
    // comparisons above would hold trivially.
    EXPECT_GT(total, 500u) << "seed " << seed << ": the fixture should collide plenty";
    EXPECT_GT(rayContacts, 12u) << "seed " << seed << ": the ray should cross spheres";
    // Deleted while both worlds still exist, so several hundred entities have to leave their lists
    // and hashes one by one.
    delete holder;
    EXPECT_EQ(worlds[0].GetEntityCount(), 0);
  }
}

}  // namespace
