// The real program under the test display, started as a player starts it, in a prepared working
// folder with its own per-user and runtime folders.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/BuiltPrograms.h"
#include "tests/e2e/GameWindow.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/e2e/RunFolder.h"

namespace {

namespace fs = std::filesystem;


std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "Zarvo Engine [" + "Mmm dd yyyy" + " / " + "hh:mm:ss" + "]", the compiler's date and time.
bool IsBanner(const std::string& line) {
  const std::string head = "Zarvo Engine [";
  if (line.size() != head.size() + 11 + 3 + 8 + 1 || line.rfind(head, 0) != 0) return false;
  const std::string stamp = line.substr(head.size(), 22);
  const char* shape = "Aaa dd dddd / dd:dd:dd";  // A upper, a lower, d digit (a day may start blank)
  for (size_t i = 0; i < stamp.size(); ++i) {
    const char c = stamp[i];
    const char want = shape[i];
    const bool ok = want == 'A'   ? (c >= 'A' && c <= 'Z')
                    : want == 'a' ? (c >= 'a' && c <= 'z')
                    : want == 'd' ? ((c >= '0' && c <= '9') || (i == 4 && c == ' '))
                                  : c == want;
    if (!ok) return false;
  }
  return line.back() == ']';
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AssertCanRunTheGame());
    RunFolder folder;
    ASSERT_TRUE(folder.Make("/tmp/qv-e2e-XXXXXX", true));
    root_ = folder.root;
    work_ = folder.work;
    env_ = folder.Environment();
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  std::string SocketPath() const { return root_ + "/runtime/editor.sock"; }
  std::string UserFolder() const { return root_ + "/data/Corvane/Brindlewick"; }
  std::string ConfigPath() const { return UserFolder() + "/config.zsc"; }
  void PutConfig(const std::string& text) const {
    fs::create_directories(UserFolder());
    std::ofstream(ConfigPath(), std::ios::binary) << text;
  }
  bool StartGame(ProgramRunner& game) { return game.Start(kProgram, {}, work_, env_); }
  // The editor test peer, listening on the link's socket before the game starts.
  void StartPeer(ProgramRunner& peer) const {
    ASSERT_TRUE(peer.Start(kPeer, {"--socket", SocketPath()}, work_, env_));
    ASSERT_TRUE(peer.WaitForLine("editor-peer: listening")) << peer.Text();
  }
  // A file of the working folder's data ("Data/...").
  void PutData(const std::string& relative, const std::string& text) const {
    fs::create_directories(fs::path(work_ + "/Data/" + relative).parent_path());
    std::ofstream(work_ + "/Data/" + relative, std::ios::binary) << text;
  }
  // The program's window shows up at the size.
  static void ExpectShownAt(pid_t pid, int width, int height, const std::string& display = "") {
    const std::string window = ShownWindowOf(pid, display);
    ASSERT_FALSE(window.empty()) << "no window shown";
    const std::string geometry = GeometryOf(window, display);
    EXPECT_NE(geometry.find("WIDTH=" + std::to_string(width)), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=" + std::to_string(height)), std::string::npos) << geometry;
  }
  // A FIFO where the game expects a file (nobody ever writes into it).
  static void PutFifo(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path, ec);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
  }
  // Asks the program to end as the desktop session does; it answers like its close button.
  static void Close(ProgramRunner& game) {
    game.Signal(SIGTERM);
    EXPECT_TRUE(game.WaitForLine("System: Close...")) << game.Text();
    EXPECT_EQ(game.WaitExit(), 0) << game.Text();
  }

  std::string root_, work_;
  std::vector<std::pair<std::string, std::string>> env_;
};

TEST_F(EndToEnd, StartUpLogsTheBannerInOrderAndWritesADefaultConfig) {
  ProgramRunner game;
  ASSERT_TRUE(StartGame(game));
  ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();

  ASSERT_FALSE(game.Lines().empty());
  EXPECT_TRUE(IsBanner(game.Lines()[0])) << game.Lines()[0];
  const int application = game.IndexOf("Application: Brindlewick");
  const int initialising = game.IndexOf("Zarvo: Initializing...");
  const int userPath = game.IndexOf("User path: " + UserFolder());
  const int loaded = game.IndexOf("Zarvo: Config loaded.");
  EXPECT_EQ(application, 1) << game.Text();
  EXPECT_GT(initialising, application);
  EXPECT_GT(userPath, initialising);
  EXPECT_GT(loaded, userPath);
  EXPECT_EQ(game.IndexOf("Config file found."), -1);

  EXPECT_EQ(ReadFile(ConfigPath()),
            "screensize 960 600\r\nfullscreen 1\r\ncustomcursors 1\r\nSFXVolume 1.00\r\n"
            "MusicVolume 0.60\r\n");
  EXPECT_FALSE(ShownWindowOf(game.Pid()).empty()) << "no window shown";

  Close(game);
  EXPECT_EQ(ReadFile(ConfigPath()).rfind("screensize 960 600\r\n", 0), 0u);

  // The first copy gave its claim back: the next start is a first start again.
  ProgramRunner again;
  ASSERT_TRUE(StartGame(again));
  EXPECT_TRUE(again.WaitForLine(kInitialised)) << again.Text();
  EXPECT_TRUE(again.WaitForLine("Config file found. Loading..."));
  Close(again);
}

TEST_F(EndToEnd, AFreshStartOnAWideDesktopGoesFullScreenAtItsOwnSizeWithoutAModeSwitch) {
  XvfbServer screen;
  ASSERT_TRUE(screen.Start(1920, 1080)) << screen.Error();
  env_.emplace_back("DISPLAY", screen.Display());
  ProgramRunner game;
  ASSERT_TRUE(StartGame(game));
  ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
  const int fullscreen = game.IndexOf("Screen[SCREEN]: Fullscreen 960X600.");
  EXPECT_GE(fullscreen, 0) << game.Text();
  EXPECT_GT(game.IndexOf("Screen[SCREEN]: Device successfully created."), fullscreen);
  EXPECT_FALSE(game.HasLine("Trying 800x600 mode...")) << game.Text();
  EXPECT_FALSE(game.HasLine("Trying windowed mode...")) << game.Text();

  // The window covers the desktop; the 960 x 600 picture is shown scaled inside it.
  ASSERT_NO_FATAL_FAILURE(ExpectShownAt(game.Pid(), 1920, 1080, screen.Display()));
  Close(game);
}

TEST_F(EndToEnd, PresentConfigIsRunInsteadOfWritten) {
  const std::string config = "screensize 640 480\r\nfullscreen 0\r\necho config-was-run\r\n";
  PutConfig(config);
  ProgramRunner game;
  ASSERT_TRUE(StartGame(game));
  ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
  const int found = game.IndexOf("Zarvo: Config file found. Loading...");
  EXPECT_GE(found, 0) << game.Text();
  EXPECT_GT(game.IndexOf("config-was-run"), found);
  EXPECT_GT(game.IndexOf("Zarvo: Config loaded."), game.IndexOf("config-was-run"));

  ASSERT_NO_FATAL_FAILURE(ExpectShownAt(game.Pid(), 640, 480));

  Close(game);
  EXPECT_EQ(ReadFile(ConfigPath()), config);
}

TEST_F(EndToEnd, SecondStartMakesTheFirstShowItselfAndEndsAtOnce) {
  PutConfig("fullscreen 0\r\nhide\r\n");
  ProgramRunner first;
  ASSERT_TRUE(StartGame(first));
  ASSERT_TRUE(first.WaitForLine(kInitialised)) << first.Text();
  EXPECT_TRUE(WindowOf(first.Pid()).empty()) << "the hidden window is shown";
  EXPECT_FALSE(ShownWindowOf(first.Pid(), "", false).empty()) << "no window at all";

  ProgramRunner second;
  ASSERT_TRUE(StartGame(second));
  EXPECT_EQ(second.WaitExit(), 0) << second.Text();
  EXPECT_FALSE(second.HasLine("Zarvo Engine")) << second.Text();

  EXPECT_TRUE(first.WaitForLine("System: Query Open...")) << first.Text();
  EXPECT_FALSE(ShownWindowOf(first.Pid()).empty()) << "the first copy did not show its window";
  EXPECT_TRUE(first.Running());
  Close(first);
}

