// Full screen as a desktop does it, on an X screen of 1920 x 1080 of the test's own: the window
// covers the desktop without a mode switch, the GL driver offers every size that fits, the back
// buffer is shown scaled to the desktop keeping its shape between black bars, and the pointer
// comes back in back-buffer pixels. A window of the back buffer's own size shows it unscaled.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/events.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "tests/platform/XvfbServer.h"

using namespace platform;

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kBackW = 960, kBackH = 600;
constexpr uint32_t kTop = 0xFF0000u, kBottom = 0x3366CCu;

class DesktopFullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Start(kScreenW, kScreenH)) << x.Error();
    const char* old = std::getenv("DISPLAY");
    hadDisplay = old != nullptr;
    oldDisplay = old ? old : "";
    ShutdownVideo();
    SetHeadlessVideo(false);
    setenv("DISPLAY", x.Display().c_str(), 1);
    setenv("QUILLAVEN_ASSUME_FOREGROUND", "1", 1);
    ASSERT_TRUE(InitVideo()) << "cannot open " << x.Display();
    gpu = CreateGpu(GpuBackend::OpenGL);
    ASSERT_NE(gpu, nullptr);
  }

  void TearDown() override {
    if (device) device->Release();
    delete window;
    if (gpu) gpu->Release();
    ClearMessages();
    ShutdownVideo();
    if (hadDisplay) {
      setenv("DISPLAY", oldDisplay.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

  // A window and a device with a 960 x 600 back buffer, its top half red and its bottom half
  // blue, presented.
  void ShowPicture(bool fullscreen) {
    WindowDesc desc;
    desc.width = kBackW;
    desc.height = kBackH;
    desc.fullscreen = fullscreen;
    desc.visible = true;
    window = Window::Create(desc);
    ASSERT_NE(window, nullptr);
    PresentParams params;
    params.windowed = !fullscreen;
    params.backBufferWidth = kBackW;
    params.backBufferHeight = kBackH;
    params.backBufferFormat = kFormatArgb32;
    ASSERT_EQ(gpu->CreateDevice(window, kVertexProcessingHardware, params, &device), kOk);
    // The X server gives the window its size and shows it a little after it is asked to: draw
    // a few frames, as the game would.
    for (int i = 0; i < 5; ++i) {
      PumpEvents();
      device->Clear(kClearTarget, 0xFF000000u | kBottom, 1.0f, 0);
      device->SetRenderState(kRsScissorTestEnable, 1);
      device->SetScissorRect(Rect{0, 0, kBackW, kBackH / 2});
      device->Clear(kClearTarget, 0xFF000000u | kTop, 1.0f, 0);
      device->SetRenderState(kRsScissorTestEnable, 0);
      ASSERT_EQ(device->Present(), kOk);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  }

  // Moves the pointer there and answers where the last pointer message put it.
  std::pair<int, int> PointerAfterMovingTo(int sx, int sy) {
    x.Run("xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy));
    std::pair<int, int> last{-1, -1};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool moved = false;
    while (std::chrono::steady_clock::now() < end) {
      PumpEvents();
      Message m;
      while (NextMessage(m)) {
        if (m.type == MessageType::MouseMove) last = {m.x, m.y}, moved = true;
      }
      if (moved) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
  }

  XvfbServer x;
  bool hadDisplay = false;
  std::string oldDisplay;
  Gpu* gpu = nullptr;
  Window* window = nullptr;
  Device* device = nullptr;
};

TEST_F(DesktopFullScreen, TheDriverOffersEverySizeThatFitsTheDesktop) {
  EXPECT_EQ(gpu->GetDesktopMode().width, kScreenW);
  EXPECT_EQ(gpu->GetModeCount(kFormatArgb32), kScreenW * kScreenH);
  struct Case { int w, h; bool offered; };
  const Case cases[] = {{960, 600, true},   {800, 600, true},    {kScreenW, kScreenH, true},
                        {1, 1, true},       {kScreenW + 1, 600, false}, {960, kScreenH + 1, false},
                        {0, 600, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(gpu->HasMode(kFormatXrgb32, c.w, c.h), c.offered) << c.w << " x " << c.h;
  }
  EXPECT_FALSE(gpu->HasMode(kFormatAlpha8, 960, 600));
}

TEST_F(DesktopFullScreen, TheBackBufferIsScaledBetweenBlackBarsAndThePointerComesBackInItsPixels) {
  ShowPicture(true);
  int cw = 0, ch = 0;
  window->GetClientSize(cw, ch);
  ASSERT_EQ(cw, kScreenW);
  ASSERT_EQ(ch, kScreenH);
  // 960 x 600 scaled by 1.8 fills the height: 1728 pixels wide from x = 96.
  EXPECT_EQ(window->GetPictureRect(), (Window::PictureRect{96, 0, 1728, 1080}));
  // The back buffer itself keeps its own size and rows.
  uint32_t top = 0, bottom = 0;
  ASSERT_TRUE(device->ReadBackBuffer(kBackW - 1, 0, 1, 1, &top));
  ASSERT_TRUE(device->ReadBackBuffer(0, kBackH - 1, 1, 1, &bottom));
  EXPECT_EQ(top, 0xFF000000u | kTop);
  EXPECT_EQ(bottom, 0xFF000000u | kBottom);

  const std::vector<uint8_t> shot = x.Screenshot();
  ASSERT_FALSE(shot.empty()) << "no screenshot (ImageMagick's import)";
  struct Spot { int x, y; uint32_t rgb; };
  const Spot spots[] = {{0, 540, 0}, {94, 100, 0}, {1826, 1000, 0}, {1919, 540, 0},
                        {98, 100, kTop}, {960, 2, kTop}, {1822, 500, kTop},
                        {98, 1000, kBottom}, {960, 1077, kBottom}, {1822, 600, kBottom}};
  for (const Spot& s : spots) {
    EXPECT_EQ(x.PixelOf(shot, s.x, s.y), s.rgb) << "at " << s.x << ", " << s.y;
  }

  // The server starts with the pointer at the screen's centre: move it away first. On a bar the
  // pointer holds to the picture's edge.
  EXPECT_EQ(PointerAfterMovingTo(10, 540), std::make_pair(0, 300));
  EXPECT_EQ(PointerAfterMovingTo(1919, 0), std::make_pair(959, 0));
  EXPECT_EQ(PointerAfterMovingTo(960, 540), std::make_pair(480, 300));
}

TEST_F(DesktopFullScreen, AWindowOfTheBackBuffersSizeShowsItUnscaled) {
  ShowPicture(false);
  int wx = 0, wy = 0;
  window->GetPosition(wx, wy);
  EXPECT_EQ(window->GetPictureRect(), (Window::PictureRect{0, 0, kBackW, kBackH}));
  const std::vector<uint8_t> shot = x.Screenshot();
  ASSERT_FALSE(shot.empty()) << "no screenshot (ImageMagick's import)";
  EXPECT_EQ(x.PixelOf(shot, wx, wy), kTop);
  EXPECT_EQ(x.PixelOf(shot, wx + kBackW - 1, wy + kBackH / 2 - 1), kTop);
  EXPECT_EQ(x.PixelOf(shot, wx + kBackW - 1, wy + kBackH / 2), kBottom);
  EXPECT_EQ(x.PixelOf(shot, wx, wy + kBackH - 1), kBottom);
  EXPECT_EQ(PointerAfterMovingTo(wx + 480, wy + 300), std::make_pair(480, 300));
}

}  // namespace
