// The model base: storage, sub-meshes, fades, transforms and the material and texture holds.
#include <gtest/gtest.h>

#include <cstring>

#include "render/cMaterial.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cBody.h"
#include "scene/cModel.h"
#include "tests/core/ConsoleCapture.h"

namespace {

// A default cMatrix4 is the identity, so the parent moves by 5 in x and nothing else. With 2 in y
// from the local matrix, the world translation must be (5, 2). Transform also marks the sub-mesh
// for drawing.
TEST(cModelTest, NewModelHasOneEmptyVisibleSubMeshAndIdentityMatrices) {
  cModel m;
  EXPECT_EQ(m.GetSubMeshCount(), 1);
  EXPECT_EQ(m.GetVertexFormat(), 0);
  EXPECT_EQ(m.GetColor(), 0u);
  EXPECT_TRUE(m.IsVisible());
  EXPECT_EQ(m.GetIndexCount(0), 0);
  EXPECT_EQ(m.GetMaterial(0), nullptr);
  EXPECT_TRUE(m.GetSubMeshName(0).IsEmpty());
  cMatrix4 parent;
  parent.m[3][0] = 5;
  m.GetLocalMatrix().m[3][1] = 2;
  m.Transform(parent, true);
  EXPECT_FLOAT_EQ(m.GetWorldMatrix().m[3][0], 5);
  EXPECT_FLOAT_EQ(m.GetWorldMatrix().m[3][1], 2);
  EXPECT_EQ(m.GetSubMesh(0)->drawThisFrame, 1);
}

// A skipped Transform leaves the world matrix at its old value, here the identity, rather than
// resetting it.
TEST(cModelTest, InvisibleModelsAreNeitherTransformedNorMarked) {
  cModel m;
  m.SetVisible(false);
  cMatrix4 parent;
  parent.m[3][0] = 5;
  m.Transform(parent, true);
  EXPECT_FLOAT_EQ(m.GetWorldMatrix().m[3][0], 0);
  EXPECT_EQ(m.GetSubMesh(0)->drawThisFrame, 0);
}

// The size is the sum of what the bits of the code add: 0x142 has bit 0x100 more than 0x42 and is
// 8 bytes larger, 0x152 has 0x10 on top and is 12 larger again. Formats outside 0 to 7 give 0 for
// both.
TEST(cModelTest, VertexSizesFollowTheFormatCodes) {
  struct Case {
    int format;
    uint32_t code;
    int size;
  } cases[] = {{0, 0x42, 16}, {1, 0x142, 24}, {4, 0x152, 36}, {2, 0x112, 32},
               {3, 0x52, 28},  {5, 0x212, 40}, {6, 0x242, 32}, {7, 0x252, 44},
               {8, 0, 0},      {-1, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(cModel::FormatCode(c.format), c.code) << c.format;
    EXPECT_EQ(cModel::FormatVertexSize(c.format), c.size) << c.format;
  }
}

TEST(cModelTest, ReserveVerticesKeepsTheFirstBytesAndCutsTheUsedCount) {
  cModel m;
  m.SetVertexFormat(1);
  m.SetVertexCount(4, true);
  ASSERT_EQ(m.GetVertexCount(), 4);
  // Capacity is in bytes, count in vertices: four vertices of 24 bytes are 96.
  ASSERT_EQ(m.GetVertexCapacity(), 96);
  for (int i = 0; i < 96; ++i) m.GetVertexData()[i] = static_cast<uint8_t>(i);
  uint8_t* before = m.GetVertexData();
  m.ReserveVertices(4);  // same capacity: nothing moves
  EXPECT_EQ(m.GetVertexData(), before);
  // Shrinking to 48 bytes keeps the first two vertices and lowers the count from 4 to 2, so the
  // count never points past the buffer.
  m.ReserveVertices(2);
  EXPECT_EQ(m.GetVertexCapacity(), 48);
  EXPECT_EQ(m.GetVertexCount(), 2);
  for (int i = 0; i < 48; ++i) ASSERT_EQ(m.GetVertexData()[i], i);
  m.SetVertexCount(10, false);  // without grow: capped at the capacity
  EXPECT_EQ(m.GetVertexCount(), 2);
  // 2^30 vertices of 24 bytes exceed what a 32-bit size can hold; the request is dropped and the
  // old buffer stays in use.
  m.ReserveVertices(1 << 30);  // absurd requests change nothing
  EXPECT_EQ(m.GetVertexCapacity(), 48);
}

// Sub-mesh 5 is the sixth, so five are added to the one a new model has. Those in between must be
// usable at once, empty and without a material.
TEST(cModelTest, NamingASubMeshBeyondTheEndCreatesTheMissingOnes) {
  cModel m;
  m.SetSubMeshName(5, "five");
  EXPECT_EQ(m.GetSubMeshCount(), 6);
  for (int i = 1; i < 5; ++i) {
    EXPECT_TRUE(m.GetSubMeshName(i).IsEmpty());
    EXPECT_EQ(m.GetMaterial(i), nullptr);
    EXPECT_EQ(m.GetIndexCount(i), 0);
  }
  m.SetSubMeshName(2, "five");
  // Sub-meshes 2 and 5 now share the name, and the lower index is found. The comparison is with
  // the whole name, not its beginning.
  EXPECT_EQ(m.FindSubMesh("five"), 2);
  EXPECT_EQ(m.FindSubMesh("fiv"), -1);
  m.SetIndexFormat(1);
  m.SetIndexCount(3, 5, true);
  EXPECT_EQ(m.GetIndexCount(3), 5);
  // Index format 1 uses 4 bytes per index, so 5 indices take 20.
  EXPECT_EQ(m.GetSubMesh(3)->indexBytes, 20);
}

// Red goes from 0 to 255 within a second: about 0x40 after a quarter and 0xBF after three
// quarters. The bounds are loose, so the exact rounding is left open.
TEST(cModelTest, FadesRunFromTheStartColourTowardsTheTarget) {
  cModel m;
  m.SetColor(0xFF000000u);
  m.FadeToColor(0xFFFFFFFFu, 1.0f);
  m.Update(0.25f);
  const ARGB quarter = m.GetColor();
  m.Update(0.5f);
  const ARGB threeQuarters = m.GetColor();
  EXPECT_LT(ColorR(quarter), 0x50u);
  EXPECT_GT(ColorR(quarter), 0x30u);
  EXPECT_GT(ColorR(threeQuarters), 0xB0u);
  EXPECT_TRUE(m.IsDirty());
  // Brings the total to 1.25 seconds, past the end; the colour stops at the target and does not
  // overshoot.
  m.Update(0.5f);
  EXPECT_EQ(m.GetColor(), 0xFFFFFFFFu);
  EXPECT_FALSE(m.IsFading());
}

// Runs one model through the rules in turn, so each block starts from the colour the one before
// left.
TEST(cModelTest, FadeTargetsAndTimes) {
  cModel m;
  m.FadeToColor(0, 2.0f);
  m.Update(2.0f);
  EXPECT_EQ(m.GetColor(), 0x01000000u);  // a target of 0 never stands for a fade

  m.SetColor(0xFF000000u);
  m.FadeToColor(0xFF0000FFu, 1.0f);
  m.FadeToColor(0xFF0000FFu, 5.0f);  // the same target does not lengthen the fade
  m.Update(0.99f);
  EXPECT_TRUE(m.IsFading());
  // 0.99 and 0.02 make 1.01 seconds, just past the first time of 1; had the 5 seconds counted, the
  // fade would still be running.
  m.Update(0.02f);
  EXPECT_EQ(m.GetColor(), 0xFF0000FFu);

  m.FadeToColor(0xFFFF0000u, 10.0f);
  m.FadeToColor(0xFFFF0000u, 1.0f);  // a shorter time ends it sooner
  m.Update(1.0f);
  EXPECT_EQ(m.GetColor(), 0xFFFF0000u);

  m.FadeToColor(0xFF00FF00u, 0.0f);  // a fade of time 0 never runs
  m.Update(1.0f);
  // The target is not taken over at once either. To change the colour without a fade, call
  // SetColor.
  EXPECT_EQ(m.GetColor(), 0xFFFF0000u);

  m.FadeToColor(0xFF00FF00u, 1.0f);
  m.SetColor(0xFF123456u);  // SetColor ends any fade
  m.Update(2.0f);
  EXPECT_EQ(m.GetColor(), 0xFF123456u);
}

// Builds a manager with two materials and a texture for each test. The models are never handed the
// manager, yet find it by themselves. It has to outlive them: the tests' models are gone by the
// time TearDown deletes it, so their releases still reach living objects.
class cModelResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = new cResourceManager();
    fallback = manager->CreateMaterial("SYSTEM/default");
    lit = manager->CreateMaterial("mat/lit");
    texture = manager->GetTexture("tex/none", true);  // managed even without a file
    ASSERT_TRUE(fallback && lit && texture);
  }
  void TearDown() override { delete manager; }