class EndToEndWithEditor : public EndToEnd {
 protected:
  void StartBoth() {
    // No world load at start: lines that arrive during one are dropped.
    PutData("Scripts/initeditor.zsc", "echo editor-start\r\n");
    ASSERT_NO_FATAL_FAILURE(StartPeer(peer));
    ASSERT_TRUE(StartGame(game));
    ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
  }
  ProgramRunner peer;
  ProgramRunner game;
};

TEST_F(EndToEndWithEditor, ToolReceivesStartAndConsoleLinesAndItsLinesRun) {
  StartBoth();
  EXPECT_TRUE(peer.WaitForLine("consoleoutput: Application: Brindlewick")) << peer.Text();
  EXPECT_TRUE(peer.WaitForLine("start: ")) << peer.Text();
  const int initialised = peer.IndexOf("consoleoutput: " + std::string(kInitialised));
  EXPECT_GE(initialised, 0);
  EXPECT_LT(initialised, peer.IndexOf("start: "));

  peer.WriteLine("echo hello");
  ASSERT_TRUE(peer.WaitForLine("hello")) << peer.Text();
  EXPECT_EQ(peer.Lines()[static_cast<size_t>(peer.IndexOf("hello"))].rfind("consoleoutput: ", 0), 0u);
  EXPECT_TRUE(game.WaitForLine("hello"));
  Close(game);
}

TEST_F(EndToEndWithEditor, LineSentWhileAJobIsQueuedIsDropped) {
  StartBoth();
  // Two world loads keep the queue busy for well over a second (the second waits for the first).
  peer.WriteLine("LoadWorld alpha");
  peer.WriteLine("LoadWorld beta");
  peer.WriteLine("echo dropped-marker");
  // Once the queue is empty again lines run: keep sending until one comes back.
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    peer.WriteLine("echo after-marker");
    back = peer.WaitForLine("after-marker", 300);
  }
  EXPECT_TRUE(back) << game.Text();
  EXPECT_FALSE(game.HasLine("dropped-marker")) << game.Text();
  EXPECT_FALSE(peer.HasLine("dropped-marker")) << peer.Text();
  Close(game);
}

TEST_F(EndToEnd, ScreenSizesTheDisplayCannotTakeAreRefusedAndTheWindowKeepsItsSize) {
  PutConfig("screensize 640 480\r\nfullscreen 0\r\nscreensize 32767 32767\r\n"
            "screensize 2147483647 2147483647\r\n");
  ProgramRunner game;
  ASSERT_TRUE(StartGame(game));
  ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
  EXPECT_TRUE(game.HasLine("Zarvo: Warning: Screen size 32767 x 32767 refused: sizes run from 1 to 16384."))
      << game.Text();
  EXPECT_TRUE(game.HasLine("Screen size 2147483647 x 2147483647 refused")) << game.Text();
  ASSERT_NO_FATAL_FAILURE(ExpectShownAt(game.Pid(), 640, 480));
  Close(game);
}

TEST_F(EndToEnd, FifosWhereDataFilesShouldBeDoNotHoldStartUp) {
  PutFifo(work_ + "/branding/splash1.jpg");
  PutFifo(work_ + "/Data/Scripts/lang7.zln");
  PutFifo(ConfigPath());
  ProgramRunner game;
  ASSERT_TRUE(StartGame(game));
  ASSERT_TRUE(game.WaitForLine(kInitialised, 20000)) << game.Text();
  EXPECT_TRUE(game.HasLine("Can't open branding\\splash1.jpg")) << game.Text();
  EXPECT_TRUE(game.HasLine("File 'Scripts/lang7.zln' not found.")) << game.Text();
  Close(game);
}

TEST_F(EndToEnd, ASecondSignalEndsTheGameInsideAScriptThatRunsForMinutes) {
  // Eight files deep, eight lines each: 8^8 lines inside the depth limit, none of them logging.
  for (int level = 1; level <= 8; ++level) {
    std::string text;
    for (int line = 0; line < 8; ++line) text += level < 8 ? "run spin" + std::to_string(level + 1) + "\r\n" : "root\r\n";
    PutData("spin" + std::to_string(level) + ".zsc", text);
  }
  PutConfig("fullscreen 0\r\nrun spin1\r\n");
  ProgramRunner game;
  ASSERT_TRUE(StartGame(game));
  ASSERT_TRUE(game.WaitForLine("Config file found. Loading...")) << game.Text();
  usleep(300000);
  game.Signal(SIGTERM);
  usleep(300000);
  EXPECT_TRUE(game.Running()) << "the script is still running: the first signal waits for the next frame";
  game.Signal(SIGINT);
  EXPECT_EQ(game.WaitExit(5000), -2) << "the second signal did not end the game\n" << game.Text();
}

// A tool that accepts the game and never reads what it sends.
class SilentTool {
 public:
  explicit SilentTool(const std::string& path) {
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ok_ = bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listen_, 64) == 0;
  }
  ~SilentTool() {
    for (int c : clients_) close(c);
    if (listen_ >= 0) close(listen_);
  }
  bool ok() const { return ok_; }
  // Takes the games waiting; the newest is the one the game talks to now.
  void Accept() {
    for (int c; (c = accept(listen_, nullptr, nullptr)) >= 0;) clients_.push_back(c);
  }
  // One command line to the newest connection.
  void SendLine(const std::string& line) {
    if (clients_.empty()) return;
    std::string frame(4, '\0');
    const uint32_t n = static_cast<uint32_t>(line.size());
    for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
    frame += line;
    (void)!send(clients_.back(), frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }

 private:
  int listen_ = -1;
  bool ok_ = false;
  std::vector<int> clients_;
};

TEST_F(EndToEnd, AToolThatNeverReadsHoldsNoFrameAndSigtermStillEndsTheGame) {
  SilentTool tool(SocketPath());
  ASSERT_TRUE(tool.ok());
  // Several megabytes of log lines for a tool that takes none of them.
  std::string flood;
  for (int i = 0; i < 60000; ++i) flood += "echo flood-line-" + std::to_string(i) + "-" + std::string(50, 'f') + "\r\n";
  PutData("flood.zsc", flood);
  PutConfig("fullscreen 0\r\nrun flood\r\n");
  ProgramRunner game;
  ASSERT_TRUE(StartGame(game));
  ASSERT_TRUE(game.WaitForLine(kInitialised, 60000)) << "start-up waited for the tool";
  EXPECT_TRUE(game.HasLine("flood-line-59999-"));

  // The frames go on: a line from the tool is read and run by the main loop.
  bool ran = false;
  for (int i = 0; i < 40 && !ran; ++i) {
    tool.Accept();
    tool.SendLine("echo frame-marker");
    ran = game.WaitForLine("frame-marker", 250);
  }
  EXPECT_TRUE(ran) << "no frame ran the tool's line";
  Close(game);
  EXPECT_TRUE(game.HasLine("Zarvo: Warning: Editor link: ")) << "the lost messages were not counted";
  EXPECT_TRUE(game.HasLine(" messages were dropped while the tool did not read."));
}

// ---------------------------------------------------------------------------------------------
// The interface as a player sees it: the drawn pointer, and keys that open nothing.

