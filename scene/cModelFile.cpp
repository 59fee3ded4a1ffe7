/*
 * Reads skinned node hierarchies into an animated object, from line-based text or from a binary
 * image, and writes that image. The text is read twice: the first pass creates nodes and mesh
 * geometry, the second links parents, materials, deformers and weights, which may name nodes that
 * come later. The image is first parsed into a table of offsets; then the nodes are built, and
 * deformers and parents are linked by node index. A refused read deletes the nodes it added. Both
 * rely on nodes being added in file order.
 */
#include "scene/cModelFile.h"

#include <cstring>

#include "core/cCommand.h"
#include "platform/gpu.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/FileImage.h"
#include "scene/ModelVertices.h"
#include "scene/cAnimatedObject.h"
#include "scene/cSkin.h"

namespace {

using fileimage::Cursor;

const char kMeshMaterial[] = "SYSTEM/blendedlighted";
const char kSceneRoot[] = "Scene_Root";
// A "*TEXTURE" path is a 9-character folder ("Textures/"), the name, and a 4-character extension.
constexpr int32_t kTexturePrefix = 9;
constexpr int32_t kTextureSuffix = 4;
// Key of a node in its parent's key order: plain bones before mesh nodes.
constexpr int32_t kBoneKey = 1;
constexpr int32_t kMeshKey = 0;

// Degrees x 2 x pi x (1/360 as 0.0027777778), in that order.
inline float Radians(float degrees) { return degrees * 2.0f * kPi * 0.0027777778f; }

// Null for a plain bone. Only the first model is looked at, so a skin has to be added before any
// other model.
cSkin* SkinOf(const cBone* node) {
  return node->GetModelCount() > 0 ? dynamic_cast<cSkin*>(node->GetModel(0)) : nullptr;
}

// The file's x axis points the other way.
cVector3 FileVector(const cCommand& c) {
  return {-c.GetArgument(0)->GetFloat(), c.GetArgument(1)->GetFloat(), c.GetArgument(2)->GetFloat()};
}

// The name part of a "*TEXTURE" path; empty when the path is too short to hold one.
cString TextureName(const cString& path) {
  // "Textures/wall.dds" has 17 characters: 17 - 9 - 4 = 4 of them, from offset 9 on, give "wall".
  const int32_t n = path.GetLength() - kTexturePrefix - kTextureSuffix;
  return n > 0 ? path.Mid(kTexturePrefix, n) : cString();
}

void PutTexture(cSkin* skin, int32_t subMesh, const cString& name) {
  cResourceManager* manager = cResourceManager::Instance();
  if (!manager || name.IsEmpty()) return;
  if (cTexture* texture = manager->GetTexture(name, true)) skin->SetTexture(subMesh, texture, 0);
}

void OrderChildren(cAnimatedObject& object) {
  object.GetChildren().EnableOrder();
  object.SortChildrenByKey();
}

// ---------------------------------------------------------------------------------------------
// Text form

class TextReader {
 public:
  // The same reader runs Pass1 and then Pass2 over the same bytes. Between lines it holds the
  // node, the skin and the section that the next data row belongs to. nodes is the object's own
  // list, so it fills up as Pass1 adds nodes.
  TextReader(cAnimatedObject& object, cArray<cBone*>& nodes) : object_(object), nodes_(nodes) {}

  bool Pass1(const uint8_t* data, int32_t size);
  void Pass2(const uint8_t* data, int32_t size);

 private:
  // Pass1 fills the sections up to kCluster, Pass2 the last two, whose rows need every node to
  // exist.
  enum Section { kNone, kVertices, kTriangles, kNormals, kColours, kUVs, kCluster, kDeformers, kWeights };

  void Pass1Line(const cCommand& c, const cString& word);
  void Pass1Row(const cCommand& c);
  bool FinishMesh();
  void Pass2Line(const cCommand& c, const cString& word);
  void SetParent(const cString& parentName);
  void Ignored() {
    if (ignoredLogged_) return;
    ignoredLogged_ = true;
    object_.Log("Cannot use every row of model '" + object_.GetName() +
                    "'. Rows past their counts and values out of range are ignored.",
                3);
  }
  // Only raises the flag: the caller returns and the loop in Pass1 stops before the next line.
  void Refuse() { refused_ = true; }
  static bool IsNodeKeyword(const cString& word) {
    return word == "*BONE" || word == "*MODEL" || word == "*ROOT" || word == "*MESH";
  }
  void StartSection(Section s) {
    section_ = s;
    row_ = 0;
  }

