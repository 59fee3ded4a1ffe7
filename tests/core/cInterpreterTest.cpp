/*
 * Runs command lines and script files against a small module tree and checks what the modules
 * received, what was logged and which module is current afterwards. The fixture builds the tree
 * anew for a test and makes App the root, where navigation starts. A line run without a context
 * works from the current module and may move it, while a context passed to Execute, RunScript or
 * RunCheckedScript counts for that call. Several tests clear the log just before the step they
 * check, because they compare whole message lists. Script tests first write their files into a
 * temporary folder.
 */
#include "core/cInterpreter.h"

#include <gtest/gtest.h>

#include <thread>

#include "ScriptTestSupport.h"

namespace {

using scripttest::cProbe;
using scripttest::LogCapture;
using scripttest::TempWorkFolder;

// App[GAME] -> World[WORLD] -> Camera[CAMERA]; the application is the root.
class cInterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.RegisterProperty("Speed", -1, 0.0f, 0);
    camera.RegisterProperty("FOV", -1, 45.0f, 0);
    camera.RegisterStringProperty("Title", -1, "none", 0);
    world.AttachTo(&app, "World");
    camera.AttachTo(&world, "Camera");
    cInterpreter::SetRoot(&app);
    // Comes last, so that nothing logged while the tree was wired counts in a test's expected
    // messages.
    log.Clear();
  }
  // The interpreter goes first, while the probes it may still point to are alive; they are members
  // and die only after TearDown. The root is set through a static call, so it is reset here and
  // does not point to this test's app in the next one.
  void TearDown() override {
    delete interpreter;
    cInterpreter::SetRoot(nullptr);
  }
  bool Run(const char* line) { return interpreter->Execute(nullptr, line); }

  // Declared first, so it is constructed before the interpreter and the probes and destroyed after
  // them.
  LogCapture log;
  cInterpreter* interpreter = new cInterpreter();
  cProbe app{"GAME", "App"};
  cProbe world{"WORLD", "World"};
  cProbe camera{"CAMERA", "Camera"};
};

TEST_F(cInterpreterTest, PathsReachModulesForOneLineOnly) {
  // Leading blanks are skipped, then World and Camera are walked as steps and sp runs on the
  // camera. The walk is undone after the line, so App is current again.
  Run("\t  World/Camera/sp FOV 60");
  EXPECT_EQ(camera.GetProperty("FOV", 0), 60.0f);
  EXPECT_EQ(interpreter->GetCurrentModule(), &app);

  Run("World\\Camera\\sp FOV 61");  // backslashes are steps too
  EXPECT_EQ(camera.GetProperty("FOV", 0), 61.0f);

  // Separators after the first blank belong to the arguments.
  Run("World/Camera/sp Title a/b");
  EXPECT_STREQ(camera.GetStringProperty("Title").CStr(), "a/b");

  // A line that is only a path does not navigate; "enter" does.
  Run("World/");
  EXPECT_EQ(interpreter->GetCurrentModule(), &app);
  // A path without a command is not an error either: nothing is logged.
  EXPECT_TRUE(log.Lines().empty());
  Run("enter World");
  EXPECT_EQ(interpreter->GetCurrentModule(), &world);

  // A context line that navigates does not outlast the line.
  interpreter->Execute(&camera, "exit");
  EXPECT_EQ(interpreter->GetCurrentModule(), &world);
}

TEST_F(cInterpreterTest, RootAndParentSteps) {
  Run("enter World");
  Run("enter Camera");
  log.Clear();
  // From Camera, "*" starts over at the root and lists World, while ".." goes up one level to
  // World and lists Camera. Neither moves the current module, which is still Camera below.
  Run("*/lm");
  Run("../lm");
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "Submodules of current module:",
                                " World[WORLD]",
                                "Submodules of current module:",
                                " Camera[CAMERA]",
                            }));
  // Listing lines carry no module name, unlike the error lines, which are logged under
  // "Interpreter".
  EXPECT_EQ(log.Lines()[0].moduleName, "");
  EXPECT_EQ(interpreter->GetCurrentModule(), &camera);
  Run("root");
  EXPECT_EQ(interpreter->GetCurrentModule(), &app);
}

