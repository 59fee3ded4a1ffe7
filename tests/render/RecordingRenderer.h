// A renderer on the recording device with a headless desktop, for programs outside the unit tests
// (fuzz targets, benchmarks) that need device buffers and the built-in materials but no display.
#pragma once
#include "platform/gpu_recording.h"
#include "platform/window.h"
#include "render/cRenderer.h"

namespace recordingtest {

// A windowed renderer of width x height, initialised; null when its device could not be made.
inline cRenderer* MakeRecordingRenderer(int width, int height) {
  platform::SetHeadlessVideo(true);
  platform::ScreenMetrics metrics;
  metrics.maxClientWidth = 1920;
  metrics.maxClientHeight = 1017;
  metrics.frameWidth = 4;
  metrics.frameHeight = 4;
  metrics.captionHeight = 23;
  platform::SetHeadlessDesktop(metrics, {1920, 1080, 60}, {{1920, 1080, 60}});
  SetDisplaySettings(cDisplaySettings{});
  platform::RecordingGpuConfig config;
  config.desktop = {1920, 1080, 60, platform::kFormatXrgb32};
  cRenderer* renderer = new cRenderer();
  renderer->InitDirect3D(platform::CreateRecordingGpu(config));
  renderer->Init("Quillaven", width, height, true);
  if (!renderer->IsDeviceReady()) {
    delete renderer;
    return nullptr;
  }
  return renderer;
}

}  // namespace recordingtest
