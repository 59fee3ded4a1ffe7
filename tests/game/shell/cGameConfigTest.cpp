// The configuration file and the high-score tables: ranks, the file's lines in their order, a
// file read back to the same tables, and switching the player profile.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/world/cLevel.h"
#include "platform/window.h"
#include "tests/game/shell/ShellTestSupport.h"

namespace {

using shelltest::GameFiles;

std::string Table(cGame::cHighScores* table) {
  std::string out;
  for (int32_t r = 0; r < cGame::kHighScoreCount; ++r) {
    out += std::string(table->names[r].CStr()) + "=" + cString::FromFloat(table->scores[r], 0, 0).CStr() + " ";
  }
  return out;
}

TEST(cGameHighScoreTest, ScoresTakeTheFirstPlaceBelowThemAndTiesGoBelow) {
  GameFiles env;
  cGame& game = *env.game;
  const struct {
    const char* player;
    float score;
    int32_t rank;
    const char* table;  // after the call
  } steps[] = {
      // A level's first score starts a table of zeros, not of the defaults.
      {"A", 500, 0, "A=500 Name01=0 Name02=0 Name03=0 Name04=0 Name05=0 Name06=0 Name07=0 Name08=0 Name09=0 "},
      {"B", 700, 0, "B=700 A=500 Name01=0 Name02=0 Name03=0 Name04=0 Name05=0 Name06=0 Name07=0 Name08=0 "},
      {"C", 500, 2, "B=700 A=500 C=500 Name01=0 Name02=0 Name03=0 Name04=0 Name05=0 Name06=0 Name07=0 "},
      {"D", 0, 10, "B=700 A=500 C=500 Name01=0 Name02=0 Name03=0 Name04=0 Name05=0 Name06=0 Name07=0 "},
      // Nothing at or below 0 enters: the empty places would stand above it.
      {"E", -5, 10, "B=700 A=500 C=500 Name01=0 Name02=0 Name03=0 Name04=0 Name05=0 Name06=0 Name07=0 "},
      {"F", 1, 3, "B=700 A=500 C=500 F=1 Name01=0 Name02=0 Name03=0 Name04=0 Name05=0 Name06=0 "},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(game.AddHighScore("level_1_01", s.player, s.score), s.rank) << s.player;
    EXPECT_EQ(Table(game.FindHighScores("level_1_01")), s.table) << s.player;
  }

  // Asked for with 0 first, a table starts with the default scores; a full table turns away
  // what does not beat its last entry.
  EXPECT_EQ(game.AddHighScore("level_1_02", "X", 0), cGame::kNotEntered);
  EXPECT_EQ(Table(game.FindHighScores("level_1_02")),
            "Name01=250000 Name02=225000 Name03=200000 Name04=175000 Name05=150000 Name06=125000 "
            "Name07=100000 Name08=75000 Name09=50000 Name10=25000 ");
  EXPECT_EQ(game.AddHighScore("level_1_02", "Low", 25000), cGame::kNotEntered);
  EXPECT_EQ(game.AddHighScore("level_1_02", "Top", 300000), 0);
  EXPECT_EQ(game.AddHighScore("level_1_02", "Tie", 200000), 4);
  EXPECT_EQ(Table(game.FindHighScores("level_1_02")),
            "Top=300000 Name01=250000 Name02=225000 Name03=200000 Tie=200000 Name04=175000 Name05=150000 "
            "Name06=125000 Name07=100000 Name08=75000 ");
  // A score is kept as the file writes it: three decimals; one that reads as 0 asks for the table.
  game.AddHighScore("level_1_03", "P", 10.12349f);
  EXPECT_EQ(game.FindHighScores("level_1_03")->scores[0], 10.123f);
  EXPECT_EQ(game.AddHighScore("level_1_04", "P", 0.0004f), cGame::kNotEntered);
  EXPECT_EQ(game.FindHighScores("level_1_04")->scores[0], 250000.0f);
  // Below 0 or beyond the float range, nothing changes, not even a table is made.
  EXPECT_EQ(game.AddHighScore("level_1_05", "P", -1.0f), cGame::kNotEntered);
  EXPECT_EQ(game.AddHighScore("level_1_05", "P", INFINITY), cGame::kNotEntered);
  EXPECT_EQ(game.FindHighScores("level_1_05"), nullptr);

  // The current level and player.
  EXPECT_EQ(game.SubmitHighScore(1000), cGame::kNotEntered);
  cLevel level;
  level.SetLevelName("level_1_01");
  cProfile player;
  player.SetStringProperty("PlayerName", "Pat");
  game.SetLevel(&level);
  game.SetProfile(&player);
  EXPECT_EQ(game.SubmitHighScore(600), 1);
  EXPECT_EQ(game.FindHighScores("level_1_01")->names[1], "Pat");
  game.SetLevel(nullptr);
  game.SetProfile(nullptr);
}

TEST(cGameConfigTest, TheFileHoldsTheSettingsEveryTableTheVolumesAndTheLastProfile) {
  GameFiles env;
  cGame& game = *env.game;
  env.Run("screensize 1024 768");
  env.Run("fullscreen 0");
  env.Run("customcursors 0");
  env.Run("SFXVolume 0.25");
  env.Run("MusicVolume 0.5");
  game.AddHighScore("b_level", "Ann Lee", 1234.5f);
  game.AddHighScore("a_level", "Bo", 0);
  game.AddHighScore("Zed", "", 7);
  game.WriteConfig();
  std::string expected =
      "screensize 1024 768\r\nfullscreen 0\r\ncustomcursors 0\r\n"
      "HighScore Zed \"\" 7.000\r\n";
  for (int i = 1; i <= 9; ++i) expected += "HighScore Zed \"Name0" + std::to_string(i) + "\" 0.000\r\n";
  const char* defaults[] = {"250000", "225000", "200000", "175000", "150000", "125000", "100000", "75000", "50000", "25000"};
  for (int i = 0; i < 10; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "Name%02d", i + 1);
    expected += std::string("HighScore a_level \"") + name + "\" " + defaults[i] + ".000\r\n";
  }
  expected += "HighScore b_level \"Ann Lee\" 1234.500\r\n";
  for (int i = 1; i <= 9; ++i) expected += "HighScore b_level \"Name0" + std::to_string(i) + "\" 0.000\r\n";
  expected += "SFXVolume 0.25\r\nMusicVolume 0.50\r\n";
  EXPECT_EQ(env.user.Read("config.zsc"), expected);

