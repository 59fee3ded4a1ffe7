// The editor's input: picking with its ray, clicks and Shift, drags in the function modes,
// creation, connection, the keys and the camera.
#include <cmath>
#include <string>
#include <vector>

#include "game/entities/ceCamera.h"
#include "tests/game/editor/EditorTestSupport.h"

namespace {

using editortest::EditorEnv;

// Drives the editor with raw pointer, button, wheel and key events, then reads back the selection,
// the drag state, body transforms, connections and the texts sent out. Apart from two direct calls
// into the editor, input goes through the environment's event helper, while commands set modes and
// flags. The pointer is aimed first, because a press or release acts on what lies under it, and
// frames are run where a result depends on an update. Shift persists between events until its
// release, so the order of key and button events decides what a click does to the selection.
constexpr int32_t kDown = cInterfaceObject::kEventMouseDown;
constexpr int32_t kUp = cInterfaceObject::kEventMouseUp;
constexpr int32_t kKeyDown = cInterfaceObject::kEventKeyDown;
constexpr int32_t kKeyUp = cInterfaceObject::kEventKeyUp;

// B at (0, 0, 100), C at (30, 0, 100), D at (-30, 0, 100): three waypoints in front of the eye.
class EditScene : public EditorEnv {
 public:
  // The waypoints share one depth and stand 30 units apart in x, so aiming at one does not aim at
  // its neighbour. They are spawned before edit mode goes on, which then builds an object for
  // each, and two frames pass before a test sends its first input.
  explicit EditScene(const char* mode = "fm_select") {
    for (const char* n : {"B", "C", "D"}) bodies.push_back(world->SpawnEntity(n, "WAYPOINT"));
    bodies[1]->SetPositionXYZ(30.0f, 0.0f, 100.0f);
    bodies[0]->SetPositionXYZ(0.0f, 0.0f, 100.0f);
    bodies[2]->SetPositionXYZ(-30.0f, 0.0f, 100.0f);
    Run("*/Editor/EditMode 1");
    Run(std::string("*/Editor/FunctionMode ") + mode);
    Frames(2);
  }
  cBody* Body(const char* n) const { return world->FindBody(n); }
  // Press and release over the body's position.
  void Click(const char* n, int32_t button = 0) {
    // Aiming comes first, and no movement is sent between the two button events, so the pointer
    // travel is zero and the release counts as a click, never as a drag. Button 0 is left, 1
    // middle and 2 right. Shift is left as the caller set it.
    MoveTo(Body(n)->GetWorldPosition());
    Event(kDown, static_cast<float>(button));
    Event(kUp, static_cast<float>(button));
  }
  void Shift(bool down) { Event(down ? kKeyDown : kKeyUp, 42.0f); }
  // Gives the name of the editor object, such as "EO_B" for the body B, and the word "null" when
  // there is no primary, so a test can compare it without checking a pointer first.
  std::string Primary() const { return editor->GetPrimary() ? editor->GetPrimary()->name.CStr() : "null"; }
  std::vector<cBody*> bodies;
};

TEST(cEditorInputTest, TheRayPicksTheObjectUnderThePointerAndItsLookShowsIt) {
  EditScene env;
  env.MoveTo(env.Body("C")->GetWorldPosition());
  // Aiming alone leaves C's object in state 1, the state a new object starts in. The hover look
  // only appears with the frame that follows.
  EXPECT_EQ(env.ObjectOf(env.Body("C"))->GetDisplayState(), 1);
  env.Frame();
  EXPECT_EQ(env.ObjectOf(env.Body("C"))->GetDisplayState(), cEditorObject::kHovered);
  EXPECT_EQ(env.ObjectOf(env.Body("B"))->GetDisplayState(), cEditorObject::kIdle);
}

TEST(cEditorInputTest, ClicksSelectAndShiftTogglesAsATable) {
  // One click with the state expected after it. The steps of a case run in the same scene and
  // build on each other; each case starts with a new one.
  struct Step {
    const char* body;
    bool shift;
    int32_t button;
    const char* selection;  // names joined by ","
    const char* primary;
  };
  // In the third case the Shift-clicks on B, D and C each make the clicked object primary, while
  // the selection lists in name order. Shift-clicking C again removes it, and of the remaining B
  // and D the last name, EO_D, takes over. The final step uses the middle button, which deselects
  // D just as the left one does.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a click selects only the object", {{"B", false, 0, "EO_B", "EO_B"}, {"C", false, 0, "EO_C", "EO_C"}}},
      {"Shift adds", {{"B", false, 0, "EO_B", "EO_B"}, {"C", true, 0, "EO_B,EO_C", "EO_C"}}},
      {"a Shift-click deselects, the last-sorting becomes primary",
       {{"B", true, 0, "EO_B", "EO_B"}, {"D", true, 0, "EO_B,EO_D", "EO_D"}, {"C", true, 0, "EO_B,EO_C,EO_D", "EO_C"},
        {"C", true, 0, "EO_B,EO_D", "EO_D"}, {"D", true, 1, "EO_B", "EO_B"}}},
      {"a Shift right click changes nothing", {{"B", false, 0, "EO_B", "EO_B"}, {"C", true, 2, "EO_B", "EO_B"}}},
      {"a right click without Shift selects", {{"C", false, 2, "EO_C", "EO_C"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditScene env;
    for (const Step& s : c.steps) {
      env.Shift(s.shift);
      // Emptied right before the click, so the exact comparison of names below covers one press
      // and release and fails on an extra or repeated message.
      env.ClearOutbox();
      env.Click(s.body, s.button);
      std::string joined;
      for (const std::string& n : env.Selection()) joined += (joined.empty() ? "" : ",") + n;
      EXPECT_EQ(joined, s.selection) << s.body;
      EXPECT_EQ(env.Primary(), s.primary) << s.body;
      // Every release in a mode sends the selection's properties.
      EXPECT_EQ(env.Names(), (std::vector<std::string>{"materiallist", "entityproperties"}));
    }
  }
}

TEST(cEditorInputTest, APressAndReleaseWithinTenUnitsIsAClickFurtherIsADrag) {
  const struct {
    float travel;
    // The limit itself still belongs to the click: a travel of 10 does not drag, 10.01 does.
    bool drag;
  } cases[] = {{10.0f, false}, {10.01f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.travel);
    EditScene env("fm_move");
    const cVector3 start = EditorEnv::PointerFor(env.Body("B")->GetWorldPosition());
    env.MoveTo(env.Body("B")->GetWorldPosition());
    env.Event(kDown, 1.0f);
    // Sent as a raw pointer position, changed in y only, so the distance from the press is exactly
    // the travel of the case.
    env.Event(cInterfaceObject::kEventMouseMove, start.x, start.y + c.travel);
    env.Frame();
    EXPECT_EQ(env.editor->IsDragging(), c.drag);
    env.Event(kUp, 1.0f);
    // The ray has not moved off B: within the distance the release clicks it, past it the drag
    // has selected it.
    EXPECT_EQ(env.Primary(), "EO_B");
    EXPECT_FALSE(env.editor->IsDragging());
  }
}

TEST(cEditorInputTest, MiddleDragsMoveAlongZAndTurnTheDirectionsZ) {
  {
    EditScene env("fm_move");
    const cVector3 start = EditorEnv::PointerFor(env.Body("B")->GetWorldPosition());
    env.MoveTo(env.Body("B")->GetWorldPosition());
    env.Event(kDown, 1.0f);
    // The 50 units of y travel take z from 100 to 105, which is 0.1 per unit over the whole
    // distance from the press. The 7 units of x travel are there to show that sideways movement
    // has no effect in a middle drag.
    env.Event(cInterfaceObject::kEventMouseMove, start.x + 7.0f, start.y + 50.0f);
    env.Frame();
    const cVector3 p = env.Body("B")->GetPosition();
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 105.0f);
  }
  {
    EditScene env("fm_rotate");
    const cVector3 start = EditorEnv::PointerFor(env.Body("B")->GetWorldPosition());
    env.MoveTo(env.Body("B")->GetWorldPosition());
    env.Event(kDown, 1.0f);
    env.Event(cInterfaceObject::kEventMouseMove, start.x, start.y - 40.0f);
    env.Frame();
    // (0, 1, 0) with z - 40 x 0.005, as a unit direction.
    const cVector3 d = env.Body("B")->GetDirection();
    // The unnormalised direction is (0, 1, -0.2), whose length is the root of 1.04, about 1.0198.
    // The expected y is then about 0.981 and z about -0.196.
    const float n = std::sqrt(1.0f + 0.04f);
    EXPECT_NEAR(d.x, 0.0f, 1e-6);
    EXPECT_NEAR(d.y, 1.0f / n, 1e-6);
    EXPECT_NEAR(d.z, -0.2f / n, 1e-6);
  }
}

TEST(cEditorInputTest, ALeftDragMovesTheSelectionAcrossTheSupportGrid) {
  EditScene env("fm_move");
  // Shift stays down from the click on C through the press on B, and is let go only once the drag
  // has its starting press. Both objects are still selected at the end, so releasing the key in
  // the middle of a drag does not drop either.
  env.Shift(true);
  env.Click("C");
  // The grid is put at the depth of the waypoints, so the pointer position computed for the target
  // leads back to that same point on the grid and the body keeps its z of 100.
  env.PutSupportGridAt(100.0f);
  env.MoveTo(env.Body("B")->GetWorldPosition());
  env.Event(kDown, 0.0f);
  env.Shift(false);
  const cVector3 target(-12.0f, 20.0f, 100.0f);
  const cVector3 pointer = EditorEnv::PointerFor(target);
  env.Event(cInterfaceObject::kEventMouseMove, pointer.x, pointer.y);
  env.Frames(4);
  env.Event(kUp, 0.0f);
  const cVector3 b = env.Body("B")->GetPosition();
  EXPECT_NEAR(b.x, target.x, 0.05);
  EXPECT_NEAR(b.y, target.y, 0.05);
  EXPECT_NEAR(b.z, 100.0f, 1e-3);
  // C moved with it, by the same offset.
  const cVector3 c = env.Body("C")->GetPosition();
  // C started 30 to the right of B, so with B at about (-12, 20) it has to end near (18, 20). The
  // comparison is against B's actual position, which keeps the pointer's rounding out of it.
  EXPECT_NEAR(c.x - b.x, 30.0f, 1e-3);
  EXPECT_NEAR(c.y - b.y, 0.0f, 1e-3);
  EXPECT_EQ(env.Selection(), (std::vector<std::string>{"EO_B", "EO_C"}));
}

TEST(cEditorInputTest, CreateClicksSpawnAtTheGridAndCamerasGetNoObject) {
  const struct {
    const char* className;
    bool shift;
    bool object;
    int32_t selected;
  } cases[] = {{"WAYPOINT", false, true, 0}, {"WAYPOINT", true, true, 1}, {"CAMERA", false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className) + (c.shift ? " with Shift" : ""));
    EditScene env("fm_create");
    env.Run(std::string("*/Editor/SetCreateParams ") + c.className + " New");
    env.PutSupportGridAt(200.0f);
    env.Shift(c.shift);
    const cVector3 spot(40.0f, -20.0f, 200.0f);
    env.MoveTo(spot);
    env.ClearOutbox();
    // The press alone creates the entity; no release is sent before the checks.
    env.Event(kDown, 0.0f);
    cBody* made = env.world->FindBody("New");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), cString(c.className));
    EXPECT_NEAR(made->GetPosition().x, spot.x, 0.05);
    EXPECT_NEAR(made->GetPosition().y, spot.y, 0.05);
    EXPECT_EQ(env.ObjectOf(made) != nullptr, c.object);
    EXPECT_EQ(env.editor->GetSelectionCount(), c.selected);
    // The new object becomes primary even without Shift, when the selection count stays 0; Shift
    // adds it to the selection as well. For the camera both sides are null, since it has no
    // object.
    EXPECT_EQ(env.editor->GetPrimary(), env.ObjectOf(made));
    if (c.object) {
      EXPECT_EQ(env.Names(), (std::vector<std::string>{"treedata", "materiallist", "entityproperties"}));
      // A reverse search limited to position 0 can only match at the start, so this checks the
      // beginning of the block and leaves the properties after it open.
      EXPECT_EQ(env.Last("entityproperties").rfind("New\r\nWAYPOINT\r\n", 0), 0u);
    }
  }
}

