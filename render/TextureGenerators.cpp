/*
 * Builds a tiling terrain's textures in the resource manager, stage by stage, with each stage
 * naming its textures instead of passing them on. Heights come first and feed a smaller mesh
 * height map, a normal map made from both, and a colour map. Light is computed from the normals,
 * and the final map joins colour and light through two curves. Sources are fetched before a target
 * is created or reshaped, so a stage run too early logs the missing source and leaves its target
 * alone. Between stages the generator itself holds just the curves and the gradient.
 */
#include "render/TextureGenerators.h"

#include <cmath>
#include <cstring>

#include "base/Maths.h"
#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "render/cLayer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"

namespace {

// Indices wrap around the square grid of side n.
inline int32_t Wrap(int32_t i, int32_t n) {
  // A C++ remainder takes the sign of i, so -1 % 256 is -1 and the correction turns it into 255. n
  // must be above zero.
  const int32_t r = i % n;
  return r < 0 ? r + n : r;
}

// The normal of a height grid of side n at (x, y), from the differences of its four neighbours
// one texel apart (heights and texel spacing in the same unit).
cVector3 GridNormal(const float* h, int32_t n, int32_t x, int32_t y) {
  const float left = h[Wrap(y, n) * n + Wrap(x - 1, n)];
  const float right = h[Wrap(y, n) * n + Wrap(x + 1, n)];
  const float up = h[Wrap(y - 1, n) * n + Wrap(x, n)];
  const float down = h[Wrap(y + 1, n) * n + Wrap(x, n)];
  // x and y are the height drops across two texels and 2 is that distance, so flat ground gives
  // (0, 0, 1) and a drop of 2 from left to right gives a 45 degree slope leaning towards +x. The
  // fixed z also keeps the vector from having zero length.
  cVector3 normal(left - right, up - down, 2.0f);
  normal.Normalize();
  return normal;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// cTextureGenerator

cTextureGenerator::cTextureGenerator() {
  SetType("TEXTUREGENERATOR");
  name = "TextureGenerator";
  className = "TextureGenerator";
}

cTextureGenerator::~cTextureGenerator() = default;

cTextureGenerator* cTextureGenerator::Spawn(const cString& generatorName) {
  cTextureGenerator* g = new cTextureGenerator;
  if (g) g->SetName(generatorName);
  return g;
}

cTexture* cTextureGenerator::FindTexture(const cString& textureName) {
  cResourceManager* manager = cResourceManager::Instance();
  return manager ? manager->FindTexture(textureName) : nullptr;
}

cTexture* cTextureGenerator::GetOrCreateTexture(const cString& textureName, int32_t size,
                                                int32_t formatCode, int32_t kind) {
  cResourceManager* manager = cResourceManager::Instance();
  if (!manager) return nullptr;
  // Tested before the lookup, so a refused size leaves an existing texture of this name as it is.
  // Callers rely on getting a size of at least 1: ComputeMeshHeightMap divides by it.
  if (size < 1 || size > cTexture::GetMaxTextureSize()) {
    Log(cString("Cannot create texture '") + textureName + "'. Size " + cString::FromInt(size) +
            " is outside 1 to " + cString::FromInt(cTexture::GetMaxTextureSize()) + ".",
        3);
    return nullptr;
  }
  // In scope until return, so the lookup, a remake and the channel set-up all run under one guard.
  cResourceGuard guard;
  cTexture* t = manager->FindTexture(textureName);
  if (t) {
    // A texture that already fits is not cleared here, which lets ComputeLightMap add to an
    // earlier result. Callers that do not accumulate must overwrite the maps they use.
    if (t->GetWidth() != size || t->GetHeight() != size || t->GetFormat() != formatCode ||
        t->GetKind() != kind) {
      // The texture object stays the same but its maps are made anew, so channel pointers fetched
      // earlier must not be used after this.
      t->Clear();
      if (!t->Create(formatCode, textureName, size, size, kind, true)) return nullptr;
    }
  } else {
    t = manager->CreateTexture(textureName, size, size, formatCode, kind, true);
    if (!t) return nullptr;
  }
  if (!t->EnsureChannelData()) return nullptr;
  t->MarkChannelsChanged();
  return t;
}

// ---------------------------------------------------------------------------------------------
// cFractalTerrain

cFractalTerrain::cFractalTerrain() {
  // Replaces the type set by the base constructor. It has to come before RegisterCommands, which
  // looks the type up.
  SetType("FRACTALTERRAIN");
  name = "FractalTerrain";
  className = "FractalTerrain";
  // These two points make modulation the identity from 0 to 5: light 1.5 gives 1.5, light 7 is
  // held at 5. Burn and gradient start without points, so burn adds 0 and colour maps come out as
  // 0 in every channel until the gradient is filled.
  modulation_.AddValue(0.0f, 0.0f);
  modulation_.AddValue(5.0f, 5.0f);
  modulation_.AttachTo(this, "Modulation");
  burn_.AttachTo(this, "Burn");
  gradient_.AttachTo(this, "Gradient");
  RegisterCommands();
}

cFractalTerrain::~cFractalTerrain() {
  // The curves are members and are destroyed before the module base, so they are detached first;
  // otherwise the base would still list children that no longer exist.
  RemoveChild(&gradient_);
  RemoveChild(&burn_);
  RemoveChild(&modulation_);
}

// The new generator starts with the constructor's default curves; points added to this one are not
// copied.
cTextureGenerator* cFractalTerrain::Spawn(const cString& generatorName) {
  cFractalTerrain* g = new cFractalTerrain;
  if (g) g->SetName(generatorName);
  return g;
}

void cFractalTerrain::RegisterCommands() {
  cInterpreter* interpreter = GetInterpreter();
  // The first instance registers the commands for the type and later ones return here. The sample
  // strings below list the arguments in the order ExecuteCommand reads them, so the two must
  // change together.
  if (!interpreter || interpreter->IsTypeRegistered(GetType())) return;
  interpreter->AddCommand(this, kCmdGenerateHeightMap,
                          "GenerateHeightMap heightmap 256 0 0.5 0.5 0.5 2.0");
  interpreter->AddCommand(this, kCmdComputeMeshHeightMap,
                          "ComputeMeshHeightMap meshheightmap heightmap 64");
  interpreter->AddCommand(this, kCmdNormalizeHeightMap, "NormalizeHeightMap heightmap 0.5 0.5 1.0");
  interpreter->AddCommand(this, kCmdComputeNormalMap,
                          "ComputeNormalMap normalmap heightmap meshheightmap");
  interpreter->AddCommand(this, kCmdComputeLightMap,
                          "ComputeLightMap lightmap normalmap 1.0 1.0 1.0 FFFFFFFF 1.0 0");
  interpreter->AddCommand(this, kCmdComputeHeightColorMap, "ComputeHeightColorMap colormap heightmap");
  interpreter->AddCommand(this, kCmdComputeFinalMap, "ComputeFinalMap finalmap colormap lightmap");
}

void cFractalTerrain::ExecuteCommand(cCommand* command) {
  if (!command) return;
  auto text = [command](int32_t i) { return command->GetArgument(i)->GetText(); };
  auto number = [command](int32_t i) { return command->GetArgument(i)->GetFloat(); };
  // Whole numbers are read as floats and truncated, so 64.9 becomes 64.
  auto integer = [command](int32_t i) { return TruncToInt(command->GetArgument(i)->GetFloat()); };
  switch (command->GetId()) {
    case kCmdGenerateHeightMap:
      GenerateHeightMap(text(0), integer(1), integer(2), number(3), number(4), number(5), number(6));
      break;
    case kCmdComputeMeshHeightMap: ComputeMeshHeightMap(text(0), text(1), integer(2)); break;
    case kCmdNormalizeHeightMap: NormalizeHeightMap(text(0), number(1), number(2), number(3)); break;
    case kCmdComputeNormalMap: ComputeNormalMap(text(0), text(1), text(2)); break;
    case kCmdComputeLightMap:
      // The colour goes through GetInt because a float cannot hold all 32-bit values exactly. A
      // last argument other than 0 turns accumulation on.
      ComputeLightMap(text(0), text(1), number(2), number(3), number(4),
                      static_cast<ARGB>(command->GetArgument(5)->GetInt()), number(6),
                      number(7) != 0.0f);
      break;
    case kCmdComputeHeightColorMap: ComputeHeightColorMap(text(0), text(1)); break;
    case kCmdComputeFinalMap: ComputeFinalMap(text(0), text(1), text(2)); break;
    default: break;
  }
}

cTexture* cFractalTerrain::Source(const cString& textureName, const char* kindName, int32_t maps) {
  cTexture* t = FindTexture(textureName);
  if (!t) {
    Log(cString(kindName) + " '" + textureName + "' not found! ", 2);
    return nullptr;
  }
  // The generators use the width as the side of the whole grid, so other shapes are refused before
  // channel maps are asked for.
  if (t->GetWidth() != t->GetHeight() || t->GetWidth() < 1 || !t->EnsureChannelData()) {
    Log(cString(kindName) + " '" + textureName + "' has no square channel maps. ", 2);
    return nullptr;
  }
  // Height maps need one map; normal, colour and light maps need four.
  for (int32_t i = 0; i < maps; ++i) {
    if (!t->GetChannels()[i]) {
      Log(cString(kindName) + " '" + textureName + "' has too few channels. ", 2);
      return nullptr;
    }
  }
  return t;
}

bool cFractalTerrain::TargetIsSource(const cString& target, const cString& source) {
  if (!(target == source)) return false;
  Log(cString("Texture '") + target + "' cannot be its own source. ", 2);
  return true;
}

// Halves the grid step from the full size down, setting square centres and then edge midpoints at
// each step. All random values come from one sequence started by the seed, so equal arguments give
// equal terrain, and changing the order of draws changes the terrain a seed stands for.
void cFractalTerrain::GenerateHeightMap(const cString& target, int32_t size, int32_t seed,
                                        float low, float high, float roughness, float exponent) {
  cTexture* t = GetOrCreateTexture(target, size, cTexture::kFormatA8, cTexture::kKindMipmapped);
  if (!t) return;
  float* h = t->GetChannels()[0];
  const int32_t n = size;
  // A reused texture still holds old heights. With a side that is not a power of two, such as 3,
  // the steps read texels not set yet, and clearing makes those reads 0 instead of leftovers.
  std::memset(h, 0, sizeof(float) * static_cast<size_t>(n) * n);
  uint32_t state = static_cast<uint32_t>(seed);
  auto draw = [&state]() {
    // A linear congruential generator whose modulus is the unsigned wrap at 2^32. Seed 0 gives
    // states 1, 69070 and so on, scaled to 0..1 by the division.
    state = state * 69069u + 1u;
    return static_cast<float>(state / 4294967296.0);
  };
  auto at = [h, n](int32_t x, int32_t y) -> float& { return h[Wrap(y, n) * n + Wrap(x, n)]; };

  // Wrapping makes the four corners of the first square this one texel, so a single starting
  // height is enough.
  at(0, 0) = low;
  float range = high - low;
  // Size 256 runs eight rounds with m from 256 to 2. With a roughness of 0.5 and high - low of 1,
  // range falls from 1 in the first round to 1/128 in the last. Size 1 skips the loop and keeps
  // low.
  for (int32_t m = n; m > 1; m /= 2) {
    const int32_t half = m / 2;
    // Each neighbour that fed a new value is drawn towards it, with a smaller random offset.
    auto pull = [&](int32_t x, int32_t y, float centre) {
      // The offset reaches a quarter of range either way, half of what a new point gets.
      at(x, y) = (at(x, y) + centre) / 2.0f + range * (draw() / 2.0f - 0.25f);
    };
    // Centres come first because each edge midpoint below averages two of them with two corners.
    for (int32_t x = half; x < n; x += m) {
      for (int32_t y = half; y < n; y += m) {
        const float mean = (at(x - half, y - half) + at(x - half, y + half) + at(x + half, y - half) +
                            at(x + half, y + half)) / 4.0f;
        // c is a copy, so all four pulls use the same centre height.
        const float c = at(x, y) = mean + range * (draw() - 0.5f);
        pull(x - half, y - half, c);
        pull(x - half, y + half, c);
        pull(x + half, y - half, c);
        pull(x + half, y + half, c);
      }
    }
    for (int32_t x = 0; x < n; x += half) {
      // Edge midpoints are staggered: with m 4 and half 2, x 0 takes y 2, 6, 10 while x 2 takes y
      // 0, 4, 8.
      for (int32_t y = (x % m == 0) ? half : 0; y < n; y += m) {
        const float mean =
            (at(x - half, y) + at(x + half, y) + at(x, y - half) + at(x, y + half)) / 4.0f;
        const float c = at(x, y) = mean + range * (draw() - 0.5f);
        pull(x - half, y, c);
        pull(x + half, y, c);
        pull(x, y - half, c);
        pull(x, y + half, c);
      }
    }
    range *= roughness;
  }
  // Random offsets can carry heights outside low..high, so this is needed even with an exponent of
  // 1.
  NormalizeHeightMap(target, low, high, exponent);
}

void cFractalTerrain::NormalizeHeightMap(const cString& heightMap, float low, float high,
                                         float exponent) {
  cTexture* t = Source(heightMap, "HeightMap", 1);
  if (!t) return;
  float* h = t->GetChannels()[0];
  const size_t count = static_cast<size_t>(t->GetWidth()) * t->GetWidth();
  auto bounds = [h, count](float& lo, float& hi) {
    lo = hi = h[0];
    for (size_t i = 1; i < count; ++i) {
      if (h[i] < lo) lo = h[i];
      if (h[i] > hi) hi = h[i];
    }
  };
  float lo, hi;
  bounds(lo, hi);
  if (exponent != 1.0f) {
    for (size_t i = 0; i < count; ++i) {
      // The power acts on the height above the minimum, so its base is not negative. With exponent
      // 2, heights 0, 0.5, 1 become 0, 0.25, 1, which flattens the valleys. A negative exponent
      // makes the lowest point infinite, and it falls back to lo.
      const float v = std::pow(h[i] - lo, exponent) + lo;
      h[i] = std::isfinite(v) ? v : lo;
    }
  }
  // Bending moves the extremes, so they are measured again before scaling.
  bounds(lo, hi);
  const float span = hi - lo;
  // Heights 2 to 6 spread over 0..1 turn 3 into 0.25. The span test avoids dividing by zero.
  for (size_t i = 0; i < count; ++i) h[i] = span > 0.0f ? low + (h[i] - lo) * (high - low) / span : low;
  // Source does not mark the texture as GetOrCreateTexture does, so a direct NormalizeHeightMap
  // command needs this.
  t->MarkChannelsChanged();
}

void cFractalTerrain::ComputeMeshHeightMap(const cString& target, const cString& source,
                                           int32_t size) {
  if (TargetIsSource(target, source)) return;
  cTexture* s = Source(source, "HeightMap", 1);
  if (!s) return;
  cTexture* t = GetOrCreateTexture(target, size, cTexture::kFormatArgb32, cTexture::kKindMipmapped);
  if (!t) return;
  const int32_t sourceSize = s->GetWidth();
  // From 256 to 64 the step is 4 and h is 2, giving a 5 by 5 window whose border is shared with
  // its neighbours. A target larger than the source gets step 0 and copies single texels.
  const int32_t step = sourceSize / size;
  const int32_t h = step / 2;
  const float* in = s->GetChannels()[0];
  float* out = t->GetChannels()[0];
  // Wrapping keeps the window full at the edges, so one count serves every texel.
  const float cells = static_cast<float>((2 * h + 1) * (2 * h + 1));
  for (int32_t y = 0; y < size; ++y) {
    // The 64-bit product keeps y * sourceSize from overflowing before the division.
    const int32_t cy = static_cast<int32_t>(static_cast<int64_t>(y) * sourceSize / size);
    for (int32_t x = 0; x < size; ++x) {
      const int32_t cx = static_cast<int32_t>(static_cast<int64_t>(x) * sourceSize / size);
      float sum = 0.0f;
      for (int32_t dy = -h; dy <= h; ++dy)
        for (int32_t dx = -h; dx <= h; ++dx)
          sum += in[Wrap(cy + dy, sourceSize) * sourceSize + Wrap(cx + dx, sourceSize)];
      // Map 0 alone is written; the target's other maps keep what they held.
      out[y * size + x] = sum / cells;
    }
  }
}

void cFractalTerrain::ComputeNormalMap(const cString& target, const cString& heightMap,
                                       const cString& meshHeightMap) {
  if (TargetIsSource(target, heightMap) || TargetIsSource(target, meshHeightMap)) return;
  cTexture* fine = Source(heightMap, "HeightMap", 1);
  if (!fine) return;
  cTexture* coarse = Source(meshHeightMap, "MeshHeightMap", 1);
  if (!coarse) return;
  const int32_t n = fine->GetWidth();
  cTexture* t = GetOrCreateTexture(target, n, cTexture::kFormatArgb32, cTexture::kKindNormal);
  if (!t) return;
  const float* h = fine->GetChannels()[0];
  const float* g = coarse->GetChannels()[0];
  const int32_t m = coarse->GetWidth();
  float* const* out = t->GetChannels();
  for (int32_t y = 0; y < n; ++y) {
    // Texel centres of the fine grid in coarse texels.
    const float v = (y + 0.5f) * m / n - 0.5f;
    // floor is needed because v can be negative: with n 256 and m 64, y 0 gives -0.375, so y0 is
    // -1 and fy 0.625. A plain cast would give y0 0 and a negative weight. GridNormal wraps the -1
    // to the last row.
    const int32_t y0 = static_cast<int32_t>(std::floor(v));
    const float fy = v - y0;
    for (int32_t x = 0; x < n; ++x) {
      const float u = (x + 0.5f) * m / n - 0.5f;
      const int32_t x0 = static_cast<int32_t>(std::floor(u));
      const float fx = u - x0;
      // The four coarse texels around the point; their normals are blended, not their heights.
      const cVector3 a = GridNormal(g, m, x0, y0), b = GridNormal(g, m, x0 + 1, y0);
      const cVector3 c = GridNormal(g, m, x0, y0 + 1), d = GridNormal(g, m, x0 + 1, y0 + 1);
      const cVector3 own = GridNormal(h, n, x, y);
      // The blended coarse normal and the fine one count equally. Both have a positive z, so the
      // sum cannot cancel to zero before it is normalised.
      cVector3 sum((1 - fy) * ((1 - fx) * a.x + fx * b.x) + fy * ((1 - fx) * c.x + fx * d.x) + own.x,
                   (1 - fy) * ((1 - fx) * a.y + fx * b.y) + fy * ((1 - fx) * c.y + fx * d.y) + own.y,
                   (1 - fy) * ((1 - fx) * a.z + fx * b.z) + fy * ((1 - fx) * c.z + fx * d.z) + own.z);
      sum.Normalize();
      const int32_t i = y * n + x;
      out[0][i] = 1.0f;
      // Components are stored signed, so x and y may be below 0; ComputeLightMapWorker reads them
      // back without rescaling.
      out[1][i] = sum.x;
      out[2][i] = sum.y;
      out[3][i] = sum.z;
    }
  }
}

void cFractalTerrain::ComputeLightMap(const cString& target, const cString& normalMap, float dx,
                                      float dy, float dz, ARGB colour, float intensity,
                                      bool accumulate) {
  cLightRecord light;
  light.SetDirectional(dx, dy, dz, colour, intensity);
  ComputeLightMapWorker(target, normalMap, light, accumulate);
}

// Lights add up over several runs: the first with accumulate off, the rest with it on. The target
// must keep its size, format and kind between runs, or GetOrCreateTexture clears it and the
// earlier light is lost.
void cFractalTerrain::ComputeLightMapWorker(const cString& target, const cString& normalMap,
                                            const cLightRecord& light, bool accumulate) {
  if (TargetIsSource(target, normalMap)) return;
  cTexture* normals = Source(normalMap, "NormalMap", 4);
  if (!normals) return;
  const int32_t n = normals->GetWidth();
  cTexture* t = GetOrCreateTexture(target, n, cTexture::kFormatArgb32, cTexture::kKindMipmapped);
  if (!t) return;
  float* const* in = normals->GetChannels();
  float* const* out = t->GetChannels();
  // Division by 256 makes a full byte 0.99609375, slightly below 1.
  const float rgb[3] = {ColorR(light.colour) / 256.0f, ColorG(light.colour) / 256.0f,
                        ColorB(light.colour) / 256.0f};
  const cVector3 origin;
  for (int32_t i = 0; i < n * n; ++i) {
    // Every texel is lit as if at the same point, so differences come from the normals alone.
    const float f = light.GetLightFactor(origin, cVector3(in[1][i], in[2][i], in[3][i]));
    // Sums are not clamped and can pass 1, which is why modulation covers light above 1.
    for (int c = 0; c < 3; ++c) out[c + 1][i] = (accumulate ? out[c + 1][i] : 0.0f) + f * rgb[c];
    out[0][i] = 1.0f;
  }
}

void cFractalTerrain::ComputeHeightColorMap(const cString& target, const cString& heightMap) {
  if (TargetIsSource(target, heightMap)) return;
  cTexture* s = Source(heightMap, "HeightMap", 1);
  if (!s) return;
  const int32_t n = s->GetWidth();
  cTexture* t = GetOrCreateTexture(target, n, cTexture::kFormatArgb32, cTexture::kKindMipmapped);
  if (!t) return;
  const float* h = s->GetChannels()[0];
  float* const* out = t->GetChannels();
  // The range is measured from the map itself, so the gradient's keys run from 0 at the lowest
  // point to 1 at the highest, whatever range the heights were normalised to.
  float lo = h[0], hi = h[0];
  for (int32_t i = 1; i < n * n; ++i) {
    if (h[i] < lo) lo = h[i];
    if (h[i] > hi) hi = h[i];
  }
  // A flat map takes the gradient's first colour.
  const float span = hi - lo;
  for (int32_t i = 0; i < n * n; ++i) {
    const ARGB c = gradient_.GetColor(span > 0.0f ? (h[i] - lo) / span : 0.0f);
    out[0][i] = ColorA(c) / 256.0f;
    out[1][i] = ColorR(c) / 256.0f;
    out[2][i] = ColorG(c) / 256.0f;
    out[3][i] = ColorB(c) / 256.0f;
  }
}

void cFractalTerrain::ComputeFinalMap(const cString& target, const cString& colorMap,
                                      const cString& lightMap) {
  if (TargetIsSource(target, colorMap) || TargetIsSource(target, lightMap)) return;
  cTexture* colours = Source(colorMap, "ColorMap", 4);
  if (!colours) return;
  cTexture* lights = Source(lightMap, "LightMap", 4);
  if (!lights) return;
  // The light map sets the size of the result.
  const int32_t n = lights->GetWidth();
  cTexture* t = GetOrCreateTexture(target, n, cTexture::kFormatArgb32, cTexture::kKindMipmapped);
  if (!t) return;
  // A colour map of another size is sampled at the same place.
  const int32_t cn = colours->GetWidth();
  float* const* col = colours->GetChannels();
  float* const* lit = lights->GetChannels();
  float* const* out = t->GetChannels();
  for (int32_t y = 0; y < n; ++y) {
    const int32_t cy = static_cast<int32_t>(static_cast<int64_t>(y) * cn / n);
    for (int32_t x = 0; x < n; ++x) {
      const int32_t i = y * n + x;
      // The nearest lower texel is taken without blending: with cn 512 and n 256, x 10 reads
      // column 20.
      const int32_t ci = cy * cn + static_cast<int32_t>(static_cast<int64_t>(x) * cn / n);
      // Burn depends on the mean of the three light channels and is added equally to each, so it
      // brightens towards white instead of strengthening the light's tint.
      const float burn = burn_.GetValue((lit[1][i] + lit[2][i] + lit[3][i]) * 0.33333334f);
      // With default curves, colour 0.5 under light 1.2 gives 0.6; a burn of 0.1 would make it
      // 0.7. The result is not clamped.
      for (int c = 1; c <= 3; ++c) out[c][i] = col[c][ci] * modulation_.GetValue(lit[c][i]) + burn;
      out[0][i] = col[0][ci];
    }
  }
}
