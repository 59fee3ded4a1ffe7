// A named place in the world for one particle system: the world attaches a system to a holder,
// which then holds it as one of its models, so the holder's update and transform run and draw it.
// The world finds a system by its holder's name and turns the systems of every member of
// "ParticleHolders" to face the camera. Spawned holders are members from Spawn to their
// destruction; the prototype never is.
#pragma once
#include "scene/cBody.h"

class cParticleSystem;

class ceParticleHolder : public cBody {
 public:
  QV_POOLED("ceParticleHolder")

  ceParticleHolder();
  // Leaves "ParticleHolders" first.
  ~ceParticleHolder() override;

  cBody* Spawn(const cString& newName) override;

  // The holder keeps the system as a model and deletes it with itself.
  void SetParticleSystem(cParticleSystem* system);
  cParticleSystem* GetParticleSystem() const { return particleSystem; }

 private:
  cParticleSystem* particleSystem = nullptr;
};
