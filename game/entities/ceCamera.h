// The scene camera: a point-shaped physics entity whose orientation comes from two view angles
// (tilt and heading; the third angle only carries the shake) and whose eye and look-at point are
// steered every update by one of five modes. Timed moves of the wanted eye position and of the
// wanted look-at point, a decaying random shake of the angles and, in the follow mode, a random
// sway of the eye lie on top. The world builds its 3D view from the camera's matrix, whose
// rotation turns world directions into the eye's; the eye looks along the orientation's third
// column.
//
//   camera->SetMode(ceCamera::kFollow);
//   camera->SetWantedPosition(eye, true);  camera->SetTarget(board, true);
//   camera->MovePositionTo(closer, 2.0f);  // glides there in 2 s
//   camera->Shake(1.0f, 0.05f);
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "scene/cpPoint.h"

class ceCamera : public cpPoint {
 public:
  QV_POOLED("ceCamera")

  // Any other mode stands still like kStatic.
  enum Mode : int32_t { kStatic = 0, kChase = 1, kOrbit = 2, kRigidOrbit = 3, kFollow = 4 };

  ceCamera();

  // The orientation, shake, timed moves and steering of the mode, then the physics step.
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  void SetMode(int32_t newMode) { mode = newMode; }
  int32_t GetMode() const { return mode; }
  // placeNow also moves the camera there.
  void SetWantedPosition(const cVector3& position, bool placeNow);
  // alsoCurrent jumps the look-at point there instead of gliding.
  void SetTarget(const cVector3& point, bool alsoCurrent);
  // Timed moves from the current wanted values; a time of 0 never moves anything.
  void MovePositionTo(const cVector3& to, float time);
  void MoveTargetTo(const cVector3& to, float time);
  // Running moves end at their end points.
  void FinishMoves();
  void Shake(float time, float strength);
  // While a shake runs its current offset stays on the new angles.
  void SetAngles(const cVector3& newAngles);
  const cVector3& GetAngles() const { return angles; }
  void SetFollowLimit(float maxSpeed);
  // Ends the sway of the follow mode.
  void StopMotion();

  // What the world sets directly.
  void SetDistance(float d) { distance = d; }
  void SetSway(float amplitude, float rate, float minInterval, float maxInterval) {
    swayAmplitude = amplitude;
    swayRate = rate;
    swayMinInterval = minInterval;
    swayMaxInterval = maxInterval;
  }

  const cVector3& GetWantedPosition() const { return wantedPosition; }
  const cVector3& GetTarget() const { return target; }
  const cVector3& GetWantedTarget() const { return wantedTarget; }
  const cVector3& GetShakeOffset() const { return shakeOffset; }
  const cVector3& GetSwayOffset() const { return swayOffset; }
  float GetFollowRate() const { return followRate; }
  // Lengths of the running timed moves and the shake left (0: none).
  float GetPositionMoveTime() const { return positionMove.duration; }
  float GetTargetMoveTime() const { return targetMove.duration; }
  float GetShakeTime() const { return shakeTime; }
  float GetShakeStrength() const { return shakeStrength; }
  float GetMaxFollowSpeed() const { return maxFollowSpeed; }
  // The rotation the angles give, as the rows of a matrix without translation.
  cMatrix4 GetOrientationMatrix() const;

 private:
  // A move of a wanted value: from, to, duration and elapsed time in seconds.
  struct Move {
    cVector3 from;
    cVector3 to;
    float duration = 0.0f;  // 0: no move
    float elapsed = 0.0f;
  };

  void ApplyOrientation();
  void StepShake(float dt);
  static void StepMove(Move& move, cVector3& value, float dt);
  // The eye behind the target, distance along the viewing axis.
  cVector3 OrbitPosition() const;
  void StepFollow(float dt);
  // A draw in [-1, 1).
  float NextSigned() { return random.NextFraction() * 2.0f - 1.0f; }

  cVector3 wantedPosition{0.0f, 0.0f, -25.0f};
  int32_t mode = kStatic;
  cVector3 angles;  // tilt, heading, roll (radians)
  cVector3 target;
  cVector3 wantedTarget;
  float distance = 0.0f;
  float shakeLeft = 0.0f;
  float shakeTime = 0.0f;  // 0: no shake
  float shakeStrength = 0.0f;
  cVector3 shakeOffset;
  float followRate = 1.0f;
  float swayAmplitude = 0.0f;
  float swayRate = 0.0f;
  float swayMinInterval = 0.0f;
  float swayMaxInterval = 0.0f;
  float swayCountdown = 0.0f;
  cVector3 swayGoal;
  cVector3 swayOffset;
  Move positionMove;
  Move targetMove;
  float maxFollowSpeed = 1000.0f;
  cRandom random;
};
