#include "scene/cSkin.h"

#include <cmath>
#include <cstring>

#include "core/cConsole.h"
#include "platform/clock.h"
#include "render/cRenderer.h"
#include "scene/cBone.h"

namespace {

// Three components and a spare, worked on together.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes Row(const float* row) {
  Lanes r;
  std::memcpy(&r, row, sizeof r);
  return r;
}

// A bind pose through a matrix given by its rows, lane by lane in the order of
// cMatrix4::TransformPoint and TransformDirection ((x r0 + y r1) + z r2 (+ r3)).
inline void BakeRecord(cWeightRecord& record, Lanes r0, Lanes r1, Lanes r2, Lanes r3) {
  const cVector3 p = record.position, q = record.normal;
  const Lanes a = ((p.x * r0 + p.y * r1) + p.z * r2) + r3;
  const Lanes b = (q.x * r0 + q.y * r1) + q.z * r2;
  record.position = cVector3(a[0], a[1], a[2]);
  record.normal = cVector3(b[0], b[1], b[2]);
}

void CountStatistic(int32_t which) {
  if (cRenderer* renderer = GetRenderer()) renderer->AddStatistic(which, 1);
}

}  // namespace

cSkin::cSkin() {
  vertexFormat = 4;
  deviceBuffers = 1;
  deformers.grow = 16;
  weightRecords.grow = 16;
  deformerMatrices.grow = 16;
  random.Seed(platform::TickCount());
}

int32_t cSkin::AddWeightRecord(const cVector3& position) {
  if (weightRecords.GetCount() >= kMaxWeightRecords) {
    if (!fullLogged) {
      Log("Skin has more than " + cString::FromInt(kMaxWeightRecords) +
              " vertices. The rest are dropped.",
          2);
      fullLogged = true;
    }
    return -1;
  }
  cWeightRecord record;
  record.position = position;
  record.normal = cVector3(0.0f, 0.0f, -1.0f);
  for (cInfluence& slot : record.slots) slot = cInfluence{-1, 0.0f};
  return weightRecords.Add(record);
}

bool cSkin::SetWeightRecordCount(int32_t n, bool fill) {
  if (n < 0 || n > kMaxWeightRecords) return false;
  const int32_t old = weightRecords.GetCount();
  if (!weightRecords.SetSize(n)) return false;
  if (!fill) return true;
  for (int32_t i = old; i < n; ++i) {
    cWeightRecord& record = weightRecords[i];
    record.position = cVector3();
    record.normal = cVector3(0.0f, 0.0f, -1.0f);
    for (cInfluence& slot : record.slots) slot = cInfluence{-1, 0.0f};
  }
  return true;
}

void cSkin::SetBindNormal(int32_t vertex, const cVector3& normal) {
  if (vertex < 0 || vertex >= weightRecords.GetCount()) return;
  weightRecords[vertex].normal = normal;
}

void cSkin::SetWeight(int32_t vertex, cBone* bone, float weight) {
  if (weight == 0.0f) return;
  if (!bone) {
    Log("Warning! Weight assigned to null!", 0);
    return;
  }
  int32_t deformer = deformers.Find(bone);
  if (deformer < 0) deformer = deformers.Add(bone);
  if (deformer < 0) return;
  StoreInfluence(vertex, deformer, weight);
}

int32_t cSkin::StoreInfluence(int32_t vertex, int32_t deformer, float weight) {
  if (weight == 0.0f || vertex < 0 || vertex >= weightRecords.GetCount()) return -1;
  cInfluence* slots = weightRecords[vertex].slots;
  int32_t chosen = 0;
  for (int32_t s = 0; s < cWeightRecord::kSlots; ++s) {
    // Once the choice holds this deformer it stays: one bone never takes two slots.
    if (slots[chosen].deformer == deformer) break;
    if (slots[s].deformer == deformer || slots[s].deformer == -1 ||
        (slots[chosen].deformer != -1 && slots[chosen].weight > slots[s].weight))
      chosen = s;
  }
  if (weight > slots[chosen].weight) slots[chosen] = cInfluence{deformer, weight};
  return chosen;
}

void cSkin::BakeRecords(const cMatrix4& m) {
  const Lanes r0 = Row(m.m[0]), r1 = Row(m.m[1]), r2 = Row(m.m[2]), r3 = Row(m.m[3]);
  for (cWeightRecord& record : weightRecords) BakeRecord(record, r0, r1, r2, r3);
}

void cSkin::BakeTransform() {
  BakeRecords(worldMatrix);
  localMatrix.SetIdentity();
  baked = 1;
}

bool cSkin::AnyBonePlaying() const {
  for (const cBone* bone : deformers) {
    if (bone && bone->IsAnimationPlaying()) return true;
  }
  return false;
}

void cSkin::Transform(const cMatrix4& parentMatrix, bool draw) {
  if (!visible) return;
  if (!skinned) {
    cModel::Transform(parentMatrix, draw);
    return;
  }
  CountStatistic(cRenderer::kStatSkinA);
  if (!baked) {
    // The local placement goes into the bind pose once; from then on the skin sits at its
    // parent's matrix.
    cModel::Transform(cMatrix4::Identity(), draw);
    const cMatrix4 bake = worldMatrix;
    localMatrix.SetIdentity();
    baked = 1;
    cModel::Transform(parentMatrix, draw);
    // The bake, the deformation and the colours in one pass over the vertices.
    Deform(&bake, true);
    dirty = 0;
    return;
  }
  if (draw) {
    bool skip = false;
    if (!forceUpdate && frameSkip >= 2) {
      skip = frameCounter % frameSkip != 0;
      frameCounter += 1;
    }
    cModel::Transform(parentMatrix, draw);
    if (!skip && (forceUpdate || AnyBonePlaying())) {
      CountStatistic(cRenderer::kStatSkinB);
      Deform(nullptr, true);
      forceUpdate = 0;
    } else if (dirty) {
      Build();
    }
  }
  dirty = 0;
}

