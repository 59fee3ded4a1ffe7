// The editor as its user drives it with the mouse and the keys: real X events on an X server of
// the test's own (one pointer and one keyboard focus per test), checked through what the tool
// receives and through screenshots. The world is seen straight from above: the camera at
// (0, 0, -50) with no turn looks along +z at the plane z = 0, where the entities stand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/EditorSession.h"
#include "tests/e2e/GameWindow.h"

namespace {

constexpr double kCameraDistance = 50.0;

struct Pixel {
  double x, y;
};
struct Point {
  double x, y, z;
};

// The window pixel of a world point: the screen-point rule with the camera's view (a translation
// by the distance), at 960 x 600 pixels for an interface 1920 units wide and 1200 high.
Pixel OnWindow(const Point& p, double distance = kCameraDistance) {
  const double t = std::tan(3.14159265358979 / 8.0);
  const double zc = p.z + distance;
  return {(960.0 + 600.0 * (p.x / zc) / t) / 2.0, (600.0 - 600.0 * (p.y / zc) / t) / 2.0};
}
// The point of the plane z = 0 under a window pixel.
Point OnPlane(const Pixel& w) {
  const double t = std::tan(3.14159265358979 / 8.0);
  return {(w.x * 2.0 - 960.0) * t / 600.0 * kCameraDistance, (600.0 - w.y * 2.0) * t / 600.0 * kCameraDistance, 0.0};
}

// The values of `sp "name"` in the first block of an "entityproperties" line as the peer prints it.
bool ReadVector(const std::string& line, const std::string& name, Point& out) {
  const std::string block = line.substr(0, line.find("***"));
  const std::string head = "sp \"" + name + "\" ";
  const size_t at = block.find(head);
  if (at == std::string::npos) return false;
  return std::sscanf(block.c_str() + at + head.size(), "%lf %lf %lf", &out.x, &out.y, &out.z) == 3;
}

// The waypoints' markers carry a solid orange arrow that points up the screen from their centre.
bool IsOrangePixel(uint32_t c) {
  return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 90 && (c >> 8 & 0xFF) < 170 && (c & 0xFF) < 60;
}

// Just above a marker's centre, inside its arrow (world units above the entity).
Pixel ArrowOf(const Point& p, double up = 0.35, double distance = kCameraDistance) {
  return OnWindow({p.x, p.y + up, p.z}, distance);
}

// Where the fixture world puts its entities, and where a test's grass grows.
constexpr Point kGate = {10, 0, 0};
constexpr Point kPost = {-10, 6, 0};
constexpr Point kLamp = {-12, -8, 0};
constexpr Point kPatch = {14, -9, 0};
// A pixel far from every marker.
constexpr Pixel kNowhere = {60, 560};

class EditorMouseEndToEnd : public EditorWorldEndToEnd, protected GameWindow {
 protected:
  void PutWorlds() const override {
    Put("Worlds/editfix.zsc",
        "SpawnEntity \"Camera\" \"CAMERA\"\r\nSpawnEntity \"gate\" \"WAYPOINT\"\r\n"
        "SpawnEntity \"lamp\" \"LIGHT\"\r\nSpawnEntity \"post\" \"WAYPOINT\"\r\n\r\n"
        "> \"Camera\"\r\n\tsp \"Position\" 0 0 -50\r\n\t<\r\n"
        "> \"gate\"\r\n\tsp \"Position\" 10 0 0\r\n\t<\r\n"
        "> \"lamp\"\r\n\tsp \"Position\" -12 -8 0\r\n\t<\r\n"
        "> \"post\"\r\n\tsp \"Position\" -10 6 0\r\n\t<\r\n");
  }
  bool HasOwnScreen() const override { return true; }
  void AddEnvironment(std::vector<std::pair<std::string, std::string>>& env) override {
    env.emplace_back("DISPLAY", screen.Display());
  }
  void SetUp() override {
    ASSERT_TRUE(screen.Start(1280, 1024)) << screen.Error();
    EditorWorldEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(FindWindow(game.Pid()));
    // Keys reach the window that has the X focus; without a window manager nobody gives it.
    OnScreen("xdotool windowfocus --sync " + window);
    // The world's effect lights stand between the camera and the plane: put them behind it.
    for (const char* light : {"ExplosionLight", "ProjectileLight", "ExtraLight"}) {
      Answer(std::string("*/GameWorld/") + light + "/sp Position 0 0 -80");
    }
    const std::string tree = Line(Answer("*/Editor/EditMode 1"), "treedata: ");
    ASSERT_NE(tree.find("\\ngate\\r"), std::string::npos) << peer.Text();
    // The start's fader covers the screen and takes the clicks for a while; in fm_select every
    // click the editor gets is answered.
    Answer("*/Editor/FunctionMode fm_select");
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered && std::chrono::steady_clock::now() < end) {
      answered = !PropertiesAfter([&] { Click(kNowhere); }).empty();
    }
    ASSERT_TRUE(answered) << "no click reached the editor";
    Answer("*/Editor/FunctionMode fm_none");
    // Then it fades out: the picture is steady once the gate's arrow reads the same twice.
    uint32_t last = 0;
    bool steady = false;
    while (!steady && std::chrono::steady_clock::now() < end) {
      usleep(100000);
      const uint32_t now = At(Shot(), ArrowOf(kGate));
      steady = now != 0 && now == last;
      last = now;
    }
    ASSERT_TRUE(steady) << "the picture never settled";
  }
  void TearDown() override {
    EditorWorldEndToEnd::TearDown();
    screen.Stop();
  }

