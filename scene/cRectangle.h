// A flat quad with four corner colours: panel fills, faders and the load screen. Its first corner
// lies at the origin and it spans width x height along +x and +y (interface units, y down).
//
//   rect->SetSize(100, 50); rect->SetCornerColors(top, top, bottom, bottom); rect->MarkDirty();
//
// Neither setter marks the model dirty: the caller rebuilds when it has set everything.
#pragma once
#include "scene/cModel.h"

class cRectangle : public cModel {
 public:
  QV_POOLED("cRectangle")

  enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

  cRectangle() = default;

  void Build() override;

  void SetSize(float w, float h) {
    width = w;
    height = h;
  }
  void SetCornerColors(ARGB topLeft, ARGB topRight, ARGB bottomLeft, ARGB bottomRight) {
    cornerColor[kTopLeft] = topLeft;
    cornerColor[kTopRight] = topRight;
    cornerColor[kBottomLeft] = bottomLeft;
    cornerColor[kBottomRight] = bottomRight;
  }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  ARGB GetCornerColor(int32_t corner) const { return cornerColor[corner]; }

 protected:
  ARGB cornerColor[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  float width = 0.0f;
  float height = 0.0f;
};
