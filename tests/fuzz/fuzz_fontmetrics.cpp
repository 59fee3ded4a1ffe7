// fuzz-links: qv_render
// Font-metrics files: any bytes give 1024 widths, each a 16-bit value / 64 or the full cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "render/cFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  float widths[cFont::kGlyphCount];
  cFont::ReadMetrics(data, size, widths);
  const size_t complete = (size < cFont::kMetricsBytes ? size : cFont::kMetricsBytes) / 2;
  for (int i = 0; i < cFont::kGlyphCount; ++i) {
    if (!(widths[i] >= 0.0f && widths[i] <= 65535.0f / 64.0f)) std::abort();
    if (static_cast<size_t>(i) >= complete && widths[i] != 1.0f) std::abort();
  }
  return 0;
}
