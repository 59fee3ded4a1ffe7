// The text widget: markup, glyph codes, wrapping, alignment, fitting and colour fades, read from
// the quads it builds. The fixture font has every glyph half a cell wide, so at 16 x 24 with the
// default spacing each glyph advances 10 units and its quad starts 4 units before the pen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/cText.h"
#include "render/cFont.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GlyphsOf;
using guitest::GuiEnv;

class TextTest : public ::testing::Test {
 protected:
  // The font file is written before the text asks for it by name. If the font is missing, the
  // fatal check here keeps the test body from running.
  void SetUp() override {
    env.WriteFont("half", 32);
    text = new cText();
    text->SetFont("half");
    ASSERT_NE(text->GetFont(), nullptr);
  }
  // This runs before the fixture's members are destroyed, so the text goes while env still exists.
  void TearDown() override { delete text; }

  void Lay(const std::string& s, float width, int32_t alignment = cText::kAlignLeft,
           ARGB top = 0xFFFFFFFF, ARGB bottom = 0xFFFFFFFF) {
    // A fresh format is set on each call, so alignment and colours do not carry over from an
    // earlier one. Fit width and y direction are not touched and do carry over, which the fitting
    // and measuring tests use. The quads are ready only after the layout at the end.
    cTextFormat f;
    f.alignment = alignment;
    f.color = top;
    f.color2 = bottom;
    text->SetFormat(f);
    text->SetSize(width, 100);
    text->SetText(s.c_str());
    text->UpdateLayout();
  }
  // Turns a quad's texture corner back into its glyph number; the sheet has 16 glyphs to a row.
  // For 'A', u = 1/16 and v = 4/16 give 1 + 16 * 4 = 65. Rounding takes up small errors in the
  // texture coordinates.
  static int GlyphNumber(const guitest::Glyph& g) {
    return static_cast<int>(std::lround(g.u * 16)) + 16 * static_cast<int>(std::lround(g.v * 16));
  }
  // Visible ASCII characters stand for themselves, other numbers get a "g" in front. The blank is
  // number 32 and would read "g32", so Places() writes "_" for it.
  static std::string Name(int n) { return n >= 33 && n < 127 ? std::string(1, char(n)) : "g" + std::to_string(n); }
  // "x@left/line" per glyph.
  std::vector<std::string> Places() const {
    std::vector<std::string> out;
    for (const guitest::Glyph& g : GlyphsOf(text->GetGlyphModel())) {
      const int n = GlyphNumber(g);
      // A line is 24 units high, so the top divided by 24 gives the line number.
      out.push_back((n == ' ' ? std::string("_") : Name(n)) + "@" + guitest::Num(g.left) + "/" +
                    guitest::Num(g.top / 24.0f));
    }
    return out;
  }
  // "x top bottom" colours per glyph.
  std::vector<std::string> Colours() const {
    std::vector<std::string> out;
    for (const guitest::Glyph& g : GlyphsOf(text->GetGlyphModel())) {
      char line[48];
      std::snprintf(line, sizeof line, "%s %08X %08X", Name(GlyphNumber(g)).c_str(), g.topColor, g.bottomColor);
      out.push_back(line);
    }
    return out;
  }

  GuiEnv env;
  cText* text = nullptr;
};

