// Lines and grids: mitred bands, stroke layers, point colours, closing segments, shading, and the
// grid's runs of vertices, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/cGrid.h"
#include "scene/cLine.h"
#include "tests/scene/ModelTestSupport.h"

using modeltest::Indices;
using modeltest::Vertices;

namespace {

// Nothing in the program fills the inner strokes; this line can.
class LayeredLine : public cLine {
 public:
  // Strokes lie outward in the order they are added, each one starting where the last ended:
  // widths 1 and then 2 put edges at distances 1 and 3 from the line.
  void AddInnerStroke(float width, ARGB colour) { innerStrokes.Add(cLineStroke{width, colour}); }
  void AddOuterStroke(float width, ARGB colour) { outerStrokes.Add(cLineStroke{width, colour}); }
};

// Numbers the points from 0 and leaves alone any that lie beyond the list. It doesn't build, so a
// test must call Build before it reads vertices.
void SetPoints(cLine& line, std::initializer_list<cVector3> points) {
  int32_t i = 0;
  for (const cVector3& p : points) line.SetPoint(i++, p);
}

// The x and y of a mitre go through roots and divisions, hence the absolute tolerance. These lines
// lie in the plane z = 0, so z is held to float equality.
void ExpectAt(const cColorVertex& v, float x, float y, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-4) << what;
  EXPECT_NEAR(v.y, y, 1e-4) << what;
  EXPECT_FLOAT_EQ(v.z, 0) << what;
}

TEST(cLineTest, ASegmentWithOneStrokeIsABandOnItsPositiveSide) {
  cLine line;
  EXPECT_EQ(line.GetVertexCount(), 0);  // built empty at construction
  SetPoints(line, {{0, 0, 0}, {10, 0, 0}});
  line.SetStroke(4, 0xFFFFFFFFu);
  EXPECT_FALSE(line.IsDirty());  // the owner rebuilds
  // The setters have not marked the line dirty, so without this call the vertices would still be
  // those of the empty line.
  line.Build();
  const auto v = Vertices<cColorVertex>(line);
  ASSERT_EQ(v.size(), 4u);
  // Each point gives one row of vertices, the one on the line first and the stroke's edge after
  // it. For the direction (1, 0) the positive side is (0, -1), so a width of 4 puts the edge at y
  // = -4.
  ExpectAt(v[0], 0, 0, "start, on the line");
  ExpectAt(v[1], 0, -4, "start, outer edge");
  ExpectAt(v[2], 10, 0, "end, on the line");
  ExpectAt(v[3], 10, -4, "end, outer edge");
  // Every colour is multiplied by the point's white: 0xFF gives 0xFE, 0x80 gives 0x7F.
  EXPECT_EQ(v[0].color, 0x7F000000u);
  // The outer vertex carries the stroke's colour, while the vertex on the line carries the line's
  // own, which this test leaves as constructed.
  EXPECT_EQ(v[1].color, 0xFEFEFEFEu);
  // Vertices 0 and 1 are the start row, 2 and 3 the end row. The two triangles share the diagonal
  // 1-2 and wind the same way.
  EXPECT_EQ(Indices(line), (std::vector<int>{2, 0, 1, 1, 3, 2}));

  // One point makes no segment. Build has to empty the model then, or the four vertices of the
  // earlier segment would still be drawn.
  line.ClearPoints();
  line.SetPoint(0, {1, 1, 0});
  line.Build();
  EXPECT_EQ(line.GetVertexCount(), 0);
  EXPECT_EQ(line.GetIndexCount(0), 0);
}

TEST(cLineTest, JointsAreMitredSoThatBothSegmentsKeepTheWidth) {
  // The outer edges of the two segments must meet in one vertex. At the right angle they are the
  // lines y = -4 and x = 14, which cross at (14, -4).
  struct Case {
    const char* name;
    cVector3 third;
    float x, y;  // the outer vertex at the middle point
  } cases[] = {
      {"straight", {20, 0, 0}, 10, -4},
      {"right angle", {10, 10, 0}, 14, -4},  // 4 x sqrt 2 from the corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cLine line;
    SetPoints(line, {{0, 0, 0}, {10, 0, 0}, c.third});
    line.SetStroke(4, 0xFFFFFFFFu);
    line.Build();
    const auto v = Vertices<cColorVertex>(line);
    // The joint's row is shared by both segments, so three points give three rows of two, and v[3]
    // is the outer vertex of row 1.
    ASSERT_EQ(v.size(), 6u);
    ExpectAt(v[3], c.x, c.y, "middle, outer edge");
    EXPECT_EQ(line.GetIndexCount(0), 12);
  }
}

