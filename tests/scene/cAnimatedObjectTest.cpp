// Animated objects over the fixture model (two bones, one skin of two clusters, a texture,
// weights): the first load converts the text form, the binary form gives the same object and
// holds the fields where the layout puts them, bones move the skin, and the object-wide skin
// operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/cMaterial.h"
#include "tests/scene/AnimationTestSupport.h"

using animtest::ExpectMatrixNear;
using animtest::IndicesOf;
using animtest::SkinOf;
using animtest::VerticesOf;

namespace {

class cAnimatedObjectTest : public animtest::AnimatedModelTest {};

// Stricter than comparing floats: even 0 and -0 differ. The binary form has to give back the same
// bits, not just close values.
bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

TEST_F(cAnimatedObjectTest, TheTextFormConvertsOnceAndTheBinaryGivesTheSameObject) {
  PutFixture("duel/twobones");
  // This load reads the text, writes the binary form and removes the text, so the second load
  // below can only come from the binary.
  cAnimatedObject* text = Load("duel/twobones");
  EXPECT_FALSE(ModelFileExists("duel/twobones.z3dt"));
  EXPECT_TRUE(ModelFileExists("duel/twobones.z3d"));
  EXPECT_EQ(Warnings(), 0);
  // The slash of the path becomes a dot in the object's name, though the texture further down
  // keeps its slash.
  EXPECT_EQ(text->GetName(), "duel.twobones");

  // What the text gave, in the model's axes.
  ASSERT_EQ(text->GetNodeCount(), 3);
  cBone* upper = text->FindNode("upper");
  cBone* lower = text->FindNode("lower");
  cBone* leg = text->FindNode("leg");
  ASSERT_TRUE(upper && lower && leg);
  // Bones without a parent in the file hang from the object itself, which is not counted among its
  // three nodes.
  EXPECT_EQ(upper->GetParent(), text);
  EXPECT_EQ(lower->GetParent(), upper);
  EXPECT_EQ(leg->GetParent(), text);
  EXPECT_EQ(text->GetChildren().GetOrdered(0), upper);  // plain bones before mesh nodes
  cMatrix4 upperBind;
  cMatrix4::SetRotationEuler(upperBind, 0, 0, -kPi / 2);
  upperBind.SetTranslation({0, 0, 2});
  ExpectMatrixNear(upper->GetLocalMatrix(), upperBind, 1e-6f, "upper");
  cMatrix4 standUp;
  cMatrix4::SetRotationEuler(standUp, -kPi / 2, 0, 0);
  // The turn is held in the object's own matrix alone. Bones and vertices stay in the model's
  // axes, with the leg running along z.
  ExpectMatrixNear(text->GetLocalMatrix(), standUp, 1e-6f, "the object stands the model up");

  cSkin* skin = SkinOf(leg);
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->IsSkinned());
  EXPECT_TRUE(skin->IsVisible());
  const std::vector<cLitVertex> v = VerticesOf(skin);
  // The vertices are three rows of two, at z = 2, 1 and 0, with x = -1 for even and 1 for odd
  // numbers.
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0].x, -1, 1e-6);
  EXPECT_NEAR(v[0].z, 2, 1e-6);
  EXPECT_NEAR(v[4].x, -1, 1e-6);  // the file's row 1 0 0
  EXPECT_FLOAT_EQ(v[0].v, 1.0f);
  EXPECT_FLOAT_EQ(v[2].v, 0.5f);
  EXPECT_FLOAT_EQ(v[3].u, 1.0f);
  EXPECT_NEAR(v[1].ny, -1, 1e-6);
  ASSERT_EQ(skin->GetSubMeshCount(), 2);
  EXPECT_EQ(skin->GetSubMeshName(0), "top");
  EXPECT_EQ(skin->GetSubMeshName(1), "bottom");
  // Both sub-meshes index the same six vertices and share the middle row, 2 and 3. The first takes
  // the upper band and the second the lower.
  EXPECT_EQ(IndicesOf(skin, 0), (std::vector<int>{0, 2, 1, 1, 2, 3}));
  EXPECT_EQ(IndicesOf(skin, 1), (std::vector<int>{2, 4, 3, 3, 4, 5}));
  ASSERT_NE(skin->GetTexture(0, 0), nullptr);
  EXPECT_EQ(skin->GetTexture(0, 0)->GetName(), "duel/skin");
  // A sub-mesh without a texture has a null one, but it still gets a material.
  EXPECT_EQ(skin->GetTexture(1, 0), nullptr);
  ASSERT_NE(skin->GetMaterial(1), nullptr);
  EXPECT_EQ(skin->GetMaterial(1)->GetName(), "SYSTEM/blendedlighted");
  ASSERT_EQ(skin->GetDeformerCount(), 2);
  EXPECT_EQ(skin->GetDeformer(0), upper);
  EXPECT_EQ(skin->GetDeformer(1), lower);
  // The mesh node offers a material property per sub-mesh; plain bones none.
  EXPECT_EQ(leg->GetStringProperty("Material1"), "SYSTEM/blendedlighted");
  EXPECT_FALSE(leg->HasStringProperty("Material2"));
  EXPECT_FALSE(upper->HasStringProperty("Material0"));
  // Slots are filled from the last one backwards, so a vertex on a single bone uses slot 3 alone.
  // The deformer number is a place in the skin's deformer list: vertex 2, halfway down, is shared
  // equally by upper (0) and lower (1).
  const cInfluence* half = skin->GetWeightRecord(2).slots;
  EXPECT_EQ(half[3].deformer, 0);
  EXPECT_FLOAT_EQ(half[3].weight, 0.5f);
  EXPECT_EQ(half[2].deformer, 1);
  EXPECT_EQ(skin->GetWeightRecord(4).slots[3].deformer, 1);

  // The same call now finds only the binary form. The first object stays alive beside the new one
  // so that they can be compared.
  cAnimatedObject* binary = Load("duel/twobones");
  EXPECT_EQ(Warnings(), 0);
  ASSERT_EQ(binary->GetNodeCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    cBone* a = text->GetNode(i);
    cBone* b = binary->GetNode(i);
    const std::string what = a->GetName().CStr();
    EXPECT_EQ(b->GetName(), a->GetName());
    // Each object has its own bones, so parents can't be compared as pointers. Their node numbers
    // must agree instead.
    EXPECT_EQ(binary->IndexOfNode(dynamic_cast<cBone*>(b->GetParent())),
              text->IndexOfNode(dynamic_cast<cBone*>(a->GetParent())))
        << what;
    EXPECT_TRUE(SameBytes(&a->GetLocalMatrix(), &b->GetLocalMatrix(), sizeof(cMatrix4))) << what;
    EXPECT_TRUE(SameBytes(&a->GetModelMatrix(), &b->GetModelMatrix(), sizeof(cMatrix4))) << what;
    EXPECT_TRUE(SameBytes(&a->GetInverseBind(), &b->GetInverseBind(), sizeof(cMatrix4))) << what;
  }
  cSkin* again = SkinOf(binary->GetNode(2));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsSkinned());
  const std::vector<cLitVertex> w = VerticesOf(again);
  ASSERT_EQ(w.size(), v.size());
  EXPECT_TRUE(SameBytes(w.data(), v.data(), v.size() * sizeof(cLitVertex)));
  ASSERT_EQ(again->GetWeightRecordCount(), 6);
  // The records lie one after another, so a single comparison from record 0 covers all six.
  EXPECT_TRUE(SameBytes(&again->GetWeightRecord(0), &skin->GetWeightRecord(0), 6 * sizeof(cWeightRecord)));
  ASSERT_EQ(again->GetDeformerCount(), 2);
  // The deformer must be the second object's own bone. One that pointed into the first object
  // would follow the wrong animation.
  EXPECT_EQ(again->GetDeformer(1), binary->GetNode(1));
  ASSERT_EQ(again->GetSubMeshCount(), 2);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(again->GetSubMeshName(k), skin->GetSubMeshName(k));
    EXPECT_EQ(IndicesOf(again, k), IndicesOf(skin, k));
    // Textures and materials are shared between the objects, so here the pointers themselves must
    // match.
    EXPECT_EQ(again->GetTexture(k, 0), skin->GetTexture(k, 0));
    EXPECT_EQ(again->GetMaterial(k), skin->GetMaterial(k));
  }
  EXPECT_EQ(binary->GetChildren().GetOrdered(0), binary->GetNode(0));
  EXPECT_EQ(binary->GetNode(2)->GetStringProperty("Material0"), "SYSTEM/blendedlighted");
  EXPECT_FALSE(binary->GetNode(0)->HasStringProperty("Material0"));
}

