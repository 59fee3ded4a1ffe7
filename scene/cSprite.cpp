/*
 * Builds a quad of four corners and two triangles from the sprite's settings. Most setters only
 * store values and mark the model dirty; Build does the work. It first picks the texture area (a
 * sheet frame, or the rectangle scaled to the image), then the corner positions, and writes both
 * with the sprite's colour.
 */
#include "scene/cSprite.h"

#include "render/cTexture.h"
#include "scene/ModelVertices.h"

cSprite::cSprite() {
  billboard = 1;
  dirty = 1;
}

void cSprite::SetSize(float w, float h) {
  width = w;
  height = h;
  dirty = 1;
}

void cSprite::SetTextureRect(float u0, float v0, float u1, float v1) {
  uMin = u0;
  vMin = v0;
  uMax = u1;
  vMax = v1;
  dirty = 1;
}

void cSprite::SetFrame(int32_t newFrame) {
  frame = newFrame;
  dirty = 1;
}

// Replaces the whole extent: the horizontal stretch goes back to none.
void cSprite::SetVerticalExtent(float newTop, float newBottom) {
  top = newTop;
  bottom = newBottom;
  left = 0.0f;
  right = 0.0f;
}

void cSprite::SetColor(ARGB colour) {
  if (colour == spriteColor) return;
  spriteColor = colour;
  // The model colour must change too, or the next Build would copy its old value back over
  // spriteColor.
  color = colour;
  fadeTime = 0.0f;
  fadeElapsed = 0.0f;
  dirty = 1;
}

void cSprite::Build() {
  vertexFormat = 1;
  indexFormat = 0;
  dirty = 0;
  if (!SizeGeometry(*this, 4, 6)) return;
  if (color != 0) spriteColor = color;

  float uStart, vStart, uSize, vSize;
  if (frame != -1) {
    // With 4 frames per row, frame 6 is column 2, row 1: the full rectangle starts at (0.5, 0.25)
    // and is 0.25 wide and high. The count divides, so it must not be 0.
    const int32_t k = framesPerRow;
    const float c = 1.0f / static_cast<float>(k);
    const int32_t column = frame % k, row = frame / k;
    uStart = static_cast<float>(column) * c + uMin * c;
    vStart = static_cast<float>(row) * c + vMin * c;
    uSize = (uMax - uMin) * c;
    vSize = (vMax - vMin) * c;
  } else {
    vStart = vMin;
    vSize = vMax - vMin;
    if (billboard) {
      uStart = uMin;
      uSize = uMax - uMin;
    } else {
      // Without billboarding u runs backwards, which mirrors the image left to right.
      uStart = uMax;
      uSize = uMin - uMax;
    }
    // Scale to the image inside the texture, up to its last texel. A texture made in memory may
    // have no image size: the whole texture is the image then. Without a texture size there is
    // nothing to scale to.
    const cTexture* texture = subMeshes[0].textures[0];
    if (texture && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
      const uint32_t tw = static_cast<uint32_t>(texture->GetWidth());
      const uint32_t th = static_cast<uint32_t>(texture->GetHeight());
      const uint32_t iw = texture->GetImageWidth() > 0 ? static_cast<uint32_t>(texture->GetImageWidth()) : tw;
      const uint32_t ih = texture->GetImageHeight() > 0 ? static_cast<uint32_t>(texture->GetImageHeight()) : th;
      const float su = static_cast<float>(iw - 1) / static_cast<float>(tw);
      const float sv = static_cast<float>(ih - 1) / static_cast<float>(th);
      uStart *= su;
      uSize *= su;
      // Starts at the far end and runs back, so v is flipped. An image 100 high in a texture of
      // 128 has sv = 99 / 128, and the full rectangle runs from 0.773 at yt to 0 at yb.
      vStart = (vMin + vSize) * sv;
      vSize = -(vSize * sv);
    }
  }

  float xl, xr, yt, yb;
  // At width 64 with right = 1, the corner anchor spans 0 to 128 and the centred one -32 to 96.
  if (cornerAnchor) {
    xl = left * width;
    xr = (right + 1.0f) * width;
  } else {
    xl = (left - 0.5f) * width;
    xr = (right + 0.5f) * width;
  }
  if (yDown) {
    if (cornerAnchor) {
      yt = top * height;
      yb = (bottom + 1.0f) * height;
    } else {
      yt = (top - 0.5f) * height;
      yb = (bottom + 0.5f) * height;
    }
  } else if (cornerAnchor) {
    yt = height - height * top;
    yb = -(bottom * height);
  } else {
    yt = 0.5f * height - height * top;
    yb = -0.5f * height - height * bottom;
  }

  auto* v = reinterpret_cast<cTexturedVertex*>(vertexData);
  v[0] = {xl, yt, 0.0f, spriteColor, uStart, vStart};
  v[1] = {xr, yt, 0.0f, spriteColor, uStart + uSize, vStart};
  v[2] = {xl, yb, 0.0f, spriteColor, uStart, vStart + vSize};
  v[3] = {xr, yb, 0.0f, spriteColor, uStart + uSize, vStart + vSize};
  // Both triangles share the diagonal 1-2 and wind the same way.
  static const uint16_t kQuad[6] = {0, 1, 2, 3, 2, 1};
  uint16_t* i = Indices16(*this);
  for (int n = 0; n < 6; ++n) i[n] = kQuad[n];
}
