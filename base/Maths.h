// Small value types shared by the scene, the physics, the renderer and the game: a float vector, a
// 4 x 4 matrix used with row vectors (v' = v x M; rows 0-2 are the transformed axes, row 3 the
// translation), an axis-aligned box, 32-bit ARGB colours, a linear congruential random generator
// and a quaternion. Angles are in radians. Nothing here allocates.
#pragma once
#include <cmath>
#include <cstdint>

struct cVector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  cVector3() = default;
  constexpr cVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  // A zero-length vector is left unchanged.
  void Normalize();
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  float LengthSquared() const { return x * x + y * y + z * z; }
  float Dot(const cVector3& o) const { return x * o.x + y * o.y + z * o.z; }
  cVector3 Cross(const cVector3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  cVector3 operator+(const cVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  cVector3 operator-(const cVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  cVector3 operator-() const { return {-x, -y, -z}; }
  cVector3 operator*(float f) const { return {x * f, y * f, z * f}; }
  cVector3 operator/(float f) const { return {x / f, y / f, z / f}; }
  cVector3& operator+=(const cVector3& o) {
    x += o.x; y += o.y; z += o.z;
    return *this;
  }
  cVector3& operator-=(const cVector3& o) {
    x -= o.x; y -= o.y; z -= o.z;
    return *this;
  }
  cVector3& operator*=(float f) {
    x *= f; y *= f; z *= f;
    return *this;
  }
  bool operator==(const cVector3& o) const { return x == o.x && y == o.y && z == o.z; }
};
inline cVector3 operator*(float f, const cVector3& v) { return v * f; }

// A float as the engine stores a count or size: truncated toward zero, a value outside the 32-bit
// range kept at its end, and NaN read as 0 (a plain cast would be undefined for all three).
inline int32_t TruncToInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}
inline cVector3 Normalized(cVector3 v) {
  v.Normalize();
  return v;
}

struct cMatrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};  // [row][column]

  static cMatrix4 Identity() { return cMatrix4(); }
  void SetIdentity() { *this = cMatrix4(); }
  cVector3 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
  void SetRow(int r, const cVector3& v) {
    m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z;
  }
  cVector3 GetTranslation() const { return GetRow(3); }
  void SetTranslation(const cVector3& t) { SetRow(3, t); }

  // out = a x b (full 4 x 4). out may be a or b.
  static void Multiply(cMatrix4& out, const cMatrix4& a, const cMatrix4& b);
  // out = a x b for affine matrices; the fourth column of out becomes (0, 0, 0, 1).
  static void MultiplyAffine(cMatrix4& out, const cMatrix4& a, const cMatrix4& b);
  // m = R x m: the rotation acts in the object's own frame, before m's transform.
  static void RotateX(cMatrix4& m, float angle);
  static void RotateY(cMatrix4& m, float angle);
  static void RotateZ(cMatrix4& m, float angle);
  // The 3 x 3 part becomes Rx(x) x Ry(y) x Rz(z); translation and fourth column stay.
  static void SetRotationEuler(cMatrix4& m, float x, float y, float z);
  static void LookAt(cMatrix4& out, const cVector3& from, const cVector3& to, const cVector3& up);
  // Inverse of a rotation-and-translation matrix.
  static void InvertRigid(const cMatrix4& in, cMatrix4& out);
  // General inverse by Gauss-Jordan elimination. A singular matrix gives the identity and false.
  static bool Invert(const cMatrix4& in, cMatrix4& out);

  // Row vector times matrix: a point (w = 1) or a direction (w = 0, translation ignored).
  cVector3 TransformPoint(const cVector3& v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
  }
  cVector3 TransformDirection(const cVector3& v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
  }
  cMatrix4 operator*(const cMatrix4& b) const {
    cMatrix4 out;
    Multiply(out, *this, b);
    return out;
  }
};

// Row 0 normalised; row 2 = normalise(row 0 x row 1); row 1 = normalise(row 2 x row 0). A zero
// length result is left unscaled.
void OrthonormalizeMatrix3(cVector3& row0, cVector3& row1, cVector3& row2);
void OrthonormalizeMatrix3(cMatrix4& m);

struct cQuaternion {
  float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};
// Writes the rotation into the 3 x 3 part of out; the rest of out stays.
void QuaternionToMatrix3(const cQuaternion& q, cMatrix4& out);

struct cBox {
  cVector3 min;
  cVector3 max;

  cBox() = default;
  cBox(const cVector3& maxCorner, const cVector3& minCorner) : min(minCorner), max(maxCorner) {}
  void Clear() { min = max = cVector3(); }
  // Touching boxes overlap.
  bool Overlaps(const cBox& o) const {
    return !(min.x > o.max.x || o.min.x > max.x || min.y > o.max.y || o.min.y > max.y ||
             min.z > o.max.z || o.min.z > max.z);
  }
  bool IsDisjoint(const cBox& o) const { return !Overlaps(o); }
  float SizeX() const { return max.x - min.x; }
  float SizeY() const { return max.y - min.y; }
  float SizeZ() const { return max.z - min.z; }
};

// 0xAARRGGBB.
using ARGB = uint32_t;
constexpr uint32_t ColorA(ARGB c) { return c >> 24; }
constexpr uint32_t ColorR(ARGB c) { return (c >> 16) & 0xFF; }
constexpr uint32_t ColorG(ARGB c) { return (c >> 8) & 0xFF; }
constexpr uint32_t ColorB(ARGB c) { return c & 0xFF; }
constexpr ARGB MakeARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// t limited to 0..1; d = trunc(t x 255); each channel (one x d + zero x (255 - d)) >> 8. So t = 1
// gives nearly colourAtOne and t = 0 nearly colourAtZero.
ARGB LerpColor(ARGB colourAtOne, ARGB colourAtZero, float t);
// factor on a 0..256 scale: alpha = (alpha x factor) >> 8, 255 from 65536 on.
ARGB ScaleAlpha(ARGB colour, int32_t factor);
// The colour's red, green and blue under the alpha's low byte.
inline ARGB WithAlpha(ARGB colour, int32_t alpha) {
  return (static_cast<ARGB>(alpha & 0xFF) << 24) | (colour & 0x00FFFFFFu);
}
// delta added to red, green and blue, each limited to 0..255.
ARGB AddBrightness(ARGB colour, int32_t delta);
ARGB MultiplyColor(ARGB a, ARGB b);

// x = x x 69069 + 1 modulo 2^32, stepped before every draw.
class cRandom {
 public:
  static constexpr uint32_t kDefaultSeed = 0xEA38A250u;

  cRandom() = default;
  explicit cRandom(uint32_t seed) : state(seed) {}
  void Seed(uint32_t seed) { state = seed; }
  uint32_t Step() {
    state = state * 69069u + 1u;
    return state;
  }
  // x / 2^32 in [0, 1).
  float NextFraction();
  float NextFloatRange(float min, float max);
  // max x x / 2^32, below max for a positive max.
  float NextFloat(float max);
  // (x >> 1) mod n; 0 for n of 0.
  uint32_t NextInt(uint32_t n);
  // min when min = max (no step); otherwise min + x mod (max - min + 1).
  int32_t NextIntRange(int32_t min, int32_t max);

  uint32_t state = kDefaultSeed;
};

constexpr float kPi = 3.14159265358979323846f;