// These tests move the one pointer of their X server and read the screen, so each runs the game
// on a server of its own: no other test's window or pointer gets in the way.
class InterfaceEndToEnd : public EndToEnd, protected GameWindow {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    ASSERT_TRUE(screen.Start(1280, 1024)) << screen.Error();
    env_.emplace_back("DISPLAY", screen.Display());
  }

  // Starts the game windowed at 960 x 600 and waits until the top fader has cleared. Without the
  // level of the run folder's start-up script nothing but the interface is drawn.
  // The logos of the menu's start would cover the screen: without their pictures the screen
  // stays black but for the menu's side panel (right of kMenuLeft) and its legal line (below
  // kMenuTop).
  static constexpr int kMenuLeft = 700;
  static constexpr int kMenuTop = 570;
  void StartWindowed(ProgramRunner& game, const std::string& moreConfig = "", bool withLevel = false) {
    std::error_code ec;
    fs::remove_all(work_ + "/branding", ec);
    fs::remove(work_ + "/Data/Textures/gui/menu/company_logo_01.ztx", ec);
    PutConfig("fullscreen 0\r\nscreensize 960 600\r\n" + moreConfig);
    // Without the level nothing loads, neither the start-up's level nor the menu's own level
    // (which then names no world).
    if (!withLevel) {
      PutData("Scripts/init.zsc", "\r\n");
      PutData("Scripts/Levels/mainmenu_01.zsc", "\r\n");
    }
    ASSERT_TRUE(StartGame(game));
    ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
    ASSERT_NO_FATAL_FAILURE(FindWindow(game.Pid()));
    usleep(2600000);  // the fader clears the start-up black in two seconds of frames
  }
  void MoveTo(int x, int y) {
    PointAt(x, y);
    usleep(400000);
  }
  // Whether the screen shows anything but black in the box (window pixels); the first bright
  // pixel row by row gives the top-most point, and the left-most one is kept too.
  bool Bright(const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1, int* topY = nullptr,
              int* leftX = nullptr) const {
    bool any = false;
    for (int y = std::max(0, y0); y < std::min(600, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(960, x1); ++x) {
        const uint32_t p = screen.PixelOf(rgb, left + x, top + y);
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) <= 48) continue;
        if (!any && topY) *topY = y;
        if (leftX && (!any || x < *leftX)) *leftX = x;
        any = true;
      }
    }
    return any;
  }
  // The mean colour of the (2r + 1) square of picture pixels round a point.
  std::array<int, 3> Patch(const std::vector<uint8_t>& rgb, int x, int y, int r) const {
    std::array<int, 3> sum{};
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        const uint32_t c =
            screen.PixelOf(rgb, left + static_cast<int>((x + dx) * scale), top + static_cast<int>((y + dy) * scale));
        for (int k = 0; k < 3; ++k) sum[static_cast<size_t>(k)] += static_cast<int>((c >> (16 - 8 * k)) & 0xFF);
      }
    }
    for (int& v : sum) v /= (2 * r + 1) * (2 * r + 1);
    return sum;
  }

  // Screen pixels per picture pixel: 1 but where a full screen scales the picture (left and top
  // are then the picture's corner).
  double scale = 1;
};

TEST_F(InterfaceEndToEnd, TheDrawnPointerHasItsTipWhereThePointerIs) {
  ProgramRunner game;
  StartWindowed(game);
  const int spots[2][2] = {{300, 200}, {640, 420}};
  for (int i = 0; i < 2; ++i) {
    MoveTo(spots[i][0], spots[i][1]);
    const std::vector<uint8_t> rgb = screen.Screenshot();
    ASSERT_FALSE(rgb.empty());
    int topY = -1, leftX = -1;
    const int x = spots[i][0], y = spots[i][1];
    ASSERT_TRUE(Bright(rgb, x - 40, y - 40, x + 40, y + 40, &topY, &leftX)) << "no pointer at " << x << ", " << y;
    // The arrow's tip is its top-most and left-most point.
    EXPECT_NEAR(topY, y, 2) << x << ", " << y;
    EXPECT_NEAR(leftX, x, 2) << x << ", " << y;
    const int ox = spots[1 - i][0], oy = spots[1 - i][1];
    EXPECT_FALSE(Bright(rgb, ox - 40, oy - 40, ox + 40, oy + 40)) << "a pointer is left at " << ox << ", " << oy;
  }
  Close(game);
}

TEST_F(InterfaceEndToEnd, WithCustomCursorsOffNoPointerIsDrawn) {
  ProgramRunner game;
  StartWindowed(game, "customcursors 0\r\n");
  MoveTo(300, 200);
  const std::vector<uint8_t> rgb = screen.Screenshot();
  ASSERT_FALSE(rgb.empty());
  EXPECT_FALSE(Bright(rgb, 0, 0, kMenuLeft, kMenuTop));
  Close(game);
}

TEST_F(InterfaceEndToEnd, TypedKeysAndAWheelTurnOpenNothingAndLogNoWarning) {
  ProgramRunner game;
  StartWindowed(game);
  const size_t before = game.Lines().size();
  MoveTo(480, 300);
  OnScreen("xdotool windowfocus --sync " + window);
  OnScreen("xdotool type --window " + window + " --delay 20 'echo typed'");
  OnScreen("xdotool key --window " + window + " grave asciitilde Return Escape F1 F12");
  OnScreen("xdotool click --window " + window + " 4");
  OnScreen("xdotool click --window " + window + " 5");
  usleep(500000);
  EXPECT_TRUE(game.Running());
  // A little more: the frames go on.
  game.WaitForLine("no such line", 300);
  for (size_t i = before; i < game.Lines().size(); ++i) {
    EXPECT_EQ(game.Lines()[i].find("Warning"), std::string::npos) << game.Lines()[i];
    // An open console would have run the typed line behind its prompt.
    EXPECT_NE(game.Lines()[i].rfind("*", 0), 0u) << game.Lines()[i];
  }
  // The console's rows stay undrawn: only the pointer is on the screen.
  const std::vector<uint8_t> rgb = screen.Screenshot();
  ASSERT_FALSE(rgb.empty());
  EXPECT_FALSE(Bright(rgb, 0, 0, kMenuLeft, 250));
  Close(game);
}

// ---------------------------------------------------------------------------------------------
// The demo duel: a start-up script's "LoadLevel level_1_01" shows its board.

// A world point on the window, in pixels: the interface point of the point as the board's camera
// at the start of a duel's play sees it (eye (0, 82.5, -87.5), looking at (0, 3, 0), up -z), at
// 960 x 600 pixels for an interface 1920 units wide and 1200 high.
struct WindowPoint {
  int x;
  int y;
};
WindowPoint OnWindow(double px, double py, double pz) {
  const double eye[3] = {0, 82.5, -87.5};
  const double target[3] = {0, 3, 0};
  double f[3], up[3] = {0, 0, -1}, right[3];
  double length = 0;
  for (int i = 0; i < 3; ++i) length += (target[i] - eye[i]) * (target[i] - eye[i]);
  for (int i = 0; i < 3; ++i) f[i] = (target[i] - eye[i]) / std::sqrt(length);
  const double along = up[0] * f[0] + up[1] * f[1] + up[2] * f[2];
  length = 0;
  for (int i = 0; i < 3; ++i) {
    up[i] -= along * f[i];
    length += up[i] * up[i];
  }
  for (double& u : up) u /= std::sqrt(length);
  right[0] = up[1] * f[2] - up[2] * f[1];
  right[1] = up[2] * f[0] - up[0] * f[2];
  right[2] = up[0] * f[1] - up[1] * f[0];
  const double d[3] = {px - eye[0], py - eye[1], pz - eye[2]};
  const double xc = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
  const double yc = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
  const double zc = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
  const double t = std::tan(3.14159265358979 / 8.0);
  const double x = 1920 / 2 + 600.0 * (xc / zc) / t;
  const double y = 600.0 - 600.0 * (yc / zc) / t;
  return {static_cast<int>(x / 2), static_cast<int>(y / 2)};
}