TEST(cEditorInputTest, ARightPressInConnectModeConnectsThePrimaryBeforeTheSelectionChanges) {
  EditScene env("fm_connect");
  env.Click("B");
  env.MoveTo(env.Body("C")->GetWorldPosition());
  env.Event(kDown, 2.0f);
  EXPECT_TRUE(env.Body("B")->IsConnectedTo(env.Body("C")));
  EXPECT_FALSE(env.Body("C")->IsConnectedTo(env.Body("B")));
  // Between press and release nothing is selected: the press has dropped B and the release is what
  // selects C. The link from B must therefore be made during the press, before B stops being
  // primary.
  EXPECT_EQ(env.editor->GetSelectionCount(), 0);
  env.Event(kUp, 2.0f);
  EXPECT_EQ(env.Primary(), "EO_C");
  // C is primary by now and has no outgoing connection, so B has to be selected again before its
  // link can be removed.
  env.Run("*/Editor/SelectEntity B");
  env.Run("*/Editor/DisconnectSelected");
  EXPECT_EQ(env.Body("B")->GetConnectionCount(), 0);
}

TEST(cEditorInputTest, KeysDeleteClearAndShiftAsTheFlagsAllow) {
  EditScene env;
  // Shift goes down here and is released only at the end, so the later clicks on C and D add to
  // the selection instead of replacing it.
  env.Shift(true);
  env.Click("B");
  env.Click("C");
  env.ClearOutbox();
  env.log.Clear();
  // Backspace: nothing selected, the world's properties.
  env.Event(kKeyDown, 14.0f);
  EXPECT_EQ(env.editor->GetSelectionCount(), 0);
  EXPECT_EQ(env.Last("entityproperties").rfind("GameWorld\r\n", 0), 0u);
  // A handled key press writes its code to the log with two decimals. The check for "211.00"
  // further down uses this to show that a disabled key is not handled.
  EXPECT_EQ(env.log.Count("14.00"), 1);

  // Delete spares grids and the ray (and would the camera), takes the rest. (The grids' own
  // objects stay unpickable: the support grid follows the selection onto C.)
  env.Run("*/Editor/SelectEntity MainGrid");
  env.Click("C");
  env.Click("D");
  ASSERT_EQ(env.Selection(), (std::vector<std::string>{"EO_C", "EO_D", "EO_MainGrid"}));
  // Kept to compare after the deletion: the same pointer shows that the grid was spared, not
  // removed and made again.
  cBody* grid = env.editor->GetMainGrid();
  env.Event(kKeyDown, 211.0f);
  EXPECT_EQ(env.world->FindBody("D"), nullptr);
  EXPECT_EQ(env.world->FindBody("C"), nullptr);
  EXPECT_EQ(env.world->FindBody("MainGrid"), grid);
  EXPECT_EQ(env.Last("treedata"), "B\r\nMainGrid\r\nSupportGrid\r\n");
  EXPECT_EQ(env.editor->GetPrimary(), nullptr);

  // EnableKeys 0: presses do nothing, a Shift release still counts.
  env.Run("*/Editor/sp EnableKeys 0");
  env.log.Clear();
  env.Event(kKeyDown, 42.0f);
  env.Event(kKeyDown, 211.0f);
  // Still true from the press at the start of the test; switching the keys off does not reset a
  // held Shift.
  EXPECT_TRUE(env.editor->IsShiftDown());
  EXPECT_EQ(env.log.Count("211.00"), 0);
  EXPECT_NE(env.world->FindBody("B"), nullptr);
  env.Shift(false);
  EXPECT_FALSE(env.editor->IsShiftDown());
}

