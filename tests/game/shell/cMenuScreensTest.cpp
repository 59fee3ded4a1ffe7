// The menu's screens and input: the graph of screens as clicks, keys and timers walk it, name
// entry, what each screen shows, and the player's files the menu writes and deletes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cSoundManager.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "render/cRenderer.h"
#include "tests/core/cSoundManagerTestOgg.h"
#include "tests/game/shell/HudTestSupport.h"
#include "tests/game/shell/MenuTestSupport.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using menutest::Clickable;
using menutest::MenuApp;
using menutest::Shown;
using Step = std::function<void(MenuApp&)>;

// The user's configuration for a test with a current player: LastProfile names profile0, the first
// name a test passes in. It says nothing of custom cursors, so the options rows below see that
// setting at its default, which is on.
const char* kCurrent = "screensize 960 600\r\nfullscreen 0\r\nLastProfile profile0\r\n";

// What a row starts from. The names become the player files, and current decides between kCurrent
// and an empty configuration, so players can exist while none of them is the current one. A screen
// of 0 leaves the program where its own start leaves it.
struct Start {
  std::vector<std::string> profiles;
  bool current;
  int32_t screen;  // entered by SetScreen, with the slide run out
};

// Starts the program before entering a screen, since the menu is reached through the running
// program. A fatal assertion in here ends only the helper that made it, so the caller has to look
// at HasFatalFailure itself.
void Begin(MenuApp& env, const Start& start) {
  env.Start();
  if (start.screen) env.Enter(start.screen);
}

