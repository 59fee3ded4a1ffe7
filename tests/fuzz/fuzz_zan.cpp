// fuzz-links: qv_scene
// Any bytes as an animation's binary form over a fixed three-node model: refused whole, or keys
// that play, blend and draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene/cAnimationFile.h"
#include "tests/fuzz/FuzzSceneSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  if (size > (1u << 24)) return 0;
  const auto n = static_cast<int32_t>(size);
  cAnimatedObject* object = fuzzscene::NewThreeNodeObject();
  const bool sound = cAnimationFile::CheckBinary(data, n, object->GetNodeCount());
  if (cAnimationFile::ReadBinary(*object, 1, false, data, n) != sound) std::abort();
  if (!sound) {
    for (int32_t i = 0; i < 3; ++i) {
      if (object->GetNode(i)->HasTrack(1)) std::abort();
    }
  }
  fuzzscene::Play(*object, 1);
  delete object;
  return 0;
}