  cResourceManager* manager = nullptr;
  cMaterial* fallback = nullptr;
  cMaterial* lit = nullptr;
  cTexture* texture = nullptr;
};

// A material keeps one record per owner and slot, so a model using it on two sub-meshes holds it
// twice, and each slot must be released separately.
TEST_F(cModelResourceTest, MaterialsAreAllocatedPerSubMeshAndReleasedOnChange) {
  cModel m;
  m.SetMaterial(0, lit);
  m.SetMaterial(2, lit);
  ASSERT_EQ(lit->GetAllocations().GetCount(), 2);
  EXPECT_EQ(lit->GetAllocations()[1].owner, &m);
  EXPECT_EQ(lit->GetAllocations()[1].slot, 2);
  m.SetMaterial(0, lit);  // the same again: released and allocated anew, at the end
  ASSERT_EQ(lit->GetAllocations().GetCount(), 2);
  EXPECT_EQ(lit->GetAllocations()[0].slot, 2);
  EXPECT_EQ(lit->GetAllocations()[1].slot, 0);
  m.SetMaterial(0, fallback);
  EXPECT_EQ(lit->GetAllocations().GetCount(), 1);
  EXPECT_EQ(fallback->GetAllocations().GetCount(), 1);
  m.ClearMaterial(2);
  EXPECT_EQ(lit->GetAllocations().GetCount(), 0);
}