// Offsets of the fixture's binary form, from its counts: three nodes (upper, lower, leg), the
// leg's skin of 6 vertices, sub-meshes of 6 and 6 indices, weights, deformers upper and lower.
TEST_F(cAnimatedObjectTest, TheBinaryFormHoldsEachFieldWhereTheLayoutPutsIt) {
  PutFixture("twobones");
  // The object is not needed; loading it writes the binary file that is read next.
  Load("twobones");
  const std::string bytes = ReadModelFile("twobones.z3d");
  // Names of odd length push later fields off four-byte boundaries, so values are copied out
  // rather than read through a cast pointer.
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto f32 = [&](size_t at) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  // Steps through the file field by field. A wrong size anywhere shifts what follows and shows at
  // the latest in the check of the total size at the end.
  size_t at = 0;
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(i32(at), 3);
  at += 4;
  struct Plain {
    const char* name;
    int32_t parent;
    float z;  // translation z
  };
  // A node is a name length, the name without a terminator, a matrix of 64 bytes, the parent's
  // number and a mesh flag. For upper that is 4 + 5 + 64 + 8 = 81 bytes. A parent of -1 means the
  // object itself.
  for (const Plain& node : {Plain{"upper", -1, 2.0f}, Plain{"lower", 0, -1.0f}}) {
    const size_t n = std::strlen(node.name);
    ASSERT_GE(bytes.size(), at + 4 + n + 64 + 8);
    EXPECT_EQ(i32(at), static_cast<int32_t>(n));
    EXPECT_EQ(bytes.substr(at + 4, n), node.name);
    at += 4 + n;
    // Translations are relative to the parent: lower's -1 under upper's 2 puts it at height 1,
    // level with the middle row of vertices.
    EXPECT_FLOAT_EQ(f32(at + 4 * 14), node.z) << node.name;  // row 3, column 2
    EXPECT_FLOAT_EQ(f32(at + 4 * 15), 1.0f);
    at += 64;
    EXPECT_EQ(i32(at), node.parent);
    EXPECT_EQ(i32(at + 4), 0);  // no mesh
    at += 8;
  }
  EXPECT_EQ(i32(at), 3);
  EXPECT_EQ(bytes.substr(at + 4, 3), "leg");
  at += 4 + 3 + 64;
  EXPECT_EQ(i32(at), -1);
  // The flag is 1 for the leg, so its skin follows at once, starting with the vertex count.
  EXPECT_EQ(i32(at + 4), 1);
  EXPECT_EQ(i32(at + 8), 6);
  at += 12;
  // A vertex takes 36 bytes, with the colour at 24, u at 28 and v at 32. Vertex 2's colour is
  // therefore at 72 + 24.
  const size_t vertices = at;
  EXPECT_FLOAT_EQ(f32(vertices), -1.0f);               // vertex 0: x as read, negated
  EXPECT_FLOAT_EQ(f32(vertices + 8), 2.0f);            // z
  // A colour row of zeros is stored as opaque white, not as transparent black.
  EXPECT_EQ(static_cast<uint32_t>(i32(vertices + 24)), 0xFFFFFFFFu);  // the row 0 0 0 0
  EXPECT_EQ(static_cast<uint32_t>(i32(vertices + 36 + 24)), 0x80FFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(i32(vertices + 72 + 24)), 0xFFFF0000u);
  EXPECT_FLOAT_EQ(f32(vertices + 32), 1.0f);           // v of vertex 0, flipped
  at += 6 * 36;
  EXPECT_EQ(i32(at), 2);
  at += 4;
  const char* names[2] = {"top", "bottom"};
  const char* textures[2] = {"duel/skin", ""};
  // A sub-mesh takes 272 bytes: the index count, six 16-bit indices (12 bytes), and two fields of
  // 128 bytes for its name and its texture.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(i32(at), 6);
    at += 4 + 6 * 2;
    EXPECT_STREQ(bytes.data() + at, names[k]);
    // The name's field is filled up with zeros to its full length, so the same model gives the
    // same bytes.
    EXPECT_EQ(bytes.substr(at + std::strlen(names[k]), 128 - std::strlen(names[k])),
              std::string(128 - std::strlen(names[k]), '\0'));
    at += 128;
    EXPECT_STREQ(bytes.data() + at, textures[k]);
    at += 128;
  }
  EXPECT_EQ(i32(at), 1);
  at += 4;
  // The weight records have no count of their own, as there is one for each vertex. A record is 56
  // bytes, its four slots starting at 24 with a deformer number and a weight of four bytes each.
  // Slot 3 of vertex 2 is thus at 112 + 24 + 24 = 160.
  const size_t weights = at;
  EXPECT_FLOAT_EQ(f32(weights + 56 * 2 + 8), 1.0f);       // bind z of vertex 2, before the scale
  EXPECT_EQ(i32(weights + 56 * 2 + 24 + 8 * 3), 0);       // slot 3: upper
  EXPECT_FLOAT_EQ(f32(weights + 56 * 2 + 28 + 8 * 3), 0.5f);
  EXPECT_EQ(i32(weights + 24), -1);                        // slot 0 of vertex 0 is empty
  at += 6 * 56;
  EXPECT_EQ(i32(at), 0);
  EXPECT_EQ(i32(at + 4), 0);
  // The deformers come as a count and then node numbers, so they can be matched to bones again on
  // loading.
  EXPECT_EQ(i32(at + 8), 2);
  EXPECT_EQ(i32(at + 12), 0);
  EXPECT_EQ(i32(at + 16), 1);
  // Five integers close the file, 20 bytes, and nothing may follow them.
  EXPECT_EQ(bytes.size(), at + 20);
}

