/*
 * Checks how a module keeps its properties, its name and its links to parent, children and groups
 * in step. Property reads and writes go through hooks that a probe counts, while a plain module
 * shows what is logged when no hook handles an id. A name is the key in the parent's child table
 * and in the table of a joined group, so renaming, moving, leaving and deletion are checked by
 * looking names up there. Groups belong to the interpreter, which the fixture therefore deletes
 * after the local modules of a test are gone.
 */
#include "core/cModule.h"

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "core/cInterpreter.h"

namespace {

using scripttest::cProbe;
using scripttest::LogCapture;

class cModuleTest : public ::testing::Test {
 protected:
  LogCapture log;
  cInterpreter* interpreter = new cInterpreter();  // owns the groups
  void TearDown() override { delete interpreter; }
};

// The probe's hooks copy between field and property: the read first pulls 3 from the field over
// the stored 0, and the write pushes 7 back into it.
TEST_F(cModuleTest, PropertiesRefreshBeforeReadAndCommitAfterWrite) {
  cProbe probe("PROBE", "p");
  probe.RegisterProperty("Speed", 1, 0.0f, 5);
  probe.field = 3.0f;
  EXPECT_EQ(probe.GetProperty("Speed", 0), 3.0f);
  EXPECT_EQ(probe.updates, 1);

  probe.SetProperty("Speed", 7.0f, 0);
  EXPECT_EQ(probe.commits, 1);
  EXPECT_EQ(probe.field, 7.0f);

  // Locked: stored, not applied.
  probe.LockProperty("Speed");
  probe.SetProperty("Speed", 9.0f, 0);
  EXPECT_EQ(probe.commits, 1);
  EXPECT_EQ(probe.field, 7.0f);
  // Going through the property itself skips the refresh, so the stored 9 shows although the field
  // still holds 7.
  EXPECT_EQ(probe.FindProperty("Speed")->GetValue(0), 9.0f);

  // A negative id is a plain stored value: neither refreshed nor applied.
  probe.RegisterProperty("Plain", -1, 2.0f, 0);
  probe.SetProperty("Plain", 4.0f, 0);
  EXPECT_EQ(probe.GetProperty("Plain", 0), 4.0f);
  EXPECT_EQ(probe.updates, 1);
  EXPECT_EQ(probe.commits, 1);
}

TEST_F(cModuleTest, DuplicateRegistrationKeepsTheFirstAndLogsOnce) {
  cProbe probe("PROBE", "p");
  probe.RegisterProperty("Size", -1, 1.0f, 0);
  log.Clear();
  probe.RegisterProperty("Size", -1, 5.0f, 0);
  // Numeric and string properties share one set of names, so this fails as well and adds a second
  // message.
  probe.RegisterStringProperty("Size", -1, "text", 0);
  EXPECT_EQ(probe.GetProperty("Size", 0), 1.0f);
  EXPECT_FALSE(probe.HasStringProperty("Size"));
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "Cannot register property 'Size'. Name already exists.");
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_EQ(lines[0].moduleName, "p");
  EXPECT_EQ(lines[0].moduleType, "PROBE");
}

// Writing past the end grows the list and fills the gap with zeros: the single 1 becomes 1, 2
// after the write at index 1, then 1, 2, 0, 4 after the write at index 3. Reading past the end
// gives 0.
TEST_F(cModuleTest, ValueIndicesBeyondTheCount) {
  cProbe probe("PROBE", "p");
  probe.RegisterProperty("V", -1, 1.0f, 0);
  probe.SetProperty("V", 2.0f, 1);
  EXPECT_EQ(probe.GetProperty("V", 3), 0.0f);
  probe.SetProperty("V", 4.0f, 3);
  cProperty* v = probe.FindProperty("V");
  ASSERT_EQ(v->GetCount(), 4);
  EXPECT_EQ(v->GetValue(2), 0.0f);
  EXPECT_EQ(v->GetValue(3), 4.0f);
  cVector3 vec = v->GetVector3();
  EXPECT_EQ(vec.y, 2.0f);
}

