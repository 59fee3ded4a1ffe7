#include "gui/cText.h"

#include "gui/cInterface.h"
#include "render/cFont.h"
#include "render/cTexture.h"
#include "scene/ModelVertices.h"
#include "scene/cModel.h"

namespace {

constexpr const char* kMaterial = "SYSTEM/blendedgui";
constexpr uint8_t kWideGlyphCode = 0xFF;
// 0xFF b1 b2 names glyph b1 x 128 + b2 - kWideGlyphBias.
constexpr int32_t kWideGlyphBias = 16512;
constexpr float kCell = 1.0f / 16.0f;

using GlyphVertex = cTexturedVertex;

bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The colour part a "#C" / "#c" code names; `keep` when the letter names none.
ARGB MarkupColor(uint8_t x, ARGB textColor, ARGB keep) {
  switch (x) {
    case '0': return textColor & 0x00FFFFFFu;
    case 'a': return 0xFFFFFFu;
    case 'b': return 0x4040FFu;
    case 'c': return 0x00FFFFu;
    case 'g': return 0x00FF00u;
    case 'k': return 0x000000u;
    case 'm': return 0xFF00FFu;
    case 'r': return 0xFF0000u;
    case 'y': return 0xFFFF00u;
    default: return keep & 0x00FFFFFFu;
  }
}

// The alpha an "#O" / "#o" code names; `keep` when the digit names none.
uint32_t MarkupAlpha(uint8_t x, ARGB textColor, ARGB keep) {
  switch (x) {
    case '0': return textColor >> 24;
    case '1': return 0x40;
    case '2': return 0x80;
    case '3': return 0xC0;
    case '4': return 0xFF;
    default: return keep >> 24;
  }
}

// Reads a text one step at a time: a glyph, a line feed, markup (colours changed, or a dropped
// '#', or a code that names no glyph), or the end. The measure and the layout read with the same
// rules, so the measured glyphs are exactly the glyphs drawn.
struct MarkupReader {
  enum Token { kGlyph, kLineFeed, kMarkup, kEnd };

  const uint8_t* bytes;
  int32_t length;
  int32_t pos;
  ARGB textColor, textColor2;  // what '0' returns to
  ARGB c1, c2;                 // the running top and bottom colours

  Token Next(int32_t& glyph) {
    if (pos >= length) return kEnd;
    const uint8_t b = bytes[pos];
    if (b == '\n') {
      ++pos;
      return kLineFeed;
    }
    if (b == kWideGlyphCode) {
      if (pos + 2 >= length) {
        // A code cut off by the end: nothing is drawn and nothing beyond the text is read.
        pos = length;
        return kEnd;
      }
      glyph = bytes[pos + 1] * 128 + bytes[pos + 2] - kWideGlyphBias;
      pos += 3;
      return glyph >= 0 && glyph < cFont::kGlyphCount ? kGlyph : kMarkup;
    }
    if (b == '#' && pos + 1 < length && IsLetter(bytes[pos + 1])) {
      const uint8_t letter = bytes[pos + 1];
      if (pos + 2 < length) {
        const uint8_t x = bytes[pos + 2];
        bool code = true;
        switch (letter) {
          case 'C': c1 = (c1 & 0xFF000000u) | MarkupColor(x, textColor, c1); break;
          case 'c': c2 = (c2 & 0xFF000000u) | MarkupColor(x, textColor2, c2); break;
          case 'O':
            if ((c1 >> 24) > 0) c1 = (MarkupAlpha(x, textColor, c1) << 24) | (c1 & 0x00FFFFFFu);
            else code = false;  // invisible text stays text: the letters after '#' are laid out
            break;
          case 'o':
            if ((c2 >> 24) > 0) c2 = (MarkupAlpha(x, textColor2, c2) << 24) | (c2 & 0x00FFFFFFu);
            else code = false;
            break;
          default: code = false; break;
        }
        if (code) {
          pos += 3;
          return kMarkup;
        }
      }
      // '#' before a letter that makes no code: the '#' alone is dropped.
      ++pos;
      return kMarkup;
    }
    glyph = b;
    ++pos;
    return kGlyph;
  }
};

// A line measured from its first glyph on: its width and how many glyphs it draws.
struct LineMeasure {
  float width = 0.0f;
  int32_t glyphs = 0;
};

LineMeasure MeasureLine(MarkupReader reader, const cFont& font, float spacing, float advance,
                        float limit) {
  float width = 0.0f;
  int32_t glyphs = 0;
  bool blankSeen = false;
  float widthBeforeBlank = 0.0f;
  int32_t glyphsBeforeBlank = 0;
  int32_t g = 0;
  for (;;) {
    const MarkupReader::Token token = reader.Next(g);
    if (token == MarkupReader::kEnd || token == MarkupReader::kLineFeed) break;
    if (token != MarkupReader::kGlyph) continue;
    if (g == ' ') {
      blankSeen = true;
      widthBeforeBlank = width;
      glyphsBeforeBlank = glyphs;
    }
    width += (spacing + font.widths[g]) * advance;
    ++glyphs;
    // Past the limit the line ends at its last blank; a word with no blank before it stays whole.
    if (width > limit && blankSeen) return LineMeasure{widthBeforeBlank, glyphsBeforeBlank};
  }
  return LineMeasure{width, glyphs};
}

}  // namespace

