// A font: a texture of glyph cells and the width of every glyph. The root interface keeps fonts by
// name and makes them on demand; text layout reads the widths. The font is a recorded user of its
// texture, so a script that destroys or reloads "Fonts/<name>" leaves the font's texture alive
// until the font lets it go.
//
// Font metrics ("FontMetrics/<name>.zfm"): 256 unsigned 16-bit little-endian widths, glyph 0
// first, in 1/64 of a glyph cell. Only the first 512 bytes count; glyphs a shorter file does not
// hold completely, and glyphs 256-1023, keep the full cell (1.0).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cSortable.h"
#include "base/cString.h"

class cTexture;

class cFont {
 public:
  QV_POOLED("cFont")

  static constexpr int32_t kGlyphCount = 1024;
  static constexpr int32_t kMetricsEntries = 256;
  static constexpr size_t kMetricsBytes = kMetricsEntries * 2;

  cFont();
  ~cFont();
  cFont(const cFont&) = delete;
  cFont& operator=(const cFont&) = delete;

  // Loads the glyph texture "Fonts/<name>" (kept from purges) and the metrics. False, with one
  // warning, when the glyph texture file is missing; the widths are read all the same.
  bool Load(const cString& fontName);
  // Fills widths[0..1023] from the bytes of a metrics file.
  static void ReadMetrics(const uint8_t* data, size_t size, float* widths);
  // Lets go of the glyph texture (texture becomes null).
  void ReleaseTexture();

  cString name;
  cTexture* texture = nullptr;
  float widths[kGlyphCount];
  float scale = 1.0f;
};
