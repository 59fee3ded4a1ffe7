/*
 * Creates particles in the listed systems and changes their velocities; a dynamic_cast passes over
 * systems that are not a cpsDynamic. An emitter turns rate and time, or a burst, into a whole
 * count for the virtual Emit, which varies copies of the system's templates with random draws and
 * hands them to Spawn. A field writes straight into the motion records of live particles. The
 * listed pointers are borrowed, so a system must stay valid while it is in the list.
 */
#include "scene/cParticleEffector.h"

#include <cmath>

#include "platform/clock.h"
#include "scene/cParticleSystem.h"
#include "scene/cSkin.h"

namespace {

constexpr float kHalfPi = kPi / 2.0f;
constexpr float kTwoPi = 2.0f * kPi;
// Emitted particles are white and fully transparent: cpsFlow computes the colour they show.
constexpr ARGB kEmittedColour = 0x00FFFFFFu;

}  // namespace

// ---------------------------------------------------------------------------------------------
// cParticleEffector

cParticleEffector::cParticleEffector() { systems.grow = 16; }

cParticleEffector::~cParticleEffector() { systems.Free(); }

void cParticleEffector::AddSystem(cParticleSystem* system) {
  if (system) systems.Add(system);
}

// ---------------------------------------------------------------------------------------------
// cpeEmitter

void cpeEmitter::Apply(float dt) {
  // At a rate of 40 and a dt of 0.016 this gains 0.64: the first update emits nothing, the second
  // reaches 1.28, emits one and carries 0.28.
  accumulator += rate * dt;
  const int32_t whole = TruncToInt(accumulator);
  if (whole == 0) return;
  for (int32_t i = 0; i < systems.GetCount(); ++i) Emit(systems[i], whole);
  accumulator -= static_cast<float>(whole);
}

// The halving happens once, here, so GetRate returns the halved value and a later change of window
// width has no effect until the next call.
void cpeEmitter::SetRate(float value) {
  if (cParticleSystem::IsReducedQuality()) value *= 0.5f;
  rate = value;
  if (rate == 0.0f) accumulator = 0.0f;
}

void cpeEmitter::Burst(int32_t count) {
  if (cParticleSystem::IsReducedQuality()) count /= 2;
  for (int32_t i = 0; i < systems.GetCount(); ++i) Emit(systems[i], count);
}

// ---------------------------------------------------------------------------------------------
// cpeSimplePointEmitter

cpeSimplePointEmitter::cpeSimplePointEmitter() { random.Seed(platform::TickCount()); }

bool cpeSimplePointEmitter::DrawSkinVertex(cVector3& where, cVector3& normal) {
  // A skin without vertices answers false: the particle is born at the emitter's own position
  // and takes no velocity along a normal.
  cLitVertex vertex;
  if (!sourceSkin->RandomVertex(vertex)) return false;
  const cMatrix4& world = sourceSkin->GetWorldMatrix();
  where = world.TransformPoint(cVector3(vertex.x, vertex.y, vertex.z));
  normal = world.TransformDirection(cVector3(vertex.nx, vertex.ny, vertex.nz));
  return true;
}

// In kInBall with a spread of 2 and draws of 0.5, 0.5 and 0.75, the length is 1, the elevation 0
// and the azimuth pi/2, which gives (0, 1, 0). The order of the draws is part of the result for a
// given seed.
cVector3 cpeSimplePointEmitter::DrawOffset(float spread, int32_t mode) {
  const float length = mode == kOnCircle ? spread : spread * random.NextFraction();
  float elevation = 0.0f;
  if (mode == kInBall) elevation = random.NextFraction() * kPi - kHalfPi;
  const float azimuth = random.NextFraction() * kTwoPi - kPi;
  const float cz = std::cos(azimuth), sz = std::sin(azimuth);
  if (mode != kInBall) return cVector3(length * cz, length * sz, 0.0f);
  const float ce = std::cos(elevation), se = std::sin(elevation);
  return cVector3(length * ce * cz, length * sz, -length * se * cz);
}