  // With a current profile the last line names it, and the profile takes the settings written.
  env.user.Put("profile1.zsc", "sp \"PlayerName\" \"Cy\"\r\nsp \"CustomCursors\" 0\r\n");
  env.Run("LastProfile profile1");
  const std::string withProfile = env.user.Read("config.zsc");
  const std::string tail = "MusicVolume 0.60\r\nLastProfile profile1\r\n";
  ASSERT_GT(withProfile.size(), tail.size());
  EXPECT_EQ(withProfile.substr(withProfile.size() - tail.size()), tail);
}

TEST(cGameConfigTest, AWrittenFileReadsBackToTheSameTables) {
  std::string written;
  {
    GameFiles env;
    // Names that a plain reading of the line would lose: blanks, quotes, nothing at all, and a
    // level name holding a blank.
    for (const char* player : {"Ann", "a \"b\" c", "", "it's", " pad "}) env.game->AddHighScore("level_1_01", player, 900.0f);
    env.game->AddHighScore("odd level", "x", 5.5f);
    env.game->AddHighScore("level_2_01", "y", 0);
    env.game->WriteConfig();
    written = env.user.Read("config.zsc");
    env.Run("run @Corvane\\Brindlewick\\config");
    EXPECT_EQ(env.Warnings(), 0);
  }
  GameFiles again;
  again.user.Put("config.zsc", written);
  again.Run("run @Corvane\\Brindlewick\\config");
  again.game->WriteConfig();
  EXPECT_EQ(again.user.Read("config.zsc"), written);
  EXPECT_EQ(again.game->FindHighScores("level_1_01")->names[2], "");
  EXPECT_EQ(again.game->FindHighScores("level_1_01")->names[1], "a \"b\" c");
  EXPECT_EQ(again.game->FindHighScores("odd level")->scores[0], 5.5f);
}

TEST(cGameConfigTest, AProfileBecomesCurrentWithItsVolumesAndCursorAndTheFileIsWritten) {
  GameFiles env;
  cGame& game = *env.game;
  env.user.Put("profile1.zsc", "sp \"PlayerName\" \"Di\"\r\nsp \"SFXVolume\" 0.3\r\nsp \"MusicVolume\" 0.2\r\n"
                               "sp \"CustomCursors\" 0\r\n");
  ASSERT_TRUE(game.HasCustomCursors());
  env.Run("LastProfile profile1");
  EXPECT_EQ(env.log.Count("Setting profile to 'profile1'."), 1);
  ASSERT_NE(game.GetProfile(), nullptr);
  EXPECT_EQ(game.GetProfile()->GetStringProperty("PlayerName"), "Di");
  EXPECT_FLOAT_EQ(game.GetSFXVolume(), 0.3f);
  EXPECT_FLOAT_EQ(game.GetMusicVolume(), 0.2f);
  EXPECT_FALSE(game.HasCustomCursors());
  EXPECT_TRUE(platform::IsCursorShown());
  const std::string config = env.user.Read("config.zsc");
  EXPECT_NE(config.find("customcursors 0\r\n"), std::string::npos);
  EXPECT_NE(config.find("SFXVolume 0.30\r\nMusicVolume 0.20\r\nLastProfile profile1\r\n"), std::string::npos);
  EXPECT_EQ(env.log.Count("Profile 'profile1' = 'Di' saved."), 1);

  // The other way round: the game's pointer again, the system cursor hidden.
  env.user.Put("profile2.zsc", "sp \"PlayerName\" \"Ed\"\r\n");
  env.Run("LastProfile profile2");
  EXPECT_EQ(game.GetProfile()->GetFileName(), "profile2");
  EXPECT_TRUE(game.HasCustomCursors());
  EXPECT_FALSE(platform::IsCursorShown());
  EXPECT_NE(env.user.Read("config.zsc").find("customcursors 1\r\n"), std::string::npos);
  while (platform::ShowCursor(true) < 0) {
  }

  // Only a profile whose file exists: nothing is made for a missing one or a name that leaves
  // the folder.
  const std::vector<std::string> before = env.user.Names();
  env.log.Clear();
  env.Run("LastProfile nobody");
  env.Run("LastProfile ../../profile2");
  EXPECT_EQ(env.user.Names(), before);
  EXPECT_EQ(game.GetProfile()->GetFileName(), "profile2");
  EXPECT_EQ(env.log.Count("Setting profile to 'nobody'."), 0);
}

}  // namespace
