// The two forms of an animation file, read from and written to a file's image in memory. An
// animation fills one animation index ("slot") of an animated object's nodes.
//
// Text (.zant, the exporter's): CR LF lines. "*BONE", "*MODEL", "*ROOT" or "*MESH" name the node
// that the following keys belong to; "*LOCALPOS frame x y z" and "*LOCALROT frame x y z" give a
// key's position and rotation at frame / 15 s, in the file's axes (x mirrored: positions
// (-x, y, z), angles in degrees as (x, -y, -z)). A position and a rotation at the same frame make
// one key.
//
// Binary (.zan, the program's): little-endian, no header:
//   int32 C; C x { int32 keyCount; keyCount x { f32 time s; f32 rotation[3] rad; f32 position[3] } }
// one record per node in the object's node-list order. Keys as the text gave them, before the
// load's time divisor and scale. A load reads the first min(C, node count) records; each must have
// finite values and strictly ascending times, or the file is refused. What follows is ignored.
#pragma once
#include <cstdint>

#include "base/cArray.h"

class cAnimatedObject;

class cAnimationFile {
 public:
  static constexpr int32_t kKeyBytes = 28;

  // Adds the text's keys to the slot's tracks. Answers how many keys went to nodes of the node
  // list (keys for the object itself are kept but are not part of the binary form).
  static int32_t ReadText(cAnimatedObject& object, int32_t slot, bool loop, const uint8_t* data,
                          int32_t size);
  // True when the first min(C, nodeCount) records of data are sound.
  static bool CheckBinary(const uint8_t* data, int32_t size, int32_t nodeCount);
  // Checks, then replaces the keys of the first min(C, node count) nodes' tracks for slot and
  // sets their loop flags; false (nothing changed) when the check fails.
  static bool ReadBinary(cAnimatedObject& object, int32_t slot, bool loop, const uint8_t* data,
                         int32_t size);
  // Every node's track for slot (created empty when missing), in node-list order.
  static bool WriteBinary(cAnimatedObject& object, int32_t slot, cArray<uint8_t>& out);
};
