// The picking ray under the view the world builds from its camera: the pointer at a field's
// screen point casts through the field, the screen centre through the follow camera's target;
// target groups choose between the field and a detector sphere behind it; a tie keeps the first
// contact; a view without an inverse gives no hit. The grid's properties and its plane.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/entities/ceCamera.h"
#include "game/entities/ceGrid.h"
#include "game/entities/ceMouseRayCast.h"
#include "scene/cGrid.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;

constexpr float kStep = cGameWorld::kPhysicsStep;
// Seen from here the camera looks along (0, -110, 55), about 123 units to its target.
const cVector3 kEye(0, 110, -75);
const cVector3 kLookAt(0, 0, -20);

// The world's view from its camera: the camera's matrix with the translation -(p x R).
cMatrix4 ViewFromCamera(ceCamera& camera) {
  // A copy, so the camera's own matrix stays as it is. TransformDirection uses the rotation alone,
  // which allows reading it before the translation is replaced. The result takes the camera's
  // position to the origin: p x R - p x R = 0.
  cMatrix4 view = camera.GetWorldMatrix();
  const cVector3 p = view.GetTranslation();
  view.SetTranslation(-view.TransformDirection(p));
  return view;
}

// Distance of a point from the ray's line.
float Miss(const ceMouseRayCast& ray, const cVector3& point) {
  const cVector3 start = ray.GetPhysicsPosition();
  const cVector3 along = Normalized(ray.GetEndPoint() - start);
  const cVector3 off = point - start;
  // Removes the part of the offset that runs along the ray, leaving the perpendicular distance.
  // The line counts as endless in both directions, so a point before the start or beyond the end
  // can also give 0. Start and end must differ.
  return (off - along * off.Dot(along)).Length();
}

// A board with a follow camera and a picking ray that looks through the world's layer. The
// constructor sets the view last, after a step and a Transform, because it is computed from the
// camera's world matrix. ScreenPoint reads that view and the ray casts through it, so both agree
// on where a point shows.
class RayEnv : public BoardEnv {
 public:
  RayEnv() {
    camera = static_cast<ceCamera*>(world->SpawnEntity("Camera", "CAMERA"));
    camera->SetMode(ceCamera::kFollow);
    camera->SetWantedPosition(kEye, true);
    camera->SetTarget(kLookAt, true);
    ray = static_cast<ceMouseRayCast*>(world->SpawnEntity("GameRayCast", "MOUSERAYCAST"));
    ray->SetViewLayer(world->GetLayer());
    Step(kStep);
    world->Transform(cMatrix4(), false);
    world->GetLayer()->GetView() = ViewFromCamera(*camera);
  }

  // Where the world point shows, in interface units.
  cVector3 ScreenPoint(const cVector3& p) {
    // The 600 is half the interface's height and the half angle is 22.5 degrees, so the focal
    // length is about 1448.5. The camera's target comes out at the centre of the screen. The point
    // must lie in front of the eye, since z is the divisor.
    const cVector3 eye = world->GetLayer()->GetView().TransformPoint(p);
    const float focal = 600.0f / std::tan(kPi / 8.0f);
    return cVector3(static_cast<float>(renderer->GetVirtualWidth() / 2) + focal * eye.x / eye.z,
                    600.0f - focal * eye.y / eye.z, 0.0f);
  }

  void AddGameGroups() {
    // Fields are in none of these groups, so a ray limited to them passes over a field.
    for (const char* group : {"MouseDetectorSpheres", "Collectibles", "Helpers"}) ray->AddTargetGroup(group);
  }

  ceCamera* camera = nullptr;
  ceMouseRayCast* ray = nullptr;
};

