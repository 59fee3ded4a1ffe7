// The GL device drawn into a small window under X and read back: the behaviours the engine's
// drawing relies on, at the device level.
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/platform/PixelTestSupport.h"

using namespace platform;

namespace {

constexpr uint32_t kPosColor = kVertexPosition | kVertexDiffuse;               // 0x042
constexpr uint32_t kPosColorTex = kVertexPosition | kVertexDiffuse | kVertexTex1;  // 0x142
constexpr uint32_t kPosNormalColorTex = kVertexPosition | kVertexNormal | kVertexDiffuse | kVertexTex1;

// The members must stay in the order kPosColorTex implies, position, packed ARGB colour, one
// texture coordinate pair, because the draws hand over this memory with sizeof(V), 24 bytes, as
// the stride.
struct V {
  float x, y, z;
  uint32_t color;
  float u, v;
};
// The lit counterpart of V for kPosNormalColorTex: the normal sits between position and colour,
// which makes the stride 36 bytes.
struct VN {
  float x, y, z, nx, ny, nz;
  uint32_t color;
  float u, v;
};

// Two triangles sharing the diagonal from corner 0 to corner 2. With the corners listed top-left,
// top-right, bottom-right, bottom-left, both wind clockwise on screen, which the culling checks
// count on.
const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};

// Render states carry 32-bit integers, so a float state travels as its bit pattern: 1.0f becomes
// 0x3F800000. An ordinary conversion would turn 0.01f into 0.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Each test starts from the plain state that SetUp leaves, changes the states it examines, draws
// quads in clip space and reads single pixels back. The helpers keep the geometry and texture
// setup identical between tests, so a wrong pixel points at the state under test.
class GpuPixels : public qvtest::GLPixelTest {
 protected:
  void SetUp() override {
    qvtest::GLPixelTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the lines below would go on with a device that may not have been created.
    if (HasFatalFailure()) return;
    // Plain colour drawing: no lighting, no culling, no texture.
    device->SetRenderState(kRsLighting, 0);
    device->SetRenderState(kRsCullMode, kCullNone);
    // Stage 0 hands the vertex colour and alpha through unchanged, so a test that binds no texture
    // sees exactly the colour it passed to Quad.
    device->SetTextureStageState(0, kTssColorOp, kOpSelectArg1);
    device->SetTextureStageState(0, kTssColorArg1, kArgDiffuse);
    device->SetTextureStageState(0, kTssAlphaOp, kOpSelectArg1);
    device->SetTextureStageState(0, kTssAlphaArg1, kArgDiffuse);
    // Opaque black is what the tests expect wherever nothing was drawn, and depth 1.0 is the
    // farthest value.
    device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  }

  // A quad in clip space (y up), corners listed clockwise as seen on screen.
  void Quad(float x0, float y0, float x1, float y1, float z, uint32_t color, float u0 = 0,
            float v0 = 0, float u1 = 1, float v1 = 1) {
    // v0 goes with y1, the upper edge, so the first texture row appears at the top although clip
    // space y runs up.
    V v[4] = {{x0, y1, z, color, u0, v0},
              {x1, y1, z, color, u1, v0},
              {x1, y0, z, color, u1, v1},
              {x0, y0, z, color, u0, v1}};
    device->SetVertexFormat(kPosColorTex);
    // The assertion returns from this helper only. A failed draw marks the test as failed, but the
    // test body carries on to its next line.
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v,
                                             sizeof(V)),
              kOk);
  }
  void FullQuad(float z, uint32_t color) { Quad(-1, -1, 1, 1, z, color); }

  // Returns a texture with one reference that the caller must release, or null when creation
  // fails. It reports with EXPECT because ASSERT needs a void function. The vector must hold w * h
  // texels of 4 bytes, top row first.
  Texture* MakeTexture(int w, int h, const std::vector<uint32_t>& texels, uint32_t usage = kUsageNone,
                       Format format = kFormatArgb32) {
    Texture* t = nullptr;
    EXPECT_EQ(device->CreateTexture(w, h, 1, usage, format, kPoolManaged, &t), kOk);
    if (!t) return nullptr;
    LockedRect r;
    EXPECT_EQ(t->Lock(r, false), kOk);
    // Rows must be tightly packed: a 2-texel ARGB row has a pitch of 8. The copy below still steps
    // by the reported pitch.
    EXPECT_EQ(r.pitch, w * BytesPerPixel(format));
    for (int y = 0; y < h; ++y) std::memcpy(r.bits + y * r.pitch, &texels[y * w], w * 4u);
    t->Unlock();
    return t;
  }

  // Sets the colour side of stage 0 only; alpha keeps coming from the vertex unless a test changes
  // it. Point filtering makes each pixel show one texel unblended, so a test that wants linear
  // filtering must set it after this call.
  void UseTexture(Texture* t, uint32_t op, uint32_t arg1 = kArgTexture, uint32_t arg2 = kArgDiffuse) {
    device->SetTexture(0, t);
    device->SetTextureStageState(0, kTssColorOp, op);
    device->SetTextureStageState(0, kTssColorArg1, arg1);
    device->SetTextureStageState(0, kTssColorArg2, arg2);
    device->SetSamplerState(0, kSampMagFilter, kFilterPoint);
    device->SetSamplerState(0, kSampMinFilter, kFilterPoint);
  }
};