TEST(cLineTest, InnerStrokesLieOnTheNegativeSideNumberedOutward) {
  LayeredLine line;
  SetPoints(line, {{0, 0, 0}, {10, 0, 0}});
  line.AddInnerStroke(1, 0xFF0000AAu);  // nearest to the line
  line.AddInnerStroke(2, 0xFF0000BBu);
  line.AddOuterStroke(4, 0xFF0000CCu);
  line.SetColor(0xFF0000DDu);
  line.Build();
  const auto v = Vertices<cColorVertex>(line);
  ASSERT_EQ(v.size(), 8u);
  // A row runs from the farthest inner edge, 1 + 2 = 3, through the line at 0 to the outer edge at
  // -4. The line's own colour sits between those of the strokes, and each blue value drops by one
  // when multiplied by white.
  const struct {
    float y;
    ARGB colour;
  } across[4] = {{3, 0xFE0000BAu}, {1, 0xFE0000A9u}, {0, 0xFE0000DCu}, {-4, 0xFE0000CBu}};
  for (int j = 0; j < 4; ++j) {
    ExpectAt(v[j], 0, across[j].y, "across the start");
    EXPECT_EQ(v[j].color, across[j].colour) << j;
  }
  // Rows are four vertices long, so the band between columns j and j + 1 is {4 + j, j, j + 1, j +
  // 1, 5 + j, 4 + j}, for j = 0, 1 and 2.
  EXPECT_EQ(Indices(line), (std::vector<int>{4, 0, 1, 1, 5, 4, 5, 1, 2, 2, 6, 5, 6, 2, 3, 3, 7, 6}));
}

