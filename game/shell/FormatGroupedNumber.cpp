#include "game/shell/FormatGroupedNumber.h"

#include "core/cInterpreter.h"

cString FormatGroupedNumber(int32_t value) {
  const cString separator = cInterpreter::GetText("THOUSANDSEPARATOR");
  cString out;
  bool first = true;
  for (const int32_t unit : {1000000000, 1000000, 1000}) {
    if (value < unit) continue;
    out += cString::FromInt((value / unit) % 1000, first ? 0 : -3);
    out += separator;
    first = false;
  }
  out += cString::FromInt(value % 1000, first ? 0 : -3);
  return out;
}

cString FillFormat(const cString& format, const cString& value) {
  for (int32_t i = 0; i < format.GetLength(); ++i) {
    if (format[i] != '%') continue;
    const int32_t after = i + 2 <= format.GetLength() ? i + 2 : i + 1;
    return format.Left(i) + value + format.MidToEnd(after);
  }
  return format;
}
