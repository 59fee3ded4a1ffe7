/*
 * Registers twelve properties with their defaults and leaves the values in the property store:
 * update and commit do nothing for these ids and hand the rest to cBody. A control joins its group
 * in Spawn rather than in the constructor, so a bare instance is not a member.
 */
#include "game/entities/ceFoliageControl.h"

#include "core/cProperty.h"

namespace {

constexpr const char* kGroup = "FoliageControls";

// The check relies on the twelve ids running without a gap from 23 (kPropShape) to 34 (kPropSlot);
// a new id outside those bounds would go to cBody instead.
bool IsOwn(const cProperty* property) {
  return property->GetId() >= ceFoliageControl::kPropShape && property->GetId() <= ceFoliageControl::kPropSlot;
}

}  // namespace

ceFoliageControl::ceFoliageControl() {
  SetType("FOLIAGECONTROL");
  struct Row {
    const char* name;
    int32_t id;
    float value;
    const char* text;  // a text property's default; null for a number
  };
  const Row rows[] = {
      {"Shape", kPropShape, 0.0f, nullptr},
      {"ShapeParam0", kPropShapeParam0, 0.0f, nullptr},
      {"ShapeParam1", kPropShapeParam1, 0.0f, nullptr},
      {"Count", kPropCount, 100.0f, nullptr},
      {"Slot", kPropSlot, 0.0f, nullptr},
      {"MinSize", kPropMinSize, 5.0f, nullptr},
      {"MaxSize", kPropMaxSize, 10.0f, nullptr},
      {"Color", kPropColor, 0.0f, "FFFFFFFF"},
      {"Function", kPropFunction, 0.0f, nullptr},
      {"FunctionParam0", kPropFunctionParam0, 0.0f, nullptr},
      {"FunctionParam1", kPropFunctionParam1, 0.0f, nullptr},
      {"FunctionParam2", kPropFunctionParam2, 0.0f, nullptr},
  };
  for (const Row& row : rows) {
    // Only a row with a text becomes a string property, so the 0 in the "Color" row is never used.
    if (row.text) {
      RegisterStringProperty(row.name, row.id, row.text, 0);
    } else {
      RegisterProperty(row.name, row.id, row.value, 0);
    }
  }
}

ceFoliageControl::~ceFoliageControl() { LeaveGroup(kGroup); }

void ceFoliageControl::UpdateProperty(cProperty* property) {
  if (!IsOwn(property)) cBody::UpdateProperty(property);
}

void ceFoliageControl::CommitProperty(cProperty* property) {
  if (!IsOwn(property)) cBody::CommitProperty(property);
}

cBody* ceFoliageControl::Spawn(const cString& newName) {
  auto* control = new ceFoliageControl;
  if (!control) return nullptr;
  control->SetName(newName);
  control->JoinGroup(kGroup);
  return control;
}
