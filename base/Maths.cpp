/*
 * Does the arithmetic behind the vectors, matrices, colours and random draws. The axis rotations
 * go through Rotate to MultiplyAffine, which builds its result in a local matrix, so a matrix can
 * be rotated in place. Colour functions take the packed value apart channel by channel and work in
 * integers. The random draws share one state that Step advances, so adding or dropping a draw
 * changes the values that follow it.
 */
#include "base/Maths.h"

#include <cmath>
#include <utility>

void cVector3::Normalize() {
  const float length = std::sqrt(x * x + y * y + z * z);
  // Dividing by a zero length would fill the vector with NaN.
  if (length == 0.0f) return;
  x /= length;
  y /= length;
  z /= length;
}

void cMatrix4::Multiply(cMatrix4& out, const cMatrix4& a, const cMatrix4& b) {
  // The product is collected here because a and b are still being read; writing to an aliased out
  // would spoil later elements.
  cMatrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  out = r;
}

void cMatrix4::MultiplyAffine(cMatrix4& out, const cMatrix4& a, const cMatrix4& b) {
  cMatrix4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
  }
  for (int j = 0; j < 3; ++j) {
    // The lone b.m[3][j] is a's fourth column taken as 1 for the translation row; rows 0 to 2 take
    // it as 0.
    r.m[3][j] = a.m[3][0] * b.m[0][j] + a.m[3][1] * b.m[1][j] + a.m[3][2] * b.m[2][j] + b.m[3][j];
  }
  r.m[0][3] = 0.0f;
  r.m[1][3] = 0.0f;
  r.m[2][3] = 0.0f;
  r.m[3][3] = 1.0f;
  out = r;
}

namespace {
void Rotate(cMatrix4& m, const float rows[3][3]) {
  cMatrix4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = rows[i][j];
  }
  // Row 3 of r is still (0, 0, 0, 1) from its default, so m's translation comes through unchanged
  // and only its axes turn.
  cMatrix4::MultiplyAffine(m, r, m);
}
}  // namespace

