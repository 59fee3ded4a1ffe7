// fuzz-links: qv_core
// Arbitrary bytes as a language table, then look-ups of texts and characters.
#include <cstddef>
#include <cstdint>

#include "core/cInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  cInterpreter* interpreter = new cInterpreter();
  interpreter->ReadLanguageTable(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  // The first bytes name an id to look up, as a menu would.
  size_t n = 0;
  while (n < size && n < 32 && data[n] != 0) ++n;
  cString id;
  if (n > 0 && id.SetLength(static_cast<int32_t>(n))) {
    for (size_t i = 0; i < n; ++i) id.GetBuffer()[i] = static_cast<char>(data[i]);
  }
  cInterpreter::GetText(id);
  cInterpreter::GetText("GUI_PLAY");
  cInterpreter::GetChar(size > 0 ? data[0] : 0x20);
  delete interpreter;
  return 0;
}
