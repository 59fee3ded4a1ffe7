// The world of a level: the module ("GameWorld", class id "GAMEWORLD") under which every entity of
// a world lives, with one prototype per entity class that "SpawnEntity" clones, its drawing layer
// (sort key 128), its physics world, its lights, its thirteen particle presets and the ten field
// effectors that drive them, and the in-game interface, whose mouse events reach the world first.
// A world script fills it; Setup then builds the level's fixed furniture around the board (camera,
// effect lights, picking ray, grass, the duellists, the board and its invisible grid) and frames
// the board; the frame update runs the physics in fixed steps of 0.01 s, picks the board cell and
// the collectibles under the pointer, plays the ambient sounds, lets drops fall and builds the view.
//
//   world->CreatePrototypes();                    // once, on the job thread's first load
//   world->Clear();  world->CreateParticlePresets();
//   world->RunScript("Worlds/meadow_01");         // "SpawnEntity" lines and property blocks
//   world->Setup();
//   world->Update(dt, dt);  world->Transform(cMatrix4(), true);   // every frame in the world
//
// Spawning, despawning and deleting take the world lock. Setup, Clear and the presets run on the
// job thread during a load while the main thread draws the load screen; Clear waits until neither
// the world's update nor a frame runs before it deletes anything.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "core/cEventHandler.h"
#include "platform/threads.h"
#include "scene/cBody.h"
#include "scene/cParticleEffector.h"

class ceActor;
class ceCamera;
class ceGrid;
class ceLight;
class ceMouseRayCast;
class cFoliage;
class cGameInterface;
class cLayer;
class cLightRecord;
class cParticleSystem;
class cPhysicsWorld;
class cSoundChannel;

class cGameWorld : public cBody, public cEventHandler {
 public:
  QV_POOLED("cGameWorld")

  static constexpr float kPhysicsStep = 0.01f;
  // A frame longer than this does not advance the physics.
  static constexpr float kMaxStep = 0.2f;
  static constexpr int32_t kLayerSortKey = 128;
  static constexpr int32_t kEffectorCount = 10;
  static constexpr int32_t kPresetCount = 13;

  // Command ids (0 and 1 are the body's, which the world does not register).
  static constexpr int32_t kCmdSpawnEntity = 2;
  static constexpr int32_t kCmdDespawnEntity = 3;

  enum FogType : int32_t { kFogNone = 0, kFogLinear = 1, kFogExponential = 2 };

  // Property ids, after the body's 1 to 22.
  enum PropertyId : int32_t {
    kPropFogType = 23,
    kPropFogColor = 24,
    kPropFogStart = 25,
    kPropFogEnd = 26,
    kPropOffset = 27,
    kPropWidth = 28,
    kPropHeight = 29,
    kPropFlyHeight = 30,
    kPropMaxCamDistance = 31,
    kPropMinCamDistance = 32,
    kPropMinAngle = 33,
    kPropMaxYaw = 34,
    kPropAmbientSfx = 35,
    kPropAmbient2Sfx = 36,
  };

  // Board camera modes.
  static constexpr int32_t kBoardCameraStart = 2;
  static constexpr int32_t kBoardCameraPlay = 3;

  cGameWorld();
  // Shutdown, then the in-game interface if Shutdown did not take it.
  ~cGameWorld() override;