// A point of level_1_01's board on the window: (u, v) in the board's frame (6 cells a side, size
// 50, gap 1, at the origin), turned by 3 pi / 4 (the board x and y are mirror images of each
// other, so the camera's sideways sense does not change the set of points).
WindowPoint OnBoard(double u, double v) {
  const double cs = -0.70710678, sn = 0.70710678;
  return OnWindow(u * cs - v * sn, u * sn + v * cs, 0);
}
// The centre of line i of that board across it.
double LineCentre(int i) {
  const double n = 6, size = 50, gap = 1, tile = (size - (n + 1) * gap) / n;
  return i * (gap + tile) + gap + tile / 2 - size / 2;
}
WindowPoint CellCentre(int r, int c) { return OnBoard(LineCentre(r), LineCentre(c)); }
// The arrow of row r: beside the board's edge, 4 units out.
WindowPoint RowArrow(int r) { return OnBoard(LineCentre(r), -25.0 - 4.0); }

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

// The demo duel started by the start-up scripts in place of the main menu's level (with the
// editor tool there the menu starts closed and inactive), the pointer waiting in a corner of the
// sky away from the board, and the board read at the centre of every cell and at points off it.
class DemoDuelEndToEnd : public InterfaceEndToEnd {
 protected:
  // What each of the seven tokens shows under the duel's light, averaged over a patch just above
  // its cell's centre (the token stands up from its cell): orange, blue, green, yellow, purple,
  // pink and violet. The blue and the pink are nearly white there, and so would be a bare field:
  // a board that shows fewer than four kinds does not count as filled.
  static constexpr uint32_t kTokenPatches[] = {0xFFE494, 0xFCFEFF, 0xE2F4AB, 0xFFFFD8, 0xD3A6FF, 0xFFF6FF, 0xD487E2};
  static constexpr int kTolerance = 24;
  static constexpr size_t kCells = 36;

  void StartDuel(ProgramRunner& peer, ProgramRunner& game) {
    ASSERT_TRUE((RunFolder{root_, work_}).StartOn("level_1_01"));
    ASSERT_NO_FATAL_FAILURE(StartPeer(peer));
    StartWindowed(game, "", true);
    MoveTo(900, 60);
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 6; ++c) points.push_back(CellCentre(r, c));
    }
    // Off the board on the meadow: beyond its four edges and its far and near corners (the
    // duellists stand beside its side corners).
    for (const WindowPoint& p : {OnWindow(40, 40, 0), OnWindow(-40, 40, 0), OnWindow(40, -40, 0), OnWindow(-40, -40, 0),
                                 OnWindow(0, 45, 0), OnWindow(0, -45, 0)}) {
      points.push_back(p);
    }
  }
  // The mean of the 13 x 13 pixels around 6 pixels above each point.
  std::vector<uint32_t> Sample() {
    const std::vector<uint8_t> rgb = screen.Screenshot();
    std::vector<uint32_t> out;
    for (const WindowPoint& p : points) {
      const std::array<int, 3> mean = Patch(rgb, p.x, p.y - 6, 6);
      out.push_back(uint32_t(mean[0]) << 16 | uint32_t(mean[1]) << 8 | uint32_t(mean[2]));
    }
    return out;
  }
  static int KindOf(uint32_t colour) {
    for (int kind = 0; kind < 7; ++kind) {
      if (Near(colour, kTokenPatches[kind], kTolerance)) return kind;
    }
    return -1;
  }
  static bool Filled(const std::vector<uint32_t>& colours) {
    bool shown[7] = {};
    for (size_t k = 0; k < kCells; ++k) {
      const int kind = KindOf(colours[k]);
      if (kind < 0) return false;
      shown[kind] = true;
    }
    return std::count(std::begin(shown), std::end(shown), true) >= 4;
  }
  // Screenshots half a second apart until two agree (and, when asked, every cell shows a token);
  // the last one is kept in `last`.
  bool WaitForStillBoard(int tries, bool mustBeFilled) {
    last = Sample();
    for (int i = 0; i < tries; ++i) {
      usleep(500000);
      const std::vector<uint32_t> now = Sample();
      bool still = !mustBeFilled || Filled(now);
      for (size_t k = 0; still && k < now.size(); ++k) still = Near(now[k], last[k], 6);
      last = now;
      if (still) return true;
    }
    return false;
  }
  std::string Hex(size_t k) const {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%06x", last[k]);
    return hex;
  }

  std::vector<WindowPoint> points;
  std::vector<uint32_t> last;
};

TEST_F(DemoDuelEndToEnd, TheDemoDuelShowsATokenOnEveryCellAndTheBackdropAroundTheBoard) {
  ProgramRunner peer;
  ProgramRunner game;
  StartDuel(peer, game);
  ASSERT_FALSE(HasFatalFailure());
  // The board fills at the script's "generateboard", after the briefing and the camera's pans to
  // the rival (some 20 s in); it counts as filled once two screenshots half a second apart agree
  // and every cell shows a token, under the light the level set.
  const bool settled = WaitForStillBoard(180, true);
  for (size_t k = 0; k < kCells; ++k) {
    EXPECT_GE(KindOf(last[k]), 0) << "cell " << k / 6 << ", " << k % 6 << " shows " << Hex(k);
  }
  ASSERT_TRUE(settled) << "the board was not filled and still";
  for (size_t k = kCells; k < last.size(); ++k) {
    EXPECT_LT(KindOf(last[k]), 0) << "off the board at " << points[k].x << ", " << points[k].y << ": " << Hex(k);
  }
  for (const std::string& line : game.Lines()) {
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    EXPECT_EQ(line.find("Some world object"), std::string::npos) << line;
  }
  Close(game);
}

TEST_F(DemoDuelEndToEnd, WhileThePlayerWaitsTheRivalPushesTokensAcrossTheBoard) {
  env_.emplace_back("QUILLAVEN_SEED", "20261227");
  ProgramRunner peer;
  ProgramRunner game;
  StartDuel(peer, game);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitForStillBoard(180, true)) << "the board was not filled and still";
  const std::vector<uint32_t> before = last;
  // The rival acts every 3 to 6 s; a push moves a whole line of tokens along by a cell.
  for (int i = 0; i < 40; ++i) usleep(500000);
  ASSERT_TRUE(WaitForStillBoard(20, false)) << "the board did not come to rest";
  int moved = 0;
  for (size_t k = 0; k < kCells; ++k) moved += Near(before[k], last[k], kTolerance) ? 0 : 1;
  EXPECT_GE(moved, 2) << "cells that changed in 20 s";
  // The camera and the light stayed: the meadow around the board looks as it did.
  for (size_t k = kCells; k < last.size(); ++k) {
    EXPECT_TRUE(Near(before[k], last[k], kTolerance)) << "off the board at " << points[k].x << ", " << points[k].y;
  }
  for (const std::string& line : game.Lines()) EXPECT_EQ(line.find("Cannot"), std::string::npos) << line;
  Close(game);
}

// ---------------------------------------------------------------------------------------------
// The in-game interface on a potion level of the demo world: the vials of kinds 0 and 2, and the
// blizzard in power-up slot 0 for the current player.

