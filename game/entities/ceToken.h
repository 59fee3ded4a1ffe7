// A token of the board game: one coloured stone of a token kind, drawn as a stack of sprites
// (the token image, its shadow, a glow, a glitter, a level glow, two vortex rings, a direction
// arrow for the preview and a chain overlay) with three particle emitters. A token kind is a
// script, "scripts/tokens/" + kind, that sets the kind's properties in the token's context; the
// game keeps one token per kind in its kind list, and a kind's index in that list is what the
// board works with.
//
// The level drives a token through a small state machine, and the token's Update plays each
// state and reports back when it settles or leaves its field:
//
//   token->SetTokenClassByIndex(kind);       // the kind's script, then its images
//   token->PopIntoField(cell, 2, row);       // a push: the token walks the row and moves the
//                                            // line one field on (state 10 -> 4 -> 3)
//   token->Dissolve();                       // a match (6 -> 9, then removed)
//
// Colours are formed from the kind's "Color" (six hexadecimal digits, read at each use) by
// adding an alpha arithmetically: Color with alpha 0x40 is the value plus 0x40000000, modulo 2^32.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "scene/cParticleEffector.h"
#include "scene/cpSphere.h"

class ceField;
class cSprite;

class ceToken : public cpSphere {
 public:
  QV_POOLED("ceToken")

  enum State : int32_t {
    kIdle = 0,
    kPending = 1,
    kAppearing = 2,
    kSettled = 3,
    kIntoField = 4,
    kPushedOut = 5,
    kDissolving = 6,
    kPreview = 8,
    kVanishing = 9,
    kEntering = 10,
    kHitByPowerUp = 11,
  };

  static constexpr int32_t kPropNameText = 26;
  static constexpr int32_t kPropDescText = 27;
  static constexpr int32_t kPropDescTextB = 28;
  static constexpr int32_t kPropImage = 29;
  static constexpr int32_t kPropVial = 30;
  static constexpr int32_t kPropPowerUp = 31;
  static constexpr int32_t kPropVialLabel = 32;
  static constexpr int32_t kPropMaterial = 33;
  static constexpr int32_t kPropColor = 34;
  static constexpr int32_t kPropDefaultChance = 35;
  static constexpr int32_t kPropShadowSize = 36;

  ceToken();
  // Lets go of the field slots that still name it, and of its emitters' systems.
  ~ceToken() override;

  // Passes every command to the body's.
  void ExecuteCommand(cCommand* command) override;
  // The token's properties live in the property store.
  void UpdateProperty(cProperty* property) override;
  // "Image" and "Color" reload the images, "Material" dresses the token image.
  void CommitProperty(cProperty* property) override;
  // The sprites, the spin, the emitters on the world's systems; idle.
  void OnSpawn() override;
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  // Kinds.
  void SetTokenClass(const cString& kind);
  // Nothing when the index is the token's already; an index outside the kind list is only stored.
  void SetTokenClassByIndex(int32_t index);
  void SetLevel(int32_t newLevel);
  void LoadImage();
  void SetSize(float newSize) { size = newSize; }
  int32_t GetLevel() const { return level; }
  int32_t GetKindIndex() const { return kindIndex; }
  const cString& GetKindName() const { return kindName; }
  int32_t GetState() const { return state; }
  float GetStateTimer() const { return stateTimer; }
  float GetStateDuration() const { return stateDuration; }

  // Plain setters and queries of the level and the in-game interface.
  void SetField(ceField* newField) { field = newField; }
  ceField* GetField() const { return field; }
  ceField* GetTargetField() const { return targetField; }
  // A field that goes away lets go of the token.
  void ForgetTargetField() { targetField = nullptr; }
  // Forgets both fields without touching them (the world takes everything down at once).
  void DetachFromFields() {
    field = nullptr;
    targetField = nullptr;
  }
  void SetArrowShown(bool on) { arrowShown = on; }
  void SetGlitterTinted(bool on) { glitterTinted = on; }
  // The highlight of a power-up's or a spell's target.
  void SetSpinning(bool on) { spinning = on; }
  bool IsSpinning() const { return spinning; }
  void SetChained(bool on) { chained = on; }
  bool IsChained() const { return chained; }
  bool IsSettledNotified() const { return settledNotified; }
  bool IsHoverFadeLow() const { return hoverFade < 0.33f; }
  void SetGlidePoint(const cVector3& point) { glidePoint = point; }
  void StartPulse(float delay);
  float GetPulseDelay() const { return pulseDelay; }
  float GetPulseDuration() const { return pulseDuration; }
  void SetHover(bool fast, bool isHovered);
  // The level's attention flag: the glow shines brighter while it is set.
  void SetBlink(bool on) { blink = on; }
  bool IsBlink() const { return blink; }
  int32_t GetPushMode() const { return pushMode; }
  int32_t GetPowerUpKind() const { return powerUpKind; }