// Works back from a known world point: project it to the screen, put the pointer there, and the
// ray has to pass through the point again. Points off the centre would reveal a wrong focal length
// or a flipped axis, which the centre alone would not.
TEST(ceMouseRayCastTest, ThePointerAtAPointCastsThroughItAndTheCentreThroughTheCameraTarget) {
  RayEnv env;
  ASSERT_GT(env.renderer->GetVirtualWidth(), 0);
  const cVector3 points[] = {{15, -10, -20}, {-30, 25, -5}, kLookAt};
  for (const cVector3& p : points) {
    env.ray->SetPointerPosition(env.ScreenPoint(p));
    env.Step(kStep);
    EXPECT_LT(Miss(*env.ray, p), 1e-2f) << p.x << " " << p.y << " " << p.z;
    // From 10 to 1000 units in front of the eye.
    const cVector3 axis = Normalized(kLookAt - kEye);
    // Depth is measured along the camera's axis and not along the ray, so the ends lie on two
    // planes at 10 and 1000 whatever the pointer. The second tolerance is wider because the error
    // grows with the distance.
    EXPECT_NEAR((env.ray->GetPhysicsPosition() - kEye).Dot(axis), 10.0f, 1e-3f);
    EXPECT_NEAR((env.ray->GetEndPoint() - kEye).Dot(axis), 1000.0f, 0.1f);
  }
  env.ray->SetPointerPosition(cVector3(static_cast<float>(env.renderer->GetVirtualWidth()) / 2.0f, 600.0f, 0));
  env.Step(kStep);
  EXPECT_LT(Miss(*env.ray, kLookAt), 1e-2f);
}

TEST(ceMouseRayCastTest, TargetGroupsChooseBetweenTheFieldAndADetectorSphereBehindIt) {
  RayEnv env;
  const cVector3 at(15, -10, -20);
  auto* field = static_cast<cPhysicsEntity*>(env.world->SpawnEntity("field", "FIELD"));
  field->SetPosition(at);
  // Fields do not collide in play; here the ray is to find one.
  field->SetCollides(true);
  // Ten units further on the line from the eye through the field, so one pointer position meets
  // both bodies.
  const cVector3 deeper = at + Normalized(at - kEye) * 10.0f;
  cBody* sphere = env.world->SpawnEntity("hotspot", "MOUSEDETECTORSPHERE");
  sphere->SetPosition(deeper);
  EXPECT_TRUE(sphere->IsInGroup("MouseDetectorSpheres"));
  env.ray->SetPointerPosition(env.ScreenPoint(at));
  env.Step(2 * kStep);
  // Without target groups the nearer contact wins, here the field, although the ray touches both.
  EXPECT_EQ(env.ray->GetHit(), field);
  EXPECT_EQ(env.ray->GetContactCount(), 2);
  env.AddGameGroups();
  // Adding the same groups again on purpose: the count must stay at 3.
  env.AddGameGroups();
  EXPECT_EQ(env.ray->GetTargetGroupCount(), 3);
  env.Step(kStep);
  // With the groups set, the nearer field no longer counts and the sphere behind it is the hit.
  EXPECT_EQ(env.ray->GetHit(), sphere);
  // A hit about to be deleted is forgotten.
  env.world->DeleteBody(sphere);
  // Checked without an update in between, so the pointer has to be dropped during the deletion
  // itself.
  EXPECT_EQ(env.ray->GetHit(), nullptr);
}

// Two spheres in the same place are equally far away. The test compares with contact 0 instead of
// naming a or b, because the order of the contacts is not its concern.
TEST(ceMouseRayCastTest, ATieKeepsTheEarlierContact) {
  RayEnv env;
  const cVector3 at(-5, 5, -10);
  for (const char* name : {"a", "b"}) env.world->SpawnEntity(name, "MOUSEDETECTORSPHERE")->SetPosition(at);
  env.AddGameGroups();
  env.ray->SetPointerPosition(env.ScreenPoint(at));
  env.Step(2 * kStep);
  ASSERT_EQ(env.ray->GetContactCount(), 2);
  EXPECT_EQ(env.ray->GetHit(), env.ray->GetContact(0).GetOther(env.ray));
}

TEST(ceMouseRayCastTest, AViewWithoutAnInverseGivesNoHit) {
  RayEnv env;
  cBody* sphere = env.world->SpawnEntity("hotspot", "MOUSEDETECTORSPHERE");
  sphere->SetPosition(kLookAt);
  env.ray->SetPointerPosition(env.ScreenPoint(kLookAt));
  env.Step(2 * kStep);
  // Proves that the ray does find the sphere under a proper view; otherwise the null at the end
  // would say nothing.
  ASSERT_EQ(env.ray->GetHit(), sphere);
  // A reference to the layer's own matrix, so zeroing the elements changes what the ray uses in
  // the next update. A matrix of zeros has determinant 0 and cannot be inverted.
  cMatrix4& view = env.world->GetLayer()->GetView();
  for (auto& row : view.m) {
    for (float& element : row) element = 0.0f;
  }
  env.Step(kStep);
  // The contacts are still there, so the empty hit comes from the view and not from a ray that
  // touches nothing.
  EXPECT_GT(env.ray->GetContactCount(), 0);
  EXPECT_EQ(env.ray->GetHit(), nullptr);
}

