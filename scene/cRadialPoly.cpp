/*
 * Turns ring steps into a coloured band mesh. The setters only store points, rings and directions;
 * Build reads them all and writes vertices and 16-bit indices, so it must run again before a
 * change reaches the geometry. Vertices lie in blocks of n, the centre block first and then one
 * per ring, and the index loop relies on that order.
 */
#include "scene/cRadialPoly.h"

#include <cmath>

#include "scene/ModelVertices.h"

cRadialPoly::cRadialPoly() {
  rings.grow = 16;
  directions.grow = 16;
  Build();
}

void cRadialPoly::SetPointCount(int32_t count) {
  pointCount = count;
  if (useDirections) ResetDirections();
}

void cRadialPoly::SetRing(int32_t index, const cRadialRing& ring) {
  if (index < 0) return;
  const int32_t old = rings.GetCount();
  if (index >= old) {
    if (!rings.SetSize(index + 1)) return;
    for (int32_t i = old; i < rings.GetCount(); ++i) rings[i] = cRadialRing{0.0f, 0.0f, 0};
  }
  rings[index] = ring;
}

void cRadialPoly::ResetDirections() {
  if (!directions.SetSize(pointCount > 0 ? pointCount : 0)) {
    directions.count = 0;
    return;
  }
  for (int32_t i = 0; i < directions.GetCount(); ++i) directions[i] = cVector3();
}

void cRadialPoly::SetPointDirection(int32_t index, const cVector3& direction) {
  if (index < 0 || index >= pointCount) return;
  if (!useDirections) {
    useDirections = 1;
    ResetDirections();
  }
  if (index < directions.GetCount()) directions[index] = direction;
}

void cRadialPoly::Build() {
  vertexFormat = 0;
  indexFormat = 0;
  dirty = 0;
  const int32_t n = pointCount > 0 ? pointCount : 0;
  const int32_t r = rings.GetCount();
  const int64_t vertices = static_cast<int64_t>(n) * (r + 1);
  const int64_t indices = 6 * static_cast<int64_t>(n) * r;
  if (vertices > INT32_MAX || indices > INT32_MAX ||
      !SizeGeometry(*this, static_cast<int32_t>(vertices), static_cast<int32_t>(indices))) {
    SizeGeometry(*this, 0, 0);
    return;
  }
  auto* v = reinterpret_cast<cColorVertex*>(vertexData);
  // The centre is repeated n times so that the first band is indexed like the others; one of the
  // two triangles in each of its quads has no area.
  for (int32_t i = 0; i < n; ++i) v[i] = {0.0f, 0.0f, 0.0f, centerColor};

  float angle = 3.1415927f;
  float radius = 0.0f;
  for (int32_t j = 0; j < r; ++j) {
    angle += rings[j].angleStep;
    radius += rings[j].radiusStep;
    for (int32_t i = 0; i < n; ++i) {
      cVector3 p;
      float turn = angle;
      if (useDirections) {
        // A zero or unstored direction leaves its point at the centre, whatever the radius.
        if (i < directions.GetCount()) p = directions[i] * radius;
      } else {
        p = cVector3(0.0f, radius, 0.0f);
        // With n = 4 the points stand a quarter turn apart. At half a turn, (0, radius) lands near
        // (0, -radius), or back at (0, radius) once y is flipped.
        turn += 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
      }
      const float c = std::cos(turn), s = std::sin(turn);
      float x = p.x * c - p.y * s;
      float y = p.x * s + p.y * c;
      if (!yDown) y = -y;
      v[n * (j + 1) + i] = {x, y, p.z, rings[j].color};
    }
  }

  uint16_t* out = Indices16(*this);
  for (int32_t j = 0; j < r; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      // The last point joins the first: for n = 4, i = 3 gives 0.
      const int32_t i1 = (i + 1) % n;
      const int32_t outer = n * (j + 1), inner = n * j;
      uint16_t* q = out + 6 * (j * n + i);
      q[0] = static_cast<uint16_t>(outer + i);
      q[1] = static_cast<uint16_t>(outer + i1);
      q[2] = static_cast<uint16_t>(inner + i);
      q[3] = static_cast<uint16_t>(outer + i1);
      q[4] = static_cast<uint16_t>(inner + i1);
      q[5] = static_cast<uint16_t>(inner + i);
    }
  }
}