  void RegisterCommands();
  void ExecuteCommand(cCommand* command) override;
  void UpdateProperty(cProperty* property) override;
  // The world's own properties go into their members; then, while set up, Setup runs again.
  void CommitProperty(cProperty* property) override;
  // The frame update (see the top of this file); stepDt is the frame's time for the physics and
  // frameDt the time the models advance by.
  void Update(float stepDt, float frameDt) override;
  // Nothing while a clear runs.
  void Transform(const cMatrix4& parentMatrix, bool draw) override;
  // The in-game interface's events: button downs push, click collectibles and cancel; button ups
  // and the wheel stay here; everything else goes on to the interface's own handler.
  void OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) override;

  // Once: the layer (into the renderer's list), the physics world and the sixteen prototypes.
  void CreatePrototypes();
  bool ArePrototypesCreated() const { return prototypesCreated.load(); }
  cBody* GetPrototype(const cString& className) const;
  int32_t GetPrototypeCount() const { return prototypes.GetCount(); }
  cBody* GetPrototypeAt(int32_t index) const { return static_cast<cBody*>(prototypes.Get(index)); }

  // A new body of the class, named (made unique among the world's bodies), entered into the world,
  // the LIGHT list and, when it joined "PhysicsEntities", the physics world. A class without a
  // prototype logs a warning and gives null.
  cBody* SpawnEntity(const cString& entityName, const cString& className);
  // A PARTICLEHOLDER of that name showing the system (which it then owns).
  void SpawnParticleHolder(cParticleSystem* system, const cString& holderName);
  // The body of exactly that name goes, as DeleteBody.
  void DespawnEntity(const cString& entityName);
  // The body leaves the LIGHT list, the physics world and the entity list and is deleted; every
  // pointer the world, its entities and the level keep to it (or into its subtree) is forgotten
  // first. Null changes nothing but the list-changed flag.
  void DeleteBody(cBody* body);
  // Every body, the last in name order first.
  void DeleteAllBodies();
  // The world's body of exactly that name, or null.
  cBody* FindBody(const cString& bodyName) const;
  // The particle system of the PARTICLEHOLDER of that name, or null. A name no body has falls
  // back to the systems given with AddParticleSystem.
  cParticleSystem* FindParticleSystem(const cString& holderName) const;
  // Scenes staged without the presets (the entity tests) give their systems by name; not owned.
  void AddParticleSystem(const cString& systemName, cParticleSystem* system);

  // The level's fixed furniture, after the world script; while set up only fog and lights again.
  void Setup();
  // Empties the world for the next load: nothing drawn or updated of it any more, then every body
  // deleted, the ambient sounds stopped, the presets let go.
  void Clear();
  // Clear, then the in-game interface, the prototypes, the layer and the physics world go.
  void Shutdown();
  // The thirteen presets, spawned as particle holders and attached to their effectors.
  void CreateParticlePresets();

  // Frames the board with the camera (force: even when the framing would keep still).
  void SetBoardCamera(bool force);
  void SetBoardCameraMode(int32_t mode) { boardCameraMode = mode; }
  int32_t GetBoardCameraMode() const { return boardCameraMode; }
  bool IsBoardView() const { return boardView; }
  // The enemy of that actor class at "wp_enemy", with its ultrabeam; its class is applied at once
  // on the job thread, else by a job.
  void SpawnEnemyActor(const cString& actorClass);
  // On timed and survival levels every token takes its kind's challenge level.
  void ApplyChallengeTokenLevels();
  // Every token leaves the board: the settled ones dissolve, the others vanish.
  void ClearTokens();
  // The grass anew from the members of "FoliageControls".
  void RebuildFoliage();
  // Every particle holder's system faces the camera.
  void OrientParticlesToCamera();

  // Held by whatever must see the entity list unchanged (spawning, deleting, a world save).
  platform::RecursiveMutex& GetLock() { return lock; }
  cLayer* GetLayer() const { return layer; }
  cPhysicsWorld* GetPhysicsWorld() const { return physicsWorld; }
  cGameInterface* GetInterface() const { return gameInterface; }
  cArray<cLightRecord*>& GetLightList() { return lightList; }
  ceCamera* GetCamera() const { return camera; }
  ceLight* GetExplosionLight() const { return explosionLight; }
  ceLight* GetProjectileLight() const { return projectileLight; }
  ceLight* GetExtraLight() const { return extraLight; }
  ceMouseRayCast* GetGameRayCast() const { return gameRayCast; }
  ceGrid* GetBoardGrid() const { return boardGrid; }
  cBody* GetFoliageBody() const { return foliageBody; }
  cFoliage* GetFoliage() const;
  // The heroine and the enemy, either may be null.
  ceActor* GetPlayerActor() const { return playerActor; }
  ceActor* GetEnemyActor() const { return enemyActor; }
  // The enemy once its class is applied, while set up (or anyway with evenWhenNotSetUp).
  ceActor* GetReadyEnemy(bool evenWhenNotSetUp) const;
  bool IsEnemyLoading() const;
  // The body under the pointer as of the last physics step.
  cBody* GetHoveredBody() const { return hoveredBody; }
  // The pointer in interface units (x over the virtual width, y over 1200), stored every frame.
  const cVector3& GetPointerPosition() const { return pointerPosition; }
  // The editor's mouse moves while it edits (the next frame stores the interface's pointer anew).
  void SetPointerPosition(const cVector3& p) { pointerPosition = p; }
  cParticleSystem* GetRainSystem() const { return rainSystem; }
  cpeField& GetEffector(int32_t index) { return effectors[index]; }
  cSoundChannel* GetAmbientChannel(int32_t index) const { return ambient[index].channel; }
  float GetAmbientVolume(int32_t index) const { return ambient[index].volume; }
  float GetDropTimer() const { return dropTimer; }

  // Scenes staged without a level's set-up (the entity tests) name their duellists, camera and
  // set-up state here.
  void SetActors(ceActor* player, ceActor* enemy) {
    playerActor = player;
    enemyActor = enemy;
  }
  void SetCamera(ceCamera* body) { camera = body; }
  void SetSetUp(bool on) { setUp.store(on); }

  bool IsSetUp() const { return setUp.load(); }
  bool IsUpdating() const { return updating.load(); }
  bool IsPaused() const { return paused.load(); }
  void SetPaused(bool on) { paused.store(on); }
  // Set while the editor edits the world: the game's screen fades are almost instant then, and
  // the board camera is off.
  bool IsEditing() const { return editing.load(); }
  void SetEditing(bool on) { editing.store(on); }
  bool IsEntityListChanged() const { return entityListChanged.load(); }
  void ClearEntityListChanged() { entityListChanged.store(false); }
  bool IsRightButtonHeld() const { return rightButtonHeld; }

  // The fog members directly, without a property commit.
  void SetFogColor(ARGB colour) { fogColor = colour; }
  void SetFogStart(float start) { fogStart = start; }
  void SetFogEnd(float end) { fogEnd = end; }
  void ResetFog();
  int32_t GetFogType() const { return fogType; }
  ARGB GetFogColor() const { return fogColor; }
  const cVector3& GetOffset() const { return offset; }

  // The generator of the drops, the ambient envelopes and the rest; seeded from the tick count.
  void SeedRandom(uint32_t seed) { random.Seed(seed); }
  uint32_t GetRandomState() const { return random.state; }

 private:
  // One ambient sound: its looping channel and the volume envelope that wanders over it.
  struct Ambient {
    cSoundChannel* channel = nullptr;
    bool failed = false;
    float volume = 0.0f;
    float target = 0.0f;
    float speed = 0.0f;
  };

  // The removal steps of DespawnEntity and DeleteBody, under the lock.
  void RemoveAndDelete(cBody* body);
  float* FloatMember(int32_t id);
  // Clears every cached pointer to the body or into its subtree.
  void ForgetBody(const cBody* body);
  void ApplyFogToLayer();
  void SetEffectorParameters();
  void SpawnFoliage();
  void SpawnActors();
  // Turns the actor to look along the normalised difference; coincident points turn nothing.
  static void Face(ceActor* actor, const cVector3& from, const cVector3& to);
  void BoardHover();
  void PickCollectibles();
  void DeleteFirstConfirmedRemoval();
  // Plays the sound, or runs its envelope within [low, high) for the new targets.
  void StepAmbient(Ambient& sound, int32_t which, float dt, bool silent);
  void StopAmbient(Ambient& sound);
  void StepDrops(float dt);
  void BuildView();
  // Sleeps in 100 ms steps while the main thread's update or frame runs; ends early when the job
  // thread is asked to quit. Only the job thread waits.
  void WaitForFrames() const;
  float Draw() { return random.NextFraction(); }

  cSearchableArray prototypes;  // of cBody*, owned, named by their class ids
  cSearchableArray particleSystems;  // named entries, the systems not owned
  cArray<cLightRecord*> lightList;
  platform::RecursiveMutex lock;  // spawning, deleting, the entity list and the LIGHT list
  cGameInterface* gameInterface = nullptr;
  cLayer* layer = nullptr;
  cPhysicsWorld* physicsWorld = nullptr;

  int32_t fogType = kFogNone;
  ARGB fogColor = 0xFF000000u;
  float fogStart = 0.0f;
  float fogEnd = 1000.0f;
  cVector3 offset{0.0f, -50.0f, 0.0f};
  float width = 280.0f;
  float height = 200.0f;
  float flyHeight = 60.0f;
  float maxCamDistance = 300.0f;
  float minCamDistance = 150.0f;
  float minAngle = 0.8975979f;  // pi / 3.5
  float maxYaw = 1.5f;

  ceCamera* camera = nullptr;
  ceLight* explosionLight = nullptr;
  ceLight* projectileLight = nullptr;
  ceLight* extraLight = nullptr;
  ceMouseRayCast* gameRayCast = nullptr;
  ceGrid* boardGrid = nullptr;
  cBody* foliageBody = nullptr;
  ceActor* playerActor = nullptr;
  ceActor* enemyActor = nullptr;
  cBody* hoveredBody = nullptr;

  cRandom random;
  float accumulator = 0.0f;
  cpeField effectors[kEffectorCount];
  cParticleSystem* rainSystem = nullptr;
  cVector3 pointerPosition;
  bool boardView = false;
  int32_t boardCameraMode = 0;
  Ambient ambient[2];
  float dropTimer = 0.0f;

  // Read by the job thread during loads and by the main thread every frame.
  std::atomic<bool> prototypesCreated{false};
  std::atomic<bool> setUp{false};
  std::atomic<bool> updating{false};
  std::atomic<bool> clearing{false};  // Clear runs: an update that starts now does nothing
  std::atomic<int32_t> busy{0};  // updates and transforms of this world running, set up or not
  std::atomic<bool> paused{false};
  std::atomic<bool> editing{false};
  std::atomic<bool> entityListChanged{false};
  bool rightButtonHeld = false;
};
