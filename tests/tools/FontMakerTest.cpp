// The font maker's fonts, read back through cFont: every glyph inside its cell, centred as the
// text widget places it, with widths that match the ink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/cFont.h"
#include "render/cTexture.h"
#include "tests/tools/DataBuild.h"

namespace {

using datatest::BuiltDataEnv;

bool Printable(int g) { return (g >= 0x20 && g < 0x7F) || g >= 0xA0; }
bool Blank(int g) { return g == 0x20 || g == 0xA0; }
float Width(const cFont& font, char c) { return font.widths[static_cast<unsigned char>(c)]; }

struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  bool Any() const { return right >= 0; }
};

// Texels of glyph g's cell with an alpha above a faint threshold (anti-aliasing fringes below it).
Ink InkOf(const cTextureSurface& s, int g, int cell) {
  Ink ink;
  const int x0 = (g % 16) * cell, y0 = (g / 16) * cell;
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      if (s.bits[(y0 + y) * s.pitch + (x0 + x) * 4 + 3] <= 24) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST(FontMakerTest, EveryFontHasCentredGlyphsWithinTheirCells) {
  BuiltDataEnv env;
  for (const char* name : {"system", "menufont_01", "menufont_02"}) {
    SCOPED_TRACE(name);
    cFont font;
    ASSERT_TRUE(font.Load(name));
    ASSERT_NE(font.texture, nullptr);
    const int side = font.texture->GetImageWidth();
    ASSERT_EQ(font.texture->GetImageHeight(), side);
    ASSERT_EQ(side % 16, 0);
    const int cell = side / 16;
    cTextureSurface* s = font.texture->Lock(true);
    ASSERT_NE(s, nullptr);
    for (int g = 0; g < 256; ++g) {
      SCOPED_TRACE("glyph " + std::to_string(g));
      const Ink ink = InkOf(*s, g, cell);
      if (!Printable(g)) {
        EXPECT_EQ(font.widths[g], 0.0f);
        EXPECT_FALSE(ink.Any());
        continue;
      }
      EXPECT_GT(font.widths[g], 0.0f);
      EXPECT_LE(font.widths[g], 1.0f);
      EXPECT_EQ(ink.Any(), !Blank(g));
      if (!ink.Any()) continue;
      // Nothing touches the cell's border, so mipmaps do not bleed between neighbours.
      EXPECT_GT(ink.left, 0);
      EXPECT_GT(ink.top, 0);
      EXPECT_LT(ink.right, cell - 1);
      EXPECT_LT(ink.bottom, cell - 1);
      // The ink lies in the advance box centred in the cell, give or take the glyph's overhang.
      const double half = font.widths[g] * cell / 2, slack = 0.12 * cell;
      EXPECT_GE(ink.left, cell / 2.0 - half - slack);
      EXPECT_LE(ink.right + 1, cell / 2.0 + half + slack);
    }
    font.texture->Unlock();
  }
}

TEST(FontMakerTest, TheSystemFontIsAFixedGridAtTheConsoleAdvance) {
  BuiltDataEnv env;
  cFont font;
  ASSERT_TRUE(font.Load("system"));
  for (int g = 0x21; g < 256; ++g) {
    if (Printable(g)) {
      EXPECT_EQ(font.widths[g], Width(font, ' ')) << g;
    }
  }
  // The console steps characters by 0.7 of a cell.
  EXPECT_NEAR(Width(font, 'M'), 0.7f, 1.0f / 64);
}

TEST(FontMakerTest, ProportionalFontsKeepTheirShapes) {
  BuiltDataEnv env;
  for (const char* name : {"menufont_01", "menufont_02"}) {
    cFont font;
    ASSERT_TRUE(font.Load(name));
    EXPECT_LT(Width(font, 'i'), Width(font, 'm')) << name;
    EXPECT_LT(Width(font, 'l'), Width(font, 'W')) << name;
    EXPECT_EQ(Width(font, '0'), Width(font, '9')) << name;  // figures share one width
  }
}

}  // namespace
