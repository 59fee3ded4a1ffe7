// fuzz-links: qv_scene
// Any bytes as an animation's text form over a fixed three-node model: keys or nothing, never a
// bad read; keys whose binary form passes the check read back from it the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene/FileImage.h"
#include "scene/cAnimationFile.h"
#include "tests/fuzz/FuzzSceneSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  if (size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  if (fileimage::HasLoneLineFeed(data, n)) return 0;
  cAnimatedObject* object = fuzzscene::NewThreeNodeObject();
  if (cAnimationFile::ReadText(*object, 0, true, data, n) > 0) {
    cArray<uint8_t> image;
    if (cAnimationFile::WriteBinary(*object, 0, image) && cAnimationFile::CheckBinary(image.items, image.count, 3)) {
      cAnimatedObject* again = fuzzscene::NewThreeNodeObject();
      if (!cAnimationFile::ReadBinary(*again, 0, true, image.items, image.count)) std::abort();
      for (int32_t i = 0; i < 3; ++i) {
        if (again->GetNode(i)->GetTrack(0)->GetKeyCount() != object->GetNode(i)->GetTrack(0)->GetKeyCount()) std::abort();
      }
      delete again;
    }
  }
  fuzzscene::Play(*object, 0);
  delete object;
  return 0;
}
