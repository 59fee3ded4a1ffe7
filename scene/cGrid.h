// A square grid of lines in the x-y plane, centred on the origin, with every n-th line in a
// highlight colour (the lines through the origin always are): the editor's grid. The owner sets
// the fields and marks the model dirty.
//
//   grid->spacing = 25.0f; grid->halfCount = 10; grid->MarkDirty();
#pragma once
#include "scene/cModel.h"

class cGrid : public cModel {
 public:
  QV_POOLED("cGrid")

  cGrid();

  void Build() override;

  float spacing = 10.0f;
  int32_t halfCount = 25;  // 2 x halfCount + 1 lines each way
  ARGB color = 0xFF303030u;
  ARGB highlightColor = 0xFF505050u;
  int32_t highlightEvery = 5;  // 0: no line is highlighted
};
