// Everything small that flies or glows in a duel: the orbs that matched tokens send at an actor
// (projectiles), the power-ups and spells, the timed effects that level scripts place (explosion,
// glow, beam, light, smoke, mist, fire, ultrabeam), debris, and the hidden items a world places
// for the player to find by clicking. A collectible is spawned as "COLLECTIBLE", given a class and
// a sub-index (in that order), optionally launched from a start to an end point, and then runs its
// class's effect every update until it removes itself.
//
//   auto* orb = static_cast<ceCollectible*>(world->SpawnEntity("projectile", "COLLECTIBLE"));
//   orb->SetClassID(ceCollectible::kProjectile);
//   orb->SetSubIndex(2);                  // 6 mana at the target
//   orb->SetColor(kindColour);
//   orb->Launch(enemyAt, wandAt, enemy, 1.2f, ceCollectible::kArc);
//
// Classes: 0 hidden item, 1 projectile, 2 explosion, 3 glow, 4 beam, 5 light effect, 6 smoke,
// 7 mist, 8 power-up or spell (the sub-index is the power-up kind), 9 flying hidden item that
// bursts into debris, 10 debris piece, 11 fire, 12 ultrabeam. The flight paths: 1 straight, 2 an
// arc towards the viewer, 3 accelerating, 4 accelerating on a lower arc. The state that a world
// save must keep is mirrored into the properties "Save_State" to "Save_Texture".
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "scene/cParticleEffector.h"
#include "scene/cpSphere.h"

class cBody;
class ceLight;
class cSprite;

class ceCollectible : public cpSphere {
 public:
  QV_POOLED("ceCollectible")

  enum ClassId : int32_t {
    kHiddenItem = 0,
    kProjectile = 1,
    kExplosion = 2,
    kGlow = 3,
    kBeam = 4,
    kLightEffect = 5,
    kSmoke = 6,
    kMist = 7,
    kPowerUp = 8,
    kFlyingItem = 9,
    kDebris = 10,
    kFire = 11,
    kUltraBeam = 12,
  };
  enum Path : int32_t { kNoFlight = 0, kStraight = 1, kArc = 2, kAccelerating = 3, kLowArc = 4 };

  static constexpr int32_t kPropState = 26;
  static constexpr int32_t kPropClassID = 27;
  static constexpr int32_t kPropSubIndex = 28;
  static constexpr int32_t kPropFlyTime = 29;
  static constexpr int32_t kPropMaxFlyTime = 30;
  static constexpr int32_t kPropSize = 31;
  static constexpr int32_t kPropTargetSize = 32;
  static constexpr int32_t kPropEndPosition = 33;
  static constexpr int32_t kPropStartPosition = 34;
  static constexpr int32_t kPropClickable = 35;
  static constexpr int32_t kPropTargetObjectID = 36;
  static constexpr int32_t kPropReferenceObjectID = 37;
  static constexpr int32_t kPropTexture = 38;

  ceCollectible();

  void UpdateProperty(cProperty* property) override;
  // Before OnSpawn (the prototype) the class, sub-index and texture are only stored.
  void CommitProperty(cProperty* property) override;
  // The sprites, the emitters on the world's particle systems, "Collectibles".
  void OnSpawn() override;
  // The physics position and the body's position, nothing else.
  void SetPosition(const cVector3& p) override;
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  // The class's sprites, colour and sizes (after the sub-index when both are set).
  void SetClassID(int32_t newClass);
  // The extra sprites of the ultrabeam and of some power-ups.
  void SetSubIndex(int32_t newSubIndex);
  // The effect colour, the body sprite's colour and (but for 3, 9 and 10) the smoke trail's.
  void SetColor(ARGB newColour);
  void SetParam(float value) { param = value; }
  void SetTexture(const cString& name);
  // Clickable collectibles are the ones that collide, so that the picking ray finds them.
  void SetClickable(bool on);
  void SetTarget(cBody* body) { target = body; }
  void SetReference(cBody* body) { reference = body; }
  // A flight of flyTime seconds from start to end along the path (state); a projectile's light
  // goes with it.
  void Launch(const cVector3& end, const cVector3& start, cBody* flyTarget, float flyTime, int32_t path);
  // For this update only.
  void Highlight() { highlighted = true; }
  void Click() { clicked = true; }
  void Detonate() { detonate = true; }
  bool TakeClicked();
  // A body about to be deleted is no longer the target or the reference.
  void ForgetBody(const cBody* body);

