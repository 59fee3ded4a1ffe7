// The in-game interface's potion vials and scroll gauge on a world, in frames of 0.1 s: the
// milestones' texts, sparkles and sound, the percentage and the fill picture, the steam and
// bubbles, and the scroll's counter, picture and glowing stream.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/entities/ceTextHolder.h"
#include "scene/cSprite.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"
#include "tests/game/shell/HudEnv.h"

namespace {

using hudtest::HudEnv;

// A sprite's texture rectangle (u0, v0, u1, v1).
struct SpriteRect : cSprite {
  // The pointers to members are named through SpriteRect, which may reach what cSprite keeps
  // protected, but their type belongs to cSprite. They therefore work on a plain cSprite, and the
  // sprite passed in need not be a SpriteRect.
  static std::vector<float> Of(cSprite* s) {
    return {s->*(&SpriteRect::uMin), s->*(&SpriteRect::vMin), s->*(&SpriteRect::uMax), s->*(&SpriteRect::vMax)};
  }
};

// The texts spawned so far, in order (the world is not stepped here, so the holders stay).
std::vector<std::string> Spawned(HudEnv& env) {
  std::vector<std::string> out;
  // The cast skips children that are not text holders, so the world's other bodies do not disturb
  // the comparison.
  for (int32_t i = 0; i < env.world->GetChildCount(); ++i) {
    if (auto* t = dynamic_cast<ceTextHolder*>(env.world->GetChildAt(i))) out.push_back(t->GetText()->GetText().CStr());
  }
  return out;
}

// Particles alive in a system (its live count waits for the next draw).
int32_t Alive(cParticleSystem* system) {
  int32_t n = 0;
  for (int32_t i = 0; i < system->GetCapacity(); ++i) n += system->IsAlive(i) ? 1 : 0;
  return n;
}

// A playing interface on a level of the given type. Tests set the level's saved amounts as
// targets, may place the shown fill directly through frame, then run frames and read the result
// through probe().
class Gauges : public HudEnv {
 public:
  explicit Gauges(const char* type) {
    std::string bytes;
    // The table is a run of NUL-terminated pairs, id then text. Each id is given itself as text,
    // so a spawned holder reads as the id of its milestone.
    for (const char* id : {"GUI_POTION50", "GUI_POTION75", "GUI_POTIONFULL"}) bytes += std::string(id) + '\0' + id + '\0';
    interpreter->ReadLanguageTable(bytes.data(), static_cast<int32_t>(bytes.size()));
    level->SetStringProperty("Type", type);
    world->SetPaused(false);
    probe().SetModeState(cGameInterface::kModePlaying, 0, 0);
    // Started() hands over the sounds begun since its last call, so this call drops those of the
    // set-up and a test's first reading holds its own frames' sounds.
    Started();
  }
  void Potion(float level0, float level1) {
    level->SetProperty("Save_PotionLevel0", level0, 0);
    level->SetProperty("Save_PotionLevel1", level1, 0);
  }
  // The gauge shows the fields already uncovered, initial minus under: Scroll(20, 13) has the
  // counter heading for 7.
  void Scroll(int32_t initial, int32_t under) {
    level->SetProperty("Save_ScrollUnderInitial", static_cast<float>(initial), 0);
    level->SetProperty("Save_ScrollUnder", static_cast<float>(under), 0);
  }
  int32_t Sparkles() { return Alive(probe().StarsFlow()); }
  std::string Percent(int32_t k) { return probe().Text("vialTexts" + std::to_string(k))->GetText().CStr(); }
  cGameInterfaceFrameProbe frame{hud()};
};

TEST(cGameInterfaceVialsTest, OnlyTheFirstMilestoneAFillReachesInAFrameCounts) {
  struct Row {
    float from, to;
    const char* text;
    int32_t sparkles;
    bool sound;
  };
  // A frame that crosses several milestones announces the highest one alone: from 0.20 to 0.80
  // passes both 50 % and 75 %, yet gives one text and 50 sparkles, not 25 more.
  const Row rows[] = {
      {0.48f, 0.80f, "GUI_POTION75", 50, false},
      {0.20f, 0.80f, "GUI_POTION75", 50, false},  // past 50 % as well
      {0.30f, 1.00f, "GUI_POTIONFULL", 100, true},
      {0.40f, 0.60f, "GUI_POTION50", 25, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + std::string(" from ") + std::to_string(row.from));
    Gauges env("potion");
    env.frame.vialFill()[1] = row.from;
    // A frame closes a tenth of the gap to the target, so the target must lie ten times as far
    // away as the wanted step. For 0.20 to 0.80 it is 0.2 + 0.6 / 0.1 = 6.2, and the frame adds
    // (6.2 - 0.2) * 0.1 = 0.6.
    env.Potion(0.0f, row.from + (row.to - row.from) / 0.1f);  // reached in one frame of 0.1 s
    const int32_t before = env.Sparkles();
    env.Frames(1);
    EXPECT_NEAR(env.probe().VialFill(1), row.to, 1e-6f);
    EXPECT_EQ(Spawned(env), std::vector<std::string>{row.text});
    EXPECT_EQ(env.Sparkles() - before, row.sparkles);
    EXPECT_EQ(env.Started(), row.sound ? std::vector<std::string>{"sfx/potion_full"} : std::vector<std::string>{});
    // The world's newest child is the text just spawned, since Spawned() has shown that this frame
    // made one.
    auto* holder = dynamic_cast<ceTextHolder*>(env.world->GetChildAt(env.world->GetChildCount() - 1));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetEffect(), ceTextHolder::kGrow);
  }
}