  // A few frames: each echo line is answered in a frame of its own, after the X events that came
  // before it were taken, and the picking ray follows the pointer a frame later.
  void Settle() {
    for (int i = 0; i < 3; ++i) Ready();
  }
  void MoveTo(const Pixel& p) {
    PointAt(std::lround(p.x), std::lround(p.y));
    Settle();
  }
  // xdotool's buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel.
  void Press(int button) {
    OnScreen("xdotool mousedown " + std::to_string(button));
    Settle();
  }
  void Release(int button) {
    OnScreen("xdotool mouseup " + std::to_string(button));
    Settle();
  }
  void Click(const Pixel& p, int button = 1) {
    MoveTo(p);
    Press(button);
    Release(button);
  }
  // Held in steps, so that the frames see the pointer travel.
  void Drag(const Pixel& from, const Pixel& to, int button) {
    MoveTo(from);
    Press(button);
    for (int i = 1; i <= 4; ++i) MoveTo({from.x + (to.x - from.x) * i / 4.0, from.y + (to.y - from.y) * i / 4.0});
    Release(button);
  }
  // The editor logs every key it takes with its scan code, and the tool sees the log: a key is
  // held once that line is new.
  void KeyDown(const std::string& key, const std::string& code) {
    const int from = static_cast<int>(peer.Lines().size());
    OnScreen("xdotool keydown " + key);
    const std::string logged = "consoleoutput: " + code;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (peer.IndexOf(logged, from) < 0 && std::chrono::steady_clock::now() < end) Ready();
    ASSERT_GE(peer.IndexOf(logged, from), 0) << key << " never reached the editor\n" << peer.Text();
  }
  void KeyUp(const std::string& key) {
    OnScreen("xdotool keyup " + key);
    Settle();
  }
  void Key(const std::string& key, const std::string& logged) {
    KeyDown(key, logged);
    KeyUp(key);
  }
  void ShiftClick(const Pixel& p, int button = 1) {
    MoveTo(p);
    KeyDown("shift", "42.00");
    Press(button);
    Release(button);
    KeyUp("shift");
  }
  // The last line of the peer's since `from` that starts with the text.
  std::string Since(size_t from, const std::string& head) const {
    std::string found;
    for (size_t i = from; i < peer.Lines().size(); ++i) {
      if (peer.Lines()[i].rfind(head, 0) == 0) found = peer.Lines()[i];
    }
    return found;
  }
  // The selection's properties after what the callable does with the mouse or the keys.
  template <typename Action>
  std::string PropertiesAfter(Action action) {
    const size_t from = peer.Lines().size();
    action();
    return Since(from, "entityproperties: ");
  }

