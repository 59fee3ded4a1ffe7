/*
 * Splits a script line into a word and arguments, and reads each argument both as a decimal float
 * and as a hexadecimal integer. Set parses first and ApplyDefaults then fills in missing trailing
 * arguments from a registered command; in the reverse order the defaults would be lost, because
 * Set clears the list. Argument objects move between arguments_ and spare_, so parsing into the
 * same command again reuses them. GetTextAfterFirstArgument scans the stored text_ instead of the
 * parsed arguments, so quotes in the rest survive.
 */
#include "core/cCommand.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Anything else, the closing NUL included, gives -1, which ends the digit loop in ReadHex.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Skips leading blanks and one sign; `negative` tells which sign it was.
const char* SkipBlanksAndSign(const char* p, bool& negative) {
  while (IsSpace(*p)) ++p;
  negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  return p;
}
// CR and LF do not separate tokens but become part of them; the number readers skip them in front
// and stop at them behind.
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }

// A double narrowed to float as the hardware rounds it, without relying on out-of-range
// conversions: from the midpoint above the largest float on, the result is infinite.
float NarrowToFloat(double d) {
  // Halfway between the largest float, 0x1.fffffep127, and 2^128. A tie rounds to even, which is
  // upward here, hence >= in the test.
  constexpr double kFloatOverflow = 0x1.ffffffp127;
  if (std::fabs(d) >= kFloatOverflow) {
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(d < 0 ? -1 : 1));
  }
  return static_cast<float>(d);
}

const cArgument& EmptyArgument() {
  static const cArgument empty;
  return empty;
}

}  // namespace

// --- cArgument ---

float cArgument::ReadFloat(const char* text) {
  bool negative = false;
  const char* p = SkipBlanksAndSign(text, negative);
  const char* start = p;
  int intDigits = 0;
  int firstNonZero = -1;  // magnitude of the first significant digit, for range errors
  while (IsDigit(*p)) {
    if (firstNonZero < 0 && *p != '0') firstNonZero = intDigits;
    ++intDigits;
    ++p;
  }
  int magnitude = 0;
  // The power of ten of the leading digit: "00123" has five digits, the first significant one at
  // index 2, so 5 - 2 - 1 = 2.
  if (firstNonZero >= 0) magnitude = intDigits - firstNonZero - 1;
  int fracDigits = 0;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) {
      if (firstNonZero < 0 && *p != '0') {
        firstNonZero = intDigits + fracDigits;
        // "0.004" reaches its 4 with fracDigits at 2, giving -3.
        magnitude = -(fracDigits + 1);
      }
      ++fracDigits;
      ++p;
    }
  }
  if (intDigits + fracDigits == 0) return 0.0f;
  // The end moves past an exponent only if it has a digit, so "12e+" reads as 12.
  const char* end = p;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool expNegative = false;
    if (*q == '+' || *q == '-') {
      expNegative = *q == '-';
      ++q;
    }
    if (IsDigit(*q)) {
      long exponent = 0;
      while (IsDigit(*q)) {
        // The cap keeps a long exponent from overflowing; from_chars still gets all its digits.
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        ++q;
      }
      end = q;
      magnitude += static_cast<int>(expNegative ? -exponent : exponent);
    }
  }
  if (firstNonZero < 0) return negative ? -0.0f : 0.0f;
  double value = 0.0;
  auto result = std::from_chars(start, end, value, std::chars_format::general);
  // from_chars reports overflow and underflow alike and leaves value unchanged, so magnitude
  // decides: 1e400 becomes infinity, 1e-400 becomes 0.
  if (result.ec == std::errc::result_out_of_range) {
    value = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return NarrowToFloat(negative ? -value : value);
}

int32_t cArgument::ReadHex(const char* text) {
  bool negative = false;
  const char* p = SkipBlanksAndSign(text, negative);
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (int d = HexDigit(*p); d >= 0; d = HexDigit(*++p)) {
    if (!overflow) {
      value = value * 16 + static_cast<uint64_t>(d);
      // Once set, the remaining digits are passed over without being added, so the 64-bit value
      // cannot wrap.
      if (value > 0xFFFFFFFFull) overflow = true;
    }
  }
  uint32_t result;
  if (overflow) {
    result = 0xFFFFFFFFu;
  } else {
    result = static_cast<uint32_t>(value);
    // "-10" becomes 0 - 16 = FFFFFFF0, which is -16 when signed. A saturated value is not negated.
    if (negative) result = 0u - result;
  }
  return static_cast<int32_t>(result);
}

// The readings differ for the same text: "10" is 10.0 as a float but 16 as an integer.
void cArgument::Set(const cString& text) {
  text_ = text;
  floatValue_ = ReadFloat(text_.CStr());
  intValue_ = ReadHex(text_.CStr());
}

void cArgument::Set(const char* text, int32_t length) {
  if (length <= 0) {
    text_ = cString();
  } else if (text_.SetLength(length)) {
    std::memcpy(text_.GetBuffer(), text, static_cast<size_t>(length));
  }
  floatValue_ = ReadFloat(text_.CStr());
  intValue_ = ReadHex(text_.CStr());
}

void cArgument::SetConstant(int32_t value) {
  // Beyond 2^24 the float may round: 16777217 becomes 16777216, while intValue_ stays exact.
  floatValue_ = static_cast<float>(value);
  intValue_ = value;
}

// --- cCommand ---

cCommand::cCommand() = default;

