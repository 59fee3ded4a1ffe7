// Shared helpers of the module and interpreter tests: a console that captures log lines, a module
// class that records what reaches it, and a temporary working folder with a "Data" folder for
// scripts run through the file system.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/cCommand.h"
#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cModule.h"

namespace scripttest {

struct Line {
  std::string message;
  std::string moduleName;
  std::string moduleType;
  int level;
};

// Collects every line logged while it lives.
class LogCapture {
 public:
  LogCapture() {
    console_.Init();
    SetLogConsole(&console_);
  }
  ~LogCapture() {
    SetLogConsole(nullptr);
    console_.Shutdown();
  }
  void Clear() { console_.Clear(); }
  // Oldest first. Entries never written are empty and skipped.
  std::vector<Line> Lines() const {
    std::vector<Line> out;
    for (int32_t age = console_.GetSize(); age >= 1; --age) {
      const cConsoleLine* line = console_.GetLine(age);
      if (!line) continue;
      if (line->message.IsEmpty() && line->moduleName.IsEmpty() && line->moduleType.IsEmpty()) continue;
      out.push_back({line->message.CStr(), line->moduleName.CStr(), line->moduleType.CStr(), line->level});
    }
    return out;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const Line& line : Lines()) out.push_back(line.message);
    return out;
  }
  int Count(const std::string& message) const {
    int n = 0;
    for (const Line& line : Lines()) n += line.message == message ? 1 : 0;
    return n;
  }

 private:
  cConsole console_;
};

// A module that records the commands and property calls that reach it. Property id 1 is backed
// by `field`.
class cProbe : public cModule {
 public:
  cProbe(const char* type, const char* moduleName) {
    SetType(type);
    name = moduleName;
  }
  void ExecuteCommand(cCommand* command) override {
    std::string entry = std::to_string(command->GetId()) + ":" + command->GetWord().CStr();
    for (int32_t i = 0; i < command->GetArgumentCount(); ++i) {
      entry += std::string("|") + command->GetArgument(i)->Text().CStr();
    }
    executed.push_back(entry);
    if (!command->GetWord().IsEmpty()) lastFloat = command->GetArgument(0)->GetFloat();
    lastInt = command->GetArgument(0)->GetInt();
  }
  void UpdateProperty(cProperty* property) override {
    if (property->GetId() == 1) {
      ++updates;
      property->SetValue(field, 0);
      return;
    }
    cModule::UpdateProperty(property);
  }
  void CommitProperty(cProperty* property) override {
    if (property->GetId() == 1) {
      ++commits;
      field = property->GetValue(0);
      return;
    }
    cModule::CommitProperty(property);
  }

  std::vector<std::string> executed;
  float lastFloat = 0.0f;
  int32_t lastInt = 0;
  float field = 0.0f;
  int updates = 0;
  int commits = 0;
};

// A fresh working folder holding "Data/"; the previous working folder comes back afterwards.
class TempWorkFolder {
 public:
  TempWorkFolder() {
    previous_ = std::filesystem::current_path();
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("qv-interp-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_ / "Data");
    std::filesystem::current_path(path_);
  }
  ~TempWorkFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Writes bytes exactly as given (CR LF where the test wants it) below Data/.
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = path_ / "Data" / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// One entry of a language table as the interpreter reads it: the id, then its text, each ended
// by a NUL.
inline void AddText(std::string& table, const std::string& id, const std::string& text) {
  table += id;
  table += '\0';
  table += text;
  table += '\0';
}

// Splits saved text on CR LF, as the file system's line reader does.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace scripttest
