// A node of an animated model: a scene body that also keeps its matrix in the model's own space
// and the inverse of that matrix in the bind pose, and that owns one animation track per
// animation index. Skins deform their vertices with the two matrices of their bones.
//
//   object->PlayAnimation(2);            // this bone and every bone below it
//   object->BlendToAnimation(0, 0.3f);   // a 0.3 s mix of the angles and positions, then 0 alone
//   object->Update(step, frameDt);       // advances the tracks and sets the local matrices
//   object->Transform(parent, true);     // chains the model-space matrices down the tree
//
// Every operation that takes an animation index reaches the descendants first. A track without
// keys counts as absent: its bone keeps the pose it has. Bones are never saved, and scripts
// cannot move them.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "scene/cAnimationTrack.h"
#include "scene/cBody.h"

class cBone : public cBody {
 public:
  QV_POOLED("cBone")

  cBone();
  // Deletes the tracks, then (as a body) the subtree and the models.
  ~cBone() override;

  void Update(float stepDt, float frameDt) override;
  // modelMatrix = local x the parent bone's modelMatrix, then the body's transform; the first
  // call also fixes the inverse bind.
  void Transform(const cMatrix4& parentMatrix, bool draw) override;

  // The track of an animation index, created (empty) when missing; null without memory.
  cAnimationTrack* GetTrack(int32_t index);
  // The track of that index when it has keys.
  cAnimationTrack* FindTrack(int32_t index) const;
  bool HasTrack(int32_t index) const { return FindTrack(index) != nullptr; }
  int32_t GetTrackCount() const { return tracks.GetCount(); }

  void PlayAnimation(int32_t index);
  // Selects the animation without restarting its track.
  void SetAnimation(int32_t index);
  // A blend time of 0 or less switches at the next update.
  void BlendToAnimation(int32_t index, float blendTime);
  void SetAnimationTime(int32_t index, float animationTime);
  void SetAnimationSpeed(int32_t index, float speed);
  // Seconds left in the animation this bone plays (or blends to), else the first child's answer;
  // -1 when no bone of the subtree has such a track.
  float GetAnimationTimeLeft();
  bool IsBlending() const;
  bool IsAnimationPlaying() const;
  // The animation being blended to, else the one playing; -1 for none.
  int32_t GetAnimation() const { return targetAnimation != -1 ? targetAnimation : currentAnimation; }
  int32_t GetCurrentAnimation() const { return currentAnimation; }
  int32_t GetTargetAnimation() const { return targetAnimation; }

  // Placement in the animated model's space.
  cMatrix4& GetModelMatrix() { return modelMatrix; }
  const cMatrix4& GetModelMatrix() const { return modelMatrix; }
  // Inverse of the model-space matrix in the bind pose.
  cMatrix4& GetInverseBind() { return inverseBind; }
  const cMatrix4& GetInverseBind() const { return inverseBind; }
  bool HasInverseBind() const { return inverseBindValid != 0; }
  void ComputeInverseBind();
  // The root's form of Transform: modelMatrix = localMatrix.
  void TransformAsRoot(const cMatrix4& parentMatrix, bool draw);

 protected:
  // The module parent's model-space matrix (identity when the parent is no bone).
  const cMatrix4& ParentModelMatrix() const;

  cMatrix4 inverseBind;
  cMatrix4 modelMatrix;
  uint8_t inverseBindValid = 0;
  cArray<cAnimationTrack*> tracks;
  int32_t currentAnimation = -1;
  int32_t targetAnimation = -1;
  float blendDuration = 0.0f;
  float blendElapsed = 0.0f;
};
