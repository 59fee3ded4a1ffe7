// What the data makers share: error reports, output files written whole or not at all, the
// command line, and reading a description file as lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace toolsupport {

// The name that starts every error report; main sets it first.
inline const char*& ToolName() {
  static const char* name = "tool";
  return name;
}

// Reports "<tool>: <what>" and returns false, so that a check can end with `return Fail(...)`.
inline bool Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ToolName(), what.c_str());
  return false;
}

// Writes through a temporary file so that an interrupted build never leaves half a file; creates
// the folders on the way. Reports nothing: the caller says what failed in its own words.
inline bool WriteWhole(const std::string& path, const void* data, size_t size) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string temp = path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// WriteWhole of a byte container, reported as "cannot write <path>".
template <class Bytes>
bool WriteOutput(const std::string& path, const Bytes& bytes) {
  return WriteWhole(path, bytes.data(), bytes.size()) || Fail("cannot write " + path);
}

// The lines of a text file without the CR of CR LF line ends; false when it cannot be read.
inline bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

// A command line of "--name value" options and description files.
struct Arguments {
  std::map<std::string, std::string> options;  // the last value given for each option
  std::vector<std::string> files;

  std::string Option(const std::string& name, const std::string& fallback = "") const {
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
  }
};

// The options named in `valued` take the argument after them; every other argument, and an option
// left without its value at the end, is a file.
inline Arguments ParseArguments(int argc, char** argv, std::initializer_list<std::string> valued) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool takesValue = false;
    for (const std::string& name : valued) takesValue = takesValue || a == name;
    if (takesValue && i + 1 < argc) {
      args.options[a] = argv[++i];
    } else {
      args.files.push_back(a);
    }
  }
  return args;
}

}  // namespace toolsupport
