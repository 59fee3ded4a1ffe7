// fuzz-links: qv_scene
// Any bytes as a model's text form: a model or a refusal, never a bad read or write. A model
// whose binary form passes the check must read back from it with the same nodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene/FileImage.h"
#include "scene/cModelFile.h"
#include "tests/fuzz/FuzzSceneSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  if (size > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(size);
  if (fileimage::HasLoneLineFeed(data, n)) return 0;
  auto* object = new cAnimatedObject();
  if (cModelFile::ReadText(*object, data, n)) {
    cArray<uint8_t> image;
    if (cModelFile::WriteBinary(*object, image) && cModelFile::CheckBinary(image.items, image.count)) {
      auto* again = new cAnimatedObject();
      if (!cModelFile::ReadBinary(*again, image.items, image.count) ||
          again->GetNodeCount() != object->GetNodeCount()) {
        std::abort();
      }
      again->FinishLoad(1.0f, 0xFFFFFFFFu);
      delete again;
    }
  }
  object->FinishLoad(2.0f, 0xFF00FF00u);
  object->Update(0.01f, 0.02f);
  object->Transform(cMatrix4(), true);
  delete object;
  return 0;
}