TEST_F(cModelResourceTest, UnmanagedMaterialsAndTexturesAreHeldWithoutAllocation) {
  ConsoleCapture log;
  cMaterial* loose = new cMaterial;  // never entered in the manager
  cTexture* plain = new cTexture;
  {
    // The inner scope destroys the model first. It must neither delete nor touch these two beyond
    // its own lifetime, as the test deletes them itself afterwards.
    cModel m;
    m.SetMaterial(0, loose);
    m.SetTexture(0, plain, 1);
    EXPECT_EQ(m.GetMaterial(0), loose);
    EXPECT_EQ(m.GetTexture(0, 1), plain);
    EXPECT_EQ(loose->GetAllocations().GetCount(), 0);
    EXPECT_EQ(plain->GetOwners().GetCount(), 0);
    EXPECT_FALSE(ConsoleCapture::Saw("Cannot allocate"));
  }
  delete loose;
  delete plain;
}

TEST_F(cModelResourceTest, UnknownMaterialNamesFallBackToTheDefault) {
  cModel m;
  m.SetMaterialName(0, "mat/lit");
  EXPECT_EQ(m.GetMaterial(0), lit);
  // The unknown name replaces the material already set; it does not keep it.
  m.SetMaterialName(0, "mat/none-such");
  EXPECT_EQ(m.GetMaterial(0), fallback);
  m.SetSubMeshName(1, "blade");
  m.SetMaterialByMeshName("blade", "mat/lit");
  EXPECT_EQ(m.GetMaterial(1), lit);
  // Setting a material by mesh name adds no sub-mesh for an unknown name, whereas naming a
  // sub-mesh past the end does.
  m.SetMaterialByMeshName("nothing", "mat/lit");
  EXPECT_EQ(m.GetSubMeshCount(), 2);
}

