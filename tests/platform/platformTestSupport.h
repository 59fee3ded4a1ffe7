// Small helpers for the platform tests: a temporary folder removed afterwards, and an environment
// setting restored afterwards.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/qv-platform-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ec;
    // A test may have taken permissions away, which would stop the removal. The error codes keep
    // the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  void Put(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
    std::ofstream(*this / rel, std::ios::binary) << content;
  }

 private:
  std::string path_;
};

// A null value unsets the variable for the scope. had_ tells a variable that was unset from one
// that was empty.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      had_ = true;
      // Copied before setenv, which may invalidate the pointer from getenv.
      old_ = old;
    }
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Not copied, so the name must outlive the object.
  const char* name_;
  bool had_ = false;
  std::string old_;
};
