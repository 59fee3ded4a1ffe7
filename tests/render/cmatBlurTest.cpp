// The blur material: its image arithmetic on small images, its textures and states on the
// recording device, and one drawn frame arriving blurred in the output texture under GL.
#include <vector>

#include "render/cmatBlur.h"
#include "tests/platform/PixelTestSupport.h"
#include "tests/render/FrameTestSupport.h"
#include "tests/render/ResourceTestSupport.h"

namespace {

using restest::ResourceEnv;

// A small image run through BlurFrame, with row padding to show that pitches are honoured.
class BlurImage {
 public:
  static constexpr int kPad = 12;
  BlurImage(int w, int h)
      : w_(w), h_(h), input_(size_t(h) * (w * 4 + kPad)), pixels_(size_t(w) * h * 4),
        output_(size_t(h) * (w * 4 + kPad), 0xAB) {}

  void SetInput(int x, int y, uint8_t v) {
    uint8_t* p = &input_[size_t(y) * (w_ * 4 + kPad) + x * 4];
    p[0] = p[1] = p[2] = v;
  }
  void FillPixels(uint8_t v) {
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = (i % 4 == 3) ? 255 : v;
  }
  void Frame() {
    cmatBlur::BlurFrame(input_.data(), w_ * 4 + kPad, pixels_.data(), output_.data(), w_ * 4 + kPad, w_, h_);
  }
  // Output colour at (x, y), after checking that its three colour bytes agree, alpha is 255, and
  // the persistent image holds the same pixel.
  int Out(int x, int y) const {
    const uint8_t* o = &output_[size_t(y) * (w_ * 4 + kPad) + x * 4];
    const uint8_t* p = &pixels_[(size_t(y) * w_ + x) * 4];
    EXPECT_EQ(o[0], o[1]);
    EXPECT_EQ(o[0], o[2]);
    EXPECT_EQ(o[3], 255);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(o[c], p[c]) << x << "," << y;
    return o[0];
  }
  // The padding after each output row is never written.
  bool PaddingUntouched() const {
    for (int y = 0; y < h_; ++y)
      for (int i = 0; i < kPad; ++i)
        if (output_[size_t(y) * (w_ * 4 + kPad) + w_ * 4 + i] != 0xAB) return false;
    return true;
  }
  // Sum of the output colour over the image (one channel).
  int Total() const {
    int sum = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) sum += Out(x, y);
    return sum;
  }

 private:
  int w_, h_;
  std::vector<uint8_t> input_, pixels_, output_;
};

TEST(cmatBlurTest, ABlackTargetFadesTheImageToZero) {
  BlurImage image(8, 8);
  image.FillPixels(255);
  image.Frame();
  // 31 x 255 / 32 = 247.03; a uniform image stays uniform through both passes.
  EXPECT_EQ(image.Out(0, 0), 247);
  EXPECT_EQ(image.Out(4, 4), 247);
  int frames = 1;
  while (image.Total() > 0 && frames < 1000) {
    image.Frame();
    ++frames;
  }
  EXPECT_EQ(image.Total(), 0) << "the integer fade reaches 0";
  EXPECT_LT(frames, 1000);
  EXPECT_TRUE(image.PaddingUntouched());
}

