// The drawing state a material carries and the renderer caches: fifteen render and sampler
// states, one texture stage, and the material colours. The values are the device's own numbers
// (platform/gpu.h), because material code and the built-ins write them as numbers.
//
// The member order is part of the contract: the renderer compares and sends these blocks field by
// field, and materials hand out their address.
#pragma once
#include <cstdint>

#include "base/Maths.h"

// Defaults are those of a new material; the renderer's own defaults differ only in alphaRef (1).
struct cRenderStates {
  int32_t lighting = 0;
  int32_t zEnable = 1;
  int32_t zWriteEnable = 1;
  int32_t alphaBlendEnable = 0;   // also the material's drawing pass: 0 opaque, 1 blended
  int32_t srcBlend = 5;           // source alpha
  int32_t destBlend = 6;          // inverse source alpha
  int32_t alphaFunc = 7;          // greater or equal
  int32_t alphaRef = 8;
  int32_t alphaTestEnable = 1;
  int32_t magFilter = 2;          // linear; samplers 0 and 1
  int32_t minFilter = 2;
  int32_t mipFilter = 2;
  uint32_t textureFactor = 0xFFFFFFFFu;  // ARGB
  int32_t addressU = 3;           // clamp; sampler 0
  int32_t addressV = 3;

  bool operator==(const cRenderStates&) const = default;
};
static_assert(sizeof(cRenderStates) == 15 * 4, "fifteen 32-bit values");

// One texture stage. Default: texture times diffuse, for colour and alpha alike.
struct cTextureStage {
  int32_t colorOp = 4;       // modulate
  int32_t colorArg1 = 0;     // diffuse
  int32_t colorArg2 = 2;     // texture
  int32_t alphaOp = 4;
  int32_t alphaArg1 = 0;
  int32_t alphaArg2 = 2;
  int32_t texCoordIndex = 0;  // coordinate set, or'ed with a generation mode (0x40000 sphere map)
  int32_t textureTransformFlags = 0;
  cMatrix4 textureMatrix;     // identity

  bool operator==(const cTextureStage& o) const {
    if (colorOp != o.colorOp || colorArg1 != o.colorArg1 || colorArg2 != o.colorArg2 ||
        alphaOp != o.alphaOp || alphaArg1 != o.alphaArg1 || alphaArg2 != o.alphaArg2 ||
        texCoordIndex != o.texCoordIndex || textureTransformFlags != o.textureTransformFlags)
      return false;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (textureMatrix.m[r][c] != o.textureMatrix.m[r][c]) return false;
    return true;
  }
  bool operator!=(const cTextureStage& o) const { return !(*this == o); }
};

// Material colours as ARGB. A diffuse of 0xFFFFFFFF means the vertex colour gives the diffuse;
// a specular of 0 switches specular lighting off.
struct cMaterialColors {
  uint32_t diffuse = 0xFF808080u;
  uint32_t ambient = 0xFF404040u;
  uint32_t emissive = 0;
  uint32_t specular = 0;
  float power = 100.0f;

  bool operator==(const cMaterialColors&) const = default;
};