TEST_F(GpuPixels, ClearsFillTheBackBufferAndSurvivePresent) {
  EXPECT_PIXEL_NEAR(Pixel(0, 0), 0xFF000000u, 0);
  EXPECT_PIXEL_NEAR(Pixel(kWidth - 1, kHeight - 1), 0xFF000000u, 0);
  // The last colour has alpha 0x80, so the loop also checks that the alpha byte is stored by the
  // clear and not forced to opaque.
  for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF336699u, 0x80FFFFFFu}) {
    device->Clear(kClearTarget, colour, 1.0f, 0);
    EXPECT_PIXEL_NEAR(Pixel(5, 40), colour, 1);
    EXPECT_EQ(device->Present(), kOk);
    // Read again after Present, at another place, because the contents of the back buffer have to
    // outlive the swap.
    EXPECT_PIXEL_NEAR(Pixel(60, 2), colour, 1);
  }
}

TEST_F(GpuPixels, ClearOfDepthIgnoresTheDepthWriteFlag) {
  device->SetRenderState(kRsZWriteEnable, 0);
  FullQuad(0.2f, 0xFFFF0000);
  device->Clear(kClearZBuffer, 0, 1.0f, 0);  // must reach the depth buffer despite the flag
  device->SetRenderState(kRsZWriteEnable, 1);
  FullQuad(0.5f, 0xFF00FF00);
  EXPECT_PIXEL_NEAR(Pixel(30, 20), 0xFF00FF00u, 2);
}

TEST_F(GpuPixels, AlphaTestDropsFragmentsBelowTheReference) {
  device->SetRenderState(kRsAlphaTestEnable, 1);
  device->SetRenderState(kRsAlphaFunc, kCmpGreaterEqual);
  device->SetRenderState(kRsAlphaRef, 8);
  Quad(-1, -1, 0, 1, 0.5f, 0x04FF0000);  // left: alpha 4, dropped
  Quad(0, -1, 1, 1, 0.5f, 0x0CFF0000);   // right: alpha 12, kept
  EXPECT_PIXEL_NEAR(Pixel(10, 20), 0xFF000000u, 1);
  // The red arrives at full strength although the fragment's alpha is just 12: passing the alpha
  // test does not blend. The alpha byte is masked out of the comparison.
  EXPECT_EQ(Pixel(50, 20) & 0x00FFFFFFu, 0x00FF0000u);
}

TEST_F(GpuPixels, DepthFunctionWriteAndEnable) {
  struct Case {
    const char* name;
    uint32_t zEnable, zWrite;
    float secondZ;
    uint32_t expected;
  } cases[] = {
      {"less-or-equal keeps the nearer", 1, 1, 0.6f, 0xFFFF0000},
      {"less-or-equal passes an equal depth", 1, 1, 0.3f, 0xFF00FF00},
      {"without depth writes the farther draws over", 1, 0, 0.6f, 0xFF00FF00},
      {"depth off draws in order", 0, 1, 0.9f, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->SetRenderState(kRsZEnable, c.zEnable);
    device->SetRenderState(kRsZWriteEnable, c.zWrite);
    // The second quad is compared with the depth the first one left. With writes on that is 0.3,
    // so 0.6 fails and 0.3 passes as equal; with writes off it is still the cleared 1.0, so 0.6
    // passes and green covers red.
    device->SetRenderState(kRsZFunc, kCmpLessEqual);
    FullQuad(0.3f, 0xFFFF0000);
    FullQuad(c.secondZ, 0xFF00FF00);
    EXPECT_PIXEL_NEAR(Pixel(32, 24), c.expected, 2);
  }
}

TEST_F(GpuPixels, StageOperationsCombineTextureDiffuseAndFactor) {
  // The three channels differ, so a swapped channel shows. Modulate gives 0x40 x 0x80 / 255 = 0x20
  // in red, and the x2 and x4 forms double that to 0x40 and 0x80. Blending by a quarter gives 0.25
  // x 0x40 + 0.75 x 0xC0 = 0xA0.
  Texture* t = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFF402010));
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* name;
    uint32_t op, arg1, arg2, diffuse, factor, expected;
  } cases[] = {
      {"modulate", kOpModulate, kArgTexture, kArgDiffuse, 0xFF808080, 0, 0xFF201008},
      {"modulate x2", kOpModulate2x, kArgTexture, kArgDiffuse, 0xFF808080, 0, 0xFF402010},
      {"modulate x4", kOpModulate4x, kArgTexture, kArgDiffuse, 0xFF808080, 0, 0xFF804020},
      {"add", kOpAdd, kArgTexture, kArgDiffuse, 0xFF102030, 0, 0xFF504040},
      {"select the factor", kOpSelectArg1, kArgFactor, kArgDiffuse, 0xFFFFFFFF, 0xFF123456, 0xFF123456},
      // arg1 x factor alpha + arg2 x (1 - factor alpha), alpha 0x40 = a quarter
      {"blend by factor alpha", kOpBlendFactorAlpha, kArgTexture, kArgDiffuse, 0xFFC0C0C0,
       0x40000000, 0xFFA09894},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    // The operation and both arguments are set afresh for every case, so no case depends on what
    // the one before it left in the stage.
    UseTexture(t, c.op, c.arg1, c.arg2);
    device->SetRenderState(kRsTextureFactor, c.factor);
    FullQuad(0.5f, c.diffuse);
    EXPECT_PIXEL_NEAR(Pixel(32, 24), c.expected, 3);
  }
  // A bound texture is also held by the device, so it is unbound first; the release that follows
  // then drops the last reference.
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GpuPixels, TextureFactorReachesEveryActiveStage) {
  Texture* t = MakeTexture(1, 1, {0xFFFFFFFF});
  // Stage 0 yields white x white = white, so whatever darkening appears in the first check comes
  // from stage 1 multiplying by the factor: 0xFF x 0x80 / 255 = 0x80.
  UseTexture(t, kOpModulate, kArgTexture, kArgDiffuse);
  device->SetTexture(1, t);
  device->SetTextureStageState(1, kTssColorOp, kOpModulate);
  device->SetTextureStageState(1, kTssColorArg1, kArgFactor);
  device->SetTextureStageState(1, kTssColorArg2, kArgCurrent);
  device->SetTextureStageState(1, kTssAlphaOp, kOpSelectArg1);
  device->SetTextureStageState(1, kTssAlphaArg1, kArgCurrent);
  // The vertices carry a single coordinate set, so stage 1 is pointed at set 0 as well.
  device->SetTextureStageState(1, kTssTexCoordIndex, 0);
  device->SetRenderState(kRsTextureFactor, 0xFF808080);
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF808080u, 3);
  // Disabling stage 1 disables every later stage too: stage 2 must not act.
  device->SetTextureStageState(1, kTssColorOp, kOpDisable);
  // Stage 2 is fully set up to output the grey factor. If it still ran behind the disabled stage
  // 1, the pixel would be 0x80 grey instead of the white that stage 0 produces.
  device->SetTexture(2, t);
  device->SetTextureStageState(2, kTssColorOp, kOpSelectArg1);
  device->SetTextureStageState(2, kTssColorArg1, kArgFactor);
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFFFFFFFFu, 3);
  for (int s = 0; s < 3; ++s) device->SetTexture(s, nullptr);
  t->Release();
}

