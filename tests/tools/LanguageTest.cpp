// The language table and character script that the language compiler makes, read back through
// the interpreter; and the compiler's handling of its source lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/cInterpreter.h"
#include "render/cFont.h"
#include "tests/tools/DataBuild.h"

namespace {

using datatest::BuiltDataEnv;
using datatest::TempFolder;

// One entry of the text id list: the id the game looks up and the one conversion its text must
// carry.
struct TextId {
  std::string id;
  std::string conversion;  // "%d", "%s" or empty
};

// Skips blank lines and those starting with '#', then splits each remaining line at its first
// blank: "SOME_ID %d" gives the id "SOME_ID" and the conversion "%d".
std::vector<TextId> ReadTextIds() {
  std::ifstream in(std::string(QV_FIXTURES) + "/tools/text_ids.txt");
  std::vector<TextId> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    // Without a blank, substr(0, npos) takes the whole line as the id. The npos test is needed
    // because npos + 1 wraps to 0, which would make the id its own conversion.
    out.push_back({line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1)});
  }
  return out;
}

// Glyph numbers of a table text as the text widget reads the bytes (0xFF opens a 3-byte code).
std::vector<int> Glyphs(const std::string& text) {
  std::vector<int> out;
  for (size_t i = 0; i < text.size(); ++i) {
    // char may be signed; without the cast a byte such as 0xE9 could turn negative and 0xFF would
    // not match.
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (b != 0xFF) {
      out.push_back(b);
    } else if (i + 2 < text.size()) {
      // The two bytes are base-128 digits offset by 16512 (129 * 128): 0x82 0x7F gives 130 * 128 +
      // 127 - 16512 = 255.
      out.push_back(static_cast<uint8_t>(text[i + 1]) * 128 + static_cast<uint8_t>(text[i + 2]) - 16512);
      i += 2;
    } else {
      // A code cut off by the end of the text becomes -1, which the range check in the font test
      // rejects.
      out.push_back(-1);
      break;
    }
  }
  return out;
}

TEST(LanguageTest, EveryTextIdTheGameAsksForHasATextWithItsConversions) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  const std::vector<TextId> ids = ReadTextIds();
  ASSERT_GT(ids.size(), 100u);
  // Cleared after loading, so the check at the end covers only messages logged while the texts are
  // looked up.
  env.log.Clear();
  for (const TextId& t : ids) {
    const std::string text = cInterpreter::GetText(t.id.c_str()).CStr();
    EXPECT_FALSE(text.empty()) << t.id;
    // Format texts carry exactly their one conversion; plain texts no '%' at all.
    size_t percent = text.find('%');
    if (t.conversion.empty()) {
      EXPECT_EQ(percent, std::string::npos) << t.id << ": " << text;
    } else {
      // Must stop the test here, since substr throws when its start is npos.
      ASSERT_NE(percent, std::string::npos) << t.id;
      EXPECT_EQ(text.substr(percent, 2), t.conversion) << t.id;
      // This rules out "%%" as well as a second conversion.
      EXPECT_EQ(text.find('%', percent + 1), std::string::npos) << t.id;
    }
  }
  EXPECT_TRUE(env.log.Messages().empty());
}

TEST(LanguageTest, EveryTextIsDrawnWithGlyphsTheMenuFontsHave) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  cFont fonts[2];
  ASSERT_TRUE(fonts[0].Load("menufont_01"));
  ASSERT_TRUE(fonts[1].Load("menufont_02"));
  for (const TextId& t : ReadTextIds()) {
    for (int g : Glyphs(cInterpreter::GetText(t.id.c_str()).CStr())) {
      // A line break is not drawn, so it needs no width.
      if (g == '\n') continue;
      // An assertion rather than an expectation, because g indexes the width tables next.
      ASSERT_TRUE(g >= 0 && g < 256) << t.id;
      EXPECT_GT(fonts[0].widths[g], 0.0f) << t.id << " glyph " << g;
      EXPECT_GT(fonts[1].widths[g], 0.0f) << t.id << " glyph " << g;
    }
  }
}

TEST(LanguageTest, TheCharacterScriptMapsEveryPrintableCharacterToItsGlyph) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  cFont system;
  ASSERT_TRUE(system.Load("system"));
  for (int code = 0; code < 0x100; ++code) {
    // Latin-1 without its control ranges: 0x00 to 0x1F and 0x7F to 0x9F must map to glyph 0.
    const bool printable = (code >= 0x20 && code < 0x7F) || code >= 0xA0;
    const int32_t glyph = cInterpreter::GetChar(code);
    EXPECT_EQ(glyph, printable ? code : 0) << code;
    if (printable) {
      EXPECT_GT(system.widths[glyph], 0.0f) << code;
    }
  }
  for (int32_t code : {0x2019, 0x20AC, 0xFFFF, 0x10000}) EXPECT_EQ(cInterpreter::GetChar(code), 0) << code;
}