TEST(cLineTest, AClosedSquareJoinsItsLastPointToItsFirstWithItsOwnIndexOrder) {
  cLine line;
  SetPoints(line, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  line.SetStroke(4, 0xFFFFFFFFu);
  line.SetClosed();
  line.Build();
  const auto v = Vertices<cColorVertex>(line);
  ASSERT_EQ(v.size(), 8u);
  // The closing segment comes down the side x = 0, so its outer edge is x = -4. It meets the first
  // segment's edge y = -4 here.
  ExpectAt(v[1], -4, -4, "the first point is mitred too");
  const std::vector<int> indices = Indices(line);
  // Closing adds a fourth segment of six indices but no vertices: it joins row 3 (6, 7) back to
  // row 0 (0, 1).
  ASSERT_EQ(indices.size(), 24u);
  // The other segments would give {0, 6, 7, 7, 1, 0}. This one is split along the other diagonal,
  // 6-1, with the winding unchanged.
  EXPECT_EQ(std::vector<int>(indices.begin() + 18, indices.end()), (std::vector<int>{0, 6, 1, 7, 1, 6}));
}

TEST(cLineTest, FlatShadedSegmentsTakeTheColourOfTheirFirstPoint) {
  cLine line;
  SetPoints(line, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const ARGB colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  // The colours must follow the points, because SetPoint resets a point's colour to white.
  for (int i = 0; i < 3; ++i) line.SetPointColor(i, colours[i]);
  line.SetColor(0xFFFFFFFFu);
  line.SetStroke(4, 0xFFFFFFFFu);
  line.SetFlatShaded();
  line.Build();
  const auto v = Vertices<cColorVertex>(line);
  ASSERT_EQ(v.size(), 12u);  // two rows a point
  // Point 0's first row is tinted by the last point, its second by itself.
  EXPECT_EQ(v[0].color, MultiplyColor(0xFFFFFFFFu, colours[2]));
  EXPECT_EQ(v[2].color, MultiplyColor(0xFFFFFFFFu, colours[0]));
  const std::vector<int> indices = Indices(line);
  // Segment i runs from the second row of point i, at 4i + 2, to the first row of point i + 1, at
  // 4i + 4. That first row is tinted by point i, which keeps the segment in one colour.
  EXPECT_EQ(indices, (std::vector<int>{4, 2, 3, 3, 5, 4, 8, 6, 7, 7, 9, 8}));
  // Six indices make a segment, so k / 6 is its number. The line and its stroke are both white, so
  // both edges are expected to have the same colour.
  for (size_t k = 0; k < indices.size(); ++k)
    EXPECT_EQ(v[indices[k]].color, MultiplyColor(0xFFFFFFFFu, colours[k / 6])) << "index " << k;
}

TEST(cLineTest, PointColoursFollowTheirPointsAndSurviveClearPoints) {
  cLine line;
  // A colour can be set before its point exists, but it lasts only until that point is set.
  line.SetPointColor(0, 0xFFFF0000u);
  line.SetPointColor(1, 0xFF00FF00u);
  line.SetPoint(0, {0, 0, 0});  // setting a point whitens its colour
  EXPECT_EQ(line.GetPointColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(line.GetPointColor(1), 0xFF00FF00u);
  line.ClearPoints();
  EXPECT_EQ(line.GetPointColor(1), 0xFF00FF00u);
}

TEST(cLineTest, ShadePointsGreysByTheSegmentNormalAgainstTheLight) {
  // The grey is 255 times the cosine between the normal and the reversed light, and 0 where that
  // is negative. The light's length does not count: with (0, 5, 0) and a bias of 1 the result is
  // still 255 / sqrt 2, cut to 180 = 0xB4.
  struct Case {
    cVector3 light;
    float bias;
    bool reverse;
    ARGB first, last;  // the last point's segment runs back to the first
  } cases[] = {
      {{0, 1, 0}, 0, false, 0xFFFFFFFFu, 0xFF000000u},  // opposite the normal (0, -1): 255
      {{0, -1, 0}, 0, false, 0xFF000000u, 0xFFFFFFFFu},
      {{0, 1, 0}, 0, true, 0xFF000000u, 0xFFFFFFFFu},
      {{0, 5, 0}, 1, false, 0xFFB4B4B4u, 0xFF000000u},  // tilted: 255 / sqrt 2 = 180.3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.light.y << " bias " << c.bias << " reverse " << c.reverse);
    cLine line;
    SetPoints(line, {{0, 0, 0}, {10, 0, 0}});
    // This writes the point colours directly, so they can be read without a Build.
    line.ShadePoints(c.bias, c.light, c.reverse);
    EXPECT_EQ(line.GetPointColor(0), c.first);
    EXPECT_EQ(line.GetPointColor(1), c.last);
  }
}

TEST(cGridTest, TheDefaultGridHas51LinesEachWayHighlightedEvery50) {
  cGrid grid;
  EXPECT_TRUE(grid.IsLineList());
  // The grid already has its vertices without a call to Build. They are four runs of 51: the two
  // ends of the lines along y, then the two ends of the lines along x.
  const auto v = Vertices<cColorVertex>(grid);
  ASSERT_EQ(v.size(), 204u);
  EXPECT_EQ(grid.GetIndexCount(0), 204);
  const int n = 51;
  ExpectAt(v[0], -250, -250, "run 0 starts");
  ExpectAt(v[n + 50], 250, 250, "run 1 ends");
  ExpectAt(v[2 * n + 1], -250, -240, "run 2");
  ExpectAt(v[3 * n], 250, -250, "run 3 starts");
  for (int i = 0; i < n; ++i) {
    const bool highlight = (i - 25) % 5 == 0;
    EXPECT_EQ(v[i].color, highlight ? 0xFF505050u : 0xFF303030u) << i;
    EXPECT_EQ(v[3 * n + i].color, v[i].color) << i;
  }
  EXPECT_EQ(v[25].color, 0xFF505050u);  // the axis
}

TEST(cGridTest, ASmallGridPairsItsRunsIntoLines) {
  cGrid grid;
  grid.halfCount = 1;
  grid.spacing = 2;
  // With 0 even the axis, which is zero steps from the centre, keeps the plain colour.
  grid.highlightEvery = 0;  // from a script property: no line is highlighted
  grid.Build();
  const auto v = Vertices<cColorVertex>(grid);
  ASSERT_EQ(v.size(), 12u);
  const float runs[12][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 2}, {0, 2}, {2, 2},
                             {-2, -2}, {-2, 0}, {-2, 2}, {2, -2}, {2, 0}, {2, 2}};
  for (int i = 0; i < 12; ++i) {
    ExpectAt(v[i], runs[i][0], runs[i][1], "run vertex");
    EXPECT_EQ(v[i].color, 0xFF303030u) << i;
  }
  // Three lines each way make runs of three, so vertex i pairs with i + 3: run 0 with run 1, then
  // run 2 with run 3 from vertex 6 on.
  EXPECT_EQ(Indices(grid), (std::vector<int>{0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11}));
}

}  // namespace
