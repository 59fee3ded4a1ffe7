/*
 * Moves animation keys between files and the tracks that an object's nodes keep for one slot. The
 * text form finds its nodes by name, while the binary form relies on their order in the node list:
 * a record count, then for each node a key count and its keys. Walk is the one reader of that
 * binary layout and serves both the check and the load. Load scale and time divisor are not
 * applied here; the caller does that afterwards.
 */
#include "scene/cAnimationFile.h"

#include <cstring>

#include "core/cCommand.h"
#include "scene/FileImage.h"
#include "scene/cAnimatedObject.h"
#include "scene/cAnimationTrack.h"

namespace {

// The exporter counts 15 frames a second.
constexpr float kSecondsPerFrame = 0.06666667f;
// Degrees x 2 x pi x (1/360 as 0.0027777778), in that order.
inline float Radians(float degrees) { return degrees * 2.0f * kPi * 0.0027777778f; }

bool IsNodeKeyword(const cString& word) {
  return word == "*BONE" || word == "*MODEL" || word == "*ROOT" || word == "*MESH";
}

// Walks the records that a load of nodeCount nodes reads; calls take(node, keys, keyCount) for
// each when it is given. False at the first fault.
template <class Take>
bool Walk(const uint8_t* data, int32_t size, int32_t nodeCount, Take take) {
  fileimage::Cursor in(data, data ? size : 0);
  int32_t count;
  if (!in.ReadInt(count) || count < 0) return false;
  // Records beyond the object's nodes are not looked at, and nodes beyond the file's records keep
  // their tracks: 5 records for 3 nodes means that 3 are read.
  const int32_t records = count < nodeCount ? count : nodeCount;
  for (int32_t i = 0; i < records; ++i) {
    int32_t keyCount;
    // Dividing what is left, instead of multiplying the count, keeps a huge key count from
    // overflowing before it is refused.
    if (!in.ReadInt(keyCount) || keyCount < 0 || keyCount > in.Left() / cAnimationFile::kKeyBytes) return false;
    const uint8_t* keys = in.Take(static_cast<int64_t>(keyCount) * cAnimationFile::kKeyBytes);
    if (!fileimage::AllFinite(keys, static_cast<int64_t>(keyCount) * 7)) return false;
    for (int32_t k = 1; k < keyCount; ++k) {
      // Each key starts with its time, and times must rise strictly: 0, 0.5, 0.5 is refused.
      if (!(fileimage::Float(keys + k * cAnimationFile::kKeyBytes) >
            fileimage::Float(keys + (k - 1) * cAnimationFile::kKeyBytes))) {
        return false;
      }
    }
    take(i, keys, keyCount);
  }
  return true;
}

}  // namespace

int32_t cAnimationFile::ReadText(cAnimatedObject& object, int32_t slot, bool loop,
                                 const uint8_t* data, int32_t size) {
  fileimage::Lines lines(data, size);
  cCommand c;
  cString line;
  cBone* target = nullptr;
  bool targetListed = false;
  int32_t listedKeys = 0;
  while (lines.Next(line)) {
    // Lines that do not start with "*" are data rows, which animations do not have.
    if (line.IsEmpty() || line[0] != '*') continue;
    c.Set(false, cString(), 0, line);
    const cString& word = c.GetWord();
    if (IsNodeKeyword(word)) {
      // An unknown name makes the target null, so the key lines that follow are skipped instead of
      // landing on the previous node.
      target = dynamic_cast<cBone*>(object.FindDescendant(c.GetArgument(0)->Text()));
      targetListed = target && object.IndexOfNode(target) >= 0;
      continue;
    }
    const bool position = word == "*LOCALPOS";
    if (!target || (!position && word != "*LOCALROT")) continue;
    cAnimationTrack* track = target->GetTrack(slot);
    if (!track) continue;
    // Frame 30 becomes 2 seconds.
    const float time = c.GetArgument(0)->GetFloat() * kSecondsPerFrame;
    const float x = c.GetArgument(1)->GetFloat(), y = c.GetArgument(2)->GetFloat(),
                z = c.GetArgument(3)->GetFloat();
    if (position) {
      // The x axis is mirrored. Rotations below match this by keeping the angle about x and
      // negating those about y and z.
      track->SetPositionKey(time, cVector3(-x, y, z));
      track->SetLoop(loop);
    } else {
      track->SetRotationKey(time, cVector3(Radians(x), -Radians(y), -Radians(z)));
    }
    if (targetListed) ++listedKeys;
  }
  return listedKeys;
}

bool cAnimationFile::CheckBinary(const uint8_t* data, int32_t size, int32_t nodeCount) {
  return Walk(data, size, nodeCount, [](int32_t, const uint8_t*, int32_t) {});
}

bool cAnimationFile::ReadBinary(cAnimatedObject& object, int32_t slot, bool loop,
                                const uint8_t* data, int32_t size) {
  const int32_t nodeCount = object.GetNodeCount();
  // The whole file is checked before the first track is touched, so a fault in the last record
  // leaves the object unchanged.
  if (slot < 0 || !CheckBinary(data, size, nodeCount)) return false;
  return Walk(data, size, nodeCount, [&](int32_t node, const uint8_t* keys, int32_t keyCount) {
    cAnimationTrack* track = object.GetNode(node)->GetTrack(slot);
    if (!track) return;
    track->SetKeys(keys, keyCount);
    track->SetLoop(loop);
  });
}

bool cAnimationFile::WriteBinary(cAnimatedObject& object, int32_t slot, cArray<uint8_t>& out) {
  out.SetSize(0);
  const int32_t nodeCount = object.GetNodeCount();
  bool ok = fileimage::AppendInt(out, nodeCount);
  for (int32_t i = 0; ok && i < nodeCount; ++i) {
    cAnimationTrack* track = object.GetNode(i)->GetTrack(slot);
    // A node without a track still gets a record of 0 keys; leaving it out would shift all later
    // records to the wrong nodes.
    const int32_t keyCount = track ? track->GetKeyCount() : 0;
    // The test for 0 keeps GetKey(0) from being asked of an empty track. The keys are copied as
    // one block.
    ok = fileimage::AppendInt(out, keyCount) &&
         (keyCount == 0 || fileimage::Append(out, &track->GetKey(0), static_cast<int64_t>(keyCount) * kKeyBytes));
  }
  return ok;
}
