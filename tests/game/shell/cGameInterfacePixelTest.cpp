// The in-game interface drawn by the GL backend in a 480 x 270 window (W = 2133 units, 0.225
// pixels a unit) on a battle level, with flat-colour pictures: white bars, a clear mana frame,
// and a bottom bar whose 128-texel picture is red on its left half and green on its right.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "gui/ciImagePanel.h"
#include "platform/audio.h"
#include "platform/gpu.h"
#include "render/cRenderer.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/game/entities/ActorTestSupport.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"
#include "tests/gui/GuiPixelSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/PixelTestSupport.h"
#include "tools/common/ZtxHeader.h"

namespace {

// 128 x 8 texels: red on the left half, green on the right.
std::string Halves() {
  std::string out;
  imageencode::AppendZtxHeader(out, 128, 8, 128, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 128; ++x) {
      const uint32_t argb = x < 64 ? 0xFFC02020u : 0xFF20C020u;
      for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<char>((argb >> shift) & 0xFF));
    }
  }
  return out;
}

uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t B(uint32_t p) { return p & 0xFF; }

constexpr float kPixelsPerUnit = 270.0f / 1200.0f;

bool PlayerBar(uint32_t p) { return B(p) > 0xC0 && G(p) < 0x40 && R(p) > 0x60; }  // 0xFF9000FF
bool EnemyBar(uint32_t p) { return G(p) > 0xC0 && B(p) < 0x40 && R(p) > 0x80; }   // 0xFFAFFF00
bool Gauge(uint32_t p) { return G(p) > 0xC0 && R(p) < 0x50; }                      // 0xFE20E020

// The first pixel of the row (or column) from `from` towards `to` that is not like the one at from.
template <class Like>
int EdgeAlongRow(int y, int from, int to, Like like) {
  const int step = to > from ? 1 : -1;
  for (int x = from; x != to; x += step) {
    if (!like(qvtest::ReadPixel(GetDevice(), x, y))) return x;
  }
  return to;
}
template <class Like>
int EdgeAlongColumn(int x, int from, int to, Like like) {
  const int step = to > from ? 1 : -1;
  for (int y = from; y != to; y += step) {
    if (!like(qvtest::ReadPixel(GetDevice(), x, y))) return y;
  }
  return to;
}

// A battle level on the GL screen: a set-up world with the game's level and profile, its HUD
// playing from Play on. The test writes its data and makes its file system first.
class BattleOnScreen {
 public:
  BattleOnScreen(int width, int height, int virtualWidth) {
    guitest::StartGlScreen(width, height, virtualWidth, renderer, root);
    if (!renderer || !root) return;
    sound = std::make_unique<cSoundManager>(platform::OpenSilentAudioDevice());
    game = std::make_unique<cGame>();
    level = std::make_unique<cLevel>();
    profile = std::make_unique<cProfile>();
    level->SetStringProperty("Type", "battle");
    level->SetProperty("ManaAmount", 100.0f, 0);
    world = new cGameWorld;
    world->CreatePrototypes();
    world->SetSetUp(true);
  }
  ~BattleOnScreen() {
    if (game) {
      game->SetWorld(nullptr);
      game->SetLevel(nullptr);
      game->SetProfile(nullptr);
    }
    delete world;
    profile.reset();
    level.reset();
    game.reset();
    sound.reset();
    delete root;
    delete renderer;
    SetDisplaySettings(cDisplaySettings{});
  }
  BattleOnScreen(const BattleOnScreen&) = delete;
  BattleOnScreen& operator=(const BattleOnScreen&) = delete;

  // The enemy, of the fixture class "rival".
  ceActor* SpawnRival() {
    auto* enemy = static_cast<ceActor*>(world->SpawnEntity("enemy", "ACTOR"));
    if (!enemy) return nullptr;
    ceActor::SetActorClass(enemy, "rival", false);
    world->SetActors(nullptr, enemy);
    return enemy;
  }
  cGameInterface* Play() {
    game->SetWorld(world);
    game->SetLevel(level.get());
    game->SetProfile(profile.get());
    cGameInterface* hud = world->GetInterface();
    hud->SetHidden(false);
    hud->SetMode(cGameInterface::kModePlaying);
    world->SetPaused(false);
    return hud;
  }