TEST_F(cInterpreterTest, BadPathStepsAbandonTheLine) {
  // When a step fails, the command behind it is dropped and not run on the last module reached;
  // otherwise Speed would end as 1 or 2 here and not 0.
  Run("Nowhere/sp Speed 1");
  Run("../sp Speed 2");
  // At the root, a ".." step and the exit command fail with different messages, so the two cases
  // can be told apart in the log.
  Run("exit");
  Run("enter Nowhere");
  EXPECT_EQ(app.GetProperty("Speed", 0), 0.0f);
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].message, "Submodule 'Nowhere' not found.");
  EXPECT_EQ(lines[0].level, 2);
  EXPECT_EQ(lines[0].moduleName, "Interpreter");
  EXPECT_EQ(lines[0].moduleType, "INTERPRETER");
  EXPECT_EQ(lines[1].message, "Parent module not found.");
  EXPECT_EQ(lines[2].message, "Cannot exit from root.");
  EXPECT_EQ(lines[3].message, "Submodule 'Nowhere' not found.");
}

TEST_F(cInterpreterTest, UnknownWordsAndNoCommentSyntax) {
  Run("frobnicate 1");
  Run("//echo hi");  // empty path steps, then an ordinary word
  // "#" is an ordinary character of the word, so the command looked up is "#echo". The empty and
  // the blank line after it log nothing: five lines give three messages.
  Run("#echo hi");
  Run("");
  Run(" \t ");
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "Command 'frobnicate' is not available in module 'App' [GAME].",
                                "hi",
                                "Command '#echo' is not available in module 'App' [GAME].",
                            }));
}

TEST_F(cInterpreterTest, EchoLogsItsFirstArgumentOrNull) {
  // Blanks separate arguments and echo uses the first, so "world" is lost unless quotes join both
  // words into one argument. With no argument it logs "null".
  Run("echo hello world");
  Run("echo");
  Run("echo \"hello world\"");
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"hello", "null", "hello world"}));
}

TEST_F(cInterpreterTest, ClassCommandsWinAndTakeDefaultsAndConstants) {
  interpreter->AddCommand(&app, 41, "echo");
  // The words after the name are default arguments, replaced by position. "move 5" therefore
  // arrives as 5, 2, FF, and "move FAST x" as FAST, x, FF.
  interpreter->AddCommand(&app, 42, "move 1 2 FF");
  interpreter->AddConstant(&app, 7, "FAST");
  // Constants are kept per class: FAST is 7 for GAME and 9 for WORLD, and a class without it, such
  // as CAMERA, gets -1 from FindConstant.
  interpreter->AddConstant(&world, 9, "FAST");
  EXPECT_TRUE(interpreter->IsTypeRegistered("GAME"));
  EXPECT_FALSE(interpreter->IsTypeRegistered("GAM"));
  log.Clear();

  Run("echo hello");
  // The built-in echo would have logged "hello". The empty log shows that the class command of the
  // same name ran instead.
  EXPECT_TRUE(log.Lines().empty());
  Run("move 5");
  Run("move FAST x");
  Run("move -1");
  ASSERT_EQ(app.executed.size(), 4u);
  EXPECT_EQ(app.executed[0], "41:echo|hello");
  EXPECT_EQ(app.executed[1], "42:move|5|2|FF");
  EXPECT_EQ(app.executed[2], "42:move|FAST|x|FF");
  EXPECT_EQ(app.lastFloat, -1.0f);

  // The constant of the current class replaces both readings; the text stays.
  cCommand line;
  line.Set(false, "GAME", 0, "move FAST");
  cArgument* fast = line.GetArgumentForUpdate(0);
  EXPECT_EQ(interpreter->FindConstant(&app, fast), 7);
  EXPECT_EQ(interpreter->FindConstant(&world, fast), 9);
  EXPECT_EQ(interpreter->FindConstant(&camera, fast), -1);
  Run("move FAST");
  EXPECT_EQ(app.lastFloat, 7.0f);
  EXPECT_EQ(app.lastInt, 7);

  // Other classes' commands are not reachable from here.
  Run("World/move 1");
  EXPECT_EQ(log.Count("Command 'move' is not available in module 'World' [WORLD]."), 1);
}