void cSkin::Skin() { Deform(nullptr, false); }

void cSkin::Deform(const cMatrix4* bake, bool colour) {
  // Only the lit format holds normals; without a device there is no buffer to write to. The bake
  // and the colours are still owed then.
  const int32_t n = weightRecords.GetCount();
  if (vertexFormat == 4) SetVertexCount(n, true);
  const bool wasLocked = vertexData != nullptr;
  if (vertexFormat == 4 && vertexBuffer && GetVertexCount() >= n) LockVertices();
  if (!vertexData || vertexFormat != 4 || GetVertexCount() < n) {
    if (bake) BakeRecords(*bake);
    if (colour) Build();
    return;
  }

  const int32_t deformerCount = deformers.GetCount();
  if (!deformerMatrices.SetSize(deformerCount)) {
    if (bake) BakeRecords(*bake);
    if (!wasLocked) UnlockVertices();
    if (colour) Build();
    return;
  }
  for (int32_t d = 0; d < deformerCount; ++d) {
    if (const cBone* bone = deformers[d])
      cMatrix4::Multiply(deformerMatrices[d], bone->GetInverseBind(), bone->GetModelMatrix());
  }
  // Each product of the sums is formed lane by lane in the order of cMatrix4::TransformPoint
  // and TransformDirection ((x m0 + y m1) + z m2 (+ m3)), so the result is that of the scalar
  // form, bit for bit; only the three components are done at once.
  const cMatrix4* matrices = deformerMatrices.items;
  cBone* const* bones = deformers.items;
  cWeightRecord* records = weightRecords.items;
  auto* v = reinterpret_cast<cLitVertex*>(vertexData);
  const ARGB vertexColour = color != 0 ? color : 0xFFFFFFFFu;
  Lanes b0 = {}, b1 = {}, b2 = {}, b3 = {};
  if (bake) {
    b0 = Row(bake->m[0]);
    b1 = Row(bake->m[1]);
    b2 = Row(bake->m[2]);
    b3 = Row(bake->m[3]);
  }
  for (int32_t i = 0; i < n; ++i) {
    cWeightRecord& record = records[i];
    if (bake) BakeRecord(record, b0, b1, b2, b3);
    const cVector3 bp = record.position, bq = record.normal;
    const Lanes p = {bp.x, bp.y, bp.z, 0.0f};
    const Lanes q = {bq.x, bq.y, bq.z, 0.0f};
    // The components spread over all lanes once per vertex, not once per bone.
    const Lanes px = {bp.x, bp.x, bp.x, bp.x}, py = {bp.y, bp.y, bp.y, bp.y}, pz = {bp.z, bp.z, bp.z, bp.z};
    const Lanes qx = {bq.x, bq.x, bq.x, bq.x}, qy = {bq.y, bq.y, bq.y, bq.y}, qz = {bq.z, bq.z, bq.z, bq.z};
    Lanes position = {0.0f, 0.0f, 0.0f, 0.0f};
    Lanes normal = position;
    float total = 0.0f;
    for (const cInfluence& slot : record.slots) {
      const float w = slot.weight;
      total += w;
      const int32_t d = slot.deformer;
      if (d >= 0 && d < deformerCount && bones[d] && w != 0.0f) {
        const float (*m)[4] = matrices[d].m;
        const Lanes r0 = Row(m[0]), r1 = Row(m[1]), r2 = Row(m[2]), r3 = Row(m[3]);
        position += (((px * r0 + py * r1) + pz * r2) + r3) * w;
        normal += ((qx * r0 + qy * r1) + qz * r2) * w;
      } else {
        position += p * w;
        normal += q * w;
      }
    }
    cLitVertex& out = v[i];
    if (total != 0.0f) {
      position = position / total;
      const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
      if (length != 0.0f) normal = normal / length;
    } else {
      // No weight at all: the vertex keeps its bind pose, normal included.
      position = p;
      normal = q;
    }
    out.x = position[0];
    out.y = position[1];
    out.z = position[2];
    out.nx = normal[0];
    out.ny = normal[1];
    out.nz = normal[2];
    if (colour) out.color = vertexColour;
  }
  if (!wasLocked) UnlockVertices();
  if (colour) dirty = 0;
}

void cSkin::Build() {
  dirty = 0;
  if (vertexFormat != 4 || !vertexBuffer) return;
  const bool wasLocked = vertexData != nullptr;
  LockVertices();
  if (!vertexData) return;
  const ARGB colour = color != 0 ? color : 0xFFFFFFFFu;
  auto* v = reinterpret_cast<cLitVertex*>(vertexData);
  for (int32_t i = 0, n = GetVertexCount(); i < n; ++i) v[i].color = colour;
  if (!wasLocked) UnlockVertices();
}

bool cSkin::RandomVertex(cLitVertex& out) {
  if (vertexFormat != 4 || !vertexBuffer) return false;
  const int32_t n = GetVertexCount();
  if (n <= 0) return false;
  const bool wasLocked = vertexData != nullptr;
  LockVertices();
  if (!vertexData) return false;
  const uint32_t index = n >= 2 ? random.NextInt(static_cast<uint32_t>(n)) : 0u;
  std::memcpy(&out, vertexData + static_cast<std::size_t>(index) * sizeof(cLitVertex), sizeof out);
  if (!wasLocked) UnlockVertices();
  return true;
}
