// A renderer on the recording device with a headless desktop, for the unit tests and for
// programs outside them (fuzz targets, benchmarks) that need device buffers and the built-in
// materials but no display; and the engine's services around one, for test environments. No test
// framework here: the benchmarks include it too.
#pragma once
#include <memory>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/gpu_recording.h"
#include "platform/window.h"
#include "render/cRenderer.h"
#include "tests/core/ScriptTestSupport.h"

namespace recordingtest {

// Headless video on a 1920 x 1080 desktop at 60 Hz with a 1920 x 1017 work area; framed, its
// windows have a 4-pixel border and a 23-pixel caption, else none.
inline void UseHeadlessDesktop(bool framed = false) {
  platform::SetHeadlessVideo(true);
  platform::ScreenMetrics metrics;
  metrics.maxClientWidth = 1920;
  metrics.maxClientHeight = 1017;
  if (framed) {
    metrics.frameWidth = 4;
    metrics.frameHeight = 4;
    metrics.captionHeight = 23;
  }
  platform::SetHeadlessDesktop(metrics, {1920, 1080, 60}, {{1920, 1080, 60}});
}

// A renderer on a recording device of that desktop, initialised windowed at width x height under
// the display settings in force; the device may still have failed (IsDeviceReady tells).
inline cRenderer* StartRecordingRenderer(int width = 960, int height = 600) {
  platform::RecordingGpuConfig config;
  config.desktop = {1920, 1080, 60, platform::kFormatXrgb32};
  auto* renderer = new cRenderer();
  renderer->InitDirect3D(platform::CreateRecordingGpu(config));
  renderer->Init("Quillaven", width, height, true);
  return renderer;
}

// A windowed renderer of width x height on the framed desktop with the default display settings,
// initialised; null when its device could not be made.
inline cRenderer* MakeRecordingRenderer(int width, int height) {
  UseHeadlessDesktop(true);
  SetDisplaySettings(cDisplaySettings{});
  cRenderer* renderer = StartRecordingRenderer(width, height);
  if (!renderer->IsDeviceReady()) {
    delete renderer;
    return nullptr;
  }
  return renderer;
}

// The engine's services of a test environment: a log capture and a working folder from the start,
// then (once the environment has written its data there) the file system, the interpreter, a
// renderer on the recording device and a sound manager on a silent device. They go in reverse;
// then the display settings, the fatal-message hook and the tick count are the machine's again.
class EngineServices {
 public:
  EngineServices() = default;
  ~EngineServices() {
    sound.reset();
    delete renderer;
    interpreter.reset();
    files.reset();
    SetDisplaySettings(cDisplaySettings{});
    platform::SetFatalMessageHook(nullptr);
    platform::UnfixTickCount();
  }
  EngineServices(const EngineServices&) = delete;
  EngineServices& operator=(const EngineServices&) = delete;

  // Fatal boxes stay quiet (a missing picture must not stop a test); the renderer is windowed at
  // width x height on the unframed desktop, under the display settings in force.
  void StartServices(int width = 960, int height = 600) {
    platform::SetFatalMessageHook([](const char*, const char*) {});
    files = std::make_unique<cFileSystem>();
    interpreter = std::make_unique<cInterpreter>();
    UseHeadlessDesktop();
    renderer = StartRecordingRenderer(width, height);
    sound = std::make_unique<cSoundManager>(platform::OpenSilentAudioDevice());
  }

  scripttest::LogCapture log;
  scripttest::TempWorkFolder folder;
  std::unique_ptr<cFileSystem> files;
  std::unique_ptr<cInterpreter> interpreter;
  cRenderer* renderer = nullptr;
  std::unique_ptr<cSoundManager> sound;
};

}  // namespace recordingtest