  cAnimatedObject& object_;
  cArray<cBone*>& nodes_;
  cBone* node_ = nullptr;
  cSkin* skin_ = nullptr;
  int32_t nodeOrdinal_ = -1;  // pass 2: the node the last node keyword stands for
  Section section_ = kNone;
  int32_t row_ = 0;
  // The mesh being read.
  int32_t vertexCount_ = 0;
  bool hasTriangles_ = false;
  int32_t triangleCount_ = 0;
  int32_t cluster_ = 0;
  cString clusterNames_[cModelFile::kMaxClusters];
  cString textureNames_[cModelFile::kMaxClusters];
  cArray<int32_t> indices_;  // three per triangle, already in the model's winding
  cArray<uint8_t> clusterOf_;  // per index slot
  int32_t bytesLeft_ = 0;
  bool ignoredLogged_ = false;
  bool refused_ = false;
};

bool TextReader::Pass1(const uint8_t* data, int32_t size) {
  indices_.grow = 4096;
  clusterOf_.grow = 4096;
  fileimage::Lines lines(data, size);
  cCommand command;
  cString line;
  while (!refused_ && lines.Next(line)) {
    bytesLeft_ = lines.Left();
    // A line without a keyword becomes a data row, "1 2 3" turning into "*DATA 1 2 3", so one
    // command parser serves both kinds. An empty line becomes a row too and takes up a row number.
    if (line.IsEmpty() || line[0] != '*') line = "*DATA " + line;
    command.Set(false, cString(), 0, line);
    Pass1Line(command, command.GetWord());
  }
  // A mesh is finished by the next node keyword; the last one has none after it.
  if (!refused_ && skin_) FinishMesh();
  return !refused_;
}

void TextReader::Pass1Line(const cCommand& c, const cString& word) {
  // Has to run before node_ changes, because FinishMesh registers the material properties on the
  // mesh's own node.
  if (skin_ && IsNodeKeyword(word) && !FinishMesh()) return;
  if (IsNodeKeyword(word)) {
    cBone* bone = new cBone();
    if (!bone) return Refuse();
    skin_ = nullptr;
    if (word == "*MESH") {
      skin_ = new cSkin();
      if (!skin_) {
        delete bone;
        return Refuse();
      }
      // The bone takes the skin at once, so the failure path below only deletes the bone.
      bone->AddModel(skin_);
      vertexCount_ = 0;
      hasTriangles_ = false;
      triangleCount_ = 0;
      cluster_ = 0;
      for (int32_t i = 0; i < cModelFile::kMaxClusters; ++i) clusterNames_[i] = textureNames_[i] = "";
      indices_.SetSize(0);
      clusterOf_.SetSize(0);
    }
    bone->SetName(c.GetArgument(0)->Text());
    if (!object_.AddNode(bone)) {
      delete bone;
      skin_ = nullptr;
      return Refuse();
    }
    node_ = bone;
    section_ = kNone;
    return;
  }
  if (!node_) return;
  if (skin_) {
    if (word == "*VERTICES") {
      StartSection(kVertices);
      int32_t n = TruncToInt(c.GetArgument(0)->GetFloat());
      if (n < 0) {
        Ignored();
        n = 0;
      }
      // Too many vertices refuse the whole file, whereas a negative count is only logged and taken
      // as none.
      if (n > cModelFile::kMaxVertices) return Refuse();
      if (skin_->GetVertexCapacity() < n * cModelFile::kVertexBytes) skin_->ReserveVertices(n);
      skin_->SetVertexCount(n, false);
      skin_->LockVertices();
      // The vertices stay locked until FinishMesh. If they cannot be locked the count is 0 and
      // every vertex row is ignored.
      vertexCount_ = skin_->GetVertexData() ? skin_->GetVertexCount() : 0;
    } else if (word == "*INDICES") {
      StartSection(kTriangles);
      int32_t n = TruncToInt(c.GetArgument(0)->GetFloat());
      // Every row takes at least a line end: a count the rest of the file cannot hold is cut.
      if (n < 0 || n > bytesLeft_ / 2) {
        Ignored();
        // With 100 bytes left a count of 500 becomes 50.
        n = n < 0 ? 0 : bytesLeft_ / 2;
      }
      if (!indices_.SetSize(3 * n) || !clusterOf_.SetSize(3 * n)) return Refuse();
      if (n > 0) {
        // Triangles whose rows are missing stay 0, 0, 0 in cluster 0 and so cover no area.
        std::memset(indices_.items, 0, static_cast<std::size_t>(3 * n) * sizeof(int32_t));
        std::memset(clusterOf_.items, 0, static_cast<std::size_t>(3 * n));
      }
      triangleCount_ = n;
      hasTriangles_ = true;
      // Back to cluster 0, so *INDICES has to come before the clusters of its mesh.
      cluster_ = 0;
    } else if (word == "*NORMALS") {
      StartSection(kNormals);
    } else if (word == "*VERTEXCOLORS") {
      StartSection(kColours);
    } else if (word == "*UVS") {
      StartSection(kUVs);
    } else if (word == "*CLUSTER") {
      // Cluster 0 holds the triangles that no *CLUSTER names; the first *CLUSTER is number 1. The
      // limit guards the name arrays, and the number also has to fit the 8 bits of clusterOf_.
      if (cluster_ + 1 >= cModelFile::kMaxClusters) return Refuse();
      cluster_ += 1;
      clusterNames_[cluster_] = c.GetArgument(0)->Text();
      StartSection(kCluster);
    } else if (word == "*TEXTURE") {
      // Goes to the cluster read last, or to cluster 0 before the first *CLUSTER. The section is
      // left as it is, so rows may go on after this line.
      textureNames_[cluster_] = TextureName(c.GetArgument(0)->Text());
    } else if (word != "*DATA") {
      // Another keyword ends the section, so its rows are not taken for the old one's.
      section_ = kNone;
    }
  }
  if (word == "*NEUTRALPOS") {
    node_->GetLocalMatrix().SetTranslation(FileVector(c));
  } else if (word == "*NEUTRALROT") {
    // Mirroring x keeps the turn about x and reverses those about y and z: 10, 20, 30 degrees in
    // the file become 10, -20, -30.
    cMatrix4::SetRotationEuler(node_->GetLocalMatrix(), Radians(c.GetArgument(0)->GetFloat()),
                               -Radians(c.GetArgument(1)->GetFloat()),
                               -Radians(c.GetArgument(2)->GetFloat()));
  } else if (section_ != kNone && word == "*DATA") {
    if (skin_) Pass1Row(c);
    row_ += 1;
  }
}

void TextReader::Pass1Row(const cCommand& c) {
  // Row r describes vertex r or triangle r, except in a cluster, where the row names its triangle.
  // Normals, colours and texture coordinates are checked against vertexCount_, so they have to
  // follow *VERTICES.
  const int32_t r = row_;
  auto* v = reinterpret_cast<cLitVertex*>(skin_->GetVertexData());
  switch (section_) {
    case kVertices: {
      if (r >= vertexCount_ || !v) return Ignored();
      const cVector3 p = FileVector(c);
      v[r].x = p.x;
      v[r].y = p.y;
      v[r].z = p.z;
      v[r].color = 0xFFFFFFFFu;
      // One bind-pose record per vertex row; a second vertex section rewrites the first ones.
      while (skin_->GetWeightRecordCount() < r) {
        if (skin_->AddWeightRecord(cVector3()) < 0) return;
      }
      if (skin_->GetWeightRecordCount() == r) {
        skin_->AddWeightRecord(p);
      } else {
        skin_->GetWeightRecords()[r].position = p;
      }
      return;
    }
    case kTriangles: {
      if (r >= triangleCount_) return Ignored();
      // The file winds the other way (its x axis is mirrored): b and c change places.
      indices_[3 * r] = TruncToInt(c.GetArgument(0)->GetFloat());
      // The row 4 5 6 is stored as 4, 6, 5.
      indices_[3 * r + 1] = TruncToInt(c.GetArgument(2)->GetFloat());
      indices_[3 * r + 2] = TruncToInt(c.GetArgument(1)->GetFloat());
      return;
    }
    case kNormals: {
      if (r >= vertexCount_ || !v) return Ignored();
      const cVector3 n = FileVector(c);
      v[r].nx = n.x;
      v[r].ny = n.y;
      v[r].nz = n.z;
      skin_->SetBindNormal(r, n);
      return;
    }
    case kColours: {
      if (r >= vertexCount_ || !v) return Ignored();
      auto channel = [&](int32_t i) {
        return static_cast<uint32_t>(TruncToInt(c.GetArgument(i)->GetFloat())) & 0xFFu;
      };
      // The file gives red, green, blue, alpha: 255 128 0 255 becomes 0xFFFF8000. A row of four
      // zeros becomes white.
      const ARGB colour = (channel(3) << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
      v[r].color = colour != 0 ? colour : 0xFFFFFFFFu;
      return;
    }
    case kUVs: {
      if (r >= vertexCount_ || !v) return Ignored();
      v[r].u = c.GetArgument(0)->GetFloat();
      // The file's v runs the other way: 0.25 becomes 0.75.
      v[r].v = 1.0f - c.GetArgument(1)->GetFloat();
      return;
    }
    case kCluster: {
      const int32_t t = TruncToInt(c.GetArgument(0)->GetFloat());
      if (t < 0 || t >= triangleCount_) return Ignored();
      // All three slots take the cluster; a triangle listed twice goes to the later one.
      for (int32_t k = 0; k < 3; ++k) clusterOf_[3 * t + k] = static_cast<uint8_t>(cluster_);
      return;
    }
    default:
      return;
  }
}

bool TextReader::FinishMesh() {
  // skin_ is cleared first, so that a mesh is finished only once, whatever happens below.
  cSkin* skin = skin_;
  skin_ = nullptr;
  skin->UnlockVertices();
  // The weight records are the bind pose of exactly the vertices there are.
  if (!skin->SetWeightRecordCount(vertexCount_)) {
    Refuse();
    return false;
  }
  if (hasTriangles_) {
    const int32_t slots = 3 * triangleCount_;
    for (int32_t i = 0; i < slots; ++i) {
      // One bad index refuses the file. The zero-filled triangles are checked as well, so a mesh
      // with triangles but no vertices is refused too.
      if (indices_[i] < 0 || indices_[i] >= vertexCount_) {
        Refuse();
        return false;
      }
    }
    // c runs over clusters, k over sub-meshes. An empty cluster does not advance k, so the next
    // cluster takes over its sub-mesh: with cluster 0 empty and 6 indices in cluster 1, sub-mesh 0
    // ends up with cluster 1. If the last cluster is empty, a sub-mesh without indices remains.
    int32_t k = 0;
    for (int32_t c = 0; c <= cluster_; ++c) {
      int32_t n = 0;
      for (int32_t i = 0; i < slots; ++i) n += clusterOf_[i] == c;
      skin->SetIndexCount(k, n, true);
      skin->LockIndices(k);
      if (auto* out = reinterpret_cast<uint16_t*>(skin->GetIndexData(k))) {
        // Fewer than n when the index storage could not grow; the copy stops there.
        const int32_t room = skin->GetIndexCount(k);
        for (int32_t i = 0, j = 0; i < slots && j < room; ++i) {
          if (clusterOf_[i] == c) out[j++] = static_cast<uint16_t>(indices_[i]);
        }
      }
      skin->UnlockIndices(k);
      skin->SetSubMeshName(k, clusterNames_[c]);
      PutTexture(skin, k, textureNames_[c]);
      if (n > 0) ++k;
    }
  }
  node_->RegisterMaterialProperties();
  return true;
}

void TextReader::Pass2(const uint8_t* data, int32_t size) {
  fileimage::Lines lines(data, size);
  cCommand command;
  cString line;
  node_ = nullptr;
  skin_ = nullptr;
  section_ = kNone;
  nodeOrdinal_ = -1;
  while (lines.Next(line)) {
    if (line.IsEmpty() || line[0] != '*') line = "*DATA " + line;
    command.Set(false, cString(), 0, line);
    Pass2Line(command, command.GetWord());
  }
  // A node whose parent is missing still belongs to the object: it hangs under it.
  for (cBone* node : nodes_) {
    if (node->GetParent()) continue;
    node->SetKey(SkinOf(node) ? kMeshKey : kBoneKey);
    node->AttachToParent(&object_);
  }
  // A mesh node is saved (its material properties go into saves), so its ancestors are too, as
  // when a model is added to a node that has its parent already.
  for (cBone* node : nodes_) {
    if (SkinOf(node)) node->MarkParentsPersistent();
  }
  OrderChildren(object_);
}

void TextReader::Pass2Line(const cCommand& c, const cString& word) {
  if (IsNodeKeyword(word)) {
    // The passes see the same lines: the k-th node line names the k-th node of the list, also
    // when two nodes share a name.
    nodeOrdinal_ += 1;
    // Counts from the start of the list, so the object has to be without nodes when the text is
    // read.
    node_ = nodeOrdinal_ < nodes_.GetCount() ? nodes_[nodeOrdinal_] : nullptr;
    skin_ = nullptr;
    section_ = kNone;
    if (node_ && word == "*MESH") {
      skin_ = SkinOf(node_);
      // Pass1 has made the sub-meshes by now; SetMaterialNameAll reaches only those that exist.
      if (skin_) skin_->SetMaterialNameAll(kMeshMaterial);
    }
    return;
  }
  if (!node_) return;
  if (word == "*PARENT") {
    // Handled before the skin test, because plain bones have parents too. The key is set before
    // the node is attached.
    node_->SetKey(skin_ ? kMeshKey : kBoneKey);
    SetParent(c.GetArgument(0)->Text());
    return;
  }
  if (!skin_) return;
  if (word == "*DEFORMERS") {
    StartSection(kDeformers);
  } else if (word == "*WEIGHTS") {
    StartSection(kWeights);
  } else if (word != "*DATA") {
    section_ = kNone;
  } else if (section_ == kDeformers) {
    const cString& boneName = c.GetArgument(0)->Text();
    cBone* bone = object_.FindNode(boneName);
    if (bone) {
      skin_->SetSkinned();
    } else {
      object_.Log("Cannot find deformer '" + boneName + "' of '" + node_->GetName() + "'.", 3);
    }
    // A missing bone is added as null, so that the weight columns keep their places: column k of a
    // *WEIGHTS row belongs to deformer k. The skin counts as skinned once one bone is found.
    skin_->AddDeformer(bone);
    row_ += 1;
  } else if (section_ == kWeights) {
    const int32_t v = row_;
    row_ += 1;
    if (v >= skin_->GetWeightRecordCount()) return Ignored();
    // With deformers A and B the row 0.25 0.75 gives A a quarter and B three quarters. The
    // deformers therefore have to come before the weights.
    for (int32_t k = 0; k < skin_->GetDeformerCount(); ++k) {
      skin_->SetWeight(v, skin_->GetDeformer(k), c.GetArgument(k)->GetFloat());
    }
  }
}

void TextReader::SetParent(const cString& parentName) {
  if (parentName == kSceneRoot) {
    node_->AttachToParent(&object_);
    return;
  }
  cBone* parent = object_.FindNode(parentName);
  // A node cannot hang below itself.
  if (!parent || parent == node_ || node_->IsAncestorOf(parent)) {
    object_.Log("Cannot find parent '" + parentName + "' of '" + node_->GetName() + "'.", 3);
    // Detached here, the node is hung under the object at the end of Pass2.
    if (node_->GetParent()) node_->GetParent()->RemoveChild(node_);
    return;
  }
  node_->AttachToParent(parent);
}

// ---------------------------------------------------------------------------------------------
// Binary form

// Where the parts of one node record lie in the image (offsets; -1 for parts it lacks).
struct NodeLayout {
  int32_t name;
  int32_t nameLength;
  int32_t matrix;
  int32_t parent;
  int32_t vertices;
  int32_t vertexCount;
  int32_t subMeshes;
  int32_t subMeshCount;
  int32_t weights;
  int32_t deformers;
  int32_t deformerCount;
};

// nameLength, matrix, parentIndex, hasMesh, and the node's deformer count.
constexpr int64_t kMinNodeBytes = 4 + 64 + 4 + 4 + 4;
// An index count and two 128-byte fields, 260 bytes without the indices; 2600 bytes left hold at
// most 10 sub-meshes.
constexpr int64_t kSubMeshFixedBytes = 4 + 2 * cModelFile::kNameField;

bool HasNul(const uint8_t* field, int32_t n) { return std::memchr(field, 0, static_cast<std::size_t>(n)) != nullptr; }

// The checks below run over whole blocks of the image, four 32-bit words (or eight 16-bit
// indices) at a time: a large model is mostly vertices, weights and indices.
typedef uint32_t Words __attribute__((vector_size(16)));
typedef uint16_t Halves __attribute__((vector_size(16)));
// A 32-bit float with all these bits set is infinite or not a number; 1.0 is 0x3F800000 and
// passes.
constexpr uint32_t kExponent = 0x7F800000u;

inline Words LoadWords(const uint8_t* p) {
  Words w;
  // Copied, because names of any length before the block can leave it unaligned.
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline bool AnyLane(Words w) { return (w[0] | w[1] | w[2] | w[3]) != 0; }

inline void StoreWords(uint8_t* to, Words w) { std::memcpy(to, &w, sizeof w); }

// Positions, normals and texture coordinates finite; the colour (word 6 of 9) may be anything.
// Four vertices are nine blocks of four words; the masks leave out the colour words. With to,
// the vertices are copied there on the way (to holds count vertices).
bool VerticesFinite(const uint8_t* p, int32_t count, uint8_t* to = nullptr) {
  Words masks[9];
  // Over four vertices the colours are words 6, 15, 24 and 33. Their mask is 0, so the masked word
  // can never equal the exponent bits.
  for (int32_t k = 0; k < 36; ++k) masks[k / 4][k % 4] = k % 9 == 6 ? 0u : kExponent;
  const Words exponent = {kExponent, kExponent, kExponent, kExponent};
  Words bad = {0, 0, 0, 0};
  int32_t i = 0;
  // 10 vertices take two rounds of four; the loop after this one checks the last 2 singly.
  for (; i + 4 <= count; i += 4, p += 4 * cModelFile::kVertexBytes) {
    for (int32_t k = 0; k < 9; ++k) {
      const Words w = LoadWords(p + 16 * k);
      bad |= (w & masks[k]) == exponent;
      if (to) StoreWords(to + 16 * k, w);
    }
    if (to) to += 4 * cModelFile::kVertexBytes;
  }
  uint32_t rest = 0;
  for (; i < count; ++i, p += cModelFile::kVertexBytes) {
    for (int32_t f = 0; f < 9; ++f) rest |= f != 6 && (fileimage::Bits(p + 4 * f) & kExponent) == kExponent;
    if (to) {
      std::memcpy(to, p, cModelFile::kVertexBytes);
      to += cModelFile::kVertexBytes;
    }
  }
  // The verdict comes only after the last vertex, so on false the bad values have already been
  // copied and the target has to be thrown away.
  return !AnyLane(bad) && rest == 0;
}

// Finite values, and every slot's deformer -1 or one of the skin's deformerCount. A record is 14
// words (6 floats, then 4 pairs of deformer and weight); two make seven blocks of four. With to,
// the records are copied there on the way.
bool WeightsSound(const uint8_t* p, int32_t count, int32_t deformerCount, uint8_t* to = nullptr) {
  Words floats[7], deformerLanes[7];
  for (int32_t k = 0; k < 28; ++k) {
    const int32_t word = k % 14;
    // Words 6, 8, 10 and 12 are deformers, the others floats.
    const bool deformer = word >= 6 && word % 2 == 0;
    floats[k / 4][k % 4] = deformer ? 0u : kExponent;
    deformerLanes[k / 4][k % 4] = deformer ? ~0u : 0u;
  }
  const Words exponent = {kExponent, kExponent, kExponent, kExponent};
  const Words one = {1, 1, 1, 1};
  // -1 <= d < deformerCount is d + 1 <= deformerCount, unsigned.
  const auto limit = static_cast<uint32_t>(deformerCount);
  // With 3 deformers the limit is 3: -1 and 2 become 0 and 3 and pass, while 3 becomes 4 and -2
  // becomes 0xFFFFFFFF, and both fail.
  const Words highest = {limit, limit, limit, limit};
  Words bad = {0, 0, 0, 0};
  int32_t i = 0;
  for (; i + 2 <= count; i += 2, p += 2 * cModelFile::kWeightBytes) {
    for (int32_t k = 0; k < 7; ++k) {
      const Words w = LoadWords(p + 16 * k);
      bad |= (w & floats[k]) == exponent;
      // The mask drops the float lanes, whose bits mean nothing as an index.
      bad |= ((w + one) > highest) & deformerLanes[k];
      if (to) StoreWords(to + 16 * k, w);
    }
    if (to) to += 2 * cModelFile::kWeightBytes;
  }
  uint32_t rest = 0;
  for (; i < count; ++i, p += cModelFile::kWeightBytes) {
    if (to) {
      std::memcpy(to, p, cModelFile::kWeightBytes);
      to += cModelFile::kWeightBytes;
    }
    for (int32_t word = 0; word < 14; ++word) {
      const uint32_t w = fileimage::Bits(p + 4 * word);
      if (word >= 6 && word % 2 == 0) {
        rest |= w + 1u > limit;
      } else {
        rest |= (w & kExponent) == kExponent;
      }
    }
  }
  return !AnyLane(bad) && rest == 0;
}

// Every index below vertexCount.
bool IndicesBelow(const uint8_t* p, int32_t count, int32_t vertexCount) {
  if (vertexCount > 0xFFFF) return true;  // 16 bits reach no further
  // With no vertices the limit is 0 and each index fails, so such a mesh can have empty index
  // lists only.
  const auto limit = static_cast<uint16_t>(vertexCount);
  Halves bad = {0, 0, 0, 0, 0, 0, 0, 0};
  const Halves highest = {limit, limit, limit, limit, limit, limit, limit, limit};
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Halves h;
    std::memcpy(&h, p + 2 * i, sizeof h);
    bad |= h >= highest;
  }
  uint32_t rest = 0;
  for (; i < count; ++i) {
    uint16_t index;
    std::memcpy(&index, p + 2 * i, 2);
    rest |= index >= limit;
  }
  for (int32_t k = 0; k < 8; ++k) rest |= bad[k] != 0;
  return rest == 0;
}

bool ParseSubMeshes(Cursor& in, int32_t count, int32_t vertexCount, bool contents) {
  for (int32_t k = 0; k < count; ++k) {
    int32_t indexCount;
    // Whole triangles only. The byte size below is computed in 64 bits, so that a huge count does
    // not wrap on its way to Take.
    if (!in.ReadInt(indexCount) || indexCount < 0 || indexCount % 3 != 0) return false;
    const uint8_t* indices = in.Take(2 * static_cast<int64_t>(indexCount));
    if (!indices) return false;
    if (contents && !IndicesBelow(indices, indexCount, vertexCount)) return false;
    const uint8_t* name = in.Take(cModelFile::kNameField);
    const uint8_t* texture = in.Take(cModelFile::kNameField);
    if (!name || !texture || !HasNul(name, cModelFile::kNameField) ||
        !HasNul(texture, cModelFile::kNameField)) {
      return false;
    }
  }
  return true;
}

// No node is its own ancestor.
bool ParentsFormTree(const cArray<NodeLayout>& layout) {
  const int32_t n = layout.GetCount();
  cArray<uint8_t> state;  // 0 unseen, 1 on the walk being made, 2 known to reach the object
  if (!state.SetSize(n)) return false;
  if (n > 0) std::memset(state.items, 0, static_cast<std::size_t>(n));
  // Parents 1, 2, 0 lead from node 0 through 1 and 2 back to 0, whose state is still 1: a cycle.
  // Parents -1, 0, 1 end at the object or at a node already known to reach it. The parents have to
  // be in range, which Parse checks before it calls this.
  for (int32_t start = 0; start < n; ++start) {
    int32_t i = start;
    while (i != -1 && state[i] == 0) {
      state[i] = 1;
      i = layout[i].parent;
    }
    if (i != -1 && state[i] == 1) return false;
    for (int32_t j = start; j != -1 && state[j] == 1; j = layout[j].parent) state[j] = 2;
  }
  return true;
}

// The structure of the image into layout: counts against the bytes left and the limits, names,
// fields, parents and deformer lists. With contents, also every vertex, index and weight; without,
// the reader checks each block itself before it copies it.
bool Parse(const uint8_t* data, int32_t size, cArray<NodeLayout>& layout, bool contents) {
  if (!data && size > 0) return false;
  Cursor in(data, size < 0 ? 0 : size);
  int32_t nodeCount;
  // The smallest node takes 80 bytes, so 800 bytes left allow at most 10 nodes; a false count
  // cannot ask for a huge table.
  if (!in.ReadInt(nodeCount) || nodeCount < 0 || nodeCount > in.Left() / kMinNodeBytes) return false;
  if (!layout.SetSize(nodeCount)) return false;
  for (int32_t i = 0; i < nodeCount; ++i) {
    NodeLayout& node = layout[i];
    // A vertices offset that stays -1 marks a plain bone, a weights offset of -1 a mesh without
    // weights; the code that builds the nodes tests just that.
    node = NodeLayout{0, 0, 0, -1, -1, 0, -1, 0, -1, -1, 0};
    int32_t nameLength;
    if (!in.ReadInt(nameLength) || nameLength < 0 || nameLength > cModelFile::kMaxNameLength) return false;
    node.name = static_cast<int32_t>(in.pos);
    node.nameLength = nameLength;
    const uint8_t* name = in.Take(nameLength);
    if (!name || HasNul(name, nameLength)) return false;
    node.matrix = static_cast<int32_t>(in.pos);
    const uint8_t* matrix = in.Take(64);
    if (!matrix || !fileimage::AllFinite(matrix, 16)) return false;
    int32_t hasMesh;
    // A parent may come later in the file, so the index is held against the node count, not
    // against i.
    if (!in.ReadInt(node.parent) || node.parent < -1 || node.parent >= nodeCount) return false;
    if (!in.ReadInt(hasMesh) || (hasMesh != 0 && hasMesh != 1)) return false;
    if (hasMesh == 0) continue;
    int32_t vertexCount;
    if (!in.ReadInt(vertexCount) || vertexCount < 0 || vertexCount > cModelFile::kMaxVertices) return false;
    node.vertexCount = vertexCount;
    node.vertices = static_cast<int32_t>(in.pos);
    const uint8_t* vertices = in.Take(static_cast<int64_t>(vertexCount) * cModelFile::kVertexBytes);
    if (!vertices || (contents && !VerticesFinite(vertices, vertexCount))) return false;
    int32_t subMeshCount;
    if (!in.ReadInt(subMeshCount) || subMeshCount < 0 || subMeshCount > cModelFile::kMaxSubMeshes ||
        subMeshCount > in.Left() / kSubMeshFixedBytes) {
      return false;
    }
    node.subMeshCount = subMeshCount;
    node.subMeshes = static_cast<int32_t>(in.pos);
    if (!ParseSubMeshes(in, subMeshCount, vertexCount, contents)) return false;
    int32_t hasWeights;
    if (!in.ReadInt(hasWeights) || (hasWeights != 0 && hasWeights != 1)) return false;
    if (hasWeights == 0) continue;
    node.weights = static_cast<int32_t>(in.pos);
    // The contents cannot be checked yet: the deformer count they are held against comes after all
    // the nodes.
    if (!in.Take(static_cast<int64_t>(vertexCount) * cModelFile::kWeightBytes)) return false;
  }
  // One deformer list for each node, plain bones included, in node order.
  for (int32_t i = 0; i < nodeCount; ++i) {
    NodeLayout& node = layout[i];
    int32_t count;
    if (!in.ReadInt(count) || count < 0 || count > in.Left() / 4) return false;
    node.deformerCount = count;
    node.deformers = static_cast<int32_t>(in.pos);
    const uint8_t* indices = in.Take(4 * static_cast<int64_t>(count));
    for (int32_t k = 0; k < count; ++k) {
      const int32_t index = fileimage::Int(indices + 4 * k);
      if (index < -1 || index >= nodeCount) return false;
    }
  }
  for (int32_t i = 0; contents && i < nodeCount; ++i) {
    const NodeLayout& node = layout[i];
    if (node.weights >= 0 && !WeightsSound(data + node.weights, node.vertexCount, node.deformerCount)) return false;
  }
  return ParentsFormTree(layout);
}

// A 128-byte field up to its NUL.
cString FieldText(const uint8_t* field) {
  const void* nul = std::memchr(field, 0, cModelFile::kNameField);
  const int32_t n = nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - field) : 0;
  cString text;
  if (n > 0 && text.SetLength(n)) std::memcpy(text.GetBuffer(), field, static_cast<std::size_t>(n));
  return text;
}

// The image's structure has passed Parse: every count and offset in node holds. Each block is
// checked as it is copied, in one pass; false at the first fault.
bool BuildSkin(cSkin* skin, const uint8_t* data, int32_t size, const NodeLayout& node) {
  const int32_t n = node.vertexCount;
  skin->ReserveVertices(n);
  skin->SetVertexCount(n, false);
  // The new buffers take the image's blocks whole: nothing needs clearing before the copies.
  platform::VertexBuffer* vertexBuffer = skin->GetVertexBuffer();
  uint8_t* vertices = nullptr;
  // LockToOverwrite takes no range, so it is used only when the buffer is exactly as long as the
  // image's block. Otherwise vertices stays null and the block is checked without a copy.
  if (vertexBuffer && skin->GetVertexCount() == n && vertexBuffer->GetLength() == n * cModelFile::kVertexBytes) {
    vertices = static_cast<uint8_t*>(vertexBuffer->LockToOverwrite());
  }
  const bool verticesSound = VerticesFinite(data + node.vertices, n, vertices);
  // Unlocked before the verdict is looked at, so that a refused image leaves no lock behind.
  if (vertices) vertexBuffer->Unlock();
  if (!verticesSound) return false;

  skin->EnsureSubMeshes(node.subMeshCount);
  Cursor in(data, size);
  in.pos = node.subMeshes;
  for (int32_t k = 0; k < node.subMeshCount; ++k) {
    int32_t indexCount = 0;
    in.ReadInt(indexCount);
    const uint8_t* indices = in.Take(2 * static_cast<int64_t>(indexCount));
    if (!IndicesBelow(indices, indexCount, n)) return false;
    skin->SetIndexCount(k, indexCount, true);
    platform::IndexBuffer* indexBuffer = skin->GetIndexBuffer(k);
    if (indexBuffer && skin->GetIndexCount(k) == indexCount && indexBuffer->GetLength() == 2 * indexCount) {
      if (void* out = indexBuffer->LockToOverwrite()) {
        std::memcpy(out, indices, static_cast<std::size_t>(2 * indexCount));
        indexBuffer->Unlock();
      }
    } else {
      // The ordinary lock, for a buffer of another length; it copies only as many indices as the
      // sub-mesh holds.
      skin->LockIndices(k);
      if (uint8_t* out = skin->GetIndexData(k)) {
        std::memcpy(out, indices, static_cast<std::size_t>(2 * skin->GetIndexCount(k)));
      }
      skin->UnlockIndices(k);
    }
    const cString name = FieldText(in.Take(cModelFile::kNameField));
    const cString texture = FieldText(in.Take(cModelFile::kNameField));
    if (!name.IsEmpty()) skin->SetSubMeshName(k, name);
    PutTexture(skin, k, texture);
  }
  if (node.weights >= 0) {
    if (!skin->SetWeightRecordCount(n, false)) return false;
    // Copied straight into the records, so the file's 14 words are the memory layout of
    // cWeightRecord; changing one changes the other.
    if (!WeightsSound(data + node.weights, n, node.deformerCount,
                      reinterpret_cast<uint8_t*>(skin->GetWeightRecords()))) {
      return false;
    }
  }
  skin->SetMaterialNameAll(kMeshMaterial);
  return true;
}

}  // namespace

