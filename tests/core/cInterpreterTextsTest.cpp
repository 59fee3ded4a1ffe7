// The language table and the character table.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptTestSupport.h"
#include "core/cInterpreter.h"

namespace {

using scripttest::LogCapture;
using scripttest::TempWorkFolder;

// The bytes of a literal, embedded NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

class cInterpreterTextsTest : public ::testing::Test {
 protected:
  void TearDown() override { delete interpreter; }
  void Read(const std::string& bytes) {
    interpreter->ReadLanguageTable(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  std::string Text(const char* id) { return cInterpreter::GetText(id).CStr(); }

  LogCapture log;
  cInterpreter* interpreter = new cInterpreter();
};

TEST_F(cInterpreterTextsTest, ReadsAlternatingIdsAndTextsSkippingNulRuns) {
  Read(Bytes("\0\0GUI_PLAY\0Play\0\0\0GUI_QUIT\0Quit\0"));
  EXPECT_EQ(interpreter->GetTextCount(), 2);
  EXPECT_EQ(Text("GUI_PLAY"), "Play");
  EXPECT_EQ(Text("GUI_QUIT"), "Quit");
}

TEST_F(cInterpreterTextsTest, PairingRulesOfTheTable) {
  // An empty text shifts the pairing; an id listed twice lands under a counted-up id; a final id
  // without a text is dropped; the last text may lack its NUL; bytes are kept as they stand.
  Read(Bytes("A\0\0B\0x\0A\0first\0A\0second\0Z\0\xC3\xA9t\xE9\0LAST"));
  EXPECT_EQ(Text("A"), "B");
  EXPECT_EQ(Text("x"), "A");
  EXPECT_EQ(Text("first"), "A");
  EXPECT_EQ(Text("second"), "Z");
  EXPECT_EQ(Text("\xC3\xA9t\xE9"), "LAST");
  EXPECT_EQ(interpreter->GetTextCount(), 5);

  interpreter->ReadLanguageTable(nullptr, 0);
  Read(Bytes("ONLY_ID\0"));
  EXPECT_EQ(interpreter->GetTextCount(), 5);

  // An id listed twice: the second text lands under the counted-up id, lookups find the first.
  Read(Bytes("GUI_OK\0Fine\0GUI_OK\0Later\0"));
  EXPECT_EQ(Text("GUI_OK"), "Fine");
  EXPECT_EQ(Text("GUI_OK1"), "Later");
}

TEST_F(cInterpreterTextsTest, MissingIdsLogEveryTimeAndAnswerEmpty) {
  Read(Bytes("K\0v\0"));
  log.Clear();
  EXPECT_EQ(Text("NOPE"), "");
  EXPECT_EQ(Text("NOPE"), "");
  EXPECT_EQ(Text(""), "");
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "TextID 'NOPE' not found");
  EXPECT_EQ(lines[0].level, 0);
  EXPECT_EQ(lines[0].moduleName, "Interpreter");
  delete interpreter;
  interpreter = nullptr;
  EXPECT_EQ(Text("K"), "");  // no interpreter, no message
  EXPECT_EQ(cInterpreter::GetChar(0x20), 0);
}

TEST_F(cInterpreterTextsTest, LoadsTheTableAndTheCharacterScriptFromData) {
  TempWorkFolder folder;
  cFileSystem fileSystem;
  folder.Write("Scripts/lang7.zln", Bytes("GUI_PLAY\0Play\0"));
  // Lower-case codes are never found; a code listed twice lands on the next code.
  folder.Write("Scripts/lang7_chars.zsc",
               "char 0041 65\r\nchar 0041 200\r\nchar 00e9 130\r\nchar 0020 32.9\r\nchar 10000 7\r\n");
  cModule menu;
  interpreter->SetCurrentModule(&menu);
  interpreter->LoadLanguage();
  EXPECT_EQ(Text("GUI_PLAY"), "Play");
  EXPECT_EQ(cInterpreter::GetChar('A'), 65);
  EXPECT_EQ(cInterpreter::GetChar('B'), 200);
  EXPECT_EQ(cInterpreter::GetChar(0xE9), 0);
  EXPECT_EQ(cInterpreter::GetChar(' '), 32);
  EXPECT_EQ(cInterpreter::GetChar(0x10000), 7);
  EXPECT_EQ(cInterpreter::GetChar('C'), 0);
  // The script ran with the interpreter as context; the current module came back.
  EXPECT_EQ(interpreter->GetCurrentModule(), &menu);

  // Loading again starts from empty tables; missing files are reported.
  folder.Write("Scripts/lang7_chars.zsc", "");
  std::filesystem::remove("Data/Scripts/lang7.zln");
  log.Clear();
  interpreter->LoadLanguage();
  EXPECT_EQ(interpreter->GetTextCount(), 0);
  EXPECT_EQ(interpreter->GetCharCount(), 0);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"File 'Scripts/lang7.zln' not found."}));
}

TEST_F(cInterpreterTextsTest, GlyphNumbersAreTruncatedAndKeptInTheThirtyTwoBitRange) {
  const struct {
    const char* line;
    int32_t code;
    int32_t glyph;
  } cases[] = {
      {"char 0041 65.9", 'A', 65},         {"char 0042 -7.9", 'B', -7},
      {"char 0043 3000000000", 'C', INT32_MAX}, {"char 0044 1e40", 'D', INT32_MAX},
      {"char 0045 -1e40", 'E', INT32_MIN},
  };
  for (const auto& c : cases) {
    interpreter->Execute(interpreter, c.line);
    EXPECT_EQ(cInterpreter::GetChar(c.code), c.glyph) << c.line;
  }
}

TEST_F(cInterpreterTextsTest, SixteenThousandEqualIdsAndCharLinesLoadWithoutDelay) {
  TempWorkFolder folder;
  cFileSystem fileSystem;
  std::string table, chars;
  for (int i = 0; i < 16000; ++i) {
    table += Bytes("ID\0t\0");
    chars += "char 0041 65\r\n";
  }
  folder.Write("Scripts/lang7.zln", table);  // 64 KB
  folder.Write("Scripts/lang7_chars.zsc", chars);
  const auto start = std::chrono::steady_clock::now();
  interpreter->LoadLanguage();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(interpreter->GetTextCount(), 16000);
  EXPECT_EQ(interpreter->GetCharCount(), 16000);
  EXPECT_EQ(Text("ID15999"), "t");
  EXPECT_LT(seconds, 10.0) << "counting up through every taken id took about a minute";
}

TEST_F(cInterpreterTextsTest, TheDefaultCharLineMapsTheBlank) {
  interpreter->Execute(interpreter, "char");
  EXPECT_EQ(cInterpreter::GetChar(' '), 32);
}

}  // namespace
