// The drawn pointer: image or fallback arrow, its size and tip, and how the root interface moves,
// shows and swaps it.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/cInterface.h"
#include "gui/cMousePointer.h"
#include "render/cTexture.h"
#include "scene/ModelVertices.h"
#include "scene/cRadialPoly.h"
#include "scene/cSprite.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GuiEnv;

TEST(MousePointerTest, TheArrowShowsUntilAnImageIsSetWhichIsDrawnAtOnePointThreeTimesItsSize) {
  GuiEnv env;
  // The image has to exist before SetImage asks for it. It is 32 x 32, the size from which the
  // numbers below are worked out.
  env.WriteData("Textures/gui/gizmos/cursor_v1_a.ztx", guitest::SolidZtx(32, 0xFFFFFFFF));
  cMousePointer pointer;
  pointer.CreateModels();
  pointer.UpdateLayout();
  EXPECT_TRUE(pointer.GetArrow()->IsVisible());
  EXPECT_TRUE(pointer.GetGlow()->IsVisible());
  EXPECT_FALSE(pointer.GetCursor()->IsVisible());
  EXPECT_GT(pointer.GetArrow()->GetVertexCount(), 0);

  // Setting the image alone does not switch the models; the layout pass after it hides the arrow
  // and shows the cursor.
  pointer.SetImage("gui/gizmos/cursor_v1_a");
  pointer.UpdateLayout();
  EXPECT_EQ(pointer.GetMode(), cMousePointer::kModeImage);
  EXPECT_FALSE(pointer.GetArrow()->IsVisible());
  cSprite* cursor = pointer.GetCursor();
  EXPECT_TRUE(cursor->IsVisible());
  EXPECT_FLOAT_EQ(cursor->GetWidth(), 32 * 1.3f);
  EXPECT_FLOAT_EQ(cursor->GetHeight(), 32 * 1.3f);
  // The vertices are read directly below, so they have to be built first.
  cursor->Build();
  // The image's corner lies 16 left of and 26 above the widget, which sits 10 right of and
  // below the pointer: the tip (5, 12) of 32 lands within a unit of the pointer.
  const auto* v = reinterpret_cast<const cTexturedVertex*>(cursor->GetVertexData());
  const float left = v[0].x + cursor->GetLocalMatrix().m[3][0];
  // The smaller y is the upper edge, whichever way the quad's rows run. Row 3 of the matrix holds
  // the model's offset within the widget.
  const float top = std::fmin(v[0].y, v[2].y) + cursor->GetLocalMatrix().m[3][1];
  // With the corner at -16 the tip lies at -16 + 6.5 = -9.5, and vertically at -26 + 15.6 = -10.4;
  // both are within 1 of -10, which is the pointer seen from the widget.
  EXPECT_NEAR(left + 5 * 1.3f, -10, 1);
  EXPECT_NEAR(top + 12 * 1.3f, -10, 1);
}

TEST(MousePointerTest, AMissingImageLeavesTheCursorAtSizeZeroWithFiniteVertices) {
  GuiEnv env;
  cMousePointer pointer;
  pointer.CreateModels();
  pointer.SetImage("gui/gizmos/none");
  pointer.UpdateLayout();
  cSprite* cursor = pointer.GetCursor();
  EXPECT_FLOAT_EQ(cursor->GetWidth(), 0);
  cursor->Build();
  const auto* v = reinterpret_cast<const cTexturedVertex*>(cursor->GetVertexData());
  // A division by the size of 0 would show up here as an infinity or a NaN in the positions or
  // texture coordinates.
  for (int i = 0; i < cursor->GetVertexCount(); ++i)
    EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].u) && std::isfinite(v[i].v));
}

TEST(MousePointerTest, TheRootInterfaceMovesShowsAndSwapsThePointer) {
  GuiEnv env(true);
  cMousePointer* pointer = env.root->GetMousePointer();
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->GetKey(), cMousePointer::kSortKey);
  // The texture is looked up on each call, so the same lambda sees the swap on press and release.
  auto textureName = [&] { return std::string(pointer->GetCursor()->GetTexture(0, 0)->GetName().CStr()); };
  EXPECT_EQ(textureName(), "gui/gizmos/cursor_v1_a");

  env.root->SetMousePixel(300, 200);
  env.root->Update(0.01f);
  // One unit per pixel here, plus the offset of 10: pixel (300, 200) puts the widget at (310,
  // 210).
  EXPECT_FLOAT_EQ(pointer->GetX(), 310);
  EXPECT_FLOAT_EQ(pointer->GetY(), 210);
  EXPECT_FLOAT_EQ(pointer->GetWidth(), 0);
  EXPECT_TRUE(pointer->IsActive());
  env.root->OnMouseDown(0);
  EXPECT_EQ(textureName(), "gui/gizmos/cursor_v1_b");
  env.root->OnMouseUp(0);
  EXPECT_EQ(textureName(), "gui/gizmos/cursor_v1_a");

  // The current settings are copied and one field changed, so the others keep their values. The
  // pointer follows in the next Update.
  cDisplaySettings settings = GetDisplaySettings();
  settings.customCursors = false;
  SetDisplaySettings(settings);
  env.root->Update(0.01f);
  EXPECT_FALSE(pointer->IsActive());
}

}  // namespace
