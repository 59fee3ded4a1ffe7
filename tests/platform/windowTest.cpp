// The window: headless records for tests without a display, and a real window under X.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window.h"
#include "tests/platform/PixelTestSupport.h"

using namespace platform;

namespace {

TEST(HeadlessWindow, ReportsTheConfiguredDesktopAndKeepsItsState) {
  SetHeadlessVideo(true);
  ASSERT_TRUE(InitVideo());
  // The usable client height of 1017 is held apart from the mode's 1080, so code that places
  // windows has to ask for the metrics and not the mode.
  SetHeadlessDesktop(ScreenMetrics{1920, 1017, 4, 4, 20}, DesktopMode{1920, 1080, 60},
                     {{1920, 1080, 60}, {1024, 768, 60}});
  EXPECT_EQ(GetScreenMetrics().maxClientHeight, 1017);
  EXPECT_EQ(GetScreenMetrics().captionHeight, 20);
  EXPECT_EQ(GetDesktopMode(), (DesktopMode{1920, 1080, 60}));
  EXPECT_EQ(GetDesktopModes().size(), 2u);

  WindowDesc desc;
  desc.x = 240;
  desc.y = 130;
  desc.width = 960;
  desc.height = 600;
  Window* w = Window::Create(desc);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsHeadless());
  EXPECT_EQ(GetMainWindow(), w);
  int cw = 0, ch = 0, x = 0, y = 0;
  w->GetClientSize(cw, ch);
  EXPECT_EQ(cw, 960);
  EXPECT_EQ(ch, 600);
  w->Move(10, 20, 800, 500);
  w->GetPosition(x, y);
  w->GetClientSize(cw, ch);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(cw, 800);
  EXPECT_FALSE(w->IsVisible());
  EXPECT_FALSE(w->IsInFront());  // hidden windows are never in front
  w->Show();
  // The variable is read at each call: the same shown window changes its answer with nothing but
  // the environment changed.
  unsetenv("QUILLAVEN_ASSUME_FOREGROUND");
  EXPECT_FALSE(w->IsInFront());
  setenv("QUILLAVEN_ASSUME_FOREGROUND", "1", 1);
  EXPECT_TRUE(w->IsInFront());
  delete w;
  // Deleting the main window also clears the global pointer, so no caller is left with a dangling
  // one.
  EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST(HeadlessWindow, CursorShowCountWorksLikeACounter) {
  SetHeadlessVideo(true);
  // ShowCursor returns the count after its change, so subtracting 1 gives the count before this
  // call. The test therefore works from whatever count earlier tests left, and its two shows and
  // two hides cancel out.
  int start = ShowCursor(true) - 1;
  EXPECT_EQ(ShowCursor(false), start);
  EXPECT_EQ(ShowCursor(false), start - 1);
  EXPECT_EQ(ShowCursor(true), start);
  Window* w = Window::Create(WindowDesc{});
  ClipCursor(w);
  EXPECT_TRUE(IsCursorClipped());
  ClipCursor(nullptr);
  EXPECT_FALSE(IsCursorClipped());
  delete w;
}

TEST(HeadlessWindow, APictureOfAnotherSizeIsFittedCentredAndPointerPositionsFollowItsScale) {
  SetHeadlessVideo(true);
  ASSERT_TRUE(InitVideo());
  struct Case {
    int clientW, clientH, pictureW, pictureH;
    // The scale is the smaller of the two ratios. For 960 x 600 in 1920 x 1080 that is 1080 / 600
    // = 1.8, so the picture is 1728 wide with bars of (1920 - 1728) / 2 = 96.
    Window::PictureRect rect;
    // Take off the bar, divide by the scale, then clamp: (960 - 96) / 1.8 = 480, while x = 10 lies
    // in the left bar and becomes 0 and x = 1919 becomes 959. With no picture size there is no
    // clamping either, so -5 stays -5.
    int x, y, pictureX, pictureY;  // a window position and where it lands in the picture
  };
  const Case cases[] = {
      // Wider desktop: bars left and right; the centre is the picture's centre.
      {1920, 1080, 960, 600, {96, 0, 1728, 1080}, 960, 540, 480, 300},
      {1920, 1080, 960, 600, {96, 0, 1728, 1080}, 10, 540, 0, 300},      // left bar
      {1920, 1080, 960, 600, {96, 0, 1728, 1080}, 1919, 1079, 959, 599},  // right bar
      // Taller desktop: bars above and below.
      {1280, 1024, 960, 600, {0, 112, 1280, 800}, 640, 5, 480, 0},
      {1280, 1024, 800, 600, {0, 32, 1280, 960}, 1279, 512, 799, 300},
      // The same size, and no picture size: nothing is scaled.
      {960, 600, 960, 600, {0, 0, 960, 600}, 700, 20, 700, 20},
      {960, 600, 0, 0, {0, 0, 960, 600}, -5, 900, -5, 900},
  };
  for (const Case& c : cases) {
    WindowDesc desc;
    desc.width = c.clientW;
    desc.height = c.clientH;
    Window* w = Window::Create(desc);
    ASSERT_NE(w, nullptr);
    w->SetPictureSize(c.pictureW, c.pictureH);
    EXPECT_EQ(w->GetPictureRect(), c.rect) << c.clientW << " x " << c.clientH;
    int x = c.x, y = c.y;
    w->WindowToPicture(x, y);
    EXPECT_EQ(x, c.pictureX) << c.x << ", " << c.y << " in " << c.clientW << " x " << c.clientH;
    EXPECT_EQ(y, c.pictureY) << c.x << ", " << c.y << " in " << c.clientW << " x " << c.clientH;
    delete w;
  }
}

TEST(DisplayWindow, ACursorHiddenBeforeTheDisplayStaysHiddenOnceItIsUp) {
  QV_REQUIRE_DISPLAY();
  ShutdownVideo();
  // Counts down to -1 while video is shut down; the cursor is hidden below 0. InitVideo has to
  // take over that count and not start with a visible cursor. The second loop brings it back to 0.
  while (ShowCursor(false) >= 0) {
  }
  ASSERT_TRUE(InitVideo());
  EXPECT_FALSE(IsCursorShown());
  while (ShowCursor(true) < 0) {
  }
  EXPECT_TRUE(IsCursorShown());
}

TEST(DisplayWindow, ShowsHidesAndCoversTheDesktopInFullScreen) {
  QV_REQUIRE_DISPLAY();
  // Even with this set, a hidden window is not in front, as the check after Hide shows.
  setenv("QUILLAVEN_ASSUME_FOREGROUND", "1", 1);
  DesktopMode desktop = GetDesktopMode();
  EXPECT_GT(desktop.width, 0);
  EXPECT_FALSE(GetDesktopModes().empty());
  EXPECT_GT(GetScreenMetrics().maxClientWidth, 0);

  WindowDesc desc;
  desc.title = "Brindlewick";
  desc.x = 20;
  desc.y = 20;
  desc.width = 200;
  desc.height = 120;
  Window* w = Window::Create(desc);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsHeadless());
  EXPECT_NE(w->GetId(), 0u);
  EXPECT_FALSE(w->IsVisible());  // made hidden unless asked
  w->Show();
  EXPECT_TRUE(w->IsVisible());
  EXPECT_TRUE(w->IsInFront());
  EXPECT_FALSE(w->IsMinimised());
  int cw = 0, ch = 0;
  w->GetClientSize(cw, ch);
  EXPECT_EQ(cw, 200);
  EXPECT_EQ(ch, 120);
  w->Hide();
  EXPECT_FALSE(w->IsVisible());
  EXPECT_FALSE(w->IsInFront());
  delete w;

  // The description still asks for 200 x 120 at 20, 20. Full screen overrides that size, and the
  // client area has to match the desktop mode read at the start.
  desc.fullscreen = true;
  desc.visible = true;
  Window* full = Window::Create(desc);
  ASSERT_NE(full, nullptr);
  full->GetClientSize(cw, ch);
  EXPECT_EQ(cw, desktop.width);
  EXPECT_EQ(ch, desktop.height);
  delete full;
}

}  // namespace
