// Texture generators: modules that compute textures into the resource manager, worked on through
// the textures' channel maps (values 0..1 per channel; a height map keeps its heights in map 0,
// colour maps keep alpha, red, green, blue in maps 0-3).
//
// cFractalTerrain builds a terrain's maps step by step from script commands, e.g.
//   GenerateHeightMap heightmap 256 7 0.0 1.0 0.5 2.0
//   ComputeMeshHeightMap meshheightmap heightmap 64
//   ComputeNormalMap normalmap heightmap meshheightmap
//   ComputeLightMap lightmap normalmap 1.0 1.0 1.0 FFFFFFFF 1.0 0
//   ComputeHeightColorMap colormap heightmap        // coloured by the child "Gradient"
//   ComputeFinalMap finalmap colormap lightmap      // shaped by "Modulation" and "Burn"
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "core/cModule.h"
#include "render/cCharacteristic.h"
#include "render/cColorGradient.h"

class cLightRecord;
class cTexture;

class cTextureGenerator : public cModule {
 public:
  QV_POOLED("cTextureGenerator")

  cTextureGenerator();
  ~cTextureGenerator() override;

  // A new generator of the same class under the given name.
  virtual cTextureGenerator* Spawn(const cString& generatorName);

  // The manager's texture of that name when it already has this size, format and kind; one of
  // another shape is cleared and made again in place; otherwise a new one. Always with channel
  // maps, marked as changed. Null (logged) for sizes outside 1..the device maximum.
  cTexture* GetOrCreateTexture(const cString& textureName, int32_t size, int32_t formatCode,
                               int32_t kind);
  cTexture* FindTexture(const cString& textureName);

  const cString& GetClassName() const { return className; }

 protected:
  cString className;  // key of the manager's generator-class table
};

class cFractalTerrain : public cTextureGenerator {
 public:
  QV_POOLED("cFractalTerrain")

  enum {
    kCmdGenerateHeightMap = 0,
    kCmdComputeMeshHeightMap = 1,
    kCmdNormalizeHeightMap = 2,
    kCmdComputeNormalMap = 3,
    kCmdComputeLightMap = 4,
    kCmdComputeHeightColorMap = 5,
    kCmdComputeFinalMap = 6,
  };

  cFractalTerrain();
  ~cFractalTerrain() override;

  cTextureGenerator* Spawn(const cString& generatorName) override;
  void ExecuteCommand(cCommand* command) override;
  void RegisterCommands();

  // Diamond-square heights (wrapping at the edges), then normalised to low..high.
  void GenerateHeightMap(const cString& target, int32_t size, int32_t seed, float low, float high,
                         float roughness, float exponent);
  // Each texel the mean of the source heights around its place, the window wrapping.
  void ComputeMeshHeightMap(const cString& target, const cString& source, int32_t size);
  // An exponent other than 1 first bends the heights; then they are spread over low..high (a
  // flat map becomes low everywhere).
  void NormalizeHeightMap(const cString& heightMap, float low, float high, float exponent);
  // Unit normals (x, y, z in red, green, blue; z out of the surface), the fine heights' normal
  // added to the coarse mesh's, enlarged bilinearly.
  void ComputeNormalMap(const cString& target, const cString& heightMap,
                        const cString& meshHeightMap);
  void ComputeLightMap(const cString& target, const cString& normalMap, float dx, float dy,
                       float dz, ARGB colour, float intensity, bool accumulate);
  void ComputeLightMapWorker(const cString& target, const cString& normalMap,
                             const cLightRecord& light, bool accumulate);
  void ComputeHeightColorMap(const cString& target, const cString& heightMap);
  void ComputeFinalMap(const cString& target, const cString& colorMap, const cString& lightMap);

  cCharacteristic& GetModulation() { return modulation_; }
  cCharacteristic& GetBurn() { return burn_; }
  cColorGradient& GetGradient() { return gradient_; }

 private:
  // A source texture of the manager with at least `maps` channel maps, square; logged and null
  // otherwise.
  cTexture* Source(const cString& textureName, const char* kindName, int32_t maps);
  // Refuses (logged) a target that is also one of the sources: remaking it would free the maps
  // being read.
  bool TargetIsSource(const cString& target, const cString& source);

  cCharacteristic modulation_;
  cCharacteristic burn_;
  cColorGradient gradient_;
};
