// The real program killed (SIGKILL) at a random moment of a start-up script that writes the
// player's files a hundred times over: switching to the profile ("LastProfile", which writes the
// configuration and the profile) after each of a rising row of high scores, then loading one of
// two story levels in turn (which records it in the profile) and saving the world (which keeps
// the world file it replaces as a time-stamped backup). Whatever the moment, each file is the one
// from before the run or one of the versions the script writes, whole; the next start finds no
// damage and leaves no temporary file behind. 100 runs in four tests; each test prints its seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/BuiltPrograms.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/e2e/RunFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstSwitch = "Game[GAME]: Setting profile to 'profile1'.";
constexpr int kSwitches = 100;
constexpr int kRunsPerTest = 25;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kSettings = "screensize 640 480\r\nfullscreen 0\r\ncustomcursors 1\r\n";
const std::string kVolumes = "SFXVolume 0.50\r\nMusicVolume 0.40\r\n";

// The table after `entries` scores of the script: its rising scores first, then what is left of
// the ten that were there before ("Q1" 100 down to "Q10" 10).
std::string Table(int entries) {
  std::string out;
  for (int r = 0; r < 10; ++r) {
    char line[96];
    if (r < entries) {
      std::snprintf(line, sizeof line, "HighScore level_1_01 \"P\" %d.000\r\n", 1000 + entries - r);
    } else {
      const int q = r - entries + 1;
      std::snprintf(line, sizeof line, "HighScore level_1_01 \"Q%d\" %d.000\r\n", q, 110 - 10 * q);
    }
    out += line;
  }
  return out;
}

const std::string kConfigBefore = kSettings + Table(0) + kVolumes;
const std::string kProfileBefore =
    "sp \"PlayerName\" \"P\"\r\nsp \"SFXVolume\" 0.5\r\nsp \"MusicVolume\" 0.4\r\nsp \"ImproveToken0\" 2\r\n"
    "sp \"ImproveToken1\" 4\r\n";
const std::string kOther = "sp \"PlayerName\" \"Other\"\r\n";

// The configuration as the script's switch after `entries` scores writes it.
std::string ConfigVersion(int entries) { return kSettings + Table(entries) + kVolumes + "LastProfile profile1\r\n"; }

const char* const kStoryLevels[] = {"level_1_02", "level_1_03"};
const std::string kWorldBefore = "sp \"Width\" 250\r\n\r\n";

std::string Script() {
  std::string script;
  for (int i = 1; i <= kSwitches; ++i) {
    script += "HighScore level_1_01 \"P\" " + std::to_string(1000 + i) + "\r\n";
    script += "LastProfile profile1\r\n";
    script += std::string("LoadLevel ") + kStoryLevels[i % 2] + "\r\n";
    script += "SaveWorld meadow\r\n";
  }
  return script;
}

// The profile as written, with the current level the player was on.
std::string WithCurrentLevel(const std::string& profile, const std::string& level) {
  const std::string key = "sp \"CurrentLevel\" \"";
  const size_t at = profile.find(key);
  if (at == std::string::npos) return profile;
  const size_t end = profile.find('"', at + key.size());
  return profile.substr(0, at + key.size()) + level + profile.substr(end);
}

class PlayerDataKill : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AssertCanRunTheGame());
    RunFolder folder;
    ASSERT_TRUE(folder.Make("/tmp/qv-kill-XXXXXX", false));
    root_ = folder.root;
    work_ = folder.work;
    fs::create_directories(work_ + "/Data/Scripts");
    for (const char* level : kStoryLevels) {
      Put(work_ + "/Data/Scripts/Levels/" + level + ".zsc", "sp \"World\" \"meadow\"\r\nsp \"Type\" \"battle\"\r\n");
    }
    env_ = folder.Environment();
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  std::string User(const std::string& name) const { return root_ + "/data/Corvane/Brindlewick/" + name; }
  std::string World(const std::string& name) const { return work_ + "/Data/Worlds/" + name; }
  void PutFilesBefore() const {
    fs::remove_all(root_ + "/data");
    fs::remove_all(work_ + "/Data/Worlds");
    Put(World("meadow.zsc"), kWorldBefore);
    Put(User("config.zsc"), kConfigBefore);
    Put(User("profile1.zsc"), kProfileBefore);
    Put(User("profile2.zsc"), kOther);
  }
  void PutInit(const std::string& script) const { Put(work_ + "/Data/Scripts/init.zsc", script); }
  bool Start(ProgramRunner& game) const { return game.Start(kProgram, {}, work_, env_); }
  std::vector<std::string> UserFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ + "/data/Corvane/Brindlewick")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_, work_;
  std::vector<std::pair<std::string, std::string>> env_;
};

