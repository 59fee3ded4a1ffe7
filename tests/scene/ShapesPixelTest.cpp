// The shapes drawn by the renderer on the GL device under an X server: in one frame a rectangle's
// corner colours, one frame of a sprite sheet, a chevron with its notch clear, a mitred corner,
// a grid's lines and a skin; then the skin again after its bone has moved.
#include <memory>

#include "platform/gpu.h"
#include "scene/cBone.h"
#include "scene/cGrid.h"
#include "scene/cLine.h"
#include "scene/cRectangle.h"
#include "scene/cShape.h"
#include "scene/cSkin.h"
#include "scene/cSprite.h"
#include "tests/platform/PixelTestSupport.h"
#include "tests/render/FrameTestSupport.h"

namespace {

class ShapesPixelTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 256, kHeight = 192;
  // Interface units per pixel: the screen is 1200 units high.
  static constexpr float kUnit = 1200.0f / kHeight;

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
    layer = new cLayer();
    layer->SetKey(10);
    layer->SetClearColor(0xFF000000u);
    layer->SetOrthographic(static_cast<float>(renderer->GetVirtualWidth()));
    layer->EnableObjectUpdates(true);
    renderer->AddLayer(layer);
    plain = manager->CreateMaterial("px/plain");
    ASSERT_NE(plain, nullptr);
  }

  void TearDown() override {
    if (layer) {
      while (layer->GetObjectCount() > 0) {
        cBody* body = layer->GetObject(0);
        layer->RemoveObject(body);
        delete body;  // and its model
      }
    }
    delete renderer;
    delete layer;
  }

  template <class M>
  M* Add(M* model, float px, float py, cMaterial* material) {
    model->SetPosition(px * kUnit, py * kUnit, 0.0f);
    model->SetMaterial(0, material);
    layer->AddModel(model);
    return model;
  }

  uint32_t Pixel(int x, int y) { return qvtest::ReadPixel(GetDevice(), x, y); }

  // True when a pixel within one of (x, y) has the colour: lines may fall on either side of a
  // pixel boundary.
  bool ColourNear(int x, int y, uint32_t colour, int tol) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (qvtest::PixelNear("", "", "", Pixel(x + dx, y + dy), colour, tol)) return true;
    return false;
  }

  cRenderer* renderer = nullptr;
  cResourceManager* manager = nullptr;
  cLayer* layer = nullptr;
  cMaterial* plain = nullptr;
};

// A 4 x 4 sheet of 4 x 4-texel frames, frame (column c, row r) coloured (40 + 60c, 40 + 60r, 0x80).
uint32_t SheetColour(int column, int row) {
  return MakeARGB(0xFF, 40 + 60 * column, 40 + 60 * row, 0x80);
}

