/*
 * Stores a property's floats in an array that grows on demand, so reads past its end give 0.0
 * instead of failing.
 */
#include "core/cProperty.h"

cProperty::cProperty(bool isString) : isString_(isString) {}

cProperty::~cProperty() = default;

float cProperty::GetValue(int32_t index) const {
  if (index < 0 || index >= values_.count) return 0.0f;
  return values_.items[index];
}

cVector3 cProperty::GetVector3() const { return cVector3(GetValue(0), GetValue(1), GetValue(2)); }

void cProperty::SetValue(float value, int32_t index) {
  if (index < 0) return;
  if (index >= values_.count) {
    int32_t old = values_.count;
    // If the array cannot grow, the write is dropped.
    if (!values_.SetSize(index + 1)) return;
    for (int32_t i = old; i < values_.count; ++i) values_.items[i] = 0.0f;
  }
  values_.items[index] = value;
}

void cProperty::SetVector3(float x, float y, float z) {
  // Index 2 goes first so that the array grows to three values in one step.
  SetValue(z, 2);
  SetValue(x, 0);
  SetValue(y, 1);
}

void cProperty::SetDisplayNameAndId(const cString& displayName, int32_t id) {
  displayName_ = displayName;
  id_ = id;
}
