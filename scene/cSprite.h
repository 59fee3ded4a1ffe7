// A textured quad: image panels, buttons, the load screen, the in-game interface and the tokens.
// It shows either a texture rectangle (uMin, vMin)-(uMax, vMax) of the texture on stage 0 of
// sub-mesh 0, or one frame of a sheet of framesPerRow x framesPerRow frames. The quad is one
// width x height cell, centred on the origin or with its first corner there, and may be stretched
// over further cells (left, top, right, bottom). New sprites are billboards.
//
//   sprite->SetTextureName("gui/button", 0, 0); sprite->SetSize(64, 64); sprite->SetFrame(5);
//
// The sprite keeps a colour of its own beside the model colour; a model colour that is not 0
// (a fade) replaces it at every rebuild.
#pragma once
#include "scene/cModel.h"

class cSprite : public cModel {
 public:
  QV_POOLED("cSprite")

  cSprite();

  void Build() override;

  // These three mark the model dirty.
  void SetSize(float w, float h);
  void SetTextureRect(float u0, float v0, float u1, float v1);
  void SetFrame(int32_t newFrame);
  // These store only.
  void SetFramesPerRow(int32_t count) { framesPerRow = count; }
  void SetCornerAnchor(bool on) { cornerAnchor = on ? 1 : 0; }
  void SetVerticalExtent(float newTop, float newBottom);

  // Ends the running fade's clock (its colours stay) and marks dirty, unless the colour is the
  // sprite's already.
  void SetColor(ARGB colour);
  ARGB GetColor() const { return spriteColor; }
  int32_t GetFrame() const { return frame; }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }

 protected:
  float width = 256.0f, height = 256.0f;
  ARGB spriteColor = 0xFFFFFFFFu;
  int32_t frame = -1;  // -1: the texture rectangle
  int32_t framesPerRow = 1;
  uint8_t cornerAnchor = 0;
  float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;  // extent in cells
};
