// The program's window as the X tools see it: found by the program's id, its place and size read
// back, and the pointer moved over it; on the test's own display or on an X server of the test's
// own.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/platform/XvfbServer.h"

// What a shell command printed.
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    pclose(p);
  }
  return out;
}

// A shell command against a display ("" for the test's own DISPLAY); what it printed.
inline std::string OnDisplay(const std::string& display, const std::string& command) {
  return Capture(display.empty() ? command : "DISPLAY=" + display + " " + command);
}

// The id of the program's first mapped window (or of any of its windows), "" without one.
inline std::string WindowOf(pid_t pid, const std::string& display = "", bool visibleOnly = true) {
  const std::string found = OnDisplay(display, std::string("xdotool search ") + (visibleOnly ? "--onlyvisible " : "") +
                                                   "--pid " + std::to_string(pid) + " 2>/dev/null");
  return found.substr(0, found.find('\n'));
}
// The same, waiting up to five seconds: on a busy machine the window may be mapped a little after
// the last start-up line.
inline std::string ShownWindowOf(pid_t pid, const std::string& display = "", bool visibleOnly = true) {
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    window = WindowOf(pid, display, visibleOnly);
    if (window.empty()) usleep(50000);
  }
  return window;
}
// The window's "X=", "Y=", "WIDTH=" and "HEIGHT=" lines.
inline std::string GeometryOf(const std::string& window, const std::string& display = "") {
  return OnDisplay(display, "xdotool getwindowgeometry --shell " + window);
}
// One of those (its name with the "="), -1 when it is missing.
inline int GeometryField(const std::string& geometry, const char* name) {
  const size_t at = geometry.find(name);
  return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + std::strlen(name));
}

// For a fixture whose game runs on an X server of its own: one pointer and one screen per test.
class GameWindow {
 protected:
  std::string OnScreen(const std::string& command) const { return OnDisplay(screen.Display(), command); }
  // Waits for the game's window and reads where it stands on the screen and its size.
  void FindWindow(pid_t pid) {
    window = ShownWindowOf(pid, screen.Display());
    ASSERT_FALSE(window.empty()) << "no window shown";
    geometry = GeometryOf(window, screen.Display());
    left = GeometryField(geometry, "X=");
    top = GeometryField(geometry, "Y=");
    width = GeometryField(geometry, "WIDTH=");
    height = GeometryField(geometry, "HEIGHT=");
    ASSERT_TRUE(geometry.find("X=") != std::string::npos && geometry.find("Y=") != std::string::npos) << geometry;
  }
  // The pointer onto a pixel of the window.
  void PointAt(long x, long y) const {
    OnScreen("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
  }

  XvfbServer screen;
  std::string window;
  int left = 0, top = 0;  // the window's place on the screen
  int width = 0, height = 0;
  std::string geometry;  // as the X tools told it
};
