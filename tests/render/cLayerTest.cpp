// Layers: projections, object lists, holder bodies, updates; light records.
#include <cmath>

#include "tests/render/FrameTestSupport.h"

namespace {

// Transforms a point as a row vector and divides by w. TransformPoint leaves that division out, so
// w is worked out here from the matrix's fourth column. Under the constructor's projection w
// equals z, so the point must not lie at z = 0.
cVector3 Project(const cMatrix4& p, const cVector3& v) {
  const float w = v.x * p.m[0][3] + v.y * p.m[1][3] + v.z * p.m[2][3] + p.m[3][3];
  const cVector3 t = p.TransformPoint(v);
  return {t.x / w, t.y / w, t.z / w};
}

// The scale is the cotangent of half the 60 degree angle, divided by 1.6 for x. The depth terms
// come from planes at 1 and 1000: 1000 / (1000 - 1). At z = 1000 that gives (1000000 - 1000) / 999
// = 1000, which divided by w = 1000 is depth 1.
TEST(cLayerTest, ConstructorProjectionIsSixtyDegreesAtAspectOnePointSix) {
  cLayer layer;
  const cMatrix4& p = layer.GetProjection();
  const float c = std::cos(kPi / 6) / std::sin(kPi / 6);
  EXPECT_FLOAT_EQ(p.m[1][1], c);
  EXPECT_FLOAT_EQ(p.m[0][0], c / 1.6f);
  EXPECT_FLOAT_EQ(p.m[2][2], 1000.0f / 999.0f);
  EXPECT_FLOAT_EQ(p.m[3][2], -1000.0f / 999.0f);
  EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
  EXPECT_EQ(layer.GetKey(), 1000);
  // Near and far planes map to depths 0 and 1.
  EXPECT_NEAR(Project(p, {0, 0, 1}).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Project(p, {0, 0, 1000}).z, 1.0f, 1e-6f);
}

// With a width of 1600 the height is 1200, and y is flipped: (0, 0) lands at the top left (-1, 1),
// and (1600, 1200) at the bottom right (1, -1). Depth runs from -1000 to 1000 onto 0 to 1, so z =
// 0 lands at 0.5. No division by w is needed here.
TEST(cLayerTest, OrthographicMapsInterfaceUnitsToTheScreenWithYDown) {
  cLayer layer;
  layer.GetView().m[3][0] = 42;  // replaced by the identity
  layer.SetOrthographic(1600);
  struct Case {
    cVector3 in, out;
  } cases[] = {{{1600, 1200, 0}, {1, -1, 0.5f}},
               {{0, 0, 0}, {-1, 1, 0.5f}},
               {{800, 600, -1000}, {0, 0, 0}},
               {{800, 600, 1000}, {0, 0, 1}}};
  for (const Case& c : cases) {
    const cVector3 r = layer.GetProjection().TransformPoint(c.in);
    EXPECT_NEAR(r.x, c.out.x, 1e-6f);
    EXPECT_NEAR(r.y, c.out.y, 1e-6f);
    EXPECT_NEAR(r.z, c.out.z, 1e-6f);
  }
  EXPECT_FLOAT_EQ(layer.GetView().m[3][0], 0.0f);
  EXPECT_EQ(layer.GetProjectionMode(), cLayer::kProjectionOrthographic);
}

TEST(cLayerTest, RemoveObjectRemovesEveryOccurrence) {
  cLayer layer;
  cBody a, b;
  layer.AddObject(&a);
  layer.AddObject(&b);
  layer.AddObject(&a);
  layer.RemoveObject(&a);
  ASSERT_EQ(layer.GetObjectCount(), 1);
  EXPECT_EQ(layer.GetObject(0), &b);
  layer.ClearObjects();
  EXPECT_EQ(layer.GetObjectCount(), 0);
}

// AddModel wraps a model in a new holder body at each call, and the model's owner is the latest
// holder. RemoveModel has to detach the model before it deletes the holders, as the caller still
// owns the model and deletes it afterwards.
TEST(cLayerTest, RemoveModelDeletesEveryHolderButNotTheModel) {
  cLayer layer;
  cModel* model = new cModel();
  cModel* other = new cModel();
  cBody* first = layer.AddModel(model);
  cBody* second = layer.AddModel(model);  // adjacent holders of the same model
  cBody* keep = layer.AddModel(other);
  // The list now names this holder twice. RemoveModel must drop both entries but delete the body
  // once.
  layer.AddObject(second);                // and one listed twice
  ASSERT_EQ(first->GetModelCount(), 1);
  EXPECT_EQ(model->GetOwner(), second);
  layer.RemoveModel(model);
  ASSERT_EQ(layer.GetObjectCount(), 1);
  EXPECT_EQ(layer.GetObject(0), keep);
  delete model;  // survived its holders
  layer.RemoveModel(other);
  EXPECT_EQ(layer.GetObjectCount(), 0);
  delete other;
}

// The factor is the dot product of direction and normal, cut off at zero and multiplied by the
// intensity: 0.8 x 2 = 1.6. The point light answers 1 even for the normal that gave the
// directional light zero.
TEST(cLightRecordTest, DirectionalLightsAreNormalisedAndFactorTheNormal) {
  cLightRecord l;
  EXPECT_EQ(l.type, cLightRecord::kNone);
  // A zero vector has no length to divide by, so the direction must stay zero and not turn into
  // NaN.
  l.SetDirectional(0, 0, 0, 0xFFFFFFFFu, 1.0f);
  EXPECT_EQ(l.direction, cVector3(0, 0, 0));
  l.SetDirectional(0, 0, 2, 0xFFFFFFFFu, 2.0f);
  EXPECT_EQ(l.direction, cVector3(0, 0, 1));
  EXPECT_FLOAT_EQ(l.GetLightFactor({}, {0, 0, -1}), 0.0f);
  EXPECT_FLOAT_EQ(l.GetLightFactor({}, {0, 0, 1}), 2.0f);
  EXPECT_FLOAT_EQ(l.GetLightFactor({}, {0, 0.6f, 0.8f}), 1.6f);
  l.SetPoint(1, 2, 3, 0xFF00FF00u, 0.5f, 10.0f);
  EXPECT_EQ(l.type, cLightRecord::kPoint);
  EXPECT_FLOAT_EQ(l.GetLightFactor({}, {0, 0, -1}), 1.0f);
}

// A body that counts its updates and the time steps it was given.
class CountingBody : public cBody {
 public:
  // Hands on to the base class after recording, so the body still does its normal update.
  void Update(float stepDt, float frameDt) override {
    ++updates;
    lastStep = stepDt;
    lastFrame = frameDt;
    cBody::Update(stepDt, frameDt);
  }
  int updates = 0;
  float lastStep = -1, lastFrame = -1;
};

class cLayerFrameTest : public frametest::RecordingRendererTest {};

// The aspect comes from the 1024 x 768 screen and not from the wider desktop set up here. The
// vertical scale is the cotangent of 22.5 degrees, half of 45, and differs from what the
// constructor chose.
TEST_F(cLayerFrameTest, FirstUpdateTakesTheScreensAspectAtFortyFiveDegrees) {
  platform::ScreenMetrics big;
  big.maxClientWidth = 2560;
  big.maxClientHeight = 1400;
  platform::SetHeadlessDesktop(big, {2560, 1440, 60}, {{2560, 1440, 60}});
  MakeReadyRenderer(1024, 768);
  cLayer layer;
  layer.Update(0.0f);
  const float c = std::cos(kPi / 8) / std::sin(kPi / 8);
  EXPECT_FLOAT_EQ(layer.GetProjection().m[1][1], c);
  EXPECT_NEAR(layer.GetProjection().m[1][1], 2.4142f, 1e-4f);
  EXPECT_FLOAT_EQ(layer.GetProjection().m[0][0], c / (1024.0f / 768.0f));
}

// Two separate effects are watched: calls to the body's Update, and the mark on the sub-mesh that
// lets it be drawn in the frame. A paused layer must still set the mark, or its objects would
// vanish from the picture while paused.
TEST_F(cLayerFrameTest, PausedLayersTransformWithAZeroStepAndHiddenOrPassiveOnesDoNot) {
  MakeReadyRenderer();
  cLayer layer;
  CountingBody body;
  cModel* model = new cModel();
  body.AddModel(model);
  layer.AddObject(&body);

  // With object updates off the body is neither updated nor marked, although it is in the list.
  layer.Update(0.1f);  // object updates off
  EXPECT_EQ(body.updates, 0);
  EXPECT_EQ(model->GetSubMesh(0)->drawThisFrame, 0);

  layer.EnableObjectUpdates(true);
  layer.SetPaused(true);
  layer.Update(0.1f);
  EXPECT_EQ(body.updates, 1);
  EXPECT_EQ(body.lastStep, 0.0f);
  EXPECT_EQ(body.lastFrame, 0.0f);
  EXPECT_EQ(model->GetSubMesh(0)->drawThisFrame, 1);

  layer.SetPaused(false);
  layer.Update(0.25f);
  EXPECT_EQ(body.lastFrame, 0.25f);

  // The count stays at 2, one update from the paused call and one from the running call, so hiding
  // the layer stopped the third.
  layer.SetVisible(false);
  layer.Update(0.25f);
  EXPECT_EQ(body.updates, 2);
}

}  // namespace
