/*
 * Fills a value curve from script commands or direct calls, keeping its points in the key order
 * that the lookup in GetValue depends on.
 */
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
  // A NaN key has no place in the order, so lookups return to the halving search until Clear.
  if (!(key == key)) ordered_ = false;
  const int32_t i = Find(key);
  // Covers an empty curve (-1) and a key above all others. With keys 0 and 1, key 0.5 gets index 1
  // and is inserted between them.
  if (i < 0 || i >= points_.count) {
    points_.Add({key, value});
  } else if (points_.items[i].key == key) {
    points_.items[i].value = value;
  } else {
    points_.InsertAt(i, {key, value});
  }
}
