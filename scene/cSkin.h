// The model of one node of an animated object: a bind pose of up to four bone weights per vertex,
// deformed by the matrices of its bones (the deformers) and written into a device vertex buffer
// (vertex format 4). The model-file reader creates and fills skins; particle emitters take random
// vertices of them as emission points.
//
//   skin->AddWeightRecord(p); skin->SetWeight(0, bone, 0.5f); ... skin->SetSkinned();
//
// The first skinned transform bakes the local matrix into the bind pose. After that a skin is
// deformed again only in frames in which it is drawn, and only when one of its bones plays an
// animation or a re-skin was forced. Device buffers are CPU copies that any thread may lock.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "scene/ModelVertices.h"
#include "scene/cModel.h"

class cBone;

// One of the four bone weights of a vertex; deformer -1 is an empty slot.
struct cInfluence {
  int32_t deformer;
  float weight;
};

// The bind pose of one vertex.
struct cWeightRecord {
  static constexpr int32_t kSlots = 4;
  cVector3 position;
  cVector3 normal;
  cInfluence slots[kSlots];
};
static_assert(sizeof(cWeightRecord) == 56, "weight records are stored as 56 bytes");

class cSkin : public cModel {
 public:
  QV_POOLED("cSkin")

  // 16-bit indices reach no further.
  static constexpr int32_t kMaxWeightRecords = 65536;

  cSkin();

  void Build() override;
  void Transform(const cMatrix4& parentMatrix, bool draw) override;

  // Appends a vertex at that bind position, normal (0, 0, -1), no weights. Answers its index, or
  // -1 when the skin is full (logged once).
  int32_t AddWeightRecord(const cVector3& position);
  void SetBindNormal(int32_t vertex, const cVector3& normal);
  int32_t GetWeightRecordCount() const { return weightRecords.GetCount(); }
  const cWeightRecord& GetWeightRecord(int32_t vertex) const { return weightRecords[vertex]; }
  // Cuts the bind pose to n vertices, or pads it with new records (left unset without fill, for
  // a reader that writes them whole). False (nothing changed) above the limit or without memory.
  bool SetWeightRecordCount(int32_t n, bool fill = true);
  // The records in place.
  cWeightRecord* GetWeightRecords() { return weightRecords.items; }

  // Weights of 0 are ignored; the bone joins the deformers when it is new.
  void SetWeight(int32_t vertex, cBone* bone, float weight);
  // Chooses one of the vertex's slots (the one holding that deformer, else the last empty one,
  // else the lightest) and stores {deformer, weight} there when the weight is greater than the
  // slot's. Answers the chosen slot; -1 for a weight of 0 or a vertex out of range.
  int32_t StoreInfluence(int32_t vertex, int32_t deformer, float weight);
  // Appends a deformer as it stands in a model file; null stands for a bone the file names but
  // does not have, and its weights are dropped.
  void AddDeformer(cBone* bone) { deformers.Add(bone); }
  int32_t GetDeformerCount() const { return deformers.GetCount(); }
  cBone* GetDeformer(int32_t index) const { return deformers[index]; }

  // Applies the world matrix to the bind pose and resets the local matrix.
  void BakeTransform();
  // Deforms every vertex by its weights.
  void Skin();
  // Copies a random vertex to `out`; false when the skin has none (or no vertex buffer).
  bool RandomVertex(cLitVertex& out);

  void SetSkinned() { skinned = 1; }
  bool IsSkinned() const { return skinned != 0; }
  bool IsBaked() const { return baked != 0; }
  void ForceUpdate() { forceUpdate = 1; }

 protected:
  cArray<cBone*> deformers;
  uint8_t skinned = 0;
  uint8_t baked = 0;
  uint8_t forceUpdate = 0;
  cArray<cWeightRecord> weightRecords;
  cRandom random;
  int32_t frameSkip = 0;  // 2 or more: only every frameSkip-th draw may re-skin
  int32_t frameCounter = 0;
  // Skin's inverse bind x model-space matrix of each deformer, made once per deformation.
  cArray<cMatrix4> deformerMatrices;

 private:
  bool AnyBonePlaying() const;
  // Skin, with the bake of each record by *bake first (when given) and the vertex colour of Build
  // written with it (when colour): the same results as the separate passes, in one.
  void Deform(const cMatrix4* bake, bool colour);
  void BakeRecords(const cMatrix4& m);
  bool fullLogged = false;
};
