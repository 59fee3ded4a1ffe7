// The renderer's draw path: the caches of render and sampler states, texture stages, bound
// textures and material colours, the translation of colours and lights into device terms, and
// the drawing of one model's marked sub-meshes.
#include <cstring>

#include "render/cDrawList.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cScreen.h"
#include "render/cTexture.h"
#include "scene/cBody.h"
#include "scene/cModel.h"

namespace {

// Material colours reach the device scaled by this factor per byte (a byte of 255 gives 12.75):
// the lighting of the program's data was tuned to it.
constexpr float kMaterialColorScale = 0.05f;
// Widths from 1 to this one run with reduced quality (no specular lighting).
constexpr int32_t kReducedQualityWidth = 960;
constexpr float kDirectionalRange = 1000.0f;
// Sent for every point light, whatever its record holds; the record's own range only shapes the
// falloff through the attenuation in TranslateLight.
constexpr float kPointRange = 300.0f;
constexpr float kPointAttenuationNoRange = 50000.0f;

// The factor carries all the normalising, and the result is not clamped: lights pass a factor
// already divided by 255, while materials pass one that lets channels go far above 1.
platform::ColorValue ScaledBytes(uint32_t argb, float factor) {
  platform::ColorValue c;
  c.r = static_cast<float>(ColorR(argb)) * factor;
  c.g = static_cast<float>(ColorG(argb)) * factor;
  c.b = static_cast<float>(ColorB(argb)) * factor;
  c.a = static_cast<float>(ColorA(argb)) * factor;
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State caches

void cRenderer::ApplyRenderStates(const cRenderStates& s, bool force) {
  // Without a device the cache stays as it was too, so it never claims a state that was not sent.
  platform::Device* d = GetDevice();
  if (!d) return;
  const cRenderStates& c = currentStates;
  auto rs = [&](int32_t wanted, int32_t cached, platform::RenderState state) {
    if (force || wanted != cached) d->SetRenderState(state, static_cast<uint32_t>(wanted));
  };
  // The three filters go to samplers 0 and 1 together, so one cached value describes both. The
  // address modes below go to sampler 0 alone, and no sampler from 2 up is touched here.
  auto samp2 = [&](int32_t wanted, int32_t cached, platform::SamplerState state) {
    if (force || wanted != cached) {
      d->SetSamplerState(0, state, static_cast<uint32_t>(wanted));
      d->SetSamplerState(1, state, static_cast<uint32_t>(wanted));
    }
  };
  rs(s.alphaBlendEnable, c.alphaBlendEnable, platform::kRsAlphaBlendEnable);
  rs(s.srcBlend, c.srcBlend, platform::kRsSrcBlend);
  rs(s.destBlend, c.destBlend, platform::kRsDestBlend);
  rs(s.alphaFunc, c.alphaFunc, platform::kRsAlphaFunc);
  rs(s.alphaRef, c.alphaRef, platform::kRsAlphaRef);
  rs(s.alphaTestEnable, c.alphaTestEnable, platform::kRsAlphaTestEnable);
  rs(s.lighting, c.lighting, platform::kRsLighting);
  rs(s.zEnable, c.zEnable, platform::kRsZEnable);
  rs(s.zWriteEnable, c.zWriteEnable, platform::kRsZWriteEnable);
  samp2(s.magFilter, c.magFilter, platform::kSampMagFilter);
  samp2(s.minFilter, c.minFilter, platform::kSampMinFilter);
  samp2(s.mipFilter, c.mipFilter, platform::kSampMipFilter);
  if (force || s.addressU != c.addressU) {
    d->SetSamplerState(0, platform::kSampAddressU, static_cast<uint32_t>(s.addressU));
  }
  if (force || s.addressV != c.addressV) {
    d->SetSamplerState(0, platform::kSampAddressV, static_cast<uint32_t>(s.addressV));
  }
  if (force || s.textureFactor != c.textureFactor) {
    d->SetRenderState(platform::kRsTextureFactor, s.textureFactor);
  }
  // Must come last: c refers to currentStates, so copying earlier would make every comparison
  // above find no difference and send nothing.
  currentStates = s;
}

// The ambient member is left at its default because the ambient colour travels as a render state,
// set in ApplyColors.
platform::Material cRenderer::TranslateColors(const cMaterialColors& colors) {
  platform::Material m;
  m.diffuse = ScaledBytes(colors.diffuse, kMaterialColorScale);
  m.specular = ScaledBytes(colors.specular, kMaterialColorScale);
  m.emissive = ScaledBytes(colors.emissive, kMaterialColorScale);
  m.power = colors.power;
  return m;
}

// Multiplies each byte as fixed point and truncates: ambient 0x80 with scale 0x20 gives 128 * 32 /
// 64 = 64, or 0x40. The largest product, 255 * 255 / 64 = 1016, shows why the clamp is needed:
// unclamped bits would spill into the next channel.
uint32_t cRenderer::ScaleAmbient(uint32_t ambient, uint32_t scale) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t v = ((ambient >> shift) & 0xFFu) * ((scale >> shift) & 0xFFu) / 64u;
    if (v > 255u) v = 255u;
    out |= v << shift;
  }
  return out;
}