  cRenderer* renderer = nullptr;
  cInterface* root = nullptr;
  std::unique_ptr<cSoundManager> sound;
  std::unique_ptr<cGame> game;
  std::unique_ptr<cLevel> level;
  std::unique_ptr<cProfile> profile;
  cGameWorld* world = nullptr;
};

TEST(cGameInterfacePixelTest, TheGaugesEdgesAndTheBottomBarsRepeatingPicture) {
  QV_REQUIRE_DISPLAY();
  scripttest::TempWorkFolder folder;
  folder.Write("Textures/gui/main/bottom_bar.ztx", Halves());
  folder.Write("Textures/gui/main/mana_bar.ztx", guitest::FlatZtx(64, 32, 0xFFFFFFFFu));
  folder.Write("Textures/gui/main/mana_b_bar.ztx", guitest::FlatZtx(128, 128, 0xFFFFFFFFu));
  for (const char* clear : {"mana_a", "mana_a_frozen", "mana_b", "mana_b_glow"}) {
    folder.Write(std::string("Textures/gui/main/") + clear + ".ztx", guitest::FlatZtx(64, 64, 0x00000000u));
  }
  for (const char* file : {"duellist.z3dt", "duellist_stand.zant", "duellist_act.zant"}) {
    folder.Write(std::string("Models/actors/") + file, entitytest::ReadEntityFixture(file));
  }
  folder.Write("Scripts/actors/rival.zsc", entitytest::ReadEntityFixture("rival.zsc"));
  cFileSystem files;
  cInterpreter interpreter;
  BattleOnScreen screen(480, 270, 2133);
  ASSERT_FALSE(HasFatalFailure());
  {
    cRenderer* renderer = screen.renderer;
    cLevel& level = *screen.level;
    level.SetPlayerMana(30.0f);
    level.SetEnemyMana(12.0f);
    level.SetEnemySpellCharge(0.5f);
    ceActor* enemy = screen.SpawnRival();
    ASSERT_NE(enemy, nullptr);
    enemy->SetProperty("MaxMana", 30.0f, 0);
    enemy->SetStringProperty("WandColor", "ff20e020");
    cGameInterface* hud = screen.Play();
    cGameInterfaceFrameProbe probe{hud};

    // The player's bar at 30 and then 100 of 100: (mana / 100 x 0.655 + 0.107) x 768 units from
    // x = 16. Measured on a row above the bottom bar (y 1022), where the bar shows over black, and
    // while the low warning's flash is at the bottom of its blink (clock 1.5 mod 2).
    const int row = static_cast<int>(1022 * kPixelsPerUnit);
    for (const float mana : {30.0f, 100.0f}) {
      SCOPED_TRACE(mana);
      level.SetPlayerMana(mana);
      for (int frame = 0; frame < 400 && !(probe.clock() > 9.0f && std::fmod(probe.clock(), 2.0f) > 1.5f); ++frame) {
        renderer->RenderFrame(0.05f);
      }
      const float right = (16.0f + (mana / 100.0f * 0.655f + 0.107f) * 768.0f) * kPixelsPerUnit;
      EXPECT_NEAR(EdgeAlongRow(row, 20, 300, PlayerBar), right, 1.0f);
      EXPECT_NEAR(EdgeAlongRow(row, 20, -1, PlayerBar) + 1, 16.0f * kPixelsPerUnit, 1.0f);
      probe.clock() = 0.0f;
    }
    // At rest (shown = held mana) the colour is the bar's own.
    EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), 60, row), 0xFF9000FFu, 4);

    // The enemy's bar at 40 % fills from x = W - 6 leftwards; its spell gauge at half charge
    // stands 64 units high from y = 1049 (in the bottom bar at 1075: (1 - 0.5) x 128 - 90 = -26).
    const float left = (2133.0f - (0.4f * 0.655f + 0.107f) * 768.0f - 6.0f) * kPixelsPerUnit;
    EXPECT_NEAR(EdgeAlongRow(row, 470, 300, EnemyBar) + 1, left, 1.0f);
    EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), 470, row), 0xFFAFFF00u, 4);
    const int column = static_cast<int>((2133.0f - 220.0f + 64.0f) * kPixelsPerUnit);
    const int gaugeMiddle = static_cast<int>(1081 * kPixelsPerUnit);
    ASSERT_TRUE(Gauge(qvtest::ReadPixel(GetDevice(), column, gaugeMiddle)))
        << std::hex << qvtest::ReadPixel(GetDevice(), column, gaugeMiddle);
    EXPECT_NEAR(EdgeAlongColumn(column, gaugeMiddle, 200, Gauge) + 1, 1049.0f * kPixelsPerUnit, 1.0f);
    EXPECT_NEAR(EdgeAlongColumn(column, gaugeMiddle, 269, Gauge), 1113.0f * kPixelsPerUnit, 1.0f);

    // The bottom bar's picture repeats across the whole width W + 1, every 128 units of texture
    // rectangle (a sprite maps its rectangle onto the image up to its last texel, so 128 texels
    // take 128 x 128 / 127 units): between the bars, and in the last pixel column beyond the
    // enemy's bar.
    const float period = 128.0f * 128.0f / 127.0f;
    const int barRow = static_cast<int>(1180 * kPixelsPerUnit);
    int checked = 0;
    for (int x = 0; x < 480; ++x) {
      if (x > 2 && (x < 140 || x > 410) && x != 479) continue;
      const float unit = (static_cast<float>(x) + 0.5f) / kPixelsPerUnit;
      const float phase = std::fmod(unit, period) / period;
      if (std::fabs(phase - 0.5f) < 0.06f || phase < 0.06f || phase > 0.94f) continue;
      const uint32_t p = qvtest::ReadPixel(GetDevice(), x, barRow);
      SCOPED_TRACE(x);
      EXPECT_PIXEL_NEAR(p | 0xFF000000u, phase < 0.5f ? 0xFFC02020u : 0xFF20C020u, 6);
      ++checked;
    }
    EXPECT_GT(checked, 30);
  }
}