TEST_F(GpuPixels, ClampAgainstWrap) {
  // Left texel red, right texel green; the quad spans u 0..2.
  Texture* t = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  UseTexture(t, kOpSelectArg1);
  struct Case {
    uint32_t address;
    uint32_t at56;  // a quarter of the way into the right half: u = 1.25
  } cases[] = {{kAddressWrap, 0xFFFF0000}, {kAddressClamp, 0xFF00FF00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    device->SetSamplerState(0, kSampAddressU, c.address);
    device->SetSamplerState(0, kSampAddressV, c.address);
    // The last four arguments stretch u over 0..2, two texture widths across 64 pixels. Beyond the
    // middle, wrap takes u = 1.25 back to 0.25, the red texel, while clamp holds it at the right
    // edge, the green one.
    Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF, 0, 0, 2, 1);
    EXPECT_PIXEL_NEAR(Pixel(4, 24), 0xFFFF0000u, 2);    // u = 0.125
    EXPECT_PIXEL_NEAR(Pixel(20, 24), 0xFF00FF00u, 2);   // u = 0.625
    EXPECT_PIXEL_NEAR(Pixel(40, 24), c.at56, 2);        // u = 1.25
  }
  // Addressing belongs to the stage: a texture bound after the state was set (and never bound
  // before) is clamped too, and so is the first one when it comes back.
  Texture* other = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  ASSERT_NE(other, nullptr);
  // Clamp was set by the last case above and is not set again here. Had either texture brought its
  // own wrap addressing with it, the pixel at u = 1.25 would be red.
  for (Texture* bound : {other, t}) {
    device->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, bound);
    Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF, 0, 0, 2, 1);
    EXPECT_PIXEL_NEAR(Pixel(40, 24), 0xFF00FF00u, 2);
  }
  device->SetTexture(0, nullptr);
  other->Release();
  t->Release();
}

TEST_F(GpuPixels, OneLevelAndMipmappedTexturesAreDrawnWithAMipFilter) {
  // GL treats a texture with one level as incomplete when the minifying filter asks for mipmaps,
  // unless its level range is limited, and an incomplete texture samples as black. Both kinds must
  // therefore show their colour under the same filters.
  for (uint32_t usage : {uint32_t(kUsageNone), uint32_t(kUsageAutoGenMipmap)}) {
    SCOPED_TRACE(usage);
    device->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    Texture* t = MakeTexture(32, 32, std::vector<uint32_t>(32 * 32, 0xFF2080C0), usage);
    UseTexture(t, kOpSelectArg1);
    // These have to follow UseTexture, which puts point filtering back each time round the loop.
    device->SetSamplerState(0, kSampMinFilter, kFilterLinear);
    device->SetSamplerState(0, kSampMagFilter, kFilterLinear);
    device->SetSamplerState(0, kSampMipFilter, kFilterLinear);
    // The quad covers about 6 x 5 pixels for 32 x 32 texels, a reduction of five or more each way.
    // As the texture is one flat colour, every correct level gives the same result.
    Quad(-0.1f, -0.1f, 0.1f, 0.1f, 0.5f, 0xFFFFFFFF);  // minified: the mip filter is in use
    Quad(-1, -1, -0.5f, -0.5f, 0.5f, 0xFFFFFFFF);
    EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF2080C0u, 3);
    EXPECT_PIXEL_NEAR(Pixel(4, 44), 0xFF2080C0u, 3);
    device->SetTexture(0, nullptr);
    t->Release();
  }
}