TEST_F(ShapesPixelTest, ShapesLinesGridsAndASkinDrawWhereTheirGeometryLies) {
  const uint32_t black = 0xFF000000u;

  // A 64 x 64 rectangle at (8, 8).
  auto* rect = Add(new cRectangle(), 8, 8, plain);
  rect->SetSize(64 * kUnit, 64 * kUnit);
  rect->SetCornerColors(0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu);
  rect->MarkDirty();

  // Frame 5 of the sheet as a 64 x 64 sprite at (88, 8), sampled texel by texel.
  cTexture* sheet = manager->CreateTexture("px/sheet", 16, 16, cTexture::kFormatArgb32, cTexture::kKindNormal, false);
  ASSERT_NE(sheet, nullptr);
  cTextureSurface* surface = sheet->Lock(false);
  ASSERT_NE(surface, nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t c = SheetColour(x / 4, y / 4);
      std::memcpy(surface->bits + y * surface->pitch + 4 * x, &c, 4);  // B, G, R, A in memory
    }
  sheet->Unlock();
  cMaterial* point = manager->CreateMaterial("px/point");
  point->RenderStates().magFilter = platform::kFilterPoint;
  point->RenderStates().minFilter = platform::kFilterPoint;
  auto* sprite = Add(new cSprite(), 88, 8, point);
  sprite->SetTexture(0, sheet, 0);
  sprite->SetBillboard(false);
  sprite->SetYDown(true);
  sprite->SetCornerAnchor(true);
  sprite->SetFramesPerRow(4);
  sprite->SetFrame(5);
  sprite->SetSize(64 * kUnit, 64 * kUnit);

  // The chevron (1,1), (0,2), (0,0), (2,0), (2,2) at 32 pixels a step, at (168, 8): a square
  // with a notch cut up from its lower edge to its centre.
  auto* chevron = Add(new cShape(), 168, 8, plain);
  const float chevronPoints[5][2] = {{1, 1}, {0, 2}, {0, 0}, {2, 0}, {2, 2}};
  for (int i = 0; i < 5; ++i)
    chevron->SetPoint(i, {chevronPoints[i][0] * 32 * kUnit, chevronPoints[i][1] * 32 * kUnit, 0});
  chevron->SetColor(0xFF00FFFFu);
  chevron->MarkDirty();

  // A right-angled corner, (8, 120) -> (56, 120) -> (56, 168), with a stroke of 8 pixels: the band
  // lies above the first leg and right of the second, and the mitre fills (56..64, 112..120).
  auto* line = Add(new cLine(), 0, 0, plain);
  line->SetPoint(0, {8 * kUnit, 120 * kUnit, 0});
  line->SetPoint(1, {56 * kUnit, 120 * kUnit, 0});
  line->SetPoint(2, {56 * kUnit, 168 * kUnit, 0});
  line->SetColor(0xFFFFFF00u);
  line->SetStroke(8 * kUnit, 0xFFFFFF00u);
  line->Build();

  // Five lines each way, 8 pixels apart, round (128.25, 144.25); every second one highlighted.
  auto* grid = Add(new cGrid(), 128.25f, 144.25f, plain);
  grid->spacing = 8 * kUnit;
  grid->halfCount = 2;
  grid->highlightEvery = 2;
  grid->color = 0xFF00FF00u;
  grid->highlightColor = 0xFFFF0000u;
  grid->MarkDirty();

  // A 32 x 32 skin at (168, 96) wholly on one bone.
  cBone bone;
  auto* skin = Add(new cSkin(), 0, 0, plain);
  const float corners[4][2] = {{168, 96}, {200, 96}, {168, 128}, {200, 128}};
  for (int i = 0; i < 4; ++i) {
    skin->AddWeightRecord({corners[i][0] * kUnit, corners[i][1] * kUnit, 0});
    skin->SetWeight(i, &bone, 1.0f);
  }
  const uint16_t quad[6] = {0, 1, 2, 3, 2, 1};
  skin->SetIndexCount(0, 6, true);
  skin->LockIndices(0);
  ASSERT_NE(skin->GetIndexData(0), nullptr);
  std::memcpy(skin->GetIndexData(0), quad, sizeof quad);
  skin->UnlockIndices(0);
  skin->SetColor(0xFFFF00FFu);
  skin->SetSkinned();

  renderer->RenderFrame(0.02f);

  EXPECT_PIXEL_NEAR(Pixel(9, 9), 0xFFFF0000u, 16);
  EXPECT_PIXEL_NEAR(Pixel(70, 9), 0xFF00FF00u, 16);
  EXPECT_PIXEL_NEAR(Pixel(9, 70), 0xFF0000FFu, 16);
  EXPECT_PIXEL_NEAR(Pixel(70, 70), 0xFFFFFFFFu, 16);
  EXPECT_PIXEL_NEAR(Pixel(6, 40), black, 2);

  // Frame 5 is column 1, row 1, out to every edge, and nothing of it outside.
  const int inside[][2] = {{89, 9}, {150, 9}, {89, 70}, {150, 70}, {120, 40}};
  for (const auto& p : inside) EXPECT_PIXEL_NEAR(Pixel(p[0], p[1]), SheetColour(1, 1), 6) << p[0] << ", " << p[1];
  EXPECT_PIXEL_NEAR(Pixel(86, 40), black, 2);
  EXPECT_PIXEL_NEAR(Pixel(153, 40), black, 2);
  EXPECT_PIXEL_NEAR(Pixel(120, 74), black, 2);

  EXPECT_PIXEL_NEAR(Pixel(200, 24), 0xFF00FFFFu, 3);  // above the notch
  EXPECT_PIXEL_NEAR(Pixel(178, 56), 0xFF00FFFFu, 3);  // either side of it
  EXPECT_PIXEL_NEAR(Pixel(222, 56), 0xFF00FFFFu, 3);
  EXPECT_PIXEL_NEAR(Pixel(200, 64), black, 2);        // in it

  EXPECT_PIXEL_NEAR(Pixel(30, 116), 0xFFFEFE00u, 3);
  EXPECT_PIXEL_NEAR(Pixel(60, 150), 0xFFFEFE00u, 3);
  EXPECT_PIXEL_NEAR(Pixel(62, 114), 0xFFFEFE00u, 3);  // only a mitre reaches here
  EXPECT_PIXEL_NEAR(Pixel(50, 126), black, 2);        // inside the bend

  EXPECT_TRUE(ColourNear(128, 140, 0xFFFF0000u, 3)) << "the vertical axis";
  EXPECT_TRUE(ColourNear(136, 140, 0xFF00FF00u, 3)) << "a vertical line beside it";
  EXPECT_TRUE(ColourNear(132, 144, 0xFFFF0000u, 3)) << "the horizontal axis";
  EXPECT_TRUE(ColourNear(132, 160, 0xFFFF0000u, 3)) << "the last horizontal line";
  EXPECT_PIXEL_NEAR(Pixel(132, 140), black, 2);
  EXPECT_PIXEL_NEAR(Pixel(150, 140), black, 2);  // beyond the grid's edge

  EXPECT_PIXEL_NEAR(Pixel(184, 112), 0xFFFF00FFu, 3);
  EXPECT_PIXEL_NEAR(Pixel(224, 112), black, 2);

  // The bone moves 40 pixels right and plays: the skin is deformed in the next frame it is drawn.
  bone.GetModelMatrix().SetTranslation({40 * kUnit, 0, 0});
  cAnimationTrack* track = bone.GetTrack(0);
  track->SetPositionKey(0.0f, cVector3());
  track->SetPositionKey(1.0f, cVector3());
  bone.PlayAnimation(0);
  renderer->RenderFrame(0.02f);
  EXPECT_PIXEL_NEAR(Pixel(184, 112), black, 2);
  EXPECT_PIXEL_NEAR(Pixel(224, 112), 0xFFFF00FFu, 3);
}

}  // namespace
