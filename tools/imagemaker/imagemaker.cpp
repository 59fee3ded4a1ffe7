// imagemaker: draws textures (.ztx) and JPEG images from small text descriptions.
//
//   imagemaker --out <run folder> [--fonts <run folder>] <description>...
//
// A description is a list of lines, drawn in order onto a transparent canvas ('#' starts a
// comment line; colours are AARRGGBB in hexadecimal; coordinates are pixels, y down):
//   output    <file relative to the run folder; ".ztx" or ".jpg">
//   size      <width> <height>             the image
//   texture   <width> <height>             .ztx only: the texture around it (default: the image)
//   quality   <1-100>                      .jpg only (default 90)
//   fill      <colour>
//   vgradient <x0> <y0> <x1> <y1> <top colour> <bottom colour>
//   hgradient <x0> <y0> <x1> <y1> <left colour> <right colour>
//   radial    <cx> <cy> <radius> <centre colour> <edge colour>
//   disc      <cx> <cy> <radius> <colour>
//   ring      <cx> <cy> <radius> <width> <colour>
//   polygon   <colour> <x> <y> <x> <y> <x> <y> ...
//   ellipse   <cx> <cy> <radius x> <radius y> <colour>
//   rect      <x0> <y0> <x1> <y1> <corner radius> <colour> [<bottom colour>]
//                                          a rounded rectangle, optionally shaded top to bottom
//   frame     <x0> <y0> <x1> <y1> <corner radius> <width> <colour>
//                                          the outline of a rounded rectangle
//   line      <x0> <y0> <x1> <y1> <width> <colour>      with round ends
//   noise     <seed> <amount 0-255>        adds the same grain to red, green and blue
//   text      <font> <x> <y> <cell width> <cell height> <spacing> <colour> <left|centre|right> "<text>"
//   erase     <on|off>                     while on, shapes wipe out what lies under them by
//                                          their coverage and colour alpha instead of drawing
//   scale     <factor>                     the lines after it give coordinates and lengths in
//                                          units of that many pixels (a picture drawn once in
//                                          its layout's units and written at several sizes)
// Shapes are blended over what is drawn, with their edges smoothed. A description may make a
// family of images from "row" lines (tools/common/ToolSupport.h). Text uses the game's own
// fonts (the font maker's output below --fonts) and lays glyphs out as the text widget does. The
// texels outside the image of a .ztx are transparent white; a .jpg drops the alpha channel.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/JpegEncode.h"
#include "tools/common/ToolSupport.h"
#include "tools/common/ZtxHeader.h"