  std::vector<uint8_t> Shot() {
    std::vector<uint8_t> rgb = screen.Screenshot();
    EXPECT_FALSE(rgb.empty()) << "no screenshot";
    return rgb;
  }
  // 0xRRGGBB at a window pixel (0 without a screenshot).
  uint32_t At(const std::vector<uint8_t>& rgb, const Pixel& p) const {
    if (rgb.empty()) return 0;
    return screen.PixelOf(rgb, left + static_cast<int>(std::lround(p.x)), top + static_cast<int>(std::lround(p.y)));
  }
  static bool IsOrange(uint32_t c) { return IsOrangePixel(c); }
  static bool IsGreen(uint32_t c) { return (c >> 8 & 0xFF) > 180 && (c >> 16 & 0xFF) < 180 && (c & 0xFF) < 180; }
  // How many pixels of the box (window pixels) the test takes for the colour.
  template <typename Test>
  int Count(const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y < y1 && !rgb.empty(); ++y) {
      for (int x = x0; x < x1; ++x) n += test(screen.PixelOf(rgb, left + x, top + y)) ? 1 : 0;
    }
    return n;
  }

  // A round patch of grass, 8 units across, of the foliage control "patch".
  void SpawnPatch(int blades = 300) {
    for (const std::string& line : {std::string("SpawnEntity patch FOLIAGECONTROL"), std::string("patch/sp Shape 1"),
                                   std::string("patch/sp ShapeParam0 8"), "patch/sp Count " + std::to_string(blades),
                                   std::string("patch/sp Position 14 -9 0")}) {
      Answer("*/GameWorld/" + line);
    }
    Answer("*/Editor/RebuildFoliage");
  }
  // The grass pixels within 40 pixels of the window point of a world point.
  int Grass(const std::vector<uint8_t>& rgb, const Point& at) const {
    const Pixel p = OnWindow(at);
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    return Count(rgb, x - 40, y - 40, x + 40, y + 40, [](uint32_t c) {
      const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      // Lit by the lamp's light alone, the blades are green but can be very dark; the grid's
      // lines are blue and the rest black.
      return g >= 3 && g > r && g > b + 1;
    });
  }
};

TEST_F(EditorMouseEndToEnd, ClicksChooseTheSelectionShiftTogglesAndKeysClearOrDeleteIt) {
  Answer("*/Editor/FunctionMode fm_select");
  const auto starts = [](const std::string& line, const std::string& head) { return line.rfind(head, 0) == 0; };
  const std::string gate = "entityproperties: gate\\r\\nWAYPOINT\\r\\n";
  const std::string post = "entityproperties: post\\r\\nWAYPOINT\\r\\n";

  std::string props = PropertiesAfter([&] { Click(OnWindow(kGate)); });
  EXPECT_TRUE(starts(props, gate)) << props;
  EXPECT_EQ(props.find("***"), std::string::npos) << props;
  // Shift adds: the clicked one is primary, the other follows it.
  props = PropertiesAfter([&] { ShiftClick(OnWindow(kPost)); });
  EXPECT_TRUE(starts(props, post)) << props;
  EXPECT_NE(props.find("***\\r\\ngate\\r\\nWAYPOINT\\r\\n"), std::string::npos) << props;
  // Shift on a selected one takes it out; the last by name of those left is primary.
  props = PropertiesAfter([&] { ShiftClick(OnWindow(kPost)); });
  EXPECT_TRUE(starts(props, gate)) << props;
  EXPECT_EQ(props.find("***"), std::string::npos) << props;
  // The right button with Shift changes nothing.
  EXPECT_EQ(PropertiesAfter([&] { ShiftClick(OnWindow(kPost), 3); }), props);
  // Without Shift a click makes the clicked one the only selection.
  props = PropertiesAfter([&] { Click(OnWindow(kPost)); });
  EXPECT_TRUE(starts(props, post)) << props;
  EXPECT_EQ(props.find("***"), std::string::npos) << props;

  // Backspace empties the selection: the world's properties come.
  props = PropertiesAfter([&] { Key("BackSpace", "14.00"); });
  EXPECT_TRUE(starts(props, "entityproperties: GameWorld\\r\\nGAMEWORLD\\r\\n")) << props;

  // Delete takes the selected entities out of the world and the tree.
  Click(OnWindow(kPost));
  size_t from = peer.Lines().size();
  Key("Delete", "211.00");
  const std::string tree = Since(from, "treedata: ");
  EXPECT_EQ(tree.find("\\npost\\r"), std::string::npos) << tree;
  EXPECT_NE(tree.find("\\ngate\\r"), std::string::npos) << tree;
  EXPECT_TRUE(starts(Line(Answer("*/Editor/SelectEntity post"), "entityproperties: "),
                     "entityproperties: GameWorld\\r\\n"));

  // With EnableKeys 0 the editor takes no key: nothing is logged and nothing deleted.
  Click(OnWindow(kGate));
  Answer("*/Editor/sp EnableKeys 0");
  from = peer.Lines().size();
  OnScreen("xdotool keydown Delete");
  for (int i = 0; i < 3; ++i) Settle();
  OnScreen("xdotool keyup Delete");
  Settle();
  EXPECT_LT(peer.IndexOf("consoleoutput: 211.00", static_cast<int>(from)), 0) << peer.Text();
  EXPECT_TRUE(starts(Line(Answer("*/Editor/SendSelectInfo"), "entityproperties: "), gate));
}

