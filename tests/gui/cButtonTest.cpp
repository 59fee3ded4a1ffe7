// Buttons: the colours of each look and state, radio groups, toggles, sounds and the image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/cButton.h"
#include "gui/cPanel.h"
#include "gui/cText.h"
#include "scene/ModelVertices.h"
#include "scene/cSprite.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GuiEnv;

// The base colour 0xFF406080 and white text give these derived colours.
constexpr ARGB C75 = 0xBF406080, C100 = 0xFE406080, Cd = 0xBF204060, Cdd = 0xBF000020;
// Each name is the base with a fixed step on every colour channel, held within 0 to 255. Cb adds
// 0x40, so 0x40, 0x60, 0x80 become 0x80, 0xA0, 0xC0; Cx100 and Cx75 take off 0x50, so red stops at
// 0 and the rest become 0x10 and 0x30. Cd takes off 0x20 and Cdd 0x60.
constexpr ARGB Cb = 0xFE80A0C0, Cx100 = 0xFD001030, Cx75 = 0xBE001030;
// White cannot get brighter, so Tb equals T100 and a case that expects one cannot tell it from the
// other. Td is 0xFF - 0x20 = 0xDF and the Tx values are 0xFF - 0x50 = 0xAF.
constexpr ARGB T100 = 0xFEFFFFFF, Tb = 0xFEFFFFFF, Td = 0xBFDFDFDF, Tx100 = 0xFDAFAFAF,
               Tx75 = 0xBEAFAFAF;

// The values index kStateNames, so both lists must keep the same order.
enum State { kIdle, kHover, kHoverDown, kDown, kDisabled };
const char* const kStateNames[] = {"idle", "hover", "hover+down", "down", "disabled"};

class ButtonTest : public ::testing::Test {
 protected:
  // The font and both sounds must be on disk before a test makes a button or sends it a mouse
  // event. A width of 32 makes every glyph half a cell wide.
  void SetUp() override {
    env.WriteFont("system", 32);
    env.WriteSound("sfx/menu_click");
    env.WriteSound("sfx/menu_mouseover");
  }
  // The caller deletes the button. The colours must match the constants above, and the 120 x 40
  // rectangle is what the size and position checks are worked out from.
  cButton* Make(int32_t look, int32_t behaviour = cButton::kPush) {
    cButton* b = new cButton();
    b->Setup("OK", "system", 16, look, behaviour, 0xFF406080, 0xFFFFFFFF, 0);
    b->SetRect(0, 0, 120, 40);
    return b;
  }
  // Hover comes from a mouse event but "down" comes from the checked flag, with no press, so
  // kHoverDown takes both of the first two branches. The layout runs last because the tests read
  // colours from the child widgets, which are compared after a layout.
  static void Enter(cButton* b, State s) {
    if (s == kHover || s == kHoverDown) b->OnMouseEnter();
    if (s == kHoverDown || s == kDown) b->SetChecked();
    if (s == kDisabled) b->SetEnabled(false);
    b->UpdateLayout();
  }
  // A prefix match on "name volume" entries: a caller may pass the name alone or add the volume to
  // check that too. It counts channels that still play, so earlier sounds in the same test are
  // included.
  int Playing(const std::string& name) const {
    int n = 0;
    for (const std::string& s : env.PlayingSounds()) n += s.rfind(name, 0) == 0 ? 1 : 0;
    return n;
  }
  GuiEnv env;
};

// Hover picks the brighter pair of fills, and a press swaps the two fills of the pair and sinks
// the border: C75 over Cd becomes Cd over C75. The border colour stays C100 in all four states.
TEST_F(ButtonTest, PanelLookFramesByHoverAndPress) {
  struct Case {
    State state;
    ARGB fill, fill2;
    int32_t border;
    ARGB label;
  } cases[] = {
      {kHover, C75, Cd, cPanel::kBorderRaised, Tb},
      {kHoverDown, Cd, C75, cPanel::kBorderSunken, Tb},
      {kIdle, Cd, Cdd, cPanel::kBorderRaised, T100},
      {kDown, Cdd, Cd, cPanel::kBorderSunken, T100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kStateNames[c.state]);
    cButton* b = Make(cButton::kLookPanel);
    Enter(b, c.state);
    cPanel* p = b->GetPanel();
    EXPECT_EQ(p->GetFillColor(), c.fill);
    EXPECT_EQ(p->GetFillColor2(), c.fill2);
    EXPECT_EQ(p->GetBorderStyle(), c.border);
    EXPECT_EQ(p->GetBorderColor(), C100);
    EXPECT_FLOAT_EQ(p->GetWidth(), 120);
    EXPECT_EQ(b->GetLabelText()->GetColor(), c.label);
    // The gap left above and below 16-unit text in a 40-unit button, 12 units, is also the label's
    // distance from the left edge.
    EXPECT_FLOAT_EQ(b->GetLabelText()->GetX(), (40 - 16) / 2.0f);
    EXPECT_FALSE(b->GetCheckPanel()->IsActive());
    EXPECT_FALSE(b->GetImage()->IsVisible());
    delete b;
  }
}