TEST_F(cModuleTest, MissingOrWrongKindPropertiesLogAndAnswerEmpty) {
  cProbe probe("PROBE", "p");
  probe.RegisterProperty("Number", -1, 1.0f, 0);
  probe.RegisterStringProperty("Text", -1, "abc", 0);
  log.Clear();
  EXPECT_TRUE(probe.GetStringProperty("Number").IsEmpty());
  probe.SetStringProperty("Number", "x");
  EXPECT_EQ(probe.GetProperty("Text", 0), 0.0f);  // numeric access to a text reads 0
  EXPECT_EQ(probe.GetProperty("Nothing", 0), 0.0f);
  probe.SetProperty("Nothing", 1.0f, 0);
  probe.LockProperty("Nothing");
  // Six calls give five messages: the numeric read of Text finds a property and so is not
  // reported.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "Cannot get string property 'Number'. Property not found.",
                                "Cannot set string property 'Number'. Property not found.",
                                "Cannot get property 'Nothing'. Property not found.",
                                "Cannot set property 'Nothing'. Property not found.",
                                "Cannot lock property 'Nothing'. Property not found.",
                            }));
}

TEST_F(cModuleTest, UnhandledIdsLogThatUpdateAndCommitAreMissing) {
  cModule module;
  // Id 7 is not negative, so reading and writing both call for a hook, and a plain module has none
  // for it. The write logs just the missing commit, as it does not refresh first.
  module.RegisterProperty("Odd", 7, 1.0f, 0);
  log.Clear();
  module.GetProperty("Odd", 0);
  module.SetProperty("Odd", 2.0f, 0);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "Cannot update property 'Odd'. Update not implemented.",
                                "Cannot commit property 'Odd'. Commit not implemented.",
                            }));
}

TEST_F(cModuleTest, RenameToASiblingNameCountsUpAndStaysFindable) {
  cModule root, a, b;
  a.AttachTo(&root, "Box");
  b.AttachTo(&root, "Crate");
  // Writing the Name property has the effect of a rename: Box is held by a, so 1 is appended, and
  // the child table has to file b under the final name.
  b.SetStringProperty("Name", "Box");
  EXPECT_STREQ(b.GetName().CStr(), "Box1");
  EXPECT_STREQ(b.GetStringProperty("Name").CStr(), "Box1");
  EXPECT_EQ(root.FindChild("Box"), &a);
  EXPECT_EQ(root.FindChild("Box1"), &b);
  EXPECT_EQ(root.FindChild("Crate"), nullptr);
  EXPECT_EQ(root.GetChildCount(), 2);

  // Re-attaching under the same parent never holds the module twice.
  a.AttachTo(&root, "Box");
  EXPECT_EQ(root.GetChildCount(), 2);
  // Its own entry does not count as taken, or a would come back with a number added.
  EXPECT_STREQ(a.GetName().CStr(), "Box");

  // Moving to another parent lets go of the former one.
  cModule other;
  b.AttachTo(&other, "Moved");
  EXPECT_EQ(root.GetChildCount(), 1);
  EXPECT_EQ(other.FindChild("Moved"), &b);
  EXPECT_EQ(b.GetParent(), &other);
  other.RemoveChild(&b);
}

TEST_F(cModuleTest, JoiningAGroupThatHoldsTheNameKeepsEveryTableSorted) {
  cModule world, first, second, sibling;
  first.AttachTo(&world, "Token");
  cModule otherWorld;
  second.AttachTo(&otherWorld, "Token");
  sibling.AttachTo(&otherWorld, "Token1");
  first.JoinGroup("Tokens");
  // "Token" is taken in the group, "Token1" by a sibling: the name must be free in both.
  cGroup* group = second.JoinGroup("Tokens");
  ASSERT_NE(group, nullptr);
  // Token, Token1 and Token2 are gone through in turn, and the last is the first one free among
  // siblings and group members alike. The child table and the group table must both follow.
  EXPECT_STREQ(second.GetName().CStr(), "Token2");
  EXPECT_EQ(otherWorld.FindChild("Token2"), &second);
  EXPECT_EQ(otherWorld.FindChild("Token1"), &sibling);
  EXPECT_EQ(group->GetMembers().Find("Token2"), &second);
  EXPECT_EQ(group->GetMembers().Find("Token"), &first);
  EXPECT_EQ(second.JoinGroup("Tokens"), group);  // already a member: same group, no rename
  EXPECT_STREQ(second.GetName().CStr(), "Token2");

  // A rename re-sorts the group too.
  second.SetName("Alpha");
  EXPECT_EQ(group->GetMembers().Find("Alpha"), &second);
  EXPECT_EQ(group->GetMembers().Find("Token2"), nullptr);

  second.LeaveGroup("Tokens");
  EXPECT_FALSE(second.IsInGroup("Tokens"));
  EXPECT_EQ(group->GetMemberCount(), 1);
  EXPECT_FALSE(first.IsInGroup("Never"));
  first.LeaveGroup("Never");
  EXPECT_TRUE(first.IsInGroup("Tokens"));
  world.RemoveChild(&first);
  otherWorld.RemoveChild(&second);
  otherWorld.RemoveChild(&sibling);
}

