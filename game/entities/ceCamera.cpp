/*
 * Steers a camera body toward a wanted position and a wanted target. Each update first advances
 * the shake and the two timed moves, which change only the wanted values, and then lets the mode
 * bring the camera after them. The orbit modes derive the wanted position from the angles and the
 * distance, while the follow mode works the other way and derives the angles from where the camera
 * and its target are.
 */
#include "game/entities/ceCamera.h"

#include <cmath>

#include "platform/clock.h"

namespace {

constexpr float kHalfPi = kPi / 2.0f;
// The shake's offset decays by this much per second of the time already passed.
constexpr float kShakeDecay = 5.0f;

cMatrix4 RotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  cMatrix4 m;
  m.SetRow(1, cVector3(0.0f, c, s));
  m.SetRow(2, cVector3(0.0f, -s, c));
  return m;
}

cMatrix4 RotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  cMatrix4 m;
  m.SetRow(0, cVector3(c, 0.0f, -s));
  m.SetRow(2, cVector3(s, 0.0f, c));
  return m;
}

// k for a capped glide: the part of the wanted speed s that the cap lets through.
float CapFactor(float s, float cap) {
  // Returns early because s is the divisor below. With a cap of 4, a speed of 10 gives 0.4 and a
  // speed of 2 gives 1.
  if (s == 0.0f) return 0.0f;
  return (s < cap ? s : cap) / s;
}

}  // namespace

ceCamera::ceCamera() {
  SetType("CAMERA");
  SetPosition(wantedPosition);
  SetMass(1.0f);
  // It owns no models.
  SetActive(false);
  random.Seed(platform::TickCount());
}

cBody* ceCamera::Spawn(const cString& newName) {
  auto* camera = new ceCamera;
  if (camera) camera->SetName(newName);
  return camera;
}

cMatrix4 ceCamera::GetOrientationMatrix() const {
  // At angles.x of half pi the last rotation is the identity, which is the level view; StepFollow
  // measures its angles to match.
  cMatrix4 m = RotationX(kHalfPi) * RotationY(angles.y);
  return m * RotationX(angles.x - kHalfPi);
}

void ceCamera::ApplyOrientation() {
  const cMatrix4 m = GetOrientationMatrix();
  SetOrientation(m.GetRow(0), m.GetRow(1), m.GetRow(2));
}

void ceCamera::SetWantedPosition(const cVector3& p, bool placeNow) {
  wantedPosition = p;
  if (placeNow) SetPosition(p);
}

void ceCamera::SetTarget(const cVector3& point, bool alsoCurrent) {
  wantedTarget = point;
  if (alsoCurrent) target = point;
}

void ceCamera::MovePositionTo(const cVector3& to, float time) {
  // Starts from the wanted value, not from where the camera is, so a move begun during another
  // carries on without a jump. A time of 0 starts no move, since StepMove takes a zero duration as
  // idle.
  positionMove.from = wantedPosition;
  positionMove.to = to;
  positionMove.duration = time;
  positionMove.elapsed = 0.0f;
}

void ceCamera::MoveTargetTo(const cVector3& to, float time) {
  targetMove.from = wantedTarget;
  targetMove.to = to;
  targetMove.duration = time;
  targetMove.elapsed = 0.0f;
}

void ceCamera::FinishMoves() {
  if (positionMove.duration != 0.0f) {
    // Only the wanted value jumps to the end; in the follow mode the camera still glides there.
    wantedPosition = positionMove.to;
    positionMove.duration = 0.0f;
  }
  if (targetMove.duration != 0.0f) {
    wantedTarget = targetMove.to;
    targetMove.duration = 0.0f;
  }
}

void ceCamera::Shake(float time, float strength) {
  shakeLeft = shakeTime = time;
  shakeStrength = strength;
  shakeOffset = cVector3();
}

void ceCamera::SetAngles(const cVector3& newAngles) {
  angles = newAngles;
  if (shakeLeft != 0.0f && shakeTime != 0.0f) angles += shakeOffset * (shakeLeft / shakeTime);
}

void ceCamera::SetFollowLimit(float maxSpeed) {
  followRate = 0.6f;
  maxFollowSpeed = maxSpeed;
}

