// The level in progress as a script: its lines, a level saved, loaded into a fresh world and saved
// again to the same bytes, and a writer killed at random while it saves two states in turn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cFileSystem.h"
#include "game/entities/ceField.h"
#include "tests/game/world/LevelTestSupport.h"

namespace {

using leveltest::LevelEnv;

// Digits as the save writes colours: lower case and without leading zeros, so 0x00FFFFFF gives
// "ffffff" and 0 gives "0". Eight digits at most, which the buffer holds with room to spare.
std::string Hex(ARGB colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", colour);
  return text;
}

std::vector<std::string> Lines(const cString& text) { return scripttest::SplitCrLf(text.CStr()); }

// Compares whole lines: a value that differs in one decimal makes the line count as absent.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Position of the first equal line, or -1 when there is none; the order checks compare these
// positions.
int IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return static_cast<int>(i);
  }
  return -1;
}

// Each case starts a level with queued and immediate lines, runs some frames and looks for exact
// lines in the text of SaveScript. The checks at the end of the loop hold for the cases together,
// whatever they queued.
TEST(cLevelSaveTest, TheLinesOfASave) {
  struct Case {
    const char* name;
    std::vector<std::string> queued;
    std::vector<std::string> immediate;
    float frames;  // seconds of 0.01-s frames after the board is built
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The first case cuts a blend in two. The values reached go out as "setlight 0", half-way
  // between start and target: 1 and 0.5 give 0.75, 40 and 60 give 50, 500 and 700 give 600. The
  // rest goes out as a queued setlight to the same target with the 2.00 s still to run.
  const std::vector<Case> cases = {
      {"half-way through a 4-s blend",
       {"waitforload", "setlight 4 ff0000ff 80808080 ffffffff 0.5 60 0 30 20 700"},
       {"setlight 0 ff000000 0 ff808080 1 40 10 20 0 500"},
       2.01f,
       {"setlight 0 " + Hex(LerpColor(0xFF0000FFu, 0xFF000000u, 0.5f)) + " " + Hex(LerpColor(0x80808080u, 0, 0.5f)) + " " +
            Hex(LerpColor(0xFFFFFFFFu, 0xFF808080u, 0.5f)) + " 0.75 50.00 5.00 25.00 10.00 600.00",
        "Script \"setlight 2.00 ff0000ff 80808080 ffffffff 0.50 60.00 0.00 30.00 20.00 700.00\""},
       {}},
      {"colours without leading zeros", {"waitforload"}, {"setlight 0 ff000000 0 ffffffff 1 60 0 30 0 1000"}, 0.0f,
       {"setlight 0 ff000000 0 ffffffff 1.00 60.00 0.00 30.00 0.00 1000.00"}, {}},
      {"no hints", {"waitforload"}, {}, 0.0f, {"sethintfreq 20.00"}, {}},
      {"hints in name order", {"waitforload"}, {"addhint GUI_B", "addhint GUI_A", "sethintfreq 7"}, 0.0f,
       {"addhint \"GUI_A\"", "addhint \"GUI_B\"", "sethintfreq 7.00"}, {}},
      {"a timed wait", {"waitforload", "wait 1.2345"}, {}, 0.01f, {"Script \"wait 1.23\""}, {}},
      {"the swap wait is left out", {"waituntilswitch", "echo mark_a"}, {}, 0.0f, {"Script \"echo mark_a\""},
       {"Script \"waituntilswitch\""}},
      {"a line with quotes as it stands", {"waitforload", "waitforwin", "echo \"a b\""}, {}, 0.01f,
       {"Script \"waitforwin\"", "Script \"echo \"a b\"\""}, {}},
      {"an empty talk", {"waitforload"}, {}, 0.0f, {"Script \"talk \""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelEnv env;
    env.Start(c.queued, c.immediate);
    // Adding 0.5 rounds to the nearest frame: 2.01 means 201 updates even if the float product
    // falls just short of 201.
    for (int i = 0; i < static_cast<int>(c.frames * 100.0f + 0.5f); ++i) env.level->Update(0.01f);
    const std::vector<std::string> lines = Lines(env.level->SaveScript("", false));
    for (const std::string& line : c.present) EXPECT_TRUE(Has(lines, line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(Has(lines, line)) << line;
    // The fixed frame of the rebuild, in order, the pending wait after start.
    const int start = IndexOf(lines, "Script \"start\"");
    EXPECT_LT(IndexOf(lines, "Script \"waitforload\""), IndexOf(lines, "Script \"boardinit 2\""));
    EXPECT_LT(IndexOf(lines, "Script \"generateboard\""), start);
    // Found in the timed-wait case. Two decimals are kept: 1.2345 s reads 1.23, so the one frame
    // run has not yet shortened the wait, since 1.2245 would read 1.22.
    if (Has(lines, "Script \"wait 1.23\"")) {
      EXPECT_EQ(IndexOf(lines, "Script \"wait 1.23\""), start + 1);
    }
  }
}

// The property first gets a value from the level, so that the empty one has to be written and read
// back as such. The last check shows that the level's name comes from the saved script and not
// from the file's name, p_level.
TEST(cLevelSaveTest, AnEmptyNextLevelReadsBackEmpty) {
  LevelEnv env;
  env.Start({"waitforload"}, {"sp \"NextLevel\" \"level_1_02\""});
  env.level->SetStringProperty("NextLevel", "");
  // SaveScript's text gets a final line end here, the same form the writer below leaves in its
  // file through WriteLine.
  env.WriteSave("p_level", std::string(env.level->SaveScript("", false).CStr()) + "\r\n");
  env.level->Load("p_level", true);
  EXPECT_EQ(std::string(env.level->GetStringProperty("NextLevel").CStr()), "");
  EXPECT_EQ(env.level->GetLevelName(), "level_t");
}

// A level well into its script: board, layers, chains, replays, effect lines, slots, hints, a talk
// and a win wait with two quoted lines after it.
const std::vector<std::string> kPlayed = {
    "waitforload", "initparams 100", "tokenchance 0 50", "tokenchance 6 25", "addtoken 0 0 3", "generateboard",
    "addcrystal 1 1 2", "addcrystal 3 0 1", "chain 2 2", "endanim item00", "playloopanim item00",
    "mist item00 0 100 20ffffff", "fadeitem item00 2 ff804020", "setpowerups 2 -1 5", "talk GUI_HELLO",
    "waitforwin", "echo \"mark_one\"", "guitext 0 \"GUI_X\""};
// These go in front of the queued kPlayed lines in the level file. The hints and the music they
// name are the ones Furnish supplies, so a new name here needs its text or sound there.
const std::vector<std::string> kLevelLines = {
    "sp \"World\" \"meadow_01\"", "sp \"Type\" \"battle\"", "sp \"BoardTokenCount\" 4", "sp \"ManaAmount\" 40",
    "sp \"ManaTimeRate\" 2", "sp \"NextLevel\" \"level_2_04\"", "addhint GUI_A", "addhint GUI_B", "sethintfreq 12",
    "sp \"Music\" \"duel\""};

// The texts and the music the level asks for.
void Furnish(LevelEnv& env) {
  env.AddProp();
  env.Texts({{"GUI_A", "Push a row"}, {"GUI_B", "Chain a token"}});
  env.WriteSound("music/duel");
}

// Plays a level up to its win wait, saves it, loads the text into a second world and saves again.
// Any command that is written in one form and read in another shows up as a difference in the
// bytes.
TEST(cLevelSaveTest, ALoadedSaveSavesTheSameBytesOnceItsStartHasRun) {
  std::string first;
  {
    // The block ends the first world before the second one is built, so nothing but the text in
    // "first" passes between them.
    LevelEnv env;
    Furnish(env);
    std::vector<std::string> lines = kLevelLines;
    for (const std::string& line : LevelEnv::Queue(kPlayed)) lines.push_back(line);
    env.WriteLevel("level_2_03", lines);
    env.level->Load("level_2_03", false);
    env.level->BuildBoard();
    for (int i = 0; i < 3; ++i) env.level->Update(0.01f);
    ASSERT_EQ(env.level->GetWaitState(), cLevel::kWaitWin);
    // The two lines after waitforwin, the echo and the guitext, are still queued. Without them the
    // save would not cover pending lines.
    ASSERT_EQ(env.level->GetQueueLength(), 2);
    first = env.level->SaveScript("", false).CStr();
  }
  LevelEnv env;
  Furnish(env);
  env.WriteSave("p_level", first + "\r\n");
  env.level->Load("p_level", true);
  env.level->BuildBoard();
  // Stops in the very frame the start runs, with 1000 frames of 0.01 s, 10 s of play, as the
  // limit.
  EXPECT_GT(env.StepUntil(
                [&] {
                  env.level->Update(0.01f);
                  return env.level->IsStarted();
                },
                1000),
            0);
  // Saved in the frame the start ran, before any frame of play drains mana or counts the board.
  EXPECT_EQ(env.level->GetWaitState(), cLevel::kWaitWin);
  EXPECT_EQ(std::string(env.level->SaveScript("", false).CStr()), first);
  // Equal text alone does not show that the state reached the world, so a few results are read
  // from it: "addcrystal 1 1 2" gives two layers, "addtoken 0 0 3" gives kind 3, and the third
  // value of "setpowerups 2 -1 5" lies in slot 2.
  EXPECT_EQ(env.level->GetCell(1, 1)->GetLayerCount(), 2);
  EXPECT_TRUE(env.level->GetCell(2, 2)->GetToken()->IsChained());
  EXPECT_EQ(env.level->GetCell(0, 0)->GetToken()->GetKindIndex(), 3);
  EXPECT_EQ(env.gui()->GetPowerUpSlot(2), 5);
  for (const scripttest::Line& line : env.log.Lines()) {
    EXPECT_EQ(line.message.find("Cannot"), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("not found"), std::string::npos) << line.message;
  }
}

// The writer: saves the two states of the files in turn, as the game saves level progress, until
// it is killed. Only runs when the kill test starts it.
constexpr const char* kWriterFolder = "QV_LEVEL_SAVE_WRITER";
// The kill test reads the same file through env.userFolder, so this path and the one built there
// must change together.
constexpr const char* kSaveName = "@Corvane\\Brindlewick\\p_level.zsc";

// Binary, so that the \r\n of a save is compared as it is. A file that cannot be opened reads as
// an empty string, which matches neither state.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs as a process of its own, started by the test below, which hands over the folder of the two
// states in an environment variable. In an ordinary run the variable is unset and the test is
// skipped.
TEST(cLevelSaveKill, Writer) {
  const char* folder = std::getenv(kWriterFolder);
  if (!folder) GTEST_SKIP() << "started by the kill test only";
  const std::string states[2] = {Slurp(std::string(folder) + "/a.txt"), Slurp(std::string(folder) + "/b.txt")};
  cFileSystem files;
  // A writer whose test went away does not write on for ever.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // i flips between 0 and 1, so successive saves differ and a mixture of the two could be told
  // from either.
  for (int i = 0; std::chrono::steady_clock::now() < until; i = 1 - i) {
    cFS_File* file = files.Open(kSaveName);
    ASSERT_NE(file, nullptr);
    // Drops what the file held before, so that it ends up with one state and one line end, which
    // is what the kill test compares with.
    file->FreeData();
    file->WriteLine(states[i].c_str());
    files.Close(file);
  }
}

// Takes two saves of one level, then 50 times starts the writer, kills it at a random moment and
// reads what is on disk. The file must equal one of the states to the byte; at the end the last
// one found is loaded.
TEST(cLevelSaveKill, AKilledSaveIsAlwaysOneStateWholeAndLoadsWithoutWarnings) {
  LevelEnv env;
  Furnish(env);
  std::vector<std::string> lines = kLevelLines;
  for (const std::string& line : LevelEnv::Queue(kPlayed)) lines.push_back(line);
  env.WriteLevel("level_2_03", lines);
  env.level->Load("level_2_03", false);
  env.level->BuildBoard();
  for (int i = 0; i < 3; ++i) env.level->Update(0.01f);
  const std::string a = env.level->SaveScript("", false).CStr();
  env.level->Update(0.01f);
  // Changes the level so that b differs from a; with equal states the comparison would prove
  // nothing about which save was found.
  env.level->SetProperty("DayTime", 12.5f, 0);
  env.level->Execute("addhint GUI_C");
  const std::string b = env.level->SaveScript("", false).CStr();
  ASSERT_NE(a, b);
  const std::string work = std::filesystem::current_path().string();
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // writer is started.
  std::ofstream(work + "/a.txt", std::ios::binary) << a;
  std::ofstream(work + "/b.txt", std::ios::binary) << b;
  const std::string save = env.userFolder + "/Corvane/Brindlewick/p_level.zsc";

  const unsigned seed = std::random_device{}();
  std::printf("kill seed %u\n", seed);
  std::mt19937 random(seed);
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    // With the old save gone, the file's existence means that this run's writer has got a state
    // out.
    std::filesystem::remove(save);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Set in the child alone: the parent's environment stays as it was, and its own Writer test
      // is still skipped.
      setenv(kWriterFolder, work.c_str(), 1);
      // Starts this same test binary again, filtered down to the writer. The program gets a fresh
      // start instead of going on with a forked copy of the test's state.
      execl("/proc/self/exe", "writer", "--gtest_filter=cLevelSaveKill.Writer", static_cast<char*>(nullptr));
      // Reached when execl fails. _exit leaves without running the parent's exit handlers or
      // flushing its copied buffers a second time.
      _exit(127);
    }
    // Once the first state is there, a moment into the writes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(save) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Between 0 and 19.999 ms, so that the kill falls at different points of the writes.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone: after this it can no longer change the file, and no zombie is
    // left behind.
    waitpid(child, &status, 0);
    const std::string found = Slurp(save);
    EXPECT_TRUE(found == a + "\r\n" || found == b + "\r\n") << found.size() << " bytes";
  }
  // Empties the log first, so that the warnings counted are those of this load.
  env.log.Clear();
  env.level->Load("p_level", true);
  EXPECT_EQ(env.level->GetLevelName(), "level_2_03");
  EXPECT_EQ(env.Warnings(), 0);
}

}  // namespace
