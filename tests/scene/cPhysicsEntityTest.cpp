// Physics entities and their shapes: the pairwise tests, the integration step, the properties,
// collision groups and the base class's warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/cInterpreter.h"
#include "scene/cPhysicsEntity.h"
#include "scene/cpLine.h"
#include "scene/cpPlane.h"
#include "scene/cpPoint.h"
#include "scene/cpSphere.h"
#include "tests/core/ScriptTestSupport.h"

namespace {

using scripttest::LogCapture;

// Exercises shapes and motion without a physics world: a test builds bodies, calls Collide on a
// pair or Update with a step length, then reads back the contact or the state. Collide overwrites
// a caller's cContact, so hit decides whether the other fields mean anything, and the loops skip
// them on a miss. Momentum is the stored quantity that forces, impulses and damping change, while
// velocity is derived from it during Update. Bounds and inertia are refreshed there too, so
// expectations about them come after an Update. Vectors are compared per component with an
// absolute tolerance of 1e-6, which suits the small coordinates used here.
void ExpectVec(const cVector3& v, float x, float y, float z, const std::string& what = "") {
  EXPECT_NEAR(v.x, x, 1e-6f) << what;
  EXPECT_NEAR(v.y, y, 1e-6f) << what;
  EXPECT_NEAR(v.z, z, 1e-6f) << what;
}

// The shapes are mostly locals of a test body, so they are destroyed before TearDown deletes the
// interpreter. The log member is declared first and therefore captures from before the interpreter
// exists until after it is gone.
class PhysicsEntityTest : public ::testing::Test {
 protected:
  void TearDown() override { delete interpreter; }
  LogCapture log;
  cInterpreter* interpreter = new cInterpreter();
};

TEST_F(PhysicsEntityTest, SpheresTouchingOrOverlappingGiveContactsFromAToB) {
  // The depths follow from two default radii of 1: 2 - 1.5 = 0.5. Exact touching at 2.0 still
  // counts as a hit with depth 0, so the limit is inclusive.
  struct Case {
    float distance;
    bool hit;
    float depth;
  } cases[] = {{1.5f, true, 0.5f}, {2.0f, true, 0.0f}, {2.001f, false, 0.0f}};
  for (const Case& c : cases) {
    cpSphere a, b;
    a.SetPositionXYZ(0, 0, 0);
    b.SetPositionXYZ(c.distance, 0, 0);
    cContact contact{};
    a.Collide(contact, &b, true);
    EXPECT_EQ(contact.hit, c.hit ? 1 : 0) << c.distance;
    if (!c.hit) continue;
    EXPECT_EQ(contact.a, &a);
    EXPECT_EQ(contact.b, &b);
    EXPECT_FLOAT_EQ(contact.depth, c.depth);
    ExpectVec(contact.normal, 1, 0, 0);
    // With depth 0.5 the overlap runs from b's near side at x = 0.5 to a's far side at x = 1, and
    // the point is its middle, 0.75.
    ExpectVec(contact.point, 1.0f - c.depth / 2.0f, 0, 0, "halfway into the overlap");
  }
}

TEST_F(PhysicsEntityTest, APointAskedFirstSwapsSoTheSphereIsA) {
  cpSphere sphere;
  cpPoint point;
  sphere.SetRadius(2.0f);
  point.SetPositionXYZ(0, 0, 1.5f);
  cContact contact{};
  // The call starts at the point, yet the sphere ends up as a, so the normal runs from the
  // sphere's centre to the point, along +z. The depth is the radius less the distance, 2 - 1.5.
  point.Collide(contact, &sphere, true);
  ASSERT_EQ(contact.hit, 1);
  EXPECT_EQ(contact.a, &sphere);
  EXPECT_EQ(contact.b, &point);
  EXPECT_FLOAT_EQ(contact.depth, 0.5f);
  ExpectVec(contact.normal, 0, 0, 1);
  EXPECT_EQ(contact.GetOther(&point), &sphere);
}

TEST_F(PhysicsEntityTest, PairingsWithoutATestGiveNoContact) {
  cpSphere sphere;
  cpPoint point, point2;
  cpPlane plane, plane2;
  cpLine line, line2;
  line.SetEndPoint(cVector3(0, 0, 5));
  line2.SetEndPoint(cVector3(5, 0, 0));
  plane.Transform(cMatrix4(), false);
  struct Case {
    const char* what;
    cPhysicsEntity* first;
    cPhysicsEntity* second;
  } cases[] = {{"sphere-plane", &sphere, &plane}, {"plane-sphere", &plane, &sphere},
               {"point-point", &point, &point2},  {"line-line", &line, &line2},
               {"plane-plane", &plane, &plane2},  {"plane-point", &plane, &point},
               {"line-point", &line, &point},     {"point-line", &point, &line}};
  for (const Case& c : cases) {
    // With swap true a shape may hand the test to its partner. Both values are tried because an
    // unsupported pair has to end in no contact either way, without the two shapes passing it back
    // and forth.
    for (bool swap : {true, false}) {
      cContact contact{};
      // A stale non-zero value proves that Collide writes hit itself: returning early without
      // touching the contact would leave 7 here.
      contact.hit = 7;
      c.first->Collide(contact, c.second, swap);
      EXPECT_EQ(contact.hit, 0) << c.what << " swap " << swap;
    }
  }
}

TEST_F(PhysicsEntityTest, APlaneMeetsTheWholeInfiniteLineUnlessParallel) {
  cpPlane plane;
  plane.SetPositionXYZ(0, 0, 2);
  plane.Transform(cMatrix4(), false);  // normal: -z of the world matrix
  // The second case runs from z = 5 to z = 9, so the plane at z = 2 is met at parameter (2 - 5) /
  // 4 = -0.75, outside the segment. The last two cases have no direction component along the
  // normal, which would make that division one by zero.
  struct Case {
    const char* what;
    cVector3 start, end;
    bool hit;
    cVector3 point;
  } cases[] = {
      {"through", {1, 1, -3}, {1, 1, 7}, true, {1, 1, 2}},
      {"pointing away: its backward extension", {1, 0, 5}, {1, 0, 9}, true, {1, 0, 2}},
      {"parallel", {0, 0, 0}, {4, 3, 0}, false, {}},
      {"no length", {0, 0, 0}, {0, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    cpLine line;
    line.SetPosition(c.start);
    line.SetEndPoint(c.end);
    cContact contact{};
    plane.Collide(contact, &line, true);
    EXPECT_EQ(contact.hit, c.hit ? 1 : 0) << c.what;
    if (!c.hit) continue;
    ExpectVec(contact.point, c.point.x, c.point.y, c.point.z, c.what);
    ExpectVec(contact.normal, 0, 0, -1, c.what);
    EXPECT_EQ(contact.depth, 0.0f);
    cContact swapped{};
    line.Collide(swapped, &plane, true);
    EXPECT_EQ(swapped.a, &plane) << "the line hands the plane the test";
  }
}

TEST_F(PhysicsEntityTest, ALineUsesItsNearestPointClampedToTheSegment) {
  // The distance is taken to the nearest point after clamping: a centre at x = 10.5 is measured
  // from the end at 10, giving depth 1 - 0.5. At 11.5 the distance is 1.5, more than the default
  // radius of 1.
  struct Case {
    const char* what;
    cVector3 centre;
    bool hit;
    float depth;
    cVector3 point;
  } cases[] = {
      {"beside the middle", {5, 0.5f, 0}, true, 0.5f, {5, 0.75f, 0}},
      {"beyond the end uses the end point", {10.5f, 0, 0}, true, 0.5f, {10.75f, 0, 0}},
      {"before the start uses the start", {-0.5f, 0, 0}, true, 0.5f, {-0.75f, 0, 0}},
      {"out of reach of the end", {11.5f, 0, 0}, false, 0, {}},
  };
  for (const Case& c : cases) {
    cpLine line;
    line.SetEndPoint(cVector3(10, 0, 0));
    cpSphere sphere;
    sphere.SetPosition(c.centre);
    cContact contact{};
    line.Collide(contact, &sphere, true);
    EXPECT_EQ(contact.hit, c.hit ? 1 : 0) << c.what;
    if (!c.hit) continue;
    EXPECT_EQ(contact.a, &line);
    EXPECT_FLOAT_EQ(contact.depth, c.depth) << c.what;
    ExpectVec(contact.point, c.point.x, c.point.y, c.point.z, c.what);
  }
}

TEST_F(PhysicsEntityTest, UpdateMovesByThePreviousVelocityThenTakesTheNewMomentum) {
  cpSphere s;
  s.SetMass(2.0f);
  s.SetVelocity(cVector3(1, 0, 0));  // momentum 2
  s.SetPositionXYZ(0, 0, 3);
  s.AddForce(cVector3(0, 100, 0));
  // The position advances by the old velocity, 1 * 0.01. Then the force adds 100 * 0.01 = 1 to the
  // momentum, which over mass 2 is the 0.5 seen in the velocity afterwards.
  s.Update(0.01f, 0.0f);
  ExpectVec(s.GetPhysicsPosition(), 0.01f, 0, 3);
  ExpectVec(s.GetPosition(), 0.01f, 0, 3, "the body's row follows");
  ExpectVec(s.GetVelocity(), 1, 0.5f, 0, "the force enters the velocity for the next step");
  s.Update(0.01f, 0.0f);
  ExpectVec(s.GetPhysicsPosition(), 0.02f, 0.005f, 3);
  ExpectVec(s.GetWorldBox().min, -0.98f, -0.995f, 2, "the world box moved along");

  // No mass is set here. A momentum of 5 must then give velocity zero and not a division by zero.
  cpSphere massless;
  massless.SetLinearMomentum(cVector3(5, 0, 0));
  massless.Update(0.01f, 0.0f);
  ExpectVec(massless.GetVelocity(), 0, 0, 0);
  EXPECT_EQ(massless.GetInverseInertia().m[0][0], 1.0f) << "a singular inertia inverts to the identity";
}

TEST_F(PhysicsEntityTest, AnEntityWithoutRotationDropsAngularMomentum) {
  cpSphere s;
  s.SetMass(1.0f);
  // The impulse acts at (1, 0, 0), off the centre, so it adds angular as well as linear momentum.
  // Update then drops the angular part because rotation was never switched on.
  s.ApplyImpulse(cVector3(0, 1, 0), cVector3(1, 0, 0));
  EXPECT_NE(s.GetAngularMomentum().LengthSquared(), 0.0f);
  s.Update(0.01f, 0.0f);
  ExpectVec(s.GetAngularMomentum(), 0, 0, 0);
  ExpectVec(s.GetLinearMomentum(), 0, 1, 0);

  cpSphere spinning;
  spinning.SetMass(1.0f);
  spinning.SetRotates(true);
  spinning.SetAngularMomentum(cVector3(0, 0, NAN));
  spinning.SetLinearMomentum(cVector3(INFINITY, 0, 0));
  spinning.Update(0.01f, 0.0f);
  ExpectVec(spinning.GetAngularMomentum(), 0, 0, 0, "non-finite momenta of rotating entities reset");
  ExpectVec(spinning.GetLinearMomentum(), 0, 0, 0);
}

TEST_F(PhysicsEntityTest, DampingScalesTheMomentumPerStepAndStopsItPastOne) {
  // The factor is 1 - damping * step: 1 - 0.5 * 0.01 = 0.995. For 150 it would be -0.5 and reverse
  // the motion, so it is held at zero.
  struct Case {
    float damping;
    float expected;
  } cases[] = {{0.5f, 0.995f}, {150.0f, 0.0f}};
  for (const Case& c : cases) {
    cpSphere s;
    s.SetMass(1.0f);
    s.SetLinearDamping(c.damping);
    s.SetAngularDamping(c.damping);
    // Without rotation Update would discard the angular momentum, and the 0.995 case could not be
    // checked for it.
    s.SetRotates(true);
    s.SetLinearMomentum(cVector3(1, 0, 0));
    s.SetAngularMomentum(cVector3(0, 1, 0));
    s.Update(0.01f, 0.0f);
    EXPECT_FLOAT_EQ(s.GetLinearMomentum().x, c.expected) << c.damping;
    EXPECT_FLOAT_EQ(s.GetAngularMomentum().y, c.expected) << c.damping;
  }
}

TEST_F(PhysicsEntityTest, PropertiesReadAndWriteMassAndMomenta) {
  cpSphere s;
  s.SetPositionXYZ(0, 0, 0);
  interpreter->Execute(&s, "sp \"Mass\" 3");
  interpreter->Execute(&s, "sp \"LinearMomentum\" 6 0 3");
  interpreter->Execute(&s, "sp \"Position\" 1 2 3");
  EXPECT_FLOAT_EQ(s.GetMass(), 3.0f);
  ExpectVec(s.GetPhysicsPosition(), 1, 2, 3, "the physics position follows the property");
  // A step of zero length moves nothing but still derives the velocity from the momentum: (6, 0,
  // 3) / 3 = (2, 0, 1). It also recomputes the inertia as 2/5 of mass times squared radius.
  s.Update(0.0f, 0.0f);
  ExpectVec(s.GetVelocity(), 2, 0, 1);
  EXPECT_FLOAT_EQ(s.GetInertia().m[1][1], 0.4f * 3.0f) << "the mass marked the inertia for recomputing";
  s.SetAngularMomentum(cVector3(0, 0, 4));
  EXPECT_FLOAT_EQ(s.GetProperty("AngularMomentum", 2), 4.0f);
  EXPECT_FLOAT_EQ(s.GetProperty("LinearMomentum", 0), 6.0f);
}

TEST_F(PhysicsEntityTest, CanCollideNeedsCollidesCanBeHitAndAMatchingGroup) {
  cpSphere a, b;
  EXPECT_TRUE(cPhysicsEntity::CanCollide(&a, &b)) << "no collision groups: anything";
  a.AddCollisionGroup("Walls");
  a.AddCollisionGroup("Walls");
  EXPECT_EQ(a.GetCollisionGroupCount(), 1);
  // The group test is one-directional: a accepts members of "Walls" alone and b has not joined
  // yet, while b, having no collision groups, accepts a.
  EXPECT_FALSE(cPhysicsEntity::CanCollide(&a, &b));
  EXPECT_TRUE(cPhysicsEntity::CanCollideEitherWay(&a, &b)) << "b has no groups";
  b.JoinGroup("Walls");
  EXPECT_TRUE(cPhysicsEntity::CanCollide(&a, &b));
  b.SetCanBeHit(false);
  EXPECT_FALSE(cPhysicsEntity::CanCollide(&a, &b));
  // Restored so that the next refusal can come from the removal alone.
  b.SetCanBeHit(true);
  a.MarkRemoved();
  EXPECT_FALSE(cPhysicsEntity::CanCollide(&a, &b)) << "a removed entity stops colliding at once";
  EXPECT_FALSE(a.IsActive());
}

TEST_F(PhysicsEntityTest, SpawningJoinsPhysicsEntitiesAndDeletingLeaves) {
  // Allocated on the heap so that the delete can happen mid-test. The group pointer is read again
  // afterwards, so the group has to outlive its last member.
  auto* s = new cpSphere();
  s->OnSpawn();
  cGroup* group = interpreter->GetGroup("PhysicsEntities");
  EXPECT_EQ(group->GetMemberCount(), 1);
  delete s;
  EXPECT_EQ(group->GetMemberCount(), 0);
}

TEST_F(PhysicsEntityTest, BaseClassesWarnOnceForEachMissingShapeOperation) {
  cPhysicsEntity bare;
  bare.name = "Bare";
  log.Clear();
  // Both warnings come from this first step, inertia before bounding sphere, and the asserts below
  // rely on that order.
  bare.Update(0.01f, 0.0f);
  bare.Update(0.01f, 0.0f);  // nothing dirty any more: silent
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "ComputeInertia function is not implemented.");
  EXPECT_EQ(lines[0].moduleType, "PhysicsEntity");
  EXPECT_EQ(lines[1].message, "ComputeBoundingSphere function is not implemented.");
  EXPECT_EQ(lines[1].moduleType, "BoundedObject");
  EXPECT_EQ(bare.GetBoundingRadius(), 0.0f);
  EXPECT_STREQ(bare.GetShapeName().CStr(), "None");
}

TEST_F(PhysicsEntityTest, ALinesBoxesSpanItsTwoPoints) {
  cpLine line;
  line.SetPositionXYZ(4, -1, 0);
  // The end point is a position, not an offset from the start: the box ends at x = 1 and not at 5.
  // The bounding radius is the full length, sqrt(43), because it is measured from the start.
  line.SetEndPoint(cVector3(1, 2, -5));
  line.Update(0.0f, 0.0f);
  ExpectVec(line.GetWorldBox().min, 1, -1, -5);
  ExpectVec(line.GetWorldBox().max, 4, 2, 0);
  EXPECT_FLOAT_EQ(line.GetBoundingRadius(), std::sqrt(9.0f + 9.0f + 25.0f));
  EXPECT_FALSE(line.IsMovable());
}

}  // namespace