TEST_F(GpuPixels, TextureRowsRunDownAndAlphaTexturesCarryNoColour) {
  Texture* t = MakeTexture(1, 2, {0xFFFF0000, 0xFF0000FF});  // first row red, second blue
  UseTexture(t, kOpSelectArg1);
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 4), 0xFFFF0000u, 2);
  EXPECT_PIXEL_NEAR(Pixel(32, 44), 0xFF0000FFu, 2);
  // The stage still binds this texture, so the device's reference keeps it until UseTexture below
  // puts the alpha texture in its place.
  t->Release();

  Texture* a = nullptr;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, kUsageNone, kFormatAlpha8, kPoolManaged, &a), kOk);
  LockedRect r;
  ASSERT_EQ(a->Lock(r, false), kOk);
  // One byte per texel and no row padding, even though the row is narrower than the 4-byte
  // alignment GL assumes by default for uploads.
  EXPECT_EQ(r.pitch, 1);
  r.bits[0] = 0x80;
  a->Unlock();
  // The colour of an alpha-only texture reads as 0, so modulating it with the white vertices gives
  // black. Were it read as 1, the quad would be white and vanish against the white background.
  UseTexture(a, kOpModulate);
  // SetUp takes alpha from the vertices, which are opaque here; the blend needs the texture's 0x80
  // instead.
  device->SetTextureStageState(0, kTssAlphaOp, kOpSelectArg1);
  device->SetTextureStageState(0, kTssAlphaArg1, kArgTexture);
  device->SetRenderState(kRsAlphaBlendEnable, 1);
  device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  device->Clear(kClearTarget, 0xFFFFFFFF, 1.0f, 0);
  FullQuad(0.5f, 0xFFFFFFFF);  // black at half alpha over white
  // Black adds nothing and the white behind keeps 1 - 128/255 of itself, which is 127 = 0x7F. The
  // alpha byte is forced to 0xFF because the blend changes it as well and it is not under test.
  EXPECT_PIXEL_NEAR(Pixel(32, 24) | 0xFF000000u, 0xFF7F7F7Fu, 3);
  device->SetTexture(0, nullptr);
  a->Release();
}

TEST_F(GpuPixels, CameraSpaceNormalsGenerateCoordinates) {
  Texture* t = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});  // u < 0.5 red, above green
  UseTexture(t, kOpSelectArg1);
  // The generated u is the normal's x, 1 or -1. Clamping sends these to the green and the red end;
  // with wrap both would fall on u = 0 and look the same.
  device->SetSamplerState(0, kSampAddressU, kAddressClamp);
  device->SetTextureStageState(0, kTssTexCoordIndex, kTexGenCameraNormal);
  struct Case {
    float nx;
    uint32_t expected;
  } cases[] = {{1, 0xFF00FF00}, {-1, 0xFFFF0000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nx);
    // The vertices' own coordinates are all 0, which would sample red, so a green pixel can only
    // come from coordinates made from the normal.
    VN v[4] = {{-1, 1, 0.5f, c.nx, 0, 0, 0xFFFFFFFF, 0, 0},
               {1, 1, 0.5f, c.nx, 0, 0, 0xFFFFFFFF, 0, 0},
               {1, -1, 0.5f, c.nx, 0, 0, 0xFFFFFFFF, 0, 0},
               {-1, -1, 0.5f, c.nx, 0, 0, 0xFFFFFFFF, 0, 0}};
    device->SetVertexFormat(kPosNormalColorTex);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(VN));
    EXPECT_PIXEL_NEAR(Pixel(32, 24), c.expected, 2);
  }
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GpuPixels, OrthographicOriginIsTheTopLeftCorner) {
  // The interface's projection: width x 1200 units, y down.
  const float w = 1200.0f * kWidth / kHeight;
  // Vectors multiply from the left, so the translation is in the last four values: x = 0 maps to
  // -1 and y = 0 to +1, the top-left corner. Depth 0 lands at 0.5, halfway between the planes.
  const float ortho[16] = {2 / w, 0, 0, 0, 0, -2.0f / 1200, 0, 0, 0, 0, 1.0f / 2000, 0, -1, 1, 0.5f, 1};
  device->SetTransform(kTransformProjection, ortho);
  // With 48 rows this is 25 units per pixel, so the quad of 200 x 100 units covers exactly 8 x 4
  // pixels.
  const float s = 1200.0f / kHeight;  // units per pixel
  V v[4] = {{0, 0, 0, 0xFFFF0000, 0, 0},
            {8 * s, 0, 0, 0xFFFF0000, 0, 0},
            {8 * s, 4 * s, 0, 0xFFFF0000, 0, 0},
            {0, 4 * s, 0, 0xFFFF0000, 0, 0}};
  device->SetVertexFormat(kPosColorTex);
  device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(V));
  // The quad's extreme pixels are tested together with their first neighbours outside, so a shift
  // of one pixel either way is caught. The bottom-left pixel would light up if y were upside down.
  EXPECT_PIXEL_NEAR(Pixel(0, 0), 0xFFFF0000u, 1);
  EXPECT_PIXEL_NEAR(Pixel(7, 3), 0xFFFF0000u, 1);
  EXPECT_PIXEL_NEAR(Pixel(8, 3), 0xFF000000u, 1);
  EXPECT_PIXEL_NEAR(Pixel(7, 4), 0xFF000000u, 1);
  EXPECT_PIXEL_NEAR(Pixel(0, kHeight - 1), 0xFF000000u, 1);
}

