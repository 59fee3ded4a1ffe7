// The in-game interface's power-up slots and hints on a world (recording device, W = 1920): the
// slot buttons' looks and ready sound, the flights' trails and arrival, the target cursor's bob,
// the buttons on the moving bottom bar, a challenge's slot pictures, and the hint lines under the
// pointer with their placement at the screen's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui/cInterface.h"
#include "render/cTexture.h"
#include "scene/cParticleSystem.h"
#include "scene/cSprite.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"
#include "tests/game/shell/HudEnv.h"

namespace {

using hudtest::HudEnv;

constexpr ARGB kInvisible = 0x00FFFFFFu;
constexpr ARGB kSelected = 0xFFFF6050u;

// Particles alive in the orbs' and trails' system (its live count waits for the next draw).
int32_t OrbsAlive(HudEnv& env) {
  cParticleSystem* system = env.probe().OrbFlow();
  int32_t n = 0;
  for (int32_t i = 0; i < system->GetCapacity(); ++i) n += system->IsAlive(i) ? 1 : 0;
  return n;
}

class Slots : public HudEnv {
 public:
  explicit Slots(int32_t configuredWidth = 0) : HudEnv(960, 600, configuredWidth) {
    level->SetStringProperty("Type", "battle");
    world->SetPaused(false);
    frame.mode() = cGameInterface::kModePlaying;
    Started();
  }
  // Frames of dt; how many ready sounds started in them.
  int Frames(int count, float dt) {
    int sounds = 0;
    for (int i = 0; i < count; ++i) {
      hud()->Update(dt, dt);
      for (const std::string& name : Started()) sounds += name == "sfx/powerup_slot";
    }
    return sounds;
  }
  // A power-up runs while the level is casting one.
  void Running(bool on) { level->SetTargetMode(on ? 2 : 0, on ? 1 : 0); }
  cGameInterfaceFrameProbe frame{hud()};
};

TEST(cGameInterfaceSlotsTest, EachSlotShowsOneOfFourLooksAndSoundsWhenItBecomesReady) {
  struct Row {
    const char* name;
    int32_t kind;
    bool selected, running, enabledBefore;
    ARGB colour;
    bool enabled;
    int sounds;  // over two frames
  };
  const Row rows[] = {
      {"empty", -1, false, false, true, kInvisible, false, 0},
      {"ready after waiting", 1, false, false, false, 0, true, 1},
      {"ready already", 1, false, false, true, 0, true, 0},
      {"waiting while a power-up runs", 1, false, true, true, 0, false, 0},
      {"selected", 0, true, false, false, kSelected, true, 0},
      {"selected while a power-up runs", 0, true, true, false, kSelected, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Slots env;
    env.frame.slots()[1] = row.kind;
    env.frame.selected() = row.selected ? 1 : -1;
    env.Running(row.running);
    cButton* button = env.frame.powerUpButton(1);
    button->SetImageColor(0x12345678u);
    button->SetEnabled(row.enabledBefore);
    EXPECT_EQ(env.Frames(2, 0.1f), row.sounds);
    EXPECT_EQ(button->GetImageColor(), row.colour);
    EXPECT_EQ(button->IsEnabled(), row.enabled);
  }
}

TEST(cGameInterfaceSlotsTest, APowerUpArrivingWhileAnotherRunsSoundsOnArrivalAndAgainAtItsEnd) {
  Slots env;
  env.Running(true);
  ASSERT_EQ(env.hud()->AnnouncePowerUp(1, 1, 400, 500), 0);
  env.Started();
  cButton* button = env.frame.powerUpButton(0);
  ciImagePanel* flying = env.frame.flyImage(0);
  // In flight (1.5 s): the button keeps its empty look, the trail follows the picture.
  EXPECT_EQ(env.Frames(60, 1.0f / 60.0f), 0);
  EXPECT_FALSE(flying->IsHidden());
  EXPECT_EQ(button->GetImageColor(), kInvisible);
  EXPECT_FALSE(button->IsEnabled());
  int frames = 60;
  int sounds = 0;
  while (!flying->IsHidden() && frames < 120) {
    sounds += env.Frames(1, 1.0f / 60.0f);
    ++frames;
  }
  // Arrived (under 0.03 s of its move left): ready, with the sound, though a power-up runs.
  EXPECT_TRUE(flying->IsHidden());
  EXPECT_EQ(sounds, 1);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(button->GetImageColor(), 0u);
  // The next frame it waits for the running power-up, and is ready again, with the sound, after.
  EXPECT_EQ(env.Frames(1, 0.1f), 0);
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_EQ(env.frame.slotTrail(0).GetRate(), 0.0f);
  EXPECT_EQ(env.Frames(5, 0.1f), 0);
  env.Running(false);
  EXPECT_EQ(env.Frames(3, 0.1f), 1);
  EXPECT_TRUE(button->IsEnabled());
}

TEST(cGameInterfaceSlotsTest, AFlightTrailsSparklesFromItsPictureHalvedOnASmallScreen) {
  for (const auto& [width, rate] : {std::pair{0, 150.0f}, std::pair{960, 75.0f}}) {
    SCOPED_TRACE(width);
    Slots env(width);
    ASSERT_EQ(env.hud()->AnnouncePowerUp(0, 1, 400, 500), 0);
    env.Frames(3, 0.1f);
    cpeSimplePointEmitter& trail = env.frame.slotTrail(0);
    EXPECT_EQ(trail.GetRate(), rate);
    EXPECT_EQ(trail.GetStartColour(), 0xFFFFC080u);
    // The other slots' trails stay off.
    EXPECT_EQ(env.frame.slotTrail(1).GetRate(), 0.0f);
    EXPECT_GT(OrbsAlive(env), 0);
  }
}

TEST(cGameInterfaceSlotsTest, TheTargetCursorBobsOverTheTargetOnlyWhilePlaying) {
  struct Row {
    int32_t mode;
    int32_t selected;
    bool shown;
  };
  const Row rows[] = {{5, 0, true}, {5, 2, true}, {5, -1, false}, {2, 0, false}, {9, 0, false}, {1, 1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.selected));
    Slots env;
    env.frame.mode() = row.mode;
    env.frame.selected() = row.selected;
    env.hud()->SetTargetPosition(cVector3(900.0f, 700.0f, 0.0f));
    ciImagePanel* cursor = env.frame.targetCursor();
    ciImagePanel* arrow = env.frame.targetArrow();
    cursor->SetHidden(!row.shown);
    arrow->SetHidden(!row.shown);
    // At clock 0.5 the picture is 16 units low, at 1.5 16 units high, at 2 in the middle.
    for (const auto& [clock, y] : {std::pair{0.5f, 548.0f}, std::pair{1.5f, 516.0f}, std::pair{2.0f, 532.0f}}) {
      env.frame.clock() = clock - 0.1f;
      env.Frames(1, 0.1f);
      for (ciImagePanel* panel : {cursor, arrow}) {
        EXPECT_EQ(panel->IsHidden(), !row.shown);
        if (!row.shown) continue;
        EXPECT_FLOAT_EQ(panel->GetX(), 836.0f);
        EXPECT_NEAR(panel->GetY(), y, 0.01f) << clock;
      }
    }
  }
}

TEST(cGameInterfaceSlotsTest, TheSlotButtonsRideTheBottomBarTheMiddleOneLower) {
  Slots env;
  ciImagePanel* bar = env.frame.bottomBar();
  const float xs[3] = {173.0f, 285.0f, 396.0f};
  const float drops[3] = {86.0f, 82.0f, 86.0f};
  for (const float y : {1075.0f, 1416.0f, 1200.5f}) {
    bar->MoveTo(false, 0.0f, 0.0f, 0.0f, y, cInterfaceObject::kTweenNone);
    env.Frames(1, 0.1f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(env.frame.powerUpButton(k)->GetX(), xs[k]) << k;
      EXPECT_FLOAT_EQ(env.frame.powerUpButton(k)->GetY(), y - drops[k]) << k;
    }
  }
  // Sliding out at a level's end, they go down with the bar, a frame behind its move.
  bar->MoveTo(false, 0.0f, 0.0f, 0.0f, 1075.0f, cInterfaceObject::kTweenNone);
  bar->MoveTo(true, 1.0f, 0.0f, 0.0f, 1416.0f, cInterfaceObject::kTweenEaseOut);
  for (int i = 0; i < 12; ++i) {
    const float before = bar->GetY();
    env.Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(env.frame.powerUpButton(1)->GetY(), before - 82.0f) << i;
  }
  EXPECT_FLOAT_EQ(env.frame.powerUpButton(0)->GetY(), 1416.0f - 86.0f);
}

std::string Picture(cButton* button) {
  const cTexture* t = button->GetImage() ? button->GetImage()->GetTexture(0, 0) : nullptr;
  return t ? t->GetName().CStr() : "";
}

TEST(cGameInterfaceSlotsTest, AChallengeShowsItsOwnGradeOfEachFilledSlot) {
  for (const char* type : {"timed", "survival", "battle", "potion"}) {
    SCOPED_TRACE(type);
    Slots env;
    env.level->SetStringProperty("Type", type);
    env.level->SetProperty("Challenge_TokenLevel0", 3.0f, 0);
    env.level->SetProperty("Challenge_TokenLevel1", 2.0f, 0);
    env.profile->SetProperty("TokenLevel0", 1.0f, 0);
    env.profile->SetProperty("TokenLevel1", 1.0f, 0);
    env.hud()->SetPowerUpSlot(0, 1);
    env.hud()->SetPowerUpSlot(2, 0);
    const std::string empty = Picture(env.frame.powerUpButton(1));
    env.Frames(2, 0.1f);
    const bool challenge = std::string(type) == "timed" || std::string(type) == "survival";
    EXPECT_EQ(Picture(env.frame.powerUpButton(0)), challenge ? "tokens/pu_blizzard_02" : "tokens/pu_blizzard_01");
    EXPECT_EQ(Picture(env.frame.powerUpButton(2)), challenge ? "tokens/pu_fireball_03" : "tokens/pu_fireball_01");
    EXPECT_EQ(Picture(env.frame.powerUpButton(1)), empty);
  }
}

// The hints: the root interface's pointer picks the widget, the world's places the lines.
class Hints : public Slots {
 public:
  Hints() {
    cInterface::SetInputSources(&sources);
    frame.bottomBar()->SetIPosition(0.0f, 1075.0f);
    Frames(1, 0.25f);
    button = frame.powerUpButton(1);
    button->SetToolTip("Fire", 0xFFFF0000u, 0xFF00FF00u, "Burns a cell and every cell around it", 0xFF0000FFu, 0xFFFFFF00u);
  }
  ~Hints() { cInterface::SetInputSources(nullptr); }
  void PointAt(float x, float y) {
    root->OnMouseMove(x, y);
    world->SetPointerPosition(cVector3(x, y, 0.0f));
  }
  void PointAtButton() { PointAt(button->GetX() + 20.0f, button->GetY() + 20.0f); }
  std::string Title() { return frame.hintTitleText()->GetText().CStr(); }
  std::string Body() { return frame.hintBodyText()->GetText().CStr(); }