namespace {

using toolsupport::Fail;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

bool ParseColour(const std::string& s, Rgba& c) {
  if (s.size() != 8) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (*end) return false;
  c.a = ((v >> 24) & 0xFF) / 255.0f;
  c.r = ((v >> 16) & 0xFF) / 255.0f;
  c.g = ((v >> 8) & 0xFF) / 255.0f;
  c.b = (v & 0xFF) / 255.0f;
  return true;
}

Rgba Lerp(const Rgba& p, const Rgba& q, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// A glyph texture and widths as the font maker writes them.
struct Font {
  int side = 0;
  std::vector<uint8_t> alpha;  // side x side
  std::array<float, 256> widths{};

  float Sample(float u, float v) const {  // bilinear, texel centres at +0.5
    float x = u * side - 0.5f, y = v * side - 0.5f;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) -> float {
      if (xx < 0 || yy < 0 || xx >= side || yy >= side) return 0.0f;
      return alpha[static_cast<size_t>(yy) * side + xx] / 255.0f;
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
  }
};

bool ReadBytes(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool LoadFont(const std::string& root, const std::string& name, Font& f) {
  std::vector<uint8_t> ztx, zfm;
  if (!ReadBytes(root + "/Data/Textures/Fonts/" + name + ".ztx", ztx) ||
      !ReadBytes(root + "/Data/FontMetrics/" + name + ".zfm", zfm))
    return Fail("font '" + name + "' not found below " + root);
  if (ztx.size() < 16 || zfm.size() < 512) return Fail("font '" + name + "' is truncated");
  uint32_t w = U32(ztx.data()), h = U32(ztx.data() + 4);
  if (w != h || w == 0 || w > 4096 || ztx.size() < 16 + size_t(w) * h * 4)
    return Fail("font '" + name + "' has a bad texture");
  f.side = static_cast<int>(w);
  f.alpha.resize(size_t(w) * h);
  for (size_t i = 0; i < f.alpha.size(); ++i) f.alpha[i] = ztx[16 + i * 4 + 3];
  for (int i = 0; i < 256; ++i) f.widths[i] = (zfm[2 * i] | (zfm[2 * i + 1] << 8)) / 64.0f;
  return true;
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  const Rgba& At(int x, int y) const { return px_[size_t(y) * w_ + x]; }

  // Source-over blending of straight-alpha colours, with coverage k in 0..1; while erasing, the
  // same amount of the pixel's alpha is taken away instead.
  void Blend(int x, int y, Rgba c, float k) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float sa = c.a * std::clamp(k, 0.0f, 1.0f);
    if (sa <= 0) return;
    Rgba& d = px_[size_t(y) * w_ + x];
    if (erasing) {
      d.a *= 1 - sa;
      return;
    }
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }
  bool erasing = false;

  void AddGrain(int x, int y, float v) {
    Rgba& d = px_[size_t(y) * w_ + x];
    d.r = std::clamp(d.r + v, 0.0f, 1.0f);
    d.g = std::clamp(d.g + v, 0.0f, 1.0f);
    d.b = std::clamp(d.b + v, 0.0f, 1.0f);
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Smoothed coverage of a pixel by a signed distance (negative inside).
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

void Polygon(Canvas& cv, const Rgba& c, const std::vector<float>& pts) {
  size_t n = pts.size() / 2;
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (size_t i = 0; i < n; ++i) {
    minX = std::min(minX, pts[2 * i]);
    maxX = std::max(maxX, pts[2 * i]);
    minY = std::min(minY, pts[2 * i + 1]);
    maxY = std::max(maxY, pts[2 * i + 1]);
  }
  const int ss = 4;  // 4 x 4 samples per pixel
  int x0 = std::max(0, static_cast<int>(std::floor(minX))), x1 = std::min(cv.Width() - 1, static_cast<int>(std::ceil(maxX)));
  int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(cv.Height() - 1, static_cast<int>(std::ceil(maxY)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      int inside = 0;
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          float px = x + (sx + 0.5f) / ss, py = y + (sy + 0.5f) / ss;
          bool in = false;
          for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
          }
          inside += in;
        }
      }
      if (inside) cv.Blend(x, y, c, inside / float(ss * ss));
    }
  }
}

// Latin-1 glyph codes of a UTF-8 text; false for characters without a glyph.
bool GlyphCodes(const std::string& s, std::vector<int>& out) {
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
    } else if ((b & 0xE0) == 0xC0 && i + 1 < s.size() && b <= 0xC3) {
      out.push_back(((b & 0x1F) << 6) | (static_cast<uint8_t>(s[++i]) & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

void Text(Canvas& cv, const Font& f, float x, float y, float cw, float ch, float spacing, const Rgba& c,
          const std::string& align, const std::vector<int>& glyphs) {
  float width = 0;
  for (int g : glyphs) width += (spacing + f.widths[g]) * cw;
  float pen = align == "centre" ? x - width / 2 : align == "right" ? x - width : x;
  for (int g : glyphs) {
    float w = f.widths[g];
    float left = pen - (1 - w) / 2 * cw;  // the full cell; its advance box starts at the pen
    float u0 = (g % 16) / 16.0f, v0 = (g / 16) / 16.0f;
    int px0 = static_cast<int>(std::floor(left)), px1 = static_cast<int>(std::ceil(left + cw));
    int py0 = static_cast<int>(std::floor(y)), py1 = static_cast<int>(std::ceil(y + ch));
    for (int py = py0; py < py1; ++py) {
      for (int px = px0; px < px1; ++px) {
        float u = (px + 0.5f - left) / cw, v = (py + 0.5f - y) / ch;
        if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
        cv.Blend(px, py, c, f.Sample(u0 + u / 16, v0 + v / 16));
      }
    }
    pen += (spacing + w) * cw;
  }
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

std::vector<uint8_t> EncodeZtx(const Canvas& cv, int tw, int th) {
  std::vector<uint8_t> out;
  imageencode::AppendZtxHeader(out, uint32_t(tw), uint32_t(th), uint32_t(cv.Width()), uint32_t(cv.Height()));
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) {
      if (x < cv.Width() && y < cv.Height()) {
        const Rgba& p = cv.At(x, y);
        out.insert(out.end(), {Byte(p.b), Byte(p.g), Byte(p.r), Byte(p.a)});
      } else {
        out.insert(out.end(), {255, 255, 255, 0});
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodeJpeg(const Canvas& cv, int quality) {
  return imageencode::EncodeJpeg(cv.Width(), cv.Height(), 3, quality, [&](int x, int y, int c) {
    const Rgba& p = cv.At(x, y);  // over black: the image has no alpha
    return Byte((c == 0 ? p.r : c == 1 ? p.g : p.b) * p.a);
  });
}

// Splits a line into words; a double-quoted word may hold blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = line.find_first_of(" \t", i);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

class Maker {
 public:
  Maker(std::string out, std::string fonts) : outRoot_(std::move(out)), fontRoot_(std::move(fonts)) {}

  bool Make(const std::string& path) {
    std::vector<std::vector<std::string>> copies;
    if (!toolsupport::ReadDescription(path, copies)) return false;
    bool ok = true;
    for (const std::vector<std::string>& text : copies) ok = MakeOne(path, text) && ok;
    return ok;
  }

 private:
  bool MakeOne(const std::string& path, const std::vector<std::string>& text) {
    scale_ = 1;
    std::vector<std::vector<std::string>> lines;
    std::vector<int> lineNos;
    for (size_t n = 0; n < text.size(); ++n) {
      std::vector<std::string> w = Words(text[n]);
      if (w.empty() || w[0][0] == '#') continue;
      lines.push_back(w);
      lineNos.push_back(static_cast<int>(n) + 1);
    }
    std::string output;
    int w = 0, h = 0, tw = 0, th = 0, quality = 90;
    for (const auto& l : lines) {
      if (l[0] == "output" && l.size() == 2) output = l[1];
      if (l[0] == "size" && l.size() == 3) w = std::atoi(l[1].c_str()), h = std::atoi(l[2].c_str());
      if (l[0] == "texture" && l.size() == 3) tw = std::atoi(l[1].c_str()), th = std::atoi(l[2].c_str());
      if (l[0] == "quality" && l.size() == 2) quality = std::atoi(l[1].c_str());
    }
    if (output.empty() || w <= 0 || h <= 0 || w > 8192 || h > 8192)
      return Fail(path + ": output and size are needed");
    if (tw == 0) tw = w, th = h;
    if (tw < w || th < h) return Fail(path + ": the texture is smaller than the image");
    if (quality < 1 || quality > 100) return Fail(path + ": quality out of range");

    Canvas cv(w, h);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!Draw(cv, lines[i])) return Fail(path + ":" + std::to_string(lineNos[i]) + ": bad line");
    }
    std::string ext = output.size() > 4 ? output.substr(output.size() - 4) : "";
    if (ext == ".ztx") return toolsupport::WriteOutput(outRoot_ + "/" + output, EncodeZtx(cv, tw, th));
    if (ext == ".jpg") return toolsupport::WriteOutput(outRoot_ + "/" + output, EncodeJpeg(cv, quality));
    return Fail(path + ": output must end in .ztx or .jpg");
  }

  static bool Nums(const std::vector<std::string>& l, size_t from, size_t count, std::vector<float>& out) {
    for (size_t i = from; i < from + count; ++i) {
      if (i >= l.size()) return false;
      char* end = nullptr;
      out.push_back(std::strtof(l[i].c_str(), &end));
      if (*end || l[i].empty()) return false;
    }
    return true;
  }

  // Coordinates and lengths, in the units of the last scale line.
  bool Lengths(const std::vector<std::string>& l, size_t from, size_t count, std::vector<float>& out) const {
    if (!Nums(l, from, count, out)) return false;
    for (size_t i = out.size() - count; i < out.size(); ++i) out[i] *= scale_;
    return true;
  }

  bool Draw(Canvas& cv, const std::vector<std::string>& l) {
    const std::string& op = l[0];
    std::vector<float> v;
    Rgba c1, c2;
    if (op == "output" || op == "size" || op == "texture" || op == "quality") return true;
    if (op == "erase" && l.size() == 2 && (l[1] == "on" || l[1] == "off")) {
      cv.erasing = l[1] == "on";
      return true;
    }
    if (op == "scale" && l.size() == 2 && Nums(l, 1, 1, v) && v[0] > 0) {
      scale_ = v[0];
      return true;
    }
    if (op == "fill" && l.size() == 2 && ParseColour(l[1], c1)) {
      for (int y = 0; y < cv.Height(); ++y)
        for (int x = 0; x < cv.Width(); ++x) cv.Blend(x, y, c1, 1);
      return true;
    }
    if ((op == "vgradient" || op == "hgradient") && l.size() == 7 && Lengths(l, 1, 4, v) &&
        ParseColour(l[5], c1) && ParseColour(l[6], c2)) {
      bool vertical = op == "vgradient";
      float span = vertical ? v[3] - v[1] : v[2] - v[0];
      for (int y = std::max(0, int(v[1])); y < std::min(cv.Height(), int(v[3])); ++y) {
        for (int x = std::max(0, int(v[0])); x < std::min(cv.Width(), int(v[2])); ++x) {
          float t = span <= 0 ? 0 : ((vertical ? y - v[1] : x - v[0]) + 0.5f) / span;
          cv.Blend(x, y, Lerp(c1, c2, t), 1);
        }
      }
      return true;
    }
    if (op == "radial" && l.size() == 6 && Lengths(l, 1, 3, v) && ParseColour(l[4], c1) && ParseColour(l[5], c2)) {
      for (int y = 0; y < cv.Height(); ++y) {
        for (int x = 0; x < cv.Width(); ++x) {
          float d = std::hypot(x + 0.5f - v[0], y + 0.5f - v[1]);
          if (d < v[2]) cv.Blend(x, y, Lerp(c1, c2, d / v[2]), 1);
        }
      }
      return true;
    }
    if ((op == "disc" && l.size() == 5 && Lengths(l, 1, 3, v) && ParseColour(l[4], c1)) ||
        (op == "ring" && l.size() == 6 && Lengths(l, 1, 4, v) && ParseColour(l[5], c1))) {
      float r = v[2], half = op == "ring" ? v[3] / 2 : 0;
      int x0 = std::max(0, int(v[0] - r - half - 2)), x1 = std::min(cv.Width(), int(v[0] + r + half + 2));
      int y0 = std::max(0, int(v[1] - r - half - 2)), y1 = std::min(cv.Height(), int(v[1] + r + half + 2));
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          float d = std::hypot(x + 0.5f - v[0], y + 0.5f - v[1]);
          cv.Blend(x, y, c1, Coverage(op == "ring" ? std::fabs(d - r) - half : d - r));
        }
      }
      return true;
    }
    if (op == "polygon" && l.size() >= 8 && (l.size() - 2) % 2 == 0 && ParseColour(l[1], c1) &&
        Lengths(l, 2, l.size() - 2, v)) {
      Polygon(cv, c1, v);
      return true;
    }
    if (op == "noise" && l.size() == 3 && Nums(l, 1, 2, v)) {
      uint32_t x = static_cast<uint32_t>(v[0]);
      for (int py = 0; py < cv.Height(); ++py) {
        for (int px = 0; px < cv.Width(); ++px) {
          x = x * 69069u + 1u;
          cv.AddGrain(px, py, ((x >> 8) / 16777216.0f - 0.5f) * 2 * v[1] / 255.0f);
        }
      }
      return true;
    }
    if (op == "ellipse" && l.size() == 6 && Lengths(l, 1, 4, v) && v[2] > 0 && v[3] > 0 && ParseColour(l[5], c1)) {
      Shape(cv, v[0] - v[2], v[1] - v[3], v[0] + v[2], v[1] + v[3], c1, nullptr, [&](float x, float y) {
        // The distance in units of the smaller radius, near enough for a smooth edge.
        const float dx = (x - v[0]) / v[2], dy = (y - v[1]) / v[3];
        return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(v[2], v[3]);
      });
      return true;
    }
    if (op == "rect" && (l.size() == 7 || l.size() == 8) && Lengths(l, 1, 5, v) && ParseColour(l[6], c1) &&
        (l.size() == 7 || ParseColour(l[7], c2))) {
      Shape(cv, v[0], v[1], v[2], v[3], c1, l.size() == 8 ? &c2 : nullptr,
            [&](float x, float y) { return RoundedBoxDistance(x, y, v[0], v[1], v[2], v[3], v[4]); });
      return true;
    }
    if (op == "frame" && l.size() == 8 && Lengths(l, 1, 6, v) && ParseColour(l[7], c1)) {
      const float half = v[5] / 2;
      Shape(cv, v[0] - half, v[1] - half, v[2] + half, v[3] + half, c1, nullptr, [&](float x, float y) {
        return std::fabs(RoundedBoxDistance(x, y, v[0], v[1], v[2], v[3], v[4])) - half;
      });
      return true;
    }
    if (op == "line" && l.size() == 7 && Lengths(l, 1, 5, v) && ParseColour(l[6], c1)) {
      const float half = v[4] / 2;
      Shape(cv, std::min(v[0], v[2]) - half, std::min(v[1], v[3]) - half, std::max(v[0], v[2]) + half,
            std::max(v[1], v[3]) + half, c1, nullptr, [&](float x, float y) {
              const float ex = v[2] - v[0], ey = v[3] - v[1], len2 = ex * ex + ey * ey;
              const float t = len2 > 0 ? std::clamp(((x - v[0]) * ex + (y - v[1]) * ey) / len2, 0.0f, 1.0f) : 0;
              return std::hypot(x - v[0] - t * ex, y - v[1] - t * ey) - half;
            });
      return true;
    }
    if (op == "text" && l.size() == 10 && Lengths(l, 2, 5, v) && ParseColour(l[7], c1) &&
        (l[8] == "left" || l[8] == "centre" || l[8] == "right")) {
      auto it = fonts_.find(l[1]);
      if (it == fonts_.end()) {
        Font f;
        if (!LoadFont(fontRoot_, l[1], f)) return false;
        it = fonts_.emplace(l[1], std::move(f)).first;
      }
      std::vector<int> glyphs;
      if (!GlyphCodes(l[9], glyphs)) return false;
      Text(cv, it->second, v[0], v[1], v[2], v[3], v[4] / scale_, c1, l[8], glyphs);
      return true;
    }
    return false;
  }

  // Blends the colour (shaded from c to bottom over the box when bottom is given) over every
  // pixel of the box by the coverage of the signed distance.
  template <class Distance>
  static void Shape(Canvas& cv, float x0, float y0, float x1, float y1, const Rgba& c, const Rgba* bottom,
                    Distance distance) {
    const int px0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int px1 = std::min(cv.Width(), static_cast<int>(std::ceil(x1)) + 1);
    const int py0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int py1 = std::min(cv.Height(), static_cast<int>(std::ceil(y1)) + 1);
    for (int y = py0; y < py1; ++y) {
      const Rgba colour = bottom && y1 > y0 ? Lerp(c, *bottom, (y + 0.5f - y0) / (y1 - y0)) : c;
      for (int x = px0; x < px1; ++x) cv.Blend(x, y, colour, Coverage(distance(x + 0.5f, y + 0.5f)));
    }
  }

  static float RoundedBoxDistance(float x, float y, float x0, float y0, float x1, float y1, float r) {
    r = std::clamp(r, 0.0f, std::min(x1 - x0, y1 - y0) / 2);
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float qx = std::fabs(x - cx) - ((x1 - x0) / 2 - r), qy = std::fabs(y - cy) - ((y1 - y0) / 2 - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
  }

  std::string outRoot_, fontRoot_;
  std::map<std::string, Font> fonts_;
  float scale_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  toolsupport::ToolName() = "imagemaker";
  const toolsupport::Arguments args = toolsupport::ParseArguments(argc, argv, {"--out", "--fonts"});
  const std::string outRoot = args.Option("--out");
  std::string fontRoot = args.Option("--fonts");
  const std::vector<std::string>& descriptions = args.files;
  if (outRoot.empty() || descriptions.empty()) {
    std::fprintf(stderr, "usage: imagemaker --out <run folder> [--fonts <run folder>] <description>...\n");
    return 2;
  }
  if (fontRoot.empty()) fontRoot = outRoot;
  Maker maker(outRoot, fontRoot);
  bool ok = true;
  for (const std::string& d : descriptions) ok = maker.Make(d) && ok;
  return ok ? 0 : 1;
}