TEST_F(InterfaceEndToEnd, APotionLevelsVialsShowTheirKindsAndTheBlizzardInSlotZeroCastsAtOnce) {
  // Named before "level_3_01", whose later potion levels take their vials' kinds from the profile.
  PutData("Scripts/levels/hud_potion.zsc",
          "sp \"World\" \"meadow_01\"\r\nsp \"Type\" \"potion\"\r\nsp \"Enemy\" \"\"\r\n"
          "sp \"SpecialTaskParam0\" 0\r\nsp \"SpecialTaskParam1\" 2\r\nsp \"SpecialTaskParam2\" 40\r\n"
          "sp \"ManaAmount\" 100\r\nsp \"ManaTimeRate\" 0.35\r\nsp \"BoardSize\" 50\r\nsp \"BoardGap\" 1\r\n"
          "sp \"BoardTokenCount\" 6\r\nsp \"BoardCenter\" 0 0 0\r\n"
          "Script \"setlight 0 ff9cb4c8 ff58606a fffff2dc 0.9 60 0 30 250 800\"\r\n"
          "Script \"tokenchance 0 100\"\r\nScript \"tokenchance 1 100\"\r\nScript \"tokenchance 2 100\"\r\n"
          "Script \"tokenchance 3 100\"\r\nScript \"initparams 100\"\r\nScript \"waitforload\"\r\n"
          "Script \"boardinit 0\"\r\nScript \"generateboard\"\r\nScript \"start\"\r\nScript \"wait 5\"\r\n"
          "Script \"setpowerups 1 -1 -1\"\r\n");
  ASSERT_TRUE((RunFolder{root_, work_}).StartOn("hud_potion"));
  fs::create_directories(UserFolder());
  std::ofstream(UserFolder() + "/profile0.zsc", std::ios::binary) << "sp \"PlayerName\" \"Tester\"\r\n";
  ProgramRunner peer;
  ASSERT_NO_FATAL_FAILURE(StartPeer(peer));
  ProgramRunner game;
  StartWindowed(game, "LastProfile profile0\r\n", true);
  MoveTo(900, 60);

  // The bulbs of the vials (vial k's picture at (W - 352 - 256k, 819) units, its bulb round
  // (216, 262) of it, radius 94): an empty vial's contents show only below 350 of its picture,
  // so the bulb's bottom: the dragon's orange in vial 0, the basilisk's green in vial 1, once the
  // bottom bar is in.
  auto reddish = [](uint32_t p) {
    return ((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 0x30 && ((p >> 16) & 0xFF) > (p & 0xFF) + 0x40;
  };
  auto greenish = [](uint32_t p) {
    return ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) + 0x30 && ((p >> 8) & 0xFF) > (p & 0xFF) + 0x30;
  };
  bool vials = false;
  uint32_t vial0 = 0, vial1 = 0;
  for (int i = 0; i < 120 && !vials; ++i) {
    usleep(500000);
    const std::vector<uint8_t> rgb = screen.Screenshot();
    vial0 = screen.PixelOf(rgb, left + (1568 + 216) / 2, top + (819 + 353) / 2);
    vial1 = screen.PixelOf(rgb, left + (1312 + 216) / 2, top + (819 + 353) / 2);
    vials = reddish(vial0) && greenish(vial1);
  }
  EXPECT_TRUE(vials) << std::hex << vial0 << " " << vial1;

  // The board, a box round the middle of the window sampled every 6 pixels, before and after a
  // click on slot 0 (its button at (173, 986) units, 128 square): still before (the setpowerups
  // line has run), changed after, with no enemy to move a token.
  auto board = [&] {
    const std::vector<uint8_t> rgb = screen.Screenshot();
    std::vector<uint32_t> out;
    for (int y = 150; y < 450; y += 6) {
      for (int x = 280; x < 680; x += 6) out.push_back(screen.PixelOf(rgb, left + x, top + y));
    }
    return out;
  };
  auto changed = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += !Near(a[i], b[i], 48);
    return n;
  };
  // The pointer rests on the slot first (leaving the board changes what it shows), while the
  // level's script fills the slot 5 s after the start.
  MoveTo((173 + 64) / 2, (986 + 64) / 2);
  usleep(6000000);
  std::vector<uint32_t> before = board();
  bool still = false;
  for (int i = 0; i < 40 && !still; ++i) {
    usleep(500000);
    const std::vector<uint32_t> now = board();
    still = changed(before, now) < 20;
    before = now;
  }
  ASSERT_TRUE(still) << "the board did not settle";
  OnScreen("xdotool click --window " + window + " 1");
  // Some seconds on, the blast's particles are gone and the cells it hit show their change (left
  // alone, the board drifts by some 50 samples in 6 s, with the light); a slow build (the
  // sanitizers) takes longer to get there.
  usleep(6000000);
  int most = changed(before, board());
  for (int i = 0; i < 20 && most <= 120; ++i) {
    usleep(500000);
    most = std::max(most, changed(before, board()));
  }
  EXPECT_GT(most, 120) << "no cell changed after the cast";
  for (const std::string& line : game.Lines()) {
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    EXPECT_EQ(line.find("Cannot"), std::string::npos) << line;
  }
  Close(game);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The duel as a player plays it: a click on an arrow pushes its line.

class DuelEndToEnd : public InterfaceEndToEnd {
 protected:
  // The demo duel with a fixed seed and without its story (briefings, camera pans and talks
  // before the board): the board fills a few seconds after the load.
  void StartDuel(ProgramRunner& game) {
    const std::string level = DemoDuelWithoutStory();
    ASSERT_NE(level.find("generateboard"), std::string::npos) << level;
    PutData("Scripts/levels/level_1_01.zsc", level);
    HoldTheRivalBack("level_1_01");
    // With the editor tool there the menu starts closed, and the tool's start-up script loads
    // the duel.
    PutData("Scripts/initeditor.zsc", "LoadLevel level_1_01\r\n");
    env_.emplace_back("QUILLAVEN_SEED", "7");
    ASSERT_NO_FATAL_FAILURE(StartPeer(peer));
    StartWindowed(game, "", true);
  }

  // The shipped demo duel's script without the story between its load and its board.
  std::string DemoDuelWithoutStory() const {
    std::istringstream shipped(ReadFile(work_ + "/Data/Scripts/levels/level_1_01.zsc"));
    std::string level, line;
    bool story = false;
    while (std::getline(shipped, line)) {
      if (line.find("Script \"boardinit") != std::string::npos) story = false;
      if (!story || line.find("storyend") != std::string::npos) level += line + "\n";
      if (line.find("Script \"waitforload\"") != std::string::npos) story = true;
    }
    return level;
  }

  // Left alone the rival of a duel pushes every few seconds and would change the board under a
  // test that looks for what the player did. Its class script in the run folder gets an hour
  // between steps and no double or triple moves: the first step of a level only sets the step
  // time, so the rival never pushes (and, without matches of its own, never casts).
  void HoldTheRivalBack(const std::string& levelName) const {
    const std::string level = ReadFile(work_ + "/Data/Scripts/levels/" + levelName + ".zsc");
    const std::string key = "sp \"Enemy\" \"";
    const size_t at = level.find(key);
    ASSERT_NE(at, std::string::npos) << levelName << " names no enemy";
    const size_t from = at + key.size();
    const std::string actor = "Scripts/actors/" + level.substr(from, level.find('"', from) - from) + ".zsc";
    const std::string shipped = ReadFile(work_ + "/Data/" + actor);
    ASSERT_NE(shipped.find("sp \"StepMinSpeed\""), std::string::npos) << actor << " sets no step time";
    // The later lines win.
    PutData(actor, shipped + "\r\nsp \"StepMinSpeed\" 3600\r\nsp \"StepMaxSpeed\" 3600\r\n"
                             "sp \"ChanceTriple\" 0\r\nsp \"ChanceDouble\" 0\r\n");
  }

  using Cells = std::vector<std::array<int, 3>>;  // the mean colour of each cell, rows first
  // The mean of the 13 x 13 pixels around 6 pixels above each cell's centre (the token stands
  // up from its cell).
  Cells Sample() const {
    const std::vector<uint8_t> rgb = screen.Screenshot();
    Cells out;
    if (rgb.empty()) return out;
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 6; ++c) {
        const WindowPoint p = CellCentre(r, c);
        out.push_back(Patch(rgb, p.x, p.y - 6, 6));
      }
    }
    return out;
  }
  static int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
  }
  // Two cells that may show the same kind: the light differs a little from cell to cell, so
  // this errs towards "alike"; different kinds differ by more.
  static bool Alike(const Cells& cells, int r0, int c0, int r1, int c1) {
    if (r0 < 0 || r0 > 5 || r1 < 0 || r1 > 5) return false;
    return Distance(cells[static_cast<size_t>(r0 * 6 + c0)], cells[static_cast<size_t>(r1 * 6 + c1)]) <= kAlike;
  }
  // The board once nothing on it moves for a second and its cells show at least four looks
  // (an empty board shows one).
  Cells StillBoard(int boundSeconds) const {
    Cells last = Sample();
    int stillFor = 0;
    for (int i = 0; i < boundSeconds * 4; ++i) {
      usleep(250000);
      const Cells now = Sample();
      bool still = !now.empty() && now.size() == last.size();
      for (size_t k = 0; still && k < now.size(); ++k) still = Distance(now[k], last[k]) <= kStill;
      stillFor = still ? stillFor + 1 : 0;
      last = now;
      if (stillFor < 4) continue;
      std::vector<std::array<int, 3>> looks;
      for (const auto& cell : now) {
        if (std::none_of(looks.begin(), looks.end(), [&](const auto& l) { return Distance(l, cell) <= kAlike; }))
          looks.push_back(cell);
      }
      if (looks.size() >= 4) return now;
    }
    return {};
  }
  // Whether a push into row r makes no run whatever token enters: its tokens keep their order
  // in the row, so only the entering token's pair and each moved token's new column neighbours
  // can make one.
  static bool PushMakesNoRun(const Cells& cells, int r) {
    if (Alike(cells, r, 0, r, 1)) return false;
    for (int c = 0; c < 6; ++c) {
      // The token of cell c - 1 arrives in column c (the entering one in column 0, of any kind).
      const int from = c - 1;
      auto sameAsArriving = [&](int row) { return from < 0 || Alike(cells, r, from, row, c); };
      auto pair = [&](int r0, int r1) {
        return r0 >= 0 && r1 <= 5 && Alike(cells, r0, c, r1, c) && sameAsArriving(r0) && sameAsArriving(r1);
      };
      if (pair(r - 2, r - 1) || pair(r - 1, r + 1) || pair(r + 1, r + 2)) return false;
    }
    return true;
  }

  static constexpr int kAlike = 45;
  static constexpr int kStill = 6;
  ProgramRunner peer;
};

