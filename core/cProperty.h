// A named value of a module: numeric (an array of floats) or text, fixed at construction. The id
// ties the property to a field of its module: with an id of 0 or more the module refreshes the
// property before every read and applies it after every write (see cModule); a negative id marks
// a plain stored value. A locked property is still stored when written but never applied and
// never saved.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cSortable.h"
#include "base/cString.h"

class cProperty : public cSearchable {
 public:
  QV_POOLED("cProperty")

  explicit cProperty(bool isString);
  ~cProperty() override;

  bool IsString() const { return isString_; }
  const cString& GetText() const { return text_; }
  int32_t GetId() const { return id_; }
  int32_t GetCount() const { return values_.count; }
  // 0.0 at or beyond the count.
  float GetValue(int32_t index) const;
  const cString& GetDisplayName() const { return displayName_; }
  bool IsLocked() const { return locked_; }
  void Lock() { locked_ = true; }
  // Values 0 to 2; 0.0 for each missing one.
  cVector3 GetVector3() const;

  // The value array grows to index + 1, new places 0.0. A negative index changes nothing.
  void SetValue(float value, int32_t index);
  void SetText(const cString& text) { text_ = text; }
  void SetVector3(float x, float y, float z);
  void SetDisplayNameAndId(const cString& displayName, int32_t id);
  // Drops every value (a numeric property then saves nothing).
  void ClearValues() { values_.count = 0; }

 private:
  int32_t id_ = 0;
  cString displayName_ = "Property";
  cArray<float> values_;
  cString text_;
  bool isString_ = false;
  bool locked_ = false;
};