void cRenderer::ApplyColors(const cMaterialColors& colors, bool force) {
  platform::Device* d = GetDevice();
  if (!d) return;
  if (!force && colors == currentColors) return;
  deviceMaterial = TranslateColors(colors);
  const int32_t width = GetDisplaySettings().configuredWidth;
  const bool specular = colors.specular != 0 && (width == 0 || width > kReducedQualityWidth);
  d->SetRenderState(platform::kRsSpecularEnable, specular ? 1 : 0);
  // Opaque white diffuse acts as a switch: lighting then takes diffuse from the vertex colour. Any
  // other value takes it from the material set below.
  d->SetRenderState(platform::kRsDiffuseMaterialSource, colors.diffuse == 0xFFFFFFFFu
                                                            ? platform::kSourceColor1
                                                            : platform::kSourceMaterial);
  d->SetMaterial(deviceMaterial);
  // Ambient reflectance comes from the vertex colour, and the material's ambient colour becomes
  // the global ambient light instead. The ambient scale is read at this moment, once per send.
  d->SetRenderState(platform::kRsAmbientMaterialSource, platform::kSourceColor1);
  d->SetRenderState(platform::kRsAmbient, ScaleAmbient(colors.ambient, GetAmbientScale()));
  currentColors = colors;
}

void cRenderer::SetTextureStage(int32_t stage, const cTextureStage& r, bool force) {
  platform::Device* d = GetDevice();
  // The range check guards both per-stage arrays and the transform slot computed from the stage
  // number further down.
  if (!d || stage < 0 || stage >= kStageCacheSize) return;
  cTextureStage& c = stageCache[stage];
  // Every draw passes every stage; nearly all of them are unchanged, and most are the disabled
  // stage, which the cache is known to hold. A bitwise match sends nothing below either (equal
  // values compare equal; a matrix holding a NaN is skipped by the device as an equal matrix).
  static_assert(sizeof(cTextureStage) == 8 * sizeof(int32_t) + sizeof(cMatrix4), "no padding");
  // Recognised by address, not by value: a copy of the disabled record takes the slower memcmp
  // route. The shortcut on the next line relies on disabledStage keeping its contents while any
  // flag is set.
  const bool disabled = &r == &disabledStage;
  if (!force && disabled && stageHoldsDisabled[stage]) return;
  if (!force && std::memcmp(&r, &c, sizeof(cTextureStage)) == 0) {
    // The flag can only be raised here, not dropped: the record matches the cache bit for bit, so
    // a stage that held the disabled record still does.
    stageHoldsDisabled[stage] = stageHoldsDisabled[stage] || disabled;
    return;
  }
  stageHoldsDisabled[stage] = disabled;
  // The comparison uses the record's values, while the value sent may differ from them, as it does
  // for the texture coordinate index.
  auto tss = [&](int32_t wanted, int32_t cached, platform::StageState state, uint32_t sent) {
    if (force || wanted != cached) d->SetTextureStageState(stage, state, sent);
  };
  tss(r.colorOp, c.colorOp, platform::kTssColorOp, static_cast<uint32_t>(r.colorOp));
  tss(r.colorArg1, c.colorArg1, platform::kTssColorArg1, static_cast<uint32_t>(r.colorArg1));
  tss(r.colorArg2, c.colorArg2, platform::kTssColorArg2, static_cast<uint32_t>(r.colorArg2));
  tss(r.alphaOp, c.alphaOp, platform::kTssAlphaOp, static_cast<uint32_t>(r.alphaOp));
  tss(r.alphaArg1, c.alphaArg1, platform::kTssAlphaArg1, static_cast<uint32_t>(r.alphaArg1));
  tss(r.alphaArg2, c.alphaArg2, platform::kTssAlphaArg2, static_cast<uint32_t>(r.alphaArg2));
  uint32_t index = static_cast<uint32_t>(r.texCoordIndex);
  // Without sphere mapping, camera-space normals stand in. The cache still stores the index the
  // record asked for, so the substitute is not sent again on the next draw with the same record.
  if (index == platform::kTexGenSphereMap && !sphereMap) index = platform::kTexGenCameraNormal;
  tss(r.texCoordIndex, c.texCoordIndex, platform::kTssTexCoordIndex, index);
  tss(r.textureTransformFlags, c.textureTransformFlags, platform::kTssTextureTransformFlags,
      static_cast<uint32_t>(r.textureTransformFlags));
  // Compared apart from the other fields so that a change of, say, the colour operation does not
  // resend the matrix. The float comparison also treats 0 and -0 as equal, which memcmp does not.
  bool matrixDiffers = force;
  for (int row = 0; row < 4 && !matrixDiffers; ++row) {
    for (int col = 0; col < 4 && !matrixDiffers; ++col) {
      matrixDiffers = r.textureMatrix.m[row][col] != c.textureMatrix.m[row][col];
    }
  }
  if (matrixDiffers) {
    d->SetTransform(static_cast<platform::TransformKind>(platform::kTransformTexture0 + stage),
                    &r.textureMatrix.m[0][0]);
  }
  c = r;
}