// With no material to fall back on, the one already set stays, rather than the slot being emptied.
TEST_F(cModelResourceTest, WithoutTheDefaultAnUnknownNameLeavesTheSubMeshAlone) {
  manager->DeleteMaterial(fallback, true);
  cModel m;
  m.SetMaterial(0, lit);
  m.SetMaterialName(0, "mat/none-such");
  EXPECT_EQ(m.GetMaterial(0), lit);
}

// The scope makes the model's destructor run while the manager still lives, so the records can be
// read afterwards. Two stages of one sub-mesh are filled to show that each is released, not just
// the first.
TEST_F(cModelResourceTest, DestroyingAModelReleasesItsMaterialsAndTextureStages) {
  {
    cModel m;
    m.SetMaterialNameAll("mat/lit");
    m.SetTextureName("tex/none", 0, 3);
    m.SetTextureName("tex/missing-too", 0, 1);
    ASSERT_EQ(texture->GetOwners().GetCount(), 1);
    EXPECT_EQ(texture->GetOwners()[0].stage, 3);
  }
  EXPECT_EQ(lit->GetAllocations().GetCount(), 0);
  // No owner record may name the deleted model.
  EXPECT_EQ(texture->GetOwners().GetCount(), 0);
  cTexture* other = manager->FindTexture("tex/missing-too");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetOwners().GetCount(), 0);
}

// The manager is told to destroy its materials while a model still holds one. The model must not
// be left with a dangling pointer or lose its allocation record.
TEST_F(cModelResourceTest, AModelKeepsAHeldMaterialAliveThroughAForcedDelete) {
  cBody* body = new cBody();
  cModel* m = new cModel();
  body->AddModel(m);
  m->SetMaterial(0, lit);
  manager->DestroyAllMaterials(true);
  // Whatever the manager did with it, the model's material is still a valid object.
  ASSERT_NE(m->GetMaterial(0), nullptr);
  EXPECT_GE(m->GetMaterial(0)->GetAllocations().GetCount(), 1);
  // Deletes the model with it, and must come before TearDown removes the manager.
  delete body;  // releases the last hold
}

TEST(cBodyTest, BodiesTransformChildrenAndModelsAndSkipHiddenOnes) {
  cBody root;
  cBody* child = new cBody();
  child->AttachTo(&root, "child");
  cModel* a = new cModel();
  cModel* b = new cModel();
  root.AddModel(a);
  child->AddModel(b);
  EXPECT_EQ(b->GetOwner(), child);
  root.SetPositionXYZ(1, 0, 0);
  child->SetPositionXYZ(0, 2, 0);
  root.Transform(cMatrix4(), true);
  // The root moves by 1 in x and the child by 2 in y, so the child's model lands at (1, 2).
  EXPECT_FLOAT_EQ(b->GetWorldMatrix().m[3][0], 1);
  EXPECT_FLOAT_EQ(b->GetWorldMatrix().m[3][1], 2);
  EXPECT_EQ(a->GetSubMesh(0)->drawThisFrame, 1);
  // Transform sets the marks but does not clear them on skipped models, so they are reset by hand
  // before each check.
  a->GetSubMesh(0)->drawThisFrame = 0;
  b->GetSubMesh(0)->drawThisFrame = 0;
  root.SetActive(false);  // models skipped, children still transformed
  root.Transform(cMatrix4(), true);
  EXPECT_EQ(a->GetSubMesh(0)->drawThisFrame, 0);
  EXPECT_EQ(b->GetSubMesh(0)->drawThisFrame, 1);
  b->GetSubMesh(0)->drawThisFrame = 0;
  root.SetActive(true);
  // Hiding differs from deactivating: it stops the walk at the root, so the child's model is not
  // marked either, although the child itself is neither hidden nor inactive.
  root.SetHidden(true);
  root.Transform(cMatrix4(), true);
  EXPECT_EQ(b->GetSubMesh(0)->drawThisFrame, 0);
  // The root deletes its subtree and its models.
}

}  // namespace