// The destructor has to undo four links: to the parent, to the child below, to the group and to
// the interpreter's current module. One left behind would be a dangling pointer.
TEST_F(cModuleTest, DeletedModuleLeavesEveryTable) {
  cModule parent;
  cModule* child = new cModule();
  cModule* grandchild = new cModule();
  child->AttachTo(&parent, "Child");
  grandchild->AttachTo(child, "Grandchild");
  cGroup* group = child->JoinGroup("Helpers");
  child->SetName("Renamed");  // renamed behind nothing: every table follows
  interpreter->SetCurrentModule(child);
  delete child;
  EXPECT_EQ(parent.GetChildCount(), 0);
  EXPECT_EQ(group->GetMemberCount(), 0);
  EXPECT_EQ(grandchild->GetParent(), nullptr);
  EXPECT_EQ(interpreter->GetCurrentModule(), nullptr);
  // Deleting a module does not delete its children; the grandchild is merely detached and remains
  // the test's to free.
  delete grandchild;
}

TEST_F(cModuleTest, ModulesOutlivingTheInterpreterForgetItsGroups) {
  cModule module;
  module.JoinGroup("EOs");
  delete interpreter;
  // Keeps TearDown from deleting it twice; deleting a null pointer does nothing.
  interpreter = nullptr;
  EXPECT_FALSE(module.IsInGroup("EOs"));
  EXPECT_EQ(module.JoinGroup("EOs"), nullptr);
}

TEST_F(cModuleTest, TreeQueries) {
  cModule root, world, camera, light;
  root.SetName("App");
  world.AttachTo(&root, "World");
  camera.AttachTo(&world, "Camera");
  light.AttachTo(&world, "Light");
  // The path starts just below the given module, which is itself left out; null goes up to the
  // root.
  EXPECT_STREQ(camera.GetPathName(nullptr, "|").CStr(), "App|World|Camera");
  EXPECT_STREQ(camera.GetPathName(&root, "|").CStr(), "World|Camera");
  EXPECT_STREQ(camera.GetPathName(&world, "|").CStr(), "Camera");
  EXPECT_EQ(root.FindDescendant("Light"), &light);
  EXPECT_EQ(root.FindDescendant("App"), &root);
  EXPECT_EQ(root.FindDescendant("None"), nullptr);
  EXPECT_TRUE(root.IsAncestorOf(&light));
  EXPECT_FALSE(light.IsAncestorOf(&root));
  // True starts the walk over the children and false moves it on, until null marks the end. The
  // position is kept between calls.
  EXPECT_EQ(world.GetChild(true), &camera);
  EXPECT_EQ(world.GetChild(false), &light);
  EXPECT_EQ(world.GetChild(false), nullptr);
  world.RemoveChild(&camera);
  world.RemoveChild(&light);
  root.RemoveChild(&world);
}

TEST_F(cModuleTest, ARemovedChildLeavesTheTree) {
  cModule child;
  {
    cModule parent;
    child.AttachTo(&parent, "Kid");
    parent.RemoveChild(&child);
    EXPECT_EQ(child.GetParent(), nullptr);
    child.SetName("Kid2");
    EXPECT_EQ(parent.GetChildCount(), 0);
    child.AttachToParent(&parent);
  }
  // The parent went first: the child no longer points at it.
  EXPECT_EQ(child.GetParent(), nullptr);
}

}  // namespace
