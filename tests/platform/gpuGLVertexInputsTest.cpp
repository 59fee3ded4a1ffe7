// The GL device's vertex inputs when a format lacks an element: the colour drawn is opaque white
// and the normal zero, whatever the draws before it carried.
#include "tests/platform/PixelTestSupport.h"

using namespace platform;

namespace {

// P, PC and PNC match the three vertex formats Band chooses from, and the size of each is the
// stride of its draw.
struct P {
  float x, y, z;
};
struct PC {
  float x, y, z;
  uint32_t color;
};
struct PNC {
  float x, y, z, nx, ny, nz;
  uint32_t color;
};

const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};

// Both tests draw four side-by-side bands that alternate between formats with and without an
// element, then read the middle of each band. A value leaking from one draw into the next shows as
// the neighbour's colour or light.
class GpuVertexInputs : public qvtest::GLPixelTest {
 protected:
  void SetUp() override {
    qvtest::GLPixelTest::SetUp();
    if (HasFatalFailure()) return;
    device->SetRenderState(kRsCullMode, kCullNone);
    device->SetTextureStageState(0, kTssColorOp, kOpSelectArg1);
    device->SetTextureStageState(0, kTssColorArg1, kArgDiffuse);
    device->SetTextureStageState(0, kTssAlphaOp, kOpSelectArg1);
    device->SetTextureStageState(0, kTssAlphaArg1, kArgDiffuse);
    device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  }

  // A band of clip space from x0 to x1, full height, in one of three formats.
  void Band(float x0, float x1, bool colour, bool normal, uint32_t argb = 0xFFFF0000u) {
    if (normal) {
      PNC v[4] = {{x0, 1, 0.5f, 0, 0, -1, argb}, {x1, 1, 0.5f, 0, 0, -1, argb},
                  {x1, -1, 0.5f, 0, 0, -1, argb}, {x0, -1, 0.5f, 0, 0, -1, argb}};
      device->SetVertexFormat(kVertexPosition | kVertexNormal | kVertexDiffuse);
      ASSERT_EQ(device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v,
                                               sizeof(PNC)),
                kOk);
    } else if (colour) {
      PC v[4] = {{x0, 1, 0.5f, argb}, {x1, 1, 0.5f, argb}, {x1, -1, 0.5f, argb}, {x0, -1, 0.5f, argb}};
      device->SetVertexFormat(kVertexPosition | kVertexDiffuse);
      ASSERT_EQ(device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v,
                                               sizeof(PC)),
                kOk);
    } else {
      P v[4] = {{x0, 1, 0.5f}, {x1, 1, 0.5f}, {x1, -1, 0.5f}, {x0, -1, 0.5f}};
      device->SetVertexFormat(kVertexPosition);
      ASSERT_EQ(device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v,
                                               sizeof(P)),
                kOk);
    }
  }
};

// Columns 0-15, 16-31, 32-47 and 48-63 of the 64-pixel window.
TEST_F(GpuVertexInputs, MissingColourIsWhiteBetweenColouredDraws) {
  // With lighting off the pixel is the vertex colour itself; SetUp leaves this state to the test.
  device->SetRenderState(kRsLighting, 0);
  Band(-1.0f, -0.5f, true, false);
  Band(-0.5f, 0.0f, false, false);
  Band(-0.5f, 0.0f, false, false);  // drawn again with nothing in between
  // Green instead of red, so the last band would reveal a colour kept from this draw, just as the
  // second would reveal red.
  Band(0.0f, 0.5f, true, false, 0xFF00FF00u);
  Band(0.5f, 1.0f, false, false);
  EXPECT_PIXEL_NEAR(Pixel(8, 24), 0xFFFF0000u, 1);
  EXPECT_PIXEL_NEAR(Pixel(24, 24), 0xFFFFFFFFu, 1);
  EXPECT_PIXEL_NEAR(Pixel(40, 24), 0xFF00FF00u, 1);
  EXPECT_PIXEL_NEAR(Pixel(56, 24), 0xFFFFFFFFu, 1);
}

TEST_F(GpuVertexInputs, MissingNormalGetsNoLightAfterLitDraws) {
  LightWithWhiteMaterial();
  Light light;
  light.type = kLightDirectional;
  light.diffuse = ColorValue{1, 1, 1, 1};
  light.direction[0] = 0, light.direction[1] = 0, light.direction[2] = 1;
  device->SetLight(0, light);
  device->LightEnable(0, true);
  Band(-1.0f, -0.5f, true, true);
  // A zero normal makes the light's cosine 0 and the band black. The normal of the band before,
  // (0, 0, -1), faces the light and would turn it white.
  Band(-0.5f, 0.0f, true, false);
  Band(0.0f, 0.5f, true, true);
  Band(0.5f, 1.0f, true, false);
  // The bands are passed in red, yet the lit ones are white: under lighting the colour comes from
  // the white material, not from the vertices.
  EXPECT_PIXEL_NEAR(Pixel(8, 24), 0xFFFFFFFFu, 3);
  EXPECT_PIXEL_NEAR(Pixel(24, 24), 0xFF000000u, 3);
  EXPECT_PIXEL_NEAR(Pixel(40, 24), 0xFFFFFFFFu, 3);
  EXPECT_PIXEL_NEAR(Pixel(56, 24), 0xFF000000u, 3);
}

}  // namespace
