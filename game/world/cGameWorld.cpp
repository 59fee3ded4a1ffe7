#include "game/world/cGameWorld.h"

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "game/entities/ceAnimated.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceFoliageControl.h"
#include "game/entities/ceGrid.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceMouseDetectorSphere.h"
#include "game/entities/ceMouseRayCast.h"
#include "game/entities/ceParticleHolder.h"
#include "game/entities/ceStatic.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/entities/ceWayPoint.h"
#include "game/shell/cGameInterface.h"
#include "render/cLayer.h"
#include "scene/cPhysicsWorld.h"

namespace {

constexpr int32_t kLayerSortKey = 128;

// A particle system given by name.
class cNamedParticleSystem : public cSearchable {
 public:
  QV_POOLED("cGameWorld")
  cParticleSystem* system = nullptr;
};

// The prototypes in the order the world makes them.
struct PrototypeMaker {
  const char* tag;
  cBody* (*make)();
};
constexpr PrototypeMaker kPrototypes[] = {
    {"CAMERA", [] { return static_cast<cBody*>(new ceCamera); }},
    {"PARTICLEHOLDER", [] { return static_cast<cBody*>(new ceParticleHolder); }},
    {"LIGHT", [] { return static_cast<cBody*>(new ceLight); }},
    {"GRID", [] { return static_cast<cBody*>(new ceGrid); }},
    {"STATIC", [] { return static_cast<cBody*>(new ceStatic); }},
    {"ANIMATED", [] { return static_cast<cBody*>(new ceAnimated); }},
    {"MOUSERAYCAST", [] { return static_cast<cBody*>(new ceMouseRayCast); }},
    {"WAYPOINT", [] { return static_cast<cBody*>(new ceWayPoint); }},
    {"COLLECTIBLE", [] { return static_cast<cBody*>(new ceCollectible); }},
    {"FOLIAGECONTROL", [] { return static_cast<cBody*>(new ceFoliageControl); }},
    {"MOUSEDETECTORSPHERE", [] { return static_cast<cBody*>(new ceMouseDetectorSphere); }},
    {"TEXTHOLDER", [] { return static_cast<cBody*>(new ceTextHolder); }},
    {"FIELD", [] { return static_cast<cBody*>(new ceField); }},
    {"TOKEN", [] { return static_cast<cBody*>(new ceToken); }},
    {"ARROW", [] { return static_cast<cBody*>(new ceArrow); }},
    {"ACTOR", [] { return static_cast<cBody*>(new ceActor); }},
};

}  // namespace

cGameWorld::cGameWorld() {
  SetName("GameWorld");
  SetType("GAMEWORLD");
  gameInterface = new cGameInterface;
  cInterpreter* interpreter = GetInterpreter();
  if (interpreter && !interpreter->IsTypeRegistered(GetType())) {
    interpreter->AddCommand(this, kCmdSpawnEntity, "SpawnEntity entity class");
  }
}

cGameWorld::~cGameWorld() {
  // Tokens and fields point at each other; going down together, neither may reach the other.
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    cModule* child = GetChildAt(i);
    if (auto* token = dynamic_cast<ceToken*>(child)) token->DetachFromFields();
    if (auto* field = dynamic_cast<ceField*>(child)) field->ClearSlots();
  }
  // The entities leave the physics world as they go, so it must outlive them.
  DeleteChildren();
  prototypes.DeleteAll();
  prototypes.byName.Free();
  prototypes.byKey.Free();
  particleSystems.DeleteAll();
  particleSystems.byName.Free();
  particleSystems.byKey.Free();
  delete physicsWorld;
  delete layer;
  delete gameInterface;
}

void cGameWorld::ExecuteCommand(cCommand* command) {
  if (command && command->GetId() == kCmdSpawnEntity) {
    SpawnEntity(command->GetArgument(0)->GetText(), command->GetArgument(1)->GetText());
    return;
  }
  cBody::ExecuteCommand(command);
}

