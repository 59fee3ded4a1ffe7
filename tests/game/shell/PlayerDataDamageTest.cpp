// Player data that a crash, a full disk or a bad hand edit has damaged, as the program meets it
// at start-up: for the profile and the configuration, each damage gives one warning naming the
// file, the line and the reason, keeps the file's bytes aside before the file is next written,
// reads what can be read, and leaves every other file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "tests/game/shell/ShellTestSupport.h"

namespace {

using shelltest::GameApp;
namespace fs = std::filesystem;

// Runs a table of damage cases, each in a GameApp of its own with four user files, one of them
// replaced by the case's bytes or made unreadable. After the start it checks the warnings, then
// hands the game to the case's read function, and only then calls WriteConfig and compares the
// folder with what should be there. A second start on the rewritten files ends the case. The texts
// below are cut by offset and cited by line number in the cases, so a change here must be carried
// over there.
const std::string kConfig =
    "screensize 800 500\r\nfullscreen 0\r\ncustomcursors 1\r\nHighScore level_1_01 \"Ann\" 500.000\r\n"
    "SFXVolume 0.40\r\nMusicVolume 0.30\r\nLastProfile profile1\r\n";
// Reached through the configuration's LastProfile line: when that line is lost, no profile becomes
// current, however whole this file is.
const std::string kProfile = "sp \"PlayerName\" \"Ann\"\r\nsp \"Difficulty\" 1\r\nsp \"TrophyValue1\" 12345\r\n";
const std::string kOther = "sp \"PlayerName\" \"Other\"\r\n";
const std::string kNotes = "not the game's\r\n";

enum Target { kConfigFile, kProfileFile };

// Filled by position in the table, so the order of the fields matters.
struct Case {
  const char* name;
  Target target;
  std::string bytes;  // what the damaged file holds (unused for an unreadable one)
  bool unreadable;
  const char* warning;  // null: the file is whole
  std::function<void(cGame&)> read;
};

// Cuts out the first occurrence only and returns the text unchanged when there is none. The line
// is passed with its CR LF, or an empty line would stay behind.
std::string Without(const std::string& text, const std::string& line) {
  const size_t at = text.find(line);
  return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + line.size());
}