TEST(cGameInterfaceVialsTest, AFillingVialShowsEachMilestoneOnceAndFullAgainOnlyAfterADrop) {
  Gauges env("potion");
  env.Potion(1.0f, 0.0f);
  std::vector<int32_t> bursts;
  int32_t sounds = 0;
  // After n frames the fill is 1 - 0.9^n. It passes 0.5 in frame 7, 0.75 in frame 14 and 0.99 in
  // frame 44, so 80 frames cover the three milestones with room to spare.
  for (int i = 0; i < 80; ++i) {
    const size_t texts = Spawned(env).size();
    const int32_t sparkles = env.Sparkles();
    env.Frames(1);
    // Sparkles are compared across the single frame in which a text appears, which ties each burst
    // to its own milestone.
    if (Spawned(env).size() != texts) bursts.push_back(env.Sparkles() - sparkles);
    for (const std::string& s : env.Started()) sounds += s == "sfx/potion_full";
  }
  EXPECT_GE(env.probe().VialFill(0), 0.99f);
  EXPECT_EQ(Spawned(env), (std::vector<std::string>{"GUI_POTION50", "GUI_POTION75", "GUI_POTIONFULL"}));
  EXPECT_EQ(bursts, (std::vector<int32_t>{25, 50, 100}));
  EXPECT_EQ(sounds, 1);

  // Held full, falling and rising inside the top: nothing more; back up past 0.99: full again.
  env.Frames(50);
  env.Potion(0.9f, 0.0f);
  // The fill sinks to about 0.9 + 0.1 * 0.9^30 = 0.904. That is below 0.99, which arms the full
  // milestone again, but far above 0.75, so the lower ones have no second crossing.
  env.Frames(30);
  ASSERT_LT(env.probe().VialFill(0), 0.99f);
  EXPECT_EQ(Spawned(env).size(), 3u);
  env.Potion(1.0f, 0.0f);
  env.Frames(40);
  EXPECT_EQ(Spawned(env), (std::vector<std::string>{"GUI_POTION50", "GUI_POTION75", "GUI_POTIONFULL", "GUI_POTIONFULL"}));
  int32_t again = 0;
  // The last reading of Started() was in the loop above, so this one covers the holding, the drop
  // and the new rise together.
  for (const std::string& s : env.Started()) again += s == "sfx/potion_full";
  EXPECT_EQ(again, 1);
}