TEST_F(ButtonTest, CheckBoxLookShowsTheMarkWhenCheckedAndItsLabelTakesHits) {
  cButton* b = Make(cButton::kLookCheckBox, cButton::kToggle);
  b->UpdateLayout();
  // The box is a square as wide as the button is high, 40 units, not the full 120.
  EXPECT_FLOAT_EQ(b->GetPanel()->GetWidth(), 40);
  EXPECT_FALSE(b->GetCheckPanel()->IsActive());
  // The label starts 6 units after the 40-unit box and takes the remaining 74.
  EXPECT_FLOAT_EQ(b->GetLabelText()->GetX(), 46);
  EXPECT_FLOAT_EQ(b->GetLabelText()->GetWidth(), 120 - 46);
  // x = 60 is right of the box and inside the label, so the hit returns the label widget and not
  // the button itself.
  EXPECT_EQ(b->HitTest(60, 20), b->GetLabelText());
  b->SetChecked();
  b->UpdateLayout();
  EXPECT_TRUE(b->GetCheckPanel()->IsActive());
  // The mark is 6 units narrower than the 40-unit box.
  EXPECT_FLOAT_EQ(b->GetCheckPanel()->GetWidth(), 34);
  EXPECT_EQ(b->GetCheckPanel()->GetFillColor(), T100);
  delete b;
}

// The label has a gradient of its own: top is its first colour, bottom its second. In tints 1, 3
// and 4 a disabled button darkens both, while tint 2 keeps C100 and T100 and dims only the image.
TEST_F(ButtonTest, ImageLookColoursTheImageAndTheLabelByTintAndState) {
  struct Case {
    int32_t tint;
    State state;
    ARGB image, top, bottom;
  } cases[] = {
      {4, kDisabled, 0xC0000000, Cx75, Tx75},  {4, kHover, 0xFFFFFFFF, C100, T100},
      {4, kHoverDown, 0xFFFFFFC0, Cb, Tb},     {4, kDown, 0xFFFFFFC0, Cb, Tb},
      {4, kIdle, 0xFFE0E0E0, Cd, Td},          {3, kDisabled, 0xC0000000, Cx75, Tx75},
      {3, kHover, 0xFFD0D0D0, C100, T100},     {3, kIdle, 0xFFA0A0A0, Cd, Td},
      {1, kDisabled, 0x80808080, Cx75, Tx75},  {1, kHover, 0xFFD0D0D0, C100, T100},
      {1, kIdle, 0xE0808080, Cx100, Tx100},    {1, kDown, 0xFFFFFFFF, Cb, Tb},
      {2, kDisabled, 0x80808080, C100, T100},  {2, kIdle, 0xE0808080, Cd, Td},
      {0, kHoverDown, 0xFFFFFFFF, Cb, Tb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("tint ") + std::to_string(c.tint) + ", " + kStateNames[c.state]);
    cButton* b = Make(cButton::kLookImage);
    // The tint is set before Enter, since Enter ends with the layout whose colours are checked.
    b->SetImageTint(c.tint);
    Enter(b, c.state);
    EXPECT_EQ(b->GetImage()->GetColor(), c.image);
    EXPECT_EQ(b->GetLabelText()->GetColor(), c.top);
    EXPECT_EQ(b->GetLabelText()->GetColor2(), c.bottom);
    EXPECT_FALSE(b->GetPanel()->IsActive());
    EXPECT_TRUE(b->GetImage()->IsVisible());
    delete b;
  }
}

TEST_F(ButtonTest, AnImageColourOverridesTheTintUntilItIsClearedOrItsFadeEnds) {
  cButton* b = Make(cButton::kLookImage);
  b->SetImageTint(3);
  b->SetImageColor(0xFF00FF00);
  b->UpdateLayout();
  EXPECT_EQ(b->GetImage()->GetColor(), 0xFF00FF00u);
  // Colour 0 means no override, so the idle colour of tint 3 returns.
  b->SetImageColor(0);
  b->UpdateLayout();
  EXPECT_EQ(b->GetImage()->GetColor(), 0xFFA0A0A0u);

  b->SetImageColor(0xFF000000);
  // The fade starts from the opaque black set just before and runs for one second. With true as
  // the last argument the override is gone once the fade ends.
  b->FadeImageColor(0xFFFFFFFF, 1.0f, true);
  b->Update(0.5f, 0.5f);
  b->UpdateLayout();
  // Half way from black to white the blue channel should be near 0x7F; the bounds leave room for
  // rounding.
  const ARGB mid = b->GetImage()->GetColor();
  EXPECT_GT(mid & 0xFF, 0x60u);
  EXPECT_LT(mid & 0xFF, 0xA0u);
  // The two halves add up to the full second, and the override already reads 0 before the next
  // layout.
  b->Update(0.5f, 0.5f);
  EXPECT_EQ(b->GetImageColor(), 0u);
  b->UpdateLayout();
  EXPECT_EQ(b->GetImage()->GetColor(), 0xFFA0A0A0u);
  delete b;
}

