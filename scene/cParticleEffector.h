// Particle effectors act on the dynamic particle systems (cpsDynamic and its subclasses) in their
// list: an emitter creates particles at a rate or in bursts, a field accelerates the particles and
// steers their velocity towards a target. One effector may serve several systems and a system
// several effectors. Effectors are plain objects that their owners hold; the owner calls Apply
// with its frame time every update, Burst on events, and removes an effector before deleting a
// system it serves.
//
//   cpeSimplePointEmitter sparks;
//   sparks.AddSystem(flow);
//   sparks.SetPosition(where, 2.0f, cpeSimplePointEmitter::kInBall);
//   sparks.SetRate(40.0f);    // per second, halved on small windows
//   sparks.Apply(dt);         // every update
//   sparks.Burst(30);         // on an event
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"

class cParticleSystem;
class cSkin;

class cParticleEffector {
 public:
  QV_POOLED("cParticleEffector")

  cParticleEffector();
  // Frees the list; the systems stay.
  virtual ~cParticleEffector();
  cParticleEffector(const cParticleEffector&) = delete;
  cParticleEffector& operator=(const cParticleEffector&) = delete;

  virtual void Apply(float dt) {}
  // Null is ignored; a system added twice is served twice.
  virtual void AddSystem(cParticleSystem* system);
  void ClearSystems() { systems.count = 0; }

  int32_t GetSystemCount() const { return systems.GetCount(); }
  cParticleSystem* GetSystem(int32_t index) const { return systems[index]; }

 protected:
  cArray<cParticleSystem*> systems;
};

class cpeEmitter : public cParticleEffector {
 public:
  QV_POOLED("cpeEmitter")

  cpeEmitter() = default;
  ~cpeEmitter() override = default;

  // Emits the whole particles that rate x dt has accumulated, into every system.
  void Apply(float dt) override;
  // Creates count particles in the system; nothing here.
  virtual void Emit(cParticleSystem* system, int32_t count) {}

  // Particles per second, halved on small windows; 0 also drops the carried fraction.
  void SetRate(float value);
  // count particles (halved on small windows) into every system, in list order.
  void Burst(int32_t count);
  void SetStartColour(ARGB colour) { startColour = colour; }
  void SetScale(float value) { scale = value; }

  float GetRate() const { return rate; }
  float GetAccumulator() const { return accumulator; }
  ARGB GetStartColour() const { return startColour; }
  float GetScale() const { return scale; }

 protected:
  float accumulator = 0.0f;  // fraction of a particle carried between updates
  float rate = 0.0f;
  ARGB startColour = 0;  // 0: none
  float scale = 1.0f;
};

// Particles born at a point, spread over a ball, a disc, a circle or a segment, optionally at
// random vertices of a skin, with a spread velocity, a life drawn from the system's template life,
// a spin and an atlas frame range.
class cpeSimplePointEmitter : public cpeEmitter {
 public:
  QV_POOLED("cpeSimplePointEmitter")

  // Position and velocity modes: how radius (speed) spreads the position (velocity).
  enum Mode : int32_t {
    kInBall = 0,       // a random direction, a random length up to the radius
    kInCircle = 1,     // a random direction in the xy plane, a random length
    kOnCircle = 2,     // a random direction in the xy plane, the full length
    kAlongNormal = 3,  // velocity only: along the skin vertex's normal
    kOnSegment = 4,    // position only: a random point from position to boxCorner, then a disc
  };

  // The generator starts from the tick count.
  cpeSimplePointEmitter();
  ~cpeSimplePointEmitter() override = default;

  void Emit(cParticleSystem* system, int32_t count) override;

  void SetPosition(const cVector3& where, float spread, int32_t mode) {
    position = where;
    radius = spread;
    positionMode = mode;
  }
  void SetVelocity(const cVector3& base, float spread, int32_t mode) {
    velocity = base;
    speed = spread;
    velocityMode = mode;
  }
  void SetBoxCorner(const cVector3& corner) { boxCorner = corner; }
  void SetSpin(float min, float max) {
    spinMin = min;
    spinMax = max;
  }
  void SetSourceSkin(cSkin* skin) { sourceSkin = skin; }
  // -1 for either keeps the template's frame.
  void SetFrameRange(int32_t first, int32_t last) {
    firstFrame = first;
    lastFrame = last;
  }
  void SetSeed(uint32_t value) { random.Seed(value); }
  uint32_t GetSeed() const { return random.state; }
  const cVector3& GetPosition() const { return position; }

 protected:
  cVector3 position;
  cVector3 velocity;
  cVector3 boxCorner;
  float radius = 0.0f;
  float speed = 0.0f;
  cRandom random;
  int32_t velocityMode = kInBall;
  int32_t positionMode = kInBall;
  int32_t firstFrame = -1;
  int32_t lastFrame = -1;
  float spinMin = 0.0f;
  float spinMax = 0.0f;
  cSkin* sourceSkin = nullptr;

 private:
  // A random vertex of the source skin in world space, its normal turned by the skin's rotation.
  // False without a skin or when the skin has no vertex.
  bool DrawSkinVertex(cVector3& where, cVector3& normal);
  // (length, 0, 0) turned about z by a drawn azimuth and, in mode 0 first by a drawn elevation
  // about y; the length is spread itself in mode 2, else spread x r.
  cVector3 DrawOffset(float spread, int32_t mode);
};

// Accelerates the live particles of its systems and relaxes their velocity towards a target.
class cpeField : public cParticleEffector {
 public:
  QV_POOLED("cpeField")

  cpeField() = default;
  ~cpeField() override = default;

  void Apply(float dt) override;

  void SetAcceleration(const cVector3& value) { acceleration = value; }
  // A relaxation of 0 switches the steering off.
  void SetTarget(const cVector3& velocity, float rate) {
    targetVelocity = velocity;
    relaxation = rate;
  }

 protected:
  cVector3 acceleration{0, 0, 15};
  cVector3 targetVelocity;
  float relaxation = 0.5f;
};
