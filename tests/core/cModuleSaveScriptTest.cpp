// The save form: modules written as script text and read back by the interpreter.
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "core/cInterpreter.h"
#include "core/cModule.h"

namespace {

using scripttest::LogCapture;
using scripttest::SplitCrLf;

// A live interpreter stands behind the tests. The modules are locals of a test body, so they are
// gone before TearDown deletes it.
class cModuleSaveScriptTest : public ::testing::Test {
 protected:
  void TearDown() override { delete interpreter; }
  // Runs saved text line by line with `module` as the current module.
  void Load(cModule* module, const std::string& text) {
    // Block lines move the current module on, so it is set once here and then carries over from
    // line to line.
    interpreter->SetCurrentModule(module);
    for (const std::string& line : SplitCrLf(text)) interpreter->Execute(nullptr, line.c_str());
  }

  LogCapture log;
  cInterpreter* interpreter = new cInterpreter();
};

// Higher order keys are written first, so Text (2) precedes Size (1) although the names sort the
// other way. The values of a property share one line: registering Size stores 2 at index 0 and the
// later set adds 0.5 at index 1. In a child's block, both the properties and the closing mark
// stand one tab deeper than the opening line.
TEST_F(cModuleSaveScriptTest, WritesTheDocumentedExampleByteForByte) {
  cModule module, renderer;
  module.RegisterStringProperty("Text", -1, "Caption", 2);
  module.RegisterProperty("Size", -1, 2.0f, 1);
  module.SetProperty("Size", 0.5f, 1);
  renderer.RegisterProperty("Color", -1, 1.0f, 0);
  renderer.AttachTo(&module, "Renderer");
  const std::string expected =
      "sp \"Text\" \"Caption\"\r\n"
      "sp \"Size\" 2.0000000000 0.5000000000\r\n"
      "\r\n"
      "> \"Renderer\"\r\n"
      "\tsp \"Color\" 1.0000000000\r\n"
      "\t<\r\n"
      "\r\n";
  EXPECT_EQ(std::string(module.SaveScript("", true).CStr()), expected);
  EXPECT_EQ(std::string(module.SaveScript("", false).CStr()),
            "sp \"Text\" \"Caption\"\r\nsp \"Size\" 2.0000000000 0.5000000000\r\n");
  // SaveProperties has no children and keeps "Name" (order key 0, last).
  EXPECT_EQ(std::string(renderer.SaveProperties().CStr()),
            "sp \"Color\" 1.0000000000\r\nsp \"Name\" \"Renderer\"\r\n");
  module.RemoveChild(&renderer);
}

// The exchange sort, not a stable one: "Name" (key 0) comes first by name and moves down past
// every later key, so b overtakes a. A stable sort would write c, a, b, d, e; saves already
// written rely on this order.
TEST_F(cModuleSaveScriptTest, EqualOrderKeysKeepTheOrderOfTheExchangeSort) {
  // Traced from name order Name, a, b, c, d, e, swapping on a strictly larger key: a takes the
  // first slot and sends Name to the second, then c takes the first and sends a to the fourth.
  // Next b and a in turn swap with Name, giving c, b, a, d, e.
  cModule module;
  const struct {
    const char* name;
    float value;
    int32_t key;
  } properties[] = {{"a", 1, 5}, {"b", 2, 5}, {"c", 3, 7}, {"d", 4, 5}, {"e", 5, 1}};
  for (const auto& p : properties) module.RegisterProperty(p.name, -1, p.value, p.key);
  // The name shows up in SaveProperties alone; SaveScript leaves it out even though no parent is
  // there to write it in a block header.
  module.SetName("Probe");
  const std::string body =
      "sp \"c\" 3.0000000000\r\n"
      "sp \"b\" 2.0000000000\r\n"
      "sp \"a\" 1.0000000000\r\n"
      "sp \"d\" 4.0000000000\r\n"
      "sp \"e\" 5.0000000000\r\n";
  EXPECT_EQ(std::string(module.SaveScript("", false).CStr()), body);
  EXPECT_EQ(std::string(module.SaveProperties().CStr()), body + "sp \"Name\" \"Probe\"\r\n");
}

// Locked and Empty drop out of the properties; particles and camera drop out by type, helper by
// its group and unsaved by its flag. What remains shows the starting indent carried into nested
// blocks: one tab before "e e", two before "f", three before the closing mark of "f".
TEST_F(cModuleSaveScriptTest, LeavesOutLockedEmptyAndSkippedModules) {
  cModule root;
  root.RegisterProperty("Locked", -1, 1.0f, 3);
  root.LockProperty("Locked");
  root.RegisterProperty("Third", -1, 1.0f / 3.0f, 2);
  root.RegisterProperty("Empty", -1, 0.0f, 1);
  root.FindProperty("Empty")->ClearValues();

  cModule particles, camera, helper, unsaved, kept, keptChild, hiddenChild;
  particles.SetType("PARTICLEHOLDER");
  camera.SetType("CAMERA");
  particles.AttachTo(&root, "a");
  camera.AttachTo(&root, "b");
  helper.AttachTo(&root, "c");
  helper.JoinGroup("Helpers");
  unsaved.AttachTo(&root, "d");
  unsaved.SetSaved(false);
  kept.AttachTo(&root, "e e");  // a blank in the name is quoted
  keptChild.AttachTo(&kept, "f");
  hiddenChild.AttachTo(&camera, "g");  // skipped with its parent's subtree

  EXPECT_EQ(std::string(root.SaveScript("\t", true).CStr()),
            "\tsp \"Third\" 0.3333333433\r\n"
            "\r\n"
            "\t> \"e e\"\r\n"
            "\r\n"
            "\t\t> \"f\"\r\n"
            "\t\t\t<\r\n"
            "\r\n"
            "\t\t<\r\n"
            "\r\n");
  // The flag also holds for a direct save, not just for one that starts at the parent.
  EXPECT_TRUE(unsaved.SaveScript("", true).IsEmpty());
  for (cModule* m : {&particles, &camera, &helper, &unsaved, &kept}) root.RemoveChild(m);
  kept.RemoveChild(&keptChild);
  camera.RemoveChild(&hiddenChild);
}

// Saving must not disturb the order that the next save starts from, or ties could come out turned
// around.
TEST_F(cModuleSaveScriptTest, EqualOrderKeysKeepOneOrderFromSaveToSave) {
  cModule module;
  for (const char* n : {"d", "b", "a", "c"}) module.RegisterProperty(n, -1, 1.0f, 5);
  const std::string first = module.SaveScript("", false).CStr();
  EXPECT_EQ(first, module.SaveScript("", false).CStr());
}

TEST_F(cModuleSaveScriptTest, ASavedTreeReadsBackToTheSameProperties) {
  // Texts that the plain quoted form cannot carry through the tokeniser: empty, with blanks,
  // commas, both quote kinds.
  const char* texts[] = {"", "two words", "a,b", "say \"hi\"", "it's", "both ' and \" here", "0"};
  // Both trees need the same names, as the saved blocks address children by name and the values
  // have to land in the modules checked below.
  auto build = [&](cModule& root, cModule& child, cModule& grandchild) {
    root.RegisterProperty("Position", -1, 0.0f, 10);
    root.RegisterStringProperty("Label", -1, "", 9);
    child.RegisterProperty("Color", -1, 0.0f, 0);
    grandchild.RegisterStringProperty("Script", -1, "", 0);
    child.AttachTo(&root, "Child One");
    grandchild.AttachTo(&child, "Leaf");
  };
  for (const char* text : texts) {
    cModule root, child, grandchild;
    build(root, child, grandchild);
    root.SetProperty("Position", -1.25f, 0);
    // Ten decimals leave 0.0000001000 of this value, which still reads back as the same float.
    root.SetProperty("Position", 1e-7f, 1);
    root.SetProperty("Position", 123456.7f, 2);
    root.SetStringProperty("Label", text);
    child.SetProperty("Color", 4294967040.0f, 0);
    grandchild.SetStringProperty("Script", text);
    const std::string saved = root.SaveScript("", true).CStr();

    cModule root2, child2, grandchild2;
    build(root2, child2, grandchild2);
    // A different text beforehand shows that the empty one is really written and applied; were its
    // line missing, "stale" would remain.
    root2.SetStringProperty("Label", "stale");
    grandchild2.SetStringProperty("Script", "stale");
    log.Clear();
    Load(&root2, saved);
    EXPECT_TRUE(log.Lines().empty()) << saved;
    EXPECT_STREQ(root2.GetStringProperty("Label").CStr(), text) << saved;
    EXPECT_STREQ(grandchild2.GetStringProperty("Script").CStr(), text) << saved;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(root2.GetProperty("Position", i), root.GetProperty("Position", i)) << i;
    }
    EXPECT_EQ(child2.GetProperty("Color", 0), 4294967040.0f);
    EXPECT_EQ(std::string(root2.SaveScript("", true).CStr()), saved);
    EXPECT_EQ(interpreter->GetCurrentModule(), &root2);  // every block closed again

    root.RemoveChild(&child);
    child.RemoveChild(&grandchild);
    root2.RemoveChild(&child2);
    child2.RemoveChild(&grandchild2);
  }
}

}  // namespace
