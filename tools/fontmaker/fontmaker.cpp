// fontmaker: renders the 256 glyphs of a font face into the game's glyph texture and glyph widths.
//
//   fontmaker --fonts <folder of font files> --out <run folder> <description>...
//
// A description is a text file of "key value" lines:
//   face     font file name, looked up in the --fonts folder (or an absolute path)
//   texture  texture side in texels (a multiple of 16; the glyph cells are side / 16)
//   aspect   displayed cell height / displayed cell width: the glyphs are drawn that much wider
//            so that they look right once the text widget stretches the square cell
//   advance  optional: a fixed advance in cells for every printable glyph (a fixed-grid font)
//   output   the texture file, relative to the run folder
//   metrics  the glyph-width file, relative to the run folder
//
// Glyph numbers are the game's code page: glyph n shows the character U+00nn (Latin-1). The
// control ranges 0-31 and 127-159 stay empty with width 0. Every other glyph's advance box is
// centred in its cell, because the text widget draws a full cell and lets the advance box start at
// the pen. The output depends only on the description and the font file.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/ZtxHeader.h"
#include "tools/common/ToolSupport.h"

namespace {

using toolsupport::Fail;

struct Description {
  std::string face;
  int texture = 512;
  double aspect = 1.0;
  double advance = 0.0;  // 0: proportional
  std::string output;
  std::string metrics;
};

bool ReadDescription(const std::string& path, Description& d) {
  std::vector<std::string> lines;
  if (!toolsupport::ReadLines(path, lines)) return Fail("cannot read " + path);
  int lineNo = 0;
  for (const std::string& line : lines) {
    ++lineNo;
    std::istringstream ls(line);
    std::string key;
    if (!(ls >> key) || key[0] == '#') continue;
    std::string value;
    std::getline(ls >> std::ws, value);
    char* end = nullptr;
    if (key == "face") {
      d.face = value;
    } else if (key == "output") {
      d.output = value;
    } else if (key == "metrics") {
      d.metrics = value;
    } else if (key == "texture") {
      d.texture = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    } else if (key == "aspect") {
      d.aspect = std::strtod(value.c_str(), &end);
    } else if (key == "advance") {
      d.advance = std::strtod(value.c_str(), &end);
    } else {
      return Fail(path + ":" + std::to_string(lineNo) + ": unknown key '" + key + "'");
    }
    if (end && *end) return Fail(path + ":" + std::to_string(lineNo) + ": bad number");
  }
  if (d.face.empty() || d.output.empty() || d.metrics.empty())
    return Fail(path + ": face, output and metrics are needed");
  if (d.texture < 64 || d.texture > 4096 || d.texture % 16)
    return Fail(path + ": texture must be a multiple of 16 from 64 to 4096");
  if (!(d.aspect >= 0.5 && d.aspect <= 4.0)) return Fail(path + ": aspect out of range");
  if (!(d.advance >= 0.0 && d.advance <= 1.0)) return Fail(path + ": advance out of range");
  return true;
}

bool Printable(int code) { return (code >= 0x20 && code < 0x7F) || code >= 0xA0; }

class Maker {
 public:
  explicit Maker(FT_Library lib) : lib_(lib) {}

  bool Make(const Description& d, const std::string& fontsDir, const std::string& outRoot) {
    std::string facePath = d.face[0] == '/' ? d.face : fontsDir + "/" + d.face;
    FT_Face face = nullptr;
    if (FT_New_Face(lib_, facePath.c_str(), 0, &face)) return Fail("cannot open font " + facePath);
    bool ok = Render(d, face);
    FT_Done_Face(face);
    if (!ok) return false;

    std::vector<uint8_t> ztx;
    ztx.reserve(16 + texels_.size());
    const uint32_t side = static_cast<uint32_t>(d.texture);
    imageencode::AppendZtxHeader(ztx, side, side, side, side);
    ztx.insert(ztx.end(), texels_.begin(), texels_.end());
    std::vector<uint8_t> zfm;
    for (uint16_t w : widths_) {
      zfm.push_back(static_cast<uint8_t>(w & 0xFF));
      zfm.push_back(static_cast<uint8_t>(w >> 8));
    }
    return toolsupport::WriteOutput(outRoot + "/" + d.output, ztx) &&
           toolsupport::WriteOutput(outRoot + "/" + d.metrics, zfm);
  }

