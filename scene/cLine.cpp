/*
 * Turns a poly-line into a flat band of mitred triangles. The setters only store points, point
 * colours and strokes; Build then reads them together, lays one row of vertices across the band at
 * each point (two when flat shaded) and joins neighbouring rows with two triangles per layer.
 * Point colours are kept at least as long as the points, and ShadePoints may overwrite them before
 * Build multiplies them into the layer colours.
 */
#include "scene/cLine.h"

#include "scene/ModelVertices.h"

cLine::cLine() {
  outerStrokes.grow = 16;
  innerStrokes.grow = 16;
  points.grow = 16;
  pointColors.grow = 16;
  Build();
}

bool cLine::GrowPointColors(int32_t count) {
  const int32_t old = pointColors.GetCount();
  if (count <= old) return true;
  if (!pointColors.SetSize(count)) return false;
  for (int32_t i = old; i < count; ++i) pointColors[i] = 0xFFFFFFFFu;
  return true;
}

void cLine::SetPoint(int32_t index, const cVector3& point) {
  if (index < 0) return;
  const int32_t old = points.GetCount();
  if (index >= old) {
    // Colours grow first, so that a failure here never leaves more points than colours.
    if (!GrowPointColors(index + 1) || !points.SetSize(index + 1)) return;
    for (int32_t i = old; i < points.GetCount(); ++i) points[i] = cVector3();
  }
  points[index] = point;
  if (index < pointColors.GetCount()) pointColors[index] = 0xFFFFFFFFu;
}

// The colour may come before its point, but SetPoint then turns it white again.
void cLine::SetPointColor(int32_t index, ARGB colour) {
  if (index < 0 || !GrowPointColors(index + 1)) return;
  pointColors[index] = colour;
}

void cLine::SetStroke(float width, ARGB colour) {
  if (outerStrokes.GetCount() == 0 && outerStrokes.Add(cLineStroke{width, colour}) < 0) return;
  outerStrokes[0] = cLineStroke{width, colour};
}

void cLine::ClearStrokes() {
  outerStrokes.count = 0;
  innerStrokes.count = 0;
}

// Each segment (x, y) gets the in-plane normal (y, -x). For a segment (10, 0), bias 1 and light
// (0, 1, 0) the normal is (0, -0.707, 0.707), the level 0.707 * 255 = 180 and the colour
// 0xFFB4B4B4.
void cLine::ShadePoints(float bias, const cVector3& light, bool reverse) {
  const int32_t n = points.GetCount();
  if (!GrowPointColors(n)) return;
  const cVector3 l = Normalized(light);
  for (int32_t i = 0; i < n; ++i) {
    // The last point takes the segment back to the first, on an open line too.
    cVector3 e = (i + 1 < n ? points[i + 1] : points[0]) - points[i];
    if (reverse) e = -e;
    cVector3 normal(e.y, -e.x, 0.0f);
    const float flat = std::sqrt(e.x * e.x + e.y * e.y);
    if (flat != 0.0f) normal = normal / flat;
    normal.z = bias;
    normal.Normalize();
    float level = -l.Dot(normal) * 255.0f;
    if (level < 0.0f) level = 0.0f;
    const uint32_t grey = static_cast<uint32_t>(TruncToInt(level)) & 0xFFu;
    pointColors[i] = 0xFF000000u + grey * 0x010101u;
  }
}

namespace {

// The unit direction from a to b; a zero vector stays zero.
cVector3 UnitFrom(const cVector3& a, const cVector3& b) { return Normalized(b - a); }

}  // namespace