  static bool inFront;
  static bool InFront() { return inFront; }
  static bool NoKeys(uint8_t*) { return false; }
  cInterface::InputSources sources{&InFront, &NoKeys};
  cButton* button = nullptr;
};
bool Hints::inFront = true;

TEST(cGameInterfaceSlotsTest, AHudWidgetsHintShowsItsTitleAndAfterARestItsBody) {
  Hints env;
  env.PointAtButton();  // disabled, and still hinted
  ASSERT_FALSE(env.button->IsEnabled());
  cText* title = env.frame.hintTitleText();
  cText* body = env.frame.hintBodyText();
  // The title at once; the body once the pointer has rested more than 0.7 s.
  const struct {
    const char* body;
    float hoverAfter;
  } steps[] = {{"", 0.25f}, {"", 0.5f}, {"", 0.75f}, {"Burns a cell and every cell around it", 0.0f}};
  for (const auto& step : steps) {
    env.Frames(1, 0.25f);
    EXPECT_EQ(env.Title(), "Fire");
    EXPECT_EQ(env.Body(), step.body);
    EXPECT_EQ(env.frame.hintHoverTime(), step.hoverAfter);
  }
  env.Frames(2, 0.25f);
  EXPECT_EQ(title->GetColor(), 0xFFFF0000u);
  EXPECT_EQ(title->GetColor2(), 0xFF00FF00u);
  EXPECT_EQ(body->GetColor(), 0xFF0000FFu);
  EXPECT_EQ(body->GetColor2(), 0xFFFFFF00u);
  EXPECT_FALSE(body->IsHidden());
  EXPECT_EQ(env.frame.hintHoverTime(), 0.0f);
}

TEST(cGameInterfaceSlotsTest, HintLinesFadeAndEmptyOffTheHudsOwnWidgets) {
  enum Target { kGrandchild, kUntitledChild, kHud, kBehind };
  const struct {
    const char* name;
    Target target;
    bool fades;
  } rows[] = {
      {"a widget of the bottom bar", kGrandchild, true},
      {"a HUD widget without a title", kUntitledChild, true},
      {"the HUD itself", kHud, true},
      {"the window behind: nothing under the pointer", kBehind, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Hints env;
    env.PointAtButton();
    env.Frames(5, 0.25f);
    ASSERT_EQ(env.Body(), "Burns a cell and every cell around it");
    // The score panel sits inside the bottom bar.
    ciImagePanel* score = env.probe().Panel("scorePanel");
    score->SetIgnoreHits(false);
    score->SetToolTip("Score", 0xFFFFFFFFu, 0xFFFFFFFFu, "Points", 0xFFFFFFFFu, 0xFFFFFFFFu);
    env.hud()->SetHintTitle("Yours");
    const float W = static_cast<float>(env.W());
    switch (row.target) {
      case kGrandchild:
        env.PointAt(score->GetX() + 10.0f, env.frame.bottomBar()->GetY() + 10.0f);
        break;
      case kUntitledChild:
        env.button->SetToolTip("", 0, 0, "", 0, 0);
        break;
      case kHud:
        env.PointAt(W / 2.0f, 400.0f);
        break;
      case kBehind:
        Hints::inFront = false;
        env.PointAt(W / 2.0f, 400.0f);
        break;
    }
    env.Frames(1, 0.25f);
    EXPECT_EQ(env.frame.hintDelay(), row.fades ? 0.3f : 0.0f);
    EXPECT_EQ(env.Title(), "Fire");
    // 0.3 s later both lines are empty, and stay so; the other widget's title never shows.
    env.Frames(4, 0.25f);
    EXPECT_EQ(env.Title(), row.fades ? "" : "Fire");
    EXPECT_EQ(env.Body(), row.fades ? "" : "Burns a cell and every cell around it");
    EXPECT_EQ(env.frame.hintDelay(), 0.0f);
    if (row.target == kHud) {
      // Its own hint is cleared, its body's colours set.
      EXPECT_EQ(std::string(env.hud()->GetHintTitle().CStr()), "");
      EXPECT_EQ(env.hud()->GetToolTipLine2Color(), 0xCFFFFF80u);
      EXPECT_EQ(env.hud()->GetToolTipLine2Color2(), 0xCFFFFFFFu);
    } else {
      EXPECT_EQ(std::string(env.hud()->GetHintTitle().CStr()), "Yours");
    }
    Hints::inFront = true;
  }
}

TEST(cGameInterfaceSlotsTest, HintLinesFollowThePointerAndStayOnTheScreen) {
  Hints env;
  env.PointAtButton();
  env.Frames(5, 0.25f);
  cText* title = env.frame.hintTitleText();
  cText* body = env.frame.hintBodyText();
  // The draw's layout measures the lines: the body is wider, and wraps.
  title->UpdateLayout();
  body->UpdateLayout();
  const float w = body->GetTextWidth();
  const float h2 = body->GetTextHeight();
  ASSERT_GT(w, title->GetTextWidth());
  ASSERT_GT(h2, body->GetGlyphHeight());
  const float W = static_cast<float>(env.W());
  const struct {
    float px, py;
    float x, titleY, bodyY;
  } rows[] = {
      {500.0f, 400.0f, 548.0f, 408.0f, 456.0f},
      {W - 10.0f, 400.0f, W - w - 32.0f, 408.0f, 456.0f},
      {500.0f, 1190.0f, 548.0f, 1200.0f - h2 - 112.0f, 1200.0f - h2 - 64.0f},
      {W, 1200.0f, W - w - 32.0f, 1200.0f - h2 - 112.0f, 1200.0f - h2 - 64.0f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.px) + ", " + std::to_string(row.py));
    // Only the world's pointer moves: the hint stays the button's.
    env.world->SetPointerPosition(cVector3(row.px, row.py, 0.0f));
    env.Frames(1, 0.25f);
    EXPECT_FLOAT_EQ(title->GetX(), row.x);
    EXPECT_FLOAT_EQ(body->GetX(), row.x);
    EXPECT_FLOAT_EQ(title->GetY(), row.titleY);
    EXPECT_FLOAT_EQ(body->GetY(), row.bodyY);
  }
}

}  // namespace