TEST(cGameInterfaceVialsTest, ThePercentageAndThePictureFollowTheShownFill) {
  // The percentage rounds up from a fraction of .2: 99.2 becomes 100 and 99.15 stays 99, just as
  // 49.2 becomes 50 and 49.15 stays 49.
  const std::pair<float, const char*> rows[] = {
      {0.992f, "100%"}, {0.9915f, "99%"}, {0.492f, "50%"}, {0.4915f, "49%"}, {0.0f, "0%"}, {1.0f, "100%"},
  };
  Gauges env("potion");
  for (const auto& [fill, text] : rows) {
    SCOPED_TRACE(text);
    env.frame.vialFill()[0] = fill;
    env.frame.vialFill()[1] = fill;
    // With the target equal to the shown fill the frame moves nothing, so the rows are checked at
    // exactly the fill they name.
    env.Potion(fill, fill);
    env.Frames(1);
    EXPECT_EQ(env.Percent(0), text);
    EXPECT_EQ(env.Percent(1), text);
    // The picture's share of its 384 units runs from 0.089 for an empty vial to 0.709 for a full
    // one. Y plus height is 128 at any fill, so the bottom edge stays put and the top edge moves.
    const float h = fill * 0.62f + 0.089f;
    for (int k = 0; k < 2; ++k) {
      ciImagePanel* bar = env.probe().Panel("vialBars" + std::to_string(k));
      EXPECT_FLOAT_EQ(bar->GetX(), static_cast<float>(env.W() - 352 - 256 * k));
      EXPECT_NEAR(bar->GetY(), (1.0f - h) * 384.0f - 256.0f, 1e-3f);
      EXPECT_NEAR(bar->GetHeight(), h * 384.0f, 1e-3f);
      EXPECT_EQ(bar->GetWidth(), 384.0f);
      const std::vector<float> rect = SpriteRect::Of(bar->GetSprite());
      // The texture is cut at the same share as the panel, so the liquid is uncovered from below
      // instead of being stretched.
      EXPECT_NEAR(rect[1], 1.0f - h, 1e-6f);
      EXPECT_EQ(rect[3], 1.0f);
      EXPECT_NEAR(env.probe().SteamEmitter(k).GetRate(), fill * 80.0f, 1e-3f);
      EXPECT_NEAR(env.probe().BubbleEmitter(k).GetRate(), fill * 20.0f, 1e-3f);
      // Bubbles start higher as the vial fills, y growing downwards: at 0.5 the emitter sits at
      // 1184 - 56 = 1128.
      EXPECT_NEAR(env.probe().BubbleEmitter(k).GetPosition().y, 1184.0f - fill * 112.0f, 1e-3f);
    }
  }
}

TEST(cGameInterfaceVialsTest, AnEmptyVialEmitsNoSteamAndNoBubbles) {
  Gauges env("potion");
  env.Potion(0.0f, 0.0f);
  // The construction's bubble rate would show in the first frame, before the gauges step.
  for (int k = 0; k < 2; ++k) env.probe().BubbleEmitter(k).SetRate(0.0f);
  env.Frames(30);
  EXPECT_EQ(Alive(env.probe().SteamFlow()), 0);
  EXPECT_EQ(Alive(env.probe().BubbleFlow(0)), 0);
  EXPECT_EQ(Alive(env.probe().BubbleFlow(1)), 0);
  EXPECT_TRUE(Spawned(env).empty());
  // A filled one does.
  env.frame.vialFill()[0] = 0.5f;
  env.Potion(0.5f, 0.0f);
  env.Frames(10);
  EXPECT_GT(Alive(env.probe().BubbleFlow(0)), 0);
  // Both vials share one steam system but have a bubble system each, so it is the bubbles that
  // show which vial is filled.
  EXPECT_GT(Alive(env.probe().SteamFlow()), 0);
  EXPECT_EQ(Alive(env.probe().BubbleFlow(1)), 0);
}

