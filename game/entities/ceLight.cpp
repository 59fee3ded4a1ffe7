/*
 * Drives one light record from two effects. SetFlicker and Flash mostly store parameters; Update
 * then writes the flicker first and the flash after it, so a running flash wins. Last, a
 * directional record is turned to the body and a point record moved to it, which also happens when
 * the frame time is 0.
 */
#include "game/entities/ceLight.h"

#include <cmath>

namespace {
constexpr ARGB kWhite = 0xFFFFFFFFu;
}  // namespace

ceLight::ceLight() {
  SetType("LIGHT");
  lightRecord.SetDirectional(0.0f, 0.0f, 1.0f, kWhite, 1.0f);
  SetActive(false);
  SetPositionXYZ(0.0f, 0.0f, -1.0f);
}

cBody* ceLight::Spawn(const cString& newName) {
  auto* light = new ceLight;
  if (light) light->SetName(newName);
  return light;
}

void ceLight::SetFlicker(int32_t mode, float speed, float intensity, ARGB color, ARGB color2, float range) {
  flickerMode = mode;
  flickerSpeed = speed;
  flickerIntensity = intensity;
  flickerColor = color;
  flickerColor2 = color2;
  flickerRange = range;
  flickerPhase = 0.0f;
  if (mode == 0 && flashLeft == 0.0f) lightRecord.type = cLightRecord::kNone;
}

void ceLight::Flash(int32_t envelope, ARGB color, float time, float intensity, float range) {
  flashLeft = flashTime = time;
  flashEnvelope = envelope;
  flashColor = color;
  flashIntensity = intensity;
  flashRange = range;
  // The linear fade begins at full strength, so it shows at once; the other envelopes begin at 0
  // and can wait for the next update.
  if (envelope == kLinearFade) {
    const cVector3 p = GetPosition();
    lightRecord.SetPoint(p.x, p.y, p.z, color, intensity, range);
  }
}

// c falls from 1, so c > 0.85 is the first 15 percent of the flash. The fast rise climbs there by
// 1 / 0.15 and then falls by 1 / 0.85: c = 0.94 gives 0.4, c = 0.85 gives 1, c = 0.425 gives 0.5.
float ceLight::EnvelopeAt(float c) const {
  switch (flashEnvelope) {
    case kFastRise: return c > 0.85f ? (1.0f - c) * 6.6666665f : c * 1.1764705f;
    case kTriangle: return c > 0.5f ? (1.0f - c) * 2.0f : c * 2.0f;
    case kPlateau:
      if (c < 0.1f) return c * 10.0f;
      if (c > 0.9f) return (1.0f - c) * 10.0f;
      return 1.0f;
    default: return c;  // the linear fade, and envelopes no caller uses
  }
}

void ceLight::Update(float stepDt, float frameDt) {
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  const cVector3 p = GetPosition();
  if (frameDt != 0.0f) {
    if (flickerMode == 1) {
      flickerPhase += flickerSpeed * frameDt;
      const float a = flickerPhase * kPi;
      // The product of the three sines stays within -1 and 1, so t stays within 0 and 1. The
      // pattern repeats only after a phase of 42, which is 21 seconds at speed 2.
      const float t = std::sin(a / 3.0f) * std::sin(a) * 0.5f * std::sin(a / 7.0f) + 0.5f;
      lightRecord.SetPoint(p.x, p.y, p.z, LerpColor(flickerColor, flickerColor2, t), flickerIntensity, flickerRange);
    }
    if (flashLeft != 0.0f) {
      flashLeft -= frameDt;
      if (flashLeft <= 0.0f) {
        // Exactly 0 marks no flash, so an overshoot is clamped. An active flicker lights the
        // record again on the next update with frame time.
        flashLeft = 0.0f;
        lightRecord.type = cLightRecord::kNone;
      } else {
        const float e = EnvelopeAt(flashLeft / flashTime);
        lightRecord.SetPoint(p.x, p.y, p.z, flashColor, flashIntensity * e, flashRange * e);
      }
    }
  }
  if (lightRecord.type == cLightRecord::kDirectional) {
    lightRecord.direction = Normalized(GetDirection());
  } else if (lightRecord.type == cLightRecord::kPoint) {
    lightRecord.position = p;
  }
}
