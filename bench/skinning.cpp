// bench-links: qv_scene
// Per-frame skinning of a loaded model: 30,000 vertices in three skins over 40 bones, a looping
// animation of 31 keys a bone. Each frame is the object's Update and its Transform with draw, as
// the world runs them: every track advances and interpolates, every bone builds its Euler matrix
// and chains it, every skin deforms its vertices by four weighted bones. The reference does the
// same work in plain loops over plain arrays: per bone, interpolate, build the matrix, chain it,
// and multiply the inverse bind by it once; per vertex, the four slots, the division by the
// weight sum, the normalisation and the write. Both start from the same file and are checked to
// give the same vertices first. Frames per second, best of five runs each, taken in turn.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ModelBenchSupport.h"
#include "platform/dialog.h"
#include "scene/ModelVertices.h"
#include "scene/cAnimatedObject.h"
#include "scene/cAnimationFile.h"
#include "scene/cModelFile.h"
#include "scene/cSkin.h"
#include "tests/render/RecordingRenderer.h"

namespace {

constexpr modelbench::ModelSpec kSpec{40, 3, 10000, 20000, 1};
constexpr int kKeys = 31;
constexpr float kLength = 2.0f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 600;
constexpr int kRounds = 5;

void Quiet(const char*, const char*) {}

// The same model and animation as plain arrays.
struct Plain {
  struct Bone {
    int parent;
    std::vector<cAnimationKey> keys;
    float time = 0.0f;
    int keyIndex = 0;
    cMatrix4 model, inverseBind, skinning;
  };
  struct Skin {
    std::vector<cWeightRecord> records;
    std::vector<int> bones;  // deformer index -> bone
    std::vector<cLitVertex> vertices;
  };
  std::vector<Bone> bones;
  std::vector<Skin> skins;

  void Frame(float dt) {
    for (Bone& b : bones) {
      // The looping clock, the key step and the interpolation of the tracks.
      const float last = b.keys.back().time;
      b.time += dt;
      while (b.keyIndex + 1 < static_cast<int>(b.keys.size()) && b.time > b.keys[b.keyIndex + 1].time) ++b.keyIndex;
      if (b.keyIndex == static_cast<int>(b.keys.size()) - 1 && b.time > last) {
        b.time = b.time - last;
        while (b.keyIndex > 0 && b.time < b.keys[b.keyIndex].time) --b.keyIndex;
      }
      cVector3 rotation, position;
      const int i = b.keyIndex;
      if (i >= static_cast<int>(b.keys.size()) - 1) {
        rotation = b.keys.back().rotation;
        position = b.keys.back().position;
      } else if (i == 0 && b.keys[0].time > b.time) {
        rotation = b.keys[0].rotation;
        position = b.keys[0].position;
      } else {
        const float e = (b.time - b.keys[i].time) / (b.keys[i + 1].time - b.keys[i].time);
        rotation = b.keys[i].rotation * (1.0f - e) + b.keys[i + 1].rotation * e;
        position = b.keys[i].position * (1.0f - e) + b.keys[i + 1].position * e;
      }
      cMatrix4 local;
      cAnimationTrack::BuildMatrix(local, rotation, position);
      if (b.parent < 0) {
        b.model = local;
      } else {
        cMatrix4::MultiplyAffine(b.model, local, bones[static_cast<size_t>(b.parent)].model);
      }
      cMatrix4::Multiply(b.skinning, b.inverseBind, b.model);
    }
    for (Skin& s : skins) {
      for (size_t v = 0; v < s.records.size(); ++v) {
        const cWeightRecord& r = s.records[v];
        cVector3 position, normal;
        float total = 0.0f;
        for (const cInfluence& slot : r.slots) {
          total += slot.weight;
          const cMatrix4& m = bones[static_cast<size_t>(s.bones[static_cast<size_t>(slot.deformer)])].skinning;
          position += m.TransformPoint(r.position) * slot.weight;
          normal += m.TransformDirection(r.normal) * slot.weight;
        }
        position = position / total;
        normal.Normalize();
        cLitVertex& out = s.vertices[v];
        out.x = position.x;
        out.y = position.y;
        out.z = position.z;
        out.nx = normal.x;
        out.ny = normal.y;
        out.nz = normal.z;
      }
    }
  }
};

// The loaded object as plain arrays: the same bind pose, keys and inverse binds.
Plain Flatten(cAnimatedObject& object) {
  Plain plain;
  for (int32_t i = 0; i < object.GetNodeCount(); ++i) {
    cBone* node = object.GetNode(i);
    cAnimationTrack* track = node->GetTrack(0);
    if (!track || track->GetKeyCount() == 0) continue;
    Plain::Bone b;
    b.parent = object.IndexOfNode(dynamic_cast<cBone*>(node->GetParent()));
    for (int32_t k = 0; k < track->GetKeyCount(); ++k) b.keys.push_back(track->GetKey(k));
    b.time = track->GetTime();
    b.keyIndex = track->GetKeyIndex();
    b.inverseBind = node->GetInverseBind();
    b.model = node->GetModelMatrix();
    plain.bones.push_back(b);
  }
  for (int32_t i = 0; i < object.GetNodeCount(); ++i) {
    cSkin* skin = object.GetNode(i)->GetModelCount() > 0 ? dynamic_cast<cSkin*>(object.GetNode(i)->GetModel(0)) : nullptr;
    if (!skin) continue;
    Plain::Skin s;
    s.records.assign(&skin->GetWeightRecord(0), &skin->GetWeightRecord(0) + skin->GetWeightRecordCount());
    for (int32_t d = 0; d < skin->GetDeformerCount(); ++d) s.bones.push_back(object.IndexOfNode(skin->GetDeformer(d)));
    s.vertices.resize(s.records.size());
    plain.skins.push_back(std::move(s));
  }
  return plain;
}

// The largest difference between the object's vertices and the plain ones.
float Difference(cAnimatedObject& object, const Plain& plain) {
  float worst = 0.0f;
  size_t k = 0;
  for (int32_t i = 0; i < object.GetNodeCount(); ++i) {
    cSkin* skin = object.GetNode(i)->GetModelCount() > 0 ? dynamic_cast<cSkin*>(object.GetNode(i)->GetModel(0)) : nullptr;
    if (!skin) continue;
    skin->LockVertices();
    const auto* v = reinterpret_cast<const cLitVertex*>(skin->GetVertexData());
    const std::vector<cLitVertex>& w = plain.skins[k++].vertices;
    for (size_t j = 0; j < w.size(); ++j) {
      const float d[6] = {v[j].x - w[j].x, v[j].y - w[j].y, v[j].z - w[j].z, v[j].nx - w[j].nx, v[j].ny - w[j].ny, v[j].nz - w[j].nz};
      for (float x : d) worst = std::fabs(x) > worst ? std::fabs(x) : worst;
    }
    skin->UnlockVertices();
  }
  return worst;
}

}  // namespace

