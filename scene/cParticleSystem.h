// Particle systems: models whose geometry is one camera-facing textured quad per live particle,
// rebuilt whenever the particles change. cParticleSystem keeps the particle records, the quad basis
// (side, up, direction), the texture-atlas settings and the template new particles are copied
// from; cpsDynamic adds motion (spin, velocity, age, life); cpsFlow colours, sizes and fades its
// particles over their life; cpsGrains fills a box with drifting grains that wrap inside it.
// Effectors (cParticleEffector.h) create the particles of dynamic systems.
//
//   cpsFlow* flow = new cpsFlow();
//   flow->Resize(500);                          // halved on windows 1 to 960 wide
//   flow->SetMaterialName(0, "SYSTEM/zadditive");
//   holder->AddModel(flow);                     // the body updates and transforms it each frame
//   flow->SetBasisFromMatrix(cameraMatrix);     // once a frame: face the camera
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"
#include "render/cCharacteristic.h"
#include "render/cColorGradient.h"
#include "scene/cModel.h"

// One slot of a system; copied by value.
struct cParticle {
  static constexpr uint8_t kSystemFrame = 255;  // draw with the system's atlas frame

  uint8_t alive;  // 0: free slot
  cVector3 position;
  ARGB startColour;  // 0: none; cpsFlow makes it its gradient's colour at key 0.0
  ARGB colour;
  float width, height;
  float scale;
  float angle;  // radians, about the facing axis
  uint8_t frame;
};

// The motion of one slot of a cpsDynamic, at the particle's index.
struct cParticleDynamics {
  float spin;  // radians per second
  cVector3 velocity;
  float age;
  float life;  // seconds; 0 or less never expires
};

class cParticleSystem : public cModel {
 public:
  QV_POOLED("cParticleSystem")

  // Quads are addressed by 16-bit indices, four vertices each.
  static constexpr int32_t kMaxCapacity = 16383;
  static constexpr int32_t kSlotStep = 16;
  // Configured window widths from 1 to this (and below 0) get half the particles.
  static constexpr int32_t kReducedQualityWidth = 960;

  cParticleSystem();
  ~cParticleSystem() override;

  void Build() override;
  // World-space systems take only the parent's translation (into the world box); their particle
  // positions are world positions already.
  void Transform(const cMatrix4& parentMatrix, bool draw) override;
  // The capacity becomes count, halved on small windows; new slots are initialised.
  virtual void Resize(int32_t count);
  // Clears the slots first..end-1 below the capacity.
  virtual void InitParticles(int32_t first, int32_t end);

  // Particle budgets, emitter rates and bursts are halved at configured widths 1 to 960.
  static bool IsReducedQuality();
  // The capacity Resize(count) gives: halved on small windows, at most kMaxCapacity.
  static int32_t BudgetFor(int32_t count);

  // A free slot, or when the last Build found every slot alive the one after the cursor. -1
  // without slots.
  int32_t FindFreeSlot();
  void SetOrientation(const cVector3& direction, const cVector3& up);
  // The rows of the inverse of the matrix's rotation become side, up and direction: given the
  // camera's matrix, the quads face the camera.
  void SetBasisFromMatrix(const cMatrix4& matrix);
  void SetBox(const cVector3& min, const cVector3& max);

  int32_t GetCapacity() const { return particles.GetCount(); }
  int32_t GetLiveCount() const { return liveCount; }
  int32_t GetCursor() const { return cursor; }
  // A writable slot: the caller may free it.
  cParticle& GetParticle(int32_t index) {
    mayHaveFreeSlot = true;
    return particles[index];
  }
  bool IsAlive(int32_t index) const { return particles[index].alive != 0; }
  cParticle& GetTemplate() { return templateParticle; }
  void SetFrame(int32_t value) {
    frame = value;
    MarkDirty();
  }
  int32_t GetFrame() const { return frame; }
  void SetFramesPerRow(int32_t value) {
    framesPerRow = value;
    MarkDirty();
  }
  int32_t GetFramesPerRow() const { return framesPerRow; }
  bool IsWorldSpace() const { return worldSpace; }
  const cVector3& GetSide() const { return side; }
  const cVector3& GetUp() const { return up; }
  const cVector3& GetDirection() const { return direction; }
  const cBox& GetLocalBox() const { return localBox; }
  const cBox& GetWorldBox() const { return worldBox; }
  uint32_t GetSeed() const { return random.state; }
  void SetSeed(uint32_t seed) { random.Seed(seed); }