TEST_F(cAnimatedObjectTest, BonesMoveTheSkinAndANodeWithoutKeysKeepsItsPose) {
  PutFixture("twobones");
  cAnimatedObject* object = Load("twobones");
  cBone* upper = object->FindNode("upper");
  cBone* lower = object->FindNode("lower");
  const cMatrix4 upperBind = upper->GetLocalMatrix();
  // The lower bone slides one unit down its parent's z axis; the upper bone has no keys.
  cAnimationTrack* track = lower->GetTrack(0);
  // Two equal keys hold the bone still over the whole second, so the result does not depend on the
  // time played. The bind pose has z = -1 and the keys -2.
  track->SetPositionKey(0.0f, cVector3(0, 0, -2));
  track->SetPositionKey(1.0f, cVector3(0, 0, -2));
  // The object and the upper bone take part in the animation with a track that has no keys, which
  // must not move them to the origin.
  object->GetTrack(0);
  upper->GetTrack(0);
  object->PlayAnimation(0);
  // Update moves the bones to the animation's time and Transform then carries them into the skin.
  // The vertices can be read only after both.
  object->Update(0.0f, 0.5f);
  object->Transform(cMatrix4(), true);

  ExpectMatrixNear(upper->GetLocalMatrix(), upperBind, 0, "no keys: bind pose");
  const std::vector<cLitVertex> v = VerticesOf(SkinOf(object->FindNode("leg")));
  ASSERT_EQ(v.size(), 6u);
  // The drop of 1 counts by lower's weight: the rows at 2, 1 and 0 fall by 0, 0.5 and 1. The
  // change shows in z, so the deformed vertices are still in the model's axes, although the object
  // stands the model up.
  const float z[6] = {2, 2, 0.5f, 0.5f, -1, -1};  // weights 1/0, 0.5/0.5, 0/1 on upper/lower
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].z, z[i], 1e-5) << i;
    EXPECT_NEAR(v[i].x, i % 2 == 0 ? -1 : 1, 1e-5) << i;
  }
}

