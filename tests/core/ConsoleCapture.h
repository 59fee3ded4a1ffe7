// Test helper: a live log console for one test, with every display line also kept in order.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "core/cConsole.h"

class ConsoleCapture {
 public:
  ConsoleCapture() : previous_(GetLogConsole()) {
    console_ = new cConsole;
    console_->Init();
    SetLogConsole(console_);
    Lines().clear();
    SetConsoleForwardHook(&Keep);
  }
  ~ConsoleCapture() {
    SetConsoleForwardHook(nullptr);
    SetLogConsole(previous_);
    console_->Shutdown();
    delete console_;
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  cConsole& Console() { return *console_; }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  // True when some display line contains the text.
  static bool Saw(const std::string& text) {
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static void Keep(const char* line, int32_t length) {
    static std::mutex guard;  // the job thread logs too
    std::lock_guard<std::mutex> hold(guard);
    Lines().emplace_back(line, length);
  }
  cConsole* previous_;
  cConsole* console_;
};
