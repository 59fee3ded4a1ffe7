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

#include "tests/e2e/EditorSession.h"

namespace {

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

class DataWalk : public EditorEndToEnd {
 protected:
  void SetUp() override {
#ifdef QV_SANITIZED_BUILD
    GTEST_SKIP() << "the walk plays every level for seconds: the normal build runs it";
#endif
    // The walk loads every level itself: the session's start-up script loads none.
    EditorEndToEnd::SetUp();
  }
  void AddEnvironment(std::vector<std::pair<std::string, std::string>>& env) override {
    env.push_back({"QUILLAVEN_SEED", "20240506"});
    env.push_back({"QUILLAVEN_LOG_MISSING", "1"});
    env.push_back({"SDL_AUDIODRIVER", "disk"});
    env.push_back({"SDL_DISKAUDIOFILE", "/dev/null"});
  }
  std::vector<std::string> PeerArguments() const override { return {"--socket", Socket()}; }
  // A token sent during a load is dropped: a level's load may take a while.
  int ReadyTries() const override { return 200; }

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
