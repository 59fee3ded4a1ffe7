// The two forms of a model file, read from and written to a file's image in memory.
//
// Text (.z3dt, the exporter's): CR LF lines of a keyword and its arguments; a line that does not
// start with "*" is a data row of the section open. Pass 1 makes the nodes, skins, vertices and
// sub-meshes; pass 2 links parents and weights by name. The file's axes are turned into the
// model's as it is read: x negated, the winding reversed with it, v flipped, angles in degrees as
// (x, -y, -z).
//
// Binary (.z3d, the program's): little-endian, no header, no padding, int32 signed:
//   int32 nodeCount; nodeCount node records; nodeCount deformer lists
//   node:     int32 nameLength; name bytes (no NUL); f32[16] local matrix (row-major, translation
//             in row 3); int32 parentIndex (-1: the object); int32 hasMesh; when not 0:
//             int32 vertexCount; vertexCount x 36-byte vertex (format 4);
//             int32 subMeshCount; per sub-mesh: int32 indexCount; u16 indices;
//               char name[128]; char texture[128] (each NUL-terminated, zero-padded);
//             int32 hasWeights; when 1: vertexCount x 56-byte weight record
//   deformer list: int32 count; count x int32 node index (-1: a bone that was not found)
// Both hold the model as the text gave it, before the load's scale and tint.
//
// The binary reader checks everything before it builds anything: counts against the bytes left
// and the limits below, name lengths, a NUL in each field, indices against their ranges, whole
// triangles, finite floats, and parents that form a tree (a parent may come after its child).
// Any fault refuses the file. Bytes after the last deformer list are ignored.
#pragma once
#include <cstdint>

#include "base/cArray.h"

class cAnimatedObject;

class cModelFile {
 public:
  // A skin's vertices are indexed by 16 bits.
  static constexpr int32_t kMaxVertices = 65536;
  // Cluster numbers 0-31: the exporter's tables of cluster and texture names hold 32.
  static constexpr int32_t kMaxClusters = 32;
  static constexpr int32_t kMaxSubMeshes = kMaxClusters;
  static constexpr int32_t kNameField = 128;
  static constexpr int32_t kMaxNameLength = kNameField - 1;
  static constexpr int32_t kVertexBytes = 36;
  static constexpr int32_t kWeightBytes = 56;

  // Reads the text form into the object's node list and tree. False when the file is refused (a
  // mesh over the vertex limit, more than 32 clusters, an index past the mesh's vertices); the
  // nodes read so far are deleted then. The caller logs the refusal.
  static bool ReadText(cAnimatedObject& object, const uint8_t* data, int32_t size);
  // True when data holds a sound binary model.
  static bool CheckBinary(const uint8_t* data, int32_t size);
  // Checks, then builds the nodes; false (nothing built) when the check fails.
  static bool ReadBinary(cAnimatedObject& object, const uint8_t* data, int32_t size);
  // The object's nodes in the binary form. False when a name does not fit its field.
  static bool WriteBinary(cAnimatedObject& object, cArray<uint8_t>& out);
};
