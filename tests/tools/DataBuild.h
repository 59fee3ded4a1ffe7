// Runs the data makers on the sources in data/ into a temporary run folder, as the build does, and
// hands the tests what they need to read the outputs back: the descriptions' declared values and
// an engine environment whose working folder holds the built data.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/ResourceTestSupport.h"

namespace datatest {

namespace fs = std::filesystem;

inline std::string Tool(const std::string& name) { return std::string(QV_BINARY_DIR) + "/tools/bin/" + name; }
inline fs::path Sources() { return fs::path(QV_SOURCE_DIR) / "data"; }

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs a command line; true when it exits with 0. Its output goes to a log file beside it so
// that failures can be shown.
inline bool Run(const std::string& command, std::string* output = nullptr) {
  std::string logFile = (fs::temp_directory_path() / ("qv-tool-" + std::to_string(std::random_device()()))).string();
  int rc = std::system((command + " >" + Quote(logFile) + " 2>&1").c_str());
  std::ifstream in(logFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ignored;
  fs::remove(logFile, ignored);
  if (output) *output = text;
  if (rc != 0) ADD_FAILURE() << command << "\n" << text;
  return rc == 0;
}

// Description files of one kind, sorted so that every run passes them in the same order.
inline std::vector<std::string> Descriptions(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(Sources() / folder))
    if (e.is_regular_file() && e.path().extension() == ".txt") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The "key value..." lines of a description, by key (the last line of a key wins).
inline std::map<std::string, std::string> Keys(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key, rest;
    if (!(ls >> key) || key[0] == '#') continue;
    std::getline(ls >> std::ws, rest);
    out[key] = rest;
  }
  return out;
}

inline std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += " " + Quote(s);
  return out;
}

// Copies the scripts below data/<from> into root/<to>, keeping their folders.
inline bool CopyScripts(const std::string& from, const fs::path& to) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(Sources() / from)) {
    if (!e.is_regular_file() || e.path().extension() != ".zsc") continue;
    const fs::path target = to / fs::relative(e.path(), Sources() / from);
    fs::create_directories(target.parent_path(), ec);
    if (!fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec)) {
      ADD_FAILURE() << "cannot copy " << e.path();
      return false;
    }
  }
  return true;
}

// Builds every data file into root (a run folder) as the build does: fonts first, as the images
// use them.
inline bool BuildAll(const fs::path& root) {
  const std::string r = Quote(root.string());
  return Run(Tool("fontmaker") + " --fonts /usr/share/fonts/truetype/dejavu --out " + r + Join(Descriptions("fonts"))) &&
         Run(Tool("imagemaker") + " --out " + r + Join(Descriptions("images"))) &&
         Run(Tool("soundmaker") + " --out " + r + Join(Descriptions("sounds"))) &&
         Run(Tool("modelmaker") + " --out " + r + Join(Descriptions("models"))) &&
         Run(Tool("langc") + " " + Quote((Sources() / "lang/english.txt").string()) + " " +
             Quote((root / "Data/Scripts/lang7.zln").string()) + " " +
             Quote((root / "Data/Scripts/lang7_chars.zsc").string())) &&
         CopyScripts("scripts", root / "Data/Scripts") && CopyScripts("worlds", root / "Data/Worlds");
}

// A temporary folder removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("qv-data-" + std::to_string(random()) + "-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// One build of the data per test program, shared by the read-back tests.
inline const fs::path& BuiltRun() {
  static TempFolder folder;
  static bool built = BuildAll(folder.Path());
  EXPECT_TRUE(built) << "the data makers failed";
  return folder.Path();
}

// The engine's readers over a working folder that holds the built data.
class BuiltDataEnv : public restest::ResourceEnv {
 public:
  BuiltDataEnv() {
    const fs::path& run = BuiltRun();
    fs::copy(run / "Data", fs::current_path() / "Data",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(run / "branding", fs::current_path() / "branding", fs::copy_options::recursive);
  }
};

}  // namespace datatest