 private:
  // Advance, left bearing and ink width of a code in em units, from the unhinted design metrics.
  struct Metrics {
    double advance = -1, bearing = 0, ink = 0;
  };
  static Metrics MetricsEm(FT_Face face, int code) {
    Metrics m;
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (!index || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return m;
    const double em = face->units_per_EM;
    m.advance = face->glyph->metrics.horiAdvance / em;
    m.bearing = face->glyph->metrics.horiBearingX / em;
    m.ink = face->glyph->metrics.width / em;
    return m;
  }
  static double AdvanceEm(FT_Face face, int code) { return MetricsEm(face, code).advance; }

  bool Render(const Description& d, FT_Face face) {
    const int side = d.texture;
    const double cell = side / 16.0;
    texels_.assign(static_cast<size_t>(side) * side * 4, 0);
    for (size_t i = 0; i < texels_.size(); i += 4) texels_[i] = texels_[i + 1] = texels_[i + 2] = 255;
    widths_.assign(256, 0);

    const double em = face->units_per_EM;
    const double ascent = face->ascender / em, descent = -face->descender / em;
    // Vertical em size in texels: the ascent-to-descent box fills most of the cell height.
    double sy = cell * 0.9 / (ascent + descent);
    double sx;
    if (d.advance > 0) {
      double adv = AdvanceEm(face, 'M');
      if (adv <= 0) return Fail("font has no 'M'");
      sx = d.advance * cell / adv;
      sy = std::min(sy, sx / d.aspect);
    } else {
      double widest = 0;
      for (int c = 0x21; c < 0x7F; ++c) widest = std::max(widest, AdvanceEm(face, c));
      sx = cell * 0.96 / widest;
      sy = std::min(sy, sx / d.aspect);
      sx = sy * d.aspect;
    }
    const double baseline = (cell - (ascent + descent) * sy) / 2 + ascent * sy;

    for (int code = 0; code < 256; ++code) {
      if (!Printable(code)) continue;
      FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
      if (!index) return Fail("font lacks U+" + std::to_string(code));
      const Metrics m = MetricsEm(face, code);
      double gx = sx;
      // A glyph wider than its cell is drawn narrower rather than cut off: its advance box stays
      // inside the cell, and so does its ink (serifs and overhangs), with a margin that keeps
      // mipmaps from bleeding into the neighbours.
      const double margin = std::max(1.5, cell * 0.04), room = cell / 2 - margin;
      if (d.advance > 0) gx = std::min(gx, d.advance * cell / m.advance);
      gx = std::min(gx, cell * 0.98 / m.advance);
      if (m.advance / 2 - m.bearing > 0) gx = std::min(gx, room / (m.advance / 2 - m.bearing));
      if (m.bearing + m.ink - m.advance / 2 > 0) gx = std::min(gx, room / (m.bearing + m.ink - m.advance / 2));
      double adv = d.advance > 0 ? d.advance * cell : m.advance * gx;
      if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(gx * 64)),
                           static_cast<FT_F26Dot6>(std::lround(sy * 64)), 72, 72))
        return Fail("cannot size the font");
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        return Fail("cannot load glyph " + std::to_string(code));
      // Pen origin that centres the advance box in the cell, kept to a 64th of a texel.
      double penX = (cell - face->glyph->linearHoriAdvance / 65536.0) / 2;
      int cellX = static_cast<int>(std::lround((code % 16) * cell));
      int cellY = static_cast<int>(std::lround((code / 16) * cell));
      double ox = cellX + penX, oy = cellY + baseline;
      int ix = static_cast<int>(std::floor(ox)), iy = static_cast<int>(std::floor(oy));
      if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Translate(&face->glyph->outline, std::lround((ox - ix) * 64),
                             -std::lround((oy - iy) * 64));
      }
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return Fail("cannot render glyph " + std::to_string(code));
      const FT_Bitmap& bm = face->glyph->bitmap;
      int left = ix + face->glyph->bitmap_left, top = iy - face->glyph->bitmap_top;
      int cellW = static_cast<int>(std::lround(cell));
      for (unsigned r = 0; r < bm.rows; ++r) {
        int y = top + static_cast<int>(r);
        if (y < cellY || y >= cellY + cellW) continue;
        for (unsigned c = 0; c < bm.width; ++c) {
          int x = left + static_cast<int>(c);
          if (x < cellX || x >= cellX + cellW) continue;
          uint8_t a = bm.buffer[r * static_cast<unsigned>(std::abs(bm.pitch)) + c];
          uint8_t& dst = texels_[(static_cast<size_t>(y) * side + x) * 4 + 3];
          dst = std::max(dst, a);
        }
      }
      long w = std::lround(adv * 64 / cell);
      widths_[code] = static_cast<uint16_t>(std::clamp(w, 1L, 64L));
    }
    return true;
  }

  FT_Library lib_;
  std::vector<uint8_t> texels_;
  std::vector<uint16_t> widths_;
};

}  // namespace

int main(int argc, char** argv) {
  toolsupport::ToolName() = "fontmaker";
  const toolsupport::Arguments args = toolsupport::ParseArguments(argc, argv, {"--fonts", "--out"});
  const std::string fontsDir = args.Option("--fonts", "/usr/share/fonts/truetype/dejavu");
  const std::string outRoot = args.Option("--out");
  const std::vector<std::string>& descriptions = args.files;
  if (outRoot.empty() || descriptions.empty()) {
    std::fprintf(stderr, "usage: fontmaker [--fonts folder] --out <run folder> <description>...\n");
    return 2;
  }
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) {
    Fail("cannot start FreeType");
    return 1;
  }
  Maker maker(lib);
  bool ok = true;
  for (const std::string& path : descriptions) {
    Description d;
    ok = ReadDescription(path, d) && maker.Make(d, fontsDir, outRoot) && ok;
  }
  FT_Done_FreeType(lib);
  return ok ? 0 : 1;
}
