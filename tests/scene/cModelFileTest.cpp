// Model files: the rules of the text form (axes, colours, textures, parents, names, scale), when a
// conversion keeps its source, and damaged binary forms refused whole with one warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene/cModelFile.h"
#include "tests/scene/AnimationTestSupport.h"

using animtest::CrLf;
using animtest::ExpectMatrixNear;
using animtest::IndicesOf;
using animtest::SkinOf;
using animtest::VerticesOf;

namespace {

// Adds nothing to the shared fixture but a suite name of its own; loading, the files on disk and
// the counting of console lines come from the base.
class cModelFileTest : public animtest::AnimatedModelTest {};

// A unit cube's mesh: 8 vertices, 12 triangles, no cluster.
std::string CubeMesh(const std::string& name) {
  std::string out = "*MESH " + name + "\r\n*PARENT Scene_Root\r\n*VERTICES 8\r\n";
  for (int i = 0; i < 8; ++i) {
    // The bits of i are the corner: bit 0 is x, bit 1 is y, bit 2 is z, so corner 5 is 1 0 1.
    out += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) + "\r\n";
  }
  // The number after *INDICES counts rows, that is triangles: 12 rows give 36 indices.
  out += "*INDICES 12\r\n";
  // Each face lists its corners around the edge, so fanning from the first one covers it: 0 1 3 2
  // becomes the triangles 0 1 3 and 0 3 2.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) {
    out += std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\r\n";
    out += std::to_string(f[0]) + " " + std::to_string(f[2]) + " " + std::to_string(f[3]) + "\r\n";
  }
  return out;
}

TEST_F(cModelFileTest, ARootABoneAndACubeMakeThreeNodesAndOneSubMeshOf36Indices) {
  PutModelFile("cube.z3dt", CrLf({"*ROOT top", "*PARENT Scene_Root", "*BONE joint", "*PARENT top"}) + CubeMesh("box"));
  cAnimatedObject* object = Load("cube");
  ASSERT_EQ(object->GetNodeCount(), 3);
  cSkin* skin = SkinOf(object->FindNode("box"));
  ASSERT_NE(skin, nullptr);
  EXPECT_FALSE(skin->IsSkinned());
  ASSERT_EQ(skin->GetSubMeshCount(), 1);
  // Triangles outside any cluster go to a sub-mesh with an empty name.
  EXPECT_EQ(skin->GetSubMeshName(0), "");
  EXPECT_EQ(skin->GetIndexCount(0), 36);
  EXPECT_EQ(IndicesOf(skin, 0)[1], 3);  // the row 0 1 3 as 0 3 1
  // A completed conversion removes the text and leaves the binary beside where it was.
  EXPECT_FALSE(ModelFileExists("cube.z3dt"));
  const std::string bytes = ReadModelFile("cube.z3d");
  int32_t first = 0;
  std::memcpy(&first, bytes.data(), 4);
  // The binary begins with the node count as a 32-bit integer.
  EXPECT_EQ(first, 3);
  // The three deformer lists close the file, all empty.
  EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string(12, '\0'));
}

TEST_F(cModelFileTest, ColoursAndTheTintFollowTheirRules) {
  // Colour rows are red, green, blue, alpha, while the vertex holds ARGB. The last row keeps the
  // low byte of each number: 511 becomes 255 and 256 becomes 0, so it ends up magenta and, no
  // longer being white, does not take the tint.
  PutModelFile("paint.z3dt", CrLf({"*MESH m", "*VERTICES 4", "0 0 0", "1 0 0", "0 1 0", "1 1 0", "*VERTEXCOLORS",
                                   "0 0 0 0", "255 0 0 255", "255 255 255 128", "511 256 255 255",
                                   "*INDICES 2", "0 1 2", "1 3 2"}));
  cAnimatedObject* object = Load("paint", 1.0f, 0xFF00FF00u);
  const std::vector<cLitVertex> v = VerticesOf(object->GetFirstSkin());
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].color, 0xFF00FF00u);  // four zeros are opaque white, which takes the tint
  EXPECT_EQ(v[1].color, 0xFFFF0000u);  // opaque red keeps its colour
  EXPECT_EQ(v[2].color, 0x8000FF00u);  // white keeps its alpha under the tint
  EXPECT_EQ(v[3].color, 0xFFFF00FFu);  // each channel is its low 8 bits
}

