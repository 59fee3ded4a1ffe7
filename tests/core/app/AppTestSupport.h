// Helpers for the application tests: a private per-user and runtime folder, the recording
// graphics device on a headless desktop, a clock and window state the test moves by hand, and an
// application that records what the engine asks of the game.
#pragma once
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cConsole.h"
#include "core/cInterpreter.h"
#include "core/cJobHandler.h"
#include "core/cSoundManager.h"
#include "core/app/cZarvo.h"
#include "platform/editorlink.h"
#include "platform/window.h"
#include "render/cRenderer.h"

// The clock and window state the frame step reads.
struct FakeFrame {
  static inline int64_t counter = 0;
  static inline uint32_t ticks = 0;
  static inline bool active = true;
  static constexpr int64_t kFrequency = 1000000;

  static void Install() {
    counter = 5000000;
    ticks = 1000;
    active = true;
    static const cZarvo::FrameSources sources = {
        [] { return counter; }, [] { return kFrequency; }, [] { return ticks; },
        [] { return active; }};
    cZarvo::SetFrameSources(&sources);
  }
  // Moves both clocks on by the same time.
  static void Advance(double seconds) {
    counter += static_cast<int64_t>(seconds * kFrequency);
    ticks += static_cast<uint32_t>(seconds * 1000.0);
  }
};

// What the game part of the application saw.
class FakeApp : public cZarvo {
 public:
  struct ShutdownView {
    bool jobHandler = false, sound = false, renderer = false, interpreter = false,
         console = false;
  };

  std::vector<float> steps;  // dt of every Update
  int inits = 0, shutdowns = 0, configWrites = 0;
  int32_t writtenWidth = -1, writtenHeight = -1;
  ShutdownView atShutdown;
  bool fileSystemChildAtInit = true;

  void Update(float dt) override { steps.push_back(dt); }
  void OnInit() override {
    ++inits;
    fileSystemChildAtInit = FindChild("FileSystem") != nullptr;
  }
  void OnShutdown() override {
    ++shutdowns;
    atShutdown.jobHandler = cJobHandler::GetInstance() != nullptr;
    atShutdown.sound = GetSoundManager() != nullptr;
    atShutdown.renderer = ::GetRenderer() != nullptr;
    atShutdown.interpreter = ::GetInterpreter() != nullptr;
    atShutdown.console = GetLogConsole() != nullptr;
  }
  void WriteConfig() override {
    ++configWrites;
    writtenWidth = GetConfiguredWidth();
    writtenHeight = GetConfiguredHeight();
  }
};

// A temporary per-user world: data, runtime and the editor's socket below one folder; the
// recording device on a headless desktop; an audio device that plays to nothing.
class AppEnvironment {
 public:
  AppEnvironment() {
    char pattern[] = "/tmp/qv-app-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(root_ + "/data");
    std::filesystem::create_directories(root_ + "/runtime");
    Set("XDG_DATA_HOME", root_ + "/data");
    Set("XDG_RUNTIME_DIR", root_ + "/runtime");
    Set("QUILLAVEN_EDITOR_SOCKET", SocketPath());
    Set("QUILLAVEN_GPU", "recording");
    Set("SDL_AUDIODRIVER", "dummy");
    platform::TheEditorLink().SetPath(SocketPath());
    platform::SetHeadlessVideo(true);
    FakeFrame::Install();
  }
  ~AppEnvironment() {
    cZarvo::SetFrameSources(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  AppEnvironment(const AppEnvironment&) = delete;
  AppEnvironment& operator=(const AppEnvironment&) = delete;

  std::string SocketPath() const { return root_ + "/runtime/editor.sock"; }
  std::string ConfigPath() const { return root_ + "/data/Corvane/Brindlewick/config.zsc"; }
  std::string UserFolder() const { return root_ + "/data/Corvane/Brindlewick"; }
  void PutConfig(const std::string& text) const {
    std::filesystem::create_directories(UserFolder());
    std::ofstream(ConfigPath(), std::ios::binary) << text;
  }

  // The console's lines, oldest first.
  static std::vector<std::string> ConsoleLines() {
    std::vector<std::string> out;
    cConsole* console = GetLogConsole();
    if (!console) return out;
    for (int32_t age = console->GetSize(); age >= 1; --age) {
      const cConsoleLine* line = console->GetLine(age);
      if (line && !line->message.IsEmpty()) {
        out.push_back(cConsole::FormatLine(line->level, line->message, line->moduleName,
                                           line->moduleType)
                          .CStr());
      }
    }
    return out;
  }
  static int ConsoleCount(const std::string& text) {
    int n = 0;
    for (const std::string& line : ConsoleLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  static bool ConsoleSaw(const std::string& text) {
    for (const std::string& line : ConsoleLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  std::string root_;
};
