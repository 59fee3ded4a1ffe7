// Shared by the game shell's fuzz targets: once per process, a per-user folder and a working
// folder of their own (removed at exit), a file system and an interpreter with the high-score
// names of a language table; nothing is logged. Each input runs in the empty working folder (the
// fuzzer's own relative paths work again between inputs) with an empty per-user folder.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "platform/clock.h"
#include "platform/dialog.h"

namespace fuzzshell {

inline std::string& Root() {
  static std::string root;
  return root;
}
inline void RemoveRoot() {
  std::error_code ec;
  std::filesystem::remove_all(Root(), ec);
}
inline std::string UserFolder() { return Root() + "/xdg/Corvane/Brindlewick"; }

inline void Quiet(const char*, const char*) {}

// Set up once; every call empties the per-user folder.
inline cInterpreter* Setup() {
  static cInterpreter* interpreter = [] {
    platform::SetFatalMessageHook(&Quiet);
    SetLogConsole(nullptr);
    Root() = "/tmp/qv-fuzz-shell-XXXXXX";
    if (!mkdtemp(Root().data())) std::abort();
    std::atexit(&RemoveRoot);
    std::filesystem::create_directories(Root() + "/work/Data");
    setenv("XDG_DATA_HOME", (Root() + "/xdg").c_str(), 1);
    platform::FixUtcTime({2024, 5, 6, 7, 8, 9, 0, 1});
    (new cFileSystem)->Init();
    auto* in = new cInterpreter;
    // Names as a language may have them: blanks, quotes, nothing.
    std::string table;
    const char* names[] = {"Ann", "Bo Lee", "\"Cy\"", "", "it's", "Ed", "Fi", "Gus", "Hal", "Ivy"};
    for (int i = 0; i < 10; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "HINAMES_%02d", i + 1);
      table += id;
      table += '\0';
      table += names[i];
      table += '\0';
    }
    in->ReadLanguageTable(table.data(), static_cast<int32_t>(table.size()));
    return in;
  }();
  std::error_code ec;
  std::filesystem::remove_all(Root() + "/xdg", ec);
  std::filesystem::create_directories(UserFolder());
  return interpreter;
}

// One input's stay in the working folder.
class Scope {
 public:
  Scope() : interpreter(Setup()) {
    if (!getcwd(previous_, sizeof previous_) || chdir((Root() + "/work").c_str()) != 0) std::abort();
  }
  ~Scope() {
    if (chdir(previous_) != 0) std::abort();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  cInterpreter* const interpreter;

 private:
  char previous_[4096];
};

inline void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(UserFolder() + "/" + name, std::ios::binary) << bytes;
}

inline std::string Read(const std::string& name) {
  std::ifstream in(UserFolder() + "/" + name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace fuzzshell
