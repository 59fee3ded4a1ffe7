// Rings of points around a centre: the mouse pointer's fallback arrow and the editor's object
// markers. Ring j lies at the sum of the radius steps of rings 0..j, turned by the sum of their
// angle steps from a start of half a turn; its points are spread evenly round the circle, or,
// with one direction per point, placed along those directions. Each ring is joined to the one
// inside it (the first to the centre) by a band of triangles.
//
//   poly->SetPointCount(4); poly->SetRing(0, 24.0f, 0.0f, 0xC0FFFFFF); poly->Build();
#pragma once
#include "base/Maths.h"
#include "base/cArray.h"
#include "scene/cModel.h"

struct cRadialRing {
  float radiusStep;
  float angleStep;  // radians
  ARGB color;
};

class cRadialPoly : public cModel {
 public:
  QV_POOLED("cRadialPoly")

  cRadialPoly();

  void Build() override;

  void SetCenterColor(ARGB colour) { centerColor = colour; }
  // With directions in use, also resets them.
  void SetPointCount(int32_t count);
  int32_t GetPointCount() const { return pointCount; }
  // Grows the ring list to index + 1 (new rings zero). A negative index does nothing.
  void SetRing(int32_t index, const cRadialRing& ring);
  void SetRing(int32_t index, float radiusStep, float angleStep, ARGB colour) {
    SetRing(index, cRadialRing{radiusStep, angleStep, colour});
  }
  // One zero direction per point.
  void ResetDirections();
  // Switches to one direction per point (all reset) the first time; an index outside the points
  // does nothing.
  void SetPointDirection(int32_t index, const cVector3& direction);
  cArray<cRadialRing>& GetRings() { return rings; }
  bool UsesDirections() const { return useDirections != 0; }

 protected:
  int32_t pointCount = 3;
  uint8_t useDirections = 0;
  ARGB centerColor = 0x80000000u;
  cArray<cRadialRing> rings;
  cArray<cVector3> directions;
};