// The power-up slots over a white screen, their pictures white: an empty slot shows nothing, a
// ready one the tint table's idle 0xFFE0E0E0, a waiting one 0xC0000000 (a quarter of the white
// behind), the selected one 0xFFFF6050. Then the selected power-up's picture over its target,
// bobbing with the HUD's clock.
TEST(cGameInterfacePixelTest, TheSlotLooksAtTheirCentresAndTheCursorOverItsTarget) {
  QV_REQUIRE_DISPLAY();
  scripttest::TempWorkFolder folder;
  folder.Write("Textures/tokens/pu_fireball_01.ztx", guitest::FlatZtx(64, 64, 0xFFFFFFFFu));
  for (const char* clear : {"gui/main/mana_bar", "gui/main/mana_a", "gui/main/mana_a_frozen", "tokens/token_arrow"}) {
    folder.Write(std::string("Textures/") + clear + ".ztx", guitest::FlatZtx(8, 8, 0x00000000u));
  }
  cFileSystem files;
  cInterpreter interpreter;
  BattleOnScreen screen(480, 270, 2133);
  ASSERT_FALSE(HasFatalFailure());
  {
    cRenderer* renderer = screen.renderer;
    cLevel& level = *screen.level;
    level.SetPlayerMana(100.0f);
    cGameInterface* hud = screen.Play();
    cGameInterfaceFrameProbe probe{hud};
    hud->FadeScreen(0xFFFFFFFFu, 0.0f);
    const int32_t slots[3] = {-1, 1, 0};
    for (int k = 0; k < 3; ++k) probe.slots()[k] = slots[k];
    probe.selected() = 2;
    // The bottom bar comes in within 1 s; the buttons stand on it.
    for (int frame = 0; frame < 30; ++frame) renderer->RenderFrame(0.05f);
    ASSERT_FLOAT_EQ(probe.bottomBar()->GetY(), 1075.0f);
    // The window shows no alpha: what blending leaves there is not compared.
    auto centre = [&](int k) {
      cButton* b = probe.powerUpButton(k);
      return qvtest::ReadPixel(GetDevice(), static_cast<int>((b->GetX() + 32.0f) * kPixelsPerUnit),
                               static_cast<int>((b->GetY() + 32.0f) * kPixelsPerUnit)) |
             0xFF000000u;
    };
    EXPECT_PIXEL_NEAR(centre(0), 0xFFFFFFFFu, 4);
    EXPECT_PIXEL_NEAR(centre(1), 0xFFE0E0E0u, 4);
    EXPECT_PIXEL_NEAR(centre(2), 0xFFFF6050u, 4);
    // While a power-up runs the filled slots wait.
    probe.selected() = -1;
    level.SetTargetMode(2, 1);
    renderer->RenderFrame(0.05f);
    EXPECT_PIXEL_NEAR(centre(0), 0xFFFFFFFFu, 4);
    EXPECT_PIXEL_NEAR(centre(1), 0xFF3F3F3Fu, 4);
    EXPECT_PIXEL_NEAR(centre(2), 0xFF3F3F3Fu, 4);

    // Over a dark screen the white picture stands 168 units above its target, 64 units left of
    // it, 16 units lower at clock 0.5 and 16 higher at 1.5.
    level.SetTargetMode(1, 0);
    probe.selected() = 0;
    hud->FadeScreen(0xFF203040u, 0.0f);
    hud->SetTargetPosition(cVector3(1000.0f, 700.0f, 0.0f));
    const int column = static_cast<int>(968.0f * kPixelsPerUnit);
    auto white = [](uint32_t p) { return R(p) > 0xF0 && G(p) > 0xF0 && B(p) > 0xF0; };
    auto dark = [&](uint32_t p) { return !white(p); };
    for (const float clock : {0.45f, 1.45f}) {
      SCOPED_TRACE(clock);
      probe.clock() = clock;
      renderer->RenderFrame(0.05f);
      const float top = 700.0f - 168.0f + 16.0f * std::sin(3.14159265f * probe.clock());
      EXPECT_NEAR(EdgeAlongColumn(column, 20, 269, dark), top * kPixelsPerUnit, 1.0f);
      EXPECT_NEAR(EdgeAlongColumn(column, static_cast<int>((top + 32.0f) * kPixelsPerUnit), 269, white),
                  (top + 64.0f) * kPixelsPerUnit, 1.0f);
      const uint32_t inside =
          qvtest::ReadPixel(GetDevice(), column, static_cast<int>((top + 32.0f) * kPixelsPerUnit)) | 0xFF000000u;
      const uint32_t above =
          qvtest::ReadPixel(GetDevice(), column, static_cast<int>((top - 10.0f) * kPixelsPerUnit)) | 0xFF000000u;
      EXPECT_PIXEL_NEAR(inside, 0xFFFFFFFFu, 4);
      EXPECT_PIXEL_NEAR(above, 0xFF203040u, 4);
    }
  }
}

