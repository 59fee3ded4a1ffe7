// Helpers of the game shell's tests. GameFiles: the game without the engine's start-up (file
// system, interpreter, the game's commands, a language table with the high-score names) and a
// per-user folder of its own. GameApp: the whole application started as the program starts it,
// on the recording device with a silent sound device, in a working folder with its own data.
// Both fix the tick count (4242) and the UTC clock (2024-05-06 07:08:09), so that seeds and time
// stamps repeat.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/core/app/AppTestSupport.h"

namespace shelltest {

namespace fs = std::filesystem;

inline constexpr platform::CalendarTime kUtc = {2024, 5, 6, 7, 8, 9, 0, 1};
inline constexpr const char* kStamp = "20240506-070809";

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void PutFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// "HINAMES_01" to "HINAMES_10" as "Name01" to "Name10".
inline void LoadHighScoreNames(cInterpreter* interpreter) {
  std::string table;
  for (int i = 1; i <= 10; ++i) {
    char id[16], text[16];
    std::snprintf(id, sizeof id, "HINAMES_%02d", i);
    std::snprintf(text, sizeof text, "Name%02d", i);
    scripttest::AddText(table, id, text);
  }
  interpreter->ReadLanguageTable(table.data(), static_cast<int32_t>(table.size()));
}

// Frames of 0.01 s on the main thread (10 ms apart) through a world load, until the load screen
// has come and gone; seen(state) after each. False after about ten seconds.
template <class Seen>
bool FramesThroughLoad(cGame* game, Seen seen) {
  bool loading = false;
  for (int i = 0; i < 1000; ++i) {
    game->Update(0.01f);
    seen(game->GetState());
    loading |= game->GetState() == cGame::kStateLoadScreen;
    if (loading && game->GetState() == cGame::kStateWorld && game->GetRequestedState() == cGame::kStateWorld) return true;
    platform::SleepMs(10);
  }
  return false;
}
inline bool FramesThroughLoad(cGame* game) {
  return FramesThroughLoad(game, [](int32_t) {});
}

// The user folder of one test.
class UserFolder {
 public:
  UserFolder() {
    char pattern[] = "/tmp/qv-shell-XXXXXX";
    root_ = mkdtemp(pattern);
    if (const char* old = getenv("XDG_DATA_HOME")) {
      hadXdg_ = true;
      oldXdg_ = old;
    }
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    fs::create_directories(Folder());
  }
  ~UserFolder() {
    if (hadXdg_) {
      setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  UserFolder(const UserFolder&) = delete;
  UserFolder& operator=(const UserFolder&) = delete;

  std::string Folder() const { return root_ + "/Corvane/Brindlewick"; }
  std::string Path(const std::string& name) const { return Folder() + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const { PutFile(Path(name), bytes); }
  std::string Read(const std::string& name) const { return Slurp(Path(name)); }
  bool Has(const std::string& name) const { return fs::exists(fs::symlink_status(Path(name))); }
  std::vector<std::string> Names() const { return NamesIn(Folder()); }

 private:
  std::string root_;
  bool hadXdg_ = false;
  std::string oldXdg_;
};

class GameFiles {
 public:
  GameFiles() {
    platform::FixTickCount(4242);
    platform::FixUtcTime(kUtc);
    platform::SetFatalMessageHook([](const char*, const char*) {});
    files = std::make_unique<cFileSystem>();
    interpreter = std::make_unique<cInterpreter>();
    LoadHighScoreNames(interpreter.get());
    game = std::make_unique<cGame>();
    game->RegisterCommands();
    log.Clear();
  }
  ~GameFiles() {
    game.reset();
    interpreter.reset();
    files.reset();
    platform::SetFatalMessageHook(nullptr);
    platform::UnfixUtcTime();
    platform::UnfixTickCount();
  }
  GameFiles(const GameFiles&) = delete;
  GameFiles& operator=(const GameFiles&) = delete;

  void Run(const std::string& line) { interpreter->Execute(nullptr, line.c_str()); }
  int Warnings() const {
    int n = 0;
    for (const scripttest::Line& line : log.Lines()) n += line.level >= 2;
    return n;
  }

  UserFolder user;
  scripttest::LogCapture log;
  scripttest::TempWorkFolder work;
  std::unique_ptr<cFileSystem> files;
  std::unique_ptr<cInterpreter> interpreter;
  std::unique_ptr<cGame> game;
};

// The whole program on the recording device. Game is cGame or a class derived from it.
template <class Game = cGame>
class GameApp {
 public:
  GameApp() {
    platform::FixTickCount(4242);
    platform::FixUtcTime(kUtc);
    platform::SetFatalMessageHook([](const char*, const char*) {});
  }
  ~GameApp() {
    Stop();
    platform::SetFatalMessageHook(nullptr);
    platform::UnfixUtcTime();
    platform::UnfixTickCount();
  }
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // The per-user files the program finds.
  std::string UserPath(const std::string& name) const { return env.UserFolder() + "/" + name; }
  void PutUser(const std::string& name, const std::string& bytes) const { PutFile(UserPath(name), bytes); }
  std::string ReadUser(const std::string& name) const { return Slurp(UserPath(name)); }
  std::vector<std::string> UserNames() const { return NamesIn(env.UserFolder()); }

  void Start() {
    game = new Game();
    game->Init();
    ASSERT_TRUE(game->IsInitialised());
  }
  void Stop() {
    delete game;
    game = nullptr;
  }
  void Run(const std::string& line) { GetInterpreter()->Execute(nullptr, line.c_str()); }
  // Frames of dt seconds on the clock the frame step reads.
  void Frames(int count, double dt) {
    for (int i = 0; i < count; ++i) {
      FakeFrame::Advance(dt);
      game->FrameStep();
    }
  }
  // Console lines holding the text.
  static std::vector<std::string> LinesWith(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : AppEnvironment::ConsoleLines()) {
      if (line.find(text) != std::string::npos) out.push_back(line);
    }
    return out;
  }

  AppEnvironment env;
  scripttest::TempWorkFolder work;
  Game* game = nullptr;
};

}  // namespace shelltest