TEST_F(EditorMouseEndToEnd, DragsMoveTheEntityToThePointerLiftItAndTurnIt) {
  Answer("*/Editor/FunctionMode fm_move");
  // A left drag puts it on the plane under the release point.
  const Pixel release = {700, 200};
  std::string props = PropertiesAfter([&] { Drag(OnWindow(kGate), release, 1); });
  Point moved{};
  ASSERT_TRUE(ReadVector(props, "Position", moved)) << props;
  EXPECT_NEAR(moved.z, 0.0, 1e-3);
  const Pixel seen = OnWindow(moved);
  EXPECT_NEAR(seen.x, release.x, 1.0) << props;
  EXPECT_NEAR(seen.y, release.y, 1.0) << props;

  // The middle button lifts it along z by a tenth of the pointer's travel in interface units:
  // 50 pixels down are 100 units.
  const Pixel from = OnWindow(moved);
  props = PropertiesAfter([&] { Drag(from, {from.x, from.y + 50}, 2); });
  Point lifted{};
  ASSERT_TRUE(ReadVector(props, "Position", lifted)) << props;
  EXPECT_NEAR(lifted.x, moved.x, 1e-3);
  EXPECT_NEAR(lifted.y, moved.y, 1e-3);
  EXPECT_NEAR(lifted.z, moved.z + 10.0, 1e-3) << props;

  // In fm_rotate a left drag turns it towards the pointer on its plane.
  Answer("*/Editor/FunctionMode fm_rotate");
  const Pixel post = OnWindow(kPost);
  props = PropertiesAfter([&] { Drag(post, {post.x + 60, post.y + 60}, 1); });
  EXPECT_EQ(props.rfind("entityproperties: post\\r\\n", 0), 0u) << props;
  Point direction{};
  ASSERT_TRUE(ReadVector(props, "Direction", direction)) << props;
  EXPECT_NEAR(direction.x, std::sqrt(0.5), 0.02) << props;
  EXPECT_NEAR(direction.y, -std::sqrt(0.5), 0.02) << props;
  EXPECT_NEAR(direction.z, 0.0, 1e-3) << props;
  Point still{};
  ASSERT_TRUE(ReadVector(props, "Position", still));
  EXPECT_NEAR(still.x, kPost.x, 1e-3);
  EXPECT_NEAR(still.y, kPost.y, 1e-3);
}

