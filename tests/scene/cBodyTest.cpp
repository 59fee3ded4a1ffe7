// Scene bodies: the update and transform walks, directions, connections by API and by script,
// renames and deletion under connections, the save text and its round trip, material properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cInterpreter.h"
#include "render/cMaterial.h"
#include "render/cResourceManager.h"
#include "scene/cBody.h"
#include "scene/cModel.h"
#include "tests/core/ScriptTestSupport.h"

namespace {

using scripttest::LogCapture;
using scripttest::SplitCrLf;

// Counts what reaches it; the owning body deletes it.
class cCountingModel : public cModel {
 public:
  // The count lives in the test, so it can be read without asking the body for its model.
  explicit cCountingModel(int* updates) : updates_(updates) {}
  void Update(float frameDt) override {
    ++*updates_;
    cModel::Update(frameDt);
  }

 private:
  int* updates_;
};

// Records the positions it is given, and opens the connection lists to tests.
class cProbeBody : public cBody {
 public:
  // Notes the value before passing it on, which proves that a caller came through the virtual
  // setter and still moves the body.
  void SetPosition(const cVector3& p) override {
    positions.push_back(p);
    cBody::SetPosition(p);
  }
  using cBody::connectionsIn;
  using cBody::connectionsOut;
  std::vector<cVector3> positions;
};

// Joins the names in list order, so comparing the string checks sorting, duplicates and length at
// once. An empty list gives an empty string.
std::string OutNames(const cBody& body) {
  std::string s;
  for (int32_t i = 0; i < body.GetConnectionCount(); ++i) s += std::string(i ? "," : "") + body.GetConnection(i)->name.CStr();
  return s;
}
std::string InNames(const cBody& body) {
  std::string s;
  for (int32_t i = 0; i < body.GetIncomingCount(); ++i) s += std::string(i ? "," : "") + body.GetIncoming(i)->name.CStr();
  return s;
}

class SceneBodyTest : public ::testing::Test {
 protected:
  // Runs after the test's local bodies are destroyed and before the fixture's own members are, so
  // the interpreter outlives the bodies and the log outlives the interpreter.
  void TearDown() override { delete interpreter; }
  // A heap body under parent (bodies delete their subtree, so children live on the heap).
  template <class T = cBody>
  T* Child(cModule* parent, const char* childName) {
    T* body = new T();
    body->AttachTo(parent, childName);
    return body;
  }
  void Run(cModule* context, const std::string& line) { interpreter->Execute(context, line.c_str()); }