// The defeat screen in a 480 x 300 window (W = 1920, a pixel every 4 units) on a battle level,
// over a white backdrop, the result text in a font whose every glyph is a white block.
TEST(cGameInterfacePixelTest, FourSecondsAfterADefeatTheSceneIsDarkenedAndTheResultShowsInItsRed) {
  QV_REQUIRE_DISPLAY();
  scripttest::TempWorkFolder folder;
  folder.Write("Textures/Fonts/menufont_01.ztx", guitest::SolidZtx(256, 0xFFFFFFFFu));
  folder.Write("FontMetrics/menufont_01.zfm", guitest::Metrics(256, 64));
  folder.Write("Textures/white.ztx", guitest::FlatZtx(64, 64, 0xFFFFFFFFu));
  for (const char* file : {"duellist.z3dt", "duellist_stand.zant", "duellist_act.zant"}) {
    folder.Write(std::string("Models/actors/") + file, entitytest::ReadEntityFixture(file));
  }
  folder.Write("Scripts/actors/rival.zsc", entitytest::ReadEntityFixture("rival.zsc"));
  cFileSystem files;
  cInterpreter interpreter;
  const std::string table = std::string("GUI_DEFEAT") + '\0' + "Defeat" + '\0';
  interpreter.ReadLanguageTable(table.data(), static_cast<int32_t>(table.size()));
  BattleOnScreen screen(480, 300, 1920);
  ASSERT_FALSE(HasFatalFailure());
  {
    cRenderer* renderer = screen.renderer;
    cGameWorld* world = screen.world;
    cLevel& level = *screen.level;
    // Under the HUD: the scene as a white wall.
    auto* backdrop = new ciImagePanel;
    backdrop->SetKey(0);
    backdrop->SetImage("white");
    backdrop->SetIPosition(0, 0);
    backdrop->SetSize(1921, 1201);
    backdrop->SetColor(0xFFFFFFFFu);
    screen.root->AddObject(backdrop);
    screen.root->SortObjects();
    level.SetEnemyMana(20.0f);
    level.SetStarted(true);
    ASSERT_NE(screen.SpawnRival(), nullptr);
    cGameInterface* hud = screen.Play();
    cGameInterfaceFrameProbe probe{hud};
    level.SetPlayerMana(0.0f);
    probe.displayedMana() = 0.5f;
    // The defeat comes in the first frame; 4 s later the scene has darkened and the text is held.
    // The game's frame steps the world (and the text holder in it) before the renderer's frame
    // updates the interface.
    auto frame = [&] {
      world->Update(0.05f, 0.05f);
      renderer->RenderFrame(0.05f);
    };
    frame();
    ASSERT_EQ(hud->GetMode(), cGameInterface::kModeLevelEnd);
    for (int i = 0; i < 79; ++i) frame();
    // The overlay's 0x70 of black over the white: 0x8F, 56 %, on both sides of the text and
    // below it.
    for (const auto& [x, y] : {std::pair{20, 40}, std::pair{460, 40}, std::pair{240, 200}, std::pair{20, 120}}) {
      EXPECT_PIXEL_NEAR(qvtest::ReadPixel(GetDevice(), x, y) | 0xFF000000u, 0xFF8F8F8Fu, 3) << x << ", " << y;
    }
    // "Defeat", six glyphs of 128 units centred on W / 2: its red (0xCFFF4040 at the top of each
    // glyph, towards black below) starts at y 364, and nothing above 330 is red.
    auto red = [](uint32_t p) { return R(p) > G(p) + 0x30 && R(p) > B(p) + 0x30; };
    const int top = static_cast<int>(364 * 0.25f);
    for (int x = 150; x < 330; x += 6) {
      SCOPED_TRACE(x);
      EXPECT_TRUE(red(qvtest::ReadPixel(GetDevice(), x, top + 1))) << std::hex << qvtest::ReadPixel(GetDevice(), x, top + 1);
      // Drawn over the overlay, not darkened with the scene (beneath it, its red would stay under 0x90).
      EXPECT_GT(R(qvtest::ReadPixel(GetDevice(), x, top + 1)), 0xC8u) << std::hex << qvtest::ReadPixel(GetDevice(), x, top + 1);
      EXPECT_NEAR(EdgeAlongColumn(x, 0, 150, [&](uint32_t p) { return !red(p); }), top, 1);
    }
    int redAbove = 0;
    for (int y = 0; y < static_cast<int>(330 * 0.25f); ++y) {
      for (int x = 0; x < 480; ++x) redAbove += red(qvtest::ReadPixel(GetDevice(), x, y)) ? 1 : 0;
    }
    EXPECT_EQ(redAbove, 0);
  }
}

}  // namespace