TEST_F(cInterpreterTest, DuplicateRegistrationsKeepTheFirst) {
  interpreter->AddCommand(&app, 1, "quit");
  // Only the first word is the name, so "quit now" collides with "quit" and "echo again" with the
  // built-in echo. The same name in another class, as for WORLD below, is accepted.
  interpreter->AddCommand(&app, 2, "quit now");
  interpreter->AddCommand(&world, 3, "quit");
  interpreter->AddSystemCommand(99, "echo again");
  interpreter->AddConstant(&app, 1, "ONE");
  interpreter->AddConstant(&app, 2, "ONE");
  interpreter->AddConstant(&app, 3, "quit");  // the constant table is separate
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].message, "Cannot add Command 'quit now'. Name already exists.");
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_EQ(lines[1].message, "Cannot add System Command 'echo again'. Name already exists.");
  EXPECT_EQ(lines[1].level, 3);
  EXPECT_EQ(lines[2].message, "Cannot add Constant 'ONE'. Name already exists.");
  EXPECT_EQ(lines[2].level, 2);
  Run("quit");
  ASSERT_EQ(app.executed.size(), 1u);
  EXPECT_EQ(app.executed[0], "1:quit");
}

TEST_F(cInterpreterTest, ListingsAndPrintFormats) {
  app.RegisterStringProperty("Label", -1, "a b", 0);
  app.SetProperty("Speed", 0.6f, 0);
  // Writing index 1 extends Speed to two values, and the listing prints both with ten decimals;
  // 0.6 appears as 0.6000000238 because it is stored as a float.
  app.SetProperty("Speed", -2.0f, 1);
  interpreter->AddCommand(&app, 1, "quit");
  log.Clear();
  Run("lp");
  Run("pp Speed");
  // An unknown property prints nothing here, not even an error, so the expected list has no entry
  // for this line.
  Run("pp Missing");
  Run("lc");
  Run("lc WORLD");
  auto m = log.Messages();
  // Properties come out by name, not in order of registration: Label was added after Speed but
  // stands before it. WORLD has no commands, so its heading stands alone.
  std::vector<std::string> expected = {
      "Properties of current module:",
      "Label a b",
      "Name App",
      "Speed 0.6000000238 -2.0000000000",
      "Speed 0.6000000238 -2.0000000000",
      "Commands of current module:",
      " quit",
      "Commands of 'WORLD':",
  };
  EXPECT_EQ(m, expected);
  log.Clear();
  Run("lc all");
  m = log.Messages();
  // Only the start of the list is checked, so built-in commands that sort after "char" can be
  // added without touching this test.
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0], "All commands:");
  EXPECT_EQ(m[1], " GAME/quit");
  EXPECT_EQ(m[2], " INTERPRETER/char");
}

TEST_F(cInterpreterTest, SetPropertyForms) {
  // Each argument goes to the next index, so three values make the count 3.
  Run("sp Speed 1 2 3");
  cProperty* speed = app.FindProperty("Speed");
  ASSERT_EQ(speed->GetCount(), 3);
  EXPECT_EQ(speed->GetValue(2), 3.0f);
  Run("setproperty Speed");  // the default value 0
  EXPECT_EQ(speed->GetValue(0), 0.0f);

  // The rows run in order on one property. "Old" is stored just before the bare "sp Title", so the
  // empty text that follows must have been written and is not left over. Outer quotes are removed
  // and inner ones kept, doubled ones included; without quotes only the first word is taken.
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"sp \"Title\" \"Two words\"", "Two words"},
      {"sp Title plain more", "plain"},
      {"sp Title \"\"", ""},
      {"sp Title Old", "Old"},
      {"sp Title", ""},
      {"sp \"Title\" \"He said \"hi\" and 'left'\"", "He said \"hi\" and 'left'"},
      {"sp \"Title\" 'it''s'", "it''s"},
      {"sp Title 12", "12"},
  };
  for (const Case& c : cases) {
    interpreter->Execute(&camera, c.line);
    EXPECT_STREQ(camera.GetStringProperty("Title").CStr(), c.text) << c.line;
  }

  // The name takes the default "0" where other texts would be empty.
  const Case names[] = {{"sp Name Tom", "Tom"}, {"sp Name", "0"}, {"sp Name \"Ann\"", "Ann"}, {"sp Name \"\"", "0"}};
  for (const Case& c : names) {
    interpreter->Execute(&camera, c.line);
    EXPECT_STREQ(camera.GetName().CStr(), c.text) << c.line;
  }
  // Renaming through the property also changes what the parent finds: the last row left the camera
  // named "0".
  EXPECT_EQ(world.FindChild("0"), &camera);
  log.Clear();
  Run("sp Nothing 1 2");
  // The message comes once for each value, so two values give two.
  EXPECT_EQ(log.Count("Cannot set property 'Nothing'. Property not found."), 2);
}

