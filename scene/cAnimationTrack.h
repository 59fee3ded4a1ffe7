// The keys of one animation for one bone, with a clock: speed, looping, ping-pong, and the pose
// it gives at the current time. A bone owns one track per animation index (cBone::GetTrack).
//
//   cAnimationTrack* t = bone->GetTrack(0);
//   t->SetPositionKey(0.0f, p0); t->SetRotationKey(0.0f, r0); ...
//   t->Restart(); t->Advance(dt); const cMatrix4& local = t->Evaluate();
//
// Keys stay in ascending time order; the key index follows the clock from where it was, so a
// frame's look-up costs a step or two, not a search.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cArray.h"

// One key, also the 28-byte key record of animation files: time in seconds, Euler angles in
// radians (x applied first), position.
struct cAnimationKey {
  float time;
  cVector3 rotation;
  cVector3 position;
};
static_assert(sizeof(cAnimationKey) == 28, "animation keys are stored as 28 bytes");

class cAnimationTrack {
 public:
  QV_POOLED("cAnimationTrack")

  cAnimationTrack();
  cAnimationTrack(const cAnimationTrack&) = delete;
  cAnimationTrack& operator=(const cAnimationTrack&) = delete;

  // Replace that half of the key at exactly this time, or insert a key there; the new key's other
  // half is zero until its own setter fills it.
  void SetPositionKey(float keyTime, const cVector3& position);
  void SetRotationKey(float keyTime, const cVector3& rotation);
  // Replaces every key by count 28-byte key records (count may be 0; records need no alignment).
  bool SetKeys(const void* records, int32_t count);
  void ClearKeys();
  int32_t GetKeyCount() const { return keys.GetCount(); }
  cAnimationKey& GetKey(int32_t index) { return keys[index]; }
  const cAnimationKey& GetKey(int32_t index) const { return keys[index]; }
  bool HasKeys() const { return keys.GetCount() > 0; }

  void SetTime(float newTime);
  // From time 0, forward, playing, no loops counted.
  void Restart();
  // Runs the clock by dt x speed, wrapping, bouncing or stopping at the ends.
  void Advance(float dt);
  // Interpolates the pose at the current time; the matrix is Rx Ry Rz with the position as its
  // translation row.
  const cMatrix4& Evaluate();
  // The pose at the current time without building the matrix (the bone's blend mixes these).
  void Interpolate(cVector3& outRotation, cVector3& outPosition);

  float GetTime() const { return time; }
  float GetLength() const;
  float GetTimeLeft() const;
  void SetLoop(bool on) { loop = on ? 1 : 0; }
  bool IsLooping() const { return loop != 0; }
  void SetPingPong(bool on) { pingPong = on ? 1 : 0; }
  void SetSpeed(float s) { speed = s; }
  float GetSpeed() const { return speed; }
  void Stop() { playing = 0; }
  bool IsPlaying() const { return playing != 0; }
  bool IsBackward() const { return backward != 0; }
  int32_t GetLoopCount() const { return loopCount; }
  int32_t GetKeyIndex() const { return keyIndex; }

  // The rotation matrix of Euler angles, x first (row vectors), with a translation row.
  static void BuildMatrix(cMatrix4& out, const cVector3& rotation, const cVector3& position);

 private:
  // Moves keyIndex to the key at or before the current time.
  void FindKey();
  void InvalidateCache() { rotationValid = positionValid = matrixValid = 0; }
  // Index of the first key whose time is not below keyTime (the count when there is none).
  int32_t LowerBound(float keyTime) const;
  // The key at keyTime, inserted (zeroed) when none has exactly that time; null without memory.
  cAnimationKey* KeyAt(float keyTime);

  cArray<cAnimationKey> keys;
  float time = 0.0f;
  float speed = 1.0f;
  uint8_t loop = 0;
  uint8_t pingPong = 0;
  uint8_t backward = 0;
  uint8_t playing = 0;
  int32_t loopCount = 0;
  // Cleared whenever the time changes; nothing sets them, so every evaluation interpolates.
  uint8_t rotationValid = 0, positionValid = 0, matrixValid = 0;
  cVector3 rotation;
  cVector3 position;
  cMatrix4 matrix;
  int32_t keyIndex = 0;
};