// Colours are alpha, red, green, blue. A colour letter replaces only the last three: with a text
// alpha of C0, "#Cr" gives C0FF0000. A digit after #O or #o replaces only the alpha: 1 gives 40
// and 2 gives 80. Where "#O2" is not taken as markup, the '#' is dropped and "O2" is laid out like
// other characters.
TEST_F(TextTest, MarkupSetsTheGlyphColoursAndIsNotDrawn) {
  struct Case {
    const char* what;
    const char* text;
    ARGB top, bottom;
    std::vector<std::string> colours;
  } cases[] = {
      {"#Cr colours the top red with the text's alpha, #C0 returns to the text colour",
       "#CrAB#C0C", 0xC0FFFFFF, 0xFFFFFFFF, {"A C0FF0000 FFFFFFFF", "B C0FF0000 FFFFFFFF", "C C0FFFFFF FFFFFFFF"}},
      {"#c and #o change the bottom colour", "#crA#o1B", 0xFFFFFFFF, 0xFF0000FF,
       {"A FFFFFFFF FFFF0000", "B FFFFFFFF 40FF0000"}},
      {"#O at a running alpha above 0 sets it", "#O2x", 0xFFFFFFFF, 0xFFFFFFFF, {"x 80FFFFFF FFFFFFFF"}},
      {"#O at alpha 0 is text, laid out invisible", "#O2x", 0x00FFFFFF, 0xFFFFFFFF,
       {"O 00FFFFFF FFFFFFFF", "2 00FFFFFF FFFFFFFF", "x 00FFFFFF FFFFFFFF"}},
      {"a letter that names no colour changes nothing", "#CzA#O9B", 0xFF102030, 0xFFFFFFFF,
       {"A FF102030 FFFFFFFF", "B FF102030 FFFFFFFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At a width of 1000 none of these texts wraps, so colours are the only thing tested.
    Lay(c.text, 1000, cText::kAlignLeft, c.top, c.bottom);
    EXPECT_EQ(Colours(), c.colours);
  }
}

// With an advance of 10, "aaa bbb" takes 70 of 75 units and the next word does not fit, so the
// second blank becomes the line break. In "aaaaaa bb" the first word takes 60 of 35 units but has
// no blank to break at and stays whole. Centred, "ab" starts at (100 - 20) / 2 = 40 and
// right-aligned at 100 - 20 = 80; the quads begin 4 before that, at 36 and 76.
TEST_F(TextTest, GlyphsAreLaidOutByLineAndAdvance) {
  struct Case {
    const char* what;
    std::string text;
    float width;
    int32_t alignment;
    std::vector<std::string> places;
  } cases[] = {
      {"'#' before another letter is dropped", "#Qa", 1000, 0, {"Q@-4/0", "a@6/0"}},
      {"'#' before a digit is drawn", "#5", 1000, 0, {"#@-4/0", "5@6/0"}},
      {"'#' at the end is drawn", "a#", 1000, 0, {"a@-4/0", "#@6/0"}},
      {"0xFF 0x83 0x01 is glyph 257, a full cell wide", "\xFF\x83\x01", 1000, 0, {"g257@0/0"}},
      {"a code cut off by the end draws nothing", "a\xFF\x83", 1000, 0, {"a@-4/0"}},
      {"a line feed starts a new line", "a\nb", 1000, 0, {"a@-4/0", "b@-4/1"}},
      {"a line too wide wraps at its last blank, which is not drawn", "aaa bbb ccc", 75, 0,
       {"a@-4/0", "a@6/0", "a@16/0", "_@26/0", "b@36/0", "b@46/0", "b@56/0", "c@-4/1", "c@6/1", "c@16/1"}},
      {"a word wider than the line stays whole", "aaaaaa bb", 35, 0,
       {"a@-4/0", "a@6/0", "a@16/0", "a@26/0", "a@36/0", "a@46/0", "b@-4/1", "b@6/1"}},
      {"markup before the cut loses no glyph", "aaa #Crbbb ccc", 75, 0,
       {"a@-4/0", "a@6/0", "a@16/0", "_@26/0", "b@36/0", "b@46/0", "b@56/0", "c@-4/1", "c@6/1", "c@16/1"}},
      {"centred in the widget", "ab", 100, cText::kAlignCentre, {"a@36/0", "b@46/0"}},
      {"right-aligned", "ab", 100, cText::kAlignRight, {"a@76/0", "b@86/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(c.text, c.width, c.alignment);
    EXPECT_EQ(Places(), c.places);
  }
}

TEST_F(TextTest, MeasuresReportTheWidestLineAndTheLowestBottom) {
  Lay("aaa bbb ccc", 75);
  // The wider line is "aaa bbb" with 7 advances of 10, and two lines of 24 make 48.
  EXPECT_FLOAT_EQ(text->GetTextWidth(), 70);
  EXPECT_FLOAT_EQ(text->GetTextHeight(), 48);
  // Six indices for each quad; of the 11 characters the blank at the wrap has no quad, which
  // leaves 10.
  EXPECT_EQ(text->GetGlyphModel()->GetIndexCount(0), 6 * 10);

  // Texts in the world run upwards.
  text->SetYDown(false);
  Lay("a\nb", 1000);
  const std::vector<guitest::Glyph> g = GlyphsOf(text->GetGlyphModel());
  ASSERT_EQ(g.size(), 2u);
  // The second line starts one line height below 0, and its bottom is the smaller number.
  EXPECT_FLOAT_EQ(g[1].top, -24);
  EXPECT_FLOAT_EQ(g[1].bottom, -48);
}

TEST_F(TextTest, FittingShrinksTheAdvanceFullyAndTheLineHeightByHalf) {
  text->SetFitWidth(50);
  Lay("aaaaaaaaaa", 1000);  // 100 units at scale 1
  const float scale = text->GetFitScale();
  // The scale falls in steps of 5 percent until the text fits: 13 steps give 0.513 and 51.3 units,
  // still too wide, 14 give 0.488 and 48.8 units.
  EXPECT_NEAR(scale, std::pow(0.95f, 14), 1e-4);
  EXPECT_LE(text->GetTextWidth(), 50);
  const std::vector<guitest::Glyph> g = GlyphsOf(text->GetGlyphModel());
  ASSERT_EQ(g.size(), 10u);
  // The height takes half of the shrinking: (0.488 + 1) / 2 * 24 is about 17.9. The line keeps its
  // room of 24, so the glyphs are centred in it, about 3.1 from its top.
  const float lineHeight = (scale + 1) / 2 * 24;
  EXPECT_FLOAT_EQ(g[0].bottom - g[0].top, lineHeight);
  EXPECT_FLOAT_EQ(g[0].top, (24 - lineHeight) / 2);
  EXPECT_FLOAT_EQ(g[1].left - g[0].left, 10 * scale);

  // Nothing fits a widget of width 0: every blank wraps, and fitting stops at its floor.
  Lay("a b", 0);
  EXPECT_FLOAT_EQ(text->GetFitScale(), cText::kMinFitScale);
  // A new text starts again from scale 1.
  text->SetFitWidth(0);
  Lay("b", 1000);
  EXPECT_FLOAT_EQ(text->GetFitScale(), 1.0f);
}

// Text is set but no font, so the layout must leave the count and both measures at 0.
TEST_F(TextTest, WithoutAFontNothingIsBuilt) {
  cText bare;
  bare.SetText("abc");
  bare.UpdateLayout();
  EXPECT_EQ(bare.GetGlyphCount(), 0);
  EXPECT_FLOAT_EQ(bare.GetTextWidth(), 0);
  EXPECT_FLOAT_EQ(bare.GetTextHeight(), 0);
}

TEST_F(TextTest, ColourFadesRunFromStartToTargetAndHideAtAlphaZero) {
  Lay("a", 100, cText::kAlignLeft, 0xFF000000, 0xFF000000);
  text->FadeColors(0x00FFFFFF, 0x00FFFFFF, 1.0f);
  // Alpha falls from FF while the colour rises from 00, so after a quarter of the time alpha must
  // still be above 80 and blue below it. The bounds are loose and do not demand a linear fade.
  text->Update(0.25f, 0.25f);
  // A quarter of the way: mostly the start colour.
  EXPECT_LT(text->GetColor() >> 24, 0xFFu);
  EXPECT_GT(text->GetColor() >> 24, 0x80u);
  EXPECT_LT(text->GetColor() & 0xFF, 0x80u);
  EXPECT_FALSE(text->IsHidden());
  // The two updates add up to the full second, so the target must be met exactly and the fade be
  // over.
  text->Update(0.75f, 0.75f);
  EXPECT_EQ(text->GetColor(), 0x00FFFFFFu);
  EXPECT_EQ(text->GetColor2(), 0x00FFFFFFu);
  EXPECT_FALSE(text->IsFading());
  EXPECT_TRUE(text->IsHidden());

  // A fade to a visible colour shows the text again; time 0 sets the colours at once.
  text->FadeColors(0xFF00FF00, 0x8000FF00, 0.5f);
  // The text is shown again during the fade, not only at its end: 0.1 of 0.5 seconds is enough.
  text->Update(0.1f, 0.1f);
  EXPECT_FALSE(text->IsHidden());
  text->FadeColors(0xFF123456, 0xFF654321, 0.0f);
  EXPECT_EQ(text->GetColor(), 0xFF123456u);
  EXPECT_EQ(text->GetColor2(), 0xFF654321u);
  EXPECT_FALSE(text->IsFading());
  // A negative time acts like 0: the colours are set at once, and with alpha 0 the text is hidden
  // straight away.
  text->FadeColors(0, 0, -1.0f);
  EXPECT_TRUE(text->IsHidden());
}

}  // namespace
