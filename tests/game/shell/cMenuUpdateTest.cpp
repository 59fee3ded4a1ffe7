// The menu's frame: what follows the end of a level, the main menu after the menu level's load,
// the backdrop's rise, the eyes, and the volume bars.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/cJobHandler.h"
#include "core/cSoundManager.h"
#include "core/cWorker.h"
#include "gui/cInterface.h"
#include "platform/clock.h"
#include "render/cRenderer.h"
#include "tests/game/shell/MenuTestSupport.h"

namespace {

using menutest::MenuApp;

// The settings text each test starts from. LastProfile names profile0, the profile whose file,
// profile0.zsc, the first test reads back for the player Ann.
const char* kCurrent = "screensize 960 600\r\nfullscreen 0\r\nLastProfile profile0\r\n";

// Each row gets a fresh application, plays one level to its end and checks four places that must
// agree: the menu's screens, the profile in memory, the profile's file and, for challenges, the
// score table in the settings file.
TEST(cMenuUpdateTest, WhatFollowsTheEndOfALevel) {
  struct Row {
    const char* what;
    const char* level;
    const char* type;
    const char* next;
    // The outcome as the HUD is told it. Challenge rows leave it false, since their result is the
    // score.
    bool won;
    float score;
    bool upgradePending;
    bool byQuit;  // the player quits during the end of the level instead
    // Afterwards:
    int32_t screen, nextScreen;
    // Level names are compared as text, so a null here skips both this check and the one on the
    // level the game was asked to load.
    const char* menuLevel;  // the level the menu will start, null: not checked
    // The expected unlock flags, 0 or 1, compared with the profile's float properties. Winning
    // level_1_05 gives 1, 0, 0 and winning level_1_20 gives 1, 1, 0.
    int timed, survival, veryHard;
    // The place to highlight in the score table, counted from 0. -1 means no score was entered,
    // and 10 means the score fell below the ten places.
    int32_t rank;
  };
  const Row rows[] = {
      // Without an upgrade to choose, the next level loads and the game is entered anew through
      // the panel's slide.
      {"an early story level unlocks nothing", "level_1_04", "battle", "level_1_05", true, 0, false, false, 20, 16,
       "level_1_05", 0, 0, 0, -1},
      {"with an upgrade to choose, the upgrade screen first", "level_1_04", "battle", "level_1_05", true, 0, true, false,
       20, 9, "level_1_05", 0, 0, 0, -1},
      {"level_1_05 unlocks the timed challenge", "level_1_05", "battle", "level_1_20", true, 0, false, false, 20, 16,
       "level_1_20", 1, 0, 0, -1},
      {"level_1_20 unlocks both", "level_1_20", "battle", "level_2_01", true, 0, false, false, 20, 16, "level_2_01", 1,
       1, 0, -1},
      {"a later story level too", "level_2_01", "battle", "level_2_02", true, 0, false, false, 20, 16, "level_2_02", 1,
       1, 0, -1},
      {"the finished story unlocks very hard", "level_2_02", "battle", "", true, 0, false, false, 6, 7, nullptr, 0, 0, 1,
       -1},
      {"a timed challenge into the table", "challenge_01", "timed", "", false, 300000, false, false, 20, 24,
       "challenge_01", 0, 0, 0, 0},
      {"a timed challenge below the table", "challenge_01", "timed", "", false, 10, false, false, 20, 24,
       "challenge_01", 0, 0, 0, 10},
      {"a survival challenge", "challenge_02", "survival", "", false, 180000, false, false, 20, 24, "challenge_02", 0,
       0, 0, 3},
      {"a lost story level asks to try again", "level_1_04", "battle", "level_1_05", false, 0, false, false, 23, 23,
       nullptr, 0, 0, 0, -1},
      {"a lost level outside the list: back to the menu", "level_9_99", "battle", "", false, 0, false, false, 6, 7,
       nullptr, 0, 0, 0, -1},
      {"quitting a won level_1_05 keeps its unlock", "level_1_05", "battle", "level_1_20", true, 0, false, true, 16, 16,
       nullptr, 1, 0, 0, -1},
      {"quitting the won last level ends the story", "level_2_02", "battle", "", true, 0, false, true, 16, 16, nullptr, 0,
       0, 1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MenuApp env({"Ann"}, kCurrent);
    env.Start();
    env.Enter(16);
    ASSERT_EQ(env.menu->GetScreen(), 16);
    cProfile* profile = env.game->GetProfile();
    // These starting values differ from what a finished story must leave behind. The checks for
    // level_1_01 and a cleared story flag can then pass only if the end of the level wrote them.
    profile->SetProperty("IsStoryLevelInProgress", 1.0f, 0);
    profile->SetProperty("IsTimedChallengeInProgress", 1.0f, 0);
    profile->SetStringProperty("CurrentLevel", "level_2_02");
    // A new profile holds -1 here, so a value of 2 marks an upgrade still to be chosen. That sends
    // the won level to screen 9 instead of 16.
    if (row.upgradePending) profile->SetProperty("UpgradeTokenA", 2.0f, 0);
    cLevel* level = env.Level(row.level, row.type, row.next);
    if (std::string(row.type) != "battle") {
      // The player came through the challenge's table, which made it with its defaults.
      env.menu->SetLevelName(row.level);
      env.game->AddHighScore(row.level, "", 0.0f);
    }
    level->SetProperty("Challenge_Score", row.score, 0);
    env.Hud()->SetLevelWon(row.won);
    // Taken before the end of the level, so that the quit path can be held to exactly one further
    // save.
    const int saves = env.game->GetProgressSaveCount();
    if (row.byQuit) {
      env.menu->OnQuitRequest();
      EXPECT_EQ(env.game->GetProgressSaveCount(), saves + 1);
    } else {
      // Mode 8 set by hand stands in for the HUD reaching the end of the level. One menu frame
      // must handle it and put the mode back to 0, or the end would be handled again on the next
      // frame.
      env.Hud()->SetMode(8);
      env.Frames(1);
      EXPECT_EQ(env.Hud()->GetMode(), 0);
    }
    EXPECT_EQ(env.menu->GetScreen(), row.screen);
    EXPECT_EQ(env.menu->GetNextScreen(), row.nextScreen);
    if (row.menuLevel) {
      EXPECT_STREQ(env.menu->GetLevelName().CStr(), row.menuLevel);
    }
    // Only a won level with no upgrade waiting has to ask for its next level at once. In the
    // upgrade row the menu already knows level_1_05, but no load is expected here.
    if (row.won && row.menuLevel && !row.upgradePending) {
      EXPECT_STREQ(env.game->GetLastLevelAsked().CStr(), row.menuLevel);
    }
    EXPECT_EQ(profile->GetProperty("IsTimedChallengeUnlocked", 0), static_cast<float>(row.timed));
    EXPECT_EQ(profile->GetProperty("IsSurvivalChallengeUnlocked", 0), static_cast<float>(row.survival));
    EXPECT_EQ(profile->GetProperty("IsVeryHardUnlocked", 0), static_cast<float>(row.veryHard));
    EXPECT_EQ(env.menu->GetHighlightRank(), row.rank);
    // What the profile file says is what the profile holds.
    const std::string file = env.app.ReadUser("profile0.zsc");
    // Matching only the first digit is enough, because the file writes numbers with ten decimals,
    // as in 1.0000000000.
    EXPECT_NE(file.find(row.timed ? "sp \"IsTimedChallengeUnlocked\" 1" : "sp \"IsTimedChallengeUnlocked\" 0"),
              std::string::npos);
    if (row.veryHard) {
      EXPECT_EQ(profile->GetStringProperty("CurrentLevel"), "level_1_01");
      EXPECT_EQ(profile->GetProperty("IsStoryLevelInProgress", 0), 0.0f);
      EXPECT_NE(file.find("sp \"IsVeryHardUnlocked\" 1"), std::string::npos);
    }
    if (std::string(row.type) != "battle") {
      // A timed run with a score clears its own flag. The survival run must leave the timed flag
      // at the 1 set above, which shows that each kind of challenge ends only itself.
      EXPECT_EQ(profile->GetProperty("IsTimedChallengeInProgress", 0), row.score && *row.type == 't' ? 0.0f : 1.0f);
      // At 0.05 s a frame this is 1.1 s, enough for screen 20 to give way to screen 24.
      env.Frames(22);
      ASSERT_EQ(env.menu->GetScreen(), 24);
      const std::string names = env.menu->GetHighScoreNames()->GetText().CStr();
      // The colour code #Cg marks the player's own line, so it may appear only when the rank is 0
      // to 9. At rank 10 the table is shown without it.
      EXPECT_EQ(names.find("#Cg") != std::string::npos, row.rank < 10);
      if (row.rank < 10) {
        EXPECT_NE(names.find("#CgAnn\n"), std::string::npos) << names;
      }
      // The level's table must reach the settings file even when the score missed the table.
      EXPECT_NE(shelltest::Slurp(env.app.env.ConfigPath()).find(std::string("HighScore ") + row.level), std::string::npos);
    }
    if (row.screen == 23) {
      EXPECT_EQ(env.menu->GetPopupTitle()->GetText(), "GUI_DEFEAT");
    }
  }
}

// A job that holds the job thread until it is let go: a world load under way.
class HeldJob : public cWorker {
 public:
  // Polls in steps of 1 ms, so the job stays unfinished for as long as the test wants without
  // using up a processor core.
  void DoJob(cJob*) override {
    while (!released.load()) platform::SleepMs(1);
  }
  // Set by the test's thread while the job thread reads it, hence atomic. It must turn true before
  // the job can finish.
  std::atomic<bool> released{false};
};

TEST(cMenuUpdateTest, TheMainMenuFollowsTheMenuLevelsLoadByOneSecond) {
  // Both runs must give the same one-second delay, so a stall before the load screen may not use
  // up any of it.
  for (const bool stall : {false, true}) {
    SCOPED_TRACE(stall ? "a half-second stall before the load screen" : "at once");
    MenuApp env({"Ann"}, kCurrent);
    env.Start();
    HeldJob load;
    env.game->GetJobHandler()->AddJob(&load, 0, "Job load");
    // The company logo, and three seconds later the start of the main menu.
    int frames = 0;
    while (env.menu->GetScreen() != 6 && frames++ < 100) env.Frames(1);
    // The wait above gives up after 100 frames, or 5 s, well past the logo's three seconds, so a
    // menu that never starts fails here and does not hang the test.
    ASSERT_EQ(env.menu->GetScreen(), 6);
    EXPECT_EQ(env.game->GetLastLevelAsked(), "mainmenu_01");
    // The load has not reached the load screen yet: no main menu over it.
    env.Frames(stall ? 10 : 1);
    EXPECT_EQ(env.menu->GetScreenTimer(), 0.0f);
    // A requested state arrives some frames later, so the test runs frames until it shows, 40 at
    // most.
    env.game->RequestState(cGame::kStateLoadScreen);
    frames = 0;
    while (env.game->GetState() != cGame::kStateLoadScreen && frames++ < 40) env.Frames(1);
    ASSERT_EQ(env.game->GetState(), cGame::kStateLoadScreen);
    // 1.5 s in the load screen, longer than the one-second delay. A timer that started too early
    // would show up here.
    env.Frames(30);
    EXPECT_EQ(env.menu->GetScreenTimer(), 0.0f);
    EXPECT_GT(env.menu->GetBackdropLevel(), 0.0f);  // a fresh load raises the backdrop
    // Back in the world: the main menu one second later.
    load.released = true;
    env.game->RequestState(cGame::kStateWorld);
    frames = 0;
    while (env.game->GetState() != cGame::kStateWorld && frames++ < 40) env.Frames(1);
    ASSERT_EQ(env.game->GetState(), cGame::kStateWorld);
    // The timer starts only on a frame that sees the world state. The tolerance of 0.051 allows
    // for one frame of 0.05 s having already been taken off.
    env.Frames(1);
    EXPECT_EQ(env.menu->GetNextScreen(), 7);
    EXPECT_NEAR(env.menu->GetScreenTimer(), 1.0f, 0.051f);
    // 20 frames of 0.05 s use up the second, after which screen 20 leads on to screen 7.
    env.Frames(20);
    EXPECT_EQ(env.menu->GetScreen(), 20);
    EXPECT_EQ(env.menu->GetNextScreen(), 7);
  }
}

// Here the one-second timer is already running when the load begins, so it has to pause and later
// go on from where it stood.
TEST(cMenuUpdateTest, APendingMainMenuWaitsWhileAWorldLoads) {
  MenuApp env({"Ann"}, kCurrent);
  env.Start();
  env.menu->SetScreen(6);
  env.Frames(1);
  ASSERT_EQ(env.menu->GetNextScreen(), 7);
  const float left = env.menu->GetScreenTimer();
  env.game->SetStates(cGame::kStateLoadScreen, cGame::kStateLoadScreen);
  // 2 s, twice the whole delay. The exact comparison below shows that the timer stands still and
  // does not merely slow down.
  env.Frames(40);
  EXPECT_EQ(env.menu->GetScreenTimer(), left);
  EXPECT_EQ(env.menu->GetScreen(), 6);
  env.game->SetStates(cGame::kStateWorld, cGame::kStateWorld);
  // 1.05 s, one frame more than the full second, to cover rounding in the remaining time.
  env.Frames(21);
  EXPECT_EQ(env.menu->GetScreen(), 20);
}

TEST(cMenuUpdateTest, TheBackdropRisesZoomedAndThePanelAfterIt) {
  MenuApp env({"Ann"}, kCurrent);
  env.Start();
  cMenuInterface* m = env.menu;
  const float vw = static_cast<float>(GetRenderer()->GetVirtualWidth());
  // Level 0 rising by 0.5 a second, or 0.025 a frame. The menu does not count as open at level 0,
  // even with a rise under way.
  m->SetBackdrop(0.0f, 0.5f);
  EXPECT_FALSE(m->IsOpen());
  env.Frames(1);
  EXPECT_TRUE(m->IsOpen());
  // Level 0.025: nearly twice the size, shifted left by 0.4 of the growth.
  const float e = 0.975f * 0.975f;
  // With e = 0.950625 the width is 2133 x 1.950625, about 4160.7. The top edge moves up by 600e,
  // half the growth in height, so the picture grows evenly up and down but not sideways.
  EXPECT_NEAR(m->GetBackdrop()->GetWidth(), 2133 * (1 + e), 0.1);
  EXPECT_NEAR(m->GetBackdrop()->GetHeight(), 1200 * (1 + e), 0.1);
  EXPECT_NEAR(m->GetBackdrop()->GetX(), (vw - 2133) * 0.5f - 2133 * e * 0.4f, 0.1);
  EXPECT_NEAR(m->GetBackdrop()->GetY(), -600 * e, 0.1);
  EXPECT_EQ(m->GetBackdrop()->GetColor(), 0x06FFFFFFu);  // trunc(0.025 x 255)
  // Together with the first frame this makes 40 steps of 0.025, which is level 1 up to float
  // rounding. The next frame passes 1, so size and colour can be compared exactly.
  env.Frames(39);
  EXPECT_NEAR(m->GetBackdropLevel(), 1.0f, 1e-4);
  env.Frames(1);
  EXPECT_EQ(m->GetBackdrop()->GetColor(), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(m->GetBackdrop()->GetWidth(), 2133);
  EXPECT_FLOAT_EQ(m->GetBackdrop()->GetX(), (vw - 2133) * 0.5f);
  // The panel uses the second half of the range, from level 1 to 2, so just past 1 it is still
  // almost transparent.
  EXPECT_LT(m->GetSidePanel()->GetColor() >> 24, 0x10u);
  // 82 frames in all would reach 2.05. The level must stop at exactly 2 and the rate drop to 0.
  env.Frames(41);
  EXPECT_EQ(m->GetBackdropLevel(), 2.0f);
  EXPECT_EQ(m->GetBackdropRate(), 0.0f);
  EXPECT_EQ(m->GetSidePanel()->GetColor(), 0xFFFFFFFFu);
  // Fully shown: the story picture fades in and the eyes open at once.
  ciImagePanel* story = env.Hud()->GetStoryImage(0);
  EXPECT_TRUE(story->IsFading() || story->GetColor() == 0xFFFFFFFFu);
  env.Frames(1);
  EXPECT_TRUE(m->GetEyes()->IsFading());
  // ShowBackdrop(true) while shown changes nothing; false lets it fall.
  m->ShowBackdrop(true);
  EXPECT_EQ(m->GetBackdropRate(), 0.0f);
  m->ShowBackdrop(false);
  EXPECT_EQ(m->GetBackdropRate(), -0.5f);
  // Falling from 2 at 0.5 a second takes 80 frames; two more absorb rounding.
  env.Frames(82);
  EXPECT_FALSE(m->IsOpen());
}

TEST(cMenuUpdateTest, VolumeBarsShowTheVolumes) {
  MenuApp env({"Ann"}, kCurrent);
  env.Start();
  cSoundManager* sound = cSoundManager::GetInstance();
  ASSERT_NE(sound, nullptr);
  if (sound->HasNoDevice()) GTEST_SKIP() << "no sound device";
  env.Enter(16);
  env.Key(cMenuInterface::kKeyEscape);
  ASSERT_EQ(env.menu->GetScreen(), 17);
  struct Row {
    float sfx, music;
    float sfxWidth;
    ARGB sfxColour;
  };
  // Widths are 288 x (0.21 + 0.58 x volume), so full volume gives 288 x 0.79 = 227.52. Alpha runs
  // from 64 to 191 and red from 96 to 255; at half volume 127.5 and 175.5 are cut to 0x7F and
  // 0xAF. The first two rows set opposite volumes, so swapped bars would fail.
  const Row rows[] = {{1.0f, 0.0f, 227.52f, 0xBFFF0000u}, {0.0f, 1.0f, 60.48f, 0x40600000u}, {0.5f, 0.5f, 144.0f, 0x7FAF0000u}};
  for (const Row& row : rows) {
    sound->SetSFXVolume(row.sfx);
    sound->SetMusicVolume(row.music);
    env.Frames(1);
    const cMenuInterface::VolumeBar& sfx = env.menu->GetPauseBar(0);
    EXPECT_NEAR(sfx.bar->GetWidth(), row.sfxWidth, 0.01f) << row.sfx;
    EXPECT_FLOAT_EQ(sfx.bar->GetHeight(), 78);
    EXPECT_EQ(sfx.bar->GetColor(), row.sfxColour) << row.sfx;
    EXPECT_NEAR(env.menu->GetPauseBar(1).bar->GetWidth(), 288 * (0.21f + 0.58f * row.music), 0.05f);
  }
}

}  // namespace
