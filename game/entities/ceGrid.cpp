/*
 * Translates between five number or text properties and the fields of a line-grid model. The model
 * exists only from OnSpawn on; before that, update and commit return early for the grid's own ids
 * and leave the stored values alone. Afterwards the model holds the values that count: a commit
 * converts what was written and marks the model dirty, and an update reads the result back. Ids
 * outside the grid's own range go to cPhysicsEntity.
 */
#include "game/entities/ceGrid.h"

#include <cstdio>

#include "core/cCommand.h"
#include "core/cProperty.h"
#include "scene/cGrid.h"

namespace {

constexpr const char* kGroup = "Helpers";

// Writes no leading zeros, so 0x0000FF80 reads back as "ff80"; eight digits at most and the
// terminator fit the buffer.
cString LowerHex(ARGB colour) {
  char text[16];
  std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(colour));
  return cString(text);
}

ARGB ReadColor(const cProperty* property) {
  return static_cast<ARGB>(cArgument::ReadHex(property->GetText().CStr()));
}

}  // namespace

ceGrid::ceGrid() {
  SetType("GRID");
  SetCollides(true);
  AddCollisionGroup("None");
  RegisterProperty("Size", kPropSize, 0.0f, 0);
  RegisterProperty("Spacing", kPropSpacing, 0.0f, 0);
  RegisterProperty("HighlightEvery", kPropHighlightEvery, 0.0f, 0);
  RegisterStringProperty("Color", kPropColor, "", 0);
  RegisterStringProperty("ColorHighlight", kPropColorHighlight, "", 0);
}

ceGrid::~ceGrid() { LeaveGroup(kGroup); }

cBody* ceGrid::Spawn(const cString& newName) {
  auto* grid = new ceGrid;
  if (grid) grid->SetName(newName);
  return grid;
}

void ceGrid::OnSpawn() {
  if (!gridModel) {
    gridModel = new cGrid;
    if (gridModel) {
      gridModel->SetMaterialName(0, "SYSTEM/default");
      AddModel(gridModel);
    }
  }
  JoinGroup(kGroup);
  cPhysicsEntity::OnSpawn();
}

bool ceGrid::IsOwn(const cProperty* property) {
  return property->GetId() >= kPropSize && property->GetId() <= kPropColorHighlight;
}

void ceGrid::UpdateProperty(cProperty* property) {
  if (!IsOwn(property)) {
    cPhysicsEntity::UpdateProperty(property);
    return;
  }
  // Without the model (the prototype) the stored values stand.
  if (!gridModel) return;
  // Shows what the model took over, not what was written: a "Size" of 12.7 comes back as 12.
  switch (property->GetId()) {
    case kPropSize: property->SetValue(static_cast<float>(gridModel->halfCount), 0); break;
    case kPropSpacing: property->SetValue(gridModel->spacing, 0); break;
    case kPropHighlightEvery: property->SetValue(static_cast<float>(gridModel->highlightEvery), 0); break;
    case kPropColor: property->SetText(LowerHex(gridModel->color)); break;
    case kPropColorHighlight: property->SetText(LowerHex(gridModel->highlightColor)); break;
    default: break;
  }
}

void ceGrid::CommitProperty(cProperty* property) {
  if (!IsOwn(property)) {
    cPhysicsEntity::CommitProperty(property);
    return;
  }
  if (!gridModel) return;
  switch (property->GetId()) {
    case kPropSize: {
      int32_t size = TruncToInt(property->GetValue(0));
      // 2 x 8191 + 1 = 16383 lines of four vertices make 65532, just inside 16-bit indices. A
      // "Size" of 9000 therefore becomes 8191, and the flag keeps later commits from logging
      // again.
      if (size > kMaxSize) {
        if (!sizeLimitLogged) {
          Log(cString("Grid size ") + cString::FromInt(size) + " is more than the grid can draw; " +
                  cString::FromInt(kMaxSize) + " is used.",
              2);
          sizeLimitLogged = true;
        }
        size = kMaxSize;
      }
      gridModel->halfCount = size;
      break;
    }
    case kPropSpacing: gridModel->spacing = property->GetValue(0); break;
    case kPropHighlightEvery: gridModel->highlightEvery = TruncToInt(property->GetValue(0)); break;
    case kPropColor: gridModel->color = ReadColor(property); break;
    case kPropColorHighlight: gridModel->highlightColor = ReadColor(property); break;
    default: break;
  }
  gridModel->MarkDirty();
}