TEST_F(GpuPixels, NearAndFarPlanesClip) {
  // The layer's perspective: half-angle pi/8, near 1, far 1000, depth 0..1.
  const float c = 1.0f / std::tan(3.14159265f / 8), aspect = float(kWidth) / kHeight;
  // Clip z is q * (z - 1) and w is z, so depth is 0 at z = 1 and 1 at z = 1000. At 0.5 clip z is
  // negative; at 1001 it is 1001.001, just above w, and the quad is cut away.
  const float q = 1000.0f / 999.0f;
  const float proj[16] = {c / aspect, 0, 0, 0, 0, c, 0, 0, 0, 0, q, 1, 0, 0, -q, 0};
  device->SetTransform(kTransformProjection, proj);
  struct Case {
    float z;
    bool visible;
  } cases[] = {{0.5f, false}, {2.0f, true}, {999.0f, true}, {1001.0f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.z);
    device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    // With the half-side equal to the distance, the projected edges are at c / aspect = 1.81 and c
    // = 2.41, outside the view, so the centre pixel depends on the depth planes alone.
    float e = k.z;  // a square that fills the view at its distance
    V v[4] = {{-e, e, k.z, 0xFF00FF00, 0, 0},
              {e, e, k.z, 0xFF00FF00, 0, 0},
              {e, -e, k.z, 0xFF00FF00, 0, 0},
              {-e, -e, k.z, 0xFF00FF00, 0, 0}};
    device->SetVertexFormat(kPosColorTex);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(V));
    EXPECT_PIXEL_NEAR(Pixel(32, 24), k.visible ? 0xFF00FF00u : 0xFF000000u, 1);
  }
}

TEST_F(GpuPixels, CullingNamesTheWindingSeenOnScreen) {
  struct Case {
    uint32_t cull;
    bool clockwiseDrawn, counterClockwiseDrawn;
  } cases[] = {{kCullNone, true, true},
               {kCullCounterClockwise, true, false},
               {kCullClockwise, false, true}};
  // Both triangles below list their corners clockwise; index order alone reverses the right one. A
  // cull mode names the winding that is thrown away, so kCullCounterClockwise leaves the left
  // triangle.
  const uint16_t clockwise[3] = {0, 1, 2}, counter[3] = {0, 2, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cull);
    device->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
    device->SetRenderState(kRsCullMode, c.cull);
    // Left half: top-left, top-right, bottom-right on screen = clockwise.
    V l[3] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {0, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {0, -1, 0.5f, 0xFFFFFFFF, 0, 0}};
    V r[3] = {{0, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, -1, 0.5f, 0xFFFFFFFF, 0, 0}};
    device->SetVertexFormat(kPosColorTex);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 3, 1, clockwise, kFormatIndex16, l, sizeof(V));
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 3, 1, counter, kFormatIndex16, r, sizeof(V));
    EXPECT_PIXEL_NEAR(Pixel(28, 8), c.clockwiseDrawn ? 0xFFFFFFFFu : 0xFF000000u, 1);
    EXPECT_PIXEL_NEAR(Pixel(60, 8), c.counterClockwiseDrawn ? 0xFFFFFFFFu : 0xFF000000u, 1);
  }
}

TEST_F(GpuPixels, ScissorRectangleCountsRowsFromTheTop) {
  device->SetRenderState(kRsScissorTestEnable, 1);
  // Right and bottom are exclusive: column 23 and row 11 are still drawn, row 12 is not. GL counts
  // scissor rows from the bottom, so an unconverted rectangle would cover rows 36 to 43 and light
  // the pixel at (16, 40).
  device->SetScissorRect(Rect{8, 4, 24, 12});
  FullQuad(0.5f, 0xFF00FF00);
  EXPECT_PIXEL_NEAR(Pixel(8, 4), 0xFF00FF00u, 1);
  EXPECT_PIXEL_NEAR(Pixel(23, 11), 0xFF00FF00u, 1);
  EXPECT_PIXEL_NEAR(Pixel(23, 12), 0xFF000000u, 1);
  EXPECT_PIXEL_NEAR(Pixel(7, 4), 0xFF000000u, 1);
  EXPECT_PIXEL_NEAR(Pixel(16, 40), 0xFF000000u, 1);
  device->SetRenderState(kRsScissorTestEnable, 0);
  FullQuad(0.5f, 0xFF0000FF);
  EXPECT_PIXEL_NEAR(Pixel(16, 40), 0xFF0000FFu, 1);
}

TEST_F(GpuPixels, WireframeDrawsOnlyEdges) {
  device->SetRenderState(kRsFillMode, kFillWireframe);
  Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFFFFFFFF);
  // The quad spans columns 16 to 47 and rows 12 to 35, and its diagonal passes column 40 near row
  // 30, well away from this pixel.
  EXPECT_PIXEL_NEAR(Pixel(40, 18), 0xFF000000u, 1);  // inside, off the diagonal: nothing
  int lit = 0;
  // The edge lies exactly on the border between rows 11 and 12, so rasterization may light either;
  // a column counts if one of them is bright. Requiring 20 of the 32 columns leaves room for
  // differences at the ends.
  for (int x = 0; x < kWidth; ++x) lit += ((Pixel(x, 11) | Pixel(x, 12)) & 0xFF) > 128;  // top edge
  EXPECT_GE(lit, 20);
  device->SetRenderState(kRsFillMode, kFillSolid);
  Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFFFFFFFF);
  // The same pixel fills in solid mode, which shows that the quad covered it and that wireframe
  // had left it empty.
  EXPECT_PIXEL_NEAR(Pixel(40, 18), 0xFFFFFFFFu, 1);
}

