/*
 * Keeps a fading, blurred image on the CPU: each frame Update copies the render target back to
 * memory, and BlurFrame mixes it into pixels_ and writes the result to the texture on stage 0.
 * pixels_ is the only image state carried from frame to frame; BlurFrame itself works just on the
 * buffers passed in. Until Init has made the textures and the buffer, Update goes straight to the
 * base class.
 */
#include "render/cmatBlur.h"

#include <cstring>

#include "base/MemoryManager.h"
#include "core/cInterpreter.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"

cmatBlur::cmatBlur() = default;

cmatBlur::~cmatBlur() { FreePixels(); }

void cmatBlur::FreePixels() {
  if (pixels_) MemoryFree(pixels_);
  pixels_ = nullptr;
}

void cmatBlur::DestroyLocalTextures() {
  rt_ = input_ = output_ = nullptr;
  cSearchableArray& locals = GetLocalTextures();
  if (locals.GetCount() == 0) return;
  // Both locks stay held to the end of the function. Code that needs both must take them in this
  // order, or two threads could deadlock.
  platform::ScopedLock tables(cInterpreter::TableLock());
  platform::ScopedLock guard(cResourceManager::GetLock());
  for (int32_t s = 0; s < kStageCount; ++s) {
    // Compares pointers as well as names, so a stage holding some other texture is left alone.
    // This must run while locals still has its entries.
    cTexture* t = GetStageTexture(s);
    if (t && locals.Find(t->GetName()) == t) ClearStage(s);
  }
  cResourceManager* manager = cResourceManager::Instance();
  while (locals.GetCount() > 0) {
    cTexture* t = static_cast<cTexture*>(locals.Get(locals.GetCount() - 1));
    locals.Remove(t);
    cResourceManager::RemoveTextureUser(t, this, cResourceManager::kAnyStage, true);
    if (manager) manager->DeleteTexture(t);
  }
}

void cmatBlur::Init() {
  DestroyLocalTextures();
  FreePixels();
  width_ = kSize;
  height_ = kSize;
  rt_ = CreateLocalTexture("rt", cTexture::kKindRenderTarget);
  if (rt_) rt_->PrepareForRendering();
  input_ = CreateLocalTexture("input", cTexture::kKindSystemMemory);
  if (input_) input_->PrepareForRendering();
  output_ = CreateLocalTexture("output", cTexture::kKindNormal);
  AssignLocalToStage("output", 0);
  const size_t bytes = static_cast<size_t>(width_) * height_ * 4;
  pixels_ = static_cast<uint8_t*>(MemoryAlloc(bytes, "cmatBlur", 24));
  if (pixels_) std::memset(pixels_, 0, bytes);

  cRenderStates& states = RenderStates();
  states.zEnable = 0;
  states.zWriteEnable = 0;
  states.alphaBlendEnable = 1;
  states.srcBlend = 5;   // source alpha
  states.destBlend = 2;  // one
  SetTwoSided(false);
}

// Each pass reads pixels and writes output, then keep copies the result back, so no pass reads
// neighbours it has already filtered.
void cmatBlur::BlurFrame(const uint8_t* input, int32_t inputPitch, uint8_t* pixels,
                         uint8_t* output, int32_t outputPitch, int32_t width, int32_t height) {
  const int32_t stride = width * 4;
  auto out = [&](int32_t x, int32_t y) { return output + y * outputPitch + x * 4; };
  auto img = [&](int32_t x, int32_t y) { return pixels + y * stride + x * 4; };
  auto keep = [&]() {
    for (int32_t y = 0; y < height; ++y) std::memcpy(img(0, y), out(0, y), static_cast<size_t>(stride));
  };

  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = input + y * inputPitch;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* o = out(x, y);
      const uint8_t* p = img(x, y);
      // The shift rounds down: over black, an input of 255 gives 255 >> 5 = 7, and repeated white
      // input settles at 224, since (255 + 31 * 224) >> 5 is 224 again.
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((in[x * 4 + c] + 31 * p[c]) >> 5);
      // The later passes write only three channels, so this alpha lasts and source-alpha blending
      // adds the colour at full strength.
      o[3] = 255;
    }
  }
  keep();

  // The border columns keep the accumulated value through this pass, the border rows through the
  // next one.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 1; x + 1 < width; ++x)
      for (int c = 0; c < 3; ++c)
        out(x, y)[c] = static_cast<uint8_t>((img(x - 1, y)[c] + 2 * img(x, y)[c] + img(x + 1, y)[c]) >> 2);
  keep();

  for (int32_t y = 1; y + 1 < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        out(x, y)[c] = static_cast<uint8_t>((img(x, y - 1)[c] + 2 * img(x, y)[c] + img(x, y + 1)[c]) >> 2);
  keep();
}

void cmatBlur::Update(float dt) {
  if (pixels_ && rt_ && input_ && output_) {
    platform::Surface* from = rt_->GetSurface();
    platform::Surface* to = input_->GetSurface();
    platform::Device* device = cTexture::GetDevice();
    if (from && to && device) device->GetRenderTargetData(from, to);
    if (from) from->Release();
    if (to) to->Release();

    // Without device textures (a lost device, a failed creation) the image waits a frame.
    cTextureSurface* out = output_->Lock(false);
    cTextureSurface* in = out ? input_->Lock(true) : nullptr;
    // BlurFrame does no bounds checks, so sizes and pixel width are tested here.
    if (in && in->width >= width_ && in->height >= height_ && out->width >= width_ &&
        out->height >= height_ && in->bytesPerPixel == 4 && out->bytesPerPixel == 4)
      BlurFrame(in->bits, in->pitch, pixels_, out->bits, out->pitch, width_, height_);
    if (in) input_->Unlock();
    if (out) output_->Unlock();
  }
  cMaterial::Update(dt);
}
