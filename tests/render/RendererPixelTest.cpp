// Whole frames through the renderer on the GL device under an X server: layer order and clears,
// the two material passes, two-sided materials and hierarchy layers, and a layer's copy into its
// target texture. Pixels are read back from the device's back buffer after the frame.
#include "tests/platform/PixelTestSupport.h"
#include "tests/render/FrameTestSupport.h"

using frametest::QuadModel;

namespace {

class RendererPixelTest : public ::testing::Test {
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
    ASSERT_EQ(renderer->GetScreenWidth(), kWidth);
    manager = renderer->GetResourceManager();
    virtualWidth = static_cast<float>(renderer->GetVirtualWidth());
  }

  void TearDown() override {
    for (cLayer* layer : layers) {
      while (layer->GetObjectCount() > 0) {
        cBody* body = layer->GetObject(0);
        layer->RemoveObject(body);
        delete body;
      }
    }
    delete renderer;  // before the layers: it only holds pointers to them
    for (cLayer* layer : layers) delete layer;
  }

  // An interface-unit layer (width virtualWidth x 1200, y down) that updates its objects.
  cLayer* Layer(int key, ARGB clear) {
    cLayer* layer = new cLayer();
    layer->SetKey(key);
    layer->SetClearColor(clear);
    layer->SetOrthographic(virtualWidth);
    layer->EnableObjectUpdates(true);
    layers.push_back(layer);
    renderer->AddLayer(layer);
    return layer;
  }

  cMaterial* Material(const char* name) {
    cMaterial* m = manager->CreateMaterial(name);
    EXPECT_NE(m, nullptr) << name;
    return m;
  }

  // A quad given in fractions of the screen.
  QuadModel* Quad(cLayer* layer, cMaterial* m, float fx0, float fy0, float fx1, float fy1, float z,
                  ARGB colour, bool clockwise = true) {
    auto* q = new QuadModel(fx0 * virtualWidth, fy0 * 1200, fx1 * virtualWidth, fy1 * 1200, z,
                            colour, clockwise);
    q->SetMaterial(0, m);
    layer->AddModel(q);
    return q;
  }

  uint32_t Pixel(int x, int y) { return qvtest::ReadPixel(GetDevice(), x, y); }

  cRenderer* renderer = nullptr;
  cResourceManager* manager = nullptr;
  float virtualWidth = 0;
  std::vector<cLayer*> layers;
};

TEST_F(RendererPixelTest, AnEmptyFrameIsBlack) {
  renderer->RenderFrame(0.02f);
  EXPECT_PIXEL_NEAR(Pixel(0, 0), 0xFF000000u, 2);
  EXPECT_PIXEL_NEAR(Pixel(kWidth / 2, kHeight / 2), 0xFF000000u, 2);
  EXPECT_PIXEL_NEAR(Pixel(kWidth - 1, kHeight - 1), 0xFF000000u, 2);
}

TEST_F(RendererPixelTest, LayersDrawInKeyOrderAndAClearColourOfZeroKeepsWhatIsBelow) {
  cMaterial* m = Material("px/plain");
  // Added out of order: blue (key 5) is cleared over by red (key 10); the green quad's layer
  // (key 20) clears only depth, so red stays beside it.
  cLayer* top = Layer(20, 0);
  Layer(10, 0xFFFF0000u);
  Layer(5, 0xFF0000FFu);
  Quad(top, m, 0, 0, 0.5f, 1, 0, 0xFF00FF00u);
  renderer->RenderFrame(0.02f);
  EXPECT_PIXEL_NEAR(Pixel(8, 24), 0xFF00FF00u, 3);
  EXPECT_PIXEL_NEAR(Pixel(56, 24), 0xFFFF0000u, 3);
  // Depth is cleared per layer: a later layer draws over a nearer quad of an earlier one.
  cLayer* above = Layer(30, 0);
  Quad(top, m, 0.5f, 0, 1, 1, -900, 0xFF00FF00u);
  Quad(above, m, 0.75f, 0, 1, 1, 900, 0xFFFFFFFFu);
  renderer->RenderFrame(0.02f);
  EXPECT_PIXEL_NEAR(Pixel(40, 24), 0xFF00FF00u, 3);
  EXPECT_PIXEL_NEAR(Pixel(60, 24), 0xFFFFFFFFu, 3);
}

TEST_F(RendererPixelTest, OpaqueMaterialsAreDrawnBeforeBlendedOnesWhateverTheirNames) {
  // If the blended quad (no depth write) came first, the opaque quad behind it would cover it.
  cMaterial* blended = Material("a/blended");
  blended->SetTransparent(false);
  cMaterial* opaque = Material("z/opaque");
  cLayer* layer = Layer(10, 0xFF000000u);
  Quad(layer, blended, 0, 0, 1, 1, -500, 0x80FF0000u);
  Quad(layer, opaque, 0, 0, 1, 1, 500, 0xFF00FF00u);
  renderer->RenderFrame(0.02f);
  // Alpha blends with the same factors: 0x80 x 0.5 + 0xFF x 0.5.
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xBF807F00u, 4);
}

TEST_F(RendererPixelTest, BackFacesAreCulledUnlessTheMaterialIsTwoSidedOrTheLayerAHierarchy) {
  cMaterial* plain = Material("px/plain");
  cMaterial* both = Material("px/both");
  both->SetTwoSided(true);
  cLayer* layer = Layer(10, 0xFF000000u);
  Quad(layer, plain, 0, 0, 0.33f, 1, 0, 0xFFFF0000u, false);
  Quad(layer, both, 0.33f, 0, 0.66f, 1, 0, 0xFF00FF00u, false);
  cLayer* tree = Layer(20, 0);
  tree->SetHierarchyMode(true);
  Quad(tree, plain, 0.66f, 0, 1, 1, 0, 0xFF0000FFu, false);
  renderer->RenderFrame(0.02f);
  EXPECT_PIXEL_NEAR(Pixel(10, 24), 0xFF000000u, 3);
  EXPECT_PIXEL_NEAR(Pixel(32, 24), 0xFF00FF00u, 3);
  EXPECT_PIXEL_NEAR(Pixel(54, 24), 0xFF0000FFu, 3);
}

TEST_F(RendererPixelTest, ALayersTargetReceivesItsPictureTheRightWayUp) {
  cTexture* target = manager->CreateTexture("px/target", 64, 64, cTexture::kFormatArgb32,
                                            cTexture::kKindRenderTarget, false);
  ASSERT_NE(target, nullptr);
  target->PrepareForRendering();
  cMaterial* plain = Material("px/plain");
  cMaterial* textured = Material("px/textured");
  textured->SetStageTexture(target, 0);

  // Frame 1: red over green goes into the target.
  cLayer* source = Layer(10, 0xFF00FF00u);
  source->SetTarget(target);
  Quad(source, plain, 0, 0, 1, 0.5f, 0, 0xFFFF0000u);
  renderer->RenderFrame(0.02f);

  // Frame 2: the target drawn over the whole screen by a layer before the source, which is now
  // hidden (and still copies, after the picture has been read).
  source->SetVisible(false);
  cLayer* show = Layer(5, 0xFF000000u);
  Quad(show, textured, 0, 0, 1, 1, 0, 0xFFFFFFFFu);
  renderer->RenderFrame(0.02f);
  EXPECT_PIXEL_NEAR(Pixel(32, 6), 0xFFFF0000u, 6);
  EXPECT_PIXEL_NEAR(Pixel(32, 42), 0xFF00FF00u, 6);
  textured->ClearStage(0);
}

}  // namespace
