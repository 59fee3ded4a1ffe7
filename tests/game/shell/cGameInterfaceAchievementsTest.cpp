// The in-game interface's achievement announcements on a world with a real profile, in frames of
// 0.1 s: one at a time, 5 s each, the language's texts with the counter's value in place of their
// first conversion, nothing for levels reached before the level's set-up, and nothing moves while
// the menu is open.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/entities/ceTextHolder.h"
#include "game/shell/cMenuInterface.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"
#include "tests/game/shell/HudEnv.h"

namespace {

using hudtest::HudEnv;

// The announcements so far, in the order they were spawned (the world is not stepped here, so the
// text holders stay).
std::vector<std::string> Announced(HudEnv& env) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < env.world->GetChildCount(); ++i) {
    if (auto* t = dynamic_cast<ceTextHolder*>(env.world->GetChildAt(i))) out.push_back(t->GetText()->GetText().CStr());
  }
  return out;
}

void SetValue(HudEnv& env, int32_t achievement, float value) {
  env.profile->SetProperty(cString("TrophyValue") + cString::FromInt(achievement), value, 0);
}

// A world whose HUD has gone through a level's set-up into play.
class Announcements : public HudEnv {
 public:
  Announcements() {
    std::string bytes;
    for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
             {"THOUSANDSEPARATOR", ","},
             {"ACHIEVEMENT_MAIN_01_2", "Silver duellist"},
             {"ACHIEVEMENT_MAIN_02", "%d points, 100%"},
             {"ACHIEVEMENT_MAIN_03", "%d spells"},
             {"ACHIEVEMENT_MAIN_03_1", "One spell"},
             {"ACHIEVEMENT_MAIN_04", "Ends in %"},
             {"ACHIEVEMENT_MAIN_05", "%i chains"},
             {"ACHIEVEMENT_MAIN_08", "%d wins in a row"},
             {"ACHIEVEMENT_MAIN_09", "No number here"}}) {
      bytes += id + '\0' + text + '\0';
    }
    interpreter->ReadLanguageTable(bytes.data(), static_cast<int32_t>(bytes.size()));
    world->SetPaused(false);
  }
  ~Announcements() {
    game->SetMenu(nullptr);
    delete menu;
  }
  void Play() {
    hud()->SetMode(cGameInterface::kModeLevelStart);
    Frames(31);  // the first frame of play takes the levels as they are
    ASSERT_EQ(hud()->GetMode(), cGameInterface::kModePlaying);
  }
  void OpenMenu(bool open) {
    if (!menu) {
      menu = new cMenuInterface;
      game->SetMenu(menu);
    }
    menu->SetBackdrop(open ? 1.0f : 0.0f, 0.0f);
  }
  ciImagePanel* trophy() { return probe().Panel("trophyPanel"); }
  cGameInterfaceFrameProbe frame{hud()};
  cMenuInterface* menu = nullptr;
};