  int32_t GetClassID() const { return classId; }
  int32_t GetState() const { return state; }
  int32_t GetSubIndex() const { return subIndex; }
  float GetFlyTime() const { return flyTime; }
  float GetMaxFlyTime() const { return maxFlyTime; }
  float GetSize() const { return size; }
  float GetTargetSize() const { return targetSize; }
  float GetParam() const { return param; }
  float GetClock() const { return clock; }
  ARGB GetColor() const { return colour; }
  bool IsClickable() const { return clickable; }
  cBody* GetTarget() const { return target; }
  cBody* GetReference() const { return reference; }
  const cString& GetTexture() const { return texture; }
  cSprite* GetMainSprite() const { return mainSprite; }
  cSprite* GetHaloSprite() const { return haloSprite; }
  cSprite* GetGlowSprite() const { return glowSprite; }
  cSprite* GetEffectA() const { return effectA; }
  cSprite* GetEffectB() const { return effectB; }
  cpeSimplePointEmitter& GetSmokeEmitter() { return smoke; }
  cpeSimplePointEmitter& GetSparkEmitter() { return spark; }
  cpeSimplePointEmitter& GetFireEmitter() { return fire; }

 private:
  // Set-up groups of the classes.
  void SetUpFlying();      // class 1
  void SetUpHidden();      // classes 2, 4-8, 11, 12
  void SetUpGlowing();     // class 3
  void SetUpPiece(bool turned);  // classes 9 and 10
  void SetUpResting();     // class 0 and any other value
  cSprite* MakeEffectSprite(const cString& textureName, float w, float h, const char* material, bool upright);

  // The update's steps.
  void AdvanceEmitters(float dt);
  void Fly(float dt);
  void Grow(float dt);
  void PulseGlow();
  void TakeClick();
  // The class's look (ceCollectibleEffects.cpp).
  void Trail(float dt);
  void Arrive();
  void RunEffect(float dt);
  void RunHiddenItem(float dt);
  void RunExplosion();
  void RunGlow();
  void RunBeam();
  void RunLightEffect(float dt);
  void RunSmoke(float dt);
  void RunMist(float dt);
  void RunPowerUp(float dt);
  void RunFireball(float dt);
  void RunBlizzard(float dt);
  void RunFlash(float s, ARGB colourA, ARGB colourB);
  void RunSparks();
  void RunVortex(float dt);
  void RunDarkness(float dt);
  void RunDebris(float dt);
  void RunFire(float dt);
  void RunUltraBeam();
  void SpawnDebris();
  // The target's action of a hit, played by the actor that the projectile reached.
  void SetTargetAction(int32_t action);
  // Effects that end hide their extra sprites and remove the collectible.
  void EndWithEffects();
  // The envelope of the timed effects: up over the first fifth of param, 1 to its half, down to
  // 0 at param.
  float Envelope() const;
  // The collectible's position as the emitters' place, with spread radius and mode.
  void Aim(cpeSimplePointEmitter& emitter, float radius, int32_t positionMode = cpeSimplePointEmitter::kInBall);
  // "ExplosionLight" or "ProjectileLight" of the world, or null.
  static ceLight* WorldLight(const char* lightName);

  cSprite* mainSprite = nullptr;
  cSprite* haloSprite = nullptr;
  cSprite* glowSprite = nullptr;
  cSprite* effectA = nullptr;
  cSprite* effectB = nullptr;
  cRandom random;
  int32_t classId = kHiddenItem;
  int32_t state = kNoFlight;
  int32_t subIndex = -1;
  float flyTime = 0.0f;     // seconds
  float maxFlyTime = 0.0f;  // seconds; 0: no flight
  float size = 0.0f;
  float targetSize = 0.0f;
  cVector3 endPosition;
  cVector3 startPosition;
  bool clickable = false;
  cBody* target = nullptr;
  cBody* reference = nullptr;
  cString texture;
  float twinkleTime = 0.0f;  // seconds
  float clock = 0.0f;        // seconds since spawning
  float param = 0.0f;
  ARGB colour = 0;
  bool highlighted = false;
  bool clicked = false;
  bool detonate = false;
  cpeSimplePointEmitter smoke;
  cpeSimplePointEmitter blursmoke;
  cpeSimplePointEmitter spark;
  cpeSimplePointEmitter beam;
  cpeSimplePointEmitter debris;
  cpeSimplePointEmitter mist;
  cpeSimplePointEmitter blizzard;
  cpeSimplePointEmitter fire;
};
