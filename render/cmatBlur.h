// The blur material: a softened, lingering copy of whatever is drawn into its render target.
// Every frame it reads "<name>/rt" back into "<name>/input", blends that into a persistent image
// (31/32 old, 1/32 new), blurs the image with a 1-2-1 filter across and then down, and puts the
// result into "<name>/output" on stage 0, drawn additively without depth.
//
//   cmatBlur* blur = new cmatBlur;
//   manager->AddMaterial(blur, "GAME/Blur");
//   blur->Init();                      // then render a layer into "GAME/Blur/rt"
#pragma once
#include <cstdint>

#include "render/cMaterial.h"

class cmatBlur : public cMaterial {
 public:
  QV_POOLED("cmatBlur")

  static constexpr int32_t kSize = 128;

  cmatBlur();
  ~cmatBlur() override;

  // Makes the three local textures and a black image; a second call starts afresh.
  void Init();
  void Update(float dt) override;

  // One frame of the image arithmetic on 4-byte pixels (blue, green, red, alpha): pixels (the
  // persistent image, rows of width x 4 bytes) takes in input, is blurred, and is copied to
  // output. The pitches are those of the locked input and output rows.
  static void BlurFrame(const uint8_t* input, int32_t inputPitch, uint8_t* pixels, uint8_t* output,
                        int32_t outputPitch, int32_t width, int32_t height);

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  const uint8_t* GetPixels() const { return pixels_; }

 private:
  void DestroyLocalTextures();
  void FreePixels();

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t* pixels_ = nullptr;
  // The three local textures, made by Init. Our user records keep them alive, also after the
  // manager has dropped their names.
  cTexture* rt_ = nullptr;
  cTexture* input_ = nullptr;
  cTexture* output_ = nullptr;
};
