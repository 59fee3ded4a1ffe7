// The text widget: a string drawn with a bitmap font as one model of textured quads, one quad per
// glyph. The layout wraps lines at blanks inside the widget width (and at line feeds), aligns each
// line, colours the glyphs with a vertical gradient of two colours that inline markup changes,
// and can shrink the text horizontally until it fits a given width. Buttons, screens and the
// world's text holders use it.
//
//   cText* t = new cText();  t->SetFont("menufont_01");
//   t->SetFormat({16, 24, 0.125f, cText::kAlignCentre, 0xFFFFFFFF, 0xFFC0C0C0, 0});
//   t->SetText("#CrRed#C0 and plain, #O2half#O0 see-through");
//
// Text bytes: every byte but 0xFF is a glyph of the font's first 256; 0xFF b1 b2 is glyph
// b1 x 128 + b2 - 16512 (0 to 1023). Markup: "#C" + x sets the top colour ('0' the text colour,
// 'a' white, 'b' blue, 'c' cyan, 'g' green, 'k' black, 'm' magenta, 'r' red, 'y' yellow), "#O" + x
// its alpha ('0' the text colour's, '1' to '4' quarters; only while the running alpha is above 0),
// "#c" and "#o" the same for the bottom colour. '#' before another letter is dropped; '#' before
// anything else is drawn.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "gui/cInterfaceObject.h"

class cFont;
class cModel;

struct cTextFormat {
  float glyphWidth = 16.0f;
  float glyphHeight = 24.0f;
  float spacing = 0.125f;  // extra advance after each glyph, in cell widths
  int32_t alignment = 0;
  ARGB color = 0xFFFFFFFFu;   // top edge of every glyph
  ARGB color2 = 0xFFFFFFFFu;  // bottom edge
  float lineSpacing = 0.0f;   // extra gap between lines, in line heights
};

class cText : public cInterfaceObject {
 public:
  QV_POOLED("cText")

  enum Alignment : int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
  // Fitting shrinks by this factor per pass, never below the floor.
  static constexpr float kFitStep = 0.95f;
  static constexpr float kMinFitScale = 0.05f;
  // 16-bit indices reach four vertices each of this many glyphs.
  static constexpr int32_t kMaxGlyphs = 16384;

  cText();
  ~cText() override;

  // The fade, then the widget's update.
  void Update(float stepDt, float frameDt) override;
  // The layout, then the widget's.
  void UpdateLayout() override;

  void SetText(const cString& newText);
  cString GetText() const { return text; }
  // The root interface's font of that name (loaded if missing).
  void SetFont(const cString& fontName);
  cFont* GetFont() const { return font; }
  void SetFormat(const cTextFormat& format);
  void SetColors(ARGB top, ARGB bottom);
  ARGB GetColor() const { return color; }
  ARGB GetColor2() const { return color2; }
  // From the current colours to these over time seconds; time 0 or less sets them at once. A fade
  // to two colours of alpha 0 hides the text at its end.
  void FadeColors(ARGB top, ARGB bottom, float time);
  bool IsFading() const { return fadeDuration != 0.0f; }
  void SetOffset(const cVector3& v) {
    offset = v;
    dirty = true;
  }
  const cVector3& GetOffset() const { return offset; }
  float GetGlyphWidth() const { return glyphWidth; }
  float GetGlyphHeight() const { return glyphHeight; }
  int32_t GetAlignment() const { return alignment; }
  void SetFitWidth(float width) {
    fitWidth = width;
    dirty = true;
  }
  float GetFitScale() const { return fitScale; }
  void SetBillboard(bool on);
  // Of the last layout.
  float GetTextWidth() const { return textWidth; }
  float GetTextHeight() const { return textHeight; }
  cModel* GetGlyphModel() const { return glyphModel; }
  // Glyphs drawn by the last layout.
  int32_t GetGlyphCount() const;

 private:
  // One layout pass at the current fitScale; answers whether a line was wrapped.
  bool LayoutPass();

  cString text;
  cFont* font = nullptr;
  float glyphWidth = 16.0f;
  float glyphHeight = 24.0f;
  float spacing = 0.125f;
  float lineSpacing = 0.0f;
  ARGB color = 0xFFFFFFFFu;
  ARGB color2 = 0xFFFFFFFFu;
  int32_t alignment = kAlignLeft;
  bool proportional = true;
  cModel* glyphModel = nullptr;
  cVector3 offset;
  float fadeElapsed = 0.0f;
  float fadeDuration = 0.0f;
  ARGB fadeFrom[2] = {0, 0};
  ARGB fadeTo[2] = {0, 0};
  float textWidth = 0.0f;
  float textHeight = 0.0f;
  float fitWidth = 0.0f;
  float fitScale = 1.0f;
};