TEST(cGameInterfaceVialsTest, TheScrollCountsUncoveredFieldsAndItsGlowStopsWithTheLastOne) {
  Gauges env("scroll");
  env.Scroll(20, 13);
  env.frame.displayedScroll() = 6.3f;  // 6.37 after the frame, shown rounded up from .2
  env.Frames(1);
  cText* text = env.probe().Text("scrollText");
  ciImagePanel* bar = env.probe().Panel("scrollBar");
  EXPECT_EQ(std::string(text->GetText().CStr()), "7/20");
  // Worked from the value after the frame: 6.37 / 20 * 0.7 + 0.06 = 0.283, which gives a height of
  // about 108.7, a Y of about 19.3 and a glow rate of about 28.3.
  const float h = env.frame.displayedScroll() / 20.0f * 0.7f + 0.06f;
  EXPECT_NEAR(bar->GetHeight(), h * 384.0f, 1e-3f);
  EXPECT_NEAR(bar->GetY(), (1.0f - h) * 384.0f - 256.0f, 1e-3f);
  EXPECT_NEAR(env.probe().ScrollGlowEmitter().GetRate(), h * 100.0f, 1e-3f);
  EXPECT_NEAR(env.probe().ScrollGlowEmitter().GetPosition().y, 1196.0f - h * 376.0f, 1e-3f);

  env.Scroll(20, 1);
  env.Frames(20);
  EXPECT_GT(env.probe().ScrollGlowEmitter().GetRate(), 0.0f);
  // The glow follows the real count and stops at once, while the counter still eases: it stands
  // near 17.7 after this frame and reads 18/20.
  env.Scroll(20, 0);
  env.Frames(1);
  EXPECT_EQ(env.probe().ScrollGlowEmitter().GetRate(), 0.0f);
  EXPECT_NE(std::string(text->GetText().CStr()), "20/20");  // the counter is still on its way
  env.Frames(100);
  EXPECT_EQ(std::string(text->GetText().CStr()), "20/20");
  EXPECT_EQ(env.probe().ScrollGlowEmitter().GetRate(), 0.0f);
}

TEST(cGameInterfaceVialsTest, AScrollWithNothingCoveredShowsZeroAndAnEmptyGauge) {
  Gauges env("scroll");
  env.Scroll(0, 0);
  // A rate left over from before must be switched off by the gauge itself, so the zero checked at
  // the end cannot be the starting value.
  env.probe().ScrollGlowEmitter().SetRate(40.0f);
  env.Frames(20);
  ciImagePanel* bar = env.probe().Panel("scrollBar");
  EXPECT_EQ(std::string(env.probe().Text("scrollText")->GetText().CStr()), "0");
  EXPECT_EQ(bar->GetX(), static_cast<float>(env.W() - 352));
  // With no initial count there is no ratio to show. The panel shrinks onto its bottom edge at
  // 128, and its texture strip has no height either.
  EXPECT_EQ(bar->GetY(), 128.0f);
  EXPECT_EQ(bar->GetHeight(), 0.0f);
  EXPECT_EQ(SpriteRect::Of(bar->GetSprite()), (std::vector<float>{0.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(env.probe().ScrollGlowEmitter().GetRate(), 0.0f);
  EXPECT_EQ(env.hud()->GetMode(), cGameInterface::kModePlaying);
}

TEST(cGameInterfaceVialsTest, OutsidePlayAndTheLevelsEndTheGaugesStayAsTheyAre) {
  Gauges env("potion");
  env.Potion(1.0f, 1.0f);
  env.probe().SetModeState(cGameInterface::kModeIntro, 0, 0);
  env.Frames(10);
  EXPECT_EQ(env.probe().VialFill(0), 0.0f);
  env.probe().SetModeState(cGameInterface::kModeLevelEnd, 0, 0);
  env.Frames(1);
  // A single step from zero, 0 + (1 - 0) * 0.1: the ten intro frames left nothing behind to catch
  // up on, and the gauges do move in the level-end mode.
  EXPECT_NEAR(env.probe().VialFill(0), 0.1f, 1e-6f);
}

}  // namespace
