#include "render/cColorGradient.h"

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "render/cCharacteristic.h"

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

int32_t cColorGradient::Find(float key) const { return FindCurveKey(points_, key); }

void cColorGradient::AddColor(float key, ARGB color) {
  const int32_t i = Find(key);
  if (i < 0 || i >= points_.count) {
    points_.Add({key, color});
  } else if (points_.items[i].key == key) {
    points_.items[i].color = color;
  } else {
    points_.InsertAt(i, {key, color});
  }
}

ARGB cColorGradient::GetColor(float key) const {
  const int32_t count = points_.count;
  if (count <= 0) return 0;
  const int32_t i = Find(key);
  if (i >= count) return points_.items[count - 1].color;
  if (i <= 0) return points_.items[0].color;
  const cGradientPoint& a = points_.items[i - 1];
  const cGradientPoint& b = points_.items[i];
  const float t = (key - a.key) / (b.key - a.key);
  ARGB out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const float from = static_cast<float>((a.color >> shift) & 0xFF);
    const float to = static_cast<float>((b.color >> shift) & 0xFF);
    float channel = (1.0f - t) * from + t * to;
    // Keys are finite and sorted, so t lies in [0, 1]; the clamp only guards the conversion.
    if (!(channel >= 0.0f)) channel = 0.0f;
    if (channel > 255.0f) channel = 255.0f;
    out |= static_cast<ARGB>(channel) << shift;
  }
  return out;
}
