// fuzz-links: qv_render
// Texture files from the data folder: any bytes give a texture or a refusal, never a bad read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/dialog.h"
#include "platform/gpu_recording.h"
#include "render/cTexture.h"

namespace {

void Quiet(const char*, const char*) {}

// Textures are created on a recording device with a small side limit, so that the largest
// accepted file stays cheap to copy.
platform::Device* Device() {
  static platform::Device* device = [] {
    platform::SetFatalMessageHook(&Quiet);
    platform::RecordingGpuConfig config;
    config.caps.maxTextureWidth = 256;
    config.caps.maxTextureHeight = 256;
    platform::RecordingGpu* gpu = platform::CreateRecordingGpu(config);
    platform::PresentParams params;
    params.backBufferWidth = 16;
    params.backBufferHeight = 16;
    platform::Device* d = new platform::RecordingDevice(gpu, params, config.caps);
    cTexture::SetDevice(d, 256);
    return d;
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Device();
  cZtxHeader header;
  const bool valid = cTexture::ParseFileHeader(data, size, cTexture::GetMaxTextureSize(), header);
  if (valid && static_cast<uint64_t>(header.width) * header.height * 4 + 16 > size) std::abort();
  // The same bytes as a drawn texture and as a temporary one that keeps only its channel maps.
  for (int kind : {cTexture::kKindNormal, cTexture::kKindTemporary}) {
    cTexture t;
    const bool loaded = t.LoadFromMemory("fuzz", data, size, kind, true);
    if (loaded != valid) std::abort();
    if (loaded) {
      t.ClearChannel(cTexture::kChannelColor, 0.5f);
      t.UpdateFromChannels();
      (void)t.GetMaxU();
    }
  }
  return 0;
}
