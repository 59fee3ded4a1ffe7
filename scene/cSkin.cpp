#include "scene/cSkin.h"

#include <cstring>

#include "core/cConsole.h"
#include "platform/clock.h"
#include "render/cRenderer.h"
#include "scene/cBone.h"

namespace {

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

bool cSkin::SetWeightRecordCount(int32_t n) {
  if (n < 0 || n > kMaxWeightRecords) return false;
  const int32_t old = weightRecords.GetCount();
  if (!weightRecords.SetSize(n)) return false;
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

void cSkin::BakeTransform() {
  for (cWeightRecord& record : weightRecords) {
    record.position = worldMatrix.TransformPoint(record.position);
    record.normal = worldMatrix.TransformDirection(record.normal);
  }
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
    BakeTransform();
    cModel::Transform(parentMatrix, draw);
    Skin();
    Build();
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
      Skin();
      Build();
      forceUpdate = 0;
    } else if (dirty) {
      Build();
    }
  }
  dirty = 0;
}

void cSkin::Skin() {
  // Only the lit format holds normals; without a device there is no buffer to write to.
  if (vertexFormat != 4) return;
  const int32_t n = weightRecords.GetCount();
  SetVertexCount(n, true);
  if (!vertexBuffer || GetVertexCount() < n) return;
  const bool wasLocked = vertexData != nullptr;
  LockVertices();
  if (!vertexData) return;

  const int32_t deformerCount = deformers.GetCount();
  if (!deformerMatrices.SetSize(deformerCount)) {
    if (!wasLocked) UnlockVertices();
    return;
  }
  for (int32_t d = 0; d < deformerCount; ++d) {
    if (const cBone* bone = deformers[d])
      cMatrix4::Multiply(deformerMatrices[d], bone->GetInverseBind(), bone->GetModelMatrix());
  }
  const cMatrix4* matrices = deformerMatrices.items;
  cBone* const* bones = deformers.items;

  auto* v = reinterpret_cast<cLitVertex*>(vertexData);
  for (int32_t i = 0; i < n; ++i) {
    const cWeightRecord& record = weightRecords[i];
    cVector3 position, normal;
    float total = 0.0f;
    for (const cInfluence& slot : record.slots) {
      const float w = slot.weight;
      total += w;
      const int32_t d = slot.deformer;
      if (d >= 0 && d < deformerCount && bones[d] && w != 0.0f) {
        const cMatrix4& m = matrices[d];
        position += m.TransformPoint(record.position) * w;
        normal += m.TransformDirection(record.normal) * w;
      } else {
        position += record.position * w;
        normal += record.normal * w;
      }
    }
    if (total != 0.0f) {
      position = position / total;
      normal.Normalize();
    } else {
      // No weight at all: the vertex keeps its bind pose, normal included.
      position = record.position;
      normal = record.normal;
    }
    v[i].x = position.x;
    v[i].y = position.y;
    v[i].z = position.z;
    v[i].nx = normal.x;
    v[i].ny = normal.y;
    v[i].nz = normal.z;
  }
  if (!wasLocked) UnlockVertices();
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
