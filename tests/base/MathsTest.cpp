/*
 * Checks the vector, matrix, colour, random and box helpers against fixed numbers or against a
 * second way to the same result. Small helpers compare vectors and matrices within a tolerance,
 * while colours and generator states must match exactly. Each test builds its own values, so the
 * tests can run in any order.
 */
#include "base/Maths.h"

#include <gtest/gtest.h>

namespace {

constexpr float kTol = 1e-5f;

void ExpectNear(const cVector3& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, kTol) << what;
  EXPECT_NEAR(v.y, y, kTol) << what;
  EXPECT_NEAR(v.z, z, kTol) << what;
}

// The tolerance is ten times wider than kTol, as multiplying a matrix by its inverse adds up
// rounding errors.
void ExpectIdentity(const cMatrix4& m, const char* what) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f) << what << " [" << i << "][" << j << "]";
  }
}

// Rotation and translation without scale: a transposed rotation is its own inverse only while its
// rows are perpendicular and of length 1.
cMatrix4 SampleRigid() {
  cMatrix4 m;
  cMatrix4::SetRotationEuler(m, 0.3f, -1.1f, 2.0f);
  m.SetTranslation({1.0f, -2.0f, 3.5f});
  return m;
}

TEST(Maths, NormalizeLeavesZeroAlone) {
  cVector3 zero;
  zero.Normalize();
  ExpectNear(zero, 0, 0, 0, "zero");
  cVector3 v(3, 0, 4);
  v.Normalize();
  ExpectNear(v, 0.6f, 0, 0.8f, "(3, 0, 4)");
}

TEST(Maths, RotationsActInTheObjectsOwnFrameAndEulerIsXThenYThenZ) {
  cMatrix4 m;
  cMatrix4::RotateZ(m, kPi / 2);
  ExpectNear(m.TransformDirection({1, 0, 0}), 0, 1, 0, "RotateZ maps x to y");

  // SetRotationEuler(x, y, z) = Rx x Ry x Rz, which is RotateZ, then RotateY, then RotateX.
  const float x = 0.4f, y = -0.7f, z = 1.3f;
  cMatrix4 euler;
  cMatrix4::SetRotationEuler(euler, x, y, z);
  cMatrix4 stepwise;
  cMatrix4::RotateZ(stepwise, z);
  cMatrix4::RotateY(stepwise, y);
  cMatrix4::RotateX(stepwise, x);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(euler.m[i][j], stepwise.m[i][j], kTol);
  }
  cMatrix4 pitch;
  cMatrix4::SetRotationEuler(pitch, kPi / 2, 0, 0);
  ExpectNear(pitch.TransformDirection({0, 1, 0}), 0, 0, 1, "x rotation by pi/2 maps y to z");

  // A rotation applied to a translated matrix turns the object, not its position.
  cMatrix4 placed;
  placed.SetTranslation({5, 6, 7});
  cMatrix4::RotateX(placed, 1.0f);
  ExpectNear(placed.GetTranslation(), 5, 6, 7, "translation kept");
}