TEST_F(cInterpreterTest, ScriptFilesRunLineByLineOnCrLf) {
  TempWorkFolder folder;
  // Not named again; it is declared for its lifetime, which begins after the folder's and ends
  // before it.
  cFileSystem fileSystem;
  // The lone LF stays in the token, so "Camera\n" is no child.
  folder.Write("a.zsc", "enter World\r\n  sp Speed 1\r\nenter Camera\nexit\r\nsp FOV 50\r\necho end");
  world.RegisterProperty("Speed", -1, 0.0f, 0);
  world.RegisterProperty("FOV", -1, 0.0f, 0);
  interpreter->RunScript("a", nullptr);
  EXPECT_EQ(world.GetProperty("Speed", 0), 1.0f);
  EXPECT_EQ(world.GetProperty("FOV", 0), 50.0f);
  // Only CR LF ends a line, so "exit" became part of the child's name and never ran as a command.
  // The final "echo end" has no line end and still runs in an unchecked script.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Submodule 'Camera\nexit' not found.", "end"}));
  // Without a context the file's navigation outlasts it.
  EXPECT_EQ(interpreter->GetCurrentModule(), &world);

  // With a context the current module comes back.
  interpreter->RunScript("a", &app);
  EXPECT_EQ(interpreter->GetCurrentModule(), &world);

  log.Clear();
  interpreter->RunScript("missing", nullptr);
  Run("runifexists missing");
  // One message for two attempts: RunScript reports the missing file, runifexists passes over it
  // silently.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"File 'missing.zsc' not found."}));
}

TEST_F(cInterpreterTest, TerminateEndsOnlyItsOwnFile) {
  TempWorkFolder folder;
  cFileSystem fileSystem;
  folder.Write("outer.zsc", "echo outer1\r\nrun inner\r\necho outer2\r\n");
  folder.Write("inner.zsc", "echo inner1\r\nterminate\r\necho inner2\r\n");
  folder.Write("quiet.zsc", "echo quiet\r\n");
  interpreter->RunScript("outer", nullptr);
  Run("runifexists quiet");
  // "inner2" is missing because terminate ended that file, but the outer file went on with
  // "outer2", and a script started afterwards runs normally.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"outer1", "inner1", "outer2", "quiet"}));
  // Outside a file, the terminate line itself still returns true; it is the next line that is
  // refused with false.
  EXPECT_TRUE(Run("terminate"));
  EXPECT_FALSE(Run("echo x"));
}

TEST_F(cInterpreterTest, ASelfRunningScriptStopsAtEightFilesWithOneMessage) {
  TempWorkFolder folder;
  cFileSystem fileSystem;
  folder.Write("self.zsc", "echo pass\r\nrun self\r\n");
  interpreter->RunScript("self", nullptr);
  EXPECT_EQ(log.Count("pass"), 9);  // the program's own run plus eight nested ones
  EXPECT_EQ(log.Count("Cannot run 'self'. Maximum file depth exceeded."), 1);
  auto lines = log.Lines();
  EXPECT_EQ(lines.back().level, 3);
  EXPECT_EQ(interpreter->GetDepth(), 0);
  log.Clear();
  Run("run self");  // runs normally again
  // Here the first pass is itself started by a run command and uses up one of the eight nested
  // files, hence 8 and not 9.
  EXPECT_EQ(log.Count("pass"), 8);
  EXPECT_EQ(log.Count("Cannot run 'self'. Maximum file depth exceeded."), 1);
}

