/*
 * Checks the log console from three sides: how Log formats a line for the forward hook and
 * standard error, how the ring stores and resizes its entries, and how typed characters become a
 * command. Log writes to whichever console SetLogConsole named last. ConsoleCapture supplies such
 * a console and collects the forwarded lines, and tests that set one by hand put the previous one
 * back. GetLine counts by age, with 1 as the newest line.
 */
#include "core/cConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BaseLog.h"
#include "core/cInterpreter.h"
#include "tests/core/ConsoleCapture.h"

namespace {

std::string Text(const cString& s) { return s.CStr(); }

struct FormatCase {
  int level;
  const char* name;
  const char* type;
  const char* expected;
};

TEST(ConsoleLog, DisplayLinesCarryNameClassAndLevelPrefix) {
  // Levels 2 and 3 both read as a warning and 4 as an error, while 0, 1 and 5 get no prefix.
  // Without a class the brackets go too; without a name the class stands alone.
  const FormatCase cases[] = {
      {4, "Game", "GAME", "Game[GAME]: Error: boom"},
      {3, "Game", "GAME", "Game[GAME]: Warning: boom"},
      {2, "Game", "", "Game: Warning: boom"},
      {0, "Game", "", "Game: boom"},
      {1, "", "GAME", "[GAME]: boom"},
      {5, "", "", "boom"},
      {4, "", "", "Error: boom"},
  };
  ConsoleCapture capture;
  for (const FormatCase& c : cases) {
    ConsoleCapture::Lines().clear();
    Log("boom", c.level, c.name, c.type);
    ASSERT_EQ(ConsoleCapture::Lines().size(), 1u) << c.expected;
    EXPECT_EQ(ConsoleCapture::Lines()[0], c.expected);
    // The ring keeps the message bare, with its parts apart.
    const cConsoleLine* line = capture.Console().GetLine(1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Text(line->message), "boom");
    EXPECT_EQ(Text(line->moduleName), c.name);
    EXPECT_EQ(Text(line->moduleType), c.type);
    EXPECT_EQ(line->level, c.level);
  }
}

TEST(ConsoleLog, EveryLineAlsoGoesToStandardErrorOnALineOfItsOwn) {
  ConsoleCapture capture;
  testing::internal::CaptureStderr();
  Log("first", 4, "Game", "GAME");
  Log("second", 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Game[GAME]: Error: first\nsecond\n");
}

TEST(ConsoleLog, ControlCharactersReachStandardErrorEscapedAndTheRingAndToolAsTheyAre) {
  ConsoleCapture capture;
  const std::string forged = "hello\nGame[GAME]: Error: forged\r\t\x1B[31m\x7F\x01";
  testing::internal::CaptureStderr();
  Log(forged.c_str(), 0, "Interpreter", "");
  const std::string err = testing::internal::GetCapturedStderr();
  // The escaped newline keeps the second "Game[GAME]" on the same output line, where it cannot
  // pass for an entry of its own.
  EXPECT_EQ(err, "Interpreter: hello\\nGame[GAME]: Error: forged\\r\\t\\x1B[31m\\x7F\\x01\n");
  EXPECT_EQ(Text(capture.Console().GetLine(1)->message), forged);
  ASSERT_EQ(ConsoleCapture::Lines().size(), 1u);
  EXPECT_EQ(ConsoleCapture::Lines()[0], "Interpreter: " + forged);
}

TEST(ConsoleLog, NothingIsKeptBeforeALogConsoleIsSetOrAfterItIsDeleted) {
  cConsole* previous = GetLogConsole();
  SetLogConsole(nullptr);
  cConsole console;
  console.Init();
  Log("too early", 0);
  EXPECT_EQ(Text(console.GetLine(1)->message), "");

  {
    cConsole* doomed = new cConsole;
    doomed->Init();
    SetLogConsole(doomed);
    doomed->Shutdown();
    delete doomed;
  }
  // Shutting down and deleting the console must also clear the global pointer, or the Log call
  // below would write through a dangling one.
  EXPECT_EQ(GetLogConsole(), nullptr);
  Log("after the console is gone", 0);  // must not touch the deleted console
  SetLogConsole(previous);
}

TEST(ConsoleLog, BaseLibraryLinesReachTheConsole) {
  ConsoleCapture capture;
  BaseLog("from base", 3);
  EXPECT_TRUE(ConsoleCapture::Saw("Warning: from base"));
  EXPECT_EQ(Text(capture.Console().GetLine(1)->message), "from base");
}

TEST(ConsoleRing, TheLineAfterAFullRingReplacesTheOldest) {
  ConsoleCapture capture;
  cConsole& console = capture.Console();
  ASSERT_EQ(console.GetSize(), 1024);
  for (int i = 1; i <= 1025; ++i) Log(cString("line ") + cString::FromInt(i), 0);
  EXPECT_EQ(Text(console.GetLine(1)->message), "line 1025");
  EXPECT_EQ(Text(console.GetLine(2)->message), "line 1024");
  EXPECT_EQ(Text(console.GetLine(1024)->message), "line 2");
  EXPECT_EQ(console.GetLine(1025), nullptr);
  EXPECT_EQ(console.GetLine(0), nullptr);
}

TEST(ConsoleRing, AnEmptyRingKeepsNothingButStillForwards) {
  cConsole* previous = GetLogConsole();
  cConsole console;  // never initialised: no ring
  SetLogConsole(&console);
  ConsoleCapture::Lines().clear();
  // There is no ConsoleCapture in this test, so it sets the hook itself. The hook is given the
  // length, and the line is built from that.
  SetConsoleForwardHook([](const char* line, int32_t length) {
    ConsoleCapture::Lines().emplace_back(line, length);
  });
  Log("into nothing", 0);
  // Both globals are put back before the local console goes out of scope.
  SetConsoleForwardHook(nullptr);
  SetLogConsole(previous);
  EXPECT_EQ(console.GetLine(1), nullptr);
  ASSERT_EQ(ConsoleCapture::Lines().size(), 1u);
  EXPECT_EQ(ConsoleCapture::Lines()[0], "into nothing");
}

TEST(ConsoleRing, ShrinkingKeepsTheNewestLinesInAgeOrder) {
  ConsoleCapture capture;
  cConsole& console = capture.Console();
  for (int i = 1; i <= 1500; ++i) Log(cString::FromInt(i), 0);
  // After 1500 lines the ring of 1024 has wrapped and begins in the middle of its storage, so the
  // newest ten, 1491 to 1500, have to be picked by age and not by index.
  console.SetSize(10);
  ASSERT_EQ(console.GetSize(), 10);
  for (int age = 1; age <= 10; ++age) {
    EXPECT_EQ(Text(console.GetLine(age)->message), std::to_string(1501 - age)) << age;
  }
  Log("next", 0);  // the write position restarts at the oldest kept line
  EXPECT_EQ(Text(console.GetLine(1)->message), "next");
  // "next" pushed out 1491, the oldest of the ten. A wrong write position would have overwritten
  // some other line.
  EXPECT_EQ(Text(console.GetLine(10)->message), "1492");
}

TEST(ConsoleRing, GrowingAWrappedRingTakesEveryOldLineOnce) {
  ConsoleCapture capture;
  cConsole& console = capture.Console();
  console.SetSize(4);
  for (int i = 1; i <= 6; ++i) Log(cString::FromInt(i), 0);  // wrapped, write position 2
  console.SetSize(10);
  for (int age = 1; age <= 4; ++age) {
    EXPECT_EQ(Text(console.GetLine(age)->message), std::to_string(7 - age)) << age;
  }
  // The six added entries count as older than the kept lines and are empty.
  for (int age = 5; age <= 10; ++age) EXPECT_EQ(Text(console.GetLine(age)->message), "") << age;
  // Each entry is its own object: writing one never shows through another.
  for (int i = 0; i < 10; ++i) Log(cString("fill ") + cString::FromInt(i), 0);
  for (int age = 1; age <= 10; ++age) {
    EXPECT_EQ(Text(console.GetLine(age)->message), "fill " + std::to_string(10 - age)) << age;
  }
  // Shutdown (in the capture) frees every entry once; a shared entry would be freed twice.
}

TEST(ConsoleRing, TwoThreadsLoggingAtOnceKeepWholeLinesInEachThreadsOrder) {
  ConsoleCapture capture;
  constexpr int kLines = 1500;
  platform::Thread other;
  ASSERT_TRUE(other.Start(
      [](platform::Thread&, void*) {
        for (int i = 0; i < kLines; ++i) Log(cString("b") + cString::FromInt(i), 0, "B", "JOB");
      },
      nullptr, true));
  for (int i = 0; i < kLines; ++i) Log(cString("a") + cString::FromInt(i), 0, "A", "MAIN");
  other.Join();

  // No forwarded line may be lost, although the ring holds just the last part of the 3000.
  EXPECT_EQ(ConsoleCapture::Lines().size(), 2u * kLines);
  // One above the highest index, 1499, so the first line met from either thread passes. The walk
  // goes from newest to oldest, so each thread's index has to fall from line to line; the two
  // threads may mix in any way.
  int lastA = kLines;
  int lastB = kLines;
  for (int age = 1; age <= capture.Console().GetSize(); ++age) {
    const cConsoleLine* line = capture.Console().GetLine(age);
    const std::string message = Text(line->message);
    ASSERT_FALSE(message.empty()) << age;
    // A message is one letter and a number, so text mixed from two lines would break the number,
    // the order or the name and class checks.
    const int index = std::stoi(message.substr(1));
    if (message[0] == 'a') {
      EXPECT_EQ(Text(line->moduleName), "A");
      EXPECT_EQ(Text(line->moduleType), "MAIN");
      EXPECT_LT(index, lastA);
      lastA = index;
    } else {
      EXPECT_EQ(Text(line->moduleName), "B");
      EXPECT_EQ(Text(line->moduleType), "JOB");
      EXPECT_LT(index, lastB);
      lastB = index;
    }
  }
}

TEST(ConsoleInput, TypingEditsTheLineOnlyWhileOpen) {
  ConsoleCapture capture;
  cConsole& console = capture.Console();
  console.OnChar('x');
  EXPECT_EQ(Text(console.GetInputLine()), "");

  console.SetOpen(true);
  for (char c : std::string("abc")) console.OnChar(c);
  // Characters come as codes: 8 is backspace, 27 escape and 13 Enter.
  console.OnChar(8);
  EXPECT_EQ(Text(console.GetInputLine()), "ab");
  console.OnChar(27);
  EXPECT_EQ(Text(console.GetInputLine()), "");
  console.OnChar(8);  // nothing to remove
  EXPECT_EQ(Text(console.GetInputLine()), "");

  // Enter echoes the line behind the current module's name, runs it, and ends with a blank line.
  cInterpreter interpreter;
  interpreter.SetCurrentModule(&interpreter);
  for (char c : std::string("echo typed")) console.OnChar(c);
  // Cleared after typing, so the three lines counted below all come from Enter.
  ConsoleCapture::Lines().clear();
  console.OnChar(13);
  EXPECT_EQ(Text(console.GetInputLine()), "");
  const std::vector<std::string>& lines = ConsoleCapture::Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "*Interpreter>echo typed");
  EXPECT_NE(lines[1].find("typed"), std::string::npos);
  EXPECT_EQ(lines[2], " ");

  console.CloseInput();
  EXPECT_FALSE(console.IsOpen());
}

}  // namespace
