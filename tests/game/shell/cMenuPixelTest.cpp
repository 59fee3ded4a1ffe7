// The menu drawn by the GL backend in a 960 x 600 window (two interface units a pixel), with
// flat-colour pictures: the company logo over black, and the pause panel's SFX bar as long and
// as red as the volume.
#include <gtest/gtest.h>

#include <string>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/shell/cMenuInterface.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "platform/audio.h"
#include "platform/gpu.h"
#include "render/cRenderer.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/platform/PixelTestSupport.h"
#include "tools/common/ZtxHeader.h"

namespace {

// A texture of one colour whose picture is w x h.
std::string Flat(int w, int h, uint32_t argb) {
  std::string out;
  imageencode::AppendZtxHeader(out, uint32_t(w), uint32_t(h), uint32_t(w), uint32_t(h));
  for (int i = 0; i < w * h; ++i) {
    for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<char>((argb >> shift) & 0xFF));
  }
  return out;
}

uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }

TEST(cMenuPixelTest, TheLogoOverBlackAndTheVolumeBarsOfThePause) {
  QV_REQUIRE_DISPLAY();
  scripttest::TempWorkFolder folder;
  folder.Write("Textures/gui/menu/company_logo_01.ztx", Flat(512, 256, 0xFF2040E0u));
  folder.Write("Textures/gui/menu/menu_pause_panel.ztx", Flat(800, 600, 0xFF303030u));
  folder.Write("Textures/gui/menu/menu_optionsbar_frame.ztx", Flat(288, 79, 0x00000000u));
  folder.Write("Textures/gui/menu/menu_optionsbar.ztx", Flat(288, 79, 0xFFFFFFFFu));
  cDisplaySettings settings;
  settings.customCursors = false;
  SetDisplaySettings(settings);
  cFileSystem files;
  cInterpreter interpreter;
  cRenderer* renderer = new cRenderer();
  platform::Gpu* gpu = platform::CreateGpu(platform::GpuBackend::OpenGL);
  ASSERT_NE(gpu, nullptr) << "the GL backend does not start";
  renderer->InitDirect3D(gpu);
  renderer->Init("Quillaven", 960, 600, true);
  ASSERT_TRUE(renderer->IsDeviceReady()) << "no GL device";
  ASSERT_EQ(renderer->GetVirtualWidth(), 1920);
  cInterface* root = new cInterface();
  root->Init();
  root->GetTopFader()->FadeOut(0.0f);
  cSoundManager sound(platform::OpenSilentAudioDevice());
  ASSERT_FALSE(sound.HasNoDevice());

  auto* menu = new cMenuInterface;
  root->AddObject(menu);
  root->SortObjects();
  menu->SetScreen(cMenuInterface::kScreenCompanyLogo);
  for (int frame = 0; frame < 60; ++frame) renderer->RenderFrame(0.05f);
  // The logo at (704, 344) units, 512 x 256: pixels 352 to 608 and 172 to 300.
  EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), 480, 236) | 0xFF000000u, 0xFF2040E0u, 4);
  EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), 340, 236) | 0xFF000000u, 0xFF000000u, 2);
  EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), 100, 500) | 0xFF000000u, 0xFF000000u, 2);

  // The pause panel comes down to (560, 240); its SFX bar starts at (864, 448) units.
  menu->SetScreen(cMenuInterface::kScreenPause);
  struct Row {
    float volume;
    bool redAt520;
  };
  for (const Row& row : {Row{1.0f, true}, Row{0.5f, false}}) {
    sound.SetSFXVolume(row.volume);
    for (int frame = 0; frame < 30; ++frame) renderer->RenderFrame(0.05f);
    const uint32_t start = qvtest::ReadPixel(GetDevice(), 440, 243);
    const uint32_t along = qvtest::ReadPixel(GetDevice(), 520, 243);
    const uint32_t panel = qvtest::ReadPixel(GetDevice(), 620, 243);
    SCOPED_TRACE(row.volume);
    EXPECT_GT(Red(start), Red(panel) + 0x20) << std::hex << start << " " << panel;
    EXPECT_LT(Green(start), 0x30u) << std::hex << start;
    EXPECT_EQ(Red(along) > Red(panel) + 0x20, row.redAt520) << std::hex << along << " " << panel;
    EXPECT_NEAR(static_cast<int>(Red(panel)), 0x2A, 8) << std::hex << panel;  // 0x303030 at 0xE0
  }
  // Fuller is redder.
  sound.SetSFXVolume(1.0f);
  for (int frame = 0; frame < 2; ++frame) renderer->RenderFrame(0.05f);
  const uint32_t full = qvtest::ReadPixel(GetDevice(), 440, 243);
  sound.SetSFXVolume(0.5f);
  for (int frame = 0; frame < 2; ++frame) renderer->RenderFrame(0.05f);
  EXPECT_GT(Red(full), Red(qvtest::ReadPixel(GetDevice(), 440, 243)) + 0x20);

  delete root;
  delete renderer;
  SetDisplaySettings(cDisplaySettings{});
}

}  // namespace
