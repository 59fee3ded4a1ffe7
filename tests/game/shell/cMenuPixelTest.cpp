// The menu drawn by the GL backend in a 960 x 600 window (two interface units a pixel), with
// flat-colour pictures: the company logo over black, the pause panel's SFX bar as long and as
// red as the volume, and in the whole program the main menu's panel and a challenge's high
// scores with the new row in green.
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
#include "platform/window.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/game/shell/MenuTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/GuiPixelSupport.h"
#include "tests/platform/PixelTestSupport.h"

namespace {

uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }

TEST(cMenuPixelTest, TheLogoOverBlackAndTheVolumeBarsOfThePause) {
  QV_REQUIRE_DISPLAY();
  scripttest::TempWorkFolder folder;
  folder.Write("Textures/gui/menu/company_logo_01.ztx", guitest::FlatZtx(512, 256, 0xFF2040E0u));
  folder.Write("Textures/gui/menu/menu_pause_panel.ztx", guitest::FlatZtx(800, 600, 0xFF303030u));
  folder.Write("Textures/gui/menu/menu_optionsbar_frame.ztx", guitest::FlatZtx(288, 79, 0x00000000u));
  folder.Write("Textures/gui/menu/menu_optionsbar.ztx", guitest::FlatZtx(288, 79, 0xFFFFFFFFu));
  cFileSystem files;
  cInterpreter interpreter;
  cRenderer* renderer = nullptr;
  cInterface* root = nullptr;
  guitest::StartGlScreen(960, 600, 1920, renderer, root);
  ASSERT_FALSE(HasFatalFailure());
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

// The whole program in a GL window: the main menu's side panel and buttons, and a challenge's
// high scores with the player's new row in green.
TEST(cMenuPixelTest, TheMainMenuPanelAndTheHighScoresWithTheNewRowInGreen) {
  QV_REQUIRE_DISPLAY();
  menutest::MenuApp env({"Ann"}, "screensize 960 600\r\nfullscreen 0\r\ncustomcursors 0\r\nLastProfile profile0\r\n");
  // The GL backend in a real window in place of the recording device.
  setenv("QUILLAVEN_GPU", "opengl", 1);
  platform::SetHeadlessVideo(false);
  struct Restore {
    ~Restore() {
      setenv("QUILLAVEN_GPU", "recording", 1);
      platform::SetHeadlessVideo(true);
    }
  } restore;
  scripttest::TempWorkFolder& work = env.app.work;
  // The backdrop, its wand and its eyes all one colour.
  for (const char* picture : {"menu_bg_lowres", "menu_bg", "menu_wand", "menu_eyes"})
    work.Write(std::string("Textures/gui/menu/") + picture + ".ztx", guitest::FlatZtx(64, 64, 0xFF602020u));
  work.Write("Textures/gui/menu/menu_panel.ztx", guitest::FlatZtx(1200, 1200, 0xFF204080u));
  work.Write("Textures/gui/menu/menu_pause_button.ztx", guitest::FlatZtx(320, 80, 0xFF30C030u));
  work.Write("Textures/gui/menu/menu_profilecreate_button.ztx", guitest::FlatZtx(240, 80, 0xFF30C030u));
  // Glyphs of the block font: each a white block 20 units wide on its pen.
  work.Write("Textures/Fonts/menufont_01.ztx", guitest::BlockFontZtx());
  work.Write("FontMetrics/menufont_01.zfm", guitest::Metrics(256, 32));
  env.Start();
  ASSERT_NE(GetDevice(), nullptr);
  auto at = [](int x, int y) { return qvtest::ReadPixel(GetDevice(), x, y) | 0xFF000000u; };


  // The backdrop comes in two seconds, the panel in the next two.
  env.menu->ShowBackdrop(true);
  env.Enter(cMenuInterface::kScreenMainMenu);
  env.Frames(100);
  ASSERT_EQ(env.menu->GetScreen(), cMenuInterface::kScreenMainMenu);
  // The panel from 1920 - 632 units (pixel 644) over the backdrop; in it Play Story at (148,
  // 384), a disabled challenge below it (a paler button: the panel shows through) and no
  // Continue above it for a fresh player.
  EXPECT_PIXEL_NEAR(at(100, 300), 0xFF602020u, 8);
  EXPECT_PIXEL_NEAR(at(640, 20), 0xFF602020u, 8);
  EXPECT_PIXEL_NEAR(at(648, 20), 0xFF204080u, 8);
  EXPECT_PIXEL_NEAR(at(722, 148), 0xFF204080u, 8);
  const uint32_t play = at(722, 196), challenge = at(722, 244);
  EXPECT_GT(Green(play), Blue(play) + 0x30) << std::hex << play;
  EXPECT_GT(Blue(challenge), Blue(play) + 0x18) << std::hex << challenge << " " << play;

  // A timed challenge won with a score for the table: its high scores, the new row in green.
  env.Enter(cMenuInterface::kScreenInGame);
  cLevel* level = env.Level("challenge_01", "timed");
  env.menu->SetLevelName("challenge_01");
  env.game->AddHighScore("challenge_01", "", 0.0f);
  env.game->GetProfile()->SetProperty("IsTimedChallengeInProgress", 1.0f, 0);
  level->SetProperty("Challenge_Score", 300000.0f, 0);
  env.Hud()->SetMode(8);
  env.Frames(22);
  ASSERT_EQ(env.menu->GetScreen(), cMenuInterface::kScreenHighScores);
  env.Frames(80);
  ASSERT_EQ(env.menu->GetScreen(), cMenuInterface::kScreenHighScores);
  ASSERT_EQ(env.menu->GetHighlightRank(), 0);
  // The panel from 1920 - 840 units (pixel 540). The names from (156, 192) and the scores
  // right-aligned to 788 in it, a row every 48 units: the tops of the first row's glyphs green,
  // the other rows' grey.
  EXPECT_PIXEL_NEAR(at(536, 300), 0xFF602020u, 8);
  EXPECT_PIXEL_NEAR(at(544, 300), 0xFF204080u, 8);
  for (int row = 0; row < 10; ++row) {
    for (int x : {622, 928}) {
      const uint32_t p = at(x, 96 + 24 * row + 2);
      SCOPED_TRACE("row " + std::to_string(row) + " at x " + std::to_string(x));
      EXPECT_GT(Green(p), 0x80u) << std::hex << p;  // a glyph, not the panel
      if (row == 0) {
        EXPECT_GT(Green(p), Red(p) + 0x40) << std::hex << p;
        EXPECT_GT(Green(p), Blue(p) + 0x40) << std::hex << p;
      } else {
        EXPECT_LT(Green(p), Red(p) + 0x20) << std::hex << p;
      }
    }
  }
}

}  // namespace
