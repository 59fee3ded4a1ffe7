#include "scene/cSkin.h"

#include <cmath>
#include <cstring>

#include "core/cConsole.h"
#include "platform/clock.h"
#include "render/cRenderer.h"
#include "scene/cBone.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_SKIN_PAIRS 1
#endif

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

// One deformation: the skin's bind pose and vertex buffer, and this pass's matrices.
struct DeformJob {
  cWeightRecord* records;
  cLitVertex* out;
  const cMatrix4* matrices;  // per deformer: inverse bind x model matrix
  cBone* const* bones;       // a null bone's weights keep the bind pose
  int32_t deformerCount;
  const cMatrix4* bake;  // baked into each record first, when given
  bool colour;           // the vertex colour of Build written with the rest
  ARGB vertexColour;
};

// Vertices [begin, end) one at a time. Each product of the sums is formed lane by lane in the
// order of cMatrix4::TransformPoint and TransformDirection ((x m0 + y m1) + z m2 (+ m3)), so the
// result is that of the scalar form, bit for bit; only the three components are done at once.
void DeformRange(const DeformJob& job, int32_t begin, int32_t end) {
  const cMatrix4* matrices = job.matrices;
  cBone* const* bones = job.bones;
  const int32_t deformerCount = job.deformerCount;
  Lanes b0 = {}, b1 = {}, b2 = {}, b3 = {};
  if (job.bake) {
    b0 = Row(job.bake->m[0]);
    b1 = Row(job.bake->m[1]);
    b2 = Row(job.bake->m[2]);
    b3 = Row(job.bake->m[3]);
  }
  for (int32_t i = begin; i < end; ++i) {
    cWeightRecord& record = job.records[i];
    if (job.bake) BakeRecord(record, b0, b1, b2, b3);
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
    cLitVertex& out = job.out[i];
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
    if (job.colour) out.color = job.vertexColour;
  }
}

#if QV_SKIN_PAIRS
// Four floats of the first vertex in the low half, four of the second in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256 LoadPair(const float* first, const float* second) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(first)), _mm_loadu_ps(second), 1);
}

// The weighted sums of the four slots of a pair (DeformPairs). Slot s of the interleaved weights
// and uses is words 2s (first vertex) and 2s + 1 (second). kBlend: some slot does not move its
// vertex, which then adds its bind pose times the weight.
template <bool kBlend>
__attribute__((target("avx2"), always_inline)) inline void SumSlots(const cWeightRecord& first,
                                                                    const cWeightRecord& second, __m256 p, __m256 q,
                                                                    __m256 weights, __m256i uses,
                                                                    const cMatrix4* matrices, uint32_t deformerCount,
                                                                    __m256& position, __m256& normal, __m256& total) {
  const __m256 px = _mm256_permute_ps(p, 0x00), py = _mm256_permute_ps(p, 0x55), pz = _mm256_permute_ps(p, 0xAA);
  const __m256 qx = _mm256_permute_ps(q, 0x00), qy = _mm256_permute_ps(q, 0x55), qz = _mm256_permute_ps(q, 0xAA);
  const __m256i halves = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
#pragma GCC unroll 4
  for (int32_t s = 0; s < cWeightRecord::kSlots; ++s) {
    const __m256i spread = _mm256_add_epi32(halves, _mm256_set1_epi32(2 * s));
    const __m256 w = _mm256_permutevar8x32_ps(weights, spread);
    total = _mm256_add_ps(total, w);
    // A deformer out of range reads matrix 0 (there is one); it is not used.
    const auto d1 = static_cast<uint32_t>(first.slots[s].deformer);
    const auto d2 = static_cast<uint32_t>(second.slots[s].deformer);
    const float(*r1)[4] = matrices[d1 < deformerCount ? d1 : 0u].m;
    const float(*r2)[4] = matrices[d2 < deformerCount ? d2 : 0u].m;
    const __m256 c0 = LoadPair(r1[0], r2[0]), c1 = LoadPair(r1[1], r2[1]);
    const __m256 c2 = LoadPair(r1[2], r2[2]), c3 = LoadPair(r1[3], r2[3]);
    __m256 moved = _mm256_mul_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(px, c0), _mm256_mul_ps(py, c1)), _mm256_mul_ps(pz, c2)),
                      c3),
        w);
    __m256 turned = _mm256_mul_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(qx, c0), _mm256_mul_ps(qy, c1)), _mm256_mul_ps(qz, c2)), w);
    if (kBlend) {
      const __m256 use = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(uses, spread));
      moved = _mm256_blendv_ps(_mm256_mul_ps(p, w), moved, use);
      turned = _mm256_blendv_ps(_mm256_mul_ps(q, w), turned, use);
    }
    position = _mm256_add_ps(position, moved);
    normal = _mm256_add_ps(normal, turned);
  }
}