TEST_F(DuelEndToEnd, AClickOnARowArrowPushesThatRowOneCellOnAndLeavesTheRestOfTheBoard) {
  ProgramRunner game;
  StartDuel(game);
  // The pointer waits in a corner of the sky, away from the board.
  MoveTo(900, 60);
  Cells before = StillBoard(90);
  ASSERT_FALSE(before.empty()) << "the board was not filled and still";

  // Rows in order; a push whose line makes a run after all (the kinds are read by colour) or
  // anything else that changes the board meanwhile leaves cells outside the row changed: the
  // next row is tried, three at most.
  int tries = 0;
  bool pushed = false;
  std::string failures;
  for (int r = 0; r < 6 && tries < 3 && !pushed; ++r) {
    if (!PushMakesNoRun(before, r)) continue;
    ++tries;
    const WindowPoint arrow = RowArrow(r);
    MoveTo(arrow.x, arrow.y);
    OnScreen("xdotool click 1");
    // A push that waits for the last one's preview acts at the arrow hovered then: the pointer
    // stays a moment.
    usleep(1000000);
    MoveTo(900, 60);
    const Cells after = StillBoard(30);
    ASSERT_FALSE(after.empty()) << "the board did not come to rest after the push";
    std::ostringstream why;
    bool outsideKept = true;
    for (int k = 0; k < 36; ++k) {
      if (k / 6 == r || Distance(before[static_cast<size_t>(k)], after[static_cast<size_t>(k)]) <= 24) continue;
      outsideKept = false;
      why << " cell " << k / 6 << ", " << k % 6 << " changed;";
    }
    bool moved = true;
    for (int c = 0; c < 5; ++c) {
      const int d = Distance(before[static_cast<size_t>(r * 6 + c)], after[static_cast<size_t>(r * 6 + c + 1)]);
      if (d <= kAlike) continue;
      moved = false;
      why << " cell " << r << ", " << c + 1 << " does not show what " << c << " showed (" << d << ");";
    }
    // The entering token looks like one of the tokens on the board.
    const bool entered = std::any_of(before.begin(), before.end(), [&](const auto& cell) {
      return Distance(cell, after[static_cast<size_t>(r * 6)]) <= kAlike;
    });
    if (!entered) why << " cell " << r << ", 0 shows no token;";
    pushed = moved && entered;
    if (!outsideKept) {
      // Something else moved: the next row, on the board as it is now.
      failures += "row " + std::to_string(r) + ":" + why.str() + "\n";
      pushed = false;
      before = after;
      continue;
    }
    EXPECT_TRUE(pushed) << "row " << r << ":" << why.str();
    break;
  }
  EXPECT_GT(tries, 0) << "no row can be pushed without a run";
  EXPECT_TRUE(pushed) << failures;
  Close(game);
}

// ---------------------------------------------------------------------------------------------
// A battle won by a power-up as a player plays it: the fireball chosen from its slot, aimed at a
// cell and cast, the rival's last mana gone, the victory shown and the next level kept.

class HudEndToEnd : public DuelEndToEnd {
 protected:
  // The demo duel without its story, named before the second chapter (whose rivals get more
  // mana), for a current player: the fireball in slot 0 from the start of play, a rival of 4
  // mana, the story's first level next.
  void StartBattle(ProgramRunner& game) {
    std::string level = DemoDuelWithoutStory();
    const std::string next = "sp \"NextLevel\" \"level_1_02\"", start = "Script \"start\"\r\n";
    ASSERT_NE(level.find(next), std::string::npos) << level;
    ASSERT_NE(level.find(start), std::string::npos) << level;
    ASSERT_NE(level.find("sp \"CrystalImage\" \"progress_crystal_a_01\""), std::string::npos) << level;
    level.replace(level.find(next), next.size(), "sp \"NextLevel\" \"level_1_01\"");
    level.insert(level.find(start) + start.size(), "Script \"setpowerups 0 -1 -1\"\r\n");
    PutData("Scripts/levels/hud_battle.zsc", level);
    HoldTheRivalBack("hud_battle");
    const std::string actor = "Scripts/actors/witch.zsc";
    PutData(actor, ReadFile(work_ + "/Data/" + actor) + "sp \"MaxMana\" 4\r\n");
    PutData("Scripts/initeditor.zsc", "LoadLevel hud_battle\r\n");
    // A player in the middle of the story: the win moves her on.
    fs::create_directories(UserFolder());
    std::ofstream(UserFolder() + "/profile0.zsc", std::ios::binary)
        << "sp \"PlayerName\" \"Tester\"\r\nsp \"CurrentLevel\" \"level_1_02\"\r\n";
    env_.emplace_back("QUILLAVEN_SEED", "11");
    env_.emplace_back("QUILLAVEN_LOG_MISSING", "1");
    ASSERT_NO_FATAL_FAILURE(StartPeer(peer));
    StartWindowed(game, "LastProfile profile0\r\n", true);
  }
  // A press held across frames: the interface reads the button once a frame.
  void Click() {
    OnScreen("xdotool mousedown 1");
    usleep(300000);
    OnScreen("xdotool mouseup 1");
  }
};

