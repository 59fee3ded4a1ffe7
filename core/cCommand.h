// Script commands. A module class registers each of its commands once, as one text holding the
// command word and its default arguments ("screensize 1024 768"), with a number of its own. A
// script line is parsed into the same form: a word and a list of arguments, each held three ways
// (its text, a decimal float, a hexadecimal integer). When a line runs, the registered command of
// the current module's class supplies the id and the arguments the line leaves out.
//
// Tokens are separated by blanks, commas and tabs; a double or single quote opens a quoted text
// that either quote closes; there is no escape character, and an empty quoted text gives no token.
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "base/cSortable.h"
#include "base/cString.h"

class cArgument {
 public:
  QV_POOLED("cCommand")

  // Stores the text and both numeric readings.
  void Set(const cString& text);
  void Set(const char* text, int32_t length);
  cString GetText() const { return text_; }
  const cString& Text() const { return text_; }
  float GetFloat() const { return floatValue_; }
  int32_t GetInt() const { return intValue_; }
  // A NaN counts as true.
  bool GetBool() const { return !(floatValue_ == 0.0f); }
  // A named constant replaces both readings; the text stays.
  void SetConstant(int32_t value);

  // The longest decimal prefix (optional blanks and sign, digits with an optional point, an
  // optional exponent), read in the C locale whatever the process locale; 0 without digits.
  // Hexadecimal forms, "inf" and "nan" are not numbers here.
  static float ReadFloat(const char* text);
  // Hexadecimal digits after optional blanks, sign and "0x"; 0 without digits. Values beyond
  // 32 bits saturate at FFFFFFFF; a minus sign negates modulo 2^32.
  static int32_t ReadHex(const char* text);

 private:
  cString text_;
  float floatValue_ = 0.0f;
  int32_t intValue_ = 0;
};

class cCommand : public cSearchable {
 public:
  QV_POOLED("cCommand")

  // The word of a text that holds none.
  static constexpr const char* kNoWord = "<NULL>";

  cCommand();
  ~cCommand() override;

  // Parses text into the word and the arguments (see the top of this file).
  void Set(bool system, const cString& type, int32_t id, const cString& text);
  // Takes system, word, type and id from the registered command and appends the registered
  // defaults for the arguments this command lacks.
  void ApplyDefaults(const cCommand* registered);

  int32_t GetArgumentCount() const { return arguments_.count; }
  // Arguments written on the line itself, before ApplyDefaults filled in the rest.
  int32_t GetGivenArgumentCount() const { return givenCount_; }
  // Past the count: an empty argument (text "", both numbers 0).
  const cArgument* GetArgument(int32_t index) const;
  cArgument* GetArgumentForUpdate(int32_t index);
  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  const cString& GetText() const { return text_; }
  const cString& GetWord() const { return word_; }
  const cString& GetType() const { return type_; }
  bool IsSystem() const { return system_; }
  bool IsEmpty() const { return cString::EqualsText(word_, kNoWord); }

  // The raw text after the word and the first argument's token, for commands that read the rest
  // of the line as it stands: separators before it skipped, blanks and tabs after it dropped.
  // Empty when nothing follows.
  cString GetTextAfterFirstArgument() const;

 private:
  void ClearArguments();
  // A spare argument when one is kept, else a new one; null when the memory manager refuses.
  cArgument* TakeArgument();
  void AddArgument(const char* text, int32_t length);

  bool system_ = false;
  int32_t id_ = 0;
  cString type_;
  cString word_;
  cString text_;
  cArray<cArgument*> arguments_;
  // Parsed arguments that were dropped by the last Set, kept for reuse: a script line is parsed
  // into the same stack command again and again.
  cArray<cArgument*> spare_;
  int32_t givenCount_ = 0;
};
