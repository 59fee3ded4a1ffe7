// A dynamic light of the world: one light record that the world lists for its layers, which the
// light keeps at its body's place every update. It can flicker like a flame (a point light whose
// colour wavers between two colours) and play timed flashes that lie over the flicker; both
// advance with the frame time only, so a paused game freezes them.
//
//   light->SetFlicker(1, 2.0f, 1.5f, 0xFFFF8020, 0xFFFFC060, 80.0f);
//   light->Flash(1, 0xFFFF8040, 3.6f, 20.0f, 60.0f);   // fast rise, slow fall
//
// The record starts as a white directional light along +z; a flash ends with the light off.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "render/cLayer.h"
#include "scene/cBody.h"

class ceLight : public cBody {
 public:
  QV_POOLED("ceLight")

  // Flash envelopes: how the flash's intensity and range follow the time left.
  enum Envelope : int32_t { kLinearFade = 0, kFastRise = 1, kTriangle = 2, kPlateau = 3 };

  ceLight();

  // The flicker and the flash when the frame time is not 0; the record follows the body always.
  // A removed light only confirms its removal.
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  // Mode 1 flickers; mode 0 with no flash running switches the light off.
  void SetFlicker(int32_t mode, float speed, float intensity, ARGB color, ARGB color2, float range);
  // time seconds; envelope 0 turns the record at once into a point light here.
  void Flash(int32_t envelope, ARGB color, float time, float intensity, float range);
  cLightRecord* GetLightRecord() { return &lightRecord; }

  float GetFlashLeft() const { return flashLeft; }
  int32_t GetFlickerMode() const { return flickerMode; }

 private:
  // The envelope's factor for c, the part of the flash still to come (1 falling to 0).
  float EnvelopeAt(float c) const;

  cLightRecord lightRecord;
  float flashLeft = 0.0f;  // seconds; 0: no flash
  float flashTime = 0.0f;
  ARGB flashColor = 0xFFFFFFFFu;
  float flashIntensity = 1.0f;
  float flashRange = 300.0f;
  int32_t flashEnvelope = kLinearFade;
  int32_t flickerMode = 0;
  float flickerSpeed = 0.0f;
  float flickerPhase = 0.0f;
  ARGB flickerColor = 0;
  ARGB flickerColor2 = 0;
  float flickerIntensity = 0.0f;
  float flickerRange = 0.0f;
};