cText::cText() {
  SetType("TEXT");
  glyphModel = new cModel();
  if (glyphModel) {
    glyphModel->SetVertexFormat(1);
    AddModel(glyphModel);
  }
  MarkParentsPersistent();
  dirty = true;
}

cText::~cText() = default;

int32_t cText::GetGlyphCount() const { return glyphModel ? glyphModel->GetVertexCount() / 4 : 0; }

void cText::SetText(const cString& newText) {
  if (cString::Equals(newText, text)) return;
  text = newText;
  dirty = true;
  fitScale = 1.0f;
}

void cText::SetFont(const cString& fontName) {
  cInterface* root = cInterface::GetInstance();
  cFont* found = root ? root->GetFont(fontName, true) : nullptr;
  if (found == font) return;
  font = found;
  if (glyphModel) {
    glyphModel->SetTexture(0, font ? font->texture : nullptr, 0);
    glyphModel->SetMaterialName(0, kMaterial);
  }
  dirty = true;
}

void cText::SetFormat(const cTextFormat& format) {
  glyphWidth = format.glyphWidth;
  glyphHeight = format.glyphHeight;
  spacing = format.spacing;
  alignment = format.alignment;
  color = format.color;
  color2 = format.color2;
  lineSpacing = format.lineSpacing;
  proportional = true;
  dirty = true;
  fitScale = 1.0f;
}

void cText::SetColors(ARGB top, ARGB bottom) {
  color = top;
  color2 = bottom;
  dirty = true;
}

void cText::SetBillboard(bool on) {
  if (glyphModel) glyphModel->SetBillboard(on);
}

void cText::FadeColors(ARGB top, ARGB bottom, float time) {
  if (!(time > 0.0f)) {
    // No time to fade in: the end state at once.
    fadeDuration = fadeElapsed = 0.0f;
    SetColors(top, bottom);
    hidden = (top >> 24) == 0 && (bottom >> 24) == 0 ? 1 : 0;
    return;
  }
  fadeFrom[0] = color;
  fadeFrom[1] = color2;
  fadeTo[0] = top;
  fadeTo[1] = bottom;
  fadeDuration = time;
  fadeElapsed = 0.0f;
}

void cText::Update(float stepDt, float frameDt) {
  if (fadeDuration != 0.0f) {
    hidden = 0;
    fadeElapsed += stepDt;
    if (fadeElapsed >= fadeDuration) {
      // The fade ends on its target exactly.
      color = fadeTo[0];
      color2 = fadeTo[1];
      fadeDuration = fadeElapsed = 0.0f;
      if ((fadeTo[0] >> 24) == 0 && (fadeTo[1] >> 24) == 0) hidden = 1;
    } else {
      const float t = fadeElapsed / fadeDuration;
      color = LerpColor(fadeTo[0], fadeFrom[0], t);
      color2 = LerpColor(fadeTo[1], fadeFrom[1], t);
    }
    dirty = true;
  }
  cInterfaceObject::Update(stepDt, frameDt);
}

// ---------------------------------------------------------------------------------------------
// Layout

