// A walk through the shipped levels in the real program, driven by the editor test peer: both menu
// levels, the story in the order its NextLevel chain gives, both challenges; each loaded by
// "LoadLevel" and played a few seconds, with a fixed seed, a disk sound device and missing data
// files logged. Nothing may be missing on the way: no line of the log since the load says "not
// found", "Cannot" or "is not available in module". The walk goes in three parts, each a program
// of its own, so that every part stays within the test's time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/ProgramRunner.h"
#include "tests/e2e/RunFolder.h"

namespace {

namespace fs = std::filesystem;

const char* const kProgram = QV_BINARY_DIR "/quillaven";
const char* const kPeer = QV_BINARY_DIR "/tools/bin/editor-peer";

// Seconds of play after each load.
constexpr int kPlaySeconds = 8;

// The level's NextLevel, read from its script in the run folder.
std::string NextLevel(const std::string& work, const std::string& level) {
  std::ifstream in(work + "/Data/Scripts/levels/" + level + ".zsc", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const std::string head = "sp \"NextLevel\" \"";
    if (line.rfind(head, 0) != 0) continue;
    return line.substr(head.size(), line.find('"', head.size()) - head.size());
  }
  return "";
}

class DataWalk : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef QV_SANITIZED_BUILD
    GTEST_SKIP() << "the walk plays every level for seconds: the normal build runs it";
#endif
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "these tests need a display (DISPLAY is not set)";
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
    RunFolder folder;
    ASSERT_TRUE(folder.Make("/tmp/qv-e2e-walk-XXXXXX", true));
    root_ = folder.root;
    work_ = folder.work;
    fs::create_directories(root_ + "/data/Corvane/Brindlewick");
    std::ofstream(root_ + "/data/Corvane/Brindlewick/config.zsc", std::ios::binary) << "screensize 960 600\r\nfullscreen 0\r\n";
    // The walk loads every level itself.
    std::ofstream(work_ + "/Data/Scripts/initeditor.zsc", std::ios::binary) << "echo editor-start\r\n";
    std::vector<std::pair<std::string, std::string>> env = folder.Environment();
    env.push_back({"QUILLAVEN_SEED", "20240506"});
    env.push_back({"QUILLAVEN_LOG_MISSING", "1"});
    env.push_back({"SDL_AUDIODRIVER", "disk"});
    env.push_back({"SDL_DISKAUDIOFILE", "/dev/null"});
    ASSERT_TRUE(peer.Start(kPeer, {"--socket", root_ + "/runtime/editor.sock"}, work_, env));
    ASSERT_TRUE(peer.WaitForLine("editor-peer: listening")) << peer.Text();
    ASSERT_TRUE(game.Start(kProgram, {}, work_, env));
    ASSERT_TRUE(game.WaitForLine("Zarvo: Application initialized.")) << game.Text();
    Ready();
  }
  void TearDown() override {
    if (game.Pid() > 0 && game.Running()) {
      game.Signal(SIGTERM);
      EXPECT_EQ(game.WaitExit(), 0) << game.Text();
    }
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // Until an echo token comes back through the link: lines that arrive during a load are dropped.
  void Ready() {
    const std::string token = "walk-" + std::to_string(++tokens_);
    bool back = false;
    for (int i = 0; i < 200 && !back; ++i) {
      peer.WriteLine("echo " + token);
      back = peer.WaitForLine("consoleoutput: " + token, 300);
    }
    ASSERT_TRUE(back) << game.Text();
  }

  // The story's levels from level_1_01 on, in chain order.
  std::vector<std::string> Story() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (std::string level = "level_1_01"; !level.empty() && level != "end" && seen.insert(level).second;
         level = NextLevel(work_, level)) {
      out.push_back(level);
    }
    return out;
  }
  // The story's levels whose name starts with one of the prefixes, in chain order.
  std::vector<std::string> StoryOf(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& level : Story())
      for (const std::string& prefix : prefixes)
        if (level.rfind(prefix, 0) == 0) out.push_back(level);
    return out;
  }

  // Each level loaded and played; the log since each load says nothing is missing.
  void Walk(const std::vector<std::string>& levels) {
    ASSERT_FALSE(levels.empty());
    for (const std::string& level : levels) {
      SCOPED_TRACE(level);
      const size_t from = game.Lines().size();
      peer.WriteLine("LoadLevel " + level);
      // The load starts on the job thread; the echo comes back once it is done.
      game.WaitForLine("no such line", 1000);
      Ready();
      game.WaitForLine("no such line", kPlaySeconds * 1000);
      ASSERT_TRUE(game.Running()) << game.Text();
      for (size_t i = from; i < game.Lines().size(); ++i) {
        const std::string& line = game.Lines()[i];
        for (const char* bad : {"not found", "Cannot", "is not available in module"})
          EXPECT_EQ(line.find(bad), std::string::npos) << line;
      }
    }
  }

  std::string root_, work_;
  ProgramRunner peer;
  ProgramRunner game;
  int tokens_ = 0;
};

TEST_F(DataWalk, TheMenuLevelsAndTheFirstChapterLoadAndPlayWithNothingMissing) {
  std::vector<std::string> levels{"mainmenu_01", "mainmenu_01_demo"};
  for (const std::string& level : StoryOf({"level_1_"})) levels.push_back(level);
  Walk(levels);
}

TEST_F(DataWalk, TheSecondAndThirdChaptersLoadAndPlayWithNothingMissing) { Walk(StoryOf({"level_2_", "level_3_"})); }

TEST_F(DataWalk, TheLastChapterAndBothChallengesLoadAndPlayWithNothingMissing) {
  std::vector<std::string> levels = StoryOf({"level_4_"});
  // The story ends at its last level.
  EXPECT_EQ(levels.empty() ? "" : levels.back(), "level_4_10");
  levels.push_back("challenge_01");
  levels.push_back("challenge_02");
  Walk(levels);
}

}  // namespace
