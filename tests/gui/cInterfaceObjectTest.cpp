// The widget base: tweens, hit tests, dragging, events and the widget properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/cInterface.h"
#include "gui/cInterfaceObject.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::Box;
using guitest::EventLog;
using guitest::GuiEnv;

TEST(InterfaceObjectTween, PositionsFollowTheModeAtEachStep) {
  GuiEnv env;
  // At mid-time ease-out has covered 1 - 0.5 * 0.5 = 0.75 of the way, giving (75, 150). The arc
  // follows the linear path but takes 600 off y there: 100 - 600 = -500.
  struct Case {
    const char* what;
    int32_t mode;
    float time, delay;
    // The seconds passed to Update one after the other; an empty list checks the state right after
    // MoveTo.
    std::vector<float> steps;
    float x, y;     // after the steps
    // Stays true when the elapsed time only equals the duration: the widget is already on its
    // target, but the move ends in the update after that.
    bool moving;    // still moving afterwards
    float left;     // seconds of the move still to go
  };
  // From (0, 0) towards (100, 200).
  const Case cases[] = {
      {"ease-out at mid-time", cInterfaceObject::kTweenEaseOut, 1.0f, 0.0f, {0.5f}, 75, 150, true, 0.5f},
      {"linear at mid-time", cInterfaceObject::kTweenLinear, 1.0f, 0.0f, {0.5f}, 50, 100, true, 0.5f},
      {"the arc rises 600 units above the straight path at mid-time", cInterfaceObject::kTweenArc,
       1.0f, 0.0f, {0.5f}, 50, -500, true, 0.5f},
      {"another mode leaves the position until the end", 7, 1.0f, 0.0f, {0.5f}, 0, 0, true, 0.5f},
      {"elapsed equal to the duration is drawn at the target and ends in the next update",
       cInterfaceObject::kTweenEaseOut, 1.0f, 0.0f, {0.5f, 0.5f}, 100, 200, true, 0.0f},
      {"past the duration the move has ended on its target", cInterfaceObject::kTweenArc, 1.0f,
       0.0f, {0.5f, 0.5f, 0.01f}, 100, 200, false, 0.0f},
      {"a delay holds the move; the step it runs out in does not move it",
       cInterfaceObject::kTweenLinear, 1.0f, 0.25f, {0.5f, 0.5f}, 50, 100, true, 0.5f},
      {"time 0 with a delay never moves", cInterfaceObject::kTweenLinear, 0.0f, 0.5f,
       {0.25f, 0.5f, 1.0f}, 0, 0, false, 0.0f},
      {"time 0 without a delay moves at once", cInterfaceObject::kTweenLinear, 0.0f, 0.0f, {}, 100,
       200, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cInterfaceObject w;
    w.MoveTo(false, c.time, c.delay, 100, 200, c.mode);
    // With a delay of 0.25 the first step of 0.5 uses up the delay and its remaining 0.25 is
    // dropped, so the second step lands at mid-time and not at 0.75.
    for (float dt : c.steps) w.Update(dt, dt);
    EXPECT_FLOAT_EQ(w.GetX(), c.x);
    EXPECT_FLOAT_EQ(w.GetY(), c.y);
    EXPECT_EQ(w.IsMoving(), c.moving);
    EXPECT_FLOAT_EQ(w.GetMoveTimeLeft(), c.left);
  }
}

TEST(InterfaceObjectTween, HideAtEndHidesWhenTheMoveEndsAndResizesTakeTheArcOffTheHeight) {
  GuiEnv env;
  cInterfaceObject w;
  w.SetHidden(false);
  // The first argument is hideAtEnd; the widget stays visible during the move.
  w.MoveTo(true, 0.5f, 0.0f, 10, 10, cInterfaceObject::kTweenLinear);
  w.Update(0.25f, 0.25f);
  EXPECT_FALSE(w.IsHidden());
  // 0.75 seconds in total passes the 0.5 of the move, so it ends here and hides the widget.
  w.Update(0.5f, 0.5f);
  EXPECT_TRUE(w.IsHidden());
  // A move without hideAtEnd shows the widget at once.
  w.MoveTo(false, 1.0f, 0.0f, 0, 0, cInterfaceObject::kTweenLinear);
  EXPECT_FALSE(w.IsHidden());

  cInterfaceObject r;
  r.SetSize(100, 100);
  // Half way through the two seconds the width is 200 and the height 100 - 600 = -500. The
  // negative height is not held at zero, and the target of 100 is restored when the resize ends.
  r.SizeTo(cInterfaceObject::kTweenArc, 300, 100, 2.0f);
  r.Update(1.0f, 1.0f);
  EXPECT_FLOAT_EQ(r.GetWidth(), 200);
  EXPECT_FLOAT_EQ(r.GetHeight(), -500);
  r.Update(1.5f, 1.5f);
  EXPECT_FLOAT_EQ(r.GetHeight(), 100);
}

TEST(InterfaceObjectHitTest, EdgesCountAndWidgetsThatIgnoreHitsPassThemOn) {
  GuiEnv env;
  EventLog log;
  // A parent that ignores hits at (10, 20) 100 x 50, with a clickable child at (60, 10) 20 x 20.
  Box parent("Parent", 10, 20, 100, 50, &log);
  // Ignoring hits applies to the parent alone; its child is still tested.
  parent.SetIgnoreHits(true);
  Box* child = new Box("Child", 60, 10, 20, 20, &log);
  child->AttachToParent(&parent);
  // Points are in the root's units while the child's position is relative to its parent: 10 + 60
  // and 20 + 10 put its corner at (70, 30), and its size of 20 ends it at (90, 50). Both edges
  // belong to the widget.
  struct Case {
    float x, y;
    cInterfaceObject* expected;
  } cases[] = {
      {70, 30, child},      // the child's top-left corner
      {90, 50, child},      // its bottom-right corner
      {90.01f, 50, nullptr},  // just outside the child: the parent takes no hits
      {10, 20, nullptr},    // inside the parent only
      {111, 30, nullptr},   // outside the parent
  };
  for (const Case& c : cases) EXPECT_EQ(parent.HitTest(c.x, c.y), c.expected) << c.x << ", " << c.y;

  // Now the parent answers for its own area, from (10, 20) to (110, 70) with the edges included.
  parent.SetIgnoreHits(false);
  EXPECT_EQ(parent.HitTest(10, 20), &parent);
  EXPECT_EQ(parent.HitTest(110, 70), &parent);
  EXPECT_EQ(parent.HitTest(9.99f, 20), nullptr);
  // An inactive parent also shuts out its children: (70, 30) hit the child before.
  parent.SetActive(false);
  EXPECT_EQ(parent.HitTest(70, 30), nullptr);
}

TEST(InterfaceObjectDrag, ADraggedWidgetStaysInItsParentAndTheEventCarriesTheStep) {
  GuiEnv env;
  EventLog log;
  Box parent("Parent", 0, 0, 100, 100, &log);
  // The position is held to the parent on the left first and on the right last. A widget 150 wide
  // in a parent of 100 therefore ends at 100 - 150 = -50 and not at 0; one of 20 stops at 80.
  struct Case {
    const char* what;
    float x, width, dx;
    float expectedX;
  } cases[] = {
      {"inside", 10, 20, 5, 15},
      {"past the left edge", 10, 20, -30, 0},
      {"past the right edge", 70, 20, 30, 80},
      {"wider than the parent: the right edge places it at a negative x", 0, 150, 5, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box* w = new Box("W", c.x, 0, c.width, 10, &log);
    w->AttachToParent(&parent);
    w->SetDraggable(true);
    // Drops the lines of the previous case, as the comparison below is with the whole log.
    log.lines.clear();
    w->OnDrag(c.dx, 0);
    EXPECT_FLOAT_EQ(w->GetX(), c.expectedX);
    // The event carries the step that was asked for, not the distance moved: the left-edge case
    // moves by -10 but reports -30.
    EXPECT_EQ(log.lines, std::vector<std::string>{"W drag " + guitest::Num(c.dx) + " 0"});
    delete w;
  }
  // Not draggable: nothing moves and no event goes out.
  Box still("Still", 5, 5, 10, 10, &log);
  log.lines.clear();
  still.OnDrag(10, 10);
  EXPECT_FLOAT_EQ(still.GetX(), 5);
  EXPECT_TRUE(log.lines.empty());
}

TEST(InterfaceObjectEvents, EventsCarryTheUserIdAndGoNowhereWithoutAHandler) {
  GuiEnv env;
  EventLog log;
  Box w("W", 0, 0, 10, 10, &log);
  w.SetUserId(42);
  w.OnClick(1);
  // The wheel value is an unsigned 16-bit number read as signed: 65416 - 65536 = -120.
  w.OnMouseWheel(65416);
  w.OnKeyUp(200);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"W click 1 #42", "W wheel -120 #42", "W keyup 200 #42"}));
  // Without a handler the click is dropped, so the log stays at three lines.
  w.SetHandler(nullptr);
  w.OnClick(0);
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST(InterfaceObjectProperties, PositionAndSizeReadAndWriteWhileNameStillRenames) {
  GuiEnv env;
  cInterfaceObject w;
  w.SetRect(1, 2, 3, 4);
  // Index 0 is x or width and index 1 is y or height.
  EXPECT_FLOAT_EQ(w.GetProperty("IPosition", 1), 2);
  EXPECT_FLOAT_EQ(w.GetProperty("Size", 0), 3);
  // Writing one component leaves the other alone: the height becomes 50 while the width stays 3.
  w.SetProperty("Size", 50, 1);
  EXPECT_FLOAT_EQ(w.GetHeight(), 50);
  EXPECT_FLOAT_EQ(w.GetWidth(), 3);
  EXPECT_TRUE(w.IsDirty());
  // A property of the base object still gets through the widget's own property handling and leaves
  // the position unchanged.
  w.SetStringProperty("Name", "Renamed");
  EXPECT_STREQ(w.GetName().CStr(), "Renamed");
  EXPECT_FLOAT_EQ(w.GetX(), 1);
}

TEST(InterfaceObjectFocus, OneWidgetHoldsTheFocusAtATime) {
  GuiEnv env;
  EventLog log;
  Box* a = new Box("A", 0, 0, 10, 10, &log);
  Box* b = new Box("B", 0, 0, 10, 10, &log);
  env.root->AddObject(a);
  env.root->AddObject(b);
  a->SetFocus(true);
  // Nothing clears A by hand: giving B the focus takes it away from A, and the root reports B as
  // the holder.
  b->SetFocus(true);
  EXPECT_FALSE(a->HasFocus());
  EXPECT_TRUE(b->HasFocus());
  EXPECT_EQ(env.root->GetFocusObject(), b);
  // Null clears the focus, and the widget that held it no longer reports it.
  env.root->SetFocus(nullptr);
  EXPECT_FALSE(b->HasFocus());
  EXPECT_EQ(env.root->GetFocusObject(), nullptr);
  // Both widgets are deleted before env goes out of scope and deletes the root they were added to.
  delete a;
  delete b;
}

}  // namespace
