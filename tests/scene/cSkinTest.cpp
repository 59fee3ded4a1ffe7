// Skins on the recording device: the slot choice of bone weights, deformation by the bones'
// matrices, the bake at the first skinned transform, when a skin is deformed again, random
// vertices, and skins without a device. Also the skin shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "scene/cBone.h"
#include "scene/cParticleEffector.h"
#include "scene/cParticleSystem.h"
#include "scene/cSkin.h"
#include "scene/cSkinShape.h"
#include "tests/render/FrameTestSupport.h"
#include "tests/scene/ModelTestSupport.h"

using modeltest::Indices;
using modeltest::Vertices;

namespace {

// Reaches what nothing in the program sets.
class TestSkin : public cSkin {
 public:
  TestSkin() { weightRecords.grow = 4096; }
  void SetFrameSkip(int32_t n) { frameSkip = n; }
  uint32_t Seed() const { return random.state; }
};

// Indices for the skin's one sub-mesh, in its device index buffer.
void SetIndices(cModel& model, const std::vector<uint16_t>& indices) {
  model.SetIndexCount(0, static_cast<int32_t>(indices.size()), true);
  model.LockIndices(0);
  ASSERT_NE(model.GetIndexData(0), nullptr);
  std::memcpy(model.GetIndexData(0), indices.data(), indices.size() * 2);
  model.UnlockIndices(0);
}

// Starts a two-key track on the bone. Nothing updates the bone here: its matrices stay as the
// test sets them, only its animation counts as playing.
void PlayTrack(cBone& bone) {
  cAnimationTrack* track = bone.GetTrack(0);
  track->SetPositionKey(0.0f, cVector3());
  track->SetPositionKey(1.0f, cVector3());
  bone.PlayAnimation(0);
}

cMatrix4 Translation(float x, float y, float z) {
  cMatrix4 m;
  m.SetTranslation({x, y, z});
  return m;
}

void ExpectNear(const cLitVertex& v, const cVector3& p, const char* what) {
  EXPECT_NEAR(v.x, p.x, 1e-5) << what;
  EXPECT_NEAR(v.y, p.y, 1e-5) << what;
  EXPECT_NEAR(v.z, p.z, 1e-5) << what;
}

TEST(cSkinWeightsTest, SlotsAreChosenByTheRuleAndOneBoneNeverTakesTwo) {
  TestSkin skin;
  skin.AddWeightRecord({0, 0, 0});
  const cInfluence* slots = skin.GetWeightRecord(0).slots;
  // The first weight goes to the last empty slot; the next ones fill downwards.
  EXPECT_EQ(skin.StoreInfluence(0, 0, 0.4f), 3);
  EXPECT_EQ(skin.StoreInfluence(0, 1, 0.1f), 2);
  EXPECT_EQ(skin.StoreInfluence(0, 2, 0.3f), 1);
  EXPECT_EQ(skin.StoreInfluence(0, 3, 0.2f), 0);
  // A fifth bone replaces the lightest slot, and only when it weighs more.
  EXPECT_EQ(skin.StoreInfluence(0, 4, 0.05f), 2);
  EXPECT_EQ(slots[2].deformer, 1);
  EXPECT_EQ(skin.StoreInfluence(0, 4, 0.15f), 2);
  EXPECT_EQ(slots[2].deformer, 4);
  EXPECT_FLOAT_EQ(slots[2].weight, 0.15f);
  // Bone 2 again, heavier: its own slot takes it, although slot 2 is lighter still.
  EXPECT_EQ(skin.StoreInfluence(0, 2, 0.35f), 1);
  EXPECT_FLOAT_EQ(slots[1].weight, 0.35f);
  EXPECT_EQ(slots[2].deformer, 4);
  EXPECT_EQ(skin.StoreInfluence(0, 5, 0.0f), -1);
  EXPECT_EQ(skin.StoreInfluence(1, 5, 0.5f), -1);  // no such vertex
}

TEST(cSkinWeightsTest, BonesJoinTheDeformersOnceAndANullBoneIsLogged) {
  ConsoleCapture capture;
  TestSkin skin;
  skin.AddWeightRecord({0, 0, 0});
  skin.AddWeightRecord({1, 0, 0});
  cBone a, b;
  skin.SetWeight(0, &a, 0.5f);
  skin.SetWeight(1, &b, 0.5f);
  skin.SetWeight(1, &a, 0.25f);
  skin.SetWeight(0, &b, 0.0f);  // ignored
  ASSERT_EQ(skin.GetDeformerCount(), 2);
  EXPECT_EQ(skin.GetDeformer(0), &a);
  EXPECT_EQ(skin.GetWeightRecord(1).slots[2].deformer, 0);
  skin.SetWeight(0, nullptr, 1.0f);
  EXPECT_EQ(skin.GetDeformerCount(), 2);
  EXPECT_EQ(frametest::LinesWith("Warning! Weight assigned to null!").size(), 1u);
}

TEST(cSkinWeightsTest, ASkinHoldsAtMost65536VerticesAndSaysSoOnce) {
  ConsoleCapture capture;
  TestSkin skin;
  for (int32_t i = 0; i < cSkin::kMaxWeightRecords; ++i) ASSERT_EQ(skin.AddWeightRecord({0, 0, 0}), i);
  EXPECT_EQ(skin.AddWeightRecord({0, 0, 0}), -1);
  EXPECT_EQ(skin.AddWeightRecord({0, 0, 0}), -1);
  EXPECT_EQ(skin.GetWeightRecordCount(), cSkin::kMaxWeightRecords);
  EXPECT_EQ(frametest::LinesWith("65536").size(), 1u);
}

TEST(cSkinWeightsTest, WithoutADeviceNothingIsWrittenAndNoVertexIsFound) {
  ASSERT_EQ(GetDevice(), nullptr);
  TestSkin skin;
  skin.AddWeightRecord({1, 0, 0});
  skin.SetSkinned();
  skin.Transform(cMatrix4(), true);
  skin.ForceUpdate();
  skin.Transform(cMatrix4(), true);
  EXPECT_TRUE(skin.IsBaked());
  EXPECT_EQ(skin.GetVertexCount(), 0);
  cLitVertex v;
  EXPECT_FALSE(skin.RandomVertex(v));
}

class cSkinTest : public frametest::RecordingRendererTest {
 protected:
  void SetUp() override {
    RecordingRendererTest::SetUp();
    MakeReadyRenderer();
  }
  void TearDown() override {
    skins.clear();  // the skins' buffers go before the device
    RecordingRendererTest::TearDown();
  }

