/*
 * Keeps one animation's keys in time order and turns a moving clock into a pose. The setters find
 * or insert a key through KeyAt. Advance, SetTime and Restart change the clock and then call
 * FindKey, because Interpolate trusts keyIndex and does no search of its own.
 */
#include "scene/cAnimationTrack.h"

#include <cmath>
#include <cstring>

cAnimationTrack::cAnimationTrack() { keys.grow = 16; }

int32_t cAnimationTrack::LowerBound(float keyTime) const {
  // Exported keys come in time order: most land at the end.
  const int32_t n = keys.GetCount();
  if (n > 0 && keys[n - 1].time < keyTime) return n;
  int32_t i = 0;
  while (i < keys.GetCount() && keys[i].time < keyTime) ++i;
  return i;
}

// The match is exact, so a position and a rotation share a key only when both pass the same float.
// Use the pointer before the next insertion, which shifts the keys.
cAnimationKey* cAnimationTrack::KeyAt(float keyTime) {
  const int32_t i = LowerBound(keyTime);
  if (i < keys.GetCount() && keys[i].time == keyTime) return &keys[i];
  cAnimationKey key{};
  key.time = keyTime;
  if (!keys.InsertAt(i, key)) return nullptr;
  return &keys[i];
}

void cAnimationTrack::SetPositionKey(float keyTime, const cVector3& p) {
  if (cAnimationKey* key = KeyAt(keyTime)) key->position = p;
}

void cAnimationTrack::SetRotationKey(float keyTime, const cVector3& r) {
  if (cAnimationKey* key = KeyAt(keyTime)) key->rotation = r;
}

// The order is not checked here: the records must already ascend in time, as FindKey and
// Interpolate rely on it. The clock keeps its time; only the index is fitted to the new keys.
bool cAnimationTrack::SetKeys(const void* records, int32_t count) {
  if (count < 0 || !keys.SetSize(count)) return false;
  if (count > 0) std::memcpy(static_cast<void*>(keys.items), records, static_cast<std::size_t>(count) * sizeof(cAnimationKey));
  FindKey();
  return true;
}

void cAnimationTrack::ClearKeys() {
  keys.SetSize(0);
  keyIndex = 0;
}

float cAnimationTrack::GetLength() const {
  return keys.GetCount() > 0 ? keys[keys.GetCount() - 1].time : 0.0f;
}

float cAnimationTrack::GetTimeLeft() const {
  const float left = GetLength() - time;
  return left > 0.0f ? left : 0.0f;
}

// A time exactly on a key leaves the index alone: with keys at 0, 1 and 2, going forward to 1
// stays at index 0, which interpolates to key 1's pose anyway.
void cAnimationTrack::FindKey() {
  const int32_t n = keys.GetCount();
  // Keys may have been replaced by fewer since the last look-up.
  if (keyIndex >= n) keyIndex = n > 0 ? n - 1 : 0;
  if (keyIndex < 0) keyIndex = 0;
  while (keyIndex + 1 < n && time > keys[keyIndex + 1].time) ++keyIndex;
  while (keyIndex > 0 && time < keys[keyIndex].time) --keyIndex;
}

void cAnimationTrack::SetTime(float newTime) {
  if (newTime == time) return;
  time = newTime;
  InvalidateCache();
  FindKey();
}

void cAnimationTrack::Restart() {
  backward = 0;
  playing = 1;
  loopCount = 0;
  if (time != 0.0f) {
    time = 0.0f;
    InvalidateCache();
    FindKey();
  }
}

void cAnimationTrack::Advance(float dt) {
  const int32_t n = keys.GetCount();
  if (!playing || n == 0) return;
  const float d = speed * dt;
  const float first = keys[0].time;
  const float last = keys[n - 1].time;
  if (!backward) {
    time += d;
    InvalidateCache();
    FindKey();
    if (keyIndex == n - 1 && time > last) {
      loopCount += 1;
      // At the end ping-pong turns back even without loop; at the start it needs loop as well, so
      // without loop the track runs out and back once.
      if (pingPong) {
        // The overshoot is mirrored back from the last key.
        backward = 1;
        SetTime(last - (time - last));
      } else if (loop) {
        // The overshoot is kept: with last at 2.0, a time of 2.3 becomes 0.3.
        SetTime(time - last);
      } else {
        playing = 0;
      }
    }
  } else {
    time -= d;
    InvalidateCache();
    FindKey();
    if (keyIndex == 0 && time < first) {
      loopCount += 1;
      if (loop && pingPong) {
        backward = 0;
        SetTime(first - time);
      } else if (loop) {
        // Only the bounce sets backward, so this runs when ping-pong was switched off on the way
        // back.
        SetTime(last - (first - time));
      } else {
        if (pingPong) backward = 0;
        playing = 0;
      }
    }
  }
}

void cAnimationTrack::Interpolate(cVector3& outRotation, cVector3& outPosition) {
  const int32_t n = keys.GetCount();
  if (n > 0) {
    const int32_t i = keyIndex;
    if (i >= n - 1) {
      rotation = keys[n - 1].rotation;
      position = keys[n - 1].position;
    } else if (i == 0 && keys[0].time > time) {
      rotation = keys[0].rotation;
      position = keys[0].position;
    } else {
      const cAnimationKey& a = keys[i];
      const cAnimationKey& b = keys[i + 1];
      // Strictly ascending times keep the divisor above zero. Keys at 1.0 and 1.5 with time 1.2
      // give e = 0.4.
      const float e = (time - a.time) / (b.time - a.time);
      rotation = a.rotation * (1.0f - e) + b.rotation * e;
      position = a.position * (1.0f - e) + b.position * e;
    }
  }
  outRotation = rotation;
  outPosition = position;
}

void cAnimationTrack::BuildMatrix(cMatrix4& out, const cVector3& r, const cVector3& p) {
  cMatrix4::SetRotationEuler(out, r.x, r.y, r.z);
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
  out.m[3][0] = p.x;
  out.m[3][1] = p.y;
  out.m[3][2] = p.z;
  out.m[3][3] = 1.0f;
}

// The result refers to the track's own matrix, which the next call overwrites.
const cMatrix4& cAnimationTrack::Evaluate() {
  cVector3 r, p;
  Interpolate(r, p);
  BuildMatrix(matrix, r, p);
  return matrix;
}
