// A skin drawn as a flat polygon: the x and y of its bind positions, clipped into triangles as a
// cShape clips its points, in white (vertex format 0, in the skin's device buffers). No part of
// the program creates one.
#pragma once
#include "base/cArray.h"
#include "scene/cSkin.h"

class cSkinShape : public cSkin {
 public:
  QV_POOLED("cSkinShape")

  cSkinShape() = default;

  void Build() override;

 protected:
  cArray<int32_t> work;
};
