// What the data makers share: error reports, output files written whole or not at all, the
// command line, reading a description file as lines, and the rows that make one description a
// family of outputs.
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

// A description may stand for a family of outputs. Each "row" line gives the values that "$1" to
// "$9" stand for in the other lines, and the description is made once per row, in row order:
//   row dragon FF7A1208
//   row griffin FF2050A0
//   output Data/Textures/gui/main/vial_a_label_$1.ztx
//   fill $2
// Values are words without blanks. In each copy the row lines read as empty lines, so that line
// numbers stay those of the file. Without a row line the description is made once, as it stands.
// Fails (with the reason in error) on a placeholder that the row has no value for, or a row line
// without values.
inline bool ExpandRows(const std::vector<std::string>& lines, std::vector<std::vector<std::string>>& copies,
                       std::string& error) {
  auto isRow = [](const std::string& line) {
    return line.compare(0, 3, "row") == 0 && (line.size() == 3 || line[3] == ' ' || line[3] == '\t');
  };
  std::vector<std::vector<std::string>> rows;
  for (size_t n = 0; n < lines.size(); ++n) {
    if (!isRow(lines[n])) continue;
    std::vector<std::string> values;
    size_t i = 3;
    while (i < lines[n].size()) {
      const size_t start = lines[n].find_first_not_of(" \t", i);
      if (start == std::string::npos) break;
      const size_t end = lines[n].find_first_of(" \t", start);
      values.push_back(lines[n].substr(start, end == std::string::npos ? std::string::npos : end - start));
      i = end == std::string::npos ? lines[n].size() : end;
    }
    if (values.empty()) {
      error = "line " + std::to_string(n + 1) + ": a row without values";
      return false;
    }
    rows.push_back(values);
  }
  copies.clear();
  if (rows.empty()) {
    copies.push_back(lines);
    return true;
  }
  for (const std::vector<std::string>& values : rows) {
    std::vector<std::string> copy;
    for (size_t n = 0; n < lines.size(); ++n) {
      if (isRow(lines[n])) {
        copy.emplace_back();
        continue;
      }
      std::string line;
      for (size_t i = 0; i < lines[n].size(); ++i) {
        const char c = lines[n][i];
        if (c == '$' && i + 1 < lines[n].size() && lines[n][i + 1] >= '1' && lines[n][i + 1] <= '9') {
          const size_t k = static_cast<size_t>(lines[n][++i] - '1');
          if (k >= values.size()) {
            error = "line " + std::to_string(n + 1) + ": $" + std::to_string(k + 1) + " but the row \"" +
                    values[0] + "\" has " + std::to_string(values.size()) + " values";
            return false;
          }
          line += values[k];
        } else {
          line += c;
        }
      }
      copy.push_back(line);
    }
    copies.push_back(copy);
  }
  return true;
}

// The copies of a description file, as ExpandRows makes them; reports a failure as
// "<path>: <reason>".
inline bool ReadDescription(const std::string& path, std::vector<std::vector<std::string>>& copies) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return Fail("cannot read " + path);
  std::string error;
  if (!ExpandRows(lines, copies, error)) return Fail(path + ": " + error);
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