TEST_F(HudEndToEnd, TheFireballFromSlotZeroAimedAtACellWinsTheBattleAndTheProfileMovesOn) {
  ProgramRunner game;
  StartBattle(game);
  ASSERT_FALSE(HasFatalFailure());
  MoveTo(900, 60);
  const Cells before = StillBoard(90);
  ASSERT_FALSE(before.empty()) << "the board was not filled and still";

  // Slot 0's button (128 units square at (173, Y - 86) on the bottom bar at Y = 1075): the
  // fireball's orange sign in its middle.
  const int slotX = (173 + 64) / 2, slotY = (989 + 64) / 2;
  std::vector<uint8_t> rgb = screen.Screenshot();
  ASSERT_FALSE(rgb.empty());
  const std::array<int, 3> ready = Patch(rgb, slotX, slotY, 6);
  ASSERT_GT(ready[0], 160) << "no fireball in slot 0";
  // The middle of the aimed cell's target cursor (its picture 128 units square, 168 units above
  // the cell and bobbing by 16), read with nothing selected while the pointer rests on the cell.
  const int row = 2, column = 2;
  const WindowPoint cell = CellCentre(row, column);
  MoveTo(cell.x, cell.y);
  rgb = screen.Screenshot();
  const std::array<int, 3> unaimed = Patch(rgb, cell.x, cell.y - 52, 10);

  // Selected: the slot's picture tinted 0xFFFF6050, its red kept and its green cut.
  MoveTo(slotX, slotY);
  Click();
  MoveTo(900, 60);
  rgb = screen.Screenshot();
  const std::array<int, 3> selected = Patch(rgb, slotX, slotY, 6);
  EXPECT_GT(selected[0], ready[0] * 7 / 10) << selected[0] << " " << selected[1] << " " << selected[2];
  EXPECT_LT(selected[1], ready[1] * 6 / 10) << selected[0] << " " << selected[1] << " " << selected[2];

  // Over the cell the fireball's picture hovers above it.
  MoveTo(cell.x, cell.y);
  usleep(300000);
  rgb = screen.Screenshot();
  const std::array<int, 3> aimed = Patch(rgb, cell.x, cell.y - 52, 10);
  EXPECT_GT(Distance(aimed, unaimed), 90) << "no cursor above the cell";

  // The cast: the fireball takes the cell and its four neighbours; the rival's 4 mana go with
  // them, its gauge drains to the empty track (light, not green) while the bottom bar still shows
  // the player's purple bar; then the dominant victory's text, red at the top of its glyphs and
  // pale orange lower down, left and right of the board.
  Click();
  const auto green = [](const std::array<int, 3>& p) { return p[1] > p[0] + 40 && p[1] > p[2] + 100; };
  ASSERT_TRUE(green(Patch(screen.Screenshot(), 790, 570, 4))) << "the rival's gauge is not full";
  bool cellsChanged = false, gaugeEmptied = false, textShown = false;
  int changed = 0, textTop = 0, textBottom = 0;
  const int kCross[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int i = 0; i < 40 && !(cellsChanged && gaugeEmptied && textShown); ++i) {
    usleep(250000);
    rgb = screen.Screenshot();
    if (rgb.empty()) continue;
    if (!cellsChanged) {
      const Cells now = Sample();
      changed = 0;
      for (const auto& d : kCross) {
        const size_t k = static_cast<size_t>((row + d[0]) * 6 + column + d[1]);
        changed += Distance(before[k], now[k]) > kAlike ? 1 : 0;
      }
      cellsChanged = changed >= 4;
    }
    const std::array<int, 3> gauge = Patch(rgb, 790, 570, 4);
    const std::array<int, 3> playerBar = Patch(rgb, 200, 570, 4);
    if (!green(gauge) && gauge[0] + gauge[1] + gauge[2] > 300 && playerBar[2] > playerBar[1] + 60) gaugeEmptied = true;
    int upper = 0, lower = 0;
    for (int y = 182; y < 240; ++y) {
      for (int x = 200; x < 760; ++x) {
        if (x == 290) x = 670;
        const uint32_t p = screen.PixelOf(rgb, left + x, top + y);
        const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
        if (r > 200 && g < 120 && b < 90) ++upper;
        if (r > 220 && g >= 150 && g <= 215 && b >= 90 && b <= 180 && r - g > 30) ++lower;
      }
    }
    textTop = std::max(textTop, upper);
    textBottom = std::max(textBottom, lower);
    textShown = textShown || (upper > 200 && lower > 100);
  }
  EXPECT_TRUE(cellsChanged) << changed << " of the five cells changed";
  EXPECT_TRUE(gaugeEmptied) << "the rival's gauge did not empty";
  EXPECT_TRUE(textShown) << "no victory text: " << textTop << " red, " << textBottom << " orange pixels";

  // The win moved her on to the story's first level and saved it.
  std::string profile;
  for (int i = 0; i < 40 && profile.find("sp \"CurrentLevel\" \"level_1_01\"") == std::string::npos; ++i) {
    usleep(250000);
    profile = ReadFile(UserFolder() + "/profile0.zsc");
  }
  EXPECT_NE(profile.find("sp \"CurrentLevel\" \"level_1_01\""), std::string::npos) << profile;
  Close(game);
  for (const std::string& line : game.Lines()) {
    // The start-up took the company's logo away itself.
    if (line.find("company_logo_01") != std::string::npos) continue;
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    EXPECT_EQ(line.find("Cannot"), std::string::npos) << line;
  }
}

// ---------------------------------------------------------------------------------------------
// The menus as a new player walks them, by mouse and keyboard, from a first start without a
// configuration: full screen, the 960 x 600 picture scaled into the screen.

class MenuEndToEnd : public DuelEndToEnd {
 protected:
  void SetUp() override {
    InterfaceEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    env_.emplace_back("QUILLAVEN_SEED", "7");
    // The menu's own level behind the menus.
    PutData("Scripts/init.zsc", "LoadLevel mainmenu_01\r\n");
    // The story starts with level_1_01, whose rival would push between the board read before
    // Escape and the save.
    HoldTheRivalBack("level_1_01");
  }
  void StartMenu(ProgramRunner& game) {
    ASSERT_TRUE(StartGame(game));
    ASSERT_TRUE(game.WaitForLine(kInitialised)) << game.Text();
    ASSERT_NO_FATAL_FAILURE(FindWindow(game.Pid()));
    ASSERT_GT(width, 0) << geometry;
    // The picture fills the window's width or height, centred.
    scale = std::min(width / 960.0, height / 600.0);
    left += static_cast<int>((width - 960 * scale) / 2);
    top += static_cast<int>((height - 600 * scale) / 2);
  }
  // An interface point (1920 x 1200 units) on the screen: the middle of its picture pixel.
  WindowPoint Unit(double x, double y) const {
    return {left + static_cast<int>((std::floor(x / 2) + 0.5) * scale),
            top + static_cast<int>((std::floor(y / 2) + 0.5) * scale)};
  }
  // The button is read once a frame too: it is held across frames, as a key is.
  void Click(double x, double y) {
    const WindowPoint p = Unit(x, y);
    OnScreen("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    usleep(300000);
    OnScreen("xdotool mousedown 1");
    usleep(300000);
    OnScreen("xdotool mouseup 1");
  }
  // The keyboard is read once a frame: a key is held across frames.
  void Key(const std::string& name) {
    OnScreen("xdotool keydown " + name);
    usleep(300000);
    OnScreen("xdotool keyup " + name);
  }
  // The mean of the 5 x 5 screen pixels around an interface point.
  std::array<int, 3> Patch(const std::vector<uint8_t>& rgb, double x, double y) const {
    const WindowPoint p = Unit(x, y);
    std::array<int, 3> sum{};
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const uint32_t c = screen.PixelOf(rgb, p.x + dx, p.y + dy);
        for (int k = 0; k < 3; ++k) sum[static_cast<size_t>(k)] += static_cast<int>((c >> (16 - 8 * k)) & 0xFF) / 25;
      }
    }
    return sum;
  }
  // A button's face (lighter than the panel behind it) at an interface point.
  bool ButtonAt(const std::vector<uint8_t>& rgb, double x, double y) const {
    const std::array<int, 3> p = Patch(rgb, x, y);
    return p[0] + p[1] + p[2] > 190;
  }
  // Polls the screen until what it shows passes the test (false when the bound passed first).
  template <class Test>
  bool WaitForScreen(Test shows, int boundSeconds = 60) const {
    for (int i = 0; i < boundSeconds * 4; ++i) {
      const std::vector<uint8_t> rgb = screen.Screenshot();
      if (!rgb.empty() && shows(rgb)) return true;
      usleep(250000);
    }
    return false;
  }
  // The side panel's screens by their buttons: the main menu's Options and Quit, the
  // difficulty's Normal.
  // Held for a second: the panel has come to rest, and no load is under way.
  bool MainMenuShown() const {
    int held = 0;
    return WaitForScreen([&](const auto& rgb) {
      held = ButtonAt(rgb, 1536, 708) && ButtonAt(rgb, 1536, 900) ? held + 1 : 0;
      return held >= 4;
    });
  }
  std::string UserFile(const std::string& name) const { return ReadFile(UserFolder() + "/" + name); }
};

