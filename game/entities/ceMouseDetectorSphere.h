// An invisible sphere (radius 1) that a world script places as a clickable hot spot: it only joins
// "MouseDetectorSpheres", so that the game's picking ray finds it.
#pragma once
#include "scene/cpSphere.h"

class ceMouseDetectorSphere : public cpSphere {
 public:
  QV_POOLED("ceMouseDetectorSphere")

  ceMouseDetectorSphere();

  // Joins "MouseDetectorSpheres", then the physics entity's.
  void OnSpawn() override;
  cBody* Spawn(const cString& newName) override;
};
