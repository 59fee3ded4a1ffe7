#include "render/cCharacteristic.h"

#include "core/cCommand.h"
#include "core/cInterpreter.h"

cCharacteristic::cCharacteristic() {
  SetType("CHARACTERISTIC");
  name = "Characteristic";
  points_.grow = 16;
  RegisterCommands();
}

cCharacteristic::~cCharacteristic() { points_.Free(); }

void cCharacteristic::RegisterCommands() {
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter || interpreter->IsTypeRegistered(GetType())) return;
  interpreter->AddCommand(this, kCmdClear, "clear");
  interpreter->AddCommand(this, kCmdAddValue, "addvalue 0.0f 0.0f");
}

void cCharacteristic::ExecuteCommand(cCommand* command) {
  if (!command) return;
  switch (command->GetId()) {
    case kCmdClear: Clear(); break;
    case kCmdAddValue:
      AddValue(command->GetArgument(0)->GetFloat(), command->GetArgument(1)->GetFloat());
      break;
    default: break;
  }
}

int32_t cCharacteristic::Find(float key) const { return FindCurveKey(points_, key); }

void cCharacteristic::AddValue(float key, float value) {
  const int32_t i = Find(key);
  if (i < 0 || i >= points_.count) {
    points_.Add({key, value});
  } else if (points_.items[i].key == key) {
    points_.items[i].value = value;
  } else {
    points_.InsertAt(i, {key, value});
  }
}

float cCharacteristic::GetValue(float key) const {
  const int32_t count = points_.count;
  if (count <= 0) return 0.0f;
  const int32_t i = Find(key);
  if (i >= count) return points_.items[count - 1].value;
  if (i <= 0) return points_.items[0].value;
  const cCurvePoint& a = points_.items[i - 1];
  const cCurvePoint& b = points_.items[i];
  const float t = (key - a.key) / (b.key - a.key);
  return (1.0f - t) * a.value + t * b.value;
}
