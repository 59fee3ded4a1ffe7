// The load screen: its layer, blur and rectangle, the pictures it picks from its seed, the turn
// while shown, and (under an X server) the blurred token drawn at its point on a black screen.
#include "game/shell/cLoadScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "platform/clock.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cRectangle.h"
#include "scene/cSprite.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/GuiPixelSupport.h"
#include "tests/platform/PixelTestSupport.h"

namespace {

// Gives an empty string for a null model and for one without a texture, so a missing picture shows
// up as a failed comparison instead of a crash.
std::string TextureOf(cModel* model) {
  cTexture* texture = model ? model->GetTexture(0, 0) : nullptr;
  return texture ? texture->GetName().CStr() : "";
}

// Every picture but the last as a small texture of its own colour, and the glow.
void WriteTokenTextures(scripttest::TempWorkFolder& folder, bool withLast) {
  // Without the last picture the loop stops one short: of seven entries only 0 to 5 get a file,
  // and index 6 stays unloadable. The files share one opaque red fill, so any pick looks the same
  // in the pixel test.
  for (int32_t i = 0; i < cLoadScreen::kTokenCount - (withLast ? 0 : 1); ++i) {
    folder.Write(std::string("Textures/") + cLoadScreen::kTokens[i].texture + ".ztx", guitest::SolidZtx(8, 0xFFFF0000u));
  }
  folder.Write("Textures/tokens/token_glow.ztx", guitest::SolidZtx(8, 0x00FFFFFFu));
}

// The environment is a member, so it stands before SetUp writes into its folder and is torn down
// only after TearDown. Each test makes its screen after that, with the clock already fixed and the
// pictures in place.
class cLoadScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen takes its seed from this tick count, so the fixed 1000 makes the order of the
    // pictures repeatable.
    platform::FixTickCount(1000);
    WriteTokenTextures(env.folder, false);
  }
  void TearDown() override { platform::UnfixTickCount(); }
  guitest::GuiEnv env{true};
};

TEST_F(cLoadScreenTest, ItsHiddenLayerDrawsIntoTheBlurThatARectangleOfTheRootInterfaceShows) {
  cLoadScreen* screen = new cLoadScreen;
  cLayer* layer = screen->GetLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetKey(), 192);
  bool listed = false;
  // The result is gathered with "or", so one match anywhere in the renderer's list is enough.
  for (int32_t i = 0; i < env.renderer->GetLayerCount(); ++i) listed |= env.renderer->GetLayer(i) == layer;
  EXPECT_TRUE(listed);
  EXPECT_FALSE(layer->IsVisible());
  EXPECT_EQ(layer->GetClearColor(), 0xFF000000u);
  EXPECT_TRUE(layer->IsUpdatingObjects());
  EXPECT_TRUE(layer->IsHierarchyMode());
  EXPECT_EQ(layer->GetProjectionMode(), cLayer::kProjectionOrthographic);
  cResourceManager* manager = env.renderer->GetResourceManager();
  ASSERT_NE(manager->FindMaterial("GAME/Blur"), nullptr);
  EXPECT_EQ(layer->GetTarget(), manager->FindTexture("GAME/Blur/rt"));
  // The comparison above would also hold if both sides were null; this check rules that out.
  EXPECT_NE(layer->GetTarget(), nullptr);

  cRectangle* rectangle = screen->GetRectangle();
  ASSERT_NE(rectangle, nullptr);
  EXPECT_EQ(rectangle->GetWidth(), 1920.0f);
  EXPECT_EQ(rectangle->GetHeight(), 1200.0f);
  for (int32_t corner = 0; corner < 4; ++corner) EXPECT_EQ(rectangle->GetCornerColor(corner), 0xCFFFFFFFu);
  EXPECT_EQ(rectangle->GetMaterial(0), manager->FindMaterial("GAME/Blur"));

  EXPECT_EQ(screen->GetTokenSprite()->GetWidth(), 192.0f);
  EXPECT_EQ(screen->GetGlowSprite()->GetWidth(), 256.0f);
  EXPECT_EQ(TextureOf(screen->GetTokenSprite()), "tokens/token_dragon_03");
  EXPECT_EQ(TextureOf(screen->GetGlowSprite()), "tokens/token_glow");
  EXPECT_EQ(screen->GetSeed(), 1000u);

  screen->Show(true);
  EXPECT_TRUE(layer->IsVisible());
  // Counted while the screen still lives, so that the drop by one after the delete is its own
  // layer.
  const int32_t layers = env.renderer->GetLayerCount();
  cLoadScreen::Delete(screen);
  EXPECT_EQ(env.renderer->GetLayerCount(), layers - 1);
  // The root interface keeps the rectangle.
  bool kept = false;
  // The old rectangle pointer is only compared here, not followed. The model count is tested
  // first, so that bodies without a model are passed over.
  for (int32_t i = 0; i < env.root->GetObjectCount(); ++i) {
    cBody* body = env.root->GetObject(i);
    kept |= body->GetModelCount() > 0 && body->GetModel(0) == rectangle;
  }
  EXPECT_TRUE(kept);
}

