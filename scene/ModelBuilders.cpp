/*
 * Generates model geometry from plain parameters. A builder first hands its vertex and index
 * counts to Prepare, which sizes the storage or empties the model. It then casts the vertex
 * storage to the struct of the format it asked for, fills it row by row, and fills the indices
 * through Indices16. The loops write exactly as many items as were asked for, so a change to a
 * loop's bounds needs the same change in the counts.
 */
#include "scene/ModelBuilders.h"

#include <cmath>

#include "scene/ModelVertices.h"
#include "scene/cModel.h"

namespace {

constexpr int64_t kMaxVertices = 65536;  // what 16-bit indices reach

// Formats the model and sizes its geometry; false (model emptied) when the counts are out of
// reach.
bool Prepare(cModel& model, int32_t format, int64_t vertices, int64_t indices) {
  // The number must match the struct the caller casts to afterwards: 1 for cTexturedVertex, 4 for
  // cLitVertex.
  model.SetVertexFormat(format);
  model.SetIndexFormat(0);
  // The limit itself passes, because the highest index is then 65535. A grid of 255 x 255 cells
  // has 256 x 256 = 65536 vertices and is built; 256 x 255 cells need 65792 and are refused.
  if (vertices <= 0 || vertices > kMaxVertices || indices <= 0 || indices > INT32_MAX ||
      !SizeGeometry(model, static_cast<int32_t>(vertices), static_cast<int32_t>(indices))) {
    SizeGeometry(model, 0, 0);
    return false;
  }
  return true;
}

// The six indices of the grid cell whose corners are a (this row), a + 1, c (next row), c + 1.
void PutCell(uint16_t*& out, int32_t a, int32_t c) {
  // Both triangles share the diagonal b-c. With a = 0 and c = 17 the output is 0, 1, 17 and 1, 18,
  // 17. The caller's pointer is passed by reference, so it moves on six places.
  const int32_t b = a + 1, d = c + 1;
  const int32_t cell[6] = {a, b, c, b, d, c};
  for (int32_t k : cell) *out++ = static_cast<uint16_t>(k);
}

// Remainder in 0..n-1.
int32_t Wrap(int64_t value, int32_t n) {
  // The remainder takes the sign of the value in C++: -1 % 8 is -1, which becomes 7. n must be
  // above zero.
  const int64_t r = value % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

}  // namespace

bool BuildHeightField(cModel& model, const float* heights, int32_t mapWidth, int32_t mapHeight,
                      int32_t columns, int32_t rows, float cellSize, float alpha, int32_t offsetX,
                      int32_t offsetY) {
  const bool usable = heights && mapWidth > 0 && mapHeight > 0 && columns > 0 && rows > 0;
  const int64_t across = static_cast<int64_t>(columns) + 1;
  // Two negative sizes would multiply to a positive count (-3 and -3 give -2 x -2 = 4), so
  // unusable parameters are turned into 0 vertices, which Prepare refuses.
  if (!Prepare(model, 1, usable ? across * (static_cast<int64_t>(rows) + 1) : 0,
               6 * static_cast<int64_t>(columns) * rows))
    return false;
  // The clamp keeps the product within 0..255, the eight bits that the shift moves to the top;
  // alpha 1 gives 0xFFFFFFFF.
  float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
  const ARGB colour = (static_cast<uint32_t>(TruncToInt(a * 255.0f)) << 24) | 0x00FFFFFFu;
  auto* v = reinterpret_cast<cTexturedVertex*>(model.GetVertexData());
  for (int32_t r = 0; r <= rows; ++r) {
    // The sum is made in 64 bits so that a large offset cannot overflow. A grid larger than the
    // map repeats it: with 64 map rows and no offset, row 64 reads row 0 again.
    const int32_t mapRow = Wrap(static_cast<int64_t>(r) + offsetY, mapHeight);
    for (int32_t c = 0; c <= columns; ++c) {
      const int32_t mapColumn = Wrap(static_cast<int64_t>(c) + offsetX, mapWidth);
      const float height = heights[static_cast<int64_t>(mapRow) * mapWidth + mapColumn];
      *v++ = {static_cast<float>(c) * cellSize, static_cast<float>(r) * cellSize,
              -height * cellSize * static_cast<float>(mapWidth), colour,
              static_cast<float>(c) / static_cast<float>(columns),
              static_cast<float>(r) / static_cast<float>(rows)};
    }
  }
  // Rows run along +y and the surface faces -z: the cell order (a, c, b) is the outward one here.
  uint16_t* out = Indices16(model);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      const int32_t a = r * static_cast<int32_t>(across) + c;
      const int32_t below = a + static_cast<int32_t>(across);
      // With 4 columns a row has 5 vertices, so the cell at r = 1, c = 2 has a = 7 and below = 12,
      // giving 7, 12, 8 and 8, 12, 13.
      const int32_t cell[6] = {a, below, a + 1, a + 1, below, below + 1};
      for (int32_t k : cell) *out++ = static_cast<uint16_t>(k);
    }
  }
  return true;
}