  LogCapture log;
  cInterpreter* interpreter = new cInterpreter();
};

TEST_F(SceneBodyTest, UpdateConfirmsRemovalOnlyWithAFrameTimeAndReachesChildrenWithoutOne) {
  cBody root;
  int rootModel = 0, childModel = 0;
  root.AddModel(new cCountingModel(&rootModel));
  cBody* child = Child(&root, "child");
  child->AddModel(new cCountingModel(&childModel));
  cBody* grandchild = Child(child, "grandchild");
  // Marking makes the body inactive at once, but confirmation waits for an update that carries a
  // frame time.
  grandchild->MarkRemoved();

  // The second argument is the frame time. With it at 0 the walk still goes down the tree, yet
  // models are not updated and the removal stays pending.
  root.Update(0.01f, 0.0f);
  EXPECT_EQ(rootModel, 0) << "no frame time: no model update";
  EXPECT_EQ(childModel, 0);
  EXPECT_FALSE(grandchild->IsRemovalConfirmed()) << "the child was still reached, but frameDt 0";
  EXPECT_FALSE(grandchild->IsActive());

  root.Update(0.0f, 0.01f);
  EXPECT_EQ(rootModel, 1);
  EXPECT_EQ(childModel, 1);
  EXPECT_TRUE(grandchild->IsRemovalConfirmed());
}

TEST_F(SceneBodyTest, InactiveBodiesFollowWithoutDrawingAndHiddenOnesStopTheirSubtree) {
  cBody root;
  root.SetPositionXYZ(1, 0, 0);
  cBody* inactive = Child(&root, "inactive");
  inactive->SetPositionXYZ(0, 2, 0);
  inactive->AddModel(new cModel());
  cBody* below = Child(inactive, "below");
  below->AddModel(new cModel());
  // Set before the first transform, so the world position checked below can come only from a walk
  // that passed through the inactive body: (1, 0, 0) + (0, 2, 0) = (1, 2, 0).
  inactive->SetActive(false);

  root.Transform(cMatrix4(), true);
  EXPECT_EQ(inactive->GetWorldPosition(), cVector3(1, 2, 0));
  EXPECT_EQ(inactive->GetModel(0)->GetSubMesh(0)->drawThisFrame, 0);
  EXPECT_EQ(below->GetWorldPosition(), cVector3(1, 2, 0));
  EXPECT_EQ(below->GetModel(0)->GetSubMesh(0)->drawThisFrame, 1) << "the children of an inactive body draw";

  // The flag is still 1 from the first transform. Clearing it by hand lets the last check tell
  // "not drawn again" from "never cleared".
  below->GetModel(0)->GetSubMesh(0)->drawThisFrame = 0;
  inactive->SetActive(true);
  inactive->SetHidden(true);
  // Moves the root so that a transform of the hidden body would show as (5, 2, 0). The old (1, 2,
  // 0) proves that the walk stopped there.
  root.SetPositionXYZ(5, 0, 0);
  root.Transform(cMatrix4(), true);
  EXPECT_EQ(inactive->GetWorldPosition(), cVector3(1, 2, 0)) << "a hidden body is not transformed";
  EXPECT_EQ(below->GetWorldPosition(), cVector3(1, 2, 0));
  EXPECT_EQ(below->GetModel(0)->GetSubMesh(0)->drawThisFrame, 0);
}

TEST_F(SceneBodyTest, DefaultAndZeroDirectionsGiveTheIdentityRotationAndKeepThePosition) {
  for (const cVector3& d : {cVector3(0, 0, 0), cVector3(0, 2, 0)}) {
    cBody body;
    body.SetPositionXYZ(3, 4, 5);
    // Turns the body away first, so the identity must be restored by the next call and cannot be
    // left over from construction. The zero vector falls back to the default direction (0, 1, 0),
    // and (0, 2, 0) shows that length does not matter.
    body.SetDirection(cVector3(1, 0, 0));
    body.SetDirection(d);
    cMatrix4 expected;
    // Row 3 holds the position; the other rows must equal the identity.
    expected.SetRow(3, cVector3(3, 4, 5));
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(body.GetLocalMatrix().m[r][c], expected.m[r][c]) << r << c;
    }
  }
}

TEST_F(SceneBodyTest, PositionAndDirectionPropertiesReadTheMatrixAndCommitThroughTheVirtualSetters) {
  cBody parent;
  auto* body = Child<cProbeBody>(&parent, "A");
  Run(body, "sp \"Position\" 1 2");
  // Stops the test here if the setter was not reached, since back() on an empty vector is
  // undefined. Only the last recorded position is compared, so the number of setter calls stays
  // open.
  ASSERT_FALSE(body->positions.empty());
  EXPECT_EQ(body->positions.back(), cVector3(1, 2, 0)) << "missing values are 0";
  EXPECT_FLOAT_EQ(body->GetProperty("Position", 1), 2.0f);
  // A zero direction becomes (0, 1, 0), which is why component 1 reads back as 1, and the position
  // set before is untouched.
  Run(body, "sp \"Direction\" 0 0 0");
  EXPECT_EQ(body->GetDirection(), cVector3(0, 1, 0));
  EXPECT_EQ(body->GetPosition(), cVector3(1, 2, 0));
  EXPECT_FLOAT_EQ(body->GetProperty("Direction", 1), 1.0f);
}

