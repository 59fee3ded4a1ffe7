/*
 * Fills a colour gradient in key order and splits each colour into float channels when it is
 * added, so that GetColor can blend without unpacking bytes.
 */
#include "render/cColorGradient.h"

#include "core/cCommand.h"
#include "core/cInterpreter.h"

cColorGradient::cColorGradient() {
  SetType("COLORGRADIENT");
  name = "ColorGradient";
  points_.grow = 16;
  RegisterCommands();
}

cColorGradient::~cColorGradient() { points_.Free(); }

void cColorGradient::RegisterCommands() {
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter || interpreter->IsTypeRegistered(GetType())) return;
  interpreter->AddCommand(this, kCmdClear, "clear");
  interpreter->AddCommand(this, kCmdAddColor, "addcolor 0.0f FFFFFFFF");
}

void cColorGradient::ExecuteCommand(cCommand* command) {
  if (!command) return;
  switch (command->GetId()) {
    case kCmdClear: Clear(); break;
    case kCmdAddColor:
      AddColor(command->GetArgument(0)->GetFloat(),
               static_cast<ARGB>(command->GetArgument(1)->GetInt()));
      break;
    default: break;
  }
}

namespace {

cGradientPoint MakePoint(float key, ARGB color) {
  cGradientPoint point{key, color, {}};
  // Shifts of 24, 16, 8 and 0 take alpha, red, green and blue in turn: FF804020 becomes 255, 128,
  // 64, 32.
  for (int c = 0; c < 4; ++c) point.channels[c] = static_cast<float>((color >> (24 - 8 * c)) & 0xFF);
  return point;
}

}  // namespace

int32_t cColorGradient::Find(float key) const { return FindCurveKey(points_, key); }

void cColorGradient::AddColor(float key, ARGB color) {
  // NaN breaks the ascending order that the counting search needs, so GetColor uses Find from then
  // until Clear.
  if (!(key == key)) ordered_ = false;
  const int32_t i = Find(key);
  if (i < 0 || i >= points_.count) {
    points_.Add(MakePoint(key, color));
  } else if (points_.items[i].key == key) {
    // The whole point is rebuilt so that its float channels match the new colour.
    points_.items[i] = MakePoint(points_.items[i].key, color);
  } else {
    points_.InsertAt(i, MakePoint(key, color));
  }
}