TEST_F(cAnimatedObjectTest, SkinOperationsReachTheFirstModelOfEveryNode) {
  // An object with nothing loaded must still accept a Transform, and it reports no skin.
  cAnimatedObject* empty = NewObject();
  empty->Transform(cMatrix4(), true);
  EXPECT_EQ(empty->GetFirstSkin(), nullptr);

  PutFixture("twobones");
  cAnimatedObject* object = Load("twobones");
  // Node names are matched with regard to case.
  EXPECT_EQ(object->FindNode("Leg"), nullptr);
  cSkin* skin = object->GetFirstSkin();
  ASSERT_EQ(skin, SkinOf(object->FindNode("leg")));

  // A part name that no sub-mesh has changes nothing. The next call matches only sub-mesh 1 and
  // leaves sub-mesh 0's material alone.
  object->SetPartMaterial("nothing", "SYSTEM/default");
  EXPECT_EQ(skin->GetMaterial(0)->GetName(), "SYSTEM/blendedlighted");
  object->SetPartMaterial("bottom", "SYSTEM/default");
  EXPECT_EQ(skin->GetMaterial(0)->GetName(), "SYSTEM/blendedlighted");
  EXPECT_EQ(skin->GetMaterial(1)->GetName(), "SYSTEM/default");

  // A fade to 0 goes to black of alpha 1; asking again with a longer time does not lengthen it.
  object->SetSkinsColor(0xFFFFFFFFu);
  object->FadeSkinsToColor(0.5f, 0);
  object->Update(0.0f, 0.25f);
  // Halfway through the first fade. If this call started a new fade of one second, the colour
  // would still be on its way after the next quarter second; instead it arrives at 0.25 + 0.25 =
  // 0.5.
  object->FadeSkinsToColor(1.0f, 0);
  object->Update(0.0f, 0.25f);
  EXPECT_EQ(skin->GetColor(), 0x01000000u);
  EXPECT_FALSE(skin->IsFading());

  object->Clear();
  EXPECT_EQ(object->GetNodeCount(), 0);
  EXPECT_EQ(object->GetChildCount(), 0);
  PutFixture("other");
  // A cleared object can be loaded again and takes the new file's name.
  object->LoadModel(1.0f, 0xFFFFFFFFu, "other");
  EXPECT_EQ(object->GetNodeCount(), 3);
  // Upper and leg are the object's children. Lower hangs from upper, so it counts as a node but
  // not as a child here.
  EXPECT_EQ(object->GetChildCount(), 2);
  EXPECT_EQ(object->GetName(), "other");
}

}  // namespace
