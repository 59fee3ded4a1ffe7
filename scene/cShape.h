// A filled polygon from a list of points: panel fills. The points are clipped into triangles by
// their corners alone (ear clipping without a containment test), so the polygon must be wound so
// that its convex corners turn the clipping way (the square (0,0), (1,0), (1,1), (0,1) does), and
// a concave polygon whose clipped corner holds another point gives overlapping triangles.
//
//   shape->SetPoint(0, {0, 0, 0}); ... shape->SetPoint(3, {0, 1, 0}); shape->MarkDirty();
#pragma once
#include "base/Maths.h"
#include "base/cArray.h"
#include "scene/cModel.h"

class cShape : public cModel {
 public:
  QV_POOLED("cShape")

  cShape();

  void Build() override;

  void SetColor(ARGB colour) { shapeColor = colour; }
  ARGB GetColor() const { return shapeColor; }
  // Grows the list to index + 1 (new points zero). A negative index does nothing.
  void SetPoint(int32_t index, const cVector3& point);
  void ClearPoints() { points.count = 0; }
  int32_t GetPointCount() const { return points.GetCount(); }

  // Triangulates the polygon of `count` points whose x and y floats start every `stride` bytes at
  // `first`: writes 3 x (count - 2) point numbers to `indices`. `work` is scratch storage; it is
  // freed afterwards. Shared with the skin shape.
  static void ClipEars(const uint8_t* first, int32_t stride, int32_t count, cArray<int32_t>& work,
                       uint16_t* indices);

 protected:
  ARGB shapeColor = 0xFFFFFFFFu;
  cArray<cVector3> points;
  cArray<int32_t> work;  // point numbers still to clip, only during Build
};