// With seven pictures, 7000 picks should give each about 1000; the tolerance lets a count lie
// between 850 and 1150.
TEST_F(cLoadScreenTest, PicturesComeFromTheSeedEachAsOftenAndAMissingOneLeavesTheLast) {
  cLoadScreen* screen = new cLoadScreen;
  int counts[cLoadScreen::kTokenCount] = {};
  std::string sequence;
  for (int i = 0; i < 7000; ++i) {
    screen->PickToken();
    const int32_t index = screen->GetTokenIndex();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, cLoadScreen::kTokenCount);
    ++counts[index];
    // The first twelve picks are kept as digits; indices stay below ten, so one character holds
    // each.
    if (i < 12) sequence += static_cast<char>('0' + index);
    EXPECT_EQ(screen->GetGlowSprite()->GetColor(), cLoadScreen::kTokens[index].glow);
    // Index 6 has no texture file, so its sprite still carries an earlier picture and cannot be
    // matched by name. Its glow colour is checked all the same.
    if (index != 6) {
      EXPECT_EQ(TextureOf(screen->GetTokenSprite()), cLoadScreen::kTokens[index].texture);
    }
  }
  for (int count : counts) EXPECT_NEAR(count, 1000, 150);

  // The same seed, the same pictures.
  screen->SetSeed(1000);
  // Setting the seed again must give the picks made right after construction, so the constructor
  // may not use up any of the sequence itself.
  std::string again;
  for (int i = 0; i < 12; ++i) {
    screen->PickToken();
    again += static_cast<char>('0' + screen->GetTokenIndex());
  }
  EXPECT_EQ(again, sequence);

  // "token_void_03" cannot be loaded: the picture before it stays.
  while (screen->GetTokenIndex() == 6) screen->PickToken();
  const std::string before = TextureOf(screen->GetTokenSprite());
  while (screen->GetTokenIndex() != 6) screen->PickToken();
  EXPECT_EQ(TextureOf(screen->GetTokenSprite()), before);
  // The glow takes the colour of the picked entry even though the entry's picture could not be
  // loaded.
  EXPECT_EQ(screen->GetGlowSprite()->GetColor(), 0xB08080A0u);
  cLoadScreen::Delete(screen);
}

TEST_F(cLoadScreenTest, ThePictureTurnsOnlyWhileShownAtItsPointLeftOfTheMiddle) {
  cLoadScreen* screen = new cLoadScreen;
  // Not shown yet, so a whole second of updates leaves the angle at zero.
  screen->Update(1.0f);
  EXPECT_EQ(screen->GetAngle(), 0.0f);
  screen->Show(true);
  for (int i = 0; i < 3; ++i) screen->Update(0.1f);
  // The picture turns two radians a second: three steps of 0.1 s give 0.6.
  EXPECT_NEAR(screen->GetAngle(), 0.6f, 1e-6);
  // The offset is that of a 2133 unit wide picture centred on the 1920 unit screen: -106.5 + 950 =
  // 843.5.
  const float x = (1920.0f - 2133.0f) * 0.5f + 950.0f;
  const cMatrix4& token = screen->GetTokenSprite()->GetLocalMatrix();
  // The matrix is laid out for row vectors: the turn is in the first two rows, with the positive
  // sine in the first, and the position is in the fourth.
  EXPECT_NEAR(token.m[0][0], std::cos(0.6f), 1e-6);
  EXPECT_NEAR(token.m[0][1], std::sin(0.6f), 1e-6);
  EXPECT_NEAR(token.m[1][0], -std::sin(0.6f), 1e-6);
  EXPECT_NEAR(token.m[1][1], std::cos(0.6f), 1e-6);
  EXPECT_NEAR(token.m[3][0], x, 1e-4);
  EXPECT_NEAR(token.m[3][1], 560.0f, 1e-4);
  EXPECT_EQ(token.m[3][2], 0.0f);
  const cMatrix4& glow = screen->GetGlowSprite()->GetLocalMatrix();
  // The glow turns the other way at three quarters of the token's speed: -0.75 * 0.6 = -0.45.
  EXPECT_NEAR(glow.m[0][1], std::sin(-0.45f), 1e-6);
  EXPECT_NEAR(glow.m[3][0], x, 1e-4);
  // Hidden, it holds its angle; shown again, it goes on from there.
  screen->Show(false);
  // Were hidden time counted, these five seconds would add ten radians.
  screen->Update(5.0f);
  EXPECT_NEAR(screen->GetAngle(), 0.6f, 1e-6);
  screen->Show(true);
  screen->Update(0.2f);
  // Another 0.2 s at two radians a second adds 0.4 to the held 0.6.
  EXPECT_NEAR(screen->GetAngle(), 1.0f, 1e-6);
  cLoadScreen::Delete(screen);
}

