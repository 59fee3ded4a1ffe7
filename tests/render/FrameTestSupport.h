// Test helpers for the screen, the renderer and the draw path: a renderer on the recording
// device (or on GL for pixel tests), a quad model, fatal-message capture and sleep counting.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gpu_recording.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cScreen.h"
#include "render/cTexture.h"
#include "scene/cBody.h"
#include "scene/cModel.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/render/RecordingRenderer.h"

namespace frametest {

inline std::vector<std::string>& FatalMessages() {
  static std::vector<std::string> messages;
  return messages;
}
inline void KeepFatal(const char* /*caption*/, const char* text) { FatalMessages().emplace_back(text); }

inline int& Sleeps() {
  static int count = 0;
  return count;
}
inline void CountSleep(uint32_t) { ++Sleeps(); }

// The display lines that contain `text`, in order.
inline std::vector<std::string> LinesWith(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : ConsoleCapture::Lines()) {
    if (line.find(text) != std::string::npos) out.push_back(line);
  }
  return out;
}

// The message part of a display line ("Name[TYPE]: message" -> "message").
inline std::string MessageOf(const std::string& line) {
  const size_t colon = line.find("]: ");
  return colon == std::string::npos ? line : line.substr(colon + 3);
}

// A quad from (x0, y0) to (x1, y1) at depth z, one colour, format 1 (with texture coordinates)
// so that it can carry a texture. Two triangles, wound clockwise on a y-down screen when
// clockwise is set.
class QuadModel : public cModel {
 public:
  QuadModel(float x0, float y0, float x1, float y1, float z, ARGB colour, bool clockwise = true)
      : x0_(x0), y0_(y0), x1_(x1), y1_(y1), z_(z), clockwise_(clockwise) {
    color = colour;
    dirty = 1;
  }
  void Build() override {
    vertexFormat = 1;
    if (vertexCapacity < 4 * 24) ReserveVertices(4);
    SetVertexCount(4, true);
    struct V {
      float x, y, z;
      uint32_t c;
      float u, v;
    };
    V* v = reinterpret_cast<V*>(vertexData);
    v[0] = {x0_, y0_, z_, color, 0, 0};
    v[1] = {x1_, y0_, z_, color, 1, 0};
    v[2] = {x1_, y1_, z_, color, 1, 1};
    v[3] = {x0_, y1_, z_, color, 0, 1};
    SetIndexCount(0, 6, true);
    uint16_t* i = reinterpret_cast<uint16_t*>(GetIndexData(0));
    const uint16_t cw[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t ccw[6] = {0, 2, 1, 0, 3, 2};
    for (int k = 0; k < 6; ++k) i[k] = clockwise_ ? cw[k] : ccw[k];
    dirty = 0;
  }

 private:
  float x0_, y0_, x1_, y1_, z_;
  bool clockwise_;
};

// A renderer on the recording device with a headless desktop. Each test gets a fresh one.
class RecordingRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recordingtest::UseHeadlessDesktop(true);
    FatalMessages().clear();
    platform::SetFatalMessageHook(&KeepFatal);
    Sleeps() = 0;
    cRenderer::SetSleepFunction(&CountSleep);
    SetDisplaySettings(cDisplaySettings{});
    config.desktop = {1920, 1080, 60, platform::kFormatXrgb32};
  }

  void TearDown() override {
    delete renderer;
    renderer = nullptr;
    platform::SetFatalMessageHook(nullptr);
    cRenderer::SetSleepFunction(nullptr);
  }

  // Constructs the renderer and its driver from `config`; Init is the test's.
  void MakeRenderer() {
    renderer = new cRenderer();
    gpu = platform::CreateRecordingGpu(config);
    renderer->InitDirect3D(gpu);
  }
  // A windowed 960 x 600 renderer with a device, records cleared.
  void MakeReadyRenderer(int w = 960, int h = 600, bool windowed = true) {
    MakeRenderer();
    renderer->Init("Quillaven", w, h, windowed);
    ASSERT_TRUE(renderer->IsDeviceReady());
    device = gpu->LastDevice();
    ASSERT_NE(device, nullptr);
    device->ClearRecords();
  }

  std::vector<platform::Record> RecordsOf(platform::RecOp op) const {
    std::vector<platform::Record> out;
    for (const platform::Record& r : device->Records())
      if (r.op == op) out.push_back(r);
    return out;
  }

  ConsoleCapture capture;
  platform::RecordingGpuConfig config;
  cRenderer* renderer = nullptr;
  platform::RecordingGpu* gpu = nullptr;  // owned by the renderer
  platform::RecordingDevice* device = nullptr;
};

}  // namespace frametest