int main() {
  platform::SetFatalMessageHook(&Quiet);
  cRenderer* renderer = recordingtest::MakeRecordingRenderer(64, 64);
  if (!renderer) return 1;
  const std::vector<uint8_t> model = modelbench::MakeModel(kSpec, 11u);
  const std::vector<uint8_t> animation = modelbench::MakeAnimation(kSpec, kKeys, kLength);
  auto* object = new cAnimatedObject();
  if (!cModelFile::ReadBinary(*object, model.data(), static_cast<int32_t>(model.size()))) return 1;
  object->FinishLoad(1.0f, 0xFFFFFFFFu);
  if (!cAnimationFile::ReadBinary(*object, 0, true, animation.data(), static_cast<int32_t>(animation.size()))) return 1;
  object->PlayAnimation(0);
  const cMatrix4 identity;
  auto ours = [&] {
    object->Update(kFrame, kFrame);
    object->Transform(identity, true);
  };
  ours();
  Plain plain = Flatten(*object);
  plain.Frame(0.0f);
  const float before = Difference(*object, plain);
  for (int f = 0; f < 97; ++f) {
    ours();
    plain.Frame(kFrame);
  }
  const float after = Difference(*object, plain);
  if (!(before <= 1e-5f && after <= 1e-5f)) {
    std::printf("vertices differ: %g at the start, %g after 97 frames\n", before, after);
    return 1;
  }

  double bestOurs = 1e30, bestReference = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    int64_t start = platform::CounterNow();
    for (int f = 0; f < kFrames; ++f) ours();
    const double a = modelbench::Seconds(platform::CounterNow() - start);
    start = platform::CounterNow();
    for (int f = 0; f < kFrames; ++f) plain.Frame(kFrame);
    const double b = modelbench::Seconds(platform::CounterNow() - start);
    if (a < bestOurs) bestOurs = a;
    if (b < bestReference) bestReference = b;
  }
  delete object;
  delete renderer;
  const double oursFps = kFrames / bestOurs, referenceFps = kFrames / bestReference;
  std::printf("%d vertices, %d bones; largest vertex difference %g; %.3f ms and %.3f ms a frame\n",
              kSpec.skins * kSpec.verticesPerSkin, kSpec.bones, after, 1e3 * bestOurs / kFrames,
              1e3 * bestReference / kFrames);
  std::printf("skinning: ours %.0f frames/s, reference %.0f frames/s, ratio %.2f\n", oursFps, referenceFps,
              oursFps / referenceFps);
  return 0;
}