TEST(Maths, LookAtBuildsTheViewRowsAndTranslation) {
  cMatrix4 m;
  const cVector3 to(1, 2, 3);
  // The eye lies 10 from the target along -y, so d is (0, -1, 0) only if the difference is
  // normalised.
  cMatrix4::LookAt(m, to + cVector3(0, -10, 0), to, {0, 0, -1});
  ExpectNear(m.GetRow(0), -1, 0, 0, "row 0 = normalise(up x d)");
  ExpectNear(m.GetRow(1), 0, -1, 0, "row 1 = d = normalise(from - to)");
  ExpectNear(m.GetRow(2), 0, 0, 1, "row 2 = row 0 x row 1");
  // With to = (1, 2, 3), to.r0 is -1, to.(r1 x r0) is -3 and to.r1 is -2; negated they give 1, 3,
  // 2.
  ExpectNear(m.GetTranslation(), 1, 3, 2, "(-(to.r0), -(to.(r1 x r0)), -(to.r1))");
  EXPECT_EQ(m.m[0][3], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(Maths, InvertRigidAndInvertUndoTheirMatrix) {
  const cMatrix4 m = SampleRigid();
  cMatrix4 inverse;
  cMatrix4::InvertRigid(m, inverse);
  ExpectIdentity(m * inverse, "rigid inverse");
  // Translation row is -t x R^T.
  const cVector3 t = m.GetTranslation();
  const cVector3 expected(-t.Dot(m.GetRow(0)), -t.Dot(m.GetRow(1)), -t.Dot(m.GetRow(2)));
  ExpectNear(inverse.GetTranslation(), expected.x, expected.y, expected.z, "-t x R^T");

  cMatrix4 general;
  ASSERT_TRUE(cMatrix4::Invert(m, general));
  ExpectIdentity(general * m, "general inverse of a rigid matrix");

  // [0][0] is 0: the first pivot comes from row 1.
  cMatrix4 swapped;
  const float rows[4][4] = {{0, 2, 0, 0}, {3, 1, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) swapped.m[i][j] = rows[i][j];
  }
  ASSERT_TRUE(cMatrix4::Invert(swapped, general));
  ExpectIdentity(swapped * general, "row exchange");

  cMatrix4 singular;
  // Leaves column 2 all zero, so no row can supply a pivot for it.
  singular.m[2][2] = 0.0f;
  singular.m[3][2] = 0.0f;
  cMatrix4 out;
  // A value foreign to the identity shows that a failed Invert still overwrites its output.
  out.m[0][1] = 9.0f;
  EXPECT_FALSE(cMatrix4::Invert(singular, out));
  ExpectIdentity(out, "a singular matrix gives the identity");
}

TEST(Maths, OrthonormalizeKeepsRowZeroDirection) {
  // Row 1 leans by 1 along row 0. Taking that part away leaves (0, 3, 0), which scales to (0, 1,
  // 0).
  cVector3 r0(2, 0, 0), r1(1, 3, 0), r2(0, 0, 9);
  OrthonormalizeMatrix3(r0, r1, r2);
  ExpectNear(r0, 1, 0, 0, "row 0");
  ExpectNear(r1, 0, 1, 0, "row 1");
  ExpectNear(r2, 0, 0, 1, "row 2");
}

// ScaleAlpha counts 256 as one: 128 x 128 / 256 = 64 (0x40). AddBrightness leaves alpha alone and
// limits each colour byte by itself.
TEST(Maths, ColourOperationsFollowTheirIntegerRules) {
  // The LerpColor results fit weights of d and 255 - d over 256, which is why full white comes
  // back as 255 x 255 / 256 = 254 (0xFE). Half way, d = 127 gives 255 x 127 / 256 = 126 (0x7E) for
  // alpha and 255 x 128 / 256 = 127 (0x7F) for green.
  struct Case {
    ARGB got;
    ARGB expected;
    const char* what;
  } cases[] = {
      {LerpColor(0xFFFFFFFF, 0, 1.0f), 0xFEFEFEFE, "LerpColor t = 1"},
      {LerpColor(0xFFFFFFFF, 0, 2.0f), 0xFEFEFEFE, "LerpColor t = 2 is limited to 1"},
      {LerpColor(0xFFFFFFFF, 0, -1.0f), 0x00000000, "LerpColor t = -1"},
      {LerpColor(0, 0xFFFFFFFF, 0.0f), 0xFEFEFEFE, "LerpColor t = 0 gives nearly colourAtZero"},
      {LerpColor(0xFF000000, 0x0000FF00, 0.5f), 0x7E007F00, "LerpColor half way, d = 127"},
      {ScaleAlpha(0x80FF0000, 256), 0x80FF0000, "ScaleAlpha by 256"},
      {ScaleAlpha(0x80FF0000, 512), 0xFFFF0000, "ScaleAlpha reaching 65536"},
      {ScaleAlpha(0x80123456, 128), 0x40123456, "ScaleAlpha by half"},
      {AddBrightness(0x10F00010, 32), 0x10FF2030, "AddBrightness limited at 255"},
      {AddBrightness(0x10F00010, -32), 0x10D00000, "AddBrightness limited at 0"},
      {MultiplyColor(0xFF80FF00, 0x80FF8000), 0x7F7F7F00, "MultiplyColor"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what << std::hex << " got 0x" << c.got;
}

TEST(Maths, RandomSequenceFromAFixedSeed) {
  cRandom zero(0);
  EXPECT_EQ(zero.NextInt(10), 0u);
  EXPECT_EQ(zero.state, 1u);

  cRandom r;
  EXPECT_EQ(r.state, 0xEA38A250u);
  EXPECT_EQ(r.NextInt(10), 0u);
  EXPECT_EQ(r.state, 0x11E80A11u);
  EXPECT_EQ(r.NextInt(10), 7u);
  EXPECT_EQ(r.state, 0x2963EC9Eu);
  // These two draws go on from the state checked above, so another draw put in before them would
  // change both numbers.
  EXPECT_NEAR(r.NextFloat(1.0f), 0.14316562f, 1e-7f);
  EXPECT_NEAR(r.NextFloatRange(10.0f, 20.0f), 13.061947f, 1e-5f);

  cRandom same(7);
  EXPECT_EQ(same.NextIntRange(5, 5), 5);
  EXPECT_EQ(same.state, 7u) << "min = max does not step";
  EXPECT_EQ(same.NextInt(0), 0u) << "n = 0 answers 0 instead of dividing by zero";

  cRandom top(0xB43AB1F6u);  // steps to 0xFFFFFFFF, whose fraction rounds to 1 in float
  EXPECT_LT(top.NextFraction(), 1.0f);
  EXPECT_EQ(top.state, 0xFFFFFFFFu);
  // The same state scaled by a board's side rounds to the side itself: a cell past the last.
  for (const float side : {2.0f, 5.0f, 16.0f, 90.0f}) {
    // Made anew for each side, because a draw moves the state on.
    cRandom highest(0xB43AB1F6u);
    const float drawn = highest.NextFloat(side);
    EXPECT_LT(drawn, side) << side;
    // The lower bound shows that the result is held just under the side, not pulled well back from
    // it. Near 90 neighbouring floats are about 0.000008 apart, so there is room for that.
    EXPECT_GT(drawn, side - 0.0001f) << side;
  }
}

TEST(Maths, BoxesOverlapWhenTouching) {
  // The maximum corner comes first. The second box shares only the face x = 1 with this one; the
  // third overlaps it in y and z but starts at x = 1.5, and one separate axis is enough to be
  // disjoint.
  const cBox a({1, 1, 1}, {0, 0, 0});
  const cBox touching({2, 2, 2}, {1, 0, 0});
  const cBox apart({3, 3, 3}, {1.5f, 0, 0});
  EXPECT_TRUE(a.Overlaps(touching));
  EXPECT_TRUE(a.IsDisjoint(apart));
  EXPECT_FLOAT_EQ(apart.SizeX(), 1.5f);
}

}  // namespace