bool BuildSphere(cModel& model, float radius, int32_t slices, int32_t stacks, ARGB colour) {
  const bool usable = slices > 0 && stacks > 0;
  const int64_t across = static_cast<int64_t>(slices) + 1;
  if (!Prepare(model, 4, usable ? across * (static_cast<int64_t>(stacks) + 1) : 0,
               6 * static_cast<int64_t>(slices) * stacks))
    return false;
  auto* v = reinterpret_cast<cLitVertex*>(model.GetVertexData());
  for (int32_t stack = 0; stack <= stacks; ++stack) {
    const float polar = kPi * static_cast<float>(stack) / static_cast<float>(stacks);
    for (int32_t slice = 0; slice <= slices; ++slice) {
      // The last slice lies where slice 0 does but has u = 1 instead of 0, so the texture ends
      // cleanly at the seam. This is why a row has one vertex more than it has slices.
      const float around = 2.0f * kPi * static_cast<float>(slice) / static_cast<float>(slices);
      const cVector3 n(std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                       -std::cos(polar));
      *v++ = {n.x * radius, n.y * radius, n.z * radius, n.x, n.y, n.z, colour,
              static_cast<float>(slice) / static_cast<float>(slices),
              static_cast<float>(stack) / static_cast<float>(stacks)};
    }
  }
  uint16_t* out = Indices16(model);
  for (int32_t stack = 0; stack < stacks; ++stack) {
    for (int32_t slice = 0; slice < slices; ++slice) {
      const int32_t a = stack * static_cast<int32_t>(across) + slice;
      PutCell(out, a, a + static_cast<int32_t>(across));
    }
  }
  return true;
}

bool BuildSegmentQuad(cModel& model, const cVector3& a, const cVector3& b, ARGB colourA,
                      ARGB colourB, float width) {
  if (!Prepare(model, 1, 4, 6)) return false;
  float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // When a and b coincide in x-y, the direction stays zero and the quad collapses to no width;
  // dividing would fill the vertices with NaN.
  if (length != 0.0f) {
    dx /= length;
    dy /= length;
  }
  // The perpendicular to the left of a -> b (with y up).
  const float px = -dy * width, py = dx * width;
  auto* v = reinterpret_cast<cTexturedVertex*>(model.GetVertexData());
  v[0] = {a.x + px, a.y + py, a.z, colourA, 0.0f, 0.0f};
  v[1] = {b.x + px, b.y + py, b.z, colourB, 1.0f, 0.0f};
  v[2] = {a.x - px, a.y - py, a.z, colourA, 0.0f, 1.0f};
  v[3] = {b.x - px, b.y - py, b.z, colourB, 1.0f, 1.0f};
  // The second triangle starts from the opposite corner, so both turn the same way and face -z.
  static const uint16_t kQuad[6] = {0, 1, 2, 3, 2, 1};
  uint16_t* out = Indices16(model);
  for (int k = 0; k < 6; ++k) out[k] = kQuad[k];
  return true;
}

bool BuildHalfTube(cModel& model, const cVector3& a, const cVector3& b, float radius,
                   int32_t count, ARGB colour, bool mirrorU) {
  if (!Prepare(model, 4, count > 0 ? 2 * (static_cast<int64_t>(count) + 1) : 0,
               6 * static_cast<int64_t>(count)))
    return false;
  // A frame round the axis: up is the world's up (-z) made square to the axis (any square
  // direction for a vertical axis), side = up x axis, so that (side, up, axis) turn like x, y, z.
  const cVector3 axis = Normalized(b - a);
  // The part of (0, 0, -1) that runs along the axis is taken off. For a vertical axis nothing is
  // left to normalize, so the next line starts from the x direction instead.
  cVector3 up = cVector3(0.0f, 0.0f, -1.0f) - axis * -axis.z;
  if (up.LengthSquared() < 1e-12f) up = cVector3(1.0f, 0.0f, 0.0f) - axis * axis.x;
  up.Normalize();
  const cVector3 side = up.Cross(axis);
  auto* v = reinterpret_cast<cLitVertex*>(model.GetVertexData());
  for (int32_t step = 0; step <= count; ++step) {
    const float f = static_cast<float>(step) / static_cast<float>(count);
    const float turn = kPi * f;
    // The turn starts at side, passes through up and ends at -side; a count of 2 gives exactly
    // these three normals.
    const cVector3 n = side * std::cos(turn) + up * std::sin(turn);
    const cVector3 pa = a + n * radius, pb = b + n * radius;
    const float u = mirrorU ? 1.0f - f : f;
    *v++ = {pa.x, pa.y, pa.z, n.x, n.y, n.z, colour, u, 0.0f};
    *v++ = {pb.x, pb.y, pb.z, n.x, n.y, n.z, colour, u, 1.0f};
  }
  uint16_t* out = Indices16(model);
  for (int32_t step = 0; step < count; ++step) {
    // Each step wrote two vertices, even numbers at a's end and odd ones at b's. Step 1 has k = 2
    // and joins 2, 4, 3 and 3, 4, 5.
    const int32_t k = 2 * step;
    const int32_t quad[6] = {k, k + 2, k + 1, k + 1, k + 2, k + 3};
    for (int32_t i : quad) *out++ = static_cast<uint16_t>(i);
  }
  return true;
}
