// A prop that shows one model file with an animation loaded for it: "Model" names the model and
// "Animation" an animation file. Whenever both are known, animation index 0 holds "Animation"
// (not looping) and index 1 a looping one (the file named like the model, or "Animation" again),
// and the prop stands at the first pose of index 0. Which file index 1 holds depends on the order
// of the two writes: "Animation" first and then "Model" loads the model-named file there.
// Nothing plays by itself; EndAnimation shows the last pose. "MinPlaySpeed" and "MaxPlaySpeed" are
// kept for the world's saves only.
#pragma once
#include <cstdint>

#include "game/entities/ceStatic.h"

class ceAnimated : public ceStatic {
 public:
  QV_POOLED("ceAnimated")

  static constexpr int32_t kPropAnimation = 24;
  static constexpr int32_t kPropMinPlaySpeed = 25;
  static constexpr int32_t kPropMaxPlaySpeed = 26;

  ceAnimated();

  // Its own four keep their stored values.
  void UpdateProperty(cProperty* property) override;
  // "Model" and "Animation" load step by step; before OnSpawn they are only stored.
  void CommitProperty(cProperty* property) override;
  void Update(float stepDt, float frameDt) override { cBody::Update(stepDt, frameDt); }
  cBody* Spawn(const cString& newName) override;

  // Animation 0 at its end: the last pose, without playing.
  void EndAnimation();

 private:
  // Index 1 looping from loopName, index 0 from the "Animation" text, at its first pose.
  void LoadAnimations(const cString& loopName);
};
