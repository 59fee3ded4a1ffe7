// The free model builders: sizes, a few vertices worked out by hand, and outward-facing
// triangles.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/ModelBuilders.h"
#include "tests/scene/ModelTestSupport.h"

using modeltest::Indices;
using modeltest::TriangleNormals;
using modeltest::Vertices;

namespace {

TEST(ModelBuildersTest, AHeightFieldSamplesTheMapWrappingRoundAndFacesUp) {
  const float heights[2 * 2] = {0.0f, 0.5f, 0.25f, 1.0f};  // rows of two
  cModel m;
  // The map is 2 x 2 samples and the field 3 x 2 cells, so the field is wider than the map and has
  // to wrap. Sampling starts at column 1, row 0.
  ASSERT_TRUE(BuildHeightField(m, heights, 2, 2, 3, 2, 10.0f, 0.5f, 1, 0));
  const auto v = Vertices<cTexturedVertex>(m);
  ASSERT_EQ(v.size(), 12u);  // 4 x 3
  EXPECT_EQ(m.GetIndexCount(0), 36);
  // Vertex (column 1, row 1) samples map (2 mod 2, 1) = 0.25; z = -0.25 x 10 x 2.
  const cTexturedVertex& p = v[1 * 4 + 1];
  EXPECT_FLOAT_EQ(p.x, 10);
  EXPECT_FLOAT_EQ(p.y, 10);
  EXPECT_FLOAT_EQ(p.z, -5);
  // Texture coordinates span the whole field once, column 1 of 3 and row 1 of 2, whatever the
  // map's size or offset.
  EXPECT_FLOAT_EQ(p.u, 1.0f / 3);
  EXPECT_FLOAT_EQ(p.v, 0.5f);
  EXPECT_FLOAT_EQ(v[0].z, -10);  // (0 + 1, 0): 0.5
  EXPECT_EQ(p.color, 0x7FFFFFFFu);
  // Up is -z, so a negative z means the triangle faces up. A triangle without area would fail too.
  for (const cVector3& n : TriangleNormals<cTexturedVertex>(m)) EXPECT_LT(n.z, 0);
  // A map without columns has nothing to wrap round. The call fails and also empties the model
  // that was built before.
  EXPECT_FALSE(BuildHeightField(m, heights, 0, 2, 3, 2, 10.0f, 0.5f, 0, 0));
  EXPECT_EQ(m.GetVertexCount(), 0);
}

TEST(ModelBuildersTest, ASphereRunsFromTheTopWithOutwardTriangles) {
  cModel m;
  ASSERT_TRUE(BuildSphere(m, 2.0f, 8, 4, 0xFF123456u));
  const auto v = Vertices<cLitVertex>(m);
  // Four bands need five rows, and eight slices need nine columns, the last repeating the first's
  // position so that u can reach 1.
  ASSERT_EQ(v.size(), 5u * 9u);
  EXPECT_EQ(m.GetIndexCount(0), 6 * 8 * 4);
  EXPECT_NEAR(v[0].z, -2, 1e-5);  // the top, up being -z
  // Row 2 of 4 is the equator and column 2 of 8 a quarter turn, which gives (0, 2, 0) with u = 2/8
  // and v = 2/4.
  const cLitVertex& equator = v[2 * 9 + 2];
  EXPECT_NEAR(equator.x, 0, 1e-5);
  EXPECT_NEAR(equator.y, 2, 1e-5);
  EXPECT_NEAR(equator.ny, 1, 1e-5);
  EXPECT_FLOAT_EQ(equator.u, 0.25f);
  EXPECT_FLOAT_EQ(equator.v, 0.5f);
  const auto normals = TriangleNormals<cLitVertex>(m);
  const std::vector<int> idx = Indices(m);
  for (size_t t = 0; t < normals.size(); ++t) {
    const cLitVertex& a = v[idx[3 * t]];
    if (normals[t].Length() < 1e-6f) continue;  // the pole caps are degenerate
    // The sphere is centred on the origin, so a corner's position is also its outward direction.
    EXPECT_GT(normals[t].Dot({a.x, a.y, a.z}), 0) << "triangle " << t;
  }
}

TEST(ModelBuildersTest, ASegmentQuadSpansBothSidesAndFacesUp) {
  cModel m;
  ASSERT_TRUE(BuildSegmentQuad(m, {0, 0, 0}, {10, 0, 0}, 0xFF0000FFu, 0xFFFF0000u, 2.0f));
  const auto v = Vertices<cTexturedVertex>(m);
  ASSERT_EQ(v.size(), 4u);
  // The width reaches 2 to each side, so the quad is 4 across. Vertices go start, end on one side
  // and then start, end on the other, with u running from 0 to 1 along the segment.
  const float expected[4][3] = {{0, 2, 0}, {10, 2, 1}, {0, -2, 0}, {10, -2, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
  }
  EXPECT_EQ(v[2].color, 0xFF0000FFu);
  EXPECT_EQ(v[3].color, 0xFFFF0000u);
  EXPECT_EQ(Indices(m), (std::vector<int>{0, 1, 2, 3, 2, 1}));
  for (const cVector3& n : TriangleNormals<cTexturedVertex>(m)) EXPECT_LT(n.z, 0);
}

TEST(ModelBuildersTest, AHalfTubeArchesOverItsAxisFacingOut) {
  cModel m;
  ASSERT_TRUE(BuildHalfTube(m, {0, 0, 0}, {0, 10, 0}, 1.0f, 4, 0xFFFFFFFFu, true));
  const auto v = Vertices<cLitVertex>(m);
  // Four steps make five positions round the arch, each with a vertex at the axis's start (even)
  // and end (odd).
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(m.GetIndexCount(0), 24);
  // Step 2 of 4 is the top of the arch, at both ends of the axis.
  EXPECT_NEAR(v[4].z, -1, 1e-5);
  EXPECT_NEAR(v[5].y, 10, 1e-5);
  EXPECT_NEAR(v[5].nz, -1, 1e-5);
  EXPECT_FLOAT_EQ(v[0].u, 1);  // mirrored
  EXPECT_FLOAT_EQ(v[8].u, 0);
  EXPECT_FLOAT_EQ(v[1].v, 1);
  // Which side the arch starts on is left open; only that its two feet lie opposite each other is
  // checked.
  EXPECT_NEAR(std::fabs(v[0].x), 1, 1e-5);  // the arch starts and ends beside the axis
  EXPECT_NEAR(v[0].x, -v[8].x, 1e-5);
  const auto normals = TriangleNormals<cLitVertex>(m);
  const std::vector<int> idx = Indices(m);
  for (size_t t = 0; t < normals.size(); ++t) {
    const cLitVertex& a = v[idx[3 * t]];
    // The direction away from the axis differs from the position here, so the vertex normal serves
    // as the outward direction.
    EXPECT_GT(normals[t].Dot({a.nx, a.ny, a.nz}), 0) << "triangle " << t;
  }
  // An arch of no steps has no surface, and the builder refuses it.
  EXPECT_FALSE(BuildHalfTube(m, {0, 0, 0}, {0, 10, 0}, 1.0f, 0, 0xFFFFFFFFu, false));
}

}  // namespace
