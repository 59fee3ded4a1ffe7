// An invisible marker for one patch of grass blades: a rectangle ("Shape" 0, "ShapeParam0" along x
// by "ShapeParam1" along y) or a disc ("Shape" 1, diameter "ShapeParam0") centred on the marker,
// with "Count" blades between "MinSize" and "MaxSize", the colour "Color", the texture cell
// "Slot" and the patch value "Function". The world rebuilds its grass from every member of
// "FoliageControls", reading these properties by name; the control itself only stores them.
#pragma once
#include <cstdint>

#include "scene/cBody.h"

class ceFoliageControl : public cBody {
 public:
  QV_POOLED("ceFoliageControl")

  static constexpr int32_t kPropShape = 23;
  static constexpr int32_t kPropCount = 24;
  static constexpr int32_t kPropShapeParam0 = 25;
  static constexpr int32_t kPropShapeParam1 = 26;
  static constexpr int32_t kPropMinSize = 27;
  static constexpr int32_t kPropMaxSize = 28;
  static constexpr int32_t kPropColor = 29;
  static constexpr int32_t kPropFunction = 30;
  static constexpr int32_t kPropFunctionParam0 = 31;
  static constexpr int32_t kPropFunctionParam1 = 32;
  static constexpr int32_t kPropFunctionParam2 = 33;
  static constexpr int32_t kPropSlot = 34;

  ceFoliageControl();
  // Leaves "FoliageControls" first.
  ~ceFoliageControl() override;

  // Its own twelve live in the property store; the others are the body's.
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  cBody* Spawn(const cString& newName) override;
};
