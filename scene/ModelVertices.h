// The memory layouts of the three vertex formats the models build (format numbers 0, 1 and 4 of
// cModel's table), and the sizing step every builder starts with.
//
//   if (!SizeGeometry(*this, 4, 6)) return;   // counts set, storage there, or nothing to draw
//   auto* v = reinterpret_cast<cTexturedVertex*>(GetVertexData());
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "scene/cModel.h"

// Format 0: position and colour.
struct cColorVertex {
  float x, y, z;
  ARGB color;
};
static_assert(sizeof(cColorVertex) == 16);

// Format 1: position, colour and one coordinate pair.
struct cTexturedVertex {
  float x, y, z;
  ARGB color;
  float u, v;
};
static_assert(sizeof(cTexturedVertex) == 24);

// Format 4: position, normal, colour and one coordinate pair.
struct cLitVertex {
  float x, y, z;
  float nx, ny, nz;
  ARGB color;
  float u, v;
};
static_assert(sizeof(cLitVertex) == 36);

// Sets the used vertex count and sub-mesh 0's index count, reserving exactly what is needed when
// the storage is smaller. When the storage cannot hold them (a refused size, no device for a
// device model) both counts become 0 and the answer is false, so that a builder never writes past
// what it has.
inline bool SizeGeometry(cModel& model, int32_t vertices, int32_t indices) {
  if (vertices < 0) vertices = 0;
  if (indices < 0) indices = 0;
  model.SetVertexCount(vertices, true);
  model.SetIndexCount(0, indices, true);
  if (model.GetVertexCount() == vertices && model.GetIndexCount(0) == indices) return true;
  model.SetVertexCount(0, false);
  model.SetIndexCount(0, 0, false);
  return false;
}

// Index storage of sub-mesh 0 as 16-bit indices (every builder here uses index format 0).
inline uint16_t* Indices16(cModel& model) { return reinterpret_cast<uint16_t*>(model.GetIndexData(0)); }
