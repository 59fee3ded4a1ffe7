// Fonts: glyph widths from metrics files and the glyph texture.
#include <gtest/gtest.h>

#include "render/cFont.h"
#include "tests/render/ResourceTestSupport.h"

using restest::ResourceEnv;

namespace {

// Packs each value as two bytes, low byte first, the layout ReadMetrics takes: 65535 becomes FF FF
// and 64 becomes 40 00.
std::string Widths(std::initializer_list<uint16_t> values) {
  std::string out;
  for (uint16_t v : values) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  }
  return out;
}

// A stored value divided by 64 gives the width, so 32 reads as 0.5 and 65535 as 1023.984375, with
// no clamp at either end. Glyph 4 lies past the four values given. The array starts uninitialised,
// so its 1.0 has to be written by ReadMetrics itself.
TEST(cFontTest, MetricsValuesAreSixtyFourthsOfACell) {
  const std::string bytes = Widths({32, 0, 65535, 64});
  float widths[cFont::kGlyphCount];
  cFont::ReadMetrics(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), widths);
  EXPECT_FLOAT_EQ(widths[0], 0.5f);
  EXPECT_FLOAT_EQ(widths[1], 0.0f);
  EXPECT_FLOAT_EQ(widths[2], 1023.984375f);
  EXPECT_FLOAT_EQ(widths[3], 1.0f);
  EXPECT_FLOAT_EQ(widths[4], 1.0f);
}

// The sizes sit on both sides of each limit. 101 bytes hold 50 whole values and one odd byte,
// which must not touch glyph 50. 600 bytes hold 300 values, of which only the first 512 / 2 = 256
// count.
TEST(cFontTest, OnlyCompleteValuesOfTheFirst512BytesCount) {
  struct Case {
    size_t size;
    int firstUntouched;
  };
  const Case cases[] = {{100, 50}, {101, 50}, {1, 0}, {0, 0}, {512, 256}, {600, 256}};
  for (const Case& c : cases) {
    std::string bytes(c.size, '\0');
    // Only low bytes are set. An odd last byte stays zero, so reading it as a value would give 0
    // and match neither expected width.
    for (size_t i = 0; i + 1 < c.size; i += 2) bytes[i] = 16;  // 16 / 64 = 0.25 per full value
    float widths[cFont::kGlyphCount];
    cFont::ReadMetrics(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), widths);
    for (int g = 0; g < cFont::kGlyphCount; ++g) {
      const float expected = g < c.firstUntouched ? 0.25f : 1.0f;
      ASSERT_FLOAT_EQ(widths[g], expected) << "size " << c.size << " glyph " << g;
    }
  }
}

TEST(cFontTest, LoadReadsTextureAndMetricsAndKeepsTheTexture) {
  ResourceEnv env;
  env.WriteData("Textures/Fonts/menu.ztx", restest::ReadFixture("render/tex4x2.ztx"));
  env.WriteData("FontMetrics/menu.zfm", restest::ReadFixture("render/metrics100.zfm"));
  cFont font;
  ASSERT_TRUE(font.Load("menu"));
  EXPECT_EQ(font.name, "menu");
  ASSERT_NE(font.texture, nullptr);
  EXPECT_EQ(font.texture->GetName(), "Fonts/menu");
  EXPECT_EQ(env.manager->FindTexture("Fonts/menu"), font.texture);
  // The metrics fixture covers glyphs 0 to 49; from glyph 50 on the default width of 1 stays.
  EXPECT_FLOAT_EQ(font.widths[0], 2 / 64.0f);
  EXPECT_FLOAT_EQ(font.widths[49], 100 / 64.0f);
  EXPECT_FLOAT_EQ(font.widths[50], 1.0f);
  EXPECT_FLOAT_EQ(font.widths[1023], 1.0f);
  // Nothing holds the font texture, yet a purge leaves it.
  env.manager->PurgeUnused();
  EXPECT_EQ(env.manager->FindTexture("Fonts/menu"), font.texture);
}

// Each of the three commands takes the held texture out of the name table. The manager then keeps
// it as retired, and the count falls back to zero once the font, its last holder, is deleted.
TEST(cFontTest, ScriptLinesThatDropTheFontTextureLeaveItAliveUntilTheFontLetsGo) {
  for (const char* line : {"DestroyAllTextures", "DestroyTexture Fonts/menu", "LoadTexture Fonts/menu"}) {
    SCOPED_TRACE(line);
    ResourceEnv env;
    env.WriteData("Textures/Fonts/menu.ztx", restest::ReadFixture("render/tex4x2.ztx"));
    auto* font = new cFont;
    ASSERT_TRUE(font->Load("menu"));
    cTexture* held = font->texture;
    env.interpreter->Execute(env.manager, line);
    // Compared with the held texture and not with null, because a load command may put a new
    // texture under the same name.
    EXPECT_NE(env.manager->FindTexture("Fonts/menu"), held) << "the name has left the table";
    EXPECT_EQ(env.manager->GetRetiredTextureCount(), 1);
    // The font draws on with its texture (freed memory here would stop the sanitizers).
    ASSERT_EQ(font->texture, held);
    EXPECT_EQ(held->GetWidth(), 4);
    EXPECT_NE(held->GetDeviceTexture(), nullptr);
    delete font;
    EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);
  }
}

TEST(cFontTest, LoadingAgainLetsTheFormerTextureGo) {
  ResourceEnv env;
  env.WriteData("Textures/Fonts/menu.ztx", restest::ReadFixture("render/tex4x2.ztx"));
  cFont font;
  ASSERT_TRUE(font.Load("menu"));
  // The second Load must leave the font and the table agreeing on one texture, with no former one
  // left waiting as retired.
  ASSERT_TRUE(font.Load("menu"));
  EXPECT_EQ(env.manager->FindTexture("Fonts/menu"), font.texture);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);
  // Without the font's hold, only the texture's own exemption from purges can keep it in the
  // table.
  font.ReleaseTexture();
  env.manager->PurgeUnused();
  EXPECT_NE(env.manager->FindTexture("Fonts/menu"), nullptr) << "kept from purges all the same";
}

TEST(cFontTest, MissingGlyphTextureAnswersFalseWithOneWarning) {
  ResourceEnv env;
  env.WriteData("FontMetrics/gone.zfm", restest::ReadFixture("render/metrics100.zfm"));
  cFont font;
  // Only the metrics file exists here. Load answers false for the missing texture but has still
  // filled the widths, so a failed font can be measured.
  EXPECT_FALSE(font.Load("gone"));
  EXPECT_EQ(env.log.Lines().size(), 1u);
  EXPECT_TRUE(env.LoggedContaining("Textures/Fonts/gone.ztx"));
  EXPECT_FLOAT_EQ(font.widths[0], 2 / 64.0f);  // the metrics still count
}

}  // namespace