// Two vertices at once, one in each half of eight lanes, each half worked exactly as DeformRange
// works its vertex: the same products and sums in the same order, so the same bits. The choices
// DeformRange makes by branches (a deformer in range, a weight at all, a usable length) are made
// here by blending both outcomes. Every deformer must have its bone. Answers the vertices done:
// the even part of n.
__attribute__((target("avx2"))) int32_t DeformPairs(const DeformJob& job, int32_t n) {
  const cMatrix4* matrices = job.matrices;
  const auto deformerCount = static_cast<uint32_t>(job.deformerCount);
  const __m256 zero = _mm256_setzero_ps();
  const __m256i count = _mm256_set1_epi32(job.deformerCount);
  const __m256i zeroWords = _mm256_setzero_si256();
  __m256 b0 = zero, b1 = zero, b2 = zero, b3 = zero;
  if (job.bake) {
    b0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(job.bake->m[0]));
    b1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(job.bake->m[1]));
    b2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(job.bake->m[2]));
    b3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(job.bake->m[3]));
  }
  // The sums of a block of pairs first, then their quotients, roots and stores: apart, the long
  // chain from the last sum to the stores of one pair overlaps the work of the next pairs.
  constexpr int32_t kBlock = 32;
  struct Sums {
    __m256 p, q, position, normal, total;
  };
  Sums sums[kBlock];
  const int32_t end = n & ~1;
  for (int32_t begin = 0; begin < end; begin += 2 * kBlock) {
    const int32_t pairs = (end - begin) / 2 < kBlock ? (end - begin) / 2 : kBlock;
    for (int32_t k = 0; k < pairs; ++k) {
      cWeightRecord& first = job.records[begin + 2 * k];
      cWeightRecord& second = job.records[begin + 2 * k + 1];
      // Position and normal of each record. The fourth lanes are never stored, but what follows
      // in the record (an integer, read as a tiny float) would slow every product: cleared.
      __m256 p = _mm256_blend_ps(LoadPair(&first.position.x, &second.position.x), zero, 0x88);
      __m256 q = _mm256_blend_ps(LoadPair(&first.normal.x, &second.normal.x), zero, 0x88);
      if (job.bake) {
        const __m256 a = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_permute_ps(p, 0x00), b0),
                                        _mm256_mul_ps(_mm256_permute_ps(p, 0x55), b1)),
                          _mm256_mul_ps(_mm256_permute_ps(p, 0xAA), b2)),
            b3);
        const __m256 b = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_permute_ps(q, 0x00), b0),
                                                     _mm256_mul_ps(_mm256_permute_ps(q, 0x55), b1)),
                                       _mm256_mul_ps(_mm256_permute_ps(q, 0xAA), b2));
        // Position and normal x, then normal y and z: the record's first six floats.
        const __m256 front = _mm256_blend_ps(a, _mm256_permute_ps(b, 0x00), 0x88);
        const __m256 back = _mm256_permute_ps(b, 0x09);
        _mm_storeu_ps(&first.position.x, _mm256_castps256_ps128(front));
        _mm_storeu_ps(&second.position.x, _mm256_extractf128_ps(front, 1));
        _mm_storel_pi(reinterpret_cast<__m64*>(&first.normal.y), _mm256_castps256_ps128(back));
        _mm_storel_pi(reinterpret_cast<__m64*>(&second.normal.y), _mm256_extractf128_ps(back, 1));
        p = _mm256_blend_ps(a, zero, 0x88);
        q = _mm256_blend_ps(b, zero, 0x88);
      }
      // The four slots of each record are eight words (deformer, weight, ...). Interleaved, the
      // first record's in the even words and the second's in the odd ones, slot s is words 2s and
      // 2s + 1: weights, and whether the slot moves the vertex (a deformer in range and a weight).
      const __m256i slots1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first.slots));
      const __m256i slots2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second.slots));
      const __m256i inRange1 =
          _mm256_andnot_si256(_mm256_cmpgt_epi32(zeroWords, slots1), _mm256_cmpgt_epi32(count, slots1));
      const __m256i inRange2 =
          _mm256_andnot_si256(_mm256_cmpgt_epi32(zeroWords, slots2), _mm256_cmpgt_epi32(count, slots2));
      const __m256i weighted1 = _mm256_castps_si256(_mm256_cmp_ps(_mm256_castsi256_ps(slots1), zero, _CMP_NEQ_UQ));
      const __m256i weighted2 = _mm256_castps_si256(_mm256_cmp_ps(_mm256_castsi256_ps(slots2), zero, _CMP_NEQ_UQ));
      const __m256i use1 = _mm256_and_si256(inRange1, _mm256_srli_epi64(weighted1, 32));
      const __m256i use2 = _mm256_and_si256(inRange2, _mm256_srli_epi64(weighted2, 32));
      const __m256i uses = _mm256_blend_epi32(use1, _mm256_slli_epi64(use2, 32), 0xAA);
      const __m256 weights = _mm256_castsi256_ps(
          _mm256_blend_epi32(_mm256_srli_epi64(slots1, 32), slots2, 0xAA));
      __m256 position = zero, normal = zero, total = zero;
      if (_mm256_movemask_ps(_mm256_castsi256_ps(uses)) == 0xFF) {
        SumSlots<false>(first, second, p, q, weights, uses, matrices, deformerCount, position, normal, total);
      } else {
        SumSlots<true>(first, second, p, q, weights, uses, matrices, deformerCount, position, normal, total);
      }
      sums[k] = Sums{p, q, position, normal, total};
    }
    for (int32_t k = 0; k < pairs; ++k) {
      const Sums& sum = sums[k];
      // total != 0 and length != 0, also when NaN, as in DeformRange.
      const __m256 weighted = _mm256_cmp_ps(sum.total, zero, _CMP_NEQ_UQ);
      const __m256 squares = _mm256_mul_ps(sum.normal, sum.normal);
      const __m256 dot =
          _mm256_add_ps(_mm256_add_ps(squares, _mm256_permute_ps(squares, 0x01)), _mm256_permute_ps(squares, 0x02));
      const __m256 length = _mm256_sqrt_ps(_mm256_permute_ps(dot, 0x00));
      const __m256 unit = _mm256_blendv_ps(sum.normal, _mm256_div_ps(sum.normal, length),
                                           _mm256_cmp_ps(length, zero, _CMP_NEQ_UQ));
      const __m256 position = _mm256_blendv_ps(sum.p, _mm256_div_ps(sum.position, sum.total), weighted);
      const __m256 normal = _mm256_blendv_ps(sum.q, unit, weighted);
      // x, y, z and nx, then ny and nz: the vertex's first six floats.
      const __m256 front = _mm256_blend_ps(position, _mm256_permute_ps(normal, 0x00), 0x88);
      const __m256 back = _mm256_permute_ps(normal, 0x09);
      cLitVertex& out1 = job.out[begin + 2 * k];
      cLitVertex& out2 = job.out[begin + 2 * k + 1];
      _mm_storeu_ps(&out1.x, _mm256_castps256_ps128(front));
      _mm_storeu_ps(&out2.x, _mm256_extractf128_ps(front, 1));
      _mm_storel_pi(reinterpret_cast<__m64*>(&out1.ny), _mm256_castps256_ps128(back));
      _mm_storel_pi(reinterpret_cast<__m64*>(&out2.ny), _mm256_extractf128_ps(back, 1));
      if (job.colour) out1.color = out2.color = job.vertexColour;
    }
  }
  return end;
}
#endif

void DeformVertices(const DeformJob& job, int32_t n) {
  int32_t done = 0;
#if QV_SKIN_PAIRS
  static const bool pairs = __builtin_cpu_supports("avx2");
  // The pairs take every deformer in range for a bone: a missing bone (rare) leaves them out.
  bool everyBone = job.deformerCount > 0;
  for (int32_t d = 0; everyBone && d < job.deformerCount; ++d) everyBone = job.bones[d] != nullptr;
  if (pairs && everyBone) done = DeformPairs(job, n);
#endif
  DeformRange(job, done, n);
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
  DeformJob job;
  job.records = weightRecords.items;
  job.out = reinterpret_cast<cLitVertex*>(vertexData);
  job.matrices = deformerMatrices.items;
  job.bones = deformers.items;
  job.deformerCount = deformerCount;
  job.bake = bake;
  job.colour = colour;
  job.vertexColour = color != 0 ? color : 0xFFFFFFFFu;
  DeformVertices(job, n);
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
