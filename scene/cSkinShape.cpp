/*
 * Turns the bind positions of a skin into a flat white polygon: Build sizes the buffers, then
 * fills vertices and indices between lock and unlock.
 */
#include "scene/cSkinShape.h"

#include "scene/ModelVertices.h"
#include "scene/cShape.h"

void cSkinShape::Build() {
  vertexFormat = 0;
  indexFormat = 0;
  dirty = 0;
  // A polygon of n corners clips into n - 2 triangles, so 5 corners need 9 indices.
  const int32_t n = weightRecords.GetCount();
  // Without a device there are no buffers to fill.
  if (n < 3 || !SizeGeometry(*this, n, 3 * (n - 2)) || !vertexBuffer) {
    SizeGeometry(*this, 0, 0);
    return;
  }
  LockVertices();
  LockIndices(0);
  auto* v = reinterpret_cast<cColorVertex*>(vertexData);
  uint16_t* indices = Indices16(*this);
  if (v && indices) {
    for (int32_t i = 0; i < n; ++i) {
      const cVector3& p = weightRecords[i].position;
      v[i] = {p.x, p.y, 0.0f, 0xFFFFFFFFu};
    }
    cShape::ClipEars(reinterpret_cast<const uint8_t*>(&weightRecords[0].position),
                     sizeof(cWeightRecord), n, work, indices);
  }
  UnlockIndices(0);
  UnlockVertices();
}
