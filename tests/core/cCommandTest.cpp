/*
 * Checks how a command line is split into a word and arguments, how an argument's text is read as
 * a float, an integer and a truth value, and how a registered command completes a shorter line.
 * Most of the tests are tables that pair a text with the expected result. A command is filled with
 * Set before it is read, and ApplyDefaults takes a second command that was filled the same way.
 */
#include "core/cCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The loop has to stop at the count: GetArgument also answers with an empty argument past it, so
// its result cannot mark the end.
std::vector<std::string> Arguments(const cCommand& command) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < command.GetArgumentCount(); ++i) out.push_back(command.GetArgument(i)->Text().CStr());
  return out;
}

struct TokenCase {
  const char* text;
  const char* word;
  std::vector<std::string> arguments;
};

TEST(cCommandTest, SplitsLinesIntoWordAndArguments) {
  // An opening quote continues the token it stands in, while a closing one ends it: name"with
  // blank"tail gives "namewith blank" and "tail". In 'it"s' x the double quote closes "it", then
  // the next single quote opens a text that runs to the end, giving "s x". An empty pair of quotes
  // yields no token at all.
  const TokenCase cases[] = {
      {"a,b,,c", "a", {"b", "c"}},
      {"sp \"Name\" \"\" 5", "sp", {"Name", "5"}},
      {"name\"with blank\"tail", "namewith blank", {"tail"}},
      // A single quote is closed by a double quote; the rest opens a new quoted text.
      {"'it\"s' x", "it", {"s x"}},
      {"say \"a, b\tc\"", "say", {"a, b\tc"}},
      {"echo \"unclosed text", "echo", {"unclosed text"}},
      // Only blanks, commas and tabs separate: a lone LF or CR stays in its token.
      {"a b\n", "a", {"b\n"}},
      {"a\rb c", "a\rb", {"c"}},
      // A quote between a CR and an LF would join them into a line end: the word ends at the CR.
      {"sp n ab\r'\ncd", "sp", {"n", "ab\r", "\ncd"}},
      {"ab\r\"\ncd\" x", "ab\r", {"\ncd", "x"}},
      {"a \r'\n", "a", {"\r", "\n"}},
      {"a b\r'x\n", "a", {"b\rx\n"}},
      {"", "<NULL>", {}},
      {" \t, ", "<NULL>", {}},
      {"\"\" word", "word", {}},
  };
  for (const TokenCase& c : cases) {
    cCommand command;
    command.Set(false, "TEST", 0, c.text);
    EXPECT_STREQ(command.GetWord().CStr(), c.word) << c.text;
    EXPECT_EQ(Arguments(command), c.arguments) << c.text;
    // A line without a token has the literal word "<NULL>", and that is what IsEmpty must go by.
    EXPECT_EQ(command.IsEmpty(), std::string(c.word) == "<NULL>") << c.text;
  }
}

struct NumberCase {
  const char* text;
  float floatValue;
  int32_t intValue;
};

TEST(cCommandTest, ReadsEachArgumentAsDecimalFloatAndHexInteger) {
  const float inf = std::numeric_limits<float>::infinity();
  // Both readings take the same text and stop at the first character they cannot use. "10" is 10.0
  // and 0x10 = 16; "12abc" is 12.0 but 0x12ABC. In "2E-1x" the float reading takes 2E-1 = 0.2,
  // while the integer reading stops at the minus with 0x2E.
  const NumberCase cases[] = {
      {"10", 10.0f, 16},
      {"FF0000FF", 0.0f, static_cast<int32_t>(0xFF0000FFu)},
      {"0x1F", 0.0f, 31},
      {"12abc", 12.0f, 0x12ABC},
      // The C library's extensions are not numbers here.
      {"inf", 0.0f, 0},
      {"nan", 0.0f, 0},
      {"infinity", 0.0f, 0},
      {"1.5", 1.5f, 1},
      {"0.6", 0.6f, 0},
      {".5", 0.5f, 0},
      {"-1", -1.0f, -1},
      {"-10", -10.0f, -16},
      {"+3", 3.0f, 3},
      {"1e3", 1000.0f, 0x1E3},
      {"1e", 1.0f, 0x1E},
      {"2E-1x", 0.2f, 0x2E},
      {"1e999", inf, 0x1E999},
      {"-1e999", -inf, -0x1E999},
      {"1e-999", 0.0f, 0x1E},
      // Beyond 32 bits the integer saturates, whatever the sign.
      {"FFFFFFFFF", 0.0f, -1},
      {"-123456789A", -123456789.0f, -1},
      {"0x", 0.0f, 0},
      {"x1", 0.0f, 0},
      {"", 0.0f, 0},
  };
  for (const NumberCase& c : cases) {
    cArgument argument;
    argument.Set(c.text);
    EXPECT_STREQ(argument.Text().CStr(), c.text);
    // Exact comparison is intended. It holds for equal infinities, and a NaN equals nothing, so
    // the "nan" row would fail if the word were read as one.
    EXPECT_EQ(argument.GetFloat(), c.floatValue) << c.text;
    EXPECT_EQ(argument.GetInt(), c.intValue) << c.text;
  }
}

