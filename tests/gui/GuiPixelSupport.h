// The toolkit's pixel tests: the renderer on the GL backend with the root interface over it.
#pragma once
#include <gtest/gtest.h>

#include "gui/cInterface.h"
#include "platform/gpu.h"
#include "render/cRenderer.h"

namespace guitest {

// The renderer on the GL backend in a w x h window with no pointer in the pictures, its virtual
// width checked, and the root interface over it with its start-up fade done. A failed check fails
// the test fatally: the caller asks HasFatalFailure() before going on.
inline void StartGlScreen(int w, int h, int virtualWidth, cRenderer*& renderer, cInterface*& root) {
  cDisplaySettings settings;
  settings.customCursors = false;
  SetDisplaySettings(settings);
  renderer = new cRenderer();
  platform::Gpu* gpu = platform::CreateGpu(platform::GpuBackend::OpenGL);
  ASSERT_NE(gpu, nullptr) << "the GL backend does not start";
  renderer->InitDirect3D(gpu);
  renderer->Init("Quillaven", w, h, true);
  ASSERT_TRUE(renderer->IsDeviceReady()) << "no GL device";
  ASSERT_EQ(renderer->GetVirtualWidth(), virtualWidth);
  root = new cInterface();
  root->Init();
  root->GetTopFader()->FadeOut(0.0f);
}

}  // namespace guitest
