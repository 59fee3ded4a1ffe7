// An X server of its own for a test that needs a screen of a particular size (Xvfb picks a free
// display number and tells it back), with screenshots and pointer input through the X tools.
//
//   XvfbServer x;
//   ASSERT_TRUE(x.Start(1920, 1080)) << x.Error();
//   setenv("DISPLAY", x.Display().c_str(), 1);
//   std::vector<uint8_t> rgb = x.Screenshot();   // width x height x 3 bytes, rows from the top
//   x.Run("xdotool mousemove 960 540 click 1");
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Start(int width, int height) {
    width_ = width;
    height_ = height;
    int fds[2];
    if (pipe(fds) != 0) return Fail("pipe failed");
    pid_ = fork();
    if (pid_ < 0) return Fail("fork failed");
    if (pid_ == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) return Fail("Xvfb did not start (is it installed?)");
    display_ = ":" + number;
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  const std::string& Display() const { return display_; }
  const std::string& Error() const { return error_; }

  // Runs a shell command against this server; answers its exit status.
  int Run(const std::string& command) const {
    return std::system(("DISPLAY=" + display_ + " " + command).c_str());
  }

  // The whole screen as RGB bytes, rows from the top (empty when the capture fails).
  std::vector<uint8_t> Screenshot() const {
    std::vector<uint8_t> rgb;
    const std::string command = "DISPLAY=" + display_ + " import -window root -depth 8 rgb:- 2>/dev/null";
    if (FILE* f = popen(command.c_str(), "r")) {
      uint8_t chunk[65536];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) rgb.insert(rgb.end(), chunk, chunk + n);
      pclose(f);
    }
    if (rgb.size() != static_cast<size_t>(width_) * height_ * 3) rgb.clear();
    return rgb;
  }
  // 0xRRGGBB of a screenshot pixel.
  uint32_t PixelOf(const std::vector<uint8_t>& rgb, int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
  }

 private:
  bool Fail(const char* why) {
    error_ = why;
    Stop();
    return false;
  }

  pid_t pid_ = -1;
  int width_ = 0, height_ = 0;
  std::string display_, error_;
};