// Sizes and highlight steps are cut towards zero (10.7 to 10, -3.9 to -3), while spacing keeps its
// fraction. Colours are read as hexadecimal and come back in lower case without leading zeros; six
// digits leave the alpha at 0, and text that is no number gives 0.
TEST(ceGridTest, PropertiesReadBackAsTheModelHoldsThem) {
  BoardEnv env;
  auto* grid = static_cast<ceGrid*>(env.world->SpawnEntity("grid", "GRID"));
  EXPECT_TRUE(grid->IsInGroup("Helpers"));
  struct Case {
    const char* line;
    const char* property;
    const char* reads;  // text properties
    float value;        // numbers
  };
  const Case cases[] = {
      {"sp \"Size\" 10.7", "Size", nullptr, 10},
      {"sp \"Size\" -3.9", "Size", nullptr, -3},
      {"sp \"Spacing\" 2.5", "Spacing", nullptr, 2.5f},
      {"sp \"HighlightEvery\" 3.9", "HighlightEvery", nullptr, 3},
      {"sp \"Color\" \"00ff00\"", "Color", "ff00", 0},
      {"sp \"Color\" \"ff00ff00\"", "Color", "ff00ff00", 0},
      {"sp \"ColorHighlight\" \"FF123456\"", "ColorHighlight", "ff123456", 0},
      {"sp \"ColorHighlight\" \"nothing\"", "ColorHighlight", "0", 0},
  };
  for (const Case& c : cases) {
    grid->Execute(c.line);
    EXPECT_TRUE(grid->GetGridModel()->IsDirty()) << c.line;
    // A null text marks a case whose property is read as a number.
    if (c.reads) {
      EXPECT_EQ(grid->GetStringProperty(c.property), c.reads) << c.line;
    } else {
      EXPECT_EQ(grid->GetProperty(c.property, 0), c.value) << c.line;
    }
    // Building clears the dirty mark, so the check in the next case can only be met by that case's
    // own command.
    grid->GetGridModel()->Build();
  }
  grid->Execute("sp \"Size\" 10");
  grid->GetGridModel()->Build();
  // Size 10 gives lines from -10 to 10, which is 21, in two directions with two ends each: 84
  // vertices.
  EXPECT_EQ(grid->GetGridModel()->GetVertexCount(), 4 * 21);
}

TEST(ceGridTest, ASizeBeyondWhatTheModelHoldsIsLimitedWithOneWarning) {
  BoardEnv env;
  auto* grid = static_cast<ceGrid*>(env.world->SpawnEntity("grid", "GRID"));
  const size_t before = env.log.Lines().size();
  grid->Execute("sp \"Size\" 20000");
  // 1e30 does not fit a 32-bit integer, so the limit has to apply before the conversion. This
  // second excess adds no further log line.
  grid->Execute("sp \"Size\" 1e30");
  EXPECT_EQ(grid->GetProperty("Size", 0), static_cast<float>(ceGrid::kMaxSize));
  EXPECT_EQ(env.log.Lines().size(), before + 1);
  grid->GetGridModel()->Build();
  EXPECT_EQ(grid->GetGridModel()->GetVertexCount(), 4 * (2 * ceGrid::kMaxSize + 1));
}

// Asks for the contact with the grid itself, whichever body is the hit, and compares the point
// where the ray crosses z = 0 with the point the pointer was aimed at.
TEST(ceGridTest, ThePickingRayFindsThePlane) {
  RayEnv env;
  auto* grid = static_cast<ceGrid*>(env.world->SpawnEntity("grid", "GRID"));
  env.ray->SetPointerPosition(env.ScreenPoint(cVector3(20, 20, 0)));
  env.Step(2 * kStep);
  const cContact* contact = env.ray->FindContact(grid);
  ASSERT_NE(contact, nullptr);
  EXPECT_NEAR(contact->point.x, 20.0f, 1e-2f);
  EXPECT_NEAR(contact->point.y, 20.0f, 1e-2f);
  EXPECT_NEAR(contact->point.z, 0.0f, 1e-3f);
  // Nothing collides into the plane: it pushes nobody.
  EXPECT_EQ(grid->GetCollisionGroupCount(), 1);
}

}  // namespace