TEST(cEditorInputTest, DeletingAnEntityWithItsSelectedChildReadsNothingFreed) {
  EditorEnv env;
  env.MakeScene();
  // Without this flag the child B|A has no object of its own and could not be selected next to its
  // parent.
  env.Run("*/Editor/sp View_SubObjects 1");
  env.Run("*/Editor/EditMode 1");
  env.Run("*/Editor/SelectEntity B|A");
  env.editor->OnEvent(nullptr, kKeyDown, 0, 42.0f, 0.0f, nullptr);
  // B added by Shift-clicking its object: B and B|A selected, the inner one sorting after.
  env.Frames(2);
  env.MoveTo(env.b->GetWorldPosition());
  env.Event(kDown, 0.0f);
  env.Run("*/Editor/FunctionMode fm_select");
  env.Event(kDown, 0.0f);
  env.Event(kUp, 0.0f);
  ASSERT_EQ(env.editor->GetSelectionCount(), 2);
  // B takes its child along when it is deleted, while the child's object is itself part of the
  // selection. The deletion must not go back to an object that has already gone with its parent.
  env.Event(kKeyDown, 211.0f);
  EXPECT_EQ(env.world->FindBody("B"), nullptr);
  // The next frame's press finds no freed object under the ray.
  env.Event(kDown, 0.0f);
  EXPECT_EQ(env.editor->GetPressed(), nullptr);
  env.Frames(2);
  EXPECT_EQ(env.Last("treedata"), "MainGrid\r\nSupportGrid\r\n");
}