cCommand::~cCommand() {
  // Moves the arguments to spare_, leaving one list to delete.
  ClearArguments();
  for (cArgument* argument : spare_) delete argument;
  spare_.Free();
  arguments_.Free();
}

void cCommand::ClearArguments() {
  for (cArgument* argument : arguments_) spare_.Add(argument);
  arguments_.count = 0;
  givenCount_ = 0;
}

// A spare still holds its old text and numbers, so the caller must overwrite it, and owns it until
// arguments_ accepts it.
cArgument* cCommand::TakeArgument() {
  if (spare_.count > 0) return spare_.items[--spare_.count];
  return new cArgument();
}

void cCommand::AddArgument(const char* text, int32_t length) {
  cArgument* argument = TakeArgument();
  if (!argument) return;
  argument->Set(text, length);
  if (arguments_.Add(argument) < 0) delete argument;
}

void cCommand::Set(bool system, const cString& type, int32_t id, const cString& text) {
  system_ = system;
  text_ = text;
  type_ = type;
  id_ = id;
  // Stays if the text yields no token, which is what IsEmpty tests.
  word_ = kNoWord;
  ClearArguments();

  // Characters before an opening quote run on into the quoted text, so a token is not always a
  // slice of the line: gather it.
  const char* p = text_.CStr();
  char small[256];
  std::string large;
  int32_t length = 0;
  bool useLarge = false;
  bool quoted = false;
  bool haveWord = false;
  auto append = [&](char c) {
    if (!useLarge && length < static_cast<int32_t>(sizeof small)) {
      small[length++] = c;
      return;
    }
    // The 257th character moves the token from the stack buffer to the string; length keeps
    // counting across both.
    if (!useLarge) {
      large.assign(small, static_cast<size_t>(length));
      useLarge = true;
    }
    large += c;
    ++length;
  };
  auto finish = [&]() {
    quoted = false;
    // Repeated separators and empty quotes arrive here with length 0 and add nothing.
    if (length > 0) {
      const char* token = useLarge ? large.data() : small;
      if (!haveWord) {
        if (word_.SetLength(length)) std::memcpy(word_.GetBuffer(), token, static_cast<size_t>(length));
        haveWord = true;
      } else {
        AddArgument(token, length);
      }
    }
    length = 0;
    useLarge = false;
    large.clear();
  };
  for (; *p; ++p) {
    const char c = *p;
    if (quoted) {
      if (IsQuote(c)) {
        finish();
      } else {
        append(c);
      }
    } else if (IsSeparator(c)) {
      finish();
    } else if (IsQuote(c)) {
      // Lines end at CR LF: a word ending in CR that ran on into quoted text starting with LF
      // would hold a line end, and no file written from it could be read back. The word ends at
      // the CR instead.
      if (length > 0 && (useLarge ? large.back() : small[length - 1]) == '\r' && p[1] == '\n') finish();
      // What is gathered so far is kept: a"b c"d gives the tokens "ab c" and "d".
      quoted = true;
    } else {
      append(c);
    }
  }
  // Ends a last token that has no separator after it, or whose quote was never closed.
  finish();
  givenCount_ = arguments_.count;
}

void cCommand::ApplyDefaults(const cCommand* registered) {
  if (!registered) return;
  system_ = registered->system_;
  word_ = registered->word_;
  type_ = registered->type_;
  id_ = registered->id_;
  // Defaults are matched by position: "800" against registered "1024 768" becomes 800 and 768.
  for (int32_t j = arguments_.count; j < registered->arguments_.count; ++j) {
    cArgument* argument = TakeArgument();
    if (!argument) return;
    *argument = *registered->arguments_.items[j];
    if (arguments_.Add(argument) < 0) delete argument;
  }
}

const cArgument* cCommand::GetArgument(int32_t index) const {
  if (index < 0 || index >= arguments_.count) return &EmptyArgument();
  return arguments_.items[index];
}

cArgument* cCommand::GetArgumentForUpdate(int32_t index) {
  // Null, not the shared empty argument: a write to that one would show up in every command.
  if (index < 0 || index >= arguments_.count) return nullptr;
  return arguments_.items[index];
}

cString cCommand::GetTextAfterFirstArgument() const {
  // The same walk as Set, counting tokens, up to the end of the second one.
  const char* text = text_.CStr();
  const char* p = text;
  bool quoted = false;
  int32_t tokens = 0;
  int32_t length = 0;
  const char* restStart = nullptr;
  for (; *p && !restStart; ++p) {
    const char c = *p;
    bool ends = false;
    if (quoted) {
      if (IsQuote(c)) {
        ends = true;
      } else {
        ++length;
      }
    } else if (IsSeparator(c)) {
      ends = true;
    } else if (IsQuote(c)) {
      quoted = true;
    } else {
      ++length;
    }
    if (ends) {
      quoted = false;
      // The token count rises only for a non-empty token; p + 1 steps over the separator or
      // closing quote that ended it.
      if (length > 0 && ++tokens == 2) restStart = p + 1;
      length = 0;
    }
  }
  // Also taken when the text stops right at the end of the second token.
  if (!restStart) return cString();
  while (IsSeparator(*restStart)) ++restStart;
  const char* end = restStart + std::strlen(restStart);
  while (end > restStart && (end[-1] == ' ' || end[-1] == '\t')) --end;
  cString rest;
  const int32_t n = static_cast<int32_t>(end - restStart);
  if (n > 0 && rest.SetLength(n)) std::memcpy(rest.GetBuffer(), restStart, static_cast<size_t>(n));
  return rest;
}