void cRenderer::BindTexture(int32_t stage, platform::Texture* texture, bool force) {
  platform::Device* d = GetDevice();
  if (!d || stage < 0 || stage >= kStageCacheSize) return;
  // Compared by pointer alone, and null is a valid value that unbinds the stage. DrawModel reads
  // this cache to skip stages that are already empty.
  if (force || boundTextures[stage] != texture) d->SetTexture(stage, texture);
  boundTextures[stage] = texture;
}

// ---------------------------------------------------------------------------------------------
// Lights

bool cRenderer::TranslateLight(const cLightRecord& record, platform::Light& out) {
  // For any other type out is left untouched, so the caller must check the result before using it.
  if (record.type != cLightRecord::kDirectional && record.type != cLightRecord::kPoint) return false;
  out = platform::Light();
  // Combines the byte normalisation with a halving: intensity 1 and a colour byte of 255 give a
  // channel of 0.5.
  const float f = record.intensity * 0.5f / 255.0f;
  out.diffuse = ScaledBytes(record.colour, f);
  out.specular = out.diffuse;
  // Lights add no ambient of their own; it comes only from the global ambient state that
  // ApplyColors sends.
  out.ambient = platform::ColorValue();
  if (record.type == cLightRecord::kDirectional) {
    out.type = platform::kLightDirectional;
    out.direction[0] = record.direction.x;
    out.direction[1] = record.direction.y;
    out.direction[2] = record.direction.z;
    out.range = kDirectionalRange;
  } else {
    out.type = platform::kLightPoint;
    out.position[0] = record.position.x;
    out.position[1] = record.position.y;
    out.position[2] = record.position.z;
    out.direction[0] = out.direction[1] = out.direction[2] = 0.0f;
    out.range = kPointRange;
    out.attenuation0 = 1.0f;
    out.attenuation1 = 0.0f;
    // Quadratic falloff, brightness being 1 / (1 + a2 * d * d). A record range of 100 gives a2 =
    // 0.001, so at distance 100 the light is down to 1/11. A range of zero or less avoids the
    // division and takes a constant so steep that at distance 1 only 1/50001 remains.
    out.attenuation2 = record.range > 0.0f ? 0.1f / record.range : kPointAttenuationNoRange;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void cRenderer::DrawBody(cBody* body) {
  // A hidden body returns before its models are reached, so their marks are not cleared here.
  if (!body || !body->IsVisible()) return;
  statistics[kStatBodies] += 1;
  for (int32_t i = 0; i < body->GetModelCount(); ++i) {
    // Minus one selects all sub-meshes, but only those marked for this frame are drawn.
    DrawModel(body->GetModel(i), -1);
    // Drawn whole: no mark of the model is left for a later walk.
    cDrawMarks::NoteHierarchyDraw(body->GetModel(i));
    statistics[kStatModels] += 1;
  }
}

void cRenderer::DrawModel(cModel* model, int32_t subMesh) {
  platform::Device* d = GetDevice();
  // Returning here leaves the sub-meshes' marks set, unlike a normal pass through the loop below.
  if (!d || !model) return;

  if (wireframe) {
    // Sent for each model without a cache, since solid and wireframe owners may alternate. With
    // wireframe off the fill mode is not touched here, so whatever was set before stays in force.
    cBody* owner = model->GetOwner();
    d->SetRenderState(platform::kRsFillMode, owner && owner->IsSolid() ? platform::kFillSolid
                                                                      : platform::kFillWireframe);
  }

  const cMatrix4& world = model->GetWorldMatrix();
  // A clip height of exactly 0 means unclipped. The scissor test stays on across a run of clipped
  // models, which then send only their rectangles, and is switched off by the first unclipped one.
  if (model->GetClipHeight() != 0.0f) {
    if (!scissorOn) {
      d->SetRenderState(platform::kRsScissorTestEnable, 1);
      scissorOn = true;
    }
    // Clip rectangles are in interface units: 1200 high, the virtual width wide.
    const float v = static_cast<float>(GetVirtualWidth());
    const platform::PresentParams pp = screen ? screen->GetPresentParameters() : platform::PresentParams();
    const float w = static_cast<float>(pp.backBufferWidth);
    const float h = static_cast<float>(pp.backBufferHeight);
    platform::Rect rect;
    // The virtual width is 0 without a screen, so this guards the division. On a 1920 x 1080
    // screen it is 2133: a world x of 100 becomes pixel 90 and a world y of 600 becomes pixel 540.
    if (v > 0.0f) {
      rect.left = static_cast<int>(world.m[3][0] / v * w);
      rect.top = static_cast<int>(world.m[3][1] / kInterfaceHeight * h);
      // Measured from the already truncated left edge. Continuing the example, a clip width of 200
      // gives 180.03 + 90, so right is 270. The clip size is not scaled by the world matrix, which
      // supplies only the position.
      rect.right = static_cast<int>(model->GetClipWidth() / v * w + static_cast<float>(rect.left));
      rect.bottom = static_cast<int>(model->GetClipHeight() / kInterfaceHeight * h +
                                     static_cast<float>(rect.top));
    }
    d->SetScissorRect(rect);
  } else if (scissorOn) {
    d->SetRenderState(platform::kRsScissorTestEnable, 0);
    scissorOn = false;
  }

  // Most models of a frame share a world matrix (interface layers, identity holders); setting
  // an equal matrix again costs the GL driver a full revalidation per draw.
  if (!worldValid || std::memcmp(&currentWorld, &world, sizeof(world)) != 0) {
    // The cached copy is trusted while worldValid is set, so code that sends another world matrix
    // must update the copy or clear the flag.
    d->SetTransform(platform::kTransformWorld, &world.m[0][0]);
    currentWorld = world;
    worldValid = true;
  }

  const int32_t vertexSize = model->GetVertexSize();
  const int32_t vertexCount = model->GetVertexCount();
  const int32_t indexSize = cModel::IndexSize(model->GetIndexFormat());
  const platform::Format indexFormat =
      model->GetIndexFormat() == 1 ? platform::kFormatIndex32 : platform::kFormatIndex16;
  const int32_t stages = GetStageLimit();

  for (int32_t n = 0; n < model->GetSubMeshCount(); ++n) {
    cSubMesh* s = model->FindSubMeshAt(n);
    // A marked sub-mesh passed over because another was requested keeps its mark, so a later call
    // can still draw it.
    if (!s->drawThisFrame || (subMesh != -1 && subMesh != n)) continue;
    const int32_t indexCount = s->indexBytes / indexSize;
    cMaterial* material = s->material;
    if (indexCount > 0 && material && vertexSize > 0) {
      ApplyRenderStates(*material->GetRenderStates(), false);
      ApplyColors(*material->GetColors(), false);
      for (int32_t stage = 0; stage < stages; ++stage) {
        cTexture* texture = s->textures[stage];
        // The sub-mesh's texture takes precedence over the material's, but the stage settings
        // still come from the material. With neither texture the stage is disabled, whatever the
        // material's record says.
        if (!texture) texture = material->GetStageTexture(stage);
        // An empty stage the device already holds disabled and unbound: nothing to send.
        if (!texture && stageHoldsDisabled[stage] && !boundTextures[stage]) continue;
        if (texture) {
          SetTextureStage(stage, *material->GetStage(stage), false);
          BindTexture(stage, texture->GetDeviceTexture(), false);
        } else {
          SetTextureStage(stage, disabledStage, false);
          BindTexture(stage, nullptr, false);
        }
      }

      statistics[kStatDrawCalls] += 1;
      // The sub-meshes share the model's vertices, so the full vertex count is added again for
      // each one drawn.
      statistics[kStatVertices] += vertexCount;
      statistics[kStatIndices] += indexCount;
      statistics[kStatTriangles] += indexCount / 3;

      d->SetVertexFormat(model->GetFVF());
      const bool lines = model->IsLineList();
      const platform::Primitive type = lines ? platform::kPrimLineList : platform::kPrimTriangleList;
      // Integer division drops an incomplete last primitive: 300 indices make 100 triangles or 150
      // lines, and 2 indices make no triangle.
      const int32_t primitives = lines ? indexCount / 2 : indexCount / 3;

      if (model->UsesDeviceBuffers()) {
        statistics[kStatBufferDrawCalls] += 1;
        statistics[kStatBufferVertices] += vertexCount;
        statistics[kStatBufferIndices] += indexCount;
        statistics[kStatBufferTriangles] += indexCount / 3;
        if (model->GetVertexBuffer() && s->indexBuffer) {
          d->SetStreamSource(0, model->GetVertexBuffer(), 0, vertexSize);
          d->SetIndices(s->indexBuffer);
          d->DrawIndexedPrimitive(type, 0, 0, vertexCount, 0, primitives);
        }
      } else if (model->GetVertexData() && s->indexData && primitives > 0) {
        d->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, s->indexData, indexFormat,
                                  model->GetVertexData(), vertexSize);
      }
    }
    // Cleared even when the sub-mesh had nothing to draw, so one mark leads to at most one attempt
    // and later passes skip it until it is marked again.
    s->drawThisFrame = 0;
  }
}
