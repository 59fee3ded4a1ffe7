// Test helpers for the model builders: a model's vertices and sub-mesh 0's indices as vectors,
// read through locks for device models.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scene/ModelVertices.h"
#include "scene/cModel.h"

namespace modeltest {

template <class V>
std::vector<V> Vertices(cModel& model) {
  EXPECT_EQ(model.GetVertexSize(), static_cast<int32_t>(sizeof(V)));
  const bool locked = model.GetVertexData() != nullptr;
  model.LockVertices();
  std::vector<V> out(static_cast<size_t>(model.GetVertexCount()));
  if (!out.empty() && model.GetVertexData())
    std::memcpy(out.data(), model.GetVertexData(), out.size() * sizeof(V));
  if (!locked) model.UnlockVertices();
  return out;
}

inline std::vector<int> Indices(cModel& model, int32_t subMesh = 0) {
  const bool locked = model.GetIndexData(subMesh) != nullptr;
  model.LockIndices(subMesh);
  std::vector<int> out;
  const uint8_t* data = model.GetIndexData(subMesh);
  for (int32_t i = 0; data && i < model.GetIndexCount(subMesh); ++i) {
    if (model.GetIndexFormat() == 1) {
      uint32_t v;
      std::memcpy(&v, data + 4 * i, 4);
      out.push_back(static_cast<int>(v));
    } else {
      uint16_t v;
      std::memcpy(&v, data + 2 * i, 2);
      out.push_back(v);
    }
  }
  if (!locked) model.UnlockIndices(subMesh);
  return out;
}

// The triangle normals (b - a) x (c - a) of a triangle list.
template <class V>
std::vector<cVector3> TriangleNormals(cModel& model) {
  const std::vector<V> v = Vertices<V>(model);
  const std::vector<int> idx = Indices(model);
  std::vector<cVector3> out;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const V& a = v[idx[t]];
    const V& b = v[idx[t + 1]];
    const V& c = v[idx[t + 2]];
    const cVector3 ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
    out.push_back(ab.Cross(ac));
  }
  return out;
}

}  // namespace modeltest