TEST(cCommandTest, FloatReadingRoundsLikeDoubleThenFloat) {
  // 1/3 goes through double precision first.
  EXPECT_EQ(cArgument::ReadFloat("0.3333333333333333"), static_cast<float>(1.0 / 3.0));
  // The largest float is about 3.40282347e38. This text rounds down to it, while the next one lies
  // past the midpoint to the following step and becomes infinity.
  EXPECT_EQ(cArgument::ReadFloat("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_TRUE(std::isinf(cArgument::ReadFloat("3.4028236e38")));
  // -0 compares equal to 0, so the sign bit has to be looked at.
  EXPECT_TRUE(std::signbit(cArgument::ReadFloat("-0")));
}

// The truth value follows the float reading: "FF" is false although its integer reading is 255.
TEST(cCommandTest, GetBoolTreatsOnlyZeroAsFalse) {
  cArgument a;
  a.Set("0");
  EXPECT_FALSE(a.GetBool());
  a.Set("0.001");
  EXPECT_TRUE(a.GetBool());
  a.Set("FF");  // float 0: a colour is not a truth value
  EXPECT_FALSE(a.GetBool());
}

TEST(cCommandTest, DefaultsFillOnlyTheMissingTail) {
  cCommand registered;
  registered.Set(true, "SYSTEM", 10, "sp null 0");
  cCommand line;
  line.Set(false, "BODY", 0, "sp Name");
  // Defaults are matched by position: "Name" keeps place 0 and hides "null", and place 1 takes
  // "0". The given count stays at 1, so typed arguments can still be told from filled ones, while
  // id, system flag and type are taken over from the registered command.
  line.ApplyDefaults(&registered);
  EXPECT_EQ(Arguments(line), (std::vector<std::string>{"Name", "0"}));
  EXPECT_EQ(line.GetGivenArgumentCount(), 1);
  EXPECT_EQ(line.GetId(), 10);
  EXPECT_TRUE(line.IsSystem());
  EXPECT_STREQ(line.GetType().CStr(), "SYSTEM");

  cCommand longer;
  longer.Set(false, "BODY", 0, "sp Position 1 2 3");
  longer.ApplyDefaults(&registered);
  EXPECT_EQ(Arguments(longer), (std::vector<std::string>{"Position", "1", "2", "3"}));

  // Past the count: an empty argument, never a read beyond the array.
  const cArgument* past = longer.GetArgument(9);
  ASSERT_NE(past, nullptr);
  EXPECT_TRUE(past->Text().IsEmpty());
  EXPECT_EQ(past->GetFloat(), 0.0f);
  EXPECT_EQ(past->GetInt(), 0);
}

TEST(cCommandTest, ReparsingReplacesEveryArgument) {
  cCommand command;
  command.Set(false, "T", 0, "one 1 2 3 4");
  // The second line is shorter on purpose: arguments left over from the first would show up behind
  // "5".
  command.Set(false, "T", 0, "two 5");
  EXPECT_STREQ(command.GetWord().CStr(), "two");
  EXPECT_EQ(Arguments(command), (std::vector<std::string>{"5"}));
  EXPECT_EQ(command.GetArgument(0)->GetFloat(), 5.0f);
}

TEST(cCommandTest, TextAfterFirstArgumentIsTheRawRest) {
  struct Case {
    const char* text;
    const char* rest;
  } cases[] = {
      {"sp \"Title\" \"a \"quoted\" text\"  ", "\"a \"quoted\" text\""},
      {"sp Title hello world", "hello world"},
      {"sp \"Title\" \"\"", "\"\""},
      {"sp , Title,,x", "x"},
      {"sp Title", ""},
      {"sp", ""},
  };
  for (const Case& c : cases) {
    cCommand command;
    command.Set(false, "T", 0, c.text);
    EXPECT_STREQ(command.GetTextAfterFirstArgument().CStr(), c.rest) << c.text;
  }
}

}  // namespace