TEST(cGameInterfaceAchievementsTest, TwoRisesInOneFrameAreAnnouncedLowerFirstAndTheOtherFiveSecondsLater) {
  Announcements env;
  SetValue(env, 0, 1.0f);  // earned before the level's set-up
  env.hud()->SetMode(cGameInterface::kModeLevelStart);
  env.Frames(15);
  SetValue(env, 6, 10.0f);  // earned during the level's start, before play
  env.Frames(15);
  ASSERT_EQ(env.hud()->GetMode(), cGameInterface::kModePlaying);
  env.Frames(100);
  EXPECT_TRUE(Announced(env).empty());
  EXPECT_EQ(env.probe().ShownTrophyLevel(0), 1);
  EXPECT_EQ(env.probe().ShownTrophyLevel(6), 1);

  SetValue(env, 7, 1234.0f);
  SetValue(env, 4, 1234.0f);
  env.Frames(1);
  EXPECT_EQ(Announced(env), std::vector<std::string>{"1,230 chains"});
  EXPECT_EQ(std::string(env.trophy()->GetImageName().CStr()), "gui/main/trophy_05_c");
  EXPECT_EQ(env.trophy()->GetFadeTarget(), 0xFFFFFFFFu);
  EXPECT_EQ(env.probe().ShownTrophyLevel(7), 0);  // waits its turn
  auto* holder = dynamic_cast<ceTextHolder*>(env.world->GetChildAt(env.world->GetChildCount() - 1));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetEffect(), ceTextHolder::kAlphaFade);

  // The picture stays until 3 s, then fades out over 2 s.
  env.Frames(29);
  EXPECT_EQ(env.trophy()->GetFadeTarget(), 0xFFFFFFFFu);
  env.Frames(2);
  EXPECT_EQ(env.trophy()->GetFadeTarget(), 0x00FFFFFFu);
  env.Frames(18);
  EXPECT_EQ(Announced(env).size(), 1u);
  int frames = 0;
  while (Announced(env).size() == 1u && frames < 10) {
    env.Frames(1);
    ++frames;
  }
  EXPECT_LE(frames, 3) << "the second announcement starts about 5 s after the first";
  EXPECT_EQ(Announced(env), (std::vector<std::string>{"1,230 chains", "1,234 wins in a row"}));
  EXPECT_EQ(std::string(env.trophy()->GetImageName().CStr()), "gui/main/trophy_08_c");
  env.Frames(200);
  EXPECT_EQ(Announced(env).size(), 2u);
}

TEST(cGameInterfaceAchievementsTest, TheTextTakesTheRoundedValueInPlaceOfItsFirstConversion) {
  struct Row {
    int32_t achievement;
    float value;
    const char* text;
    const char* picture;
  };
  const Row rows[] = {
      {0, 2, "Silver duellist", "gui/main/trophy_01_b"},       // one text per level
      {2, 117, "115 spells", "gui/main/trophy_03_b"},          // down to a multiple of 5
      {1, 12345, "12,340 points, 100%", "gui/main/trophy_02_b"},  // of 10, grouped; the rest as it is
      {3, 150, "Ends in %", "gui/main/trophy_04_a"},           // a lone "%" at the end
      {8, 11, "No number here", "gui/main/trophy_09_c"},
      {5, 50, "", "gui/main/trophy_06_a"},                     // a missing text: the picture still shows
  };
  Announcements env;
  env.Play();
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    SetValue(env, row.achievement, row.value);
    env.Frames(1);
    expected.push_back(row.text);
    EXPECT_EQ(Announced(env), expected);
    EXPECT_EQ(std::string(env.trophy()->GetImageName().CStr()), row.picture);
    EXPECT_FLOAT_EQ(env.frame.trophyTimer(), 5.0f);
    env.Frames(53);
    EXPECT_EQ(env.frame.trophyTimer(), 0.0f);
  }
}

TEST(cGameInterfaceAchievementsTest, WhileTheMenuIsOpenNothingStartsAndTheRunningOneWaits) {
  Announcements env;
  env.Play();
  SetValue(env, 8, 6.0f);
  env.Frames(10);
  ASSERT_EQ(Announced(env).size(), 1u);
  const float left = env.frame.trophyTimer();
  env.OpenMenu(true);
  SetValue(env, 7, 10.0f);
  env.Frames(100);
  EXPECT_EQ(env.frame.trophyTimer(), left);
  EXPECT_EQ(Announced(env).size(), 1u);
  env.OpenMenu(false);
  env.Frames(45);
  EXPECT_EQ(Announced(env).size(), 2u);

  // Outside play and the level's end the same holds.
  env.Frames(60);
  env.probe().SetModeState(cGameInterface::kModeIntro, 0, 0);
  SetValue(env, 6, 10.0f);
  env.Frames(100);
  EXPECT_EQ(Announced(env).size(), 2u);
  env.probe().SetModeState(cGameInterface::kModeLevelEnd, 0, 0);
  env.Frames(1);
  EXPECT_EQ(Announced(env).size(), 3u);
}

}  // namespace