// The screens go by number here: 7 main menu, 8 achievements, 11 quitting, 13 options, 14 choice
// of player, 15 name entry, 16 the game, 17 pause, 18 the restart question, 19 and 21 the
// yes-or-no questions, 22 difficulty, 24 high scores. Number 20 is the state between two screens
// while the side panel slides; a change that needs the slide reports 20 until it is over.
TEST(cMenuScreensTest, TheScreenGraph) {
  struct Row {
    const char* what;
    Start start;
    Step act;
    // Frames run after the act and before the screen is compared. Twenty-two are enough to finish
    // one change through screen 20, while ten still find it under way; 0 claims that the change is
    // immediate.
    int frames;
    int32_t screen;
    // Level loads made by the act and its frames. They are counted as a difference from the number
    // after Begin, so the loads of the start itself don't matter.
    int loads;
    Step check;
  };
  // A fresh program runs for each row, so the rows don't depend on their order and a property set
  // in one can't reach the next.
  const Row rows[] = {
      {"the main menu without players asks for a name", {{}, false, 0}, [](MenuApp& e) { e.menu->SetScreen(7); }, 22,
       15, 0, nullptr},
      {"the main menu without a current player asks for one", {{"Ann"}, false, 0},
       [](MenuApp& e) { e.menu->SetScreen(7); }, 22, 14, 0, nullptr},
      {"the main menu takes a second through the panel's slide", {{"Ann"}, true, 0},
       [](MenuApp& e) { e.menu->SetScreen(7); }, 10, 20, 0,
       [](MenuApp& e) {
         // During the slide the target is kept apart from the current screen: GetScreen gives 20
         // and GetNextScreen gives 7.
         EXPECT_EQ(e.menu->GetNextScreen(), 7);
         EXPECT_FALSE(e.menu->IsPanelShown());
       }},
      {"asking for the screen shown changes nothing", {{"Ann"}, true, 7},
       [](MenuApp& e) {
         // The panel is moved to a position it would not take by itself. If asking for the same
         // screen started a new change, the panel would be placed again and the 5 would be lost.
         e.menu->GetSidePanel()->SetIPosition(5, 0);
         e.menu->SetScreen(7);
       },
       0, 7, 0, [](MenuApp& e) { EXPECT_FLOAT_EQ(e.menu->GetSidePanel()->GetX(), 5); }},
      {"from the main menu the game takes a second", {{"Ann"}, true, 7}, [](MenuApp& e) { e.menu->SetScreen(16); }, 0,
       20, 0, nullptr},
      {"Escape pauses and Space resumes at once", {{"Ann"}, true, 16},
       [](MenuApp& e) {
         // No frame runs between the two keys, so both changes and the world's pause flag have to
         // take effect inside the key handling, without passing through screen 20.
         e.Key(cMenuInterface::kKeyEscape);
         EXPECT_EQ(e.menu->GetScreen(), 17);
         EXPECT_TRUE(e.game->GetWorld()->IsPaused());
         e.Key(cMenuInterface::kKeySpace);
       },
       0, 16, 0, [](MenuApp& e) { EXPECT_FALSE(e.game->GetWorld()->IsPaused()); }},
      {"the corner button pauses, and resumes from the pause", {{"Ann"}, true, 16},
       [](MenuApp& e) {
         e.Click(e.menu->GetMenuButton());
         EXPECT_EQ(e.menu->GetScreen(), 17);
         e.Click(e.menu->GetMenuButton());
       },
       0, 16, 0, nullptr},
      {"play on a fresh story asks for the difficulty", {{"Ann"}, true, 7},
       [](MenuApp& e) { e.Click(e.menu->GetMainButton(0)); }, 22, 22, 0, nullptr},
      {"play on a story under way asks first", {{"Ann"}, true, 7},
       [](MenuApp& e) {
         // The property alone makes Play Story ask first. The 22 frames here bring up the
         // question, and the row's own 22 bring back the main menu after No.
         e.game->GetProfile()->SetProperty("IsStoryLevelInProgress", 1.0f, 0);
         e.Click(e.menu->GetMainButton(0));
         e.Frames(22);
         e.Click(e.menu->GetConfirmNo());
       },
       22, 7, 0, nullptr},
      {"a difficulty starts the first level without an upgrade", {{"Ann"}, true, 22},
       [](MenuApp& e) {
         // A leftover upgrade from an earlier story. Starting a new story must reset it, so the 2
         // set here has to read 0 afterwards, while the number of the button pressed is stored as
         // the difficulty.
         e.game->GetProfile()->SetProperty("TokenLevel3", 2.0f, 0);
         e.Click(e.menu->GetDifficultyButton(1));
       },
       22, 16, 1,
       [](MenuApp& e) {
         EXPECT_EQ(e.game->GetLastLevelAsked(), "level_1_01");
         EXPECT_EQ(e.game->GetProfile()->GetProperty("Difficulty", 0), 1.0f);
         EXPECT_EQ(e.game->GetProfile()->GetProperty("TokenLevel3", 0), 0.0f);
         EXPECT_TRUE(Shown(e.menu->GetMenuButton()));
       }},
      {"continue reopens the saved level", {{"Ann"}, true, 7},
       [](MenuApp& e) {
         // Continue needs both the flag in the profile and the saved level file beside it. The
         // game counts a continued level separately, which is why this row expects no ordinary
         // load.
         e.game->GetProfile()->SetProperty("IsStoryLevelInProgress", 1.0f, 0);
         e.app.PutUser("profile0_level.zsc", "sp \"OriginalName\" \"level_1_04\"\r\n\r\n");
         e.Click(e.menu->GetMainButton(7));
       },
       22, 16, 0, [](MenuApp& e) { EXPECT_EQ(e.game->GetLevelContinueCount(), 1); }},
      {"a challenge button does nothing without a player", {{"Ann"}, false, 0},
       [](MenuApp& e) {
         e.menu->SetScreen(14);
         e.Frames(22);
         // The events go straight to the button although screen 14 is showing. Without a current
         // player neither the hover nor the click may do anything, so the label stays the plain
         // one and not the lock text.
         e.Event(e.menu->GetMainButton(1), cInterfaceObject::kEventMouseEnter);
         e.Click(e.menu->GetMainButton(1));
       },
       0, 14, 0, [](MenuApp& e) { EXPECT_EQ(e.menu->GetMainButton(1)->GetLabel(), "GUI_CHALLENGE_01"); }},
      {"a locked challenge says so in red and comes back", {{"Ann"}, true, 7},
       [](MenuApp& e) {
         // A disabled button still has to answer the pointer: entering swaps its label for the
         // lock text and leaving puts the name back.
         cButton* b = e.menu->GetMainButton(6);
         EXPECT_FALSE(b->IsEnabled());
         e.Event(b, cInterfaceObject::kEventMouseEnter);
         EXPECT_EQ(b->GetLabel(), "GUI_CHALLENGE_02_LOCK");
         e.Event(b, cInterfaceObject::kEventMouseLeave);
         EXPECT_EQ(b->GetLabel(), "GUI_CHALLENGE_02");
       },
       0, 7, 0, nullptr},
      {"quit asks for the quit state, and twice quits at once", {{"Ann"}, true, 7},
       [](MenuApp& e) {
         // The first request only asks the game for its quit state and lets the backdrop go at
         // -0.5, so the program is still running here. The second request, made while that is
         // under way, is the one that sets IsQuitRequested.
         e.Click(e.menu->GetMainButton(4));
         EXPECT_EQ(e.game->GetRequestedState(), cGame::kStateQuit);
         EXPECT_FALSE(e.game->IsQuitRequested());
         EXPECT_EQ(e.menu->GetScreen(), 11);
         EXPECT_EQ(e.menu->GetBackdropRate(), -0.5f);
         // Closing the window now ends the program at once.
         e.game->RequestQuit();
       },
       0, 11, 0, [](MenuApp& e) { EXPECT_TRUE(e.game->IsQuitRequested()); }},
      {"save and quit keeps the progress and goes back to the menu", {{"Ann"}, true, 17},
       [](MenuApp& e) {
         // A mode other than 0, so that the 0 checked afterwards shows the HUD was reset.
         e.Hud()->SetMode(5);
         // The file is removed first because the start may already have written one. Its presence
         // after the click then proves that this click wrote it.
         std::filesystem::remove(e.app.env.ConfigPath());
         e.Click(e.menu->GetPauseButton(2));
         EXPECT_TRUE(std::filesystem::exists(e.app.env.ConfigPath()));
       },
       0, 6, 1,
       [](MenuApp& e) {
         EXPECT_EQ(e.game->GetProgressSaveCount(), 1);
         EXPECT_EQ(e.Hud()->GetMode(), 0);
         EXPECT_EQ(e.game->GetLastLevelAsked(), "mainmenu_01");
       }},
      {"restart asks, then stops and reloads the level by its name", {{"Ann"}, true, 17},
       [](MenuApp& e) {
         // The level needs a name of its own, because the restart loads it again by that name: the
         // check expects one stop of the old level and one load of level_1_04.
         e.Level("level_1_04");
         e.Click(e.menu->GetPauseButton(1));
         EXPECT_EQ(e.menu->GetScreen(), 18);
         EXPECT_EQ(e.menu->GetPopupTitle()->GetText(), "GUI_RESTART");
         e.Click(e.menu->GetPopupYes());
       },
       0, 16, 1,
       [](MenuApp& e) {
         EXPECT_EQ(e.level->GetStopCount(), 1);
         EXPECT_EQ(e.game->GetLastLevelAsked(), "level_1_04");
         EXPECT_EQ(e.menu->GetBackdropRate(), 0.5f);
       }},
      {"no to a restart goes back to the pause", {{"Ann"}, true, 18},
       [](MenuApp& e) { e.Click(e.menu->GetPopupNo()); }, 0, 17, 0, nullptr},
      {"skip skips the story and the backdrop goes", {{"Ann"}, true, 16},
       [](MenuApp& e) {
         e.Level("level_1_01");
         e.menu->SetBackdrop(2.0f, 0.0f);
         e.Click(e.menu->GetSkipButton());
       },
       0, 16, 0,
       [](MenuApp& e) {
         EXPECT_EQ(e.level->GetSkipStoryCount(), 1);
         EXPECT_EQ(e.menu->GetBackdropRate(), -1.0f);
       }},
      {"a challenge's table: play starts it", {{"Ann"}, true, 7},
       [](MenuApp& e) {
         e.game->GetProfile()->SetProperty("IsTimedChallengeUnlocked", 1.0f, 0);
         // Asking for screen 7 while it is showing changes nothing, so the way back to it leads
         // through 6; otherwise the button would keep the lock it was given before the property
         // was set.
         e.menu->SetScreen(6);  // the unlocks are read on entering
         e.Frames(44);
         ASSERT_TRUE(e.menu->GetMainButton(1)->IsEnabled());
         e.Click(e.menu->GetMainButton(1));
         e.Frames(44);
         EXPECT_EQ(e.menu->GetScreen(), 24);
         // The panel stands as far from the right edge as the screen needs: 840 units for the high
         // scores, against 632 for the main menu. At a virtual width of 1920 that is x = 1080.
         EXPECT_FLOAT_EQ(e.menu->GetSidePanel()->GetX(), static_cast<float>(GetRenderer()->GetVirtualWidth() - 840));
         e.Click(e.menu->GetHighScorePlay());
       },
       22, 16, 2, [](MenuApp& e) { EXPECT_EQ(e.game->GetLastLevelAsked(), "challenge_01"); }},
      {"options OK unchanged writes the configuration and goes back", {{"Ann"}, true, 13},
       [](MenuApp& e) {
         // The boxes must show the settings in force: fullscreen 0 from kCurrent, and custom
         // cursors on by default.
         EXPECT_FALSE(e.menu->GetFullScreenCheck()->IsChecked());
         EXPECT_TRUE(e.menu->GetCustomCursorCheck()->IsChecked());
         std::filesystem::remove(e.app.env.ConfigPath());
         e.Click(e.menu->GetOptionsOk());
         EXPECT_TRUE(std::filesystem::exists(e.app.env.ConfigPath()));
       },
       22, 7, 0, [](MenuApp& e) { EXPECT_FALSE(e.game->IsResetPending()); }},
      {"options OK with a new display size resets the display", {{"Ann"}, true, 13},
       [](MenuApp& e) {
         cButton* check = e.menu->GetFullScreenCheck();
         // The box's state is set by hand and the click then makes the menu take it over; the
         // fullscreen 1 found in the configuration shows that the click did not turn it round
         // again.
         check->SetChecked();
         e.Click(check);
         EXPECT_STREQ(check->GetImage() ? "ok" : "", "ok");
         e.Click(e.menu->GetOptionsOk());
       },
       0, 13, 0,
       [](MenuApp& e) {
         // With a changed display mode OK writes the configuration and asks for a reset, but stays
         // on the options screen. An unchanged one goes back to the main menu with no reset
         // pending.
         EXPECT_TRUE(e.game->IsResetPending());
         const std::string config = shelltest::Slurp(e.app.env.ConfigPath());
         EXPECT_NE(config.find("fullscreen 1\r\n"), std::string::npos) << config;
         EXPECT_TRUE(config.find("screensize 960 600\r\n") != std::string::npos ||
                     config.find("screensize 800 600\r\n") != std::string::npos)
             << config;
         e.game->SetResetPending(false);
       }},
      {"the custom-cursor box sets the shell's cursor state", {{"Ann"}, true, 13},
       [](MenuApp& e) {
         cButton* check = e.menu->GetCustomCursorCheck();
         check->ClearChecked();
         e.Click(check);
       },
       0, 13, 0, [](MenuApp& e) { EXPECT_FALSE(e.game->HasCustomCursors()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MenuApp env(row.start.profiles, row.start.current ? kCurrent : "");
    Begin(env, row.start);
    // Begin's assertions return only from the function they stand in. Without this line the row
    // would go on with a program that did not start properly.
    if (HasFatalFailure()) return;
    const int loads = env.game->GetLevelLoadCount();
    row.act(env);
    env.Frames(row.frames);
    EXPECT_EQ(env.menu->GetScreen(), row.screen);
    EXPECT_EQ(env.game->GetLevelLoadCount() - loads, row.loads);
    if (row.check) row.check(env);
  }
}

TEST(cMenuScreensTest, NameEntry) {
  using menutest::kChar255;
  using menutest::kCharE;
  using menutest::kCharLineBreak;
  using menutest::kCharWide;
  struct Row {
    const char* what;
    // Backspace arrives as the character 8, but Delete arrives as a key. The sign keeps the two
    // ways of input apart in one list.
    std::vector<int32_t> input;  // characters; negative: -key
    std::string bytes;
    bool ok;
    const char* warning;  // null: none shown
  };
  // Glyphs from 255 up take three bytes: a lead 0xFF, then the number in two groups of seven bits,
  // each with its high bit set. 257 is 2 * 128 + 1, giving 82 81, and 255 is 1 * 128 + 127, giving
  // 81 FF. Deletion therefore can't tell from the last byte alone whether it has met a lead byte.
  const std::string wide = "\xFF\x82\x81";   // glyph 257
  const std::string g255 = "\xFF\x81\xFF";  // glyph 255: its last byte is 0xFF as well
  // Fourteen letters and one wide glyph make fifteen visible characters in 17 bytes, and the b
  // after them is refused. The limit counts glyphs; one that counted bytes would have dropped the
  // wide glyph.
  std::vector<int32_t> fifteen(14, 'a');
  fifteen.push_back(kCharWide);
  fifteen.push_back('b');
  const Row rows[] = {
      {"a name", {'Z', 'o', kCharE}, "Zo\xE9", true, nullptr},
      {"fifteen visible with a wide glyph, no more", fifteen, std::string(14, 'a') + wide, true, nullptr},
      {"Backspace takes a whole wide glyph", {'a', kCharWide, 8}, "a", true, nullptr},
      {"Backspace after glyph 255 takes all of it", {'a', kChar255, 8}, "a", true, nullptr},
      {"Backspace on one or two bytes takes one", {'a', 'b', 8, 8}, "", false, nullptr},
      {"quotes, number signs and line breaks are refused", {'"', '#', '\'', kCharLineBreak, 0x7F0}, "", false, nullptr},
      {"blanks warn", {' ', ' '}, "  ", false, "GUI_BLANKWARNING"},
      {"a taken name warns", {'A', 'n', 'n'}, "Ann", false, "GUI_EXISTS"},
      {"Delete validates like typing", {'A', 'n', 'n', 'a', -cMenuInterface::kKeyDelete}, "Ann", false, "GUI_EXISTS"},
      {"Delete takes a wide glyph", {'x', kCharWide, -cMenuInterface::kKeyDelete}, "x", true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MenuApp env({"Ann"}, kCurrent);
    env.Start();
    env.Enter(15);
    ASSERT_EQ(env.menu->GetScreen(), 15);
    for (int32_t c : row.input) {
      if (c < 0) {
        env.Key(-c);
      } else {
        env.Char(c);
      }
    }
    EXPECT_EQ(std::string(env.menu->GetEnteredName().CStr()), row.bytes);
    // The name is judged again after each change, so OK follows the present text. An empty name
    // disables it as well, without a warning text expected.
    EXPECT_EQ(env.menu->GetNameOk()->IsEnabled(), row.ok);
    cText* warning = env.menu->GetNameWarning();
    if (row.warning) {
      EXPECT_TRUE(warning->IsActive());
      EXPECT_EQ(warning->GetText(), row.warning);
    }
    // Neither OK nor Return take a name the warning refuses.
    const int32_t players = env.game->GetProfileCount();
    // Both ways of accepting are tried. For a refused name neither may add a player or leave
    // screen 15; for an accepted one this test stops at the bytes and the state of OK, and the
    // next test follows the name into its file.
    env.Click(env.menu->GetNameOk());
    env.Key(cMenuInterface::kKeyReturn);
    if (!row.ok) {
      EXPECT_EQ(env.game->GetProfileCount(), players);
      EXPECT_EQ(env.menu->GetScreen(), 15);
    }
  }
}

TEST(cMenuScreensTest, ANewPlayerTakesTheFirstFreeFileAndKeepsTheName) {
  MenuApp env({"Ann", "Bob", "Cy"});
  // profile0 and profile2 only.
  std::filesystem::remove(env.app.UserPath("profile1.zsc"));
  // The gap has to exist before the start, because the players are read from the files then: two
  // are found, Ann in profile0 and Cy in profile2.
  env.Start();
  ASSERT_EQ(env.game->GetProfileCount(), 2);
  env.Enter(14);
  ASSERT_EQ(env.menu->GetScreen(), 14);
  env.Click(env.menu->GetProfileButton(2));  // the new-player row
  env.Frames(22);
  ASSERT_EQ(env.menu->GetScreen(), 15);
  EXPECT_TRUE(env.menu->GetNameBack()->IsEnabled());
  env.Type("Dee");
  env.Key(cMenuInterface::kKeyReturn);
  ASSERT_NE(env.game->GetProfile(), nullptr);
  // The new player fills the gap and is not put after profile2. The list follows the files, so Dee
  // appears in row 1, between Ann and Cy.
  EXPECT_EQ(env.game->GetProfile()->GetFileName(), "profile1");
  EXPECT_EQ(env.game->GetProfile()->GetStringProperty("PlayerName"), "Dee");
  // Read before another frame runs: the player's file and the configuration naming it must be on
  // disk as soon as Return is handled.
  EXPECT_NE(env.app.ReadUser("profile1.zsc").find("sp \"PlayerName\" \"Dee\""), std::string::npos);
  EXPECT_NE(shelltest::Slurp(env.app.env.ConfigPath()).find("LastProfile profile1\r\n"), std::string::npos);
  // The count covers the players without the new-player row, which stands at the index just after
  // them.
  ASSERT_EQ(env.menu->GetProfileRowCount(), 3);
  EXPECT_EQ(env.menu->GetProfileButton(1)->GetLabel(), "Dee");
  EXPECT_EQ(env.menu->GetWelcomeText()->GetText(), "GUI_WELCOMEX #o4#O4Dee#o0#O0!");
  env.Frames(22);
  EXPECT_EQ(env.menu->GetScreen(), 7);
}

TEST(cMenuScreensTest, ADeletedPlayerIsGoneWithItsFilesAndNeverComesBack) {
  MenuApp env({"Ann", "Bob"}, kCurrent);
  // A player can own three files: the profile, the saved story level and the saved timed
  // challenge. The deletion has to take them together, or a later player given profile1 would
  // inherit Bob's saved levels.
  env.app.PutUser("profile1_level.zsc", "\r\n");
  env.app.PutUser("profile1_level_timed.zsc", "\r\n");
  env.Start();
  env.Enter(14);
  env.Click(env.menu->GetDeleteButton(1));
  env.Frames(22);
  ASSERT_EQ(env.menu->GetScreen(), 19);
  EXPECT_EQ(env.menu->GetConfirmText()->GetText(), "GUI_DELETESURE 'Bob'?");
  env.Click(env.menu->GetConfirmYes());
  EXPECT_FALSE(std::filesystem::exists(env.app.UserPath("profile1.zsc")));
  EXPECT_FALSE(std::filesystem::exists(env.app.UserPath("profile1_level.zsc")));
  EXPECT_FALSE(std::filesystem::exists(env.app.UserPath("profile1_level_timed.zsc")));
  EXPECT_TRUE(std::filesystem::exists(env.app.UserPath("profile0.zsc")));
  EXPECT_EQ(env.game->GetProfileCount(), 1);
  ASSERT_EQ(env.menu->GetProfileRowCount(), 1);
  EXPECT_EQ(env.menu->GetProfileButton(1)->GetLabel(), "GUI_NEWPLAYER");
  // Ann was the current player and still exists, yet after the deletion nobody is current: Back is
  // disabled, so a player has to be chosen again, and the configuration below has no LastProfile
  // line.
  EXPECT_FALSE(env.menu->GetChoosePlayerBack()->IsEnabled());
  // A quit or a configuration meanwhile brings nothing back.
  env.game->WriteConfig();
  // Both calls are made to provoke a save. If the deleted profile were still held somewhere as the
  // one to write, its file would be back after this.
  env.menu->OnQuitRequest();
  EXPECT_FALSE(std::filesystem::exists(env.app.UserPath("profile1.zsc")));
  EXPECT_EQ(shelltest::Slurp(env.app.env.ConfigPath()).find("LastProfile"), std::string::npos);
  env.Frames(22);
  EXPECT_EQ(env.menu->GetScreen(), 14);
}

// Effect channels now playing the sound.
int Playing(const char* name) {
  cSoundManager* sound = cSoundManager::GetInstance();
  int n = 0;
  // The count starts at 1 because channel 0 is not one of the effect channels. A missing sound
  // manager gives 0, and a channel may be idle or hold no sound, so each pointer is tested before
  // its use.
  for (int32_t i = 1; sound && i < cSoundManager::kChannelCount; ++i) {
    cSoundChannel* channel = sound->GetChannel(i);
    n += channel && channel->IsPlaying() && channel->GetSound() && channel->GetSound()->name == name;
  }
  return n;
}

// The sound lasts eight seconds, 44100 * 8 samples at 44100 a second, so earlier plays are still
// running at the end. Playing therefore works as a running total, and each expected number is the
// one before it plus the plays since.
TEST(cMenuScreensTest, ThePanelSoundsOnlyWhenItComesOrGoes) {
  MenuApp env({"Ann"}, kCurrent);
  // Long enough to be still playing at the end.
  ASSERT_TRUE(soundtest::WriteOgg("Data/Audio/sfx/menu_panel.ogg", 1, 44100, 44100 * 8, soundtest::Tone(440, 0.2)));
  env.Start();
  if (cSoundManager::GetInstance()->HasNoDevice()) GTEST_SKIP() << "no sound device";
  env.menu->SetScreen(7);
  EXPECT_EQ(Playing("sfx/menu_panel"), 0) << "out while already out";
  env.Frames(22);
  EXPECT_EQ(Playing("sfx/menu_panel"), 1) << "in";
  env.menu->SetScreen(7);
  EXPECT_EQ(Playing("sfx/menu_panel"), 1) << "the screen shown";
  env.Click(env.menu->GetMainButton(2));
  EXPECT_EQ(Playing("sfx/menu_panel"), 2) << "out";
  env.Frames(22);
  EXPECT_EQ(Playing("sfx/menu_panel"), 3) << "in";
  env.menu->SetScreen(16);
  env.Frames(22);
  // The count is taken after the whole change: the panel leaving adds one, and a second one would
  // mean that it had also come back for the game.
  EXPECT_EQ(Playing("sfx/menu_panel"), 4) << "out, and the game takes no panel";
  env.Key(cMenuInterface::kKeyEscape);
  env.Key(cMenuInterface::kKeyEscape);
  EXPECT_EQ(Playing("sfx/menu_panel"), 4) << "the pause has no panel";
}

TEST(cMenuScreensTest, EachScreenShowsItsOwnWidgets) {
  MenuApp env({"Ann"}, kCurrent);
  env.Start();
  cMenuInterface* m = env.menu;
  const float vw = static_cast<float>(GetRenderer()->GetVirtualWidth());
  // Trophy numbers start at 0 but their pictures at 01, so TrophyValue5 decides trophy_06. Its 300
  // earns the b picture, while trophy 0, with no value set, shows the a picture.
  env.game->GetProfile()->SetProperty("TrophyValue5", 300.0f, 0);
  env.game->GetProfile()->SetProperty("TrophyValue1", 3000.0f, 0);

  env.Enter(7);
  env.Frames(22);  // the panel's slide in
  ASSERT_EQ(m->GetScreen(), 7);
  EXPECT_FLOAT_EQ(m->GetSidePanel()->GetX(), vw - 632);
  for (int32_t i = 0; i <= 6; ++i) EXPECT_TRUE(Clickable(m->GetMainButton(i))) << i;
  // Button 7 is Continue. It stays hidden until a story is under way; the same button is expected
  // to be clickable further down, once the property is set.
  EXPECT_FALSE(Shown(m->GetMainButton(7)));
  EXPECT_FALSE(Shown(m->GetDifficultyText()));
  EXPECT_TRUE(Shown(m->GetWelcomeText()));
  EXPECT_EQ(m->GetWelcomeText()->GetText(), "GUI_WELCOMEX #o4#O4Ann#o0#O0!");
  EXPECT_FALSE(m->IsIgnoringHits());

  env.Click(m->GetMainButton(3));
  // Twice 22 frames, since the screen is reached after the panel has slid out and the panel then
  // needs as long again to slide in to its wider position, 1144 units from the edge.
  env.Frames(44);
  ASSERT_EQ(m->GetScreen(), 8);
  EXPECT_FALSE(Shown(m->GetMainButton(0)));
  EXPECT_FLOAT_EQ(m->GetSidePanel()->GetX(), vw - 1144);
  EXPECT_STREQ(m->GetTrophy(5)->GetImageName().CStr(), "gui/main/trophy_06_b");
  EXPECT_EQ(m->GetTrophy(5)->GetColor(), 0xA0FFFFFFu);
  EXPECT_STREQ(m->GetTrophy(0)->GetImageName().CStr(), "gui/main/trophy_01_a");
  EXPECT_TRUE(Clickable(m->GetTrophy(8)));
  env.Event(m->GetTrophy(1), cInterfaceObject::kEventMouseEnter);
  EXPECT_STREQ(m->GetAchievementText()->GetText().CStr(), "Scored 3,000 points\nSilver at 10000");
  // The top byte is the opacity: a trophy rests at 0xA0 and becomes solid, 0xFF, under the
  // pointer. Leaving has to undo both this and the text.
  EXPECT_EQ(m->GetTrophy(1)->GetColor() >> 24, 0xFFu);
  env.Event(m->GetTrophy(1), cInterfaceObject::kEventMouseLeave);
  EXPECT_EQ(m->GetAchievementText()->GetText(), "");
  EXPECT_EQ(m->GetTrophy(1)->GetColor() >> 24, 0xA0u);

  env.Click(m->GetAchievementsBack());
  env.Frames(22);
  env.game->GetProfile()->SetProperty("IsStoryLevelInProgress", 1.0f, 0);
  env.game->GetProfile()->SetProperty("Difficulty", 2.0f, 0);
  env.Click(m->GetMainButton(0));
  env.Frames(22);
  ASSERT_EQ(m->GetScreen(), 21);
  EXPECT_EQ(m->GetConfirmTitle()->GetText(), "GUI_RESTARTSTORY");
  EXPECT_TRUE(Clickable(m->GetConfirmYes()));
  env.Click(m->GetConfirmYes());
  env.Frames(22);
  ASSERT_EQ(m->GetScreen(), 22);
  // The lock does not look at the Difficulty property: the profile is at 2, and button 2 is locked
  // all the same.
  EXPECT_FALSE(m->GetDifficultyButton(2)->IsEnabled());
  env.Event(m->GetDifficultyButton(2), cInterfaceObject::kEventMouseEnter);
  EXPECT_EQ(m->GetDifficultyButton(2)->GetLabel(), "GUI_VERYHARD_LOCK");
  // Button 3 is no difficulty but the way back. The story under way is untouched, so Continue is
  // offered and the text below still tells of the difficulty 2 set above.
  env.Click(m->GetDifficultyButton(3));
  env.Frames(22);
  ASSERT_EQ(m->GetScreen(), 7);
  EXPECT_TRUE(Clickable(m->GetMainButton(7)));
  EXPECT_EQ(m->GetMainButton(0)->GetLabel(), "GUI_RESTART_STORY");
  EXPECT_EQ(m->GetDifficultyText()->GetText(), "GUI_PLVERYHARD");

  // A challenge never played: the default table, no green row.
  env.game->GetProfile()->SetProperty("IsTimedChallengeUnlocked", 1.0f, 0);
  m->SetLevelName("challenge_01");
  env.Enter(24);
  ASSERT_EQ(m->GetScreen(), 24);
  const std::string names = m->GetHighScoreNames()->GetText().CStr();
  const std::string scores = m->GetHighScoreValues()->GetText().CStr();
  EXPECT_EQ(names.find("#Cg"), std::string::npos);
  // The eleven characters take in the first row, its line break and the # that opens the next one,
  // so each row is seen to carry its own colour code. The twelve of the scores do the same for
  // 250,000.
  EXPECT_EQ(names.substr(0, 11), "#C0Name01\n#");
  EXPECT_EQ(scores.substr(0, 12), "#C0250,000\n#");
  EXPECT_NE(scores.find("#C025,000\n"), std::string::npos);
  EXPECT_EQ(m->GetHighScoreTitle()->GetText(), "GUI_CHALLENGE_01\n\nGUI_HIGHSCORES");

  // Options show the settings; the pause panel comes down over the game.
  env.Click(m->GetHighScoreBack());
  env.Frames(22);
  env.Enter(13);
  ASSERT_EQ(m->GetScreen(), 13);
  EXPECT_TRUE(Clickable(m->GetOptionBar(1).frame));
  EXPECT_TRUE(Clickable(m->GetCustomCursorCheck()));
  EXPECT_EQ(m->GetCustomCursorCheck()->GetImage() != nullptr, true);
  EXPECT_FALSE(Shown(m->GetHighScoreNames()));
  // Gives flow 0 a rate, so that the zero read after the change of screen shows it was stopped and
  // not merely that it had not been started.
  env.Hud()->SetStoryParticleFlow(0, "steam", 10, 0, 0, 0xFFFFFFFFu, 0);
  env.Enter(16);
  ASSERT_EQ(m->GetScreen(), 16);
  // During the game the menu must leave the pointer alone, although it is still there with its
  // corner button. It takes hits again in the pause, as checked below, and did so in the main
  // menu.
  EXPECT_TRUE(m->IsIgnoringHits());
  EXPECT_FALSE(Shown(m->GetOptionBar(1).frame));
  // The story's flows stop behind the menu.
  for (int32_t flow = 0; flow < 5; ++flow) EXPECT_EQ(cGameInterfaceProbe(env.Hud()).Flow(flow).GetRate(), 0.0f);
  env.Key(cMenuInterface::kKeyEscape);
  env.Frames(22);
  EXPECT_FLOAT_EQ(m->GetPausePanel()->GetY(), 240);
  // The pause panel is 800 units wide, so half the width less 400 centres it: x = 560 at 1920.
  EXPECT_FLOAT_EQ(m->GetPausePanel()->GetX(), vw / 2 - 400);
  EXPECT_TRUE(Shown(m->GetPausePanel()));
  EXPECT_FALSE(m->IsIgnoringHits());

  // The briefing: a line with its timer, and index 5 only slides the panel in with the skip.
  m->ShowPopup(5, "PART_01", 0xFFFFC080u, 0xC0FFFFFFu, 3, 7);
  EXPECT_TRUE(Clickable(m->GetSkipButton()));
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(m->GetBriefingText(i)->GetText(), "") << i;
  m->ShowPopup(2, "PART_01", 0xFFFFC080u, 0xC0FFFFFFu, 3, 7);
  EXPECT_EQ(m->GetBriefingText(2)->GetText(), "PART_01");
  // No frame has run since the call, so the timer still holds the full 3 it was given.
  EXPECT_FLOAT_EQ(m->GetBriefingTimer(2), 3);
}

}  // namespace

namespace {

// The left and top of a widget on the screen, in interface units.
std::pair<float, float> ScreenCorner(const cInterfaceObject* widget) {
  // A widget's position is relative to its parent, so the corner is the sum up the chain. The walk
  // ends at the first parent that is not an interface object, since it has no position to add.
  float x = 0.0f, y = 0.0f;
  for (const cModule* m = widget; m; m = m->GetParent()) {
    const auto* w = dynamic_cast<const cInterfaceObject*>(m);
    if (!w) break;
    x += w->GetX();
    y += w->GetY();
  }
  return {x, y};
}

// A press on the options' SFX bar and a drag along it, through the root interface as the window
// gives them: the value follows the pointer, (x - 60) / 168 across the bar, clamped, also for a
// click released before its press was delivered; the test sound plays at the press and then at
// most every 0.2 s of the drag. The music bar is silent.
TEST(cMenuScreensTest, VolumeBarsFollowTheDraggedPointerAndOnlyTheSfxBarSoundsAtMostEveryFifthOfASecond) {
  guitest::ScopedFakeInput front;
  MenuApp env({"Ann"}, kCurrent);
  // Eight seconds long, as in the panel's test, so a sound once started stays countable and the
  // differences taken below are numbers of new plays.
  ASSERT_TRUE(soundtest::WriteOgg("Data/Audio/sfx/token_chainpush.ogg", 1, 44100, 44100 * 8, soundtest::Tone(440, 0.2)));
  env.Start();
  cSoundManager* sound = cSoundManager::GetInstance();
  if (sound->HasNoDevice()) GTEST_SKIP() << "no sound device";
  env.Enter(cMenuInterface::kScreenOptions);
  // The panel slides in.
  env.Frames(40);
  cInterface* root = cInterface::GetInstance();
  // Two interface units a pixel.
  auto point = [&](float x, float y) {
    // The cast drops fractions, and one pixel is 2 / 168 of the bar, about 0.012 and more than the
    // 0.01 tolerated below. The offsets used are even, so halving them loses nothing.
    root->SetMousePixel(static_cast<int32_t>(x / 2), static_cast<int32_t>(y / 2));
    env.Frames(1);
  };
  for (int bar = 0; bar < 2; ++bar) {
    SCOPED_TRACE(bar == 0 ? "sfx" : "music");
    const auto [left, top] = ScreenCorner(env.menu->GetOptionBar(bar).frame);
    auto volume = [&] { return bar == 0 ? sound->GetSFXVolume() : sound->GetMusicVolume(); };
    // Sounds from the pass before may still be running, so each pass counts from what it finds.
    const int before = Playing("sfx/token_chainpush");
    // Pressed at a quarter of the way.
    point(left + 60 + 42, top + 40);
    // The press is only noted here and reaches the bar in the next frame. 42 of 168 units gives
    // 0.25.
    root->OnMouseDown(0);
    env.Frames(1);
    EXPECT_NEAR(volume(), 0.25f, 0.01f);
    const int pressSounds = Playing("sfx/token_chainpush") - before;
    // Dragged on in the next frames, and past the bar's end inside its frame.
    point(left + 60 + 126, top + 40);
    EXPECT_NEAR(volume(), 0.75f, 0.01f);
    // (280 - 60) / 168 is about 1.31, which has to be clamped to 1. The pointer is past the bar's
    // end but still on its frame, so the drag goes on.
    point(left + 280, top + 40);
    EXPECT_NEAR(volume(), 1.0f, 0.01f);
    // Only two frames have passed since the press was delivered, less than the 0.2 s between
    // sounds, so these two moves must stay silent.
    const int dragSounds = Playing("sfx/token_chainpush") - before - pressSounds;
    // A fifth of a second later the drag sounds again.
    env.Frames(4);
    // The value moves to 84 / 168 = 0.5 and, the wait being over, the SFX bar sounds once more.
    point(left + 60 + 84, top + 40);
    EXPECT_NEAR(volume(), 0.5f, 0.01f);
    const int laterSounds = Playing("sfx/token_chainpush") - before - pressSounds - dragSounds;
    root->OnMouseUp(0);
    env.Frames(1);
    // Released, a move changes nothing.
    point(left + 60, top + 40);
    EXPECT_NEAR(volume(), 0.5f, 0.01f);
    // A quick click: pressed and released before the next frame delivers the press.
    point(left + 60 + 126, top + 40);
    root->OnMouseDown(0);
    // Press and release both come before a frame. The bar must still take the value under the
    // pointer, 0.75, instead of finding the button already up and keeping 0.5.
    root->OnMouseUp(0);
    env.Frames(1);
    EXPECT_NEAR(volume(), 0.75f, 0.01f);
    // The music bar passes through the same moves, and its three counts must be 0. The quick
    // click's own sound is in none of them, as they were taken before it.
    EXPECT_EQ(pressSounds, bar == 0 ? 1 : 0);
    EXPECT_EQ(dragSounds, 0);
    EXPECT_EQ(laterSounds, bar == 0 ? 1 : 0);
  }
}

}  // namespace