bool cModelFile::ReadText(cAnimatedObject& object, const uint8_t* data, int32_t size) {
  TextReader reader(object, object.nodes);
  const int32_t first = object.GetNodeCount();
  if (!reader.Pass1(data, size)) {
    object.DeleteNodes(first);
    return false;
  }
  // Pass2 cannot refuse the file: names it does not find are logged.
  reader.Pass2(data, size);
  return true;
}

bool cModelFile::CheckBinary(const uint8_t* data, int32_t size) {
  cArray<NodeLayout> layout;
  return Parse(data, size, layout, true);
}

bool cModelFile::ReadBinary(cAnimatedObject& object, const uint8_t* data, int32_t size) {
  cArray<NodeLayout> layout;
  // Vertices, indices and weights are left to BuildSkin, which checks each block while copying it.
  if (!Parse(data, size, layout, false)) return false;
  const int32_t first = object.GetNodeCount();
  for (const NodeLayout& node : layout) {
    cBone* bone = new cBone();
    // Nodes go in by file order, so node i of the file is node first + i of the object in the
    // loops below.
    if (!bone || !object.AddNode(bone)) {
      delete bone;
      object.DeleteNodes(first);
      return false;
    }
    cString name;
    if (node.nameLength > 0 && name.SetLength(node.nameLength)) {
      std::memcpy(name.GetBuffer(), data + node.name, static_cast<std::size_t>(node.nameLength));
    }
    bone->SetName(name);
    std::memcpy(&bone->GetLocalMatrix().m[0][0], data + node.matrix, 64);
    if (node.vertices < 0) continue;
    cSkin* skin = new cSkin();
    if (!skin) continue;
    bone->AddModel(skin);
    if (!BuildSkin(skin, data, size, node)) {
      object.DeleteNodes(first);
      return false;
    }
    bone->RegisterMaterialProperties();
  }
  // A loop of its own, because a deformer may be a node that comes later in the file.
  for (int32_t i = 0; i < layout.GetCount(); ++i) {
    const NodeLayout& node = layout[i];
    cBone* bone = object.GetNode(first + i);
    cSkin* skin = SkinOf(bone);
    if (!skin) continue;
    // A skin's weights are read only when the file says it has them.
    if (node.weights >= 0 && node.deformerCount > 0) skin->SetSkinned();
    for (int32_t k = 0; k < node.deformerCount; ++k) {
      const int32_t index = fileimage::Int(data + node.deformers + 4 * k);
      // A missing deformer is kept as null, because the weight slots name deformers by their place
      // in this list. With first 2, index 3 is node 5.
      skin->AddDeformer(index < 0 ? nullptr : object.GetNode(first + index));
    }
  }
  for (int32_t i = 0; i < layout.GetCount(); ++i) {
    cBone* bone = object.GetNode(first + i);
    const int32_t parent = layout[i].parent;
    // With all nodes present, parents can be linked whatever their order in the file; -1 stands
    // for the object.
    bone->SetKey(SkinOf(bone) ? kMeshKey : kBoneKey);
    bone->AttachToParent(parent < 0 ? static_cast<cModule*>(&object) : object.GetNode(first + parent));
  }
  // A mesh node is saved; with the parents linked its ancestors are marked too.
  for (int32_t i = 0; i < layout.GetCount(); ++i) {
    cBone* bone = object.GetNode(first + i);
    if (SkinOf(bone)) bone->MarkParentsPersistent();
  }
  OrderChildren(object);
  return true;
}