TEST_P(PlayerDataKill, EveryFileIsTheOldOneOrAWholeNewVersionAndTheNextStartFindsNoDamage) {
  const unsigned seed = static_cast<unsigned>(std::random_device{}()) ^ static_cast<unsigned>(GetParam() * 7919);
  std::printf("PlayerDataKill seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string script = Script();

  // A run to its end: the last version, the profile as the script writes it, and how long the
  // script takes.
  PutFilesBefore();
  PutInit(script);
  std::string profileWritten;
  std::string worldWritten;
  double scriptMs = 0;
  {
    ProgramRunner game;
    ASSERT_TRUE(Start(game));
    ASSERT_TRUE(game.WaitForLine(kFirstSwitch)) << game.Text();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
    scriptMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    game.Signal(SIGKILL);
    game.WaitExit();
    ASSERT_EQ(Slurp(User("config.zsc")), ConfigVersion(kSwitches));
    profileWritten = Slurp(User("profile1.zsc"));
    ASSERT_NE(profileWritten, kProfileBefore);
    ASSERT_EQ(profileWritten.substr(profileWritten.size() - 4), "\r\n\r\n");
    ASSERT_NE(profileWritten.find(std::string("sp \"CurrentLevel\" \"") + kStoryLevels[kSwitches % 2] + "\""),
              std::string::npos);
    worldWritten = Slurp(World("meadow.zsc"));
    ASSERT_NE(worldWritten, kWorldBefore);
  }
  std::set<std::string> configs = {kConfigBefore};
  for (int i = 1; i <= kSwitches; ++i) configs.insert(ConfigVersion(i));
  // Before the first level the profile has the first story level, as new profiles have.
  std::set<std::string> profiles = {kProfileBefore};
  for (const char* level : {"level_1_01", kStoryLevels[0], kStoryLevels[1]}) profiles.insert(WithCurrentLevel(profileWritten, level));
  const std::set<std::string> worlds = {kWorldBefore, worldWritten};

  for (int run = 0; run < kRunsPerTest; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PutFilesBefore();
    PutInit(script);
    {
      ProgramRunner game;
      ASSERT_TRUE(Start(game));
      ASSERT_TRUE(game.WaitForLine(kFirstSwitch)) << game.Text();
      const int waitUs = std::uniform_int_distribution<int>(0, static_cast<int>(scriptMs * 1000.0))(random);
      std::this_thread::sleep_for(std::chrono::microseconds(waitUs));
      game.Signal(SIGKILL);
      game.WaitExit();
    }
    EXPECT_EQ(configs.count(Slurp(User("config.zsc"))), 1u) << Slurp(User("config.zsc"));
    const std::string profile = Slurp(User("profile1.zsc"));
    EXPECT_EQ(profiles.count(profile), 1u) << profile;
    EXPECT_EQ(Slurp(User("profile2.zsc")), kOther);
    EXPECT_EQ(worlds.count(Slurp(World("meadow.zsc"))), 1u) << Slurp(World("meadow.zsc"));

    // The next start: no damage, no temporary file, nothing kept aside.
    PutInit("\r\n");
    ProgramRunner next;
    ASSERT_TRUE(Start(next));
    ASSERT_TRUE(next.WaitForLine(kInitialised)) << next.Text();
    EXPECT_FALSE(next.HasLine("Cannot read script")) << next.Text();
    EXPECT_FALSE(next.HasLine("Kept the")) << next.Text();
    next.Signal(SIGKILL);
    next.WaitExit();
    EXPECT_EQ(UserFiles(), (std::vector<std::string>{"config.zsc", "profile1.zsc", "profile2.zsc"}));
    // The world file and its backups ("#meadow" + a UTC stamp), each whole; no temporary left.
    for (const auto& e : fs::directory_iterator(work_ + "/Data/Worlds")) {
      const std::string name = e.path().filename();
      if (name == "meadow.zsc") continue;
      EXPECT_TRUE(name.size() == 26 && name.rfind("#meadow", 0) == 0 && name.substr(22) == ".zsc") << name;
      EXPECT_EQ(worlds.count(Slurp(e.path())), 1u) << name;
    }
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(HundredRuns, PlayerDataKill, ::testing::Values(1, 2, 3, 4));

}  // namespace