void cGameWorld::CreatePrototypes() {
  if (prototypesCreated) return;
  layer = new cLayer;
  if (layer) layer->SetKey(kLayerSortKey);
  physicsWorld = new cPhysicsWorld;
  for (const PrototypeMaker& maker : kPrototypes) {
    cBody* prototype = maker.make();
    if (!prototype) continue;
    prototype->SetName(maker.tag);
    // Saved connections of every class come back when a save is loaded.
    prototype->RegisterCommandsOnce();
    prototypes.Add(prototype);
  }
  prototypesCreated = true;
  entityListChanged = true;
}

cBody* cGameWorld::GetPrototype(const cString& className) const {
  return static_cast<cBody*>(prototypes.Find(className));
}

cBody* cGameWorld::SpawnEntity(const cString& entityName, const cString& className) {
  platform::ScopedLock guard(lock);
  cBody* prototype = GetPrototype(className);
  if (!prototype) {
    Log(cString("Cannot spawn entity. Body class '") + className + "' not found.", 3);
    return nullptr;
  }
  cBody* body = prototype->Spawn(entityName);
  if (body) {
    body->OnSpawn();
    body->AttachTo(this, body->name);
    if (physicsWorld && body->IsInGroup("PhysicsEntities")) {
      if (auto* entity = dynamic_cast<cPhysicsEntity*>(body)) physicsWorld->AddEntity(entity);
    }
  }
  entityListChanged = true;
  return body;
}

void cGameWorld::DeleteBody(cBody* body) {
  platform::ScopedLock guard(lock);
  if (body) {
    if (physicsWorld) {
      if (auto* entity = dynamic_cast<cPhysicsEntity*>(body); entity && physicsWorld->Contains(entity)) {
        physicsWorld->RemoveEntity(entity);
      }
    }
    if (body->GetParent() == this) RemoveChild(body);
    if (body == playerActor) playerActor = nullptr;
    if (body == enemyActor) enemyActor = nullptr;
    if (body == camera) camera = nullptr;
    ForgetBody(body);
    delete body;
  }
  entityListChanged = true;
}

cBody* cGameWorld::FindBody(const cString& bodyName) const {
  return dynamic_cast<cBody*>(FindChild(bodyName));
}

cParticleSystem* cGameWorld::FindParticleSystem(const cString& systemName) const {
  if (auto* holder = dynamic_cast<ceParticleHolder*>(FindChild(systemName))) return holder->GetParticleSystem();
  auto* entry = static_cast<cNamedParticleSystem*>(particleSystems.Find(systemName));
  return entry ? entry->system : nullptr;
}

void cGameWorld::ForgetBody(const cBody* body) {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    cModule* child = GetChildAt(i);
    if (auto* collectible = dynamic_cast<ceCollectible*>(child)) collectible->ForgetBody(body);
    if (auto* ray = dynamic_cast<ceMouseRayCast*>(child)) ray->ForgetBody(body);
    if (auto* actor = dynamic_cast<ceActor*>(child)) actor->ForgetFaceTarget(body);
  }
}

void cGameWorld::AddParticleSystem(const cString& systemName, cParticleSystem* system) {
  auto* entry = static_cast<cNamedParticleSystem*>(particleSystems.Find(systemName));
  if (!entry) {
    entry = new cNamedParticleSystem;
    if (!entry) return;
    entry->name = systemName;
    particleSystems.Add(entry);
  }
  entry->system = system;
}

void cGameWorld::DeleteFirstConfirmedRemoval() {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    auto* body = dynamic_cast<cBody*>(GetChildAt(i));
    if (body && body->IsRemovalConfirmed()) {
      DeleteBody(body);
      return;
    }
  }
}

void cGameWorld::Update(float stepDt, float frameDt) {
  accumulator += stepDt;
  if (accumulator < kPhysicsStep) {
    cBody::Update(0.0f, frameDt);
    return;
  }
  float frame = frameDt;
  while (accumulator >= kPhysicsStep) {
    if (physicsWorld) physicsWorld->Step();
    cBody::Update(kPhysicsStep, frame);
    frame = 0.0f;
    DeleteFirstConfirmedRemoval();
    accumulator -= kPhysicsStep;
  }
}