  // State operations; each does nothing outside the states it starts from.
  void SetPreview(bool marked);
  void Announce();
  void Appear(float delay);
  void PopIntoField(ceField* entryField, int32_t mode, int32_t line);
  void MoveIntoField(ceField* nextField, int32_t mode);
  void MoveToPoint(const cVector3& point);
  void Dissolve();
  void HitByPowerUp(int32_t kind);
  void Vanish();
  void StartChainPush(int32_t axis);
  static void PlayChainSound();

  // The sprites (null before OnSpawn).
  cSprite* GetTokenSprite() const { return tokenSprite; }
  cSprite* GetShadowSprite() const { return shadowSprite; }
  cSprite* GetGlowSprite() const { return glowSprite; }
  cSprite* GetArrowSprite() const { return arrowSprite; }
  cSprite* GetVortexOuter() const { return vortexOuter; }
  cSprite* GetVortexInner() const { return vortexInner; }
  cSprite* GetGlitterSprite() const { return glitterSprite; }
  cSprite* GetLevelGlow() const { return levelGlow; }
  cSprite* GetChainSprite() const { return chainSprite; }
  cpeSimplePointEmitter& GetSparkEmitter() { return sparkEmitter; }
  cpeSimplePointEmitter& GetChainEmitter() { return chainEmitter; }
  cpeSimplePointEmitter& GetFireEmitter() { return fireEmitter; }

  // The kind's colour: "Color" read as a hexadecimal number.
  ARGB GetKindColor() const;

 private:
  void SetState(int32_t newState, float duration);
  float ShadowSize() const;
  // The walk of a pushed line (state 10).
  void PushStep();
  // The field at position i of the push line, entry end first; null off the board.
  ceField* LineField(int32_t i, int32_t n) const;
  void UpdatePending(float dt);
  void UpdateAppearing(float dt);
  void UpdateSettled(float dt);
  void UpdateIntoField();
  void UpdatePushedOut();
  void UpdateDissolving(float g);
  void UpdatePreview();
  void UpdateEntering();
  void UpdateHit(float dt);
  void FinishHit();
  // A power-up's effect collectible at where, standing (no flight), of the size given.
  void SpawnPowerUpEffect(const char* effectName, int32_t kind, const cVector3& where, float effectSize);
  // Bursts.
  void BurstKindSparks(const cVector3& where);
  void BurstChainFragments(const cVector3& velocity);
  // The chain breaks: fragments, the profile's trophy, the sound.
  void Unchain(const cVector3& fragmentVelocity, float volume);
  void ShowAppearance(float f);
  // Fields' slots that name this token let go of it.
  void ReleaseSlots();

  ceField* field = nullptr;
  ceField* targetField = nullptr;
  int32_t kindIndex = -1;
  int32_t level = 0;
  cSprite* tokenSprite = nullptr;
  cSprite* shadowSprite = nullptr;
  cSprite* glowSprite = nullptr;
  cSprite* arrowSprite = nullptr;
  cSprite* vortexOuter = nullptr;
  cSprite* vortexInner = nullptr;
  cSprite* glitterSprite = nullptr;
  cSprite* levelGlow = nullptr;
  cSprite* chainSprite = nullptr;
  cString kindName;
  float spinAngle = 0.0f;  // radians
  float size = 5.0f;
  float currentSize = 0.0f;
  float stateTimer = 0.0f;
  float stateDuration = 0.0f;
  float clock = 0.0f;
  int32_t state = kIdle;
  cRandom random;
  bool arrowShown = false;
  bool previewMarked = false;
  bool chained = false;
  float chainFade = 0.0f;
  cVector3 startPosition;
  cVector3 endPoint;
  cVector3 glidePoint;
  int32_t pushMode = 0;
  int32_t pushLine = 0;
  float hoverFade = 0.0f;
  bool hovered = false;
  float pulseDuration = 0.0f;
  float pulseTime = 0.0f;
  float pulseDelay = 0.0f;
  float pulseStrength = 0.0f;
  float appearDelay = 0.0f;
  bool settledNotified = false;
  bool glitterTinted = false;
  float wobbleTime = 0.0f;
  int32_t wobbleAxis = 0;
  int32_t powerUpKind = 0;
  bool spinning = false;
  float spinSpeed = 0.0f;  // radians per second
  cpeSimplePointEmitter sparkEmitter;
  cpeSimplePointEmitter chainEmitter;
  cpeSimplePointEmitter fireEmitter;
  bool fastHoverFade = false;
  bool blink = false;
  const cProperty* colorProperty = nullptr;
  const cProperty* shadowSizeProperty = nullptr;
};
