// Image panels: the image's size, colour fades (hide at alpha 0, retargets, time 0), scrolling.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/ciImagePanel.h"
#include "scene/ModelVertices.h"
#include "scene/cSprite.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GuiEnv;

TEST(ImagePanelTest, ThePanelTakesTheImageSizeAndAMissingImageLeavesItAtZero) {
  GuiEnv env;
  env.WriteData("Textures/pic.ztx", guitest::SolidZtx(32, 0xFFFFFFFF));
  ciImagePanel panel;
  panel.SetImage("pic");
  EXPECT_FLOAT_EQ(panel.GetWidth(), 32);
  // The same name again changes nothing.
  panel.SetSize(50, 50);
  panel.SetImage("pic");
  EXPECT_FLOAT_EQ(panel.GetWidth(), 50);
  panel.UpdateLayout();
  EXPECT_FLOAT_EQ(panel.GetSprite()->GetWidth(), 50);
  EXPECT_FLOAT_EQ(panel.GetSprite()->GetLocalMatrix().m[3][0], 24);

  panel.SetImage("missing");
  EXPECT_FLOAT_EQ(panel.GetWidth(), 0);
  EXPECT_FLOAT_EQ(panel.GetHeight(), 0);
  panel.UpdateLayout();
  const auto* v = reinterpret_cast<const cTexturedVertex*>(panel.GetSprite()->GetVertexData());
  for (int i = 0; i < panel.GetSprite()->GetVertexCount(); ++i)
    EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].u) && std::isfinite(v[i].v)) << i;
}

TEST(ImagePanelTest, FadesRunToTheirTargetHideAtAlphaZeroAndKeepOrShortenTheirTime) {
  GuiEnv env;
  ciImagePanel panel;
  panel.SetColor(0xFFFFFFFF);
  panel.FadeTo(0x00FFFFFF, 1.0f);
  panel.Update(0.5f, 0.5f);
  const uint32_t alpha = panel.GetColor() >> 24;
  EXPECT_GT(alpha, 0x70u);
  EXPECT_LT(alpha, 0x90u);
  EXPECT_FALSE(panel.IsHidden());
  // The same target with a longer time goes on unchanged; a shorter one brings the end forward.
  panel.FadeTo(0x00FFFFFF, 5.0f);
  EXPECT_FLOAT_EQ(panel.GetFadeDuration(), 1.0f);
  panel.FadeTo(0x00FFFFFF, 0.25f);
  EXPECT_FLOAT_EQ(panel.GetFadeDuration(), 0.25f);
  panel.Update(0.01f, 0.01f);
  EXPECT_EQ(panel.GetColor(), 0x00FFFFFFu);
  EXPECT_TRUE(panel.IsHidden());

  // A later fade shows the panel at once.
  panel.FadeTo(0xFF00FF00, 1.0f);
  EXPECT_FALSE(panel.IsHidden());
  panel.Update(0.5f, 0.5f);
  // Another target restarts from the colour reached.
  const ARGB reached = panel.GetColor();
  panel.FadeTo(0xFF0000FF, 2.0f);
  EXPECT_FLOAT_EQ(panel.GetFadeDuration(), 2.0f);
  panel.Update(1.0f, 1.0f);
  EXPECT_LT((panel.GetColor() >> 8) & 0xFF, (reached >> 8) & 0xFF);
  EXPECT_GT(panel.GetColor() & 0xFF, reached & 0xFF);
  EXPECT_LT(panel.GetColor() & 0xFF, 0xFFu);

  // Time 0 (or less) sets the colour and shows the panel.
  panel.FadeTo(0x00000000, 0.0f);
  EXPECT_EQ(panel.GetColor(), 0u);
  EXPECT_FALSE(panel.IsFading());
  EXPECT_FALSE(panel.IsHidden());
}

TEST(ImagePanelTest, ScrollingSlidesTheTextureLeftAndResetsToTheWholeTexture) {
  GuiEnv env;
  ciImagePanel panel;
  panel.SetSize(10, 10);
  panel.SetScroll(ciImagePanel::kScrollHorizontal, 0.25f);
  panel.Update(1.0f, 1.0f);
  panel.GetSprite()->Build();
  auto* v = reinterpret_cast<const cTexturedVertex*>(panel.GetSprite()->GetVertexData());
  EXPECT_FLOAT_EQ(v[0].u, -0.25f);
  EXPECT_FLOAT_EQ(v[1].u, 0.75f);
  panel.SetScroll(ciImagePanel::kScrollNone, 0.0f);
  panel.ResetScroll();
  panel.GetSprite()->Build();
  v = reinterpret_cast<const cTexturedVertex*>(panel.GetSprite()->GetVertexData());
  EXPECT_FLOAT_EQ(v[0].u, 0.0f);
  EXPECT_FLOAT_EQ(v[1].u, 1.0f);
}

}  // namespace