TEST_F(EditorMouseEndToEnd, ACreateClickSpawnsUnderThePointerAndARightPressConnects) {
  Answer("*/Editor/SetCreateParams WAYPOINT made");
  Answer("*/Editor/FunctionMode fm_create");
  const Pixel spot = {720, 470};
  size_t from = peer.Lines().size();
  Click(spot);
  EXPECT_NE(Since(from, "treedata: ").find("\\nmade\\r"), std::string::npos) << peer.Text();
  const std::string props = Since(from, "entityproperties: ");
  ASSERT_EQ(props.rfind("entityproperties: made\\r\\nWAYPOINT\\r\\n", 0), 0u) << props;
  Point made{};
  ASSERT_TRUE(ReadVector(props, "Position", made)) << props;
  const Point expected = OnPlane(spot);
  EXPECT_NEAR(made.x, expected.x, 0.1) << props;
  EXPECT_NEAR(made.y, expected.y, 0.1) << props;

  // The primary entity connects to the one the right button presses.
  Answer("*/Editor/FunctionMode fm_connect");
  Click(OnWindow(kGate));
  Click(OnWindow(kPost), 3);
  Answer("*/SaveWorld edited");
  const std::string saved = Read("Worlds/edited.zsc");
  EXPECT_NE(saved.find("SpawnEntity \"made\" \"WAYPOINT\"\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("> \"gate\"\r\n\tConnectTo \"post\"\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("ConnectTo \"gate\""), std::string::npos) << saved;
}

// The mean x of the orange pixels of a band of rows (window pixels), or -1 without any.
double OrangeCentre(const XvfbServer& screen, const std::vector<uint8_t>& rgb, int left, int top, int y0, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1 && !rgb.empty(); ++y) {
    for (int x = 0; x < 960; ++x) {
      if (IsOrangePixel(screen.PixelOf(rgb, left + x, top + y))) {
        sum += x;
        ++n;
      }
    }
  }
  return n ? sum / n : -1.0;
}

TEST_F(EditorMouseEndToEnd, MarkersStandWhereTheScreenPointRuleSaysAndTheCameraFlies) {
  Answer("*/Editor/FunctionMode fm_camera");
  const Pixel corner = {20, 20};
  MoveTo(corner);
  std::vector<uint8_t> rgb = Shot();
  EXPECT_TRUE(IsOrange(At(rgb, ArrowOf(kGate)))) << std::hex << At(rgb, ArrowOf(kGate));
  EXPECT_TRUE(IsOrange(At(rgb, ArrowOf(kPost)))) << std::hex << At(rgb, ArrowOf(kPost));
  EXPECT_FALSE(IsOrange(At(rgb, ArrowOf(kGate, 0.35, 40.0))));

  // A wheel step up moves the camera ten units along its view, to 40 from the plane.
  OnScreen("xdotool click 4");
  Settle();
  rgb = Shot();
  EXPECT_TRUE(IsOrange(At(rgb, ArrowOf(kGate, 0.35, 40.0)))) << std::hex << At(rgb, ArrowOf(kGate, 0.35, 40.0));
  EXPECT_FALSE(IsOrange(At(rgb, ArrowOf(kGate))));
  // The picking ray looks through the moved camera.
  std::string props = PropertiesAfter([&] { Click(OnWindow(kGate, 40.0)); });
  EXPECT_EQ(props.rfind("entityproperties: gate\\r\\n", 0), 0u) << props;

  // Holding the left button on nothing flies the camera the way the pointer went from the press:
  // to the right, so the world slides left on the screen, and no higher or lower.
  MoveTo(corner);
  const int band = static_cast<int>(ArrowOf(kGate, 0.35, 40.0).y);
  const double before = OrangeCentre(screen, Shot(), left, top, band - 3, band + 3);
  const Pixel empty = {480, 560};
  MoveTo(empty);
  Press(1);
  MoveTo({empty.x + 10, empty.y});
  // Its speed grows with the pointer's distance from the press; held until the arrow has moved.
  double after = before;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (after > before - 20.0 && after > 0.0 && std::chrono::steady_clock::now() < end) {
    Settle();
    after = OrangeCentre(screen, Shot(), left, top, band - 3, band + 3);
  }
  Release(1);
  EXPECT_GT(before, 0.0);
  EXPECT_GT(after, 0.0) << "the gate's arrow left its row";
  EXPECT_LT(after, before - 5.0) << before << " -> " << after;
}

