// The state a device holds, with the values a new or reset device starts with. Both backends keep
// one so that Get answers what Set stored, whatever the backend sends underneath.
#pragma once
#include <bit>
#include <cstring>

#include "platform/gpu.h"

namespace platform {

struct DeviceStates {
  uint32_t render[kRenderStateCount];
  uint32_t stage[kMaxStages][kStageStateCount];
  uint32_t sampler[kMaxStages][kSamplerStateCount];
  float world[16], view[16], projection[16], texture[kMaxStages][16];
  Light lights[kMaxLights];
  bool lightOn[kMaxLights];
  Material material;
  Viewport viewport;
  Rect scissor;
  uint32_t vertexFormat = 0;

  void SetDefaults(int width, int height, bool depth) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t* r = render;
    r[kRsZEnable] = depth ? 1 : 0;
    r[kRsFillMode] = kFillSolid;
    r[kRsZWriteEnable] = 1;
    r[kRsAlphaTestEnable] = 0;
    r[kRsSrcBlend] = kBlendOne;
    r[kRsDestBlend] = kBlendZero;
    r[kRsCullMode] = kCullCounterClockwise;
    r[kRsZFunc] = kCmpLessEqual;
    r[kRsAlphaRef] = 0;
    r[kRsAlphaFunc] = kCmpAlways;
    r[kRsAlphaBlendEnable] = 0;
    r[kRsFogEnable] = 0;
    r[kRsSpecularEnable] = 0;
    r[kRsFogColor] = 0;
    r[kRsFogTableMode] = kFogNone;
    r[kRsFogStart] = std::bit_cast<uint32_t>(0.0f);
    r[kRsFogEnd] = std::bit_cast<uint32_t>(1.0f);
    r[kRsFogDensity] = std::bit_cast<uint32_t>(1.0f);
    r[kRsTextureFactor] = 0xFFFFFFFFu;
    r[kRsLighting] = 1;
    r[kRsAmbient] = 0;
    r[kRsColorVertex] = 1;
    r[kRsLocalViewer] = 1;
    r[kRsDiffuseMaterialSource] = kSourceColor1;
    r[kRsSpecularMaterialSource] = kSourceColor2;
    r[kRsAmbientMaterialSource] = kSourceMaterial;
    r[kRsEmissiveMaterialSource] = kSourceMaterial;
    r[kRsMultisampleAntialias] = 1;
    r[kRsScissorTestEnable] = 0;
    r[kRsNormalizeNormals] = 0;
    for (int s = 0; s < kMaxStages; ++s) {
      stage[s][kTssColorOp] = s == 0 ? kOpModulate : kOpDisable;
      stage[s][kTssColorArg1] = kArgTexture;
      stage[s][kTssColorArg2] = kArgCurrent;
      stage[s][kTssAlphaOp] = s == 0 ? kOpSelectArg1 : kOpDisable;
      stage[s][kTssAlphaArg1] = kArgTexture;
      stage[s][kTssAlphaArg2] = kArgCurrent;
      stage[s][kTssTexCoordIndex] = static_cast<uint32_t>(s);
      stage[s][kTssTextureTransformFlags] = kTttDisable;
      sampler[s][kSampAddressU] = kAddressWrap;
      sampler[s][kSampAddressV] = kAddressWrap;
      sampler[s][kSampMagFilter] = kFilterPoint;
      sampler[s][kSampMinFilter] = kFilterPoint;
      sampler[s][kSampMipFilter] = kFilterNone;
      std::memcpy(texture[s], kIdentity, sizeof kIdentity);
    }
    std::memcpy(world, kIdentity, sizeof kIdentity);
    std::memcpy(view, kIdentity, sizeof kIdentity);
    std::memcpy(projection, kIdentity, sizeof kIdentity);
    for (int i = 0; i < kMaxLights; ++i) {
      lights[i] = Light{};
      lightOn[i] = false;
    }
    material = Material{};
    viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    scissor = Rect{0, 0, width, height};
    vertexFormat = 0;
  }

  // Where a state is kept, or null when the stage or state is out of range.
  uint32_t* RenderSlot(RenderState state) { return state < kRenderStateCount ? &render[state] : nullptr; }
  uint32_t* StageSlot(int s, StageState state) {
    return s >= 0 && s < kMaxStages && state < kStageStateCount ? &stage[s][state] : nullptr;
  }
  uint32_t* SamplerSlot(int s, SamplerState state) {
    return s >= 0 && s < kMaxStages && state < kSamplerStateCount ? &sampler[s][state] : nullptr;
  }
  // What the device's Get answers: the stored value, 0 out of range.
  uint32_t RenderValue(RenderState state) { return ValueOf(RenderSlot(state)); }
  uint32_t StageValue(int s, StageState state) { return ValueOf(StageSlot(s, state)); }
  uint32_t SamplerValue(int s, SamplerState state) { return ValueOf(SamplerSlot(s, state)); }

  float* Transform(TransformKind kind) {
    switch (kind) {
      case kTransformWorld: return world;
      case kTransformView: return view;
      case kTransformProjection: return projection;
      default:
        if (kind >= kTransformTexture0 && kind < kTransformTexture0 + kMaxStages)
          return texture[kind - kTransformTexture0];
        return nullptr;
    }
  }

 private:
  static uint32_t ValueOf(const uint32_t* slot) { return slot ? *slot : 0; }
};

// Makes `held` refer to `object` (either may be null). The new reference is taken before the old one
// is dropped, so that binding the object already held never frees it.
template <class T>
void Rebind(T*& held, T* object) {
  if (object) object->AddRef();
  if (held) held->Release();
  held = object;
}

}  // namespace platform