TEST_F(cInterpreterTest, ACheckedScriptRunsItsWholeLinesAndNamesItsFirstFault) {
  TempWorkFolder folder;
  cFileSystem fileSystem;
  folder.Write("inner.zsc", "bogus\r\n");
  const struct {
    std::string bytes;
    bool damaged;
    int32_t line;
    float speed;  // what the lines that ran left
    const char* warning;
  } cases[] = {
      {"sp Speed 1\r\n\r\nsp Speed 2\r\n", false, 0, 2.0f, nullptr},
      {"run inner\r\nsp Speed 3\r\n", false, 0, 3.0f, nullptr},  // the nested file's refusal is its own
      {"", true, 0, 0.0f, "Cannot read script 's.zsc' whole. The file is empty."},
      {"sp Speed 4\r\nsp Speed 5", true, 2, 4.0f, "Cannot read script 's.zsc' whole. Line 2 is cut: it has no CR LF."},
      {"sp Speed 6\r\nsp Sp" + std::string(1, '\0') + "eed 7\r\nsp Speed 8\r\n", true, 2, 8.0f,
       "Cannot read script 's.zsc' whole. Line 2 holds a NUL byte."},
      {"sp Speed 9\r\nbogus 1\r\nsp Speed 10\r\n", true, 2, 10.0f, "Cannot read script 's.zsc' whole. Line 2 was refused."},
      {"sp Nothing 1\r\n", true, 1, 0.0f, "Cannot read script 's.zsc' whole. Line 1 was refused."},
      {"enter Nowhere\r\n", true, 1, 0.0f, "Cannot read script 's.zsc' whole. Line 1 was refused."},
      {"World/Nowhere/sp FOV 1\r\n", true, 1, 0.0f, "Cannot read script 's.zsc' whole. Line 1 was refused."},
      // The earliest fault is named, although the cut was seen before any line ran.
      {"sp Speed 11\r\nbogus\r\nsp Speed 12", true, 2, 11.0f, "Cannot read script 's.zsc' whole. Line 2 was refused."},
  };
  for (const auto& c : cases) {
    folder.Write("s.zsc", c.bytes);
    // Reset for each row, so that the speed found belongs to this script and not to the one
    // before.
    app.SetProperty("Speed", 0.0f, 0);
    log.Clear();
    const cInterpreter::ScriptCheck check = interpreter->RunCheckedScript("s", &app);
    const std::string shown = c.bytes.substr(0, 24);
    EXPECT_TRUE(check.found) << shown;
    EXPECT_EQ(check.damaged, c.damaged) << shown;
    EXPECT_EQ(check.line, c.line) << shown;
    EXPECT_EQ(app.GetProperty("Speed", 0), c.speed) << shown;
    int warnings = 0;
    // Counts by the common beginning of the text, so a second warning with other wording would
    // also be noticed.
    for (const scripttest::Line& line : log.Lines()) warnings += line.message.rfind("Cannot read script", 0) == 0;
    EXPECT_EQ(warnings, c.warning ? 1 : 0) << shown;
    if (c.warning) {
      EXPECT_EQ(log.Count(c.warning), 1) << shown;
    }
  }
  const cInterpreter::ScriptCheck missing = interpreter->RunCheckedScript("missing", &app);
  EXPECT_FALSE(missing.found);
  // A missing file is not called damaged, so a caller has to look at found before it reads damaged
  // as good news.
  EXPECT_FALSE(missing.damaged);
  // The context was current for the file only.
  EXPECT_EQ(interpreter->GetCurrentModule(), &app);
}

TEST_F(cInterpreterTest, AnotherThreadNavigatesWithoutMovingTheMainThread) {
  platform::MarkMainThread();
  Run("enter World");
  // The current module is kept apart for this thread. If it shared the main thread's position,
  // World, the first "enter World" would look for a World inside World and fail.
  std::thread job([this] {
    // The other thread starts at the root.
    interpreter->Execute(nullptr, "enter World");
    interpreter->Execute(nullptr, "enter Camera");
    interpreter->Execute(nullptr, "sp FOV 70");
    interpreter->Execute(nullptr, "exit");
  });
  job.join();
  EXPECT_EQ(interpreter->GetCurrentModule(), &world);
  // Only the position is separate; the modules are shared, so the value set by the other thread is
  // seen here after the join.
  EXPECT_EQ(camera.GetProperty("FOV", 0), 70.0f);
}

TEST_F(cInterpreterTest, DeletingTheCurrentModuleFallsBackToTheRoot) {
  cModule* temp = new cModule();
  temp->AttachTo(&app, "Temp");
  Run("enter Temp");
  // Taken out of the tree before deletion, while it is still the interpreter's current module. The
  // next line must then run from the root and not from the deleted object.
  app.RemoveChild(temp);
  delete temp;
  log.Clear();
  Run("lm");
  EXPECT_EQ(interpreter->GetCurrentModule(), &app);
  // The heading and World, the one child App has left.
  EXPECT_EQ(log.Messages().size(), 2u);
}

}  // namespace