void cLine::Build() {
  vertexFormat = 0;
  indexFormat = 0;
  // Cleared before the early return below, so that a line too short to draw is not rebuilt in
  // every Transform.
  dirty = 0;
  const int32_t n = points.GetCount();
  const int32_t inner = innerStrokes.GetCount(), outer = outerStrokes.GetCount();
  const int32_t strips = inner + outer;
  const int32_t across = strips + 1;  // vertices across the band at each point
  // A closed flat-shaded line of 4 points with one stroke takes 8 rows of 2 vertices and 6 * 1 * 4
  // = 24 indices.
  const int32_t rows = flatShaded ? 2 * n : n;
  const int32_t segments = closed ? n : n - 1;
  if (n < 2 || !SizeGeometry(*this, rows * across, 6 * strips * segments)) {
    SizeGeometry(*this, 0, 0);
    return;
  }

  float innerWidth = 0.0f;
  for (int32_t k = 0; k < inner; ++k) innerWidth += innerStrokes[k].width;

  auto* v = reinterpret_cast<cColorVertex*>(vertexData);
  for (int32_t i = 0; i < n; ++i) {
    // The joint: h bisects the two segments; q is its perpendicular, lengthened so that an offset
    // of w along it lies w away from both segments (a mitre).
    cVector3 h;
    const bool first = i == 0, last = i == n - 1;
    if (!closed && first) {
      h = UnitFrom(points[0], points[1]);
    } else if (!closed && last) {
      h = UnitFrom(points[n - 2], points[n - 1]);
    } else {
      const cVector3 in = UnitFrom(points[first ? n - 1 : i - 1], points[i]);
      const cVector3 out = UnitFrom(points[i], points[last ? 0 : i + 1]);
      h = in + out;
    }
    const cVector3 t = !closed && first   ? UnitFrom(points[0], points[1])
                       : !closed && last ? UnitFrom(points[n - 2], points[n - 1])
                                         : UnitFrom(points[i], points[last ? 0 : i + 1]);
    const float length = h.Length();
    float qx = h.y, qy = -h.x;
    // h is zero where the line doubles back on itself; q is then zero too and the row collapses
    // onto the point.
    if (length != 0.0f) {
      qx /= length;
      qy /= length;
      // The cosine of half the turn. For a right angle from (1, 0) to (0, 1) it is 0.707, and q
      // grows from (0.707, -0.707) to (1, -1).
      const float cosine = h.Dot(t) / length;
      if (cosine != 0.0f) {
        qx /= cosine;
        qy /= cosine;
      }
    }

    const ARGB own = GetPointColor(i);
    const ARGB previous = GetPointColor(first ? n - 1 : i - 1);
    for (int32_t copy = 0; copy < (flatShaded ? 2 : 1); ++copy) {
      const ARGB tint = flatShaded && copy == 0 ? previous : own;
      cColorVertex* row = v + (flatShaded ? 2 * i + copy : i) * across;
      // Inner layers from the outermost in, the line itself at offset 0, outer layers outward.
      float s = -innerWidth;
      // Inner widths 2 and 3 and an outer width 4 give the offsets -5, -2, 0 and 4.
      for (int32_t j = 0; j < across; ++j) {
        ARGB c = lineColor;
        float step = 0.0f;
        if (j < inner) {
          c = innerStrokes[inner - 1 - j].color;
          step = innerStrokes[inner - 1 - j].width;  // taken after this vertex
        } else if (j > inner) {
          c = outerStrokes[j - inner - 1].color;
          s += outerStrokes[j - inner - 1].width;
        }
        row[j] = {points[i].x + s * qx, points[i].y + s * qy, 0.0f, MultiplyColor(c, tint)};
        s += step;
      }
    }
  }

  uint16_t* out = Indices16(*this);
  auto put = [&](int32_t value) { *out++ = static_cast<uint16_t>(value); };
  for (int32_t j = 0; j + 1 < n; ++j) {
    // When flat shaded, segment j takes the second row of point j and the first of point j + 1,
    // both tinted with point j's colour.
    const int32_t a = flatShaded ? 2 * j + 1 : j;
    const int32_t b = flatShaded ? 2 * j + 2 : j + 1;
    for (int32_t k = 0; k < strips; ++k) {
      put(b * across + k);
      put(a * across + k);
      put(a * across + k + 1);
      put(a * across + k + 1);
      put(b * across + k + 1);
      put(b * across + k);
    }
  }
  if (closed) {
    // The closing quads keep the winding of the others but are cut along the other diagonal.
    const int32_t a = flatShaded ? 2 * n - 1 : n - 1;
    const int32_t b = 0;
    for (int32_t k = 0; k < strips; ++k) {
      put(b * across + k);
      put(a * across + k);
      put(b * across + k + 1);
      put(a * across + k + 1);
      put(b * across + k + 1);
      put(a * across + k);
    }
  }
}
