// A model made of slot models: slot s owns vertices s x verticesPerSlot onward and indices
// s x indicesPerSlot onward, filled from the slot model's vertices (moved by its local matrix) and
// sub-mesh 0's indices. The slot models stay their owners'. No part of the program creates one.
//
//   collection->SetVertexFormat(1); collection->SetSlotSizes(4, 6);
//   collection->SetSlot(0, sprite); collection->Build();
//
// A slot whose model is null or of another vertex format is empty: its indices are 0 and its
// vertices zero. A slot model's extra vertices or indices are left out, missing ones are zero, and
// an index that would leave its slot points at the slot's first vertex.
#pragma once
#include "base/cArray.h"
#include "scene/cModel.h"

class cSlotCollection : public cModel {
 public:
  QV_POOLED("cSlotCollection")

  cSlotCollection();

  void Build() override;

  // Grows the slot list to index + 1 (new slots empty). A negative index does nothing.
  void SetSlot(int32_t index, cModel* model);
  cModel* GetSlot(int32_t index) const {
    return index >= 0 && index < slots.GetCount() ? slots[index] : nullptr;
  }
  int32_t GetSlotCount() const { return slots.GetCount(); }
  void SetSlotSizes(int32_t vertices, int32_t indices) {
    verticesPerSlot = vertices;
    indicesPerSlot = indices;
  }

 protected:
  cArray<cModel*> slots;
  int32_t verticesPerSlot = 0;
  int32_t indicesPerSlot = 0;
};
