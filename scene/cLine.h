// A band of constant width along a poly-line: panel borders. The band is made of stroke layers,
// outer ones on the positive side of the line and inner ones on the negative side, each with its
// own width and colour and the first of each list nearest to the line; the joints are mitred so
// that every layer keeps its width on both segments. Point colours tint the band, or, when flat
// shaded, give every segment the colour of its first point. The line may close on itself.
//
//   line->SetPoint(0, a); line->SetPoint(1, b); line->SetStroke(2, 0xFF404040); line->Build();
//
// No setter marks the model dirty: the owner rebuilds once it has set the line up.
#pragma once
#include "base/Maths.h"
#include "base/cArray.h"
#include "scene/cModel.h"

struct cLineStroke {
  float width;
  ARGB color;
};

class cLine : public cModel {
 public:
  QV_POOLED("cLine")

  cLine();

  void Build() override;

  void SetColor(ARGB colour) { lineColor = colour; }
  ARGB GetColor() const { return lineColor; }
  void SetClosed() { closed = 1; }
  void SetFlatShaded() { flatShaded = 1; }
  // Grows the points (new ones zero) and the point colours (new ones white) to index + 1 and
  // makes the point's colour white. A negative index does nothing.
  void SetPoint(int32_t index, const cVector3& point);
  // The point colours keep their entries.
  void ClearPoints() { points.count = 0; }
  void SetPointColor(int32_t index, ARGB colour);
  int32_t GetPointCount() const { return points.GetCount(); }
  ARGB GetPointColor(int32_t index) const {
    return index >= 0 && index < pointColors.GetCount() ? pointColors[index] : 0xFFFFFFFFu;
  }
  // The first outer stroke.
  void SetStroke(float width, ARGB colour);
  void ClearStrokes();
  // Makes every point grey by the segment that starts there: its normal, tilted out of the plane
  // by `bias`, turned against the light's direction of travel gives white, turned with it black.
  // `reverse` takes the segments the other way round.
  void ShadePoints(float bias, const cVector3& light, bool reverse);

 protected:
  ARGB lineColor = 0x80000000u;
  cArray<cLineStroke> outerStrokes;
  cArray<cLineStroke> innerStrokes;
  cArray<cVector3> points;
  cArray<ARGB> pointColors;
  uint8_t closed = 0;
  uint8_t flatShaded = 0;

 private:
  bool GrowPointColors(int32_t count);
};