bool cModelFile::WriteBinary(cAnimatedObject& object, cArray<uint8_t>& out) {
  using fileimage::Append;
  using fileimage::AppendInt;
  // out starts empty and gets the blocks in the order Parse reads them. On false it holds an
  // unfinished image, to be discarded.
  out.SetSize(0);
  const int32_t nodeCount = object.GetNodeCount();
  // Parents and deformers by their place in the node list, the last of equal entries.
  auto indexOf = [&](const cModule* m) {
    // A parent that is not in the list, such as the object itself, gives -1, which ReadBinary
    // turns back into the object.
    for (int32_t i = nodeCount - 1; i >= 0; --i) {
      if (object.GetNode(i) == m) return i;
    }
    return -1;
  };
  auto field = [&](const cString& text) {
    // The zeros fill the field and supply the NUL that ParseSubMeshes asks for: "wall" takes 4
    // bytes and 124 zeros. Text longer than the limit fails the write.
    const int32_t n = text.GetLength();
    return n <= kMaxNameLength && Append(out, text.CStr(), n) && fileimage::AppendZeros(out, kNameField - n);
  };
  bool ok = AppendInt(out, nodeCount);
  for (int32_t i = 0; ok && i < nodeCount; ++i) {
    cBone* node = object.GetNode(i);
    const cString& name = node->GetName();
    if (name.GetLength() > kMaxNameLength) return false;
    ok = AppendInt(out, name.GetLength()) && Append(out, name.CStr(), name.GetLength()) &&
         Append(out, &node->GetLocalMatrix().m[0][0], 64) && AppendInt(out, indexOf(node->GetParent()));
    cSkin* skin = SkinOf(node);
    ok = ok && AppendInt(out, skin ? 1 : 0);
    if (!ok || !skin) continue;
    const int32_t vertexCount = skin->GetVertexBytes() / kVertexBytes;
    ok = AppendInt(out, vertexCount);
    // Remembered, so that a lock the caller holds outlives the write.
    const bool wasLocked = skin->GetVertexData() != nullptr;
    skin->LockVertices();
    if (skin->GetVertexData()) {
      ok = ok && Append(out, skin->GetVertexData(), static_cast<int64_t>(vertexCount) * kVertexBytes);
    } else {
      // Without data the zeros keep the block as long as its count says.
      ok = ok && fileimage::AppendZeros(out, static_cast<int64_t>(vertexCount) * kVertexBytes);
    }
    if (!wasLocked) skin->UnlockVertices();
    const int32_t subMeshCount = skin->GetSubMeshCount();
    ok = ok && subMeshCount <= kMaxSubMeshes && AppendInt(out, subMeshCount);
    for (int32_t k = 0; ok && k < subMeshCount; ++k) {
      const int32_t indexCount = skin->GetIndexCount(k);
      ok = AppendInt(out, indexCount);
      skin->LockIndices(k);
      if (skin->GetIndexData(k)) {
        // 2 bytes an index, so the skin has to use the 16-bit index format.
        ok = ok && Append(out, skin->GetIndexData(k), 2 * static_cast<int64_t>(indexCount));
      } else {
        ok = ok && fileimage::AppendZeros(out, 2 * static_cast<int64_t>(indexCount));
      }
      skin->UnlockIndices(k);
      const cTexture* texture = skin->GetTexture(k, 0);
      ok = ok && field(skin->GetSubMeshName(k)) && field(texture ? texture->GetName() : cString());
    }
    ok = ok && AppendInt(out, skin->IsSkinned() ? 1 : 0);
    if (!ok || !skin->IsSkinned()) continue;
    // A record for every vertex: missing ones as new records, extra ones left out.
    const int32_t records = skin->GetWeightRecordCount();
    // With 10 vertices and 8 records, 8 are copied and 2 blank ones follow, since Parse takes one
    // for every vertex.
    const int32_t copied = records < vertexCount ? records : vertexCount;
    ok = Append(out, skin->GetWeightRecords(), static_cast<int64_t>(copied) * kWeightBytes);
    cWeightRecord blank;
    blank.position = cVector3();
    blank.normal = cVector3(0.0f, 0.0f, -1.0f);
    for (cInfluence& slot : blank.slots) slot = cInfluence{-1, 0.0f};
    for (int32_t v = copied; ok && v < vertexCount; ++v) ok = Append(out, &blank, kWeightBytes);
  }
  // A second round, matching Parse, which reads the deformer lists after all the nodes.
  for (int32_t i = 0; ok && i < nodeCount; ++i) {
    cSkin* skin = SkinOf(object.GetNode(i));
    // Deformers go with the weights: without weights the list is empty.
    const int32_t count = skin && skin->IsSkinned() ? skin->GetDeformerCount() : 0;
    ok = AppendInt(out, count);
    for (int32_t k = 0; ok && k < count; ++k) {
      const cBone* bone = skin->GetDeformer(k);
      ok = AppendInt(out, bone ? indexOf(bone) : -1);
    }
  }
  return ok;
}
