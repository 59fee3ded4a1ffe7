// Numbers shown to the player (high scores, trophy values, challenge scores) in groups of three
// digits joined by the language text "THOUSANDSEPARATOR": the leading group unpadded, every later
// group three digits. The menu and the in-game interface both write them so.
//
//   FormatGroupedNumber(1234567);   // "1,234,567" with an English separator
#pragma once
#include <cstdint>

#include "base/cString.h"

cString FormatGroupedNumber(int32_t value);

// A language text used as a format: its first conversion ('%' and the character after it)
// replaced by value, the rest as it stands, however long the result.
cString FillFormat(const cString& format, const cString& value);