 protected:
  int32_t frame = 0;  // -1: the whole texture
  int32_t framesPerRow = 1;
  bool worldSpace = false;
  cArray<cParticle> particles;  // its count is the capacity
  int32_t liveCount = 0;
  int32_t cursor = 0;
  cVector3 direction{0, 0, 1};
  cVector3 up{0, 1, 0};
  cVector3 side{1, 0, 0};
  cRandom random;  // grains draw from it
  cBox localBox;
  cBox worldBox;
  cParticle templateParticle;
  // False once a search has found every slot alive, until a slot may have been freed: further
  // searches would only come round to the cursor again.
  bool mayHaveFreeSlot = true;

 private:
  // Resize's count after halving, before the cap.
  static int32_t HalvedCount(int32_t count);

  // Quads whose indices are in place in this index block; quad n's indices never change.
  int32_t indexedQuads = 0;
  const uint8_t* indexedData = nullptr;
};

class cpsDynamic : public cParticleSystem {
 public:
  QV_POOLED("cpsDynamic")

  cpsDynamic();
  ~cpsDynamic() override;

  // Ages the live particles (expired ones die), spins and moves the others, then the colour fade.
  void Update(float frameDt) override;
  void Resize(int32_t count) override;
  void InitParticles(int32_t first, int32_t end) override;

  // Copies both records into a free slot (or overwrites, see FindFreeSlot) and makes it alive.
  // Nothing without slots.
  void Spawn(const cParticle& particle, const cParticleDynamics& motion);

  cParticleDynamics& GetDynamicsTemplate() { return dynamicsTemplate; }
  cArray<cParticleDynamics>& GetDynamics() { return dynamics; }

 protected:
  // Slots that have both records.
  int32_t MovingCount() const {
    return dynamics.GetCount() < particles.GetCount() ? dynamics.GetCount() : particles.GetCount();
  }
  // Ages a live particle by frameDt: it dies past its life, or spins and moves.
  void Advance(int32_t index, float frameDt);

  cArray<cParticleDynamics> dynamics;  // its count follows the capacity
  cParticleDynamics dynamicsTemplate;
};

// Colour from a gradient and size from a curve over each particle's life (key age / life), alpha
// faded in after birth, out before death and by distance from a centre.
class cpsFlow : public cpsDynamic {
 public:
  QV_POOLED("cpsFlow")

  cpsFlow();
  ~cpsFlow() override;

  void Update(float frameDt) override;

  // Fade mode 1: alpha falls from fadeInner x radius to 0 at the radius.
  void SetDistanceFade(const cVector3& centre, float radius);
  void SetFadeTimes(float fadeIn, float fadeOut);
  float GetFadeInTime() const { return fadeInTime; }
  float GetFadeOutTime() const { return fadeOutTime; }

  cColorGradient& GetGradient() { return gradient; }
  cCharacteristic& GetSizeCurve() { return sizeCurve; }
  void SetFadeMode(int32_t mode) { fadeMode = mode; }
  void SetFadeInner(float inner) { fadeInner = inner; }

 protected:
  cColorGradient gradient;
  cCharacteristic sizeCurve;
  cVector3 fadeCentre;
  float fadeRadius = 0.0f;
  float fadeInner = 0.0f;
  int32_t fadeMode = 0;  // 1 or 2: distance fade on
  float fadeOutTime = 1.0f;
  float fadeInTime = 0.5f;

 private:
  // The gradient's key 0.0 has this colour already (the usual case: one emitter's colour).
  bool StartsWith(ARGB colour) const;
};

// Grains drifting in the world box: born at random places when the system grows, wrapped back
// into the box when they leave it, more transparent towards the top, their velocities jittered
// every update.
class cpsGrains : public cpsDynamic {
 public:
  QV_POOLED("cpsGrains")

  cpsGrains();
  ~cpsGrains() override;

  void Update(float frameDt) override;
  void InitParticles(int32_t first, int32_t end) override;

  float GetAlphaScale() const { return alphaScale; }
  // The alpha of the grains at the bottom of the box (128 as constructed).
  void SetAlphaScale(float scale) { alphaScale = scale; }

 protected:
  float alphaScale = 128.0f;

 private:
  // A new position inside the world box: z, y, x drawn in that order.
  void DrawPosition(cVector3& position);
};

// Particles that keep still or turn at one turn per second. Nothing builds it yet.
class cGizmos : public cParticleSystem {
 public:
  QV_POOLED("cGizmos")

  enum SpinMode : int32_t { kSpinNone = 0, kSpinTurning = 1 };
  struct Record {
    int32_t spinMode;
  };

  cGizmos();
  ~cGizmos() override;

  void Update(float frameDt) override;
  void Resize(int32_t count) override;
  void InitParticles(int32_t first, int32_t end) override;

  Record& GetRecord(int32_t index) { return records[index]; }

 protected:
  cArray<Record> records;
};
