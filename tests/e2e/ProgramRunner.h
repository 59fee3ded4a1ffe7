// Runs a program of the build as a child process in a prepared working folder and reads what it
// prints (standard output and standard error together), line by line. Its standard input is a
// pipe the test writes to.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

class ProgramRunner {
 public:
  ProgramRunner() = default;
  ~ProgramRunner() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
  }
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& folder,
             const std::vector<std::pair<std::string, std::string>>& env) {
    int outPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(inPipe) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      dup2(outPipe[1], 2);
      close(outPipe[0]);
      close(inPipe[1]);
      if (chdir(folder.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(outPipe[1]);
    close(inPipe[0]);
    out_ = outPipe[0];
    in_ = inPipe[1];
    fcntl(out_, F_SETFL, O_NONBLOCK);
    return true;
  }

  // Waits until a line containing text has been printed (true), the program ended or the bound
  // passed (false).
  bool WaitForLine(const std::string& text, int boundMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
      if (HasLine(text)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      if (!ReadSome(50) && exited_) return HasLine(text);
    }
  }
  bool HasLine(const std::string& text) const {
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Index of the first line containing text at or after `from`, or -1.
  int IndexOf(const std::string& text, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < lines_.size(); ++i) {
      if (lines_[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Text() const {
    std::string all;
    for (const std::string& l : lines_) all += l + "\n";
    return all;
  }

  void WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) < 0) return;
  }
  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  // The exit code once it ended within the bound; -1 when it is still running, -2 for a signal.
  int WaitExit(int boundMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!exited_ && std::chrono::steady_clock::now() < end) ReadSome(50);
    if (!exited_) return -1;
    while (ReadSome(0)) {
    }
    return status_;
  }
  pid_t Pid() const { return pid_; }
  bool Running() {
    Reap();
    return !exited_;
  }

 private:
  // Reads what has arrived (waiting up to waitMs); false when nothing came.
  bool ReadSome(int waitMs) {
    pollfd p{out_, POLLIN, 0};
    bool got = false;
    if (poll(&p, 1, waitMs) > 0) {
      char chunk[4096];
      ssize_t n;
      while ((n = read(out_, chunk, sizeof chunk)) > 0) {
        got = true;
        partial_.append(chunk, static_cast<size_t>(n));
      }
      size_t eol;
      while ((eol = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, eol));
        partial_.erase(0, eol + 1);
      }
    }
    Reap();
    return got;
  }
  void Reap() {
    if (exited_ || pid_ <= 0) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string partial_;
  std::vector<std::string> lines_;
};
