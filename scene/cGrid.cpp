/*
 * Turns the grid's current fields into a line list with four vertices and four indices for each
 * step from -halfCount to halfCount.
 */
#include "scene/cGrid.h"

#include "scene/ModelVertices.h"

cGrid::cGrid() {
  lineList = 1;
  Build();
}

void cGrid::Build() {
  vertexFormat = 0;
  indexFormat = 0;
  dirty = 0;
  const int64_t lines = 2 * static_cast<int64_t>(halfCount) + 1;
  // The 64-bit sum catches a negative halfCount and counts too big for 32 bits; these, like a
  // failed sizing, lead to empty geometry.
  if (lines <= 0 || 4 * lines > INT32_MAX ||
      !SizeGeometry(*this, static_cast<int32_t>(4 * lines), static_cast<int32_t>(4 * lines))) {
    SizeGeometry(*this, 0, 0);
    return;
  }
  const int32_t n = static_cast<int32_t>(lines), h = halfCount;
  const float s = spacing;
  auto* v = reinterpret_cast<cColorVertex*>(vertexData);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t offset = i - h;
    // highlightEvery comes from the grid entity's script property; 0 would divide by zero.
    const bool highlight = highlightEvery != 0 && offset % highlightEvery == 0;
    const ARGB c = highlight ? highlightColor : color;
    const float along = static_cast<float>(offset) * s, edge = static_cast<float>(h) * s;
    // The vertices form four runs of n: both ends of the lines along y, then both ends of those
    // along x. With h = 2 and s = 10, i = 0 gives along = -20 and edge = 20.
    v[i] = {along, -edge, 0.0f, c};
    v[n + i] = {along, edge, 0.0f, c};
    v[2 * n + i] = {-edge, along, 0.0f, c};
    v[3 * n + i] = {edge, along, 0.0f, c};
  }
  uint16_t* out = Indices16(*this);
  for (int32_t i = 0; i < n; ++i) {
    out[2 * i] = static_cast<uint16_t>(i);
    out[2 * i + 1] = static_cast<uint16_t>(n + i);
    out[2 * n + 2 * i] = static_cast<uint16_t>(2 * n + i);
    out[2 * n + 2 * i + 1] = static_cast<uint16_t>(3 * n + i);
  }
}