  // A skinned skin of these bind positions with one triangle.
  TestSkin& MakeSkin(std::initializer_list<cVector3> positions) {
    skins.push_back(std::make_unique<TestSkin>());
    TestSkin& skin = *skins.back();
    for (const cVector3& p : positions) skin.AddWeightRecord(p);
    SetIndices(skin, {0, 1, 2});
    skin.SetSkinned();
    return skin;
  }

  int32_t Statistic(int32_t which) { return renderer->GetStatistic(which); }

  std::vector<std::unique_ptr<TestSkin>> skins;
};

TEST_F(cSkinTest, VerticesFollowTheWeightedBoneMatrices) {
  cBone rest, lifted, elbow;
  lifted.GetModelMatrix() = Translation(0, 0, 4);
  // A joint at x = 5 turned a quarter round z: the inverse bind takes the vertex into the joint's
  // space first, then the model matrix moves it.
  elbow.GetInverseBind() = Translation(-5, 0, 0);
  cMatrix4::SetRotationEuler(elbow.GetModelMatrix(), 0, 0, kPi / 2);
  elbow.GetModelMatrix().SetTranslation({5, 0, 0});

  TestSkin& skin = MakeSkin({{1, 0, 0}, {2, 0, 0}, {6, 0, 0}});
  skin.SetWeight(0, &rest, 0.5f);
  skin.SetWeight(0, &lifted, 1.5f);  // (0.5 (1,0,0) + 1.5 (1,0,4)) / 2
  skin.SetBindNormal(1, {0, 3, 0});  // vertex 1 has no weights: bind pose, normal included
  skin.SetWeight(2, &elbow, 1.0f);
  skin.SetBindNormal(2, {1, 0, 0});
  skin.Transform(cMatrix4(), true);

  const auto v = Vertices<cLitVertex>(skin);
  ASSERT_EQ(v.size(), 3u);
  ExpectNear(v[0], {1, 0, 3}, "two bones");
  EXPECT_NEAR(v[0].nz, -1, 1e-6);
  ExpectNear(v[1], {2, 0, 0}, "no weights");
  EXPECT_FLOAT_EQ(v[1].ny, 3);
  ExpectNear(v[2], {5, 1, 0}, "turned about its joint");
  EXPECT_NEAR(v[2].ny, 1, 1e-6);
  EXPECT_NEAR(v[2].nx, 0, 1e-6);
  EXPECT_EQ(v[0].color, 0xFFFFFFFFu);  // a model colour of 0 gives white
}

TEST_F(cSkinTest, TheFirstSkinnedTransformBakesTheLocalMatrixOnce) {
  cBone bone;
  TestSkin& skin = MakeSkin({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  skin.SetWeight(0, &bone, 1.0f);
  skin.GetLocalMatrix() = Translation(10, 0, 0);
  const cMatrix4 parent = Translation(0, 0, 7);
  skin.Transform(parent, true);
  EXPECT_TRUE(skin.IsBaked());
  EXPECT_FLOAT_EQ(skin.GetWeightRecord(0).position.x, 11);
  EXPECT_FLOAT_EQ(skin.GetLocalMatrix().m[3][0], 0);
  EXPECT_FLOAT_EQ(skin.GetWorldMatrix().m[3][0], 0);
  EXPECT_FLOAT_EQ(skin.GetWorldMatrix().m[3][2], 7);
  ExpectNear(Vertices<cLitVertex>(skin)[0], {11, 0, 0}, "baked");
  EXPECT_EQ(skin.GetSubMesh(0)->drawThisFrame, 1);

  skin.GetLocalMatrix() = Translation(10, 0, 0);  // not baked again
  skin.ForceUpdate();
  skin.Transform(parent, true);
  EXPECT_FLOAT_EQ(skin.GetWeightRecord(0).position.x, 11);
  EXPECT_EQ(Statistic(cRenderer::kStatSkinA), 2);
  EXPECT_EQ(Statistic(cRenderer::kStatSkinB), 1);
}

// The deformation in its plain scalar form: the bones' inverse bind x model matrices through
// TransformPoint and TransformDirection, weighted, over the weights' sum, the normal normalised.
void DeformByHand(const cWeightRecord& r, const std::vector<cBone*>& bones, cVector3& p, cVector3& n) {
  cVector3 position, normal;
  float total = 0.0f;
  for (const cInfluence& slot : r.slots) {
    total += slot.weight;
    const int32_t d = slot.deformer;
    cVector3 moved = r.position, turned = r.normal;
    if (d >= 0 && d < static_cast<int32_t>(bones.size()) && bones[d] && slot.weight != 0.0f) {
      cMatrix4 m;
      cMatrix4::Multiply(m, bones[d]->GetInverseBind(), bones[d]->GetModelMatrix());
      moved = m.TransformPoint(r.position);
      turned = m.TransformDirection(r.normal);
    }
    position = position + moved * slot.weight;
    normal = normal + turned * slot.weight;
  }
  if (total == 0.0f) {
    p = r.position;
    n = r.normal;
    return;
  }
  p = position / total;
  const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  n = length != 0.0f ? normal / length : normal;
}

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Vertices whose position or normal differs from the scalar form in any bit.
std::vector<int32_t> Differing(TestSkin& skin, const std::vector<cBone*>& bones) {
  const auto v = Vertices<cLitVertex>(skin);
  std::vector<int32_t> out;
  for (int32_t i = 0; i < skin.GetWeightRecordCount(); ++i) {
    cVector3 p, n;
    DeformByHand(skin.GetWeightRecord(i), bones, p, n);
    const float got[6] = {v[i].x, v[i].y, v[i].z, v[i].nx, v[i].ny, v[i].nz};
    const float want[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
    for (int32_t k = 0; k < 6; ++k) {
      if (Bits(got[k]) != Bits(want[k])) {
        out.push_back(i);
        break;
      }
    }
  }
  return out;
}

TEST_F(cSkinTest, DeformationsAndTheBakeEqualTheScalarFormBitForBit) {
  // Random bones, and vertices whose slots mix every case: a bone, an empty slot, a deformer out
  // of range, a zero weight, weights that sum to 0, a zero normal, signed zeros. An odd count.
  cRandom random(99);
  std::vector<cBone> bones(6);
  std::vector<cBone*> deformers;
  for (cBone& bone : bones) {
    cMatrix4::SetRotationEuler(bone.GetModelMatrix(), random.NextFloatRange(-3, 3), random.NextFloatRange(-3, 3),
                               random.NextFloatRange(-3, 3));
    bone.GetModelMatrix().SetTranslation({random.NextFloatRange(-5, 5), random.NextFloatRange(-5, 5), 1.0f});
    bone.GetInverseBind().SetTranslation({random.NextFloatRange(-5, 5), 0.0f, random.NextFloatRange(-5, 5)});
    deformers.push_back(&bone);
  }
  for (const bool missingBone : {false, true}) {
    std::vector<cBone*> used = deformers;
    if (missingBone) used[2] = nullptr;  // a bone the file names but does not have
    TestSkin& skin = MakeSkin({});
    for (cBone* bone : used) skin.AddDeformer(bone);
    const int32_t n = 301;
    for (int32_t i = 0; i < n; ++i) {
      const float x = i % 17 == 0 ? -0.0f : random.NextFloatRange(-4, 4);
      skin.AddWeightRecord({x, random.NextFloatRange(-4, 4), i % 23 == 0 ? 0.0f : random.NextFloatRange(-4, 4)});
      skin.SetBindNormal(i, i % 19 == 0 ? cVector3(0, 0, -0.0f) : cVector3(random.NextFloatRange(-1, 1), 1, 0));
      cInfluence* slots = skin.GetWeightRecords()[i].slots;
      const uint32_t kind = random.NextInt(8);
      for (int32_t s = 0; s < cWeightRecord::kSlots; ++s) {
        const auto bone = static_cast<int32_t>(random.NextInt(static_cast<uint32_t>(used.size())));
        const float w = random.NextFloatRange(0.1f, 1.0f);
        switch (kind) {
          case 0: slots[s] = s < 2 ? cInfluence{bone, w} : cInfluence{-1, 0.0f}; break;
          case 1: slots[s] = cInfluence{s == 1 ? 40 : bone, w}; break;
          case 2: slots[s] = cInfluence{bone, s == 3 ? 0.0f : w}; break;
          case 3: slots[s] = cInfluence{-1, 0.0f}; break;
          case 4: slots[s] = cInfluence{bone, s % 2 == 0 ? 0.5f : -0.5f}; break;
          case 5: slots[s] = cInfluence{s == 0 ? -1 : bone, w}; break;
          default: slots[s] = cInfluence{bone, w}; break;
        }
      }
    }
    skin.SetSkinned();
    cMatrix4::SetRotationEuler(skin.GetLocalMatrix(), 0.3f, -1.1f, 2.0f);
    skin.GetLocalMatrix().SetTranslation({1.5f, -2.0f, 0.25f});
    cMatrix4 bake;
    cMatrix4::Multiply(bake, skin.GetLocalMatrix(), cMatrix4());
    std::vector<cWeightRecord> before(skin.GetWeightRecords(), skin.GetWeightRecords() + n);

    skin.Transform(cMatrix4(), true);  // the bake and the first deformation in one pass
    int32_t unbaked = 0;
    for (int32_t i = 0; i < n; ++i) {
      const cVector3 p = bake.TransformPoint(before[i].position), q = bake.TransformDirection(before[i].normal);
      const cWeightRecord& r = skin.GetWeightRecord(i);
      const float got[6] = {r.position.x, r.position.y, r.position.z, r.normal.x, r.normal.y, r.normal.z};
      const float want[6] = {p.x, p.y, p.z, q.x, q.y, q.z};
      unbaked += std::memcmp(got, want, sizeof got) != 0;
    }
    EXPECT_EQ(unbaked, 0) << missingBone;
    EXPECT_EQ(Differing(skin, used), std::vector<int32_t>{}) << missingBone;
    EXPECT_EQ(Vertices<cLitVertex>(skin)[n - 1].color, 0xFFFFFFFFu);

    bones[4].GetModelMatrix().SetTranslation({0.5f, 7.0f, -3.0f});
    skin.ForceUpdate();
    skin.Transform(cMatrix4(), true);  // deformed again, without a bake
    EXPECT_EQ(Differing(skin, used), std::vector<int32_t>{}) << missingBone;
  }
}

TEST_F(cSkinTest, ASkinIsDeformedAgainOnlyWhenDrawnAndForcedOrABoneAnimates) {
  cBone bone;
  TestSkin& skin = MakeSkin({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  skin.SetWeight(0, &bone, 1.0f);
  skin.Transform(cMatrix4(), true);
  bone.GetModelMatrix() = Translation(0, 5, 0);

  skin.Transform(cMatrix4(), true);  // nothing plays: the old pose stays
  EXPECT_FLOAT_EQ(Vertices<cLitVertex>(skin)[0].y, 0);
  skin.ForceUpdate();
  skin.Transform(cMatrix4(), false);  // not drawn: the request waits
  EXPECT_FLOAT_EQ(Vertices<cLitVertex>(skin)[0].y, 0);
  skin.Transform(cMatrix4(), true);
  EXPECT_FLOAT_EQ(Vertices<cLitVertex>(skin)[0].y, 5);
  EXPECT_EQ(Statistic(cRenderer::kStatSkinB), 1);

  bone.GetModelMatrix() = Translation(0, 6, 0);
  PlayTrack(bone);
  skin.Transform(cMatrix4(), true);
  EXPECT_FLOAT_EQ(Vertices<cLitVertex>(skin)[0].y, 6);
  EXPECT_EQ(Statistic(cRenderer::kStatSkinB), 2);
  EXPECT_EQ(Statistic(cRenderer::kStatSkinA), 5);

  // A colour change is built without deforming.
  bone.GetTrack(0)->Stop();
  skin.SetColor(0xFFFF0000u);
  skin.Transform(cMatrix4(), true);
  EXPECT_EQ(Vertices<cLitVertex>(skin)[1].color, 0xFFFF0000u);
  EXPECT_EQ(Statistic(cRenderer::kStatSkinB), 2);
}

TEST_F(cSkinTest, FrameSkipLetsOnlyEveryNthDrawDeformUnlessForced) {
  cBone bone;
  PlayTrack(bone);
  TestSkin& skin = MakeSkin({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  skin.SetWeight(0, &bone, 1.0f);
  skin.SetFrameSkip(3);
  skin.Transform(cMatrix4(), true);  // the bake
  std::vector<int32_t> reskinned;
  for (int frame = 0; frame < 6; ++frame) {
    const int32_t before = Statistic(cRenderer::kStatSkinB);
    skin.Transform(cMatrix4(), true);
    if (Statistic(cRenderer::kStatSkinB) != before) reskinned.push_back(frame);
  }
  EXPECT_EQ(reskinned, (std::vector<int32_t>{0, 3}));
  skin.Transform(cMatrix4(), true);  // draw 6 deforms; the next two would not
  const int32_t before = Statistic(cRenderer::kStatSkinB);
  skin.ForceUpdate();
  skin.Transform(cMatrix4(), true);  // forced: deformed, and the count does not move on
  skin.Transform(cMatrix4(), true);  // draw 7 again: skipped
  EXPECT_EQ(Statistic(cRenderer::kStatSkinB), before + 1);
}

TEST_F(cSkinTest, RandomVerticesComeFromTheTickSeededGenerator) {
  platform::FixTickCount(1234);
  TestSkin& one = MakeSkin({{1, 2, 3}});
  TestSkin& five = MakeSkin({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  TestSkin& none = MakeSkin({});
  platform::UnfixTickCount();
  for (TestSkin* s : {&one, &five, &none}) s->Transform(cMatrix4(), true);

  cLitVertex v;
  EXPECT_FALSE(none.RandomVertex(v));
  ASSERT_TRUE(one.RandomVertex(v));
  EXPECT_FLOAT_EQ(v.z, 3);
  EXPECT_EQ(one.Seed(), 1234u);  // one vertex: no draw

  cRandom expected(1234);
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(five.RandomVertex(v));
    EXPECT_FLOAT_EQ(v.x, static_cast<float>(expected.NextInt(5))) << k;
  }
  EXPECT_EQ(five.GetVertexData(), nullptr);  // unlocked again
}

TEST_F(cSkinTest, AnEmitterTakesItsBirthPlaceAndNormalFromTheSkinInWorldSpace) {
  TestSkin& skin = MakeSkin({{1, 2, 3}});
  skin.SetBindNormal(0, {1, 0, 0});
  cMatrix4 parent;
  cMatrix4::SetRotationEuler(parent, 0, 0, kPi / 2);  // x turns to y
  parent.SetTranslation({10, 0, 0});
  skin.Transform(parent, true);
  TestSkin& empty = MakeSkin({});

  cpsDynamic system;
  system.Resize(2);
  cpeSimplePointEmitter emitter;
  emitter.AddSystem(&system);
  emitter.SetPosition(cVector3(0, 0, 100), 0.0f, cpeSimplePointEmitter::kInBall);
  emitter.SetVelocity(cVector3(), 2.0f, cpeSimplePointEmitter::kAlongNormal);
  emitter.SetSourceSkin(&skin);
  emitter.Burst(1);
  emitter.SetSourceSkin(&empty);  // no vertex: born at the emitter, no velocity along a normal
  emitter.Burst(1);

  const cVector3 born = system.GetParticle(0).position;
  EXPECT_NEAR(born.x, 10 - 2, 1e-5);
  EXPECT_NEAR(born.y, 1, 1e-5);
  EXPECT_NEAR(born.z, 103, 1e-5);
  const cVector3 velocity = system.GetDynamics()[0].velocity;
  EXPECT_NEAR(velocity.x, 0, 1e-5);
  EXPECT_NEAR(velocity.y, 2, 1e-5);
  EXPECT_EQ(system.GetParticle(1).position, cVector3(0, 0, 100));
  EXPECT_EQ(system.GetDynamics()[1].velocity, cVector3());
}

TEST_F(cSkinTest, ASkinShapeClipsItsBindPositionsIntoAWhitePolygon) {
  cSkinShape shape;
  for (const cVector3& p : {cVector3{0, 0, 5}, cVector3{1, 0, 5}, cVector3{1, 1, 5}, cVector3{0, 1, 5}})
    shape.AddWeightRecord(p);
  shape.Transform(cMatrix4(), true);  // not skinned: an ordinary build
  shape.MarkDirty();
  shape.Transform(cMatrix4(), true);
  ASSERT_NE(shape.GetVertexBuffer(), nullptr);
  const auto v = Vertices<cColorVertex>(shape);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[2].x, 1);
  EXPECT_FLOAT_EQ(v[2].z, 0);
  EXPECT_EQ(v[2].color, 0xFFFFFFFFu);
  EXPECT_EQ(Indices(shape), (std::vector<int>{3, 0, 1, 3, 1, 2}));
}

}  // namespace