// Each case is a whole text file with a check on the object loaded from it. The cases share one
// file name and one console capture.
TEST_F(cModelFileTest, NodeRulesOfTheTextForm) {
  // Entered under its bare name, which is what the first case must arrive at from a path with
  // folder and extension.
  cResourceManager::Instance()->CreateTexture("abc", 4, 4, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  struct Case {
    const char* what;
    std::string text;
    std::function<void(cAnimatedObject*)> check;
  };
  const std::string triangle = "*VERTICES 3\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n*INDICES 1\r\n0 1 2\r\n";
  const Case cases[] = {
      {"a texture path loses its folder and extension",
       "*MESH m\r\n" + triangle + "*TEXTURE Textures/abc.ztx\r\n",
       [](cAnimatedObject* o) {
         ASSERT_NE(o->GetFirstSkin()->GetTexture(0, 0), nullptr);
         EXPECT_EQ(o->GetFirstSkin()->GetTexture(0, 0)->GetName(), "abc");
       }},
      {"a path too short for a name gives no texture", "*MESH m\r\n" + triangle + "*TEXTURE Tex/a.ztx\r\n",
       [](cAnimatedObject* o) { EXPECT_EQ(o->GetFirstSkin()->GetTexture(0, 0), nullptr); }},
      {"90 degrees about x", CrLf({"*BONE b", "*NEUTRALPOS 1 2 3", "*NEUTRALROT 90 0 0"}),
       [](cAnimatedObject* o) {
         const cMatrix4& m = o->GetNode(0)->GetLocalMatrix();
         // The rows of the matrix are the images of the axes and row 3 is the translation, so row
         // 1 holds where y goes.
         EXPECT_NEAR(m.m[1][2], 1, 1e-6);  // y turns towards +z
         EXPECT_NEAR(m.m[2][1], -1, 1e-6);
         EXPECT_EQ(m.GetRow(3), cVector3(-1, 2, 3));  // x negated, kept by the rotation
       }},
      {"90 degrees about y turn the other way", CrLf({"*BONE b", "*NEUTRALROT 0 90 0"}),
       [](cAnimatedObject* o) {
         const cMatrix4& m = o->GetNode(0)->GetLocalMatrix();
         // Negating x mirrors the model. A mirror along x reverses the sense of turns about y but
         // leaves turns about x as they were, hence the difference from the case above.
         EXPECT_NEAR(m.m[0][2], 1, 1e-6);  // x turns towards +z: -90 degrees about y
         EXPECT_NEAR(m.m[2][0], -1, 1e-6);
       }},
      {"Scene_Root is the object", CrLf({"*BONE a", "*PARENT Scene_Root", "*BONE b", "*PARENT a"}),
       [](cAnimatedObject* o) {
         EXPECT_EQ(o->GetNode(0)->GetParent(), o);
         EXPECT_EQ(o->GetNode(1)->GetParent(), o->GetNode(0));
         EXPECT_EQ(Count("Cannot find parent"), 0);
       }},
      {"a missing parent is logged and the node hangs under the object",
       CrLf({"*BONE a", "*PARENT nobody"}),
       [](cAnimatedObject* o) {
         EXPECT_EQ(Count("Cannot find parent 'nobody' of 'a'."), 1);
         EXPECT_EQ(o->GetNode(0)->GetParent(), o);
       }},
      {"a node cannot be its own parent or its child's",
       CrLf({"*BONE a", "*PARENT b", "*BONE b", "*PARENT a", "*BONE c", "*PARENT c"}),
       [](cAnimatedObject* o) {
         // Links are made in node order and the first one stands. a goes under b, though b comes
         // later in the text; b under a would then close a circle and is refused, as is c under
         // itself. The two refusals are logged, and both nodes fall back to the object.
         EXPECT_EQ(o->GetNode(0)->GetParent(), o->GetNode(1));
         EXPECT_EQ(o->GetNode(1)->GetParent(), o);
         EXPECT_EQ(o->GetNode(2)->GetParent(), o);
         EXPECT_EQ(Count("Cannot find parent"), 2);
       }},
      {"a missing deformer is logged and its weights dropped",
       "*MESH m\r\n" + triangle + "*DEFORMERS\r\nghost\r\n*WEIGHTS\r\n1\r\n",
       [](cAnimatedObject* o) {
         EXPECT_EQ(Count("Cannot find deformer 'ghost' of 'm'."), 1);
         EXPECT_EQ(Count("Warning! Weight assigned to null!"), 1);
         // With its one deformer dropped the skin has no weights left and loads as a rigid mesh.
         EXPECT_FALSE(o->GetFirstSkin()->IsSkinned());
       }},
      {"rows past their counts are ignored, and said so once",
       "*MESH m\r\n" + triangle + "9 9 9\r\n*UVS\r\n0 0\r\n0 0\r\n0 0\r\n0 0\r\n",
       [](cAnimatedObject* o) {
         EXPECT_EQ(o->GetFirstSkin()->GetVertexCount(), 3);
         // Both the extra index row and the fourth row of *UVS are too many for one triangle and
         // three vertices, but a single line reports them.
         EXPECT_EQ(Count("Rows past their counts"), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Count looks through the captured lines, so lines from the previous case would spoil the
    // exact counts.
    ConsoleCapture::Lines().clear();
    // The binary written by the previous case is still there. The text must win over it, or each
    // check would see the earlier model.
    PutModelFile("rule.z3dt", c.text);
    cAnimatedObject* object = Load("rule");
    ASSERT_GT(object->GetNodeCount(), 0);
    c.check(object);
    // Conversion counts as complete even when parents, deformers or rows were dropped with a
    // message, so the text goes in these cases too.
    EXPECT_FALSE(ModelFileExists("rule.z3dt"));
  }
}

// Loads the same model twice, first from text at scale 2 and then from the binary that load wrote.
// If the scale had gone into the file, the second object would come out as large as the first.
TEST_F(cModelFileTest, SubFoldersNameTheObjectAndScaleIsAppliedAfterTheBinaryIsWritten) {
  PutFixture("props/break_brick_00");
  cAnimatedObject* twice = Load("props/break_brick_00", 2.0f);
  // The folder separator becomes a dot in the object's name, while the file stays in its
  // sub-folder.
  EXPECT_EQ(twice->GetName(), "props.break_brick_00");
  EXPECT_TRUE(ModelFileExists("props/break_brick_00.z3d"));
  cAnimatedObject* once = Load("props/break_brick_00", 1.0f);  // from the binary: unscaled data
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(twice->GetNode(i)->GetLocalMatrix().GetRow(3), once->GetNode(i)->GetLocalMatrix().GetRow(3) * 2.0f);
  }
  cSkin* a = twice->GetFirstSkin();
  cSkin* b = once->GetFirstSkin();
  const std::vector<cLitVertex> va = VerticesOf(a), vb = VerticesOf(b);
  ASSERT_EQ(va.size(), 6u);
  for (size_t i = 0; i < va.size(); ++i) {
    EXPECT_NEAR(va[i].z, 2 * vb[i].z, 1e-5) << i;
    // Weight records carry positions of their own, separate from the vertices, so the scale has to
    // reach them as well.
    EXPECT_EQ(a->GetWeightRecord(static_cast<int32_t>(i)).position,
              b->GetWeightRecord(static_cast<int32_t>(i)).position * 2.0f);
  }
}

// The text is the sole source until a binary has been written, so each failure must leave it byte
// for byte as it was. Cases that fail while reading end with an empty object; those that fail
// while writing keep the nodes already read, 3 and 1 in the table.
TEST_F(cModelFileTest, AConversionThatCannotCompleteKeepsTheText) {
  struct Case {
    const char* what;
    std::string text;
    bool readOnlyBinary;
    const char* warning;
    int nodes;
  };
  const std::string fixture = animtest::ReadFixture("scene/twobones.z3dt");
  std::string lineFeeds = fixture;
  // Drops the carriage return of each line end and searches again, until no pair is left.
  for (size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;) lineFeeds.erase(at, 1);
  std::string manyClusters = "*MESH m\r\n*VERTICES 3\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n*INDICES 1\r\n0 1 2\r\n";
  // Writes exactly kMaxClusters named clusters, which is already refused: a mesh must have fewer
  // named ones than that.
  for (int c = 0; c < cModelFile::kMaxClusters; ++c) manyClusters += "*CLUSTER c" + std::to_string(c) + "\r\n0\r\n";
  const Case cases[] = {
      {"the binary file is read-only", fixture, true, "Cannot convert model 'keep'.", 3},
      {"lines end in LF alone", lineFeeds, false, "Cannot read model 'keep'.", 0},
      {"the text gives no node", CrLf({"1 2 3", "*VERTICES 3"}), false, "Cannot convert model 'keep'.", 0},
      {"a name does not fit the binary form", "*BONE " + std::string(128, 'n') + "\r\n", false,
       "Cannot convert model 'keep'.", 1},
      {"an index past the vertices", CrLf({"*MESH m", "*VERTICES 2", "0 0 0", "1 0 0", "*INDICES 1", "0 1 2"}), false,
       "Cannot read model 'keep'.", 0},
      {"more than 32 clusters", manyClusters, false, "Cannot read model 'keep'.", 0},
      {"more vertices than 16-bit indices reach", CrLf({"*BONE b", "*MESH m", "*VERTICES 65537"}), false,
       "Cannot read model 'keep'.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleCapture::Lines().clear();
    // A refused conversion leaves its text behind, and the first case a binary too; the folder is
    // emptied so that no case finds files of another.
    std::filesystem::remove_all(std::filesystem::current_path() / "Data" / "Models");
    PutModelFile("keep.z3dt", c.text);
    if (c.readOnlyBinary) {
      // The contents only need to be recognizable: the file must still read "old" after the
      // conversion failed to replace it.
      PutModelFile("keep.z3d", "old");
      MakeReadOnly("keep.z3d");
    }
    cAnimatedObject* object = Load("keep");
    EXPECT_EQ(Count(c.warning), 1);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(object->GetNodeCount(), c.nodes);
    // One of the fixture's three nodes hangs under another, so the object has two direct children.
    // In the other cases each node is a direct child.
    EXPECT_EQ(object->GetChildCount(), c.nodes == 3 ? 2 : c.nodes);
    EXPECT_EQ(ReadModelFile("keep.z3dt"), c.text);
    // No partly written binary may stay behind, since a later load could take it for the model.
    EXPECT_EQ(ModelFileExists("keep.z3d"), c.readOnlyBinary);
    if (c.readOnlyBinary) {
      EXPECT_EQ(ReadModelFile("keep.z3d"), "old");
    }
  }
}

// Where the fields of the fixture's binary form lie, from its counts (names of 5, 5 and 3
// characters; the third node's skin of 6 vertices, two sub-meshes of 6 indices, weights).
constexpr size_t MatrixAt(size_t node, size_t nameLength) { return node + 4 + nameLength; }
// The matrix is 16 floats, 64 bytes; the parent's index follows it, and the mesh flag 4 bytes
// after that.
constexpr size_t ParentAt(size_t node, size_t nameLength) { return MatrixAt(node, nameLength) + 64; }

// The fixture's binary with the byte offset of each field that a test damages. The offsets hold
// for this one model alone: other names, vertex counts or sub-meshes would move them, so a change
// to the fixture or to the form has to be followed here.
struct FixtureBinary {
  std::string bytes;
  // A node without a mesh takes 4 + 5 + 64 + 8 = 81 bytes with a name of 5 characters, so the
  // nodes start at 4, 85 and 166.
  static constexpr size_t kNode0 = 4, kNode1 = kNode0 + 4 + 5 + 64 + 8, kNode2 = kNode1 + 4 + 5 + 64 + 8;
  static constexpr size_t kVertexCount = ParentAt(kNode2, 3) + 8;
  static constexpr size_t kVertices = kVertexCount + 4;
  // Six vertices of 36 bytes each lie between.
  static constexpr size_t kSubMeshCount = kVertices + 6 * 36;
  static constexpr size_t kIndexCount = kSubMeshCount + 4;
  static constexpr size_t kIndices = kIndexCount + 4;
  // Six 16-bit indices take 12 bytes.
  static constexpr size_t kName = kIndices + 12;
  static constexpr size_t kSubMesh1 = kName + 256;
  static constexpr size_t kHasWeights = kSubMesh1 + 4 + 12 + 256;
  static constexpr size_t kWeights = kHasWeights + 4;
  static constexpr size_t kDeformers = kWeights + 6 * 56;  // node 0's count
  // Three deformer counts, one per node, then the two deformer indices of the third node. Only
  // that node lists any, so its indices start 12 bytes after kDeformers. The whole file is 1373
  // bytes.
  static constexpr size_t kEnd = kDeformers + 12 + 8;

  // Copied bytewise because names of odd length leave later fields unaligned; node 1 starts at
  // offset 85.
  void Int(size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }
  void Float(size_t at, float v) { std::memcpy(&bytes[at], &v, 4); }
};

TEST_F(cModelFileTest, DamagedBinariesAreRefusedWholeWithOneWarning) {
  PutFixture("twobones");
  Load("twobones");
  FixtureBinary good{ReadModelFile("twobones.z3d")};
  // Guards the offsets: if the form grew or shrank, the damage below would land in the wrong
  // fields and the cases would prove nothing.
  ASSERT_EQ(good.bytes.size(), FixtureBinary::kEnd);
  using F = FixtureBinary;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int32_t huge = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    std::function<void(F&)> damage;
  };
  // Each case changes one field of a good file. The cycle needs one change because node 1 already
  // hangs under node 0. The bad index puts 6 into the low byte of the second index, one past the
  // vertices 0 to 5. In a weight record the first slot's deformer lies at 24 and its weight at 28.
  const Case cases[] = {
      {"node count -1", [](F& f) { f.Int(0, -1); }},
      {"node count 2^31 - 1", [&](F& f) { f.Int(0, huge); }},
      {"name length 128", [](F& f) { f.Int(F::kNode0, 128); }},
      {"name length -1", [](F& f) { f.Int(F::kNode0, -1); }},
      {"own parent", [](F& f) { f.Int(ParentAt(F::kNode1, 5), 1); }},
      {"parents in a cycle", [](F& f) { f.Int(ParentAt(F::kNode0, 5), 1); }},
      {"parent past the nodes", [](F& f) { f.Int(ParentAt(F::kNode2, 3), 3); }},
      {"mesh flag 2", [](F& f) { f.Int(ParentAt(F::kNode0, 5) + 4, 2); }},
      {"vertex count -1", [](F& f) { f.Int(F::kVertexCount, -1); }},
      {"vertex count 2^31 - 1", [&](F& f) { f.Int(F::kVertexCount, huge); }},
      {"sub-mesh count 33", [](F& f) { f.Int(F::kSubMeshCount, 33); }},
      {"sub-mesh count -1", [](F& f) { f.Int(F::kSubMeshCount, -1); }},
      {"index count not whole triangles", [](F& f) { f.Int(F::kIndexCount, 5); }},
      {"index count 2^31 - 1", [&](F& f) { f.Int(F::kIndexCount, huge); }},
      {"an index equal to the vertex count", [](F& f) { f.bytes[F::kIndices + 2] = 6; }},
      {"a name field without NUL", [](F& f) { f.bytes.replace(F::kName, 128, std::string(128, 'a')); }},
      {"NaN in a matrix", [&](F& f) { f.Float(MatrixAt(F::kNode1, 5), nan); }},
      {"NaN in a vertex", [&](F& f) { f.Float(F::kVertices + 36 + 4, nan); }},
      {"infinity in a weight", [&](F& f) { f.Float(F::kWeights + 28, std::numeric_limits<float>::infinity()); }},
      {"weights flag 2", [](F& f) { f.Int(F::kHasWeights, 2); }},
      {"a slot's deformer past the skin's two", [](F& f) { f.Int(F::kWeights + 24, 2); }},
      {"deformer count -1", [](F& f) { f.Int(F::kDeformers, -1); }},
      {"a deformer past the nodes", [](F& f) { f.Int(F::kDeformers + 12, 3); }},
  };
  cAnimatedObject* object = NewObject();
  auto expectRefused = [&](const std::string& bytes, const std::string& what) {
    PutModelFile("bad.z3d", bytes);
    ConsoleCapture::Lines().clear();
    // The one object serves for all the files; emptied first, it can only hold nodes that the
    // refused file left in it.
    object->Clear();
    object->LoadModel(1.0f, 0xFFFFFFFFu, "bad");
    EXPECT_EQ(Count("Cannot read model 'bad'."), 1) << what;
    EXPECT_EQ(Warnings(), 1) << what;
    EXPECT_EQ(object->GetNodeCount(), 0) << what;
    EXPECT_EQ(object->GetChildCount(), 0) << what;
  };
  for (const Case& c : cases) {
    // Works on a copy, as the undamaged bytes are needed for the next case and for the cuts below.
    F damaged = good;
    c.damage(damaged);
    expectRefused(damaged.bytes, c.what);
  }
  // Tries each shorter length from 0 to 1372 bytes, so a cut on the border between two fields or
  // nodes is covered as well as one inside a field.
  for (size_t cut = 0; cut < good.bytes.size(); ++cut) expectRefused(good.bytes.substr(0, cut), "cut at " + std::to_string(cut));

  // Sound files that look odd: a child before its parent, and bytes after the end.
  F forward = good;
  // Swaps the two bones: node 0 now hangs under node 1, and node 1 under the object, which -1
  // stands for. Both changes are needed, since the first alone is the cycle refused above.
  forward.Int(ParentAt(F::kNode0, 5), 1);
  forward.Int(ParentAt(F::kNode1, 5), -1);
  PutModelFile("odd.z3d", forward.bytes + "trailing");
  ConsoleCapture::Lines().clear();
  cAnimatedObject* odd = Load("odd");
  EXPECT_EQ(Warnings(), 0);
  ASSERT_EQ(odd->GetNodeCount(), 3);
  EXPECT_EQ(odd->GetNode(0)->GetParent(), odd->GetNode(1));
  EXPECT_EQ(odd->GetNode(1)->GetParent(), odd);
}

}  // namespace