TEST(PlayerDataDamageTest, EachDamageWarnsOnceKeepsTheBytesAndReadsWhatItCan) {
  const std::string configName = "@Corvane\\Brindlewick\\config.zsc";
  const std::string profileName = "@Corvane\\Brindlewick\\profile1.zsc";
  // ASSERT_NE leaves only this lambda when there is no profile, which keeps the lines after it
  // from using a null pointer; the calling case goes on.
  auto hasProfile = [](cGame& game, const char* player) {
    ASSERT_NE(game.GetProfile(), nullptr);
    EXPECT_EQ(game.GetProfile()->GetFileName(), "profile1");
    EXPECT_EQ(game.GetProfile()->GetStringProperty("PlayerName"), player);
  };
  auto defaultSize = [](cGame& game) {
    EXPECT_EQ(game.GetConfiguredWidth(), 960);
    EXPECT_EQ(game.GetConfiguredHeight(), 600);
  };
  const Case cases[] = {
      {"empty", kConfigFile, "", false,
       "Cannot read script '@Corvane\\Brindlewick\\config.zsc' whole. The file is empty.",
       [&](cGame& game) {
         defaultSize(game);
         EXPECT_EQ(game.GetProfile(), nullptr);
       }},
      {"cut number", kConfigFile, kConfig.substr(0, kConfig.find("MusicVolume 0.") + 14), false,
       "Cannot read script '@Corvane\\Brindlewick\\config.zsc' whole. Line 6 is cut: it has no CR LF.",
       [&](cGame& game) {
         EXPECT_EQ(game.GetConfiguredWidth(), 800);
         EXPECT_NE(game.FindHighScores("level_1_01"), nullptr);
         EXPECT_FLOAT_EQ(game.GetSFXVolume(), 0.4f);
         EXPECT_EQ(game.GetProfile(), nullptr);
       }},
      // A file of valid lines is whole, whatever it leaves out; without a size it starts at
      // 960 x 600, not at the desktop's size.
      {"missing line", kConfigFile, Without(kConfig, "screensize 800 500\r\n"), false, nullptr,
       [&](cGame& game) {
         defaultSize(game);
         EXPECT_TRUE(game.IsWindowed());
         hasProfile(game, "Ann");
       }},
      {"garbage", kConfigFile, std::string("\x01\xff") + '\0' + " screensize 1 1\r\n\xfe\xfd", false,
       "Cannot read script '@Corvane\\Brindlewick\\config.zsc' whole. Line 1 holds a NUL byte.",
       [&](cGame& game) {
         // The "screensize 1 1" behind the NUL byte must not take effect.
         defaultSize(game);
         EXPECT_EQ(game.GetProfile(), nullptr);
       }},
      {"unknown command", kConfigFile, "screensize 800 500\r\nfrobnicate 3\r\n" + kConfig.substr(20), false,
       "Cannot read script '@Corvane\\Brindlewick\\config.zsc' whole. Line 2 was refused.",
       [&](cGame& game) {
         EXPECT_EQ(game.GetConfiguredWidth(), 800);
         hasProfile(game, "Ann");
       }},
      {"unreadable", kConfigFile, "", true,
       "Cannot read script '@Corvane\\Brindlewick\\config.zsc'. It is there but cannot be read.",
       [&](cGame& game) {
         defaultSize(game);
         EXPECT_EQ(game.GetProfile(), nullptr);
       }},
      {"empty", kProfileFile, "", false,
       "Cannot read script '@Corvane\\Brindlewick\\profile1.zsc' whole. The file is empty.",
       [&](cGame& game) { hasProfile(game, ""); }},
      {"cut number", kProfileFile, kProfile.substr(0, kProfile.size() - 4), false,
       "Cannot read script '@Corvane\\Brindlewick\\profile1.zsc' whole. Line 3 is cut: it has no CR LF.",
       [&](cGame& game) {
         hasProfile(game, "Ann");
         EXPECT_EQ(game.GetProfile()->GetProperty("Difficulty", 0), 1.0f);
         // Dropping four bytes leaves "123" of "12345" and no CR LF; the cut line is ignored, so
         // the value is 0 and not 123.
         EXPECT_EQ(game.GetProfile()->GetProperty("TrophyValue1", 0), 0.0f);
       }},
      {"missing line", kProfileFile, Without(kProfile, "sp \"Difficulty\" 1\r\n"), false, nullptr,
       [&](cGame& game) {
         hasProfile(game, "Ann");
         EXPECT_EQ(game.GetProfile()->GetProperty("Difficulty", 0), 0.0f);
       }},
      {"garbage", kProfileFile, "sp \"PlayerName\" \"Ann\"\r\n\x7f\x45\x4c\x46\x02 \xff\r\nsp ", false,
       "Cannot read script '@Corvane\\Brindlewick\\profile1.zsc' whole. Line 2 was refused.",
       [&](cGame& game) { hasProfile(game, "Ann"); }},
      {"unknown command", kProfileFile, kProfile + "sp \"Nonsense\" 2\r\n", false,
       "Cannot read script '@Corvane\\Brindlewick\\profile1.zsc' whole. Line 4 was refused.",
       [&](cGame& game) {
         hasProfile(game, "Ann");
         EXPECT_EQ(game.GetProfile()->GetProperty("Difficulty", 0), 1.0f);
       }},
      {"unreadable", kProfileFile, "", true,
       "Cannot read script '@Corvane\\Brindlewick\\profile1.zsc'. It is there but cannot be read.",
       [&](cGame& game) { hasProfile(game, ""); }},
  };
  for (const Case& c : cases) {
    // Both targets use the same case names, so the prefix tells them apart in a failure.
    SCOPED_TRACE(std::string(c.target == kConfigFile ? "config " : "profile ") + c.name);
    GameApp<> app;
    app.work.Write("Scripts/init.zsc", "\r\n");
    const std::string target = c.target == kConfigFile ? "config.zsc" : "profile1.zsc";
    app.PutUser("config.zsc", kConfig);
    app.PutUser("profile1.zsc", kProfile);
    app.PutUser("profile2.zsc", kOther);
    app.PutUser("notes.txt", kNotes);
    if (c.unreadable) {
      // The whole file has to go first, since a link cannot be created over an existing name.
      // Opening a link to itself fails for every user, root included, which file permissions would
      // not ensure.
      fs::remove(app.UserPath(target));
      fs::create_symlink(target, app.UserPath(target));  // a link to itself
    } else {
      app.PutUser(target, c.bytes);
    }
    app.Start();
    const auto warnings = GameApp<>::LinesWith("Cannot read script");
    if (c.warning) {
      // An assertion, because warnings[0] is read next.
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(std::string("Warning: ") + c.warning), std::string::npos) << warnings[0];
    } else {
      // The message after << is evaluated only on failure, when the list has an entry.
      EXPECT_TRUE(warnings.empty()) << warnings[0];
    }
    // Has to come before WriteConfig, to see what the start made of the damaged file.
    c.read(*app.game);

    // The next write of the file (the configuration's writes the current profile too).
    app.game->WriteConfig();
    // "config.zsc" becomes "config.damaged-20240506-070809.zsc"; the stamp comes from the clock
    // GameApp fixes.
    const std::string kept = target.substr(0, target.size() - 4) + ".damaged-" + shelltest::kStamp + ".zsc";
    // The complete list of names: a stray temporary file, or a copy kept of a whole file, fails
    // the comparison.
    std::vector<std::string> expected = {"config.zsc", "notes.txt", "profile1.zsc", "profile2.zsc"};
    if (c.warning) {
      expected.push_back(kept);
      if (c.unreadable) {
        // The link itself is moved aside, not followed, so it still holds the old name as its
        // target.
        EXPECT_TRUE(fs::is_symlink(app.UserPath(kept)));
        EXPECT_EQ(fs::read_symlink(app.UserPath(kept)), target);
      } else {
        EXPECT_EQ(app.ReadUser(kept), c.bytes);
      }
      EXPECT_EQ(GameApp<>::LinesWith(std::string("Kept the ") + (c.unreadable ? "unreadable" : "damaged")).size(), 1u);
    }
    // UserNames returns sorted names, and the kept name was added at the end.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(app.UserNames(), expected);
    EXPECT_EQ(app.ReadUser("profile2.zsc"), kOther);
    EXPECT_EQ(app.ReadUser("notes.txt"), kNotes);
    // The files written now are whole, and read back without a word.
    app.Stop();
    // Reads the files WriteConfig and the shutdown left; a warning still listed from the first
    // start would fail the check too.
    app.Start();
    EXPECT_TRUE(GameApp<>::LinesWith("Cannot read script").empty());
  }
}

}  // namespace