TEST_F(SceneBodyTest, ConnectionCommandsJoinSiblingsOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // run on A
    const char* out;                 // A's outgoing list afterwards
    const char* inOfB;               // B's incoming list afterwards
  } cases[] = {
      {"connect twice, disconnect once", {"ConnectTo B", "ConnectTo \"B\"", "DisconnectFrom B"}, "", ""},
      {"connect two", {"ConnectTo C", "ConnectTo B"}, "B,C", "A"},
      {"disconnect what is not connected", {"DisconnectFrom B", "ConnectTo C", "DisconnectFrom B"}, "C", ""},
      {"not a sibling", {"ConnectTo Inner", "ConnectTo Nobody", "ConnectTo"}, "", ""},
      {"itself", {"ConnectTo A"}, "A", ""},
  };
  // A fresh tree for each case, so no connection carries over. Connecting twice stores one entry,
  // as a single disconnect empties the list; C then B comes out sorted as "B,C"; and a body counts
  // as its own sibling, so A may connect to itself.
  for (const Case& c : cases) {
    cBody parent;
    cBody* a = Child(&parent, "A");
    cBody* b = Child(&parent, "B");
    Child(&parent, "C");
    // Inner is a child of B, so a search among A's siblings must not find it.
    Child(b, "Inner");
    log.Clear();
    for (const std::string& line : c.lines) Run(a, line);
    EXPECT_EQ(OutNames(*a), c.out) << c.what;
    EXPECT_EQ(InNames(*b), c.inOfB) << c.what;
    EXPECT_TRUE(log.Lines().empty()) << c.what << ": failures are silent";
  }
  cBody orphan;
  Run(&orphan, "ConnectTo A");
  EXPECT_EQ(orphan.GetConnectionCount(), 0) << "no parent, no siblings";
}

TEST_F(SceneBodyTest, BothWaysConnectsAndDisconnectsEachDirection) {
  cBody parent;
  cBody* a = Child(&parent, "A");
  cBody* b = Child(&parent, "B");
  // Each direction is a link of its own, listed as outgoing on one side and incoming on the other,
  // so joining both ways fills four lists.
  a->ConnectTo(b, true);
  EXPECT_EQ(OutNames(*a), "B");
  EXPECT_EQ(InNames(*a), "B");
  EXPECT_EQ(OutNames(*b), "A");
  EXPECT_EQ(InNames(*b), "A");
  // Ends B to A alone; the link from A to B stays in both of its lists.
  b->DisconnectFrom(a, false);
  EXPECT_EQ(OutNames(*b), "");
  EXPECT_EQ(InNames(*a), "");
  EXPECT_EQ(OutNames(*a), "B");
  // A to B still exists, so this adds just the missing direction. If it were listed twice, the
  // single disconnect below would leave an entry behind.
  a->ConnectTo(b, true);
  a->DisconnectFrom(b, true);
  EXPECT_EQ(OutNames(*a) + InNames(*a) + OutNames(*b) + InNames(*b), "");
}

TEST_F(SceneBodyTest, RenamedBodiesResortEveryListThatHoldsThemAndDeleteCleanly) {
  cBody parent;
  cBody* a = Child(&parent, "A");
  cBody* b = Child(&parent, "B");
  cBody* c = Child(&parent, "C");
  cBody* d = Child(&parent, "D");
  a->ConnectTo(b, true);
  a->ConnectTo(c, false);
  d->ConnectTo(b, false);
  d->ConnectTo(c, false);

  // The name is the sort key of the lists. B becomes Z, so "B,C" must turn into "C,Z" in A and in
  // D, bodies that took no part in the rename.
  Run(b, "sp \"Name\" \"Z\"");
  EXPECT_EQ(OutNames(*a), "C,Z");
  EXPECT_EQ(OutNames(*d), "C,Z");
  EXPECT_EQ(a->GetConnection(1), b);
  // A join that counts the name up re-sorts too (no SetName involved).
  cBody other;
  // Writes the name field directly and joins first, so that C meets a namesake in the group and is
  // counted up to C1.
  other.name = "C";
  other.JoinGroup("Walls");
  c->JoinGroup("Walls");
  EXPECT_STREQ(c->name.CStr(), "C1");
  EXPECT_EQ(OutNames(*d), "C1,Z");

  // A has links in both directions. Its destructor must take it out of B's and C's incoming lists
  // and out of B's outgoing list, or they would hold dangling pointers.
  delete a;
  EXPECT_EQ(InNames(*b), "D");
  EXPECT_EQ(OutNames(*b), "");
  EXPECT_EQ(InNames(*c), "D");
  delete b;
  EXPECT_EQ(OutNames(*d), "C1");
  delete d;
  EXPECT_EQ(InNames(*c), "");
  other.LeaveGroup("Walls");
}

