// The framed window: its cut-corner frame and collapsing to the title bar.
#include <gtest/gtest.h>

#include "gui/cPanel.h"
#include "gui/cText.h"
#include "gui/cWindow.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GuiEnv;

TEST(WindowTest, AFramedWindowCutsItsCornersAndADoubleClickCollapsesAndRestoresIt) {
  GuiEnv env;
  env.WriteFont("system", 32);
  cWindow* window = new cWindow();
  env.root->AddObject(window);
  window->SetRect(100, 100, 400, 300);
  window->SetTitleHeight(40);
  window->SetTitle("Options", "system");
  window->UpdateLayout();
  // Each of the four cut corners takes two points, which makes 8.
  EXPECT_EQ(window->GetFramePanel()->GetPointCount(), 8);
  EXPECT_EQ(window->GetFramePanel()->GetBorderStyle(), cPanel::kBorderSunkenReversed);
  EXPECT_STREQ(window->GetTitleText()->GetText().CStr(), "Options");
  EXPECT_GT(window->GetTitleText()->GetGlyphCount(), 0);

  window->OnDoubleClick();
  EXPECT_TRUE(window->IsCollapsed());
  // Collapsed, only the title height is left.
  EXPECT_FLOAT_EQ(window->GetHeight(), 40);
  EXPECT_TRUE(window->GetContentPanel()->IsHidden());

  // Restored, it is kept inside the interface.
  window->SetIPosition(100, 1100);
  window->OnDoubleClick();
  EXPECT_FALSE(window->IsCollapsed());
  EXPECT_FLOAT_EQ(window->GetHeight(), 300);
  EXPECT_FALSE(window->GetContentPanel()->IsHidden());
  EXPECT_FLOAT_EQ(window->GetY(), 1200 - 300);
  // Deleting the window also takes it out of the root's list, so env is left without a pointer to
  // it.
  delete window;
}

}  // namespace
