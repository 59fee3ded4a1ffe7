// A duellist: the heroine (the actor "player", class "quillaven") or the enemy of a level. An
// actor is a steered sphere holding an animated model and a rig of glow sprites, a shadow, the
// glitter of its favourite token kind and five particle emitters. Its class is a script,
// "scripts/actors/" + class, of property lines run with the actor as current module: the scale,
// the model, fourteen animations, four materials, the radius, the wand colours and the values the
// level reads by name (mana, step times, the enemy's chances).
//
//   ceActor::SetActorClass(actor, "witch", true);  // off the job thread: queued, hidden till done
//   actor->SetAction(ceActor::kHurtWeak);           // a second one in a row becomes a hard hit
//   actor->SetFaceTarget(otherActor);               // turns toward it every step
//
// The level and the board ask for numbered actions (1 idle, 2 meditate, 3 win, 4 death, 5 and 6
// hits, 7-9 power-ups, 10-17 pushes); each plays the animation slot of its number with a blend and
// the class's sound, and the actor blends back to standing when it is nearly over. A win holds
// its last pose; a death removes the actor. While ready, each update also turns the actor toward
// its face target, idles at random, and shows the level's freezes and spells on the rig.
//
// Threads: a class change queued on the job thread loads the script, the model and the animations
// there while the main thread goes on; the actor is hidden and skips its updates until it is
// ready again. Everything else runs on the main thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "core/cWorker.h"
#include "game/entities/ceActive.h"
#include "scene/cParticleEffector.h"

class cAnimatedObject;
class cBody;
class cJob;
class cSprite;

class ceActor : public ceActive, public cWorker {
 public:
  QV_POOLED("ceActor")

  // Animation properties: the slot of each is its id minus kPropAnimStand; the four token
  // animations fill a second slot four further on.
  static constexpr int32_t kPropAnimStand = 31;
  static constexpr int32_t kPropAnimTokenLeftClose = 41;
  static constexpr int32_t kPropAnimTokenRightFar = 44;
  static constexpr int32_t kPropModel = 45;
  static constexpr int32_t kPropMaterial0 = 46;
  static constexpr int32_t kPropMaterial1 = 47;
  static constexpr int32_t kPropMaterial2 = 48;
  static constexpr int32_t kPropMaterial3 = 49;
  static constexpr int32_t kPropScaleFactor = 50;
  static constexpr int32_t kPropRadius = 51;
  static constexpr int32_t kPropMaxMana = 52;
  static constexpr int32_t kPropStepMinSpeed = 53;
  static constexpr int32_t kPropStepMaxSpeed = 54;
  static constexpr int32_t kPropAIDampFactor = 55;
  static constexpr int32_t kPropChanceRandom = 56;  // to kPropChanceRandom + 6, "ChanceDouble"
  static constexpr int32_t kPropNameText = 63;
  static constexpr int32_t kPropWandColor = 64;
  static constexpr int32_t kPropWandColorBright = 65;
  static constexpr int32_t kPropFavToken = 66;
  static constexpr int32_t kPropOffsetY = 67;
  static constexpr int32_t kPropOffsetZ = 68;
  static constexpr int32_t kPropHitOffsetY = 69;
  static constexpr int32_t kPropHitOffsetZ = 70;
  // Sort keys of the saved block: the scale is set before the model is loaded with it.
  static constexpr int32_t kScaleFactorKey = 110;
  static constexpr int32_t kModelKey = 100;
  // Not registered for the class: only code sends it.
  static constexpr int32_t kCmdSetClassName = 2;
  static constexpr int32_t kJobSetActorClass = 0;
  static constexpr int32_t kEffectSpriteCount = 10;
  static constexpr int32_t kSlotCount = 18;

  enum Action : int32_t {
    kStand = 0,
    kIdle = 1,
    kMeditate = 2,
    kWin = 3,
    kDie = 4,
    kHurtWeak = 5,
    kHurtHard = 6,
    kPowerUpWide = 7,
    kPowerUpFront = 8,
    kPowerUpOver = 9,
    kTokenLeftClose = 10,
    kTokenLeftFar = 11,
    kTokenRightClose = 12,
    kTokenRightFar = 13,
  };

  // What the level's state shows on the actor in a frame.
  enum EffectState : int32_t {
    kEffectNone = 0,     // no level
    kEffectFireSteam,    // the heroine during the enemy's spell 13
    kEffectPowerUpMist,  // the heroine while her freezing power-up holds the enemy
    kEffectFrozen,
    kEffectThawing,
    kEffectSpellBurst9,  // the enemy during its spell 9 or 13 (and thawing)
    kEffectSpellBurst13,
  };

  // The sprites' roles: index = role + side (0 and 1).
  enum SpriteRole : int32_t { kWandCore = 0, kHotSpot = 2, kHalo = 4, kEyeGlow = 6, kEyeHalo = 8 };

  ceActor();
  // Withdraws its queued class changes and, off the job thread, waits for a running one.
  ~ceActor() override;

  // kCmdSetClassName names the class and makes the actor ready without running its script;
  // everything else goes to the body's.
  void ExecuteCommand(cCommand* command) override;
  // "ScaleFactor" and the wand colours from the fields; the rest of the actor's properties live
  // in the store.
  void UpdateProperty(cProperty* property) override;
  void CommitProperty(cProperty* property) override;
  // The animated model, the rig, then "PhysicsEntities".
  void OnSpawn() override;
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;
  // Job kJobSetActorClass: the class change, on the job thread.
  void DoJob(cJob* job) override;

