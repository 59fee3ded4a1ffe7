// Rectangles, sprites, shapes and radial polygons: their vertex and index arrays against values
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "render/cTexture.h"
#include "scene/cRadialPoly.h"
#include "scene/cRectangle.h"
#include "scene/cShape.h"
#include "scene/cSprite.h"
#include "tests/scene/ModelTestSupport.h"

using modeltest::Indices;
using modeltest::Vertices;

namespace {

const std::vector<int> kQuad = {0, 1, 2, 3, 2, 1};

TEST(cRectangleTest, BuildsFromTheOriginWithItsCornerColoursAndNothingWhenFlat) {
  cRectangle r;
  r.SetSize(100, 50);
  r.SetCornerColors(0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u);
  EXPECT_FALSE(r.IsDirty());  // the setters leave the rebuild to the caller
  r.Build();
  const auto v = Vertices<cTexturedVertex>(r);
  ASSERT_EQ(v.size(), 4u);
  const float expected[4][5] = {{0, 0, 0, 0, 1}, {100, 0, 1, 0, 2}, {0, 50, 0, 1, 3}, {100, 50, 1, 1, 4}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
    EXPECT_EQ(v[i].color, 0xFF000000u + static_cast<uint32_t>(expected[i][4])) << i;
  }
  EXPECT_EQ(Indices(r), kQuad);

  r.SetSize(0, 50);
  r.Build();
  EXPECT_EQ(r.GetVertexCount(), 0);
  EXPECT_EQ(r.GetIndexCount(0), 0);
}

TEST(cSpriteTest, ExtentFollowsAnchorOrientationAndBillboard) {
  struct Case {
    bool corner, yDown, billboard;
    float xl, xr, yt, yb, u0, u1;
  } cases[] = {
      {false, false, true, -128, 128, 128, -128, 0, 1},  // the default
      {true, true, true, 0, 256, 0, 256, 0, 1},
      {true, false, true, 0, 256, 256, 0, 0, 1},
      {false, true, true, -128, 128, -128, 128, 0, 1},
      {false, false, false, -128, 128, 128, -128, 1, 0},  // mirrored when not a billboard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "corner " << c.corner << " yDown " << c.yDown << " billboard "
                                    << c.billboard);
    cSprite s;
    s.SetCornerAnchor(c.corner);
    s.SetYDown(c.yDown);
    s.SetBillboard(c.billboard);
    s.Transform(cMatrix4(), false);  // new sprites are dirty
    const auto v = Vertices<cTexturedVertex>(s);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, c.xl);
    EXPECT_FLOAT_EQ(v[3].x, c.xr);
    EXPECT_FLOAT_EQ(v[0].y, c.yt);
    EXPECT_FLOAT_EQ(v[3].y, c.yb);
    EXPECT_FLOAT_EQ(v[0].u, c.u0);
    EXPECT_FLOAT_EQ(v[1].u, c.u1);
    EXPECT_FLOAT_EQ(v[0].v, 0);  // vMin on the first row
    EXPECT_FLOAT_EQ(v[2].v, 1);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(Indices(s), kQuad);
  }
}

TEST(cSpriteTest, AFrameOfASheetIsOneCellOfIt) {
  cSprite s;
  s.SetFramesPerRow(4);
  s.SetFrame(5);  // column 1, row 1
  s.SetBillboard(false);  // frames are never mirrored
  s.Build();
  const auto v = Vertices<cTexturedVertex>(s);
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[3].u, 0.5f);
  EXPECT_FLOAT_EQ(v[0].v, 0.25f);
  EXPECT_FLOAT_EQ(v[3].v, 0.5f);
}

TEST(cSpriteTest, TheTextureRectangleIsScaledToTheImageOfSubMeshZerosOwnTexture) {
  cTexture texture;
  ASSERT_TRUE(texture.Create(cTexture::kFormatArgb32, "sprite/eight", 8, 8, cTexture::kKindTemporary, false));
  struct Case {
    int imageWidth, imageHeight;
    bool billboard;
    float u0, u1, v0, v2;
  } cases[] = {
      {5, 3, true, 0, 0.5f, 0.25f, 0},   // su = 4/8, sv = 2/8; v runs from vMax x sv down
      {5, 3, false, 0.5f, 0, 0.25f, 0},  // mirrored
      {0, 0, true, 0, 0.875f, 0.875f, 0},  // no image size: the whole texture is the image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.imageWidth << " x " << c.imageHeight << " billboard " << c.billboard);
    texture.SetImageSize(c.imageWidth, c.imageHeight);
    cSprite s;
    s.SetBillboard(c.billboard);
    s.SetTexture(0, &texture, 0);
    s.Build();
    const auto v = Vertices<cTexturedVertex>(s);
    EXPECT_FLOAT_EQ(v[0].u, c.u0);
    EXPECT_FLOAT_EQ(v[1].u, c.u1);
    EXPECT_FLOAT_EQ(v[0].v, c.v0);
    EXPECT_FLOAT_EQ(v[2].v, c.v2);
    s.ClearTexture(0, 0);
  }
  // Stage 1, or a sub-mesh other than 0, does not scale.
  texture.SetImageSize(5, 3);
  cSprite s;
  s.SetTexture(0, &texture, 1);
  s.SetTexture(1, &texture, 0);
  s.Build();
  EXPECT_FLOAT_EQ(Vertices<cTexturedVertex>(s)[3].u, 1);
  s.ClearTexture(0, 1);
  s.ClearTexture(1, 0);
}

