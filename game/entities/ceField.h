// One cell of the board: a stone slab in the scene, the holder of at most one token, with up to
// three covering layers (animated models of their own, children of the field and never saved) that
// matches on the field break one by one. The field keeps three token slots: the token standing
// on it, the token moving in, and a token announced for it (pending). A token that moves in makes
// the pending token vanish; a token that leaves clears the slot that names it.
//
// The level builds an n x n grid of fields, sets their layers and their rise timer; the field
// waits below the board until the timer runs out, then lights up and rises to the height of its
// layer stack. Fields are physics entities that do not collide.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "scene/cParticleEffector.h"
#include "scene/cpSphere.h"

class cAnimatedObject;
class ceToken;
class cSprite;

class ceField : public cpSphere {
 public:
  QV_POOLED("ceField")

  static constexpr int32_t kMaxLayers = 3;

  ceField();
  // Tokens that still name the field let go of it.
  ~ceField() override;

  // Passes every command to the body's.
  void ExecuteCommand(cCommand* command) override;
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  // The slab from the model file (with a random quarter turn) and the three layers, at the scale.
  void LoadModel(const cString& modelName, float scale);
  // 0 to 3 layers; layer i shows while i < n, the marker while n is not 0.
  void SetLayerCount(int32_t n);
  void ClearLayers() { SetLayerCount(0); }
  // Breaks the top layer (fragments, a sound, and for the last one a crystal icon); the layer
  // disappears in the next update. Returns the layers left.
  int32_t BreakLayer();
  int32_t GetLayerCount() const { return layerCount; }
  // A short grey (or red) tint of the slab and the layers that fades back.
  void FlashDim();
  void FlashRed();
  void WarnChain();
  bool IsTokenChained() const;
  void SetDarkLayers(bool on) { darkLayers = on; }
  // The level's attention flag: the layers at rest take a bright tint while it is set.
  void SetBlink(bool on) { blink = on; }
  bool IsBlink() const { return blink; }

  // The token slots.
  ceToken* GetToken() const { return token; }
  ceToken* GetIncoming() const { return incoming; }
  ceToken* GetPending() const { return pending; }
  void SetToken(ceToken* t) { token = t; }
  void SetIncoming(ceToken* t) { incoming = t; }
  void SetPending(ceToken* t) { pending = t; }
  // The pending token vanishes and the slot is cleared.
  void VanishPending();
  // Forgets the three tokens without touching them (the world takes everything down at once).
  void ClearSlots() { token = incoming = pending = nullptr; }

  // The level writes these directly: the delay before the field rises (or, lowered, sinks).
  float riseTimer = 300.0f;
  bool lowered = false;

  bool DropsIn() const { return dropsIn; }
  float GetWarningTime() const { return warningTime; }
  cAnimatedObject* GetCellModel() const { return cellModel; }
  cAnimatedObject* GetLayer(int32_t i) const { return i >= 0 && i < kMaxLayers ? layers[i] : nullptr; }
  cSprite* GetMarker() const { return marker; }
  cSprite* GetWarningSign() const { return warningSign; }
  cpeSimplePointEmitter& GetCrystalEmitter() { return crystalEmitter; }

 private:
  void Burst(int32_t count);
  void LaunchCrystalIcon();
  void Flash(ARGB slab, ARGB layer);
  // The rise at the start of a level and the sink at its end.
  void UpdateHeight(float dt);
  // The slab at height z, the layers stacked on it, the marker with it.
  void PlaceAt(float z);
  void FadeLayers(float time, ARGB colour);

  cAnimatedObject* cellModel = nullptr;
  cAnimatedObject* layers[kMaxLayers] = {};
  cSprite* marker = nullptr;
  cSprite* warningSign = nullptr;
  ceToken* token = nullptr;
  ceToken* incoming = nullptr;
  ceToken* pending = nullptr;
  cRandom random;
  int32_t layerCount = 0;
  bool darkLayers = false;
  bool dropsIn = false;
  float warningTime = 0.0f;  // seconds of the chain warning left
  cpeSimplePointEmitter crystalEmitter;
  bool blink = false;
};