// The compiler on one source text: its exit status and the table it wrote.
struct Compiled {
  bool ok = false;
  std::string table;
  std::string chars;
  std::string messages;
};

// Runs the compiler as a separate process in a temporary folder and reads its files into strings
// before the folder object goes out of scope.
Compiled Compile(const std::string& source) {
  TempFolder folder;
  const auto src = folder.Path() / "texts.txt";
  // The unnamed stream closes at the end of this statement, so the source is fully written before
  // the compiler starts. Binary mode keeps "\r\n" as given.
  std::ofstream(src, std::ios::binary) << source;
  Compiled out;
  const std::string command = datatest::Tool("langc") + " " + datatest::Quote(src.string()) + " " +
                              datatest::Quote((folder.Path() / "t.zln").string()) + " " +
                              datatest::Quote((folder.Path() / "c.zsc").string());
  out.ok = std::system((command + " 2>" + datatest::Quote((folder.Path() / "err").string())).c_str()) == 0;
  // A file that was not written reads as an empty string, which the refusal test relies on.
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  out.table = read(folder.Path() / "t.zln");
  out.chars = read(folder.Path() / "c.zsc");
  out.messages = read(folder.Path() / "err");
  return out;
}

TEST(LanguageTest, CompilerWritesTextsAsGlyphCodes) {
  struct Case {
    const char* source;
    std::string table;
  };
  using namespace std::string_literals;
  // The table alternates id and text, each ended by a zero byte. The s suffix keeps those embedded
  // zeros, where a plain literal would end at the first. Blanks around an unquoted text are
  // dropped, while quotes preserve them.
  const Case cases[] = {
      {"GUI_PLAY   Play  \r\n", "GUI_PLAY\0Play\0"s},
      {"# a comment\n\nA one\nB two\n", "A\0one\0B\0two\0"s},
      {"SEP \" \"\nQ \"say \\\"hi\\\"\"\n", "SEP\0 \0Q\0say \"hi\"\0"s},
      {"L first\\nsecond \\\\ end\n", "L\0first\nsecond \\ end\0"s},
      {"MARK #Cr100%#C0\n", "MARK\0#Cr100%#C0\0"s},
      {"E \xC3\xA9t\xC3\xA9\n", "E\0\xE9t\xE9\0"s},
      // Glyph 255 cannot be the byte 0xFF, which opens the widget's three-byte code.
      {"Y \xC3\xBF\n", "Y\0\xFF\x82\x7F\0"s},
  };
  for (const Case& c : cases) {
    Compiled out = Compile(c.source);
    EXPECT_TRUE(out.ok) << c.source << out.messages;
    EXPECT_EQ(out.table, c.table) << c.source;
  }
  // Ties the decoder used by the font test to the bytes expected of the compiler above.
  EXPECT_EQ(Glyphs("\xFF\x82\x7F"), std::vector<int>{255});
}

TEST(LanguageTest, CompilerRefusesLinesThatWouldBreakTheTable) {
  const char* bad[] = {
      "EMPTY\n",                   // an empty text shifts every later pairing
      "EMPTY \"\"\n",              // the same, quoted
      "A one\nA two\n",            // an id twice hides the second text
      "lower text\n",              // ids are upper case
      "EURO \xE2\x82\xAC 5\n",     // no glyph beyond U+00FF
      "TAB a\tb\n",                // control characters
      "BAD \xC3\n",                // broken UTF-8
      "ESC \\q\n",                 // unknown escape
  };
  for (const char* source : bad) {
    // The valid first line gives the compiler something to write, so an empty table shows that one
    // bad line holds back the good ones too.
    Compiled out = Compile(std::string("OK fine\n") + source);
    EXPECT_FALSE(out.ok) << source;
    EXPECT_FALSE(out.messages.empty()) << source;
    EXPECT_TRUE(out.table.empty()) << source << ": no table is written from a faulty list";
  }
}

TEST(LanguageTest, CharacterScriptLinesEndWithCrLfAndUseUpperCaseCodes) {
  Compiled out = Compile("A a\n");
  ASSERT_TRUE(out.ok);
  // 26 characters are the first line with its CR LF (14) and the second without (12). The code is
  // in hexadecimal, the glyph in decimal.
  EXPECT_EQ(out.chars.substr(0, 26), "char 0020 32\r\nchar 0021 33");
  EXPECT_NE(out.chars.find("char 00E9 233\r\n"), std::string::npos);
  EXPECT_EQ(out.chars.find("char 007F"), std::string::npos);
  // Searching from the last character finds a newline only if the script ends with one.
  EXPECT_EQ(out.chars.find('\n', out.chars.size() - 1), out.chars.size() - 1);
}

}  // namespace
