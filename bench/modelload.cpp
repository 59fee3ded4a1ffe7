// bench-links: qv_scene
// Loading a large binary model: 8 skins of 50,000 vertices over 64 bones, four weights a vertex
// (about 40 MB), from a warm page cache. Ours is a whole LoadModel on the recording device: the
// file read, the checks, the nodes, skins and sub-meshes, the scale and tint, both transforms with
// the first skinning, and the update. The reference is a plain read of the same file into one
// buffer kept from run to run, its pages in place: the limit that no loader passes. Best of five
// runs each, taken in turn; the figures are megabytes of file per second.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ModelBenchSupport.h"
#include "core/cFileSystem.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "scene/cAnimatedObject.h"
#include "scene/cModel.h"
#include "tests/render/RecordingRenderer.h"

namespace {

constexpr int kRounds = 5;
constexpr modelbench::ModelSpec kSpec{64, 8, 50000, 100000, 2};

void Quiet(const char*, const char*) {}

}  // namespace

int main() {
  platform::SetFatalMessageHook(&Quiet);
  namespace fs = std::filesystem;
  const fs::path work = fs::temp_directory_path() / ("qv-bench-modelload-" + std::to_string(platform::CounterNow()));
  fs::create_directories(work / "Data" / "Models");
  const fs::path previous = fs::current_path();
  fs::current_path(work);

  const std::vector<uint8_t> file = modelbench::MakeModel(kSpec, 7u);
  const std::string path = (work / "Data" / "Models" / "bench.z3d").string();
  if (!platform::ReplaceFile(path, file.data(), file.size())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  const double megabytes = static_cast<double>(file.size()) / 1e6;

  cRenderer* renderer = recordingtest::MakeRecordingRenderer(64, 64);
  if (!renderer) return 1;
  auto* files = new cFileSystem;
  files->Init();

  std::vector<uint8_t> kept(file.size());
  auto readInto = [&](uint8_t* buffer) {
    platform::RawFile raw;
    if (!raw.OpenRead(path)) return false;
    return raw.Read(buffer, file.size()) == static_cast<int64_t>(file.size());
  };
  readInto(kept.data());  // the file into the page cache, the buffer's pages in place

  double bestOurs = 1e30, bestReference = 1e30;
  int32_t vertices = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto* object = new cAnimatedObject();
    int64_t start = platform::CounterNow();
    object->LoadModel(1.0f, 0xFFFFFFFFu, "bench");
    const double ours = modelbench::Seconds(platform::CounterNow() - start);
    vertices = 0;
    for (int32_t i = 0; i < object->GetNodeCount(); ++i) {
      if (object->GetNode(i)->GetModelCount() > 0) vertices += object->GetNode(i)->GetModel(0)->GetVertexCount();
    }
    delete object;
    start = platform::CounterNow();
    const bool read = readInto(kept.data());
    const double reference = modelbench::Seconds(platform::CounterNow() - start);
    if (!read) return 1;
    if (ours < bestOurs) bestOurs = ours;
    if (reference < bestReference) bestReference = reference;
  }

  delete files;
  delete renderer;
  fs::current_path(previous);
  fs::remove_all(work);

  const double oursRate = megabytes / bestOurs, referenceRate = megabytes / bestReference;
  std::printf("file %.1f MB, %d skinned vertices; LoadModel %.2f ms, plain read %.2f ms\n", megabytes, vertices,
              1e3 * bestOurs, 1e3 * bestReference);
  std::printf("modelload: ours %.0f MB/s, reference %.0f MB/s, ratio %.2f\n", oursRate, referenceRate,
              oursRate / referenceRate);
  return vertices == kSpec.skins * kSpec.verticesPerSkin ? 0 : 1;
}
