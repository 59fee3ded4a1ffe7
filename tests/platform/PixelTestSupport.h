// Pixel tests against the GL device under an X server (Xvfb in ./test.sh).
//
//   #include "tests/platform/PixelTestSupport.h"
//   class MyTest : public qvtest::GLPixelTest {};        // a 64 x 48 window with a GL device
//   TEST_F(MyTest, ...) { device->Clear(...); ...; EXPECT_PIXEL_NEAR(Pixel(3, 4), 0xFFFF0000, 3); }
//
// Code that makes its own window and device (the renderer's screen) calls
// qvtest::RequireDisplay() first and reads pixels with qvtest::ReadPixel(device, x, y).
// Without a display these tests FAIL: a device test must never pass by not running.
// Pixels are ARGB, (0, 0) the top-left corner of the back buffer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "platform/gpu.h"
#include "platform/window.h"

namespace qvtest {

// Fails the current test (fatally, from the calling function) without a usable display.
inline ::testing::AssertionResult DisplayAvailable() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    return ::testing::AssertionFailure() << "no DISPLAY: pixel tests need an X server (./test.sh starts Xvfb)";
  platform::SetHeadlessVideo(false);
  if (!platform::InitVideo())
    return ::testing::AssertionFailure() << "cannot open the display " << display;
  return ::testing::AssertionSuccess();
}
#define QV_REQUIRE_DISPLAY() ASSERT_TRUE(::qvtest::DisplayAvailable())

inline uint32_t ReadPixel(platform::Device* device, int x, int y) {
  uint32_t p = 0;
  if (!device || !device->ReadBackBuffer(x, y, 1, 1, &p)) return 0xDEADBEEFu;
  return p;
}

// Every channel of a within tol of b.
inline ::testing::AssertionResult PixelNear(const char* aExpr, const char* bExpr, const char*,
                                            uint32_t a, uint32_t b, int tol) {
  for (int shift = 0; shift < 32; shift += 8) {
    int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tol) {
      char text[128];
      std::snprintf(text, sizeof text, "%s is %08X, expected %s = %08X (within %d per channel)", aExpr,
                    a, bExpr, b, tol);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}
#define EXPECT_PIXEL_NEAR(actual, expected, tol) \
  EXPECT_PRED_FORMAT3(::qvtest::PixelNear, actual, expected, tol)

// A small window with a GL device, made fresh for every test.
class GLPixelTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64, kHeight = 48;

  void SetUp() override {
    QV_REQUIRE_DISPLAY();
    platform::WindowDesc desc;
    desc.x = 10;
    desc.y = 10;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.visible = true;
    window = platform::Window::Create(desc);
    ASSERT_NE(window, nullptr) << "cannot create a window";
    gpu = platform::CreateGpu(platform::GpuBackend::OpenGL);
    ASSERT_NE(gpu, nullptr) << "the GL backend does not start";
    platform::PresentParams params;
    params.backBufferFormat = platform::kFormatArgb32;
    params.backBufferWidth = kWidth;
    params.backBufferHeight = kHeight;
    ASSERT_EQ(gpu->CreateDevice(window, platform::kVertexProcessingHardware, params, &device),
              platform::kOk);
    ASSERT_NE(device, nullptr);
  }

  void TearDown() override {
    if (device) device->Release();
    if (gpu) gpu->Release();
    delete window;
  }

  uint32_t Pixel(int x, int y) { return ReadPixel(device, x, y); }

  // Lighting on, no ambient light, and a white diffuse material that vertex colours do not feed;
  // answers the material so that a test can vary it.
  platform::Material LightWithWhiteMaterial() {
    device->SetRenderState(platform::kRsLighting, 1);
    device->SetRenderState(platform::kRsAmbient, 0);
    device->SetRenderState(platform::kRsColorVertex, 0);
    platform::Material m;
    m.diffuse = platform::ColorValue{1, 1, 1, 1};
    device->SetMaterial(m);
    return m;
  }

  platform::Window* window = nullptr;
  platform::Gpu* gpu = nullptr;
  platform::Device* device = nullptr;
};

}  // namespace qvtest