void ceCamera::StopMotion() {
  // A zero maximum interval is what switches the sway off in StepFollow; clearing the offset as
  // well lets the camera settle on the wanted position itself.
  swayAmplitude = swayRate = swayMinInterval = swayMaxInterval = 0.0f;
  if (swayCountdown > 0.0f) swayCountdown = 0.0f;
  swayGoal = cVector3();
  swayOffset = cVector3();
}

void ceCamera::StepShake(float dt) {
  if (shakeLeft == 0.0f) return;
  shakeLeft -= dt;
  if (shakeLeft < 0.0f) shakeLeft = 0.0f;
  // f falls from 1 to 0 over the shake while e rises, so the random pushes weaken as the decay
  // grows. Halfway, with a step of 0.02, the offset loses 0.5 * 0.02 * 5, or 5 percent.
  const float f = shakeLeft / shakeTime;
  const float e = 1.0f - f;
  for (float* component : {&shakeOffset.x, &shakeOffset.y, &shakeOffset.z}) {
    *component -= *component * e * dt * kShakeDecay;
    *component += shakeStrength * NextSigned() * dt * f;
  }
  if (shakeLeft == 0.0f) {
    shakeOffset = cVector3();
    shakeTime = shakeLeft = shakeStrength = 0.0f;
  }
}

void ceCamera::StepMove(Move& move, cVector3& value, float dt) {
  if (move.duration == 0.0f) return;
  move.elapsed += dt;
  if (move.elapsed >= move.duration) {
    // Assigns the end point itself, so a long last step can't overshoot. Before that the path is
    // linear: from 0 to 10 in 2 seconds, 0.5 seconds in gives 2.5.
    value = move.to;
    move.duration = 0.0f;
  } else {
    value = move.from + (move.to - move.from) * (move.elapsed / move.duration);
  }
}

cVector3 ceCamera::OrbitPosition() const {
  cMatrix4 inverse;
  cMatrix4::InvertRigid(GetOrientationMatrix(), inverse);
  // The point lies the distance behind the origin in camera space; the inverse rotation turns it
  // into the world, which leaves the target straight ahead.
  return target + inverse.TransformDirection(cVector3(0.0f, 0.0f, -distance));
}

void ceCamera::StepFollow(float dt) {
  cVector3 d = wantedTarget - target;
  float s = d.Length() * followRate;
  // The speed grows with the distance up to the cap. At a rate of 0.6, a distance of 10 wants a
  // speed of 6; a cap of 3 halves it.
  target += d * (followRate * CapFactor(s, maxFollowSpeed) * dt);
  SetVelocity(cVector3());

  if (swayMaxInterval > 0.0f) {
    swayCountdown -= dt;
    if (swayCountdown <= 0.0f) {
      swayCountdown = swayMinInterval + random.NextFraction() * (swayMaxInterval - swayMinInterval);
      swayGoal.x = swayAmplitude * NextSigned();
      swayGoal.y = swayAmplitude * NextSigned();
      swayGoal.z = swayAmplitude * NextSigned();
    }
    swayOffset += (swayGoal - swayOffset) * (dt * swayRate);
  }

  d = wantedPosition + swayOffset - position;
  s = d.Length() * followRate;
  SetPosition(position + d * (followRate * CapFactor(s, maxFollowSpeed) * dt));

  cVector3 v = target - position;
  v.Normalize();
  // The angles are computed afresh each step before the shake is added, so the offset never piles
  // up in them.
  angles.x = std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z) + shakeOffset.x;
  angles.y = std::atan2(-v.x, v.y) + shakeOffset.y;
  angles.z = shakeOffset.z;
  ApplyOrientation();
}

void ceCamera::Update(float stepDt, float frameDt) {
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  const float dt = stepDt;
  ApplyOrientation();
  StepShake(dt);
  StepMove(positionMove, wantedPosition, dt);
  StepMove(targetMove, wantedTarget, dt);
  switch (mode) {
    case kChase: SetVelocity((wantedPosition - position) * (followRate * dt)); break;
    case kOrbit:
      wantedPosition = OrbitPosition();
      SetVelocity((wantedPosition - position) * (followRate * dt));
      break;
    case kRigidOrbit:
      wantedPosition = OrbitPosition();
      SetPosition(wantedPosition);
      SetVelocity(cVector3());
      break;
    case kFollow: StepFollow(dt); break;
    default: break;
  }
  SetOrientation(orientation[0], orientation[1], orientation[2]);
  cPhysicsEntity::Update(stepDt, frameDt);
}