TEST_F(EditorMouseEndToEnd, ViewFlagsHideTheMarkersAndLabelsTheyName) {
  MoveTo({20, 20});
  const Pixel gate = ArrowOf(kGate), lamp = ArrowOf(kLamp, 0.7);
  // The gate's label is written under its marker in the marker's colour.
  const Pixel under = OnWindow({kGate.x, kGate.y - 2.6, 0});
  const auto label = [&](const std::vector<uint8_t>& rgb) {
    return Count(rgb, static_cast<int>(under.x) - 70, static_cast<int>(under.y) - 12, static_cast<int>(under.x) + 70,
                 static_cast<int>(under.y) + 12, [](uint32_t c) { return (c >> 16 & 0xFF) > 80 && (c & 0xFF) < 40; });
  };
  std::vector<uint8_t> rgb = Shot();
  EXPECT_TRUE(IsOrange(At(rgb, gate)));
  EXPECT_TRUE(IsGreen(At(rgb, lamp))) << std::hex << At(rgb, lamp);
  EXPECT_GT(label(rgb), 20);

  Answer("*/Editor/sp View_EntityNames 0");
  Settle();
  rgb = Shot();
  EXPECT_TRUE(IsOrange(At(rgb, gate)));
  EXPECT_EQ(label(rgb), 0);

  // Way points are nulls: their markers go, the light's stays.
  Answer("*/Editor/sp View_EntityNames 1");
  Answer("*/Editor/sp View_Nulls 0");
  Settle();
  rgb = Shot();
  EXPECT_FALSE(IsOrange(At(rgb, gate)));
  EXPECT_EQ(label(rgb), 0);
  EXPECT_TRUE(IsGreen(At(rgb, lamp)));

  Answer("*/Editor/sp View_Nulls 1");
  Answer("*/Editor/sp View_Entities 0");
  Settle();
  rgb = Shot();
  EXPECT_FALSE(IsOrange(At(rgb, gate)));
  EXPECT_FALSE(IsGreen(At(rgb, lamp)));
  // Hidden markers cannot be picked.
  Answer("*/Editor/FunctionMode fm_select");
  std::string props = PropertiesAfter([&] { Click(OnWindow(kGate)); });
  EXPECT_EQ(props.rfind("entityproperties: GameWorld\\r\\n", 0), 0u) << props.substr(0, 60);
}

// The grass blades are faces: in wireframe only their edges are drawn. The editor's markers stay
// solid.
TEST_F(EditorMouseEndToEnd, WireframeOpensTheFacesAndLeavesTheMarkersSolid) {
  SpawnPatch(100);
  // The blades stay until the next rebuild; the control's marker would cover them.
  Answer("*/GameWorld/DespawnEntity patch");
  MoveTo({20, 20});
  std::vector<uint8_t> rgb = Shot();
  const int solid = Grass(rgb, kPatch);
  EXPECT_GT(solid, 1000);
  EXPECT_TRUE(IsOrange(At(rgb, ArrowOf(kGate))));
  // In wireframe the grid shows between the blades' edges.
  Answer("*/Editor/sp View_Wireframe 1");
  int open = solid;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (open >= solid * 2 / 3 && std::chrono::steady_clock::now() < end) {
    Settle();
    rgb = Shot();
    open = Grass(rgb, kPatch);
  }
  EXPECT_LT(open, solid * 2 / 3) << solid;
  EXPECT_TRUE(IsOrange(At(rgb, ArrowOf(kGate))));
  EXPECT_TRUE(IsGreen(At(rgb, ArrowOf(kLamp, 0.7))));
}

TEST_F(EditorMouseEndToEnd, RebuildFoliagePutsTheGrassWhereItsControlWasMoved) {
  Answer("*/Editor/sp View_Entities 0");
  SpawnPatch();
  MoveTo({20, 20});
  const Point first = kPatch, second = {14, 9, 0};
  std::vector<uint8_t> rgb = Shot();
  EXPECT_GT(Grass(rgb, first), 100);
  EXPECT_EQ(Grass(rgb, second), 0);

  Answer("*/Editor/SelectEntity patch");
  Answer("*/Editor/sep Position 14 9 0");
  Answer("*/Editor/RebuildFoliage");
  Settle();
  rgb = Shot();
  EXPECT_EQ(Grass(rgb, first), 0);
  EXPECT_GT(Grass(rgb, second), 100);
}

}  // namespace