  // Deferred and off the job thread: queues "SetActorClass " + class for the actor and hides it
  // at once. Otherwise runs the class script now; a spawned actor then stands and is ready.
  static void SetActorClass(ceActor* actor, const cString& className, bool deferred);
  // Starts action 1-17 unless the rules keep the one in force; answers the action in force. An
  // actor that is not ready (its class still loading) starts none.
  int32_t SetAction(int32_t newAction);

  int32_t GetAction() const { return action; }
  bool IsActionRunning() const { return actionRunning != 0; }
  bool IsReady() const { return ready.load(); }
  bool IsSpawned() const { return spawned != 0; }
  const cString& GetClassName() const { return className; }
  bool IsHeroine() const { return className == "quillaven"; }
  void SetFavouriteGlowTimer(float seconds) { favouriteGlowTimer = seconds; }
  float GetFavouriteGlowTimer() const { return favouriteGlowTimer; }
  const cVector3& GetWandPosition(bool second) const { return wandPositions[second ? 1 : 0]; }
  void SetFaceTarget(cBody* body) { faceTarget = body; }
  cBody* GetFaceTarget() const { return faceTarget; }
  // A body that goes away stops being faced.
  void ForgetFaceTarget(const cBody* body) {
    if (faceTarget == body) faceTarget = nullptr;
  }
  cAnimatedObject* GetAnimatedObject() const { return animatedObject; }
  float GetGlow() const { return glow; }
  float GetGlowTarget() const { return glowTarget; }
  // The glow level the sprites showed in the last update (the glow with its flicker).
  float GetShownGlow() const { return shownGlow; }
  float GetFreezeGlow() const { return freezeGlow; }
  float GetHurtSoundHold() const { return hurtSoundHold; }
  float GetIdleTimer() const { return idleTimer; }
  ARGB GetWandColor() const { return wandColor; }
  ARGB GetWandColorBright() const { return wandColorBright; }
  EffectState GetEffectState() const { return effectState; }
  uint32_t GetRandomState() const { return random.state; }

  // The rig (null before OnSpawn).
  cSprite* GetShadow() const { return shadow; }
  cSprite* GetFavouriteGlitter() const { return favouriteGlitter; }
  cSprite* GetEffectSprite(int32_t index) const { return effectSprites[index]; }
  cpeSimplePointEmitter& GetWandEmitter(int32_t side) { return wandEmitters[side]; }
  cpeSimplePointEmitter& GetSteamEmitter() { return steamEmitter; }
  cpeSimplePointEmitter& GetBurstEmitter() { return burstEmitter; }
  cpeSimplePointEmitter& GetMistEmitter() { return mistEmitter; }

  // The rig's parts: built once by OnSpawn; the glow, shadow, glitter and death steam each update;
  // then the level's effect state, the wand and eye points and the emitters' steps.
  void BuildEffectRig();
  void UpdateGlow(float stepDt);
  void UpdateEffects(float stepDt, float frameDt, EffectState state);

 private:
  // The four steps of a class change, on whichever thread runs it.
  void ApplyClass(const cString& newClass);
  void LoadModel(const cString& modelName);
  void LoadAnimations(int32_t id, const cString& animationName);
  void SetMaterialProperty(int32_t id, const cString& materialName);
  void SetFavouriteToken(int32_t index);
  // The steam, burst and mist emitters draw from the first skin of the model.
  void AttachSkinSources();
  // The end of a running action, the blend back to standing, the wing beats and the idle timer.
  void UpdateAction(float stepDt);
  // The level's state for this actor, and whether it steers.
  EffectState DecideEffectState(bool& steers);
  void ShowEffectState(float stepDt, EffectState state);
  void ThawBy(float stepDt);
  void PlaceRigPoints();
  // The action's glow target and sounds.
  void StartActionEffects();
  void PlayClassSound(const char* suffix, float volume) const;
  // "ProjectileLight" among the world's bodies: placed at where, or flashed.
  static void PlaceProjectileLight(const cVector3& where);
  static void FlashProjectileLight(int32_t envelope, ARGB colour, float time, float intensity, float range);
  bool ClassBeginsWith(const char* prefix) const;
  // The skins' frost tint for a share of the freeze.
  void TintSkins(float share);

  int32_t actionRunning = 0;
  cAnimatedObject* animatedObject = nullptr;
  float scaleFactor = 1.0f;
  uint8_t spawned = 0;
  int32_t action = kStand;
  float idleTimer = 0.0f;  // 0: not drawn yet
  std::atomic<bool> ready{false};
  cString className;
  cRandom random;
  cSprite* shadow = nullptr;
  cSprite* favouriteGlitter = nullptr;
  cSprite* effectSprites[kEffectSpriteCount] = {};
  float lastTimeLeft = 0.0f;
  float hurtSoundHold = 0.0f;
  float glow = 0.0f;
  float glowTarget = 1.0f;
  float freezeGlow = 0.0f;
  ARGB wandColor = 0;
  ARGB wandColorBright = 0;
  cBody* faceTarget = nullptr;
  float effectClock = 0.0f;  // seconds
  cpeSimplePointEmitter wandEmitters[2];
  cpeSimplePointEmitter steamEmitter;
  cpeSimplePointEmitter burstEmitter;
  cpeSimplePointEmitter mistEmitter;
  cVector3 wandPositions[2];
  float favouriteGlowTimer = 0.0f;
  // The glow level shown this update (the flickered glow).
  float shownGlow = 0.0f;
  EffectState effectState = kEffectNone;
};