// A 320 x 200 window: 1920 x 1200 units, six units to a pixel. The token (red) turns at
// x = 843.5, y = 560 units.
TEST(cLoadScreenPixelTest, TheBlurredTokenShowsAtItsPointOnABlackScreen) {
  QV_REQUIRE_DISPLAY();
  platform::FixTickCount(1000);
  scripttest::TempWorkFolder folder;
  // The pick may fall on any entry, so here the last picture is written too.
  WriteTokenTextures(folder, true);
  cFileSystem files;
  cInterpreter interpreter;
  cRenderer* renderer = nullptr;
  cInterface* root = nullptr;
  guitest::StartGlScreen(320, 200, 1920, renderer, root);
  // A fatal failure inside the helper only leaves the helper, so the test has to ask for it before
  // it uses the renderer.
  ASSERT_FALSE(HasFatalFailure());

  cLoadScreen* screen = new cLoadScreen;
  screen->PickToken();
  screen->Show(true);
  // Ninety frames of 0.02 s are 1.8 s, time for the blurred picture to build up over many frames.
  for (int frame = 0; frame < 90; ++frame) {
    screen->Update(0.02f);
    renderer->RenderFrame(0.02f);
  }
  // Six units to a pixel: 843.5 / 6 is about 140 and 560 / 6 about 93.
  const uint32_t centre = qvtest::ReadPixel(GetDevice(), 140, 93);
  EXPECT_GE((centre >> 16) & 0xFF, 0xC0u) << std::hex << centre;
  EXPECT_LE((centre >> 8) & 0xFF, 0x20u) << std::hex << centre;
  EXPECT_LE(centre & 0xFF, 0x20u) << std::hex << centre;
  // Two pixels in from each corner of the window. The alpha byte is forced to full on the pixel
  // read, so only the colour counts.
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{317, 2}, std::pair{2, 197}, std::pair{317, 197}}) {
    EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), x, y) | 0xFF000000u, 0xFF000000u, 2) << x << "," << y;
  }
  // Hidden, the layer draws no token any more: what stays at its point is the blurred picture
  // the rectangle adds, fading out.
  screen->Show(false);
  renderer->RenderFrame(0.02f);
  const uint32_t blurred = qvtest::ReadPixel(GetDevice(), 140, 93);
  // After one hidden frame the red must still be there but below full strength: the lower bound
  // shows that the blur remains, the upper one that no fresh token is drawn over it.
  EXPECT_GE((blurred >> 16) & 0xFF, 0x60u) << std::hex << blurred;
  EXPECT_LT((blurred >> 16) & 0xFF, 0xF0u) << std::hex << blurred;
  EXPECT_LE((blurred >> 8) & 0xFF, 0x20u) << std::hex << blurred;
  EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), 2, 2) | 0xFF000000u, 0xFF000000u, 2);

  // The screen goes first, because its deletion takes its layer out of the renderer's list; the
  // renderer goes last.
  cLoadScreen::Delete(screen);
  delete root;
  delete renderer;
  SetDisplaySettings(cDisplaySettings{});
  platform::UnfixTickCount();
}

}  // namespace
