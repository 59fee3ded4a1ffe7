// The game world as the board's entities use it: the module whose children are the spawned
// entities, with one prototype per entity class that "SpawnEntity" clones, a drawing layer whose
// view the fields project their points through, a physics world, the in-game interface, the
// particle systems the entities emit into (found by name), the two duellists, the camera body,
// the set-up flag and the editing flag.
// Update steps the bodies at the fixed physics step of 0.01 s:
//
//   world.CreatePrototypes();
//   ceToken* t = static_cast<ceToken*>(world.SpawnEntity("t", "TOKEN"));
//   world.Update(frameTime, frameTime);  // every whole 0.01 s: physics, bodies, one deletion
//
// Until the world of a level is built in full, that is all it holds.
#pragma once
#include <cstdint>

#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "platform/threads.h"
#include "scene/cBody.h"

class ceActor;
class cGameInterface;
class cLayer;
class cParticleSystem;
class cPhysicsWorld;

class cGameWorld : public cBody {
 public:
  QV_POOLED("cGameWorld")

  static constexpr float kPhysicsStep = 0.01f;
  static constexpr int32_t kCmdSpawnEntity = 2;

  cGameWorld();
  // The bodies, then the prototypes, the physics world, the layer and the interface.
  ~cGameWorld() override;

  void ExecuteCommand(cCommand* command) override;
  // stepDt is added to the time not yet stepped. For every whole physics step in it: the physics
  // world's step, the bodies' update with (0.01, frameDt) for the frame's first step and
  // (0.01, 0) for the others, and the deletion of the first body whose removal is confirmed.
  // Without a whole step the bodies update once with (0, frameDt).
  void Update(float stepDt, float frameDt) override;

  // Once: the layer, the physics world, then one prototype per entity class, named by its tag.
  // Each class's "ConnectTo" and "DisconnectFrom" are registered with its prototype.
  void CreatePrototypes();
  bool ArePrototypesCreated() const { return prototypesCreated; }
  cBody* GetPrototype(const cString& className) const;

  // A new body of the class, named (made unique among the world's bodies), entered into the world
  // and, when it joined "PhysicsEntities", into the physics world. A class without a prototype
  // logs a warning and gives null.
  cBody* SpawnEntity(const cString& entityName, const cString& className);
  // Takes the body out of the world and the physics world and deletes it; the world's pointers to
  // it are cleared and the bodies that point at it let go first.
  void DeleteBody(cBody* body);
  // The world's body of exactly that name, or null.
  cBody* FindBody(const cString& bodyName) const;

  // The particle system of the particle holder of that name, or else the system given under that
  // name, or null. Until the world makes its particle presets, systems are given by name.
  cParticleSystem* FindParticleSystem(const cString& systemName) const;
  void AddParticleSystem(const cString& systemName, cParticleSystem* system);

  cLayer* GetLayer() const { return layer; }
  cPhysicsWorld* GetPhysicsWorld() const { return physicsWorld; }
  cGameInterface* GetInterface() const { return gameInterface; }
  // The heroine and the enemy, either may be null.
  ceActor* GetPlayerActor() const { return playerActor; }
  ceActor* GetEnemyActor() const { return enemyActor; }
  void SetActors(ceActor* player, ceActor* enemy) {
    playerActor = player;
    enemyActor = enemy;
  }
  // The body the scene is seen from, or null.
  cBody* GetCamera() const { return camera; }
  void SetCamera(cBody* body) { camera = body; }
  bool IsSetUp() const { return setUp; }
  void SetSetUp(bool on) { setUp = on; }
  // Set while the editor edits the world: the game's screen fades are almost instant then.
  bool IsEditing() const { return editing; }
  void SetEditing(bool on) { editing = on; }
  // The level's update is skipped while the world is paused.
  bool IsPaused() const { return paused; }
  void SetPaused(bool on) { paused = on; }
  // Board camera modes: 0 free; the level's set-up and script choose the others.
  void SetBoardCameraMode(int32_t mode) { boardCameraMode = mode; }
  int32_t GetBoardCameraMode() const { return boardCameraMode; }
  bool IsEntityListChanged() const { return entityListChanged; }
  void ClearEntityListChanged() { entityListChanged = false; }

 private:
  void DeleteFirstConfirmedRemoval();
  // Collectibles and picking rays drop their pointers to a body about to be deleted.
  void ForgetBody(const cBody* body);

  cSearchableArray prototypes;  // of cBody*, owned, named by their tags
  cSearchableArray particleSystems;  // named entries, the systems not owned
  platform::RecursiveMutex lock;  // spawning, deleting and the entity list
  cLayer* layer = nullptr;
  cPhysicsWorld* physicsWorld = nullptr;
  cGameInterface* gameInterface = nullptr;
  ceActor* playerActor = nullptr;
  ceActor* enemyActor = nullptr;
  cBody* camera = nullptr;
  float accumulator = 0.0f;
  bool prototypesCreated = false;
  bool setUp = false;
  bool editing = false;
  bool paused = false;
  int32_t boardCameraMode = 0;
  bool entityListChanged = false;
};