bool cText::LayoutPass() {
  const float advance = fitScale * glyphWidth;
  const float lineHeight = (fitScale + 1.0f) / 2.0f * glyphHeight;
  const float limit = size[0];
  textWidth = textHeight = 0.0f;

  const int32_t length = text.GetLength();
  const int32_t room = length < kMaxGlyphs ? length : kMaxGlyphs;
  if (glyphModel->GetVertexCapacity() < room * 4 * glyphModel->GetVertexSize())
    glyphModel->ReserveVertices(room * 4);
  if (glyphModel->GetSubMesh(0) && glyphModel->GetSubMesh(0)->indexCapacity < room * 6 * 2)
    glyphModel->ReserveIndices(0, room * 6);
  const int32_t vertexRoom = glyphModel->GetVertexCapacity() / glyphModel->GetVertexSize();
  const int32_t indexRoom = glyphModel->GetSubMesh(0) ? glyphModel->GetSubMesh(0)->indexCapacity / 2 : 0;
  int32_t capacity = vertexRoom / 4 < indexRoom / 6 ? vertexRoom / 4 : indexRoom / 6;
  if (capacity > kMaxGlyphs) capacity = kMaxGlyphs;
  auto* vertices = reinterpret_cast<GlyphVertex*>(glyphModel->GetVertexData());
  auto* indices = reinterpret_cast<uint16_t*>(glyphModel->GetIndexData(0));

  MarkupReader reader{reinterpret_cast<const uint8_t*>(text.CStr()), length, 0, color, color2,
                      color, color2};
  bool wrapped = false;
  bool lineStart = true;
  int32_t glyphsLeft = 0;
  int32_t line = 0;
  int32_t drawn = 0;
  float pen = 0.0f;
  int32_t g = 0;
  for (;;) {
    if (lineStart) {
      const LineMeasure m = MeasureLine(reader, *font, spacing, advance, limit);
      if (m.width > textWidth) textWidth = m.width;
      glyphsLeft = m.glyphs;
      pen = alignment == kAlignCentre ? (limit - m.width) / 2.0f
            : alignment == kAlignRight ? limit - m.width
                                       : 0.0f;
      lineStart = false;
    }
    const MarkupReader::Token token = reader.Next(g);
    if (token == MarkupReader::kEnd) break;
    if (token == MarkupReader::kMarkup) continue;
    if (token == MarkupReader::kLineFeed || glyphsLeft == 0) {
      // A line feed, or the blank at which the measure cut the line: not drawn.
      if (token == MarkupReader::kGlyph) wrapped = true;
      ++line;
      lineStart = true;
      continue;
    }
    --glyphsLeft;
    const float w = font->widths[g];
    if (drawn < capacity) {
      const float lineF = static_cast<float>(line);
      const float left = offset.x + pen - (1.0f - w) / 2.0f * advance;
      const float right = left + advance;
      float top, bottom;
      if (yDown) {
        top = offset.y + lineF * lineHeight * (1.0f + lineSpacing) + (glyphHeight - lineHeight) / 2.0f;
        bottom = top + lineHeight;
      } else {
        top = offset.y - lineF * lineHeight + lineF * lineHeight * lineSpacing;
        bottom = top - lineHeight;
      }
      const float quadBottom = (lineF + 1.0f) * lineHeight + offset.y + lineF * lineHeight * lineSpacing;
      if (quadBottom > textHeight) textHeight = quadBottom;
      const float u0 = static_cast<float>(g % 16) * kCell, v0 = static_cast<float>(g / 16) * kCell;
      GlyphVertex* v = vertices + drawn * 4;
      v[0] = {left, top, offset.z, reader.c1, u0, v0};
      v[1] = {right, top, offset.z, reader.c1, u0 + kCell, v0};
      v[2] = {left, bottom, offset.z, reader.c2, u0, v0 + kCell};
      v[3] = {right, bottom, offset.z, reader.c2, u0 + kCell, v0 + kCell};
      uint16_t* i = indices + drawn * 6;
      const auto base = static_cast<uint16_t>(drawn * 4);
      i[0] = base;
      i[1] = static_cast<uint16_t>(base + 1);
      i[2] = static_cast<uint16_t>(base + 2);
      i[3] = static_cast<uint16_t>(base + 3);
      i[4] = static_cast<uint16_t>(base + 2);
      i[5] = static_cast<uint16_t>(base + 1);
      ++drawn;
    }
    pen += (spacing + w) * advance;
  }
  glyphModel->SetVertexCount(drawn * 4, false);
  glyphModel->SetIndexCount(0, drawn * 6, false);
  return wrapped;
}

void cText::UpdateLayout() {
  if (glyphModel) {
    if (!font) {
      textWidth = textHeight = 0.0f;
      glyphModel->SetVertexCount(0, false);
      glyphModel->SetIndexCount(0, 0, false);
    } else {
      for (;;) {
        const bool wrapped = LayoutPass();
        if (fitWidth == 0.0f || !(textWidth > fitWidth || wrapped)) break;
        // Nothing fits a width of 0: fitting stops at the floor.
        if (fitScale <= kMinFitScale) break;
        fitScale *= kFitStep;
        if (fitScale < kMinFitScale) fitScale = kMinFitScale;
      }
    }
  }
  cInterfaceObject::UpdateLayout();
}