TEST_F(MenuEndToEnd, ANewPlayerNamesHerselfPlaysTheStorySavesAndQuitsAndContinuesOnTheNextStart) {
  Cells beforeEscape;
  {
    ProgramRunner game;
    StartMenu(game);
    // After the logos, no player yet: the name field (white) on the panel.
    ASSERT_TRUE(WaitForScreen([&](const auto& rgb) {
      const std::array<int, 3> p = Patch(rgb, 1650, 159);
      return p[0] > 220 && p[1] > 220 && p[2] > 220;
    })) << "no name entry";
    OnScreen("xdotool type --delay 60 Annx");
    OnScreen("xdotool key BackSpace");
    Key("Return");
    ASSERT_TRUE(game.WaitForLine("Game[GAME]: Setting profile to 'profile0'.")) << game.Text();
    ASSERT_TRUE(MainMenuShown()) << "no main menu";
    Click(1536, 414);  // Play Story
    ASSERT_TRUE(WaitForScreen([&](const auto& rgb) { return ButtonAt(rgb, 1536, 225) && !ButtonAt(rgb, 1536, 900); }))
        << "no difficulty";
    Click(1536, 225);  // Normal
    // The story's first page with its Skip button.
    ASSERT_TRUE(WaitForScreen([&](const auto& rgb) { return ButtonAt(rgb, 1650, 1050); })) << "no briefing";
    Click(1650, 1050);
    beforeEscape = StillBoard(90);
    ASSERT_FALSE(beforeEscape.empty()) << "the board was not filled and still";
    Key("Escape");
    // The pause panel come down over the meadow (its dark face near its foot), then its Save and
    // quit.
    ASSERT_TRUE(WaitForScreen([&](const auto& rgb) {
      const std::array<int, 3> face = Patch(rgb, 660, 900);
      return face[0] + face[1] + face[2] < 240 && ButtonAt(rgb, 960, 831);
    })) << "no pause panel";
    usleep(500000);
    Click(960, 831);
    ASSERT_TRUE(game.WaitForLine("Game[GAME]: Game saved.")) << game.Text();
    ASSERT_TRUE(MainMenuShown()) << "no main menu after the save";
    Click(1536, 900);  // Quit
    EXPECT_EQ(game.WaitExit(), 0) << game.Text();
  }
  const std::string profile = UserFile("profile0.zsc");
  std::vector<std::string> lines;
  std::istringstream in(profile);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  EXPECT_EQ(lines.size(), 33u) << profile;
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << profile;
  for (const char* line : {"sp \"PlayerName\" \"Ann\"", "sp \"Difficulty\" 0.0000000000", "sp \"IsStoryLevelInProgress\" 1.0000000000"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << profile;
  EXPECT_TRUE(fs::exists(UserFolder() + "/profile0_level.zsc"));
  EXPECT_EQ(ReadFile(ConfigPath()),
            "screensize 960 600\r\nfullscreen 1\r\ncustomcursors 1\r\nSFXVolume 1.00\r\nMusicVolume 0.60\r\n"
            "LastProfile profile0\r\n");

  // The next start takes her up again; Continue brings back the board she left.
  ProgramRunner game;
  StartMenu(game);
  ASSERT_TRUE(game.WaitForLine("Game[GAME]: Setting profile to 'profile0'.")) << game.Text();
  ASSERT_TRUE(MainMenuShown()) << "no main menu";
  Click(1536, 318);  // Continue Story
  const Cells continued = StillBoard(90);
  ASSERT_FALSE(continued.empty()) << "the board was not filled and still";
  for (size_t k = 0; k < continued.size(); ++k)
    EXPECT_LE(Distance(continued[k], beforeEscape[k]), kAlike) << "cell " << k / 6 << ", " << k % 6;
  Close(game);
}

TEST_F(MenuEndToEnd, TheOptionsTakeTheWindowOutOfFullScreenAndHalveTheSoundEffects) {
  PutConfig("screensize 960 600\r\nfullscreen 1\r\ncustomcursors 1\r\nSFXVolume 1.00\r\nMusicVolume 0.60\r\n"
            "LastProfile profile0\r\n");
  fs::create_directories(UserFolder());
  std::ofstream(UserFolder() + "/profile0.zsc", std::ios::binary) << "sp \"PlayerName\" \"Ann\"\r\nsp \"SFXVolume\" 1\r\n";
  ProgramRunner game;
  StartMenu(game);
  ASSERT_TRUE(MainMenuShown()) << "no main menu";
  Click(1536, 708);  // Options
  // The options' SFX bar (full: red) where the main menu had nothing, and no Quit.
  ASSERT_TRUE(WaitForScreen([&](const auto& rgb) {
    const std::array<int, 3> bar = Patch(rgb, 1700, 184);
    return bar[0] > 120 && bar[1] < 60 && !ButtonAt(rgb, 1536, 900);
  })) << "no options";
  usleep(500000);
  Click(1497, 375);  // Full screen, ticked: untick it
  Click(1736, 184);  // the SFX bar half way along
  Click(1665, 1053);  // OK
  // A 5:4 desktop: the 4:3 size, windowed.
  std::string config;
  for (int i = 0; i < 120 && config.find("fullscreen 0") == std::string::npos; ++i) {
    usleep(250000);
    config = ReadFile(ConfigPath());
  }
  EXPECT_EQ(config,
            "screensize 800 600\r\nfullscreen 0\r\ncustomcursors 1\r\nSFXVolume 0.50\r\nMusicVolume 0.60\r\n"
            "LastProfile profile0\r\n");
  // The display was made again, in a window of its own.
  std::string geometry;
  for (int i = 0; i < 100 && geometry.find("WIDTH=800") == std::string::npos; ++i) {
    usleep(100000);
    const std::string found = WindowOf(game.Pid(), screen.Display());
    if (!found.empty()) geometry = GeometryOf(found, screen.Display());
  }
  EXPECT_NE(geometry.find("WIDTH=800"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=600"), std::string::npos) << geometry;
  // The display starts again with the logos.
  const int first = game.IndexOf("Loading brand logo 1.");
  EXPECT_GE(first, 0) << game.Text();
  bool again = false;
  for (int i = 0; i < 40 && !again; ++i) {
    game.WaitForLine("no such line", 250);
    again = game.IndexOf("Loading brand logo 1.", first + 1) > first;
  }
  EXPECT_TRUE(again) << game.Text();
  Close(game);
}