// One white input pixel held for two frames, at the centre, on an edge and in a corner. The
// expected neighbourhoods (rows y - 1 .. y + 1, columns x - 1 .. x + 1; -1 = outside the image)
// follow the arithmetic: it enters as 255 >> 5 = 7; across, 7 becomes 1 3 1 ((7 x 2) >> 2 = 3);
// down, the centre becomes (3 x 2) >> 2 = 1 and its neighbours' 3 >> 2 and 2 >> 2 fall to 0.
// In the second frame the centre takes in (255 + 31) >> 5 = 8, giving 2 with a cross of 1. Border
// columns keep their value through the pass across, border rows through the pass down.
TEST(cmatBlurTest, AWhitePixelEntersAsSevenAndSpreadsOverItsNeighbourhood) {
  struct Case {
    int x, y;
    int frame1[3][3];
    int frame2[3][3];
  };
  const Case cases[] = {
      {5, 5, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 0}, {1, 2, 1}, {0, 1, 0}}},
      // Left edge: the column keeps 7 across, then 1 3 1 down; its right neighbour gets 7 >> 2 = 1
      // across and (1 x 2) >> 2 = 0 down. Frame 2: (255 + 31 x 3) >> 5 = 10 kept across, 5 down.
      {0, 5, {{-1, 1, 0}, {-1, 3, 0}, {-1, 1, 0}}, {{-1, 2, 0}, {-1, 5, 1}, {-1, 2, 0}}},
      // Corner: 7 survives both passes; both neighbours get 1. Frame 2: (255 + 31 x 7) >> 5 = 14.
      {0, 0, {{-1, -1, -1}, {-1, 7, 1}, {-1, 1, 0}}, {{-1, -1, -1}, {-1, 14, 3}, {-1, 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel at " << c.x << "," << c.y);
    BlurImage image(16, 12);
    image.SetInput(c.x, c.y, 255);
    for (int frame = 1; frame <= 2; ++frame) {
      image.Frame();
      const int(&want)[3][3] = frame == 1 ? c.frame1 : c.frame2;
      int inside = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int expected = want[dy + 1][dx + 1];
          if (expected < 0) continue;
          EXPECT_EQ(image.Out(c.x + dx, c.y + dy), expected) << "frame " << frame << " at " << dx << "," << dy;
          inside += expected;
        }
      EXPECT_EQ(image.Total(), inside) << "nothing outside the 3 x 3 neighbourhood, frame " << frame;
    }
    EXPECT_TRUE(image.PaddingUntouched());
  }
}

TEST(cmatBlurTest, InitMakesTheTexturesAndStatesAndUpdateBlursTheInput) {
  ResourceEnv env;
  cmatBlur* blur = new cmatBlur;
  // Before Init there is nothing to blur and nothing to crash on.
  blur->Update(0.02f);
  EXPECT_EQ(blur->GetPixels(), nullptr);
  env.manager->AddMaterial(blur, "GAME/Blur");
  for (int round = 0; round < 2; ++round) {  // a second Init starts afresh
    SCOPED_TRACE(round);
    blur->Init();
    EXPECT_EQ(blur->GetLocalTextures().GetCount(), 3);
    struct Local {
      const char* name;
      int32_t kind;
    };
    for (const Local& l : {Local{"rt", cTexture::kKindRenderTarget}, Local{"input", cTexture::kKindSystemMemory},
                           Local{"output", cTexture::kKindNormal}}) {
      cTexture* t = env.manager->FindTexture(cString("GAME/Blur/") + l.name);
      ASSERT_NE(t, nullptr) << l.name;
      EXPECT_EQ(t->GetKind(), l.kind) << l.name;
      EXPECT_EQ(t->GetWidth(), 128);
      EXPECT_EQ(t->GetFormat(), cTexture::kFormatArgb32);
    }
    EXPECT_EQ(blur->GetStageTexture(0), env.manager->FindTexture("GAME/Blur/output"));
    const cRenderStates* s = blur->GetRenderStates();
    EXPECT_EQ(s->zEnable, 0);
    EXPECT_EQ(s->zWriteEnable, 0);
    EXPECT_EQ(s->alphaBlendEnable, 1);
    EXPECT_EQ(s->srcBlend, 5);
    EXPECT_EQ(s->destBlend, 2);
    EXPECT_FALSE(blur->IsTwoSided());
    ASSERT_NE(blur->GetPixels(), nullptr);
    EXPECT_EQ(blur->GetPixels()[(60 * 128 + 60) * 4], 0);
  }
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);

  // The recording device's read-back leaves the system-memory copy as written here.
  cTexture* input = env.manager->FindTexture("GAME/Blur/input");
  cTextureSurface* in = input->Lock(false);
  ASSERT_NE(in, nullptr);
  uint8_t* p = in->bits + 60 * in->pitch + 60 * 4;
  p[0] = p[1] = p[2] = p[3] = 255;
  input->Unlock();
  env.device->ClearRecords();
  blur->Update(0.02f);
  EXPECT_EQ(env.device->Count(platform::RecOp::GetRenderTargetData), 1);
  cTexture* output = env.manager->FindTexture("GAME/Blur/output");
  EXPECT_EQ(restest::TexelAt(output, 60, 60), 0xFF010101u);
  EXPECT_EQ(restest::TexelAt(output, 61, 60), 0xFF000000u);
  EXPECT_EQ(restest::TexelAt(output, 0, 0), 0xFF000000u);

  // Its own textures stay its own when their names leave the manager's table (a data script's
  // "DestroyAllTextures"): the frame goes on with them, and they go with the material.
  env.manager->DestroyAllTextures();
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 3);
  env.device->ClearRecords();
  blur->Update(0.02f);
  EXPECT_EQ(env.device->Count(platform::RecOp::GetRenderTargetData), 1);
  EXPECT_EQ(restest::TexelAt(output, 60, 60), 0xFF020202u) << "the second frame accumulates";
  env.manager->DeleteMaterial(blur, true);
  EXPECT_EQ(env.manager->GetRetiredTextureCount(), 0);
}

