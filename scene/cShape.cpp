/*
 * Fills a polygon by cutting off one corner at a time. Build copies the points into coloured
 * vertices at z = 0, then ClipEars works on a list of the point numbers left, writing a triangle
 * for each corner it removes until two points remain.
 */
#include "scene/cShape.h"

#include <cstring>

#include "scene/ModelVertices.h"

cShape::cShape() {
  points.grow = 16;
  work.grow = 16;
}

void cShape::SetPoint(int32_t index, const cVector3& point) {
  if (index < 0) return;
  const int32_t old = points.GetCount();
  if (index >= old) {
    if (!points.SetSize(index + 1)) return;
    for (int32_t i = old; i < points.GetCount(); ++i) points[i] = cVector3();
  }
  points[index] = point;
}

void cShape::ClipEars(const uint8_t* first, int32_t stride, int32_t count, cArray<int32_t>& work,
                      uint16_t* indices) {
  auto xy = [&](int32_t point, float& x, float& y) {
    float f[2];
    std::memcpy(f, first + static_cast<std::size_t>(point) * static_cast<std::size_t>(stride), sizeof f);
    x = f[0];
    y = f[1];
  };
  if (count < 3) return;
  // Without scratch room the triangles stay degenerate rather than unwritten.
  std::memset(indices, 0, static_cast<std::size_t>(count - 2) * 3 * sizeof(uint16_t));
  work.count = 0;
  if (!work.Reserve(count)) return;
  for (int32_t i = 0; i < count; ++i) work.Add(i);
  int32_t out = 0;
  while (work.GetCount() >= 3) {
    const int32_t n = work.GetCount();
    int32_t k = 0;
    for (;; ++k) {
      const int32_t prev = work[k == 0 ? n - 1 : k - 1];
      const int32_t next = work[k == n - 1 ? 0 : k + 1];
      float px, py, cx, cy, nx, ny;
      xy(prev, px, py);
      xy(work[k], cx, cy);
      xy(next, nx, ny);
      // A corner is cut when its cross product is not positive. In the header's square, point 0
      // gives 0 * 0 - 1 * 1 = -1, so triangle 3, 0, 1 comes first and 3, 1, 2 follows. If no
      // corner passes, the last is cut anyway: each round must remove one, or the loop would not
      // end and fewer than count - 2 triangles would be written.
      if ((px - cx) * (ny - cy) - (py - cy) * (nx - cx) <= 0.0f || k == n - 1) break;
    }
    indices[out++] = static_cast<uint16_t>(work[k == 0 ? n - 1 : k - 1]);
    indices[out++] = static_cast<uint16_t>(work[k]);
    indices[out++] = static_cast<uint16_t>(work[k == n - 1 ? 0 : k + 1]);
    work.RemoveAt(k);
  }
  work.Free();
}

void cShape::Build() {
  vertexFormat = 0;
  indexFormat = 0;
  dirty = 0;
  const int32_t n = points.GetCount();
  if (n < 3 || !SizeGeometry(*this, n, 3 * (n - 2))) {
    SizeGeometry(*this, 0, 0);
    return;
  }
  auto* v = reinterpret_cast<cColorVertex*>(vertexData);
  for (int32_t i = 0; i < n; ++i) v[i] = {points[i].x, points[i].y, 0.0f, shapeColor};
  ClipEars(reinterpret_cast<const uint8_t*>(&points[0]), sizeof(cVector3), n, work, Indices16(*this));
}
