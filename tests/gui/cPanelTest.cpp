// Panels: the fill by point count, the gradient corners, the shaded outline and the shadow.
#include <gtest/gtest.h>

#include "gui/cPanel.h"
#include "scene/ModelVertices.h"
#include "scene/cLine.h"
#include "scene/cRectangle.h"
#include "scene/cShape.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GuiEnv;

// Fewer than three points make no area, so with two the panel still fills its rectangle and
// outlines its four corners. From the third point on the shape takes over. The fill not in use
// must be emptied to 0 vertices, or both would be drawn.
TEST(PanelTest, TwoPointsDrawTheRectangleAndThreeAFilledTriangle) {
  GuiEnv env;
  cPanel panel;
  panel.SetRect(0, 0, 200, 100);
  panel.SetStyle(0xFF112233, 0xFF445566, cPanel::kBorderFlat, 0xFF000000, 2);
  panel.SetPoint(0, 0, 0, 0);
  panel.SetPoint(1, 50, 0, 0);
  panel.UpdateLayout();
  EXPECT_EQ(panel.GetFillRect()->GetVertexCount(), 4);
  EXPECT_FLOAT_EQ(panel.GetFillRect()->GetWidth(), 200);
  EXPECT_EQ(panel.GetFillShape()->GetVertexCount(), 0);
  EXPECT_EQ(panel.GetBorder()->GetPointCount(), 4);

  // Points (0, 0), (50, 0) and (0, 80) make one triangle: 3 vertices, 3 indices and an outline of
  // 3 points. The layout has to run again before the models show the change.
  panel.SetPoint(2, 0, 80, 0);
  panel.UpdateLayout();
  EXPECT_EQ(panel.GetFillRect()->GetVertexCount(), 0);
  EXPECT_EQ(panel.GetFillShape()->GetVertexCount(), 3);
  EXPECT_EQ(panel.GetFillShape()->GetIndexCount(0), 3);
  // The shape is given the first style colour, which is the top one of the rectangle's gradient.
  EXPECT_EQ(panel.GetFillShape()->GetColor(), 0xFF112233u);
  EXPECT_EQ(panel.GetBorder()->GetPointCount(), 3);

  // Back to the rectangle: the old triangle is gone.
  panel.ClearPoints();
  panel.UpdateLayout();
  EXPECT_EQ(panel.GetFillShape()->GetVertexCount(), 0);
  EXPECT_EQ(panel.GetFillRect()->GetVertexCount(), 4);
}

TEST(PanelTest, TheFillRunsFromTheTopColourToTheBottomOne) {
  GuiEnv env;
  cPanel panel;
  panel.SetRect(0, 0, 10, 10);
  panel.SetStyle(0xFF112233, 0xFF445566, cPanel::kBorderFlat, 0xFF000000, 2);
  panel.UpdateLayout();
  // Vertices 0 and 1 are the upper corners and 2 and 3 the lower ones, so each pair shares a
  // colour and the gradient runs straight down.
  const auto* v = reinterpret_cast<const cTexturedVertex*>(panel.GetFillRect()->GetVertexData());
  EXPECT_EQ(v[0].color, 0xFF112233u);
  EXPECT_EQ(v[1].color, 0xFF112233u);
  EXPECT_EQ(v[2].color, 0xFF445566u);
  EXPECT_EQ(v[3].color, 0xFF445566u);
}

// Reversing a style swaps its lit side, so a reversed sunken outline is lit above like a raised
// one.
TEST(PanelTest, RaisedOutlinesAreLitAboveAndSunkenOnesBelow) {
  GuiEnv env;
  struct Case {
    int32_t style;
    bool topBrighter;
  } cases[] = {{cPanel::kBorderRaised, true},
               {cPanel::kBorderRaisedReversed, false},
               {cPanel::kBorderSunken, false},
               {cPanel::kBorderSunkenReversed, true}};
  for (const Case& c : cases) {
    cPanel panel;
    panel.SetRect(0, 0, 100, 100);
    // With a white border colour, shading changes all three channels alike, so the lowest byte is
    // enough to compare brightness.
    panel.SetStyle(0, 0, c.style, 0xFFFFFFFF, 2);
    panel.UpdateLayout();
    // The outline runs (0,0) (w,0) (w,h) (0,h): point 0 starts the top edge, point 2 the bottom.
    const uint32_t top = panel.GetBorder()->GetPointColor(0) & 0xFF;
    const uint32_t bottom = panel.GetBorder()->GetPointColor(2) & 0xFF;
    EXPECT_EQ(top > bottom, c.topBrighter) << "style " << c.style << ": " << top << " / " << bottom;
  }
  // A flat outline keeps white points.
  cPanel flat;
  // No style is set, so this also fixes the panel's defaults: a flat, white outline.
  flat.SetRect(0, 0, 100, 100);
  flat.UpdateLayout();
  EXPECT_EQ(flat.GetBorder()->GetPointColor(2), 0xFFFFFFFFu);
}

TEST(PanelTest, AShadowLiesAtItsOffsetWithASoftEdgeAndNoneWithoutAColour) {
  GuiEnv env;
  cPanel panel;
  panel.SetRect(0, 0, 100, 50);
  panel.UpdateLayout();
  EXPECT_EQ(panel.GetShadowRect()->GetVertexCount(), 0);
  EXPECT_EQ(panel.GetShadowBorder()->GetVertexCount(), 0);

  // The 8 and 9 are the offset, found again in the translation row of the rectangle's matrix. The
  // rectangle keeps the panel's width of 100; the soft edge is a separate outline around it.
  panel.SetShadow(0x80000000, 6, 8, 9, 0.5f);
  panel.UpdateLayout();
  EXPECT_FLOAT_EQ(panel.GetShadowRect()->GetWidth(), 100);
  EXPECT_FLOAT_EQ(panel.GetShadowRect()->GetLocalMatrix().m[3][0], 8);
  EXPECT_FLOAT_EQ(panel.GetShadowRect()->GetLocalMatrix().m[3][1], 9);
  EXPECT_EQ(panel.GetShadowBorder()->GetPointCount(), 4);
  EXPECT_GT(panel.GetShadowBorder()->GetVertexCount(), 0);
  // The edge fades from the shadow's colour to transparent.
  const auto* v = reinterpret_cast<const cColorVertex*>(panel.GetShadowBorder()->GetVertexData());
  // The shadow is black, so only the alpha byte tells its colour from transparent. Both kinds must
  // occur: all transparent would be no shadow, all coloured a hard edge.
  bool transparent = false, coloured = false;
  for (int32_t i = 0; i < panel.GetShadowBorder()->GetVertexCount(); ++i) {
    transparent |= (v[i].color >> 24) == 0;
    coloured |= (v[i].color >> 24) != 0;
  }
  EXPECT_TRUE(transparent && coloured);

  // With the 6 and the 0.5 both set to 0 the soft edge disappears, but the shadow's rectangle
  // stays with its 4 vertices.
  panel.SetShadow(0x80000000, 0, 8, 9, 0);
  panel.UpdateLayout();
  EXPECT_EQ(panel.GetShadowBorder()->GetVertexCount(), 0);
  EXPECT_EQ(panel.GetShadowRect()->GetVertexCount(), 4);
}

}  // namespace
