// The fractal terrain's maps on small textures, against values worked out by hand, and its
// guards against missing sources, flat maps and zero sizes.
#include <cmath>
#include <vector>

#include "render/TextureGenerators.h"
#include "tests/render/ResourceTestSupport.h"

namespace {

using restest::ResourceEnv;

class TextureGeneratorsTest : public ::testing::Test {
 protected:
  // A square texture of the manager with the given values in channel map 0 (row-major).
  cTexture* HeightMap(const char* name, int n, const std::vector<float>& heights) {
    cTexture* t = env.manager->CreateTexture(name, n, n, cTexture::kFormatA8, cTexture::kKindMipmapped, true);
    EXPECT_NE(t, nullptr);
    for (int i = 0; i < n * n; ++i) t->GetChannels()[0][i] = heights[i];
    return t;
  }
  float At(const char* name, int channel, int x, int y) {
    cTexture* t = env.manager->FindTexture(name);
    EXPECT_NE(t, nullptr) << name;
    if (!t) return NAN;
    return t->GetChannels()[channel][y * t->GetWidth() + x];
  }

  ResourceEnv env;
  cFractalTerrain terrain;
};

TEST_F(TextureGeneratorsTest, ASmallHeightMapHasTheHandWorkedValues) {
  // Size 2, seed 0: the draws are 1, 69070, 475628535, ... / 2^32. The square step sets (1, 1)
  // to about -0.5 and pulls (0, 0) four times; the edge step sets (0, 1) and (1, 0) from their
  // wrapped neighbours. Raw heights -0.45908, -0.47049, -0.16857, -0.65072 (row-major),
  // normalised to 0..1 below; with 2..4 the same shape is stretched over 2..4.
  terrain.Execute("GenerateHeightMap hm 2 0 0 1 0.5 1");
  const float expected[4] = {0.3974838f, 0.3738185f, 1.0f, 0.0f};
  cTexture* hm = env.manager->FindTexture("hm");
  ASSERT_NE(hm, nullptr);
  EXPECT_EQ(hm->GetFormat(), cTexture::kFormatA8);
  EXPECT_EQ(hm->GetKind(), cTexture::kKindMipmapped);
  EXPECT_TRUE(hm->ChannelsChanged());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(At("hm", 0, i % 2, i / 2), expected[i], 1e-5) << i;

  terrain.GenerateHeightMap("hm", 2, 0, 2.0f, 4.0f, 0.5f, 1.0f);
  EXPECT_EQ(env.manager->FindTexture("hm"), hm) << "a texture of the same shape is reused";
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(At("hm", 0, i % 2, i / 2), 2.0f + 2.0f * expected[i], 1e-4) << i;

  // Another size remakes the same texture in place.
  terrain.GenerateHeightMap("hm", 8, 5, 0.0f, 1.0f, 0.5f, 1.0f);
  EXPECT_EQ(env.manager->FindTexture("hm"), hm);
  EXPECT_EQ(hm->GetWidth(), 8);
  float lo = 1, hi = 0;
  for (int i = 0; i < 64; ++i) {
    lo = std::fmin(lo, hm->GetChannels()[0][i]);
    hi = std::fmax(hi, hm->GetChannels()[0][i]);
  }
  EXPECT_FLOAT_EQ(lo, 0.0f);
  EXPECT_FLOAT_EQ(hi, 1.0f);
}

TEST_F(TextureGeneratorsTest, NormalisingBendsThenSpreadsAndKeepsFlatMapsFinite) {
  HeightMap("hm", 2, {0.0f, 0.5f, 1.0f, 0.25f});
  terrain.Execute("NormalizeHeightMap hm 0 1 2");  // squares, then 0..1
  const float squared[4] = {0.0f, 0.25f, 1.0f, 0.0625f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(At("hm", 0, i % 2, i / 2), squared[i]);
  terrain.NormalizeHeightMap("hm", 1.0f, 3.0f, 1.0f);
  EXPECT_FLOAT_EQ(At("hm", 0, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(At("hm", 0, 1, 0), 1.5f);
  EXPECT_FLOAT_EQ(At("hm", 0, 0, 1), 3.0f);

  // Flat maps (one texel, or all equal) take the low value instead of dividing by zero.
  terrain.GenerateHeightMap("one", 1, 0, 0.7f, 0.9f, 0.5f, 2.0f);
  EXPECT_FLOAT_EQ(At("one", 0, 0, 0), 0.7f);
  HeightMap("flat", 2, {0.3f, 0.3f, 0.3f, 0.3f});
  terrain.NormalizeHeightMap("flat", 0.2f, 0.8f, 2.0f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(At("flat", 0, i % 2, i / 2), 0.2f);
  terrain.ComputeHeightColorMap("flatcolors", "flat");
  EXPECT_FALSE(std::isnan(At("flatcolors", 1, 0, 0)));
}

TEST_F(TextureGeneratorsTest, SizeZeroAndMissingSourcesAreRefusedAndLogged) {
  env.log.Clear();
  terrain.GenerateHeightMap("none", 0, 0, 0.0f, 1.0f, 0.5f, 1.0f);
  EXPECT_EQ(env.manager->FindTexture("none"), nullptr);
  HeightMap("hm", 4, std::vector<float>(16, 0.5f));
  terrain.ComputeMeshHeightMap("mesh", "hm", 0);
  EXPECT_EQ(env.manager->FindTexture("mesh"), nullptr);

  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"ComputeMeshHeightMap m nothere 2", "HeightMap 'nothere' not found! "},
      {"NormalizeHeightMap nothere 0 1 1", "HeightMap 'nothere' not found! "},
      {"ComputeNormalMap n hm nomesh", "MeshHeightMap 'nomesh' not found! "},
      {"ComputeLightMap l nonormals 0 0 1 FFFFFFFF 1 0", "NormalMap 'nonormals' not found! "},
      {"ComputeHeightColorMap c nothere", "HeightMap 'nothere' not found! "},
      {"ComputeFinalMap f nocolors nolight", "ColorMap 'nocolors' not found! "},
  };
  for (const Case& c : cases) {
    env.log.Clear();
    terrain.Execute(c.line);
    EXPECT_EQ(env.log.Count(c.message), 1) << c.line;
  }
  for (const char* name : {"m", "n", "l", "c", "f"}) EXPECT_EQ(env.manager->FindTexture(name), nullptr) << name;
}

TEST_F(TextureGeneratorsTest, MeshHeightsAreWrappedWindowMeans) {
  // Heights (4y + x) / 16; size 2 means 3 x 3 windows around (0, 0), (2, 0), (0, 2), (2, 2),
  // wrapping: columns {3, 0, 1} average 4/3, {1, 2, 3} average 2, rows likewise.
  std::vector<float> h(16);
  for (int i = 0; i < 16; ++i) h[i] = i / 16.0f;
  HeightMap("hm", 4, h);
  terrain.Execute("ComputeMeshHeightMap mesh hm 2");
  cTexture* mesh = env.manager->FindTexture("mesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetWidth(), 2);
  EXPECT_EQ(mesh->GetFormat(), cTexture::kFormatArgb32);
  EXPECT_NEAR(At("mesh", 0, 0, 0), (4 * 4 / 3.0f + 4 / 3.0f) / 16, 1e-6);
  EXPECT_NEAR(At("mesh", 0, 1, 0), (4 * 4 / 3.0f + 2) / 16, 1e-6);
  EXPECT_NEAR(At("mesh", 0, 0, 1), (4 * 2 + 4 / 3.0f) / 16, 1e-6);
  EXPECT_NEAR(At("mesh", 0, 1, 1), (4 * 2 + 2) / 16.0f, 1e-6);
}

TEST_F(TextureGeneratorsTest, NormalsLeanAwayFromARidge) {
  // A ridge of height 0.5 along column 1, on a flat coarse mesh. Beside it the fine normal is
  // (-+0.5, 0, 2) / |..| = (-+0.24254, 0, 0.97014); adding the mesh's (0, 0, 1) and normalising
  // gives (-+0.12218, 0, 0.99251). On the ridge itself the neighbours are level: (0, 0, 1).
  std::vector<float> h(16, 0.0f);
  for (int y = 0; y < 4; ++y) h[y * 4 + 1] = 0.5f;
  HeightMap("hm", 4, h);
  HeightMap("mesh", 1, {0.4f});
  terrain.Execute("ComputeNormalMap normals hm mesh");
  cTexture* n = env.manager->FindTexture("normals");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetKind(), cTexture::kKindNormal);
  struct Case {
    int x;
    float nx, nz;
  };
  for (const Case& c : {Case{0, -0.12218f, 0.99251f}, Case{1, 0.0f, 1.0f}, Case{2, 0.12218f, 0.99251f},
                        Case{3, 0.0f, 1.0f}}) {
    for (int y = 0; y < 4; ++y) {
      EXPECT_NEAR(At("normals", 1, c.x, y), c.nx, 1e-4) << c.x;
      EXPECT_NEAR(At("normals", 2, c.x, y), 0.0f, 1e-6);
      EXPECT_NEAR(At("normals", 3, c.x, y), c.nz, 1e-4);
      EXPECT_EQ(At("normals", 0, c.x, y), 1.0f);
    }
  }
}

TEST_F(TextureGeneratorsTest, ATerrainTextureIsHeightColourTimesLightPlusBurn) {
  // Heights 0, 0.25, 0.5, 1 coloured from black to white: bytes 0, 63, 127, 255. Level ground lit
  // straight on by FF808040 gives red and green 128/256, blue 64/256.
  HeightMap("hm", 2, {0.0f, 0.25f, 0.5f, 1.0f});
  HeightMap("level", 2, {0.3f, 0.3f, 0.3f, 0.3f});
  terrain.GetGradient().Execute("addcolor 1 FFFFFFFF");
  terrain.GetGradient().Execute("addcolor 0 FF000000");
  terrain.Execute("ComputeHeightColorMap colors hm");
  terrain.Execute("ComputeMeshHeightMap mesh level 1");
  terrain.Execute("ComputeNormalMap normals level mesh");
  terrain.Execute("ComputeLightMap light normals 0 0 1 FF808040 1 0");
  terrain.Execute("ComputeFinalMap final colors light");

  const float bytes[4] = {0, 63, 127, 255};
  for (int i = 0; i < 4; ++i) {
    const int x = i % 2, y = i / 2;
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(At("colors", 0, x, y), 255 / 256.0f);
    EXPECT_FLOAT_EQ(At("colors", 1, x, y), bytes[i] / 256.0f);
    EXPECT_FLOAT_EQ(At("light", 1, x, y), 0.5f);
    EXPECT_FLOAT_EQ(At("light", 3, x, y), 0.25f);
    EXPECT_FLOAT_EQ(At("light", 0, x, y), 1.0f);
    EXPECT_FLOAT_EQ(At("final", 1, x, y), bytes[i] / 256.0f * 0.5f);
    EXPECT_FLOAT_EQ(At("final", 3, x, y), bytes[i] / 256.0f * 0.25f);
    EXPECT_FLOAT_EQ(At("final", 0, x, y), 255 / 256.0f);
  }

  // A second light adds on; a slanted one lights by the cosine; a burn curve adds its value.
  terrain.ComputeLightMap("light", "normals", 0, 0, 1, 0xFF808040u, 1.0f, true);
  EXPECT_FLOAT_EQ(At("light", 1, 0, 0), 1.0f);
  terrain.ComputeLightMap("light", "normals", 1, 0, 1, 0xFFFFFFFFu, 2.0f, false);
  EXPECT_NEAR(At("light", 2, 0, 0), 2.0f * 0.70710677f * 255 / 256.0f, 1e-5);
  terrain.GetBurn().AddValue(0.0f, 0.1f);
  terrain.ComputeFinalMap("final", "colors", "light");
  EXPECT_NEAR(At("final", 1, 1, 1), 255 / 256.0f * At("light", 1, 1, 1) + 0.1f, 1e-5);
}

TEST_F(TextureGeneratorsTest, SpawnMakesATerrainWithItsOwnCurves) {
  EXPECT_EQ(terrain.GetType(), "FRACTALTERRAIN");
  EXPECT_EQ(terrain.GetClassName(), "FractalTerrain");
  cTextureGenerator* copy = terrain.Spawn("Hills");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), "Hills");
  EXPECT_EQ(copy->GetType(), "FRACTALTERRAIN");
  auto* modulation = static_cast<cCharacteristic*>(copy->FindChild("Modulation"));
  ASSERT_NE(modulation, nullptr);
  EXPECT_FLOAT_EQ(modulation->GetValue(2.5f), 2.5f);
  EXPECT_FLOAT_EQ(modulation->GetValue(9.0f), 5.0f);
  ASSERT_NE(copy->FindChild("Burn"), nullptr);
  ASSERT_NE(copy->FindChild("Gradient"), nullptr);
  EXPECT_EQ(copy->FindChild("Gradient")->GetType(), "COLORGRADIENT");
  delete copy;

  cTextureGenerator base;
  cTextureGenerator* plain = base.Spawn("Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetType(), "TEXTUREGENERATOR");
  EXPECT_EQ(plain->GetChildCount(), 0);
  delete plain;
}

}  // namespace