TEST(cEditorInputTest, TheWheelAndHeldButtonsFlyTheCamera) {
  EditScene env("fm_camera");
  auto* camera = static_cast<ceCamera*>(env.world->SpawnEntity("Camera", "CAMERA"));
  env.world->SetCamera(camera);
  camera->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  // A wheel value of 120 moves the camera 10 units along z, and the opposite value brings it back
  // to where it was.
  env.Event(cInterfaceObject::kEventMouseWheel, 120.0f);
  EXPECT_NEAR(camera->GetPosition().z, 10.0f, 1e-5);
  env.Event(cInterfaceObject::kEventMouseWheel, -120.0f);
  EXPECT_NEAR(camera->GetPosition().z, 0.0f, 1e-5);
  // Right button: the angles follow the pointer's travel from the press.
  env.Event(cInterfaceObject::kEventMouseMove, 100.0f, 100.0f);
  env.Event(kDown, 2.0f);
  env.Event(cInterfaceObject::kEventMouseMove, 150.0f, 120.0f);
  // Read after the move event, so the difference measures only the update below, which is called
  // directly to fix the time step at half a second.
  const cVector3 before = camera->GetAngles();
  env.editor->Update(0.5f);
  // The axes cross over: the 20 units of y travel lower the x angle by 0.02, and the 50 units of x
  // travel lower the y angle by 0.05.
  EXPECT_NEAR(camera->GetAngles().x, before.x - 20.0f * 0.5f * 0.002f, 1e-6);
  EXPECT_NEAR(camera->GetAngles().y, before.y - 50.0f * 0.5f * 0.002f, 1e-6);
  // In fm_select the wheel does nothing.
  env.Run("*/Editor/FunctionMode fm_select");
  env.Event(cInterfaceObject::kEventMouseWheel, 120.0f);
  EXPECT_NEAR(camera->GetPosition().z, 0.0f, 1e-5);
}

}  // namespace