TEST_F(SceneBodyTest, DeletingABodyEndsEvenWhenAPartnerLostItsSideOfTheLink) {
  cBody parent;
  auto* a = Child<cProbeBody>(&parent, "A");
  auto* b = Child<cProbeBody>(&parent, "B");
  // Puts A in B's outgoing list and B in A's incoming list; the next line takes away the first
  // half without telling A.
  b->ConnectTo(a, false);
  b->connectionsOut.Remove(a);  // a partner that no longer lists a
  // A still lists B as incoming. A destructor that waited for the partner's disconnect to shrink
  // this list would never finish, so it has to drop the entry itself.
  delete a;                     // must not loop for ever
  EXPECT_EQ(b->GetIncomingCount(), 0);
}

TEST_F(SceneBodyTest, EqualNamesUnderDifferentParentsStandSideBySideUnrenamed) {
  cBody left, right, hub;
  cBody* x1 = Child(&left, "X");
  cBody* x2 = Child(&right, "X");
  // Connecting does not make names unique, unlike joining a group: both bodies keep the name X and
  // both are listed.
  hub.ConnectTo(x1, false);
  hub.ConnectTo(x2, false);
  EXPECT_EQ(OutNames(hub), "X,X");
  EXPECT_STREQ(x2->name.CStr(), "X");
  // Removal must go by the body and not by its name, as a search for "X" could take x1 instead.
  hub.DisconnectFrom(x2, false);
  ASSERT_EQ(hub.GetConnectionCount(), 1);
  EXPECT_EQ(hub.GetConnection(0), x1);
  EXPECT_EQ(InNames(*x2), "");
}

TEST_F(SceneBodyTest, DeletingASubtreeLeavesNoConnectionToAnyOfIt) {
  cBody parent;
  cBody* outside = Child(&parent, "Outside");
  cBody* branch = Child(&parent, "Branch");
  // The leaf sits two levels below the branch, so its links must be cleared by the deletion of the
  // whole subtree, not just of the branch's direct children.
  cBody* leaf = Child(Child(branch, "Mid"), "Leaf");
  leaf->ConnectTo(outside, true);
  delete branch;
  EXPECT_EQ(outside->GetConnectionCount() + outside->GetIncomingCount(), 0);
  EXPECT_EQ(parent.GetChildCount(), 1);
}

TEST_F(SceneBodyTest, SaveWritesConnectionLinesFirstAndRestoresThemInAFreshTree) {
  cBody parent;
  cBody* a = Child(&parent, "A");
  cBody* b = Child(&parent, "B");
  cBody* c = Child(&parent, "C");
  // Connected in the order C, B, but saved as B, C: the text follows the sorted list.
  a->ConnectTo(c, false);
  a->ConnectTo(b, false);
  a->SetPositionXYZ(1, 0.5f, -2);
  // Keeps B out of the saved text. The line in A that connects to B is written all the same,
  // because it belongs to A.
  b->SetSaved(false);
  // The first argument is put before each line as indentation. Numbers carry ten decimals.
  EXPECT_EQ(std::string(a->SaveScript("\t", false).CStr()),
            "\tConnectTo \"B\"\r\n"
            "\tConnectTo \"C\"\r\n"
            "\tsp \"Direction\" 0.0000000000 1.0000000000 0.0000000000\r\n"
            "\tsp \"Position\" 1.0000000000 0.5000000000 -2.0000000000\r\n");
  b->ConnectTo(a, false);
  EXPECT_EQ(std::string(b->SaveScript("", true).CStr()), "") << "not saved: not even its connections";
  // B must be saved again before the round trip, or its connection to A would be missing from the
  // text.
  b->SetSaved(true);

  const std::string text = parent.SaveScript("", true).CStr();
  cBody fresh;
  // All three children exist before the text runs. ConnectTo looks its target up by name and fails
  // silently, so a sibling created later would simply not be connected.
  cBody* a2 = Child(&fresh, "A");
  cBody* b2 = Child(&fresh, "B");
  cBody* c2 = Child(&fresh, "C");
  // The lines below are executed with a null context, so they start from the current module, which
  // must be the fresh root.
  interpreter->SetCurrentModule(&fresh);
  for (const std::string& line : SplitCrLf(text)) interpreter->Execute(nullptr, line.c_str());
  EXPECT_EQ(OutNames(*a2), "B,C");
  EXPECT_EQ(a2->GetConnection(0), b2);
  EXPECT_EQ(OutNames(*b2), "A");
  EXPECT_EQ(InNames(*c2), "A");
  EXPECT_EQ(a2->GetPosition(), cVector3(1, 0.5f, -2));
}

