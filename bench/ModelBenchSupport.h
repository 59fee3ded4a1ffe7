// Generated models and animations for the model benchmarks, in the binary forms the program
// reads (.z3d, .zan): a tree of bones, then skinned meshes whose every vertex has four weighted
// bones; looping keys for every bone. Values come from a fixed seed, so every run measures the
// same file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Maths.h"
#include "platform/clock.h"

namespace modelbench {

struct ModelSpec {
  int bones;
  int skins;
  int verticesPerSkin;
  int trianglesPerSkin;
  int subMeshesPerSkin;
};

// Bone i hangs under bone (i - 1) / 3; bone 0 under the object.
inline int ParentOf(int bone) { return bone == 0 ? -1 : (bone - 1) / 3; }

// The bind pose of a bone: a small turn and a step along its parent's z.
inline cMatrix4 BindPose(int bone) {
  cMatrix4 m;
  cMatrix4::SetRotationEuler(m, 0.05f * static_cast<float>(bone % 7), -0.03f * static_cast<float>(bone % 5),
                             0.02f * static_cast<float>(bone % 3));
  m.SetTranslation({0.1f * static_cast<float>(bone % 4), 0.0f, 1.0f});
  return m;
}

class Writer {
 public:
  void Int(int32_t v) { Bytes(&v, 4); }
  void Float(float v) { Bytes(&v, 4); }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void Field(const std::string& text) {
    std::string f = text;
    f.resize(128, '\0');
    Bytes(f.data(), 128);
  }
  std::vector<uint8_t> out;
};

inline std::vector<uint8_t> MakeModel(const ModelSpec& spec, uint32_t seed) {
  cRandom random(seed);
  Writer w;
  w.out.reserve(static_cast<size_t>(spec.skins) *
                (static_cast<size_t>(spec.verticesPerSkin) * 92 + static_cast<size_t>(spec.trianglesPerSkin) * 6 + 1024));
  w.Int(spec.bones + spec.skins);
  char name[32];
  for (int b = 0; b < spec.bones; ++b) {
    std::snprintf(name, sizeof name, "bone%02d", b);
    w.Int(static_cast<int32_t>(std::strlen(name)));
    w.Bytes(name, std::strlen(name));
    const cMatrix4 bind = BindPose(b);
    w.Bytes(&bind.m[0][0], 64);
    w.Int(ParentOf(b));
    w.Int(0);
  }
  for (int s = 0; s < spec.skins; ++s) {
    std::snprintf(name, sizeof name, "skin%d", s);
    w.Int(static_cast<int32_t>(std::strlen(name)));
    w.Bytes(name, std::strlen(name));
    const cMatrix4 identity;
    w.Bytes(&identity.m[0][0], 64);
    w.Int(-1);
    w.Int(1);
    const int n = spec.verticesPerSkin;
    w.Int(n);
    std::vector<cVector3> positions(static_cast<size_t>(n)), normals(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      positions[i] = {random.NextFloatRange(-1, 1), random.NextFloatRange(-1, 1), random.NextFloatRange(0, 8)};
      normals[i] = Normalized({random.NextFloatRange(-1, 1), random.NextFloatRange(-1, 1), 1.0f});
      const float vertex[9] = {positions[i].x, positions[i].y, positions[i].z, normals[i].x, normals[i].y,
                               normals[i].z, 0, random.NextFraction(), random.NextFraction()};
      w.Bytes(vertex, 24);
      w.Int(static_cast<int32_t>(0xFFFFFFFFu));
      w.Bytes(vertex + 7, 8);
    }
    w.Int(spec.subMeshesPerSkin);
    for (int k = 0; k < spec.subMeshesPerSkin; ++k) {
      const int triangles = spec.trianglesPerSkin / spec.subMeshesPerSkin;
      w.Int(3 * triangles);
      for (int t = 0; t < 3 * triangles; ++t) {
        const uint16_t index = static_cast<uint16_t>(random.NextInt(static_cast<uint32_t>(n)));
        w.Bytes(&index, 2);
      }
      w.Field("part" + std::to_string(k));
      w.Field("");
    }
    w.Int(1);
    for (int i = 0; i < n; ++i) {
      w.Bytes(&positions[i], 12);
      w.Bytes(&normals[i], 12);
      for (int slot = 0; slot < 4; ++slot) {
        w.Int(static_cast<int32_t>(random.NextInt(static_cast<uint32_t>(spec.bones))));
        w.Float(random.NextFloatRange(0.1f, 1.0f));
      }
    }
  }
  for (int b = 0; b < spec.bones; ++b) w.Int(0);
  for (int s = 0; s < spec.skins; ++s) {
    w.Int(spec.bones);
    for (int b = 0; b < spec.bones; ++b) w.Int(b);
  }
  return w.out;
}

// keys keys over length seconds for each bone, none for the skins' nodes.
inline std::vector<uint8_t> MakeAnimation(const ModelSpec& spec, int keys, float length) {
  Writer w;
  w.Int(spec.bones + spec.skins);
  for (int b = 0; b < spec.bones; ++b) {
    w.Int(keys);
    const cVector3 rest = BindPose(b).GetTranslation();
    for (int k = 0; k < keys; ++k) {
      const float t = length * static_cast<float>(k) / static_cast<float>(keys - 1);
      const float phase = 6.2831853f * static_cast<float>(k) / static_cast<float>(keys - 1) + 0.4f * static_cast<float>(b);
      const float key[7] = {t, 0.3f * std::sin(phase), 0.2f * std::cos(phase), 0.1f * std::sin(2 * phase),
                            rest.x, rest.y + 0.05f * std::sin(phase), rest.z};
      w.Bytes(key, sizeof key);
    }
  }
  for (int s = 0; s < spec.skins; ++s) w.Int(0);
  return w.out;
}

inline double Seconds(int64_t counts) {
  return static_cast<double>(counts) / static_cast<double>(platform::CounterFrequency());
}

}  // namespace modelbench
