// A node of an animated model: a scene body that also keeps its matrix in the model's own space
// and the inverse of that matrix in the bind pose. Skins deform their vertices with the two.
//
// This is the part of the bone that skins read; animation tracks, the bone's update and its
// transform come with the animated models.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "scene/cBody.h"

class cBone : public cBody {
 public:
  QV_POOLED("cBone")

  cBone() = default;

  // Placement in the animated model's space.
  cMatrix4& GetModelMatrix() { return modelMatrix; }
  const cMatrix4& GetModelMatrix() const { return modelMatrix; }
  // Inverse of the model-space matrix in the bind pose.
  cMatrix4& GetInverseBind() { return inverseBind; }
  const cMatrix4& GetInverseBind() const { return inverseBind; }

  // True while this bone or one below it plays an animation. Until tracks exist the answer is
  // whatever SetAnimationPlaying last said.
  bool IsAnimationPlaying() const { return animationPlaying != 0; }
  void SetAnimationPlaying(bool on) { animationPlaying = on ? 1 : 0; }

 protected:
  cMatrix4 inverseBind;
  cMatrix4 modelMatrix;
  uint8_t animationPlaying = 0;
};