TEST_F(GpuPixels, LinearAndExponentialFogOnEyeDistance) {
  const float c = 1.0f / std::tan(3.14159265f / 8), aspect = float(kWidth) / kHeight;
  const float q = 1000.0f / 999.0f;
  const float proj[16] = {c / aspect, 0, 0, 0, 0, c, 0, 0, 0, 0, q, 1, 0, 0, -q, 0};
  device->SetTransform(kTransformProjection, proj);
  device->SetRenderState(kRsFogEnable, 1);
  device->SetRenderState(kRsFogColor, 0xFFFFFFFF);
  // Start, end and density stay set for all cases: the linear mode uses the first two, the
  // exponential mode only the density.
  device->SetRenderState(kRsFogStart, Bits(0.0f));
  device->SetRenderState(kRsFogEnd, Bits(100.0f));
  device->SetRenderState(kRsFogDensity, Bits(0.01f));
  struct Case {
    uint32_t mode;
    // The linear share of fog is z / 100, held at 1 beyond the end: 25 gives 0.25 x 255 = 64. The
    // exponential share is 1 - e^(-0.01 z): 50 gives 0.393 x 255 = 100. Window depth at z = 25 is
    // already 0.96, so fog computed from that would miss these values.
    float z;
    int grey;  // fog's share of white over a black quad
  } cases[] = {{kFogLinear, 25.0f, 64},  {kFogLinear, 50.0f, 128}, {kFogLinear, 75.0f, 191},
               {kFogLinear, 150.0f, 255}, {kFogExp, 50.0f, 100},   {kFogExp, 200.0f, 220}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.z);
    device->SetRenderState(kRsFogTableMode, k.mode);
    device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    float e = k.z;
    V v[4] = {{-e, e, k.z, 0xFF000000, 0, 0},
              {e, e, k.z, 0xFF000000, 0, 0},
              {e, -e, k.z, 0xFF000000, 0, 0},
              {-e, -e, k.z, 0xFF000000, 0, 0}};
    device->SetVertexFormat(kPosColorTex);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(V));
    uint32_t g = static_cast<uint32_t>(k.grey);
    EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF000000u | g << 16 | g << 8 | g, 4);
  }
  device->SetRenderState(kRsFogEnable, 0);
  // The background is white this time, so a black pixel shows both that the quad was drawn and
  // that no white fog was mixed in.
  device->Clear(kClearTarget | kClearZBuffer, 0xFFFFFFFF, 1.0f, 0);
  Quad(-50, -50, 50, 50, 50.0f, 0xFF000000);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF000000u, 1);
}

TEST_F(GpuPixels, DirectionalLightOnALitMaterial) {
  Material m = LightWithWhiteMaterial();
  Light light;
  light.type = kLightDirectional;
  light.diffuse = ColorValue{0.5f, 0.25f, 1.0f, 1};
  light.direction[0] = 0, light.direction[1] = 0, light.direction[2] = 1;  // into the screen
  device->SetLight(0, light);
  device->LightEnable(0, true);
  // A view that moves the camera must not turn a directional light.
  const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1f, 0, 0, 1};
  device->SetTransform(kTransformView, view);
  auto draw = [&](float x0, float x1, float nz) {
    VN v[4] = {{x0, 1, 0.5f, 0, 0, nz, 0xFFFFFFFF, 0, 0},
               {x1, 1, 0.5f, 0, 0, nz, 0xFFFFFFFF, 0, 0},
               {x1, -1, 0.5f, 0, 0, nz, 0xFFFFFFFF, 0, 0},
               {x0, -1, 0.5f, 0, 0, nz, 0xFFFFFFFF, 0, 0}};
    device->SetVertexFormat(kPosNormalColorTex);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(VN));
  };
  // The view adds 0.1 to x, so the two bands meet at the centre of the screen and reach past its
  // sides. A normal of -z points against the light's direction and gets its full colour, 0.5, 0.25
  // and 1 becoming 0x80, 0x40 and 0xFF.
  draw(-1.2f, -0.1f, -1);  // facing the light
  draw(-0.1f, 1.2f, 1);   // facing away
  EXPECT_PIXEL_NEAR(Pixel(10, 24), 0xFF8040FFu, 3);
  EXPECT_PIXEL_NEAR(Pixel(50, 24), 0xFF000000u, 3);
  // Material colours above 1 are not clamped on the way in (the engine scales bytes by 0.05).
  m.diffuse = ColorValue{2, 2, 2, 1};
  device->SetMaterial(m);
  // A diffuse of 2 x 0.25 gives 0.5, or 0x80. A material clamped to 1 on the way in would give
  // 0x40.
  light.diffuse = ColorValue{0.25f, 0.25f, 0.25f, 1};
  device->SetLight(0, light);
  draw(-1.2f, -0.1f, -1);
  EXPECT_PIXEL_NEAR(Pixel(10, 24), 0xFF808080u, 3);
  // Back to 1, so that a normal left over from the lit draws would add 0.25 to the ambient below
  // and give 0x80 instead of 0x40.
  m.diffuse = ColorValue{1, 1, 1, 1};
  // Unlit formats drawn lit get no light (a zero normal), only the ambient.
  device->SetRenderState(kRsAmbient, 0xFF404040);
  m.ambient = ColorValue{1, 1, 1, 1};
  device->SetMaterial(m);
  V v[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
            {1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
            {1, -1, 0.5f, 0xFFFFFFFF, 0, 0},
            {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}};
  device->SetVertexFormat(kPosColor | kVertexTex1);
  device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(V));
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF404040u, 3);
}

