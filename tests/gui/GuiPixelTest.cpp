// Widgets drawn by the GL device under an X server, through the root interface's layer: a panel,
// widgets overlapping by key, an image button in four states, markup in a block font, and the
// open console view with a typed line. The window is 480 x 300 pixels, 1920 x 1200 interface
// units: four units to a pixel.
#include <string>

#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "gui/cButton.h"
#include "gui/cConsoleView.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "gui/cPanel.h"
#include "gui/cText.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/GuiPixelSupport.h"
#include "tests/platform/PixelTestSupport.h"

namespace {

class GuiPixelTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 480, kHeight = 300;
  static constexpr float kUnit = 4.0f;  // interface units per pixel

  void SetUp() override {
    QV_REQUIRE_DISPLAY();
    guitest::FakeInput::Install();
    folder.Write("Textures/Fonts/block.ztx", guitest::BlockFontZtx());
    folder.Write("FontMetrics/block.zfm", guitest::Metrics(256, 32));
    folder.Write("Textures/Fonts/system.ztx", guitest::BlockFontZtx());
    folder.Write("Textures/white.ztx", guitest::SolidZtx(64, 0xFFFFFFFF));
    fs = new cFileSystem();
    interpreter = new cInterpreter();
    guitest::StartGlScreen(kWidth, kHeight, 1920, renderer, root);
  }
  void TearDown() override {
    delete root;
    delete renderer;
    delete interpreter;
    delete fs;
    cInterface::SetInputSources(nullptr);
    SetDisplaySettings(cDisplaySettings{});
  }

  template <class T>
  T* Add(T* widget, int32_t key = 1000) {
    widget->SetKey(key);
    root->AddObject(widget);
    root->SortObjects();
    return widget;
  }
  void Frame() { renderer->RenderFrame(0.0f); }
  // The colour at interface units (x, y), opaque: blending leaves the back buffer's alpha as it will.
  uint32_t At(float x, float y) {
    return qvtest::ReadPixel(GetDevice(), int(x / kUnit), int(y / kUnit)) | 0xFF000000u;
  }

  scripttest::TempWorkFolder folder;
  scripttest::LogCapture log;
  cFileSystem* fs = nullptr;
  cInterpreter* interpreter = nullptr;
  cRenderer* renderer = nullptr;
  cInterface* root = nullptr;
};

TEST_F(GuiPixelTest, APanelDrawsItsGradientItsBorderAndItsShadow) {
  cPanel* panel = Add(new cPanel());
  panel->SetRect(400, 200, 800, 400);
  panel->SetStyle(0xFFFF0000, 0xFF0000FF, cPanel::kBorderFlat, 0xFF00FF00, 8);
  panel->SetShadow(0xFF808080, 0, 40, 40, 0);
  Frame();
  EXPECT_PIXEL_NEAR(At(800, 206), 0xFFFF0000u, 12);   // top of the fill
  EXPECT_PIXEL_NEAR(At(800, 594), 0xFF0000FFu, 12);   // bottom
  EXPECT_PIXEL_NEAR(At(800, 400), 0xFF800080u, 12);   // half way
  EXPECT_PIXEL_NEAR(At(800, 196), 0xFF00FF00u, 4);    // the border, outside the fill
  EXPECT_PIXEL_NEAR(At(1220, 620), 0xFF808080u, 4);   // the shadow beyond the corner
  EXPECT_PIXEL_NEAR(At(380, 620), 0xFF000000u, 4);    // nothing left of the shadow
}

TEST_F(GuiPixelTest, OverlappingWidgetsDrawInTheOrderOfTheirKeys) {
  cPanel* red = Add(new cPanel(), 2000);
  red->SetRect(400, 400, 400, 400);
  red->SetStyle(0xFFFF0000, 0xFFFF0000, cPanel::kBorderFlat, 0xFFFF0000, 0);
  cPanel* blue = Add(new cPanel(), 1000);
  blue->SetRect(600, 600, 400, 400);
  blue->SetStyle(0xFF0000FF, 0xFF0000FF, cPanel::kBorderFlat, 0xFF0000FF, 0);
  Frame();
  EXPECT_PIXEL_NEAR(At(700, 700), 0xFFFF0000u, 4);
  EXPECT_PIXEL_NEAR(At(500, 500), 0xFFFF0000u, 4);
  EXPECT_PIXEL_NEAR(At(900, 900), 0xFF0000FFu, 4);
  blue->SetKey(3000);
  root->SortObjects();
  Frame();
  EXPECT_PIXEL_NEAR(At(700, 700), 0xFF0000FFu, 4);
}