TEST(cmatBlurTest, WithoutDeviceTexturesTheFrameIsSkipped) {
  ResourceEnv env;
  cTexture::SetDevice(nullptr, 0);  // textures cannot reach a device
  cmatBlur* blur = new cmatBlur;
  env.manager->AddMaterial(blur, "GAME/Blur");
  blur->Init();
  blur->Update(0.02f);
  ASSERT_NE(blur->GetPixels(), nullptr);
  EXPECT_EQ(blur->GetPixels()[3], 0) << "the image was not touched";
  env.manager->DeleteMaterial(blur, true);
  cTexture::SetDevice(env.device, 4096);
}

// A white left half drawn into the blur's target reaches the output texture, blurred, one frame
// later: 7 where the picture was white, 0 where it was black.
TEST(cmatBlurPixelTest, ADrawnFrameArrivesBlurredInTheOutputTexture) {
  QV_REQUIRE_DISPLAY();
  SetDisplaySettings(cDisplaySettings{});
  cRenderer* renderer = new cRenderer();
  platform::Gpu* gpu = platform::CreateGpu(platform::GpuBackend::OpenGL);
  ASSERT_NE(gpu, nullptr) << "the GL backend does not start";
  renderer->InitDirect3D(gpu);
  renderer->Init("Quillaven", 64, 48, true);
  ASSERT_TRUE(renderer->IsDeviceReady()) << "no GL device";
  cResourceManager* manager = renderer->GetResourceManager();
  const float virtualWidth = static_cast<float>(renderer->GetVirtualWidth());

  cmatBlur* blur = new cmatBlur;
  manager->AddMaterial(blur, "GAME/Blur");
  blur->Init();
  cMaterial* plain = manager->CreateMaterial("px/plain");
  cLayer* layer = new cLayer();
  layer->SetKey(10);
  layer->SetClearColor(0xFF000000u);
  layer->SetOrthographic(virtualWidth);
  layer->EnableObjectUpdates(true);
  layer->SetTarget(manager->FindTexture("GAME/Blur/rt"));
  renderer->AddLayer(layer);
  auto* quad = new frametest::QuadModel(0, 0, virtualWidth / 2, 1200, 0, 0xFFFFFFFFu);
  quad->SetMaterial(0, plain);
  layer->AddModel(quad);

  renderer->RenderFrame(0.02f);  // draws the picture into the target
  renderer->RenderFrame(0.02f);  // the blur reads it back
  cTexture* output = manager->FindTexture("GAME/Blur/output");
  ASSERT_NE(output, nullptr);
  EXPECT_PIXEL_NEAR(restest::TexelAt(output, 20, 64), 0xFF070707u, 1);
  EXPECT_PIXEL_NEAR(restest::TexelAt(output, 108, 64), 0xFF000000u, 0);
  EXPECT_PIXEL_NEAR(restest::TexelAt(output, 20, 5), 0xFF070707u, 1);

  layer->RemoveModel(quad);
  delete quad;
  delete renderer;
  delete layer;
}

}  // namespace