TEST_F(ButtonTest, ARadioPressLeavesOnlyThePressedButtonCheckedAndACheckedOneIsSilent) {
  cPanel group;
  cButton* r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = Make(cButton::kLookPanel, cButton::kRadio);
    r[i]->AttachTo(&group, ("R" + std::to_string(i)).c_str());
  }
  // These checks are set without a press and without a sound, so the single click sound counted
  // below belongs to the press on r[1].
  r[0]->SetChecked();
  r[2]->SetChecked();
  // A radio button takes its check on the press itself; the checks below run before any release or
  // click.
  r[1]->OnMouseDown(0);
  EXPECT_EQ(Playing("sfx/menu_click"), 1);
  EXPECT_FALSE(r[0]->IsChecked());
  EXPECT_TRUE(r[1]->IsChecked());
  EXPECT_FALSE(r[2]->IsChecked());
  r[1]->OnMouseUp(0);
  r[1]->OnClick(0);
  EXPECT_TRUE(r[1]->IsChecked());
  // Pressed again: no sound, still checked.
  r[1]->OnMouseDown(0);
  // The count of 1 is the first press still playing; a second sound would make it 2.
  EXPECT_EQ(Playing("sfx/menu_click"), 1);
  EXPECT_TRUE(r[1]->IsChecked());
  // Held down, it keeps its check.
  r[1]->ClearChecked();
  EXPECT_TRUE(r[1]->IsChecked());
  r[1]->OnMouseUp(0);
  r[1]->ClearChecked();
  EXPECT_FALSE(r[1]->IsChecked());
}

TEST_F(ButtonTest, ATogglePlaysOnEveryPressAndFlipsOnTheClick) {
  cButton* t = Make(cButton::kLookCheckBox, cButton::kToggle);
  t->OnMouseEnter();
  EXPECT_EQ(Playing("sfx/menu_mouseover 0.45"), 1);
  // The first pass goes from unchecked to checked, the second back. After the release the old
  // state still holds (i == 1), and only the click flips it (i == 0).
  for (int i = 0; i < 2; ++i) {
    t->OnMouseDown(0);
    // The sound of the first press is still playing during the second, so the count grows with
    // each pass.
    EXPECT_EQ(Playing("sfx/menu_click 0.35"), i + 1);
    t->OnMouseUp(0);
    EXPECT_EQ(t->IsChecked(), i == 1);
    t->OnClick(0);
    EXPECT_EQ(t->IsChecked(), i == 0);
  }
  delete t;
}

TEST_F(ButtonTest, TheImageGivesTheButtonItsSizeAndAMissingOneLeavesItAtZero) {
  env.WriteData("Textures/gui/wide.ztx", guitest::SolidZtx(64, 0xFFFFFFFF));
  cButton* b = Make(cButton::kLookImage);
  b->SetImage("gui/wide");
  EXPECT_FLOAT_EQ(b->GetWidth(), 64);
  EXPECT_FLOAT_EQ(b->GetHeight(), 64);
  b->SetImageMargin(8, 4);
  b->UpdateLayout();
  // The first margin value widens the image: 64 + 8 = 72.
  EXPECT_FLOAT_EQ(b->GetImage()->GetWidth(), 72);
  // The second margin value shifts it: (64 - 4) / 2 - 1 = 29 is the x translation of the local
  // matrix.
  EXPECT_FLOAT_EQ(b->GetImage()->GetLocalMatrix().m[3][0], (64 - 4) / 2.0f - 1);

  b->SetImage("gui/none");
  EXPECT_FLOAT_EQ(b->GetWidth(), 0);
  // Without margins nothing gives the image a size either, the case in which dividing by the size
  // would put NaN or infinity into the vertices.
  b->SetImageMargin(0, 0);
  b->UpdateLayout();
  const auto* v = reinterpret_cast<const cTexturedVertex*>(b->GetImage()->GetVertexData());
  for (int i = 0; i < b->GetImage()->GetVertexCount(); ++i) {
    EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].u) && std::isfinite(v[i].v));
  }
  delete b;
}

}  // namespace