TEST_F(GuiPixelTest, AnImageButtonShowsItsTintInEachState) {
  cPanel* back = Add(new cPanel(), 500);
  back->SetRect(0, 0, 1920, 1200);
  back->SetStyle(0xFF808080, 0xFF808080, cPanel::kBorderFlat, 0xFF808080, 0);
  struct Case {
    const char* state;
    ARGB expected;
  } cases[] = {{"idle", 0xFFA0A0A0}, {"hover", 0xFFD0D0D0}, {"pressed", 0xFFFFFFFF},
               {"disabled", 0xFF202020}};  // 0xC0000000 over the grey
  cButton* buttons[4];
  for (int i = 0; i < 4; ++i) {
    cButton* b = Add(new cButton());
    b->Setup("", "block", 16, cButton::kLookImage, cButton::kPush, 0xFF406080, 0xFFFFFFFF, 0);
    b->SetImageTint(3);
    b->SetImage("white");
    b->SetIPosition(200 + 400 * i, 400);
    buttons[i] = b;
  }
  buttons[1]->OnMouseEnter();
  buttons[2]->OnMouseDown(0);
  buttons[3]->SetEnabled(false);
  Frame();
  for (int i = 0; i < 4; ++i)
    EXPECT_PIXEL_NEAR(At(200 + 400 * i + 32, 432), cases[i].expected, 4) << cases[i].state;
}

TEST_F(GuiPixelTest, MarkupColoursBlocksOfTheBlockFontWhereTheLayoutPutsThem) {
  cText* text = Add(new cText());
  text->SetFont("block");
  cTextFormat format;
  format.glyphWidth = 80;
  format.glyphHeight = 120;
  format.spacing = 0;
  text->SetFormat(format);
  text->SetRect(400, 400, 1000, 200);
  // Each glyph advances 40 units and draws a 40-unit block at its pen; '#' before a digit is drawn.
  // "#C" colours the top edge, "#c" the bottom one.
  text->SetText("#Cr#crA#Cg#cgB#C0#c0C#5");
  Frame();
  const float y = 460;
  EXPECT_PIXEL_NEAR(At(420, y), 0xFFFF0000u, 8);
  EXPECT_PIXEL_NEAR(At(460, y), 0xFF00FF00u, 8);
  EXPECT_PIXEL_NEAR(At(500, y), 0xFFFFFFFFu, 8);
  EXPECT_PIXEL_NEAR(At(540, y), 0xFFFFFFFFu, 8);  // '#'
  EXPECT_PIXEL_NEAR(At(580, y), 0xFFFFFFFFu, 8);  // '5'
  EXPECT_PIXEL_NEAR(At(620, y), 0xFF000000u, 8);  // past the end
  EXPECT_PIXEL_NEAR(At(380, y), 0xFF000000u, 8);  // before the start
  EXPECT_PIXEL_NEAR(At(420, 540), 0xFF000000u, 8);  // below the line
}

TEST_F(GuiPixelTest, TheOpenConsoleViewDrawsThePromptAndTheTypedLinesOutputInTheGrid) {
  cConsoleView* view = Add(new cConsoleView(), cConsoleView::kSortKey);
  view->CreateModels();
  view->SetConsole(cConsole::GetInstance());
  view->Execute("fontsize 40 60");
  view->Execute("colors FFFFFFFF FFFFFFFF");
  cConsole* console = cConsole::GetInstance();
  console->Clear();
  console->SetOpen(true);
  for (char ch : std::string("echo hello")) root->OnChar(ch);
  root->OnChar(13);
  Frame();
  Frame();
  // Rows 13, 14 and 15 hold the echoed command, "hello" and the blank line; 16 is the prompt.
  // Cells advance 28 units; each block spans units 10 to 30 of its 40-unit cell.
  const float helloRow = 14 * 60 + 30;
  for (int k = 0; k < 5; ++k) {
    EXPECT_PIXEL_NEAR(At(28.0f * k + 20, helloRow), 0xFFFFFFFFu, 8) << "character " << k;
    EXPECT_PIXEL_NEAR(At(28.0f * k + 34, helloRow), 0xFF000000u, 8) << "gap after " << k;
  }
  EXPECT_PIXEL_NEAR(At(28.0f * 5 + 20, helloRow), 0xFF000000u, 8);  // "hello" has five
  EXPECT_PIXEL_NEAR(At(28 + 20, 15 * 60 + 30), 0xFF000000u, 8);      // the line of one blank
  EXPECT_PIXEL_NEAR(At(20, 16 * 60 + 30), 0xFFFFFFFFu, 8);           // the prompt
  EXPECT_PIXEL_NEAR(At(20, 13 * 60 + 30), 0xFFFFFFFFu, 8);           // the echoed command
  console->CloseInput();
}

}  // namespace
