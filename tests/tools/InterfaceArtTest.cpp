// The menu's and the in-game interface's pictures, read back through cTexture: a widget takes its
// picture's size, so each picture has the size its layout implies; and the gauges and bars that
// show only part of a picture (from one edge up to a fill value) have their drawn part where the
// fill formulas look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/cTexture.h"
#include "tests/tools/DataBuild.h"

namespace {

using datatest::BuiltDataEnv;
using restest::TexelAt;

uint32_t Alpha(cTexture* t, int x, int y) { return TexelAt(t, x, y) >> 24; }

TEST(InterfaceArtTest, PicturesHaveTheSizesTheirLayoutsGiveThem) {
  BuiltDataEnv env;
  struct Case {
    const char* name;
    int width, height;
    const char* why;
  };
  const Case cases[] = {
      {"gui/menu/company_logo_01", 512, 512, "at half the width less 256"},
      {"gui/menu/menu_popup_panel", 1024, 448, "at half the width less 512"},
      {"gui/menu/menu_pause_panel", 800, 720, "at half the width less 400, its buttons down to 632"},
      {"gui/menu/menu_pause_button", 448, 72, "the pause panel's buttons 176 in from both sides; profile rows 72 apart"},
      {"gui/menu/menu_profile_button", 416, 64, "16 in from both sides of a main button's row"},
      {"gui/menu/menu_delete_button", 56, 56, "at (384, 6) within its 448 x 72 row"},
      {"gui/menu/menu_profilecreate_button", 224, 72, "OK at 136 and Back at 376 side by side"},
      {"gui/menu/menu_popup_button", 312, 88, "yes at 200 and no at 512, even about the popup's middle"},
      {"gui/menu/menu_popup_button_dir", 352, 96, "the skip button 384 from the right in a 136-unit bar"},
      {"gui/menu/menu_text", 416, 96, "at 156, centred under the name"},
      {"gui/menu/check_in", 64, 64, "sized 64 x 64"},
      {"gui/menu/check_out", 64, 64, "sized 64 x 64"},
      {"gui/main/trophy_05_b", 256, 256, "at half the width less 128"},
      {"gui/main/bottom_bar", 128, 128, "one 128-unit tile, repeated"},
      {"gui/main/mana_bar", 768, 256, "sized 768 x 256"},
      {"gui/main/mana_a", 768, 256, "over the player's bar"},
      {"gui/main/mana_a_frozen", 768, 256, "over the player's bar"},
      {"gui/main/mana_b", 672, 256, "from 676 short of the right edge to 4 short of it"},
      {"gui/main/mana_b_bar", 128, 128, "sized 128 x 128 times the charge"},
      {"gui/main/mana_b_glow", 256, 200, "centred on the spell gauge"},
      {"gui/main/vial_a", 384, 384, "the vial's contents are 384 square"},
      {"gui/main/vial_a_bar", 384, 384, "sized 384 x 384 times the fill"},
      {"gui/main/scroll_a", 384, 384, "the scroll's uncovered part is 384 square"},
      {"gui/main/scroll_a_bar", 384, 384, "sized 384 x 384 times the share uncovered"},
      {"gui/main/score_a", 352, 128, "from 352 short of the right edge"},
      {"gui/main/queen_text", 896, 400, "at half the width less 448, its text 896 wide"},
      {"gui/main/progress_bar", 512, 512, "at half the width less 256"},
      {"gui/main/progress_bar_02", 512, 512, "at half the width less 256"},
      {"gui/main/progress_center_01", 150, 150, "at 181 in a 512 wreath"},
      {"gui/main/progress_center_03", 150, 150, "at 181 in a 512 wreath"},
      {"gui/main/progress_center_04", 254, 254, "at 129 in a 512 wreath"},
  };
  for (const Case& c : cases) {
    cTexture t;
    ASSERT_TRUE(t.LoadFile(c.name, cTexture::kKindNormal, false)) << c.name;
    EXPECT_EQ(t.GetImageWidth(), c.width) << c.name << ": " << c.why;
    EXPECT_EQ(t.GetImageHeight(), c.height) << c.name << ": " << c.why;
  }
  // The bottom bar repeats by wrapping its texture: the tile is the whole texture.
  cTexture bar;
  ASSERT_TRUE(bar.LoadFile("gui/main/bottom_bar", cTexture::kKindNormal, false));
  EXPECT_EQ(bar.GetDescription()->width, 128);
  EXPECT_EQ(bar.GetDescription()->height, 128);
}

// Where each part-shown picture is drawn, probed at the fill formulas' ends.
TEST(InterfaceArtTest, GaugesAreDrawnWhereTheirFillsShowThem) {
  BuiltDataEnv env;
  auto load = [](cTexture& t, const char* name) { ASSERT_TRUE(t.LoadFile(name, cTexture::kKindNormal, false)) << name; };
  cTexture mana, frame, rival, options, vial, scroll, tile, story;
  load(mana, "gui/main/mana_bar");
  load(frame, "gui/main/mana_a");
  load(rival, "gui/main/mana_b");
  load(options, "gui/menu/menu_optionsbar");
  load(vial, "gui/main/vial_a_bar");
  load(scroll, "gui/main/scroll_a_bar");
  load(tile, "gui/main/bottom_bar");
  load(story, "gui/story/story_empty");
  // The mana rod: shown from the left edge to (0.107 + 0.655 f) of the width, so drawn from the
  // empty mark to the full one and no further; the frames open round it.
  // The rod lies low in the bar, under the power-up slots' band (the slots at 986 to 1114 on
  // screen, the bar's top at 1075 - 128).
  const int rod = 196;
  for (double f : {0.0, 0.5, 1.0}) EXPECT_EQ(Alpha(&mana, int((0.107 + 0.655 * f) * 768) - 3, rod), 0xFFu) << f;
  EXPECT_EQ(Alpha(&mana, int(0.762 * 768) + 6, rod), 0u);
  EXPECT_EQ(Alpha(&mana, 300, 150), 0u);
  EXPECT_LT(Alpha(&frame, 300, rod), 0x40u);
  EXPECT_LT(Alpha(&rival, 300, rod), 0x40u);
  // The rival's ring is open where its spell gauge (128 units at 456, 38) shows.
  EXPECT_LT(Alpha(&rival, 520, 102), 0x40u);
  EXPECT_GT(Alpha(&rival, 520, 102 - 70), 0xC0u);
  // A volume bar's fill: shown from the left edge to (0.21 + 0.58 v) of the width.
  EXPECT_EQ(Alpha(&options, int(0.21 * 288) - 3, 40), 0u);
  for (double v : {0.05, 0.5, 1.0}) EXPECT_EQ(Alpha(&options, int((0.21 + 0.58 * v) * 288) - 3, 40), 0xFFu) << v;
  EXPECT_EQ(Alpha(&options, int(0.79 * 288) + 4, 40), 0u);
  // The vial's contents, shown from the bottom up to (0.089 + 0.62 f) of the height: clear below
  // the empty mark's middle, drawn just above it and just below the full mark, clear above that.
  const int vialX = 216;
  EXPECT_EQ(Alpha(&vial, vialX, 384 - int(0.089 * 384 / 2)), 0u);
  EXPECT_EQ(Alpha(&vial, vialX, int((1 - 0.089) * 384) - 4), 0xFFu);
  EXPECT_EQ(Alpha(&vial, vialX, int((1 - 0.709) * 384) + 4), 0xFFu);
  EXPECT_EQ(Alpha(&vial, vialX, int((1 - 0.709) * 384) - 24), 0u);
  // The scroll's uncovered part, from the bottom up to (0.06 + 0.7 s) of the height.
  EXPECT_EQ(Alpha(&scroll, 210, int((1 - 0.06) * 384) - 4), 0xFFu);
  EXPECT_EQ(Alpha(&scroll, 210, int((1 - 0.76) * 384) + 4), 0xFFu);
  // The bar's tile joins itself: its first and last columns alike.
  int difference = 0;
  for (int y = 0; y < 128; ++y)
    for (int shift : {0, 8, 16}) difference += std::abs(int(TexelAt(&tile, 0, y) >> shift & 0xFF) - int(TexelAt(&tile, 127, y) >> shift & 0xFF));
  EXPECT_LT(difference / (128 * 3), 16);
  // The first story picture lies over the menu's backdrop: nothing of it shows.
  for (int y = 0; y < story.GetImageHeight(); y += 7)
    for (int x = 0; x < story.GetImageWidth(); x += 7) ASSERT_EQ(Alpha(&story, x, y), 0u);
}

}  // namespace
