// fuzz-links: qv_render
// JPEG images (the splash screens): any bytes decode to a block of the reported size or are
// refused, and a refusal leaves nothing allocated (the leak checker watches).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/dialog.h"
#include "render/JpegReader.h"

namespace {
void Quiet(const char*, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    platform::SetFatalMessageHook(&Quiet);
    return true;
  }();
  (void)once;
  int32_t w = 0;
  int32_t h = 0;
  // A side limit keeps a forged header from asking for a huge image.
  uint8_t* rgb = JpegFile::DecodeRGB(data, size, w, h, 1024);
  if (rgb) {
    if (w < 1 || h < 1 || w > 1024 || h > 1024) std::abort();
    volatile uint8_t last = rgb[static_cast<size_t>(w) * h * 3 - 1];
    (void)last;
    JpegFile::Free(rgb);
  } else if (w != 0 || h != 0) {
    std::abort();
  }
  return 0;
}