TEST_F(GpuPixels, PointLightsSitInWorldSpaceAndFadeWithDistance) {
  LightWithWhiteMaterial();
  // The light hangs 0.25 in front of the centre of a quad of half-side 0.25 (world x -1): every
  // corner sees it at d^2 = 0.1875 under cos = 0.25 / d = 0.577.
  Light light;
  light.type = kLightPoint;
  light.diffuse = ColorValue{1, 1, 1, 1};
  light.position[0] = -1.0f, light.position[1] = 0, light.position[2] = 0.25f;
  light.range = 300;
  light.attenuation0 = 1;
  struct Case {
    float attenuation2;
    uint32_t expected;
  } cases[] = {
      {0.0f, 0xFF939393},  // 0.577
      {4.0f, 0xFF545454},  // 0.577 / (1 + 4 x 0.1875)
  };
  // The centre pixel shows the corners' value because light is computed per vertex and
  // interpolated. Computed at the centre itself, the cosine would be 1 and the first case would be
  // white. The expected bytes are 0.577 x 255 = 0x93 and 0.577 / 1.75 x 255 = 0x54.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attenuation2);
    light.attenuation2 = c.attenuation2;
    device->SetLight(0, light);
    device->LightEnable(0, true);
    // Set after the light: the light must still move with the view at the draw, which brings
    // world x -1 to the left quarter of the screen.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    device->SetTransform(kTransformView, view);
    device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    VN v[4] = {{-1.25f, 0.25f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
               {-0.75f, 0.25f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
               {-0.75f, -0.25f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
               {-1.25f, -0.25f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    device->SetVertexFormat(kPosNormalColorTex);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(VN));
    EXPECT_PIXEL_NEAR(Pixel(16, 24), c.expected, 3);
  }
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  device->SetTransform(kTransformView, identity);
  device->LightEnable(0, false);
}

TEST_F(GpuPixels, SpecularIsAddedAfterTexturing) {
  Texture* black = MakeTexture(1, 1, {0xFF000000});
  ASSERT_NE(black, nullptr);
  UseTexture(black, kOpModulate, kArgTexture, kArgDiffuse);
  Material m = LightWithWhiteMaterial();
  m.specular = ColorValue{1, 1, 1, 1};
  m.power = 1;
  device->SetMaterial(m);
  Light light;
  light.type = kLightDirectional;
  light.diffuse = ColorValue{1, 1, 1, 1};
  light.specular = ColorValue{1, 1, 1, 1};
  light.direction[0] = 0, light.direction[1] = 0, light.direction[2] = 1;
  device->SetLight(0, light);
  device->LightEnable(0, true);
  auto draw = [&] {
    device->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    // Small and central, so that the eye, the light and the normal nearly line up at each corner
    // and the highlight comes close to full strength.
    VN v[4] = {{-0.2f, 0.2f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
               {0.2f, 0.2f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 0},
               {0.2f, -0.2f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 1},
               {-0.2f, -0.2f, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1}};
    device->SetVertexFormat(kPosNormalColorTex);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 4, 2, kQuad, kFormatIndex16, v, sizeof(VN));
    return Pixel(32, 24);
  };
  // The black texture swallows the lit diffuse colour; only a highlight added afterwards shows.
  device->SetRenderState(kRsSpecularEnable, 0);
  EXPECT_PIXEL_NEAR(draw(), 0xFF000000u, 2);
  device->SetRenderState(kRsSpecularEnable, 1);
  const uint32_t lit = draw();
  // A lower bound is enough, as the exact strength depends on the direction to the eye. Equal red
  // and blue show that the highlight is white.
  EXPECT_GT((lit >> 16) & 0xFF, 0xC0u);
  EXPECT_EQ((lit >> 16) & 0xFF, lit & 0xFF);
  device->SetRenderState(kRsSpecularEnable, 0);
  device->LightEnable(0, false);
  device->SetTexture(0, nullptr);
  black->Release();
}

TEST_F(GpuPixels, TargetCopyKeepsTheTopRowFirst) {
  Quad(-1, 0, 1, 1, 0.5f, 0xFFFF0000);   // top half red
  Quad(-1, -1, 1, 0, 0.5f, 0xFF00FF00);  // bottom half green
  Texture* rt = nullptr;
  Texture* sys = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, kUsageRenderTarget, kFormatArgb32, kPoolDefault, &rt), kOk);
  ASSERT_EQ(device->CreateTexture(32, 32, 1, kUsageNone, kFormatArgb32, kPoolSystemMem, &sys), kOk);
  LockedRect none;
  EXPECT_NE(rt->Lock(none, true), kOk);  // render targets have no CPU copy
  Surface* back = device->GetBackBuffer();
  Surface* rtLevel = rt->GetSurfaceLevel(0);
  Surface* sysLevel = sys->GetSurfaceLevel(0);
  // The back buffer is scaled from 64 x 48 into the 32 x 32 target, then copied to the system
  // memory texture, which is the one that can be locked.
  ASSERT_EQ(device->StretchRect(back, nullptr, rtLevel, nullptr, kFilterLinear), kOk);
  ASSERT_EQ(device->GetRenderTargetData(rtLevel, sysLevel), kOk);
  LockedRect r;
  ASSERT_EQ(sys->Lock(r, true), kOk);
  uint32_t first, last;
  // Column 16 of the first row, then of row 31, the last. GL's own bottom-up row order would swap
  // the two colours.
  std::memcpy(&first, r.bits + 16 * 4, 4);
  std::memcpy(&last, r.bits + 31 * r.pitch + 16 * 4, 4);
  sys->Unlock();
  EXPECT_PIXEL_NEAR(first, 0xFFFF0000u, 2);
  EXPECT_PIXEL_NEAR(last, 0xFF00FF00u, 2);

  // Part of the back buffer: its lower half fills the target.
  const Rect lower{0, kHeight / 2, kWidth, kHeight};
  ASSERT_EQ(device->StretchRect(back, &lower, rtLevel, nullptr, kFilterPoint), kOk);
  ASSERT_EQ(device->GetRenderTargetData(rtLevel, sysLevel), kOk);
  ASSERT_EQ(sys->Lock(r, true), kOk);
  std::memcpy(&first, r.bits + 16 * 4, 4);
  sys->Unlock();
  EXPECT_PIXEL_NEAR(first, 0xFF00FF00u, 2);

  // The back buffer read back whole keeps its top row first too.
  Texture* whole = nullptr;
  ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, kUsageNone, kFormatArgb32, kPoolSystemMem, &whole),
            kOk);
  Surface* wholeLevel = whole->GetSurfaceLevel(0);
  ASSERT_EQ(device->GetRenderTargetData(back, wholeLevel), kOk);
  ASSERT_EQ(whole->Lock(r, true), kOk);
  std::memcpy(&first, r.bits + 4 * r.pitch + 16 * 4, 4);
  std::memcpy(&last, r.bits + (kHeight - 4) * r.pitch + 16 * 4, 4);
  whole->Unlock();
  EXPECT_PIXEL_NEAR(first, 0xFFFF0000u, 2);
  EXPECT_PIXEL_NEAR(last, 0xFF00FF00u, 2);
  wholeLevel->Release();
  whole->Release();
  // The target holds only the green half since the partial copy, so the whole picture is copied
  // again before it is drawn as a texture.
  ASSERT_EQ(device->StretchRect(back, nullptr, rtLevel, nullptr, kFilterLinear), kOk);

  // Drawn as a texture, v = 0 (its first row) lands at the top again.
  device->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
  UseTexture(rt, kOpSelectArg1);
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 4), 0xFFFF0000u, 2);
  EXPECT_PIXEL_NEAR(Pixel(32, 44), 0xFF00FF00u, 2);
  // The target must not stay bound for sampling while it is drawn into: GL leaves the result of
  // such a feedback loop undefined.
  device->SetTexture(0, nullptr);

  // Drawn into directly as the target, it keeps the same orientation.
  ASSERT_EQ(device->SetRenderTarget(0, rtLevel), kOk);
  // Setting a target resets the viewport to that target's size, here 32, and going back to the
  // back buffer restores the window's width. Otherwise the quads would cover the wrong area.
  EXPECT_EQ(device->GetViewport().width, 32);
  device->Clear(kClearZBuffer, 0, 1.0f, 0);
  device->SetTexture(0, nullptr);
  UseTexture(nullptr, kOpSelectArg1, kArgDiffuse);
  // Flipping the picture to keep the top row first also reverses the winding GL sees. If culling
  // did not allow for that, both quads would disappear.
  device->SetRenderState(kRsCullMode, kCullCounterClockwise);  // clockwise quads stay visible
  Quad(-1, 0, 1, 1, 0.5f, 0xFF0000FF);
  Quad(-1, -1, 1, 0, 0.5f, 0xFFFFFF00);
  ASSERT_EQ(device->SetRenderTarget(0, back), kOk);
  EXPECT_EQ(device->GetViewport().width, kWidth);
  UseTexture(rt, kOpSelectArg1);
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 4), 0xFF0000FFu, 2);
  EXPECT_PIXEL_NEAR(Pixel(32, 44), 0xFFFFFF00u, 2);
  device->SetTexture(0, nullptr);
  back->Release();
  rtLevel->Release();
  sysLevel->Release();
  rt->Release();
  sys->Release();
}

