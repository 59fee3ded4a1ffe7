/*
 * Builds text for the player: one function groups a number's digits, the other puts a value into a
 * format text.
 */
#include "game/shell/FormatGroupedNumber.h"

#include "core/cInterpreter.h"

cString FormatGroupedNumber(int32_t value) {
  const cString separator = cInterpreter::GetText("THOUSANDSEPARATOR");
  // A negative number is its sign before the grouped magnitude (the lowest one's too).
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  cString out = value < 0 ? "-" : "";
  bool first = true;
  for (const int64_t unit : {1000000000LL, 1000000LL, 1000LL}) {
    // 1234567 skips the billions, gives 1 unpadded, then 234, and leaves 567 for the line after
    // the loop.
    if (magnitude < unit) continue;
    out += cString::FromInt(static_cast<int32_t>((magnitude / unit) % 1000), first ? 0 : -3);
    out += separator;
    first = false;
  }
  out += cString::FromInt(static_cast<int32_t>(magnitude % 1000), first ? 0 : -3);
  return out;
}

cString FillFormat(const cString& format, const cString& value) {
  for (int32_t i = 0; i < format.GetLength(); ++i) {
    if (format[i] != '%') continue;
    // A '%' that ends the text has nothing after it, so it alone is replaced.
    const int32_t after = i + 2 <= format.GetLength() ? i + 2 : i + 1;
    return format.Left(i) + value + format.MidToEnd(after);
  }
  return format;
}
