// Runs the data makers on the sources in data/ into a run folder, as the build does, and hands the
// tests what they need to read the outputs back: the descriptions' declared values (each copy of
// a family of rows) and an engine environment whose working folder holds the built data.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/ResourceTestSupport.h"
#include "tools/common/ToolSupport.h"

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

// One description as a maker reads it: a file, or one row's copy of a family.
struct Description {
  std::string path;
  std::vector<std::string> lines;
};

// Every description of one kind, each family expanded into its rows' copies, in file order.
inline std::vector<Description> Expanded(const std::string& folder) {
  std::vector<Description> out;
  for (const std::string& path : Descriptions(folder)) {
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> copies;
    std::string error;
    if (!toolsupport::ReadLines(path, lines) || !toolsupport::ExpandRows(lines, copies, error)) {
      ADD_FAILURE() << path << ": " << error;
      continue;
    }
    for (auto& copy : copies) out.push_back({path, copy});
  }
  return out;
}

// The "key value..." lines of a description, by key (the last line of a key wins).
inline std::map<std::string, std::string> Keys(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> out;
  for (const std::string& line : lines) {
    std::istringstream ls(line);
    std::string key, rest;
    if (!(ls >> key) || key[0] == '#') continue;
    std::getline(ls >> std::ws, rest);
    out[key] = rest;
  }
  return out;
}

// The values of every line of one key, in order ("output" of a model: the model, then its
// animations).
inline std::vector<std::string> All(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::istringstream ls(line);
    std::string k, rest;
    if (!(ls >> k) || k != key) continue;
    std::getline(ls >> std::ws, rest);
    out.push_back(rest);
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

// Runs the command lines at once, a few at a time; true when every one exits with 0.
inline bool RunAll(const std::vector<std::string>& commands) {
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::string> outputs(commands.size());
  std::vector<char> ok(commands.size(), 0);
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (size_t i = w; i < commands.size(); i += workers) {
        std::string logFile = (fs::temp_directory_path() / ("qv-tool-" + std::to_string(std::random_device()()))).string();
        ok[i] = std::system((commands[i] + " >" + Quote(logFile) + " 2>&1").c_str()) == 0;
        std::ifstream in(logFile);
        outputs[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::error_code ignored;
        fs::remove(logFile, ignored);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  bool all = true;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (!ok[i]) ADD_FAILURE() << commands[i] << "\n" << outputs[i];
    all = all && ok[i];
  }
  return all;
}

// Builds every data file into root (a run folder) as the build does: fonts first, as the images
// use them; then each maker over its descriptions in a few slices side by side.
inline bool BuildAll(const fs::path& root) {
  const std::string r = Quote(root.string());
  if (!Run(Tool("fontmaker") + " --fonts /usr/share/fonts/truetype/dejavu --out " + r + Join(Descriptions("fonts"))))
    return false;
  std::vector<std::string> commands{Tool("langc") + " " + Quote((Sources() / "lang/english.txt").string()) + " " +
                                    Quote((root / "Data/Scripts/lang7.zln").string()) + " " +
                                    Quote((root / "Data/Scripts/lang7_chars.zsc").string())};
  for (const char* maker : {"imagemaker", "soundmaker", "modelmaker"}) {
    const std::string folder = std::string(maker) == "imagemaker" ? "images" : std::string(maker) == "soundmaker" ? "sounds" : "models";
    const std::vector<std::string> descs = Descriptions(folder);
    const size_t slices = 8;
    for (size_t s = 0; s < slices; ++s) {
      std::vector<std::string> slice;
      for (size_t i = s; i < descs.size(); i += slices) slice.push_back(descs[i]);
      if (!slice.empty()) commands.push_back(Tool(maker) + " --out " + r + Join(slice));
    }
  }
  return RunAll(commands) && CopyScripts("scripts", root / "Data/Scripts") && CopyScripts("worlds", root / "Data/Worlds");
}

// FNV-1a over bytes, to name a build by what it was made from.
inline uint64_t Hash(uint64_t h, const std::string& bytes) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// What a build is made from: the sources in data/ and the makers themselves.
inline std::string SourcesKey() {
  uint64_t h = 14695981039346656037ull;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(Sources()))
    if (e.is_regular_file()) files.push_back(e.path());
  for (const char* tool : {"fontmaker", "imagemaker", "soundmaker", "modelmaker", "langc"}) files.push_back(Tool(tool));
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    h = Hash(Hash(h, f.string()), std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
  return name;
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

// One build of the data for every test process of a build tree, made by the first that asks (the
// others wait on a lock) and kept under the build folder, named by what it was made from. Tests
// only read it; those that load models read a copy (BuiltDataEnv), as loading converts them.
inline fs::path MakeSharedRun() {
  const fs::path base = fs::path(QV_BINARY_DIR) / "test-data";
  std::error_code ec;
  fs::create_directories(base, ec);
  const std::string key = SourcesKey();
  const fs::path done = base / key;
  const int lock = ::open((base / "lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  if (!fs::is_directory(done)) {
    // Older builds go: their sources are gone.
    for (const auto& e : fs::directory_iterator(base, ec))
      if (e.is_directory()) fs::remove_all(e.path(), ec);
    const fs::path part = base / (key + ".part");
    fs::create_directories(part, ec);
    if (BuildAll(part)) {
      fs::rename(part, done, ec);
    } else {
      ADD_FAILURE() << "the data makers failed";
    }
  }
  if (lock >= 0) ::close(lock);
  return done;
}

inline const fs::path& BuiltRun() {
  static const fs::path run = MakeSharedRun();
  return run;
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
