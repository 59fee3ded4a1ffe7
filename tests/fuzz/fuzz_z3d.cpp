// fuzz-links: qv_scene
// Any bytes as a model's binary form: refused whole or read into a model that loads, animates
// and draws; a model read from it writes a binary form that passes the same check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene/cModelFile.h"
#include "tests/fuzz/FuzzSceneSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  if (size > (1u << 24)) return 0;
  const auto n = static_cast<int32_t>(size);
  const bool sound = cModelFile::CheckBinary(data, n);
  auto* object = new cAnimatedObject();
  if (cModelFile::ReadBinary(*object, data, n) != sound) std::abort();
  if (sound) {
    cArray<uint8_t> image;
    // Renaming siblings of one name may lengthen a name past its field; then nothing is written.
    if (cModelFile::WriteBinary(*object, image) && !cModelFile::CheckBinary(image.items, image.count)) std::abort();
  } else if (object->GetNodeCount() != 0 || object->GetChildCount() != 0) {
    std::abort();
  }
  object->FinishLoad(0.5f, 0xFFFF0000u);
  fuzzscene::Play(*object, 0);
  delete object;
  return 0;
}