TEST_F(SceneBodyTest, ClassesWithTheirOwnIdGetTheConnectionCommandsOnlyWhenTheyAsk) {
  cBody parent;
  cBody* a = Child(&parent, "A");
  Child(&parent, "B");
  // Commands belong to the type id. Under this new id the body no longer finds ConnectTo until it
  // registers the commands itself.
  a->SetType("MOUSEDETECTORSPHERE");
  Run(a, "ConnectTo B");
  EXPECT_EQ(a->GetConnectionCount(), 0);
  a->RegisterCommandsOnce();
  // A second call must add nothing: registering a name again would log the message counted below.
  a->RegisterCommandsOnce();
  EXPECT_EQ(log.Count("Cannot add Command 'ConnectTo entity'. Name already exists."), 0);
  Run(a, "ConnectTo B");
  EXPECT_EQ(OutNames(*a), "B");
}

TEST_F(SceneBodyTest, MaterialPropertiesCoverTheFirstTwentySubMeshesOfTheOnlyModel) {
  // Created before the bodies and deleted after the inner block, so the materials outlive the
  // models that use them.
  cResourceManager* manager = new cResourceManager();
  manager->CreateMaterial("SYSTEM/default");
  cMaterial* stone = manager->CreateMaterial("mat/stone");
  {
    cBody body;
    cModel* model = new cModel();
    // Five sub-meshes more than the properties cover, so that the limit shows: Material0 to
    // Material19 exist and Material20 does not.
    model->EnsureSubMeshes(25);
    body.AddModel(model);
    body.RegisterMaterialProperties();
    body.RegisterMaterialProperties();  // names taken: skipped without a word
    EXPECT_TRUE(body.HasStringProperty("Material0"));
    EXPECT_TRUE(body.HasStringProperty("Material19"));
    EXPECT_FALSE(body.HasProperty("Material20"));
    EXPECT_EQ(log.Count("Cannot register property 'Material0'. Name already exists."), 0);
    EXPECT_STREQ(body.GetStringProperty("Material7").CStr(), "") << "no material yet";
    // The property takes a material's name and resolves it to the manager's own object, hence the
    // pointer comparison below; reading it gives the name back.
    body.SetStringProperty("Material7", "mat/stone");
    EXPECT_EQ(model->GetMaterial(7), stone);
    EXPECT_STREQ(body.GetStringProperty("Material7").CStr(), "mat/stone");

    cBody two;
    two.AddModel(new cModel());
    two.AddModel(new cModel());
    two.RegisterMaterialProperties();
    EXPECT_FALSE(two.HasProperty("Material0")) << "only bodies of exactly one model";
  }
  delete manager;
}

TEST_F(SceneBodyTest, NextVisibleChildSkipsHiddenAndInactiveChildren) {
  cBody root;
  Child(&root, "a")->SetHidden(true);
  cBody* b = Child(&root, "b");
  Child(&root, "c")->SetActive(false);
  cBody* d = Child(&root, "d");
  // True starts the walk from the first child, false goes on from the last answer. With a hidden
  // and c inactive the answers are b, d and then null.
  EXPECT_EQ(root.NextVisibleChild(true), b);
  EXPECT_EQ(root.NextVisibleChild(false), d);
  EXPECT_EQ(root.NextVisibleChild(false), nullptr);
  // A hidden parent has no visible children, even though b and d themselves have not changed.
  root.SetHidden(true);
  EXPECT_EQ(root.NextVisibleChild(true), nullptr);
}

TEST_F(SceneBodyTest, SpawnOnAPlainBodyWarnsAndAnswersNull) {
  cBody body;
  body.name = "Proto";
  EXPECT_EQ(body.Spawn("Copy"), nullptr);
  // The warning names the copy that was asked for, not the body "Proto" that was to be copied.
  EXPECT_EQ(log.Count("Cannot spawn Body 'Copy'. Spawn function not implemented."), 1);
}

}  // namespace