TEST(cSpriteTest, ColourKeepsTheFadeTargetAndAModelColourTakesOverAtTheRebuild) {
  cSprite s;
  s.Build();
  s.SetColor(0xFFFFFFFFu);  // its colour already: nothing changes
  EXPECT_FALSE(s.IsDirty());
  EXPECT_EQ(static_cast<cModel&>(s).GetColor(), 0u);

  s.FadeToColor(0xFF0000FFu, 1.0f);
  s.Update(0.5f);
  s.SetColor(0xFF00FF00u);  // ends the fade's clock only
  EXPECT_FALSE(s.IsFading());
  EXPECT_TRUE(s.IsDirty());
  EXPECT_EQ(static_cast<cModel&>(s).GetColor(), 0xFF00FF00u);
  s.FadeToColor(0xFF0000FFu, 2.0f);  // the old target is still there: a running fade
  EXPECT_TRUE(s.IsFading());

  // A fade colours the sprite through the model colour at every rebuild.
  s.Update(2.0f);
  s.Build();
  EXPECT_EQ(s.GetColor(), 0xFF0000FFu);
  EXPECT_EQ(Vertices<cTexturedVertex>(s)[2].color, 0xFF0000FFu);
}

TEST(cShapeTest, EarClippingOfASquareAndAChevron) {
  struct Case {
    const char* name;
    std::vector<cVector3> points;
    std::vector<int> indices;
  } cases[] = {
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {3, 0, 1, 3, 1, 2}},
      // Corner 0 turns the wrong way and is skipped; the second ear's corner value is exactly 0.
      {"chevron", {{1, 1, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {0, 1, 2, 4, 0, 2, 4, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cShape shape;
    shape.SetColor(0xFF112233u);
    for (size_t i = 0; i < c.points.size(); ++i) shape.SetPoint(static_cast<int32_t>(i), c.points[i]);
    shape.Build();
    EXPECT_EQ(Indices(shape), c.indices);
    const auto v = Vertices<cColorVertex>(shape);
    ASSERT_EQ(v.size(), c.points.size());
    EXPECT_FLOAT_EQ(v[1].x, c.points[1].x);
    EXPECT_FLOAT_EQ(v[1].y, c.points[1].y);
    EXPECT_EQ(v[1].color, 0xFF112233u);
  }
}

TEST(cShapeTest, FewerThanThreePointsDrawNothingAndTheZOfAPointIsDropped) {
  cShape shape;
  shape.SetPoint(2, {5, 6, 7});  // points 0 and 1 are zero
  shape.Build();
  ASSERT_EQ(shape.GetVertexCount(), 3);
  EXPECT_FLOAT_EQ(Vertices<cColorVertex>(shape)[2].z, 0);
  EXPECT_FLOAT_EQ(Vertices<cColorVertex>(shape)[0].x, 0);
  shape.ClearPoints();
  shape.SetPoint(1, {1, 0, 0});
  shape.Build();
  EXPECT_EQ(shape.GetVertexCount(), 0);
  EXPECT_EQ(shape.GetIndexCount(0), 0);
}

TEST(cRadialPolyTest, ARingOfThreePointsStartsHalfATurnRound) {
  cRadialPoly poly;
  EXPECT_EQ(poly.GetVertexCount(), 3);  // built at construction: the centre only
  EXPECT_EQ(poly.GetIndexCount(0), 0);
  poly.SetRing(0, 10.0f, 0.0f, 0xFF00FF00u);
  poly.Build();
  const auto v = Vertices<cColorVertex>(poly);
  ASSERT_EQ(v.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, 0);
    EXPECT_EQ(v[i].color, 0x80000000u);
  }
  const float ring[3][2] = {{0, 10}, {8.660254f, -5}, {-8.660254f, -5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(v[3 + i].x, ring[i][0], 1e-4) << i;
    EXPECT_NEAR(v[3 + i].y, ring[i][1], 1e-4) << i;
    EXPECT_EQ(v[3 + i].color, 0xFF00FF00u);
  }
  const std::vector<int> indices = {3, 4, 0, 4, 1, 0, 4, 5, 1, 5, 2, 1, 5, 3, 2, 3, 0, 2};
  EXPECT_EQ(Indices(poly), indices);

  poly.SetYDown(true);  // y is no longer negated
  poly.Build();
  EXPECT_NEAR(Vertices<cColorVertex>(poly)[3].y, -10, 1e-4);
}

TEST(cRadialPolyTest, RingsAddUpAndDirectionsReplaceTheEvenSpread) {
  cRadialPoly poly;
  poly.SetPointCount(2);
  poly.SetRing(1, 2.0f, kPi / 2, 0xFF0000FFu);  // ring 0 is created zero
  poly.SetPointDirection(2, {1, 0, 0});          // outside the points: nothing, not even a switch
  EXPECT_FALSE(poly.UsesDirections());
  poly.SetPointDirection(1, {0, 1, 0});
  ASSERT_TRUE(poly.UsesDirections());
  poly.Build();
  const auto v = Vertices<cColorVertex>(poly);
  ASSERT_EQ(v.size(), 6u);
  // Ring 1: radius 0 + 2, angle pi + 0 + pi/2; point 0's direction was reset to zero.
  EXPECT_NEAR(v[4].x, 0, 1e-5);
  EXPECT_NEAR(v[4].y, 0, 1e-5);
  // (0, 2) turned by 3pi/2 is (2, 0); y up negates nothing there.
  EXPECT_NEAR(v[5].x, 2, 1e-5);
  EXPECT_NEAR(v[5].y, 0, 1e-5);
  EXPECT_EQ(poly.GetIndexCount(0), 2 * 2 * 6);

  poly.SetPointCount(3);  // with directions in use: all three reset
  poly.Build();
  EXPECT_NEAR(Vertices<cColorVertex>(poly)[8].x, 0, 1e-6);
}

}  // namespace