void cMatrix4::RotateX(cMatrix4& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float rows[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  Rotate(m, rows);
}

void cMatrix4::RotateY(cMatrix4& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float rows[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  Rotate(m, rows);
}

void cMatrix4::RotateZ(cMatrix4& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float rows[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  Rotate(m, rows);
}

// The product is written out in closed form. On an identity matrix it equals RotateZ, then
// RotateY, then RotateX, since those multiply from the left; a row vector is thus turned about x
// first.
void cMatrix4::SetRotationEuler(cMatrix4& m, float x, float y, float z) {
  const float cx = std::cos(x), sx = std::sin(x);
  const float cy = std::cos(y), sy = std::sin(y);
  const float cz = std::cos(z), sz = std::sin(z);
  m.m[0][0] = cy * cz;
  m.m[0][1] = cy * sz;
  m.m[0][2] = -sy;
  m.m[1][0] = sx * sy * cz - cx * sz;
  m.m[1][1] = sx * sy * sz + cx * cz;
  m.m[1][2] = sx * cy;
  m.m[2][0] = cx * sy * cz + sx * sz;
  m.m[2][1] = cx * sy * sz - sx * cz;
  m.m[2][2] = cx * cy;
}

// Row 0 keeps its direction and row 1 only fixes the plane; the incoming row 2 is ignored, so the
// result is right-handed even for a mirrored input. If rows 0 and 1 have a zero cross product,
// rows 1 and 2 both end as zero.
void OrthonormalizeMatrix3(cVector3& row0, cVector3& row1, cVector3& row2) {
  row0.Normalize();
  row2 = row0.Cross(row1);
  row2.Normalize();
  row1 = row2.Cross(row0);
  row1.Normalize();
}

void OrthonormalizeMatrix3(cMatrix4& m) {
  cVector3 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
  OrthonormalizeMatrix3(r0, r1, r2);
  m.SetRow(0, r0);
  m.SetRow(1, r1);
  m.SetRow(2, r2);
}

void cMatrix4::LookAt(cMatrix4& out, const cVector3& from, const cVector3& to, const cVector3& up) {
  cVector3 d = Normalized(from - to);
  cVector3 r0 = Normalized(Normalized(up).Cross(d));
  cVector3 r2 = r0.Cross(d);
  out.SetRow(0, r0);
  out.SetRow(1, d);
  out.SetRow(2, r2);
  const cVector3 r1xr0 = d.Cross(r0);
  out.SetRow(3, cVector3(-to.Dot(r0), -to.Dot(r1xr0), -to.Dot(d)));
  out.m[0][3] = 0.0f;
  out.m[1][3] = 0.0f;
  out.m[2][3] = 0.0f;
  out.m[3][3] = 1.0f;
}

// The inverse first moves by the negated translation, then turns by the transposed rotation. The
// transpose is the inverse only for orthonormal axes, so a scaled matrix needs Invert.
void cMatrix4::InvertRigid(const cMatrix4& in, cMatrix4& out) {
  cMatrix4 rt;  // transposed rotation
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rt.m[i][j] = in.m[j][i];
  }
  cMatrix4 t;  // the negated translation alone
  t.m[3][0] = -in.m[3][0];
  t.m[3][1] = -in.m[3][1];
  t.m[3][2] = -in.m[3][2];
  MultiplyAffine(out, t, rt);
}

bool cMatrix4::Invert(const cMatrix4& in, cMatrix4& out) {
  float a[4][4];
  float r[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) a[i][j] = in.m[i][j];
  }
  for (int col = 0; col < 4; ++col) {
    // Rows are swapped only for a pivot of exactly zero. Row steps act on a and r alike, so r
    // becomes the inverse once a is the identity.
    if (a[col][col] == 0.0f) {
      int swap = -1;
      for (int row = col + 1; row < 4; ++row) {
        if (a[row][col] != 0.0f) {
          swap = row;
          break;
        }
      }
      if (swap < 0) {
        out = cMatrix4();
        return false;
      }
      for (int j = 0; j < 4; ++j) {
        std::swap(a[col][j], a[swap][j]);
        std::swap(r[col][j], r[swap][j]);
      }
    }
    const float pivot = a[col][col];
    for (int j = 0; j < 4; ++j) {
      a[col][j] /= pivot;
      r[col][j] /= pivot;
    }
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      const float f = a[row][col];
      if (f == 0.0f) continue;
      for (int j = 0; j < 4; ++j) {
        a[row][j] -= f * a[col][j];
        r[row][j] -= f * r[col][j];
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out.m[i][j] = r[i][j];
  }
  return true;
}

void QuaternionToMatrix3(const cQuaternion& q, cMatrix4& out) {
  const float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  // Scaling by 2 / n lets a quaternion of any nonzero length give a pure rotation; an all-zero one
  // gives the identity.
  const float s = n == 0.0f ? 0.0f : 2.0f / n;
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  out.m[0][0] = 1 - s * (y * y + z * z);
  out.m[0][1] = s * (x * y + w * z);
  out.m[0][2] = s * (x * z - w * y);
  out.m[1][0] = s * (x * y - w * z);
  out.m[1][1] = 1 - s * (x * x + z * z);
  out.m[1][2] = s * (y * z + w * x);
  out.m[2][0] = s * (x * z + w * y);
  out.m[2][1] = s * (y * z - w * x);
  out.m[2][2] = 1 - s * (x * x + y * y);
}

ARGB LerpColor(ARGB colourAtOne, ARGB colourAtZero, float t) {
  if (!(t >= 0.0f)) t = 0.0f;  // NaN counts as 0
  if (t > 1.0f) t = 1.0f;
  const auto d = static_cast<uint32_t>(t * 255.0f);
  ARGB out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t one = (colourAtOne >> shift) & 0xFF;
    const uint32_t zero = (colourAtZero >> shift) & 0xFF;
    // The weights sum to 255 but the shift divides by 256, so a channel of 255 at both ends gives
    // 65025 >> 8 = 254.
    out |= ((one * d + zero * (255 - d)) >> 8) << shift;
  }
  return out;
}

ARGB ScaleAlpha(ARGB colour, int32_t factor) {
  // 64 bits keep a large factor from overflowing. Alpha 255 with factor 128 gives 32640 >> 8 =
  // 127.
  const int64_t product = static_cast<int64_t>(colour >> 24) * factor;
  uint32_t alpha;
  if (product >= 65536) {
    alpha = 255;
  } else if (product <= 0) {
    alpha = 0;
  } else {
    alpha = static_cast<uint32_t>(product >> 8);
  }
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

ARGB AddBrightness(ARGB colour, int32_t delta) {
  ARGB out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // Signed and wide, so a negative delta goes below 0 and is caught by the limit instead of
    // wrapping.
    int64_t c = static_cast<int64_t>((colour >> shift) & 0xFF) + delta;
    if (c < 0) c = 0;
    if (c > 255) c = 255;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

ARGB MultiplyColor(ARGB a, ARGB b) {
  ARGB out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Multiplying by 255 lowers a nonzero channel by one: 200 x 255 >> 8 = 199.
    out |= ((((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) >> 8) << shift;
  }
  return out;
}

float cRandom::NextFraction() {
  // Rounding to float may reach 1.0 for the highest states; keep the fraction below 1.
  const auto f = static_cast<float>(Step() * (1.0 / 4294967296.0));
  return f < 1.0f ? f : 0.99999994f;
}

float cRandom::NextFloatRange(float min, float max) {
  const double x = Step() * (1.0 / 4294967296.0);
  return static_cast<float>(min + (static_cast<double>(max) - min) * x);
}

float cRandom::NextFloat(float max) {
  // As the fraction, the product may round up to max itself: a draw of a cell would then lie
  // one past the last. Keep it below max.
  const auto f = static_cast<float>(max * (Step() * (1.0 / 4294967296.0)));
  return max > 0.0f && f >= max ? std::nextafter(max, 0.0f) : f;
}

uint32_t cRandom::NextInt(uint32_t n) {
  const uint32_t x = Step();
  // The generator's lowest bit flips at every step, so it is shifted out; otherwise n = 2 would
  // simply alternate. The state advances even for n = 0.
  return n == 0 ? 0 : (x >> 1) % n;
}

int32_t cRandom::NextIntRange(int32_t min, int32_t max) {
  if (min == max) return min;
  const uint32_t x = Step();
  // Unsigned arithmetic lets the span wrap without overflow; it is 0 only for the full 32-bit
  // range, where x itself is the answer. For -2 to 3 the span is 6, and x = 10 gives -2 + 4 = 2.
  const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
  if (span == 0) return static_cast<int32_t>(x);
  return static_cast<int32_t>(static_cast<uint32_t>(min) + x % span);
}
