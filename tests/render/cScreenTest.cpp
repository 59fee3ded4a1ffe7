// The screen's sizes and its device-creation chain, on the recording driver.
#include "tests/render/FrameTestSupport.h"

using frametest::FatalMessages;
using frametest::LinesWith;
using frametest::MessageOf;

namespace {

// Each test sets up what the recording driver supports or refuses, starts a renderer, and then
// reads back the logged "Trying ..." lines, the attempts the driver received and the final screen
// state. The configuration has to be changed before MakeRenderer() and Init(). The creation chain
// runs through back buffer formats, depth formats and vertex processing modes, and a full-screen
// start can end in a window. Log lines and driver attempts are checked separately, because the
// chain also logs steps that never reach the driver.
class ScreenTest : public frametest::RecordingRendererTest {
 protected:
  // The "Trying ..." lines, messages only, in order.
  static std::vector<std::string> Tries() {
    std::vector<std::string> out;
    for (const std::string& line : LinesWith("Trying ")) out.push_back(MessageOf(line));
    return out;
  }
};

TEST_F(ScreenTest, WindowedSizesAreLimitedToThreeQuartersOfTheMaximisedClientArea) {
  struct Case {
    int w, h, expectW, expectH;
  } cases[] = {{960, 600, 960, 600}, {1600, 900, 1440, 762}, {0, 0, 1440, 762}, {1440, 763, 1440, 762}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    MakeRenderer();
    renderer->Init("Quillaven", c.w, c.h, true);
    ASSERT_TRUE(renderer->IsDeviceReady());
    EXPECT_EQ(renderer->GetScreenWidth(), c.expectW);
    EXPECT_EQ(renderer->GetScreenHeight(), c.expectH);
    // The window is centred in the maximised client area (outer size = client + frame, caption).
    int x = 0, y = 0;
    renderer->GetScreen()->GetWindow()->GetPosition(x, y);
    // The frame adds 8 to both dimensions and the caption another 23 to the height. For 960 x 600
    // that gives x = (1920 - 968) / 2 = 476 and y = (1017 - 631) / 2 = 193.
    EXPECT_EQ(x, (1920 - (c.expectW + 8)) / 2);
    EXPECT_EQ(y, (1017 - (c.expectH + 8 + 23)) / 2);
    EXPECT_TRUE(ConsoleCapture::Saw("Window " + std::to_string(c.expectW) + "X" +
                                    std::to_string(c.expectH) + "."));
    // Every case needs a renderer of its own, and clearing the pointer keeps it from dangling
    // between rounds.
    delete renderer;
    renderer = nullptr;
  }
}

TEST_F(ScreenTest, FirstWindowedAttemptUsesTheDesktopFormatAndSucceeds) {
  MakeRenderer();
  renderer->Init("Quillaven", 960, 600, true);
  ASSERT_TRUE(renderer->IsDeviceReady());
  ASSERT_EQ(gpu->Attempts().size(), 1u);
  // In a window the back buffer takes the desktop's format, XRGB32 here, although the logged line
  // says ARGB32. The text names the step in the chain, not the format handed to the driver.
  EXPECT_EQ(gpu->Attempts()[0].backBufferFormat, platform::kFormatXrgb32);
  EXPECT_EQ(gpu->Attempts()[0].depthFormat, platform::kFormatDepth24X8);
  EXPECT_EQ(gpu->Attempts()[0].vertexProcessing, platform::kVertexProcessingHardware);
  EXPECT_EQ(Tries(), std::vector<std::string>{"Trying backbuffer format ARGB32..."});
  EXPECT_TRUE(ConsoleCapture::Saw("Screen[SCREEN]: Device successfully created."));
  // The present parameters are the ones the device was made with, sizes filled in.
  const platform::PresentParams pp = renderer->GetScreen()->GetPresentParameters();
  EXPECT_EQ(pp.backBufferWidth, 960);
  EXPECT_EQ(pp.backBufferHeight, 600);
  EXPECT_TRUE(FatalMessages().empty());
}

TEST_F(ScreenTest, WithoutHardwareTransformOnlySoftwareAttemptsAreMadeAndLogged) {
  config.caps.hardwareTransformAndLighting = false;
  // Refusing everything drives the chain to its end, so the list below is complete: three formats
  // with the normal depth buffer, then the same three with 16 bits. No hardware step may show up
  // among them.
  config.refuseAll = true;
  MakeRenderer();
  renderer->Init("Quillaven", 960, 600, true);
  const std::vector<std::string> expected = {
      "Trying backbuffer format ARGB32 with software vertex processing...",
      "Trying backbuffer format XRGB32 with software vertex processing...",
      "Trying backbuffer format DESKTOP with software vertex processing...",
      "Trying backbuffer format ARGB32 with 16 bit depth buffer and software processing...",
      "Trying backbuffer format XRGB32 with 16 bit depth buffer and software processing...",
      "Trying backbuffer format DESKTOP with 16 bit depth buffer and software processing...",
  };
  EXPECT_EQ(Tries(), expected);
  for (const platform::CreateAttempt& a : gpu->Attempts())
    EXPECT_EQ(a.vertexProcessing, platform::kVertexProcessingSoftware);
  EXPECT_EQ(FatalMessages(), std::vector<std::string>{"Suitable video mode cannot be found!"});
}

TEST_F(ScreenTest, FullScreen960FallsBackTo800x600ThenToAWindow) {
  // 960 x 600 is a mode of every format but the device refuses it; 800 x 600 is no mode at all,
  // so its full-screen attempts are skipped without a line; the window then works.
  config.modes = {{1920, 1080, 60, platform::kFormatArgb32}, {960, 600, 60, platform::kFormatArgb32},
                  {1920, 1080, 60, platform::kFormatXrgb32}, {960, 600, 60, platform::kFormatXrgb32}};
  // Only the size and the full-screen flag narrow this entry down. The unknown formats and the 0
  // match any attempt, so every full-screen try at 960 x 600 fails.
  config.refused = {platform::CreateAttempt{platform::kFormatUnknown, platform::kFormatUnknown, 0,
                                            960, 600, false}};
  MakeRenderer();
  renderer->Init("Quillaven", 960, 600, false);
  ASSERT_TRUE(renderer->IsDeviceReady());

  const std::vector<std::string> tries = Tries();
  // Twelve refused attempts at 960 x 600, then one line each for the 800 x 600 step, the windowed
  // step and the attempt that succeeds.
  ASSERT_EQ(tries.size(), 15u);
  EXPECT_EQ(tries[0], "Trying backbuffer format ARGB32...");
  EXPECT_EQ(tries[11], "Trying backbuffer format DESKTOP with 16 bit depth buffer and software processing...");
  EXPECT_EQ(tries[12], "Trying 800x600 mode...");
  EXPECT_EQ(tries[13], "Trying windowed mode...");
  EXPECT_EQ(tries[14], "Trying backbuffer format ARGB32...");
  EXPECT_TRUE(ConsoleCapture::Saw("Fullscreen 800X600."));
  EXPECT_TRUE(renderer->IsWindowed());
  // The window keeps the size of the last full-screen step, 800 x 600, and does not return to the
  // 960 x 600 asked for.
  EXPECT_EQ(renderer->GetScreenWidth(), 800);
  EXPECT_EQ(renderer->GetScreenHeight(), 600);
  EXPECT_FALSE(platform::IsCursorClipped());
  EXPECT_TRUE(FatalMessages().empty());
}

TEST_F(ScreenTest, UnlistedFullScreenModeIsSkippedSilentlyAndRetriedWindowedAtTheSameSize) {
  config.modes = {{1920, 1080, 60, platform::kFormatArgb32}, {1920, 1080, 60, platform::kFormatXrgb32}};
  // A larger desktop is needed to keep the requested size: three quarters of 2560 x 1400 is 1920 x
  // 1050, whereas the limit of 762 in the size test would cut a height of 768.
  platform::ScreenMetrics big;
  big.maxClientWidth = 2560;
  big.maxClientHeight = 1400;
  platform::SetHeadlessDesktop(big, {2560, 1440, 60}, {{2560, 1440, 60}});
  MakeRenderer();
  renderer->Init("Quillaven", 1024, 768, false);
  ASSERT_TRUE(renderer->IsDeviceReady());
  const std::vector<std::string> expected = {"Trying windowed mode...",
                                             "Trying backbuffer format ARGB32..."};
  EXPECT_EQ(Tries(), expected);
  // The skipped full-screen formats never reached the driver, so the windowed attempt is the only
  // one recorded.
  ASSERT_EQ(gpu->Attempts().size(), 1u);
  EXPECT_TRUE(gpu->Attempts()[0].windowed);
  EXPECT_TRUE(renderer->IsWindowed());
  EXPECT_EQ(renderer->GetScreenWidth(), 1024);
  EXPECT_EQ(renderer->GetScreenHeight(), 768);
}

TEST_F(ScreenTest, FullScreenSuccessConfinesTheCursorAndReleaseFreesIt) {
  config.modes = {{1280, 720, 60, platform::kFormatArgb32}};
  MakeRenderer();
  renderer->Init("Quillaven", 1280, 720, false);
  ASSERT_TRUE(renderer->IsDeviceReady());
  EXPECT_FALSE(renderer->IsWindowed());
  EXPECT_TRUE(platform::IsCursorClipped());
  EXPECT_EQ(gpu->Attempts()[0].backBufferFormat, platform::kFormatArgb32);
  // Releasing the device must also free the cursor, or it would stay confined with no screen left.
  // The global device pointer and the screen go in the same call.
  renderer->ReleaseDevice();
  EXPECT_FALSE(platform::IsCursorClipped());
  EXPECT_EQ(GetDevice(), nullptr);
  EXPECT_FALSE(renderer->HasScreen());
}

}  // namespace
