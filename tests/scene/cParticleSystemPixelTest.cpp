// Particle systems drawn by the renderer on the GL device under an X server: quads turned to face
// a camera that looks along +x, the whole texture on one system and atlas cells on another.
#include "tests/platform/PixelTestSupport.h"
#include "tests/render/FrameTestSupport.h"

#include "scene/cParticleSystem.h"

namespace {

constexpr uint32_t kClear = 0xFF303030u;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu;

class ParticlePixelTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64, kHeight = 48;

  void SetUp() override {
    QV_REQUIRE_DISPLAY();
    SetDisplaySettings(cDisplaySettings{});
    renderer = new cRenderer();
    platform::Gpu* gpu = platform::CreateGpu(platform::GpuBackend::OpenGL);
    ASSERT_NE(gpu, nullptr) << "the GL backend does not start";
    renderer->InitDirect3D(gpu);
    renderer->Init("Quillaven", kWidth, kHeight, true);
    ASSERT_TRUE(renderer->IsDeviceReady()) << "no GL device";
    manager = renderer->GetResourceManager();
  }

  void TearDown() override {
    if (layer) {
      while (layer->GetObjectCount() > 0) {
        cBody* body = layer->GetObject(0);
        layer->RemoveObject(body);
        delete body;  // and its particle system
      }
    }
    delete renderer;
    delete layer;
  }

  // 16 x 16 texels: red, green, blue and white quarters (top-left, top-right, bottom-left,
  // bottom-right), so that linear filtering leaves each quarter's middle its pure colour.
  cTexture* Quadrants() {
    cTexture* t = manager->CreateTexture("px/quadrants", 16, 16, cTexture::kFormatArgb32,
                                         cTexture::kKindNormal, false);
    if (!t) return nullptr;
    t->PrepareForRendering();
    cTextureSurface* s = t->Lock(false);
    if (!s) return nullptr;
    for (int y = 0; y < 16; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(s->bits + y * s->pitch);
      for (int x = 0; x < 16; ++x) row[x] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
    }
    t->Unlock();
    return t;
  }

  cpsDynamic* System(cTexture* texture) {
    auto* system = new cpsDynamic();
    system->Resize(4);
    system->SetMaterialName(0, "SYSTEM/yblendednormal");
    system->SetTexture(0, texture, 0);
    system->SetBasisFromMatrix(layer->GetView());
    layer->AddModel(system);
    return system;
  }

  // At 10 units in front of the camera: y to the right, z up.
  static void Add(cpsDynamic* system, float right, float up, float size, uint8_t frame) {
    cParticle p = system->GetTemplate();
    p.position = cVector3(10, right, up);
    p.width = p.height = size;
    p.frame = frame;
    system->Spawn(p, system->GetDynamicsTemplate());
  }

  uint32_t Pixel(int x, int y) { return qvtest::ReadPixel(GetDevice(), x, y); }

  cRenderer* renderer = nullptr;
  cResourceManager* manager = nullptr;
  cLayer* layer = nullptr;
};

TEST_F(ParticlePixelTest, QuadsFaceTheCameraTheRightWayRoundAndAtlasParticlesShowTheirCells) {
  cTexture* texture = Quadrants();
  ASSERT_NE(texture, nullptr);
  layer = new cLayer();
  layer->SetClearColor(kClear);
  layer->EnableObjectUpdates(true);
  // The camera looks along world +x with world +y to its right and world +z up.
  cMatrix4& view = layer->GetView();
  view.SetRow(0, cVector3(0, 0, 1));
  view.SetRow(1, cVector3(1, 0, 0));
  view.SetRow(2, cVector3(0, 1, 0));
  renderer->AddLayer(layer);

  cpsDynamic* whole = System(texture);
  whole->SetFrame(-1);
  Add(whole, -3.0f, 0.0f, 4.0f, cParticle::kSystemFrame);
  cpsDynamic* atlas = System(texture);
  atlas->SetFramesPerRow(2);
  Add(atlas, 1.5f, 0.0f, 2.0f, 1);
  Add(atlas, 4.0f, 0.0f, 2.0f, 3);

  // The layer sets its projection before its update refreshes it from the screen: the second
  // frame is the first drawn with the screen's own.
  renderer->RenderFrame(0.02f);
  renderer->RenderFrame(0.02f);
  ASSERT_EQ(whole->GetLiveCount(), 1);
  ASSERT_EQ(atlas->GetLiveCount(), 2);
  // 64 x 48 pixels at a vertical half angle of pi / 8: 5.8 pixels per unit at 10 units away,
  // the view's centre at (32, 24). The whole texture spans pixels 3 to 26 across, 12 to 36 down.
  EXPECT_PIXEL_NEAR(Pixel(9, 18), kRed, 6);
  EXPECT_PIXEL_NEAR(Pixel(20, 18), kGreen, 6);
  EXPECT_PIXEL_NEAR(Pixel(9, 30), kBlue, 6);
  EXPECT_PIXEL_NEAR(Pixel(20, 30), kWhite, 6);
  // Frame 1 is the top-right cell, frame 3 the bottom-right one.
  EXPECT_PIXEL_NEAR(Pixel(41, 24), kGreen, 6);
  EXPECT_PIXEL_NEAR(Pixel(55, 24), kWhite, 6);
  // Just outside the quads.
  EXPECT_PIXEL_NEAR(Pixel(14, 9), kClear, 3);
  EXPECT_PIXEL_NEAR(Pixel(28, 24), kClear, 3);
  EXPECT_PIXEL_NEAR(Pixel(33, 24), kClear, 3);
  EXPECT_PIXEL_NEAR(Pixel(41, 16), kClear, 3);
}

}  // namespace