void cpeSimplePointEmitter::Emit(cParticleSystem* target, int32_t count) {
  auto* system = dynamic_cast<cpsDynamic*>(target);
  if (!system || count < 1) return;
  for (int32_t n = 0; n < count; ++n) {
    // Fresh copies for each particle: the additions below would otherwise pile up from one
    // particle to the next.
    cParticle particle = system->GetTemplate();
    cParticleDynamics motion = system->GetDynamicsTemplate();
    particle.position = position;
    motion.velocity = velocity;

    cVector3 normal;
    bool hasNormal = false;
    if (sourceSkin) {
      cVector3 where;
      if (DrawSkinVertex(where, normal)) {
        particle.position += where;
        hasNormal = true;
      }
    }
    if (positionMode == kOnSegment) {
      // One draw serves all three axes, which keeps the point on the straight line. From x = 2 to
      // a corner at x = 10, r = 0.25 gives 4.
      const float r = random.NextFraction();
      particle.position.x += (boxCorner.x - position.x) * r;
      particle.position.y += (boxCorner.y - position.y) * r;
      particle.position.z += (boxCorner.z - position.z) * r;
    }
    if (radius != 0.0f) particle.position += DrawOffset(radius, positionMode);
    if (speed != 0.0f) {
      if (velocityMode != kAlongNormal) {
        motion.velocity += DrawOffset(speed, velocityMode);
      } else if (hasNormal) {
        motion.velocity += normal * speed;
      }
    }

    // The life falls between half and all of the template's: 2 gives 1 to 2 seconds. A template
    // life of 0 stays 0, which means no expiry.
    const float halfLife = motion.life / 2.0f;
    motion.life = halfLife + halfLife * random.NextFraction();
    if (spinMin != 0.0f || spinMax != 0.0f) {
      motion.spin += spinMin + (spinMax - spinMin) * random.NextFraction();
    }
    particle.startColour = startColour;
    particle.colour = kEmittedColour;
    particle.scale = scale;
    if (firstFrame != -1 && lastFrame != -1) {
      // Both ends are included: 4 to 7 spans 4 frames. The 64-bit sum cannot overflow for extreme
      // ends.
      const int64_t span = static_cast<int64_t>(lastFrame) - firstFrame + 1;
      // An empty or reversed range gives its first frame without a draw.
      const int64_t pick = span > 0 ? random.Step() % static_cast<uint64_t>(span) : 0;
      particle.frame = static_cast<uint8_t>(firstFrame + pick);
    }
    system->Spawn(particle, motion);
  }
}

// ---------------------------------------------------------------------------------------------
// cpeField

void cpeField::Apply(float dt) {
  for (int32_t s = 0; s < systems.GetCount(); ++s) {
    auto* system = dynamic_cast<cpsDynamic*>(systems[s]);
    if (!system) continue;
    cArray<cParticleDynamics>& dynamics = system->GetDynamics();
    // The motion and particle arrays are resized separately, so the loop stays within the shorter
    // one.
    int32_t count = dynamics.GetCount();
    if (count > system->GetCapacity()) count = system->GetCapacity();
    // In locals: the velocity stores could otherwise alias the field's own floats.
    const cVector3 push = cVector3(acceleration.x * dt, acceleration.y * dt, acceleration.z * dt);
    const cVector3 target = targetVelocity;
    const float rate = relaxation;
    cParticleDynamics* const motion = dynamics.items;
    for (int32_t i = 0; i < count; ++i) {
      if (!system->IsAlive(i)) continue;
      cVector3& v = motion[i].velocity;
      v.x += push.x;
      v.y += push.y;
      v.z += push.z;
      if (rate != 0.0f) {
        // Closes a share rate x dt of the gap: from 0 towards 10 at a rate of 0.5 and a dt of 0.1,
        // v.x gains 0.5. The product must not exceed 1 if the velocity is not to overshoot the
        // target.
        v.x += (target.x - v.x) * rate * dt;
        v.y += (target.y - v.y) * rate * dt;
        v.z += (target.z - v.z) * rate * dt;
      }
    }
  }
}