TEST_F(GpuPixels, TexturesFilledAndReleasedOnAnotherThread) {
  Texture* t = nullptr;
  std::thread job([&] {
    // Inside the lambda a failed assertion leaves only the lambda, so the test checks the pointer
    // again after the join.
    ASSERT_EQ(device->CreateTexture(2, 2, 1, kUsageNone, kFormatArgb32, kPoolManaged, &t), kOk);
    LockedRect r;
    ASSERT_EQ(t->Lock(r, false), kOk);
    // Texels lie in memory as blue, green, red, alpha, so these bytes read back as 0xFF906030.
    // Stepping 4 bytes per texel across both rows relies on a pitch of 8.
    for (int i = 0; i < 4; ++i) std::memcpy(r.bits + 4 * i, "\x30\x60\x90\xFF", 4);
    t->Unlock();
  });
  // The pointer is written by the other thread and has no lock, so it may be read only after the
  // join.
  job.join();
  ASSERT_NE(t, nullptr);
  UseTexture(t, kOpSelectArg1);
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF906030u, 2);
  // A later write is uploaded at the next draw.
  LockedRect r;
  ASSERT_EQ(t->Lock(r, false), kOk);
  for (int i = 0; i < 4; ++i) std::memcpy(r.bits + 4 * i, "\x00\x00\xFF\xFF", 4);
  t->Unlock();
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFFFF0000u, 2);
  // The last reference dropped elsewhere while the device still binds it: the binding keeps it.
  std::thread drop([&] { EXPECT_EQ(t->Release(), 1u); });
  drop.join();
  FullQuad(0.5f, 0xFFFFFFFF);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFFFF0000u, 2);
  device->SetTexture(0, nullptr);  // frees it; its GL texture goes through the queue
  // Another clear and read show that the device still works once the texture is gone.
  device->Clear(kClearTarget, 0xFF000000, 1.0f, 0);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF000000u, 1);
}

}  // namespace
