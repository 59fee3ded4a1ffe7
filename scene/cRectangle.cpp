/*
 * Writes four coloured corners and the two triangles over them, with texture coordinates running
 * from 0 to 1; a zero width or height leaves no geometry.
 */
#include "scene/cRectangle.h"

#include "scene/ModelVertices.h"

void cRectangle::Build() {
  vertexFormat = 1;
  indexFormat = 0;
  dirty = 0;
  if (width == 0.0f || height == 0.0f || !SizeGeometry(*this, 4, 6)) {
    SizeGeometry(*this, 0, 0);
    return;
  }
  auto* v = reinterpret_cast<cTexturedVertex*>(vertexData);
  v[0] = {0.0f, 0.0f, 0.0f, cornerColor[kTopLeft], 0.0f, 0.0f};
  v[1] = {width, 0.0f, 0.0f, cornerColor[kTopRight], 1.0f, 0.0f};
  v[2] = {0.0f, height, 0.0f, cornerColor[kBottomLeft], 0.0f, 1.0f};
  v[3] = {width, height, 0.0f, cornerColor[kBottomRight], 1.0f, 1.0f};
  // Both triangles wind the same way and share edge 1-2.
  static const uint16_t kQuad[6] = {0, 1, 2, 3, 2, 1};
  uint16_t* i = Indices16(*this);
  for (int k = 0; k < 6; ++k) i[k] = kQuad[k];
}
