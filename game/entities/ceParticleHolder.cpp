/*
 * Keeps at most one particle system as a model of the holder; a replaced one is taken out of the
 * models before it is deleted.
 */
#include "game/entities/ceParticleHolder.h"

#include "scene/cParticleSystem.h"

namespace {
constexpr const char* kGroup = "ParticleHolders";
}  // namespace

ceParticleHolder::ceParticleHolder() { SetType("PARTICLEHOLDER"); }

ceParticleHolder::~ceParticleHolder() { LeaveGroup(kGroup); }

cBody* ceParticleHolder::Spawn(const cString& newName) {
  auto* holder = new ceParticleHolder;
  if (!holder) return nullptr;
  holder->SetName(newName);
  holder->JoinGroup(kGroup);
  return holder;
}

void ceParticleHolder::SetParticleSystem(cParticleSystem* system) {
  // Setting the same system again must stop here, or it would be deleted and then added.
  if (system == particleSystem) return;
  if (particleSystem) {
    RemoveModel(particleSystem);
    delete particleSystem;
  }
  particleSystem = system;
  if (system) AddModel(system);
}
