// The "SYSTEM/" materials, field by field, at narrow, wide and unset window widths; the splash
// textures' log lines and decoding.
#include <sstream>
#include <string>

#include "tests/render/ResourceTestSupport.h"

namespace {

using restest::ResourceEnv;

// One row per material. Settings are written as short words:
//   blend, nozw (no depth writes), noz (no depth test), lit (lighting, diffuse FFFFFFFF), wrap,
//   gui, two (two-sided), add (destBlend one), src=, ref= (alphaRef), op0= (stage 0 colorOp),
//   a2= (stage 0 alphaArg2), tf= amb= dif= em= spc= (hex colours), pow=;
//   refl=<texture> names a stage-1 reflection (only on wide windows unless "always"), with
//   c1= (colorOp), ao= (alphaOp), aa= (alphaArg1), tci= (hex texCoordIndex); colorArg1 is 1.
struct Row {
  const char* name;
  // Words apply from left to right and later ones win. "lit" sets the diffuse colour to white, so
  // a "dif=" has to stand after it, as in the last row.
  const char* settings;
};

// The table must stay complete: its length is compared with the manager's material count, so a
// built-in added without a row fails the test, as does a row without a material.
const Row kRows[] = {
    {"SYSTEM/default", ""},
    {"SYSTEM/blended", "blend nozw"},
    {"SYSTEM/mblended", "blend nozw"},
    {"SYSTEM/blendedgui", "blend nozw gui ref=4"},
    {"SYSTEM/zadditivegui", "blend nozw gui ref=4 src=5 add"},
    {"SYSTEM/blendedguiwrap", "blend nozw gui ref=4 wrap"},
    {"SYSTEM/v_blendedlighted", "blend two lit op0=5"},
    {"SYSTEM/xblended", "blend nozw"},
    {"SYSTEM/xblendedlighted", "blend nozw lit op0=5"},
    {"SYSTEM/ablendedlighted", "blend lit op0=5"},
    {"SYSTEM/b_creek_01", "blend nozw lit op0=5 wrap"},
    {"SYSTEM/yblended", "blend ref=64"},
    {"SYSTEM/yblendednormal", "blend nozw ref=1"},
    {"SYSTEM/zblended", "blend nozw noz"},
    {"SYSTEM/zzblended", "blend nozw noz"},
    {"SYSTEM/yblendednotexture", "blend nozw lit tf=80FFFFFF amb=FF101010 op0=6 a2=3"},
    {"SYSTEM/xadditive", "blend nozw src=5 add"},
    {"SYSTEM/zadditive", "blend nozw src=5 add"},
    {"SYSTEM/lighted", "lit amb=FF303030 op0=5"},
    {"SYSTEM/lightedwrap", "lit amb=FF303030 op0=5 wrap"},
    {"SYSTEM/a_conveyor_01", "lit amb=FF303030 op0=5 wrap"},
    {"SYSTEM/lightedbright", "lit pow=50 op0=5"},
    {"SYSTEM/lightedbright_red", "lit pow=50 em=FF040100 op0=5"},
    {"SYSTEM/blendedlighted", "blend two lit ref=64 op0=5"},
    {"SYSTEM/blendedlightedbright", "blend two lit ref=64 amb=FF202020 pow=50 op0=6"},
    {"SYSTEM/y_token_creature", "blend lit ref=4 amb=FF505050 op0=6"},
    {"SYSTEM/a_metal_01", "lit tf=B0FFFFFF refl=glass_reflection_01 c1=7 ao=2 aa=1 tci=40000"},
    {"SYSTEM/a_metal_02",
     "lit tf=B0FFFFFF spc=FF101010 op0=5 refl=glass_reflection_02 c1=14 ao=14 aa=1 tci=40000"},
    {"SYSTEM/a_plastic_01", "lit tf=D0FFFFFF op0=5 refl=glass_reflection_02 c1=14 ao=14 aa=1 tci=40000"},
    {"SYSTEM/a_metal_03",
     "lit tf=80FFFFFF spc=FF101010 amb=FF606060 pow=50 op0=5 "
     "refl=glass_reflection_01 c1=6 ao=14 aa=1 tci=40000"},
    {"SYSTEM/n_crystal_01",
     "blend lit ref=32 tf=C0FFFFFF spc=FF101010 amb=FF202020 pow=3 op0=5 "
     "refl=glass_reflection_01 always c1=6 ao=5 aa=1 tci=10000"},
    {"SYSTEM/n_crystal_02",
     "blend lit ref=1 tf=40FFFFFF spc=FF101010 amb=FF302020 pow=3 op0=5 "
     "refl=glass_reflection_01 always c1=6 ao=5 aa=1 tci=10000"},
    {"SYSTEM/b_metal_03",
     "blend two lit tf=80FFFFFF spc=FF202020 amb=FF606060 pow=50 op0=5 "
     "refl=glass_reflection_01 c1=6 ao=2 aa=1 tci=40000"},
    {"SYSTEM/z_metal_03",
     "blend two lit tf=80FFFFFF spc=FF202020 amb=FF606060 pow=50 op0=5 "
     "refl=glass_reflection_01 c1=6 ao=2 aa=1 tci=40000"},
    {"SYSTEM/a_glass_01",
     "lit tf=80FFFFFF spc=FF202020 pow=50 op0=5 refl=glass_reflection_02 c1=5 ao=14 aa=1 tci=40000"},
    {"SYSTEM/a_glass_02",
     "lit tf=80FFFFFF spc=FF202020 pow=50 op0=5 blend two nozw "
     "refl=glass_reflection_02 c1=5 ao=14 aa=1 tci=40000"},
    {"SYSTEM/x_glass_01",
     "blend two nozw lit spc=FF202020 pow=50 op0=5 refl=glass_reflection_02 c1=5 ao=4 tci=40000"},
    {"SYSTEM/blendedlightedbright_red", "blend two lit ref=64 pow=50 em=FF040100 op0=5"},
    {"SYSTEM/blendedlightedambient", "blend two lit ref=64 amb=FF909090 dif=FF020202 op0=5"},
};

// Starts from the defaults of the resource types, so a row lists only what differs, and the empty
// row of SYSTEM/default expects untouched defaults.
struct Expected {
  cRenderStates states;
  cMaterialColors colors;
  cTextureStage stage0;
  cTextureStage stage1;
  bool gui = false;
  bool twoSided = false;
  std::string reflection;  // empty: none
  // Means the reflection is expected on a 960 wide window too. It has no effect without a
  // reflection name.
  bool always = false;
};

// Turns a row into expected values. For example "blend nozw gui ref=4 src=5 add" gives
// alphaBlendEnable 1, zWriteEnable 0, gui true, alphaRef 4, srcBlend 5 and destBlend 2, with the
// rest at their defaults.
Expected Parse(const char* settings) {
  Expected e;
  std::istringstream words(settings);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    // Without an equals sign eq is npos, and substr then returns the whole word as the key.
    const std::string key = word.substr(0, eq);
    // The test for npos is needed: npos + 1 wraps round to 0, so a plain word would otherwise
    // become its own value.
    const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
    // Colours such as FFFFFFFF do not fit a signed int, so they are read as unsigned. Both helpers
    // run only for keys that use them, because converting an empty value would throw.
    auto hex = [&] { return static_cast<uint32_t>(std::stoul(value, nullptr, 16)); };
    auto num = [&] { return std::stoi(value); };
    // Whole keys are compared, so "noz" and "nozw" cannot be confused. A misspelt word ends in a
    // test failure and is not skipped silently.
    if (key == "blend") e.states.alphaBlendEnable = 1;
    else if (key == "nozw") e.states.zWriteEnable = 0;
    else if (key == "noz") e.states.zEnable = 0;
    else if (key == "lit") { e.states.lighting = 1; e.colors.diffuse = 0xFFFFFFFFu; }
    else if (key == "wrap") e.states.addressU = e.states.addressV = 1;
    else if (key == "gui") e.gui = true;
    else if (key == "two") e.twoSided = true;
    else if (key == "add") e.states.destBlend = 2;
    else if (key == "src") e.states.srcBlend = num();
    else if (key == "ref") e.states.alphaRef = num();
    else if (key == "op0") e.stage0.colorOp = num();
    else if (key == "a2") e.stage0.alphaArg2 = num();
    else if (key == "tf") e.states.textureFactor = hex();
    else if (key == "amb") e.colors.ambient = hex();
    else if (key == "dif") e.colors.diffuse = hex();
    else if (key == "em") e.colors.emissive = hex();
    else if (key == "spc") e.colors.specular = hex();
    else if (key == "pow") e.colors.power = std::stof(value);
    else if (key == "refl") { e.reflection = value; e.stage1.colorArg1 = 1; }
    else if (key == "always") e.always = true;
    else if (key == "c1") e.stage1.colorOp = num();
    else if (key == "ao") e.stage1.alphaOp = num();
    else if (key == "aa") e.stage1.alphaArg1 = num();
    else if (key == "tci") e.stage1.texCoordIndex = static_cast<int32_t>(hex());
    else ADD_FAILURE() << "unknown setting " << word;
  }
  return e;
}

// Looks at the link from the texture back to its material. The holder and the stage have to match
// in the same entry, since one texture can serve several materials.
bool HasUser(cTexture* t, cMaterial* m, int32_t stage) {
  for (const cTextureUser& u : t->GetUsers())
    if (u.holder == m && u.stage == stage) return true;
  return false;
}

TEST(BuiltinMaterialsTest, EveryMaterialHasTheFieldsOfItsRowAtEachWidth) {
  // 960 is the narrow case. 1024 and the unset width 0 both count as wide, so 0 must not be
  // treated as a small number.
  for (int width : {960, 1024, 0}) {
    SCOPED_TRACE("configured width " + std::to_string(width));
    // A new environment for each width, so materials made for one width cannot answer for the
    // next.
    ResourceEnv env;
    env.manager->CreateBuiltIns(width);
    const bool wide = width != 960;
    EXPECT_EQ(env.manager->GetMaterialCount(), static_cast<int32_t>(std::size(kRows)));
    int reflections = 0;
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.name);
      cMaterial* m = env.manager->FindMaterial(row.name);
      // Fatal, because everything below dereferences the material; the trace names the row that
      // was missing.
      ASSERT_NE(m, nullptr);
      const Expected e = Parse(row.settings);
      const bool reflects = !e.reflection.empty() && (e.always || wide);
      EXPECT_EQ(*m->GetRenderStates(), e.states);
      EXPECT_EQ(*m->GetColors(), e.colors);
      EXPECT_EQ(*m->GetStage(0), e.stage0);
      // On a narrow window the whole second stage has to stay at its defaults. Leaving out just
      // the texture, with the row's operations still set, would fail here.
      EXPECT_EQ(*m->GetStage(1), reflects ? e.stage1 : cTextureStage{});
      EXPECT_EQ(m->IsGui(), e.gui);
      EXPECT_EQ(m->IsTwoSided(), e.twoSided);
      // A built-in has no base texture of its own, and stages from 2 upwards are empty as well.
      // Stage 1 is the one place where a texture may appear, and only for a reflection.
      EXPECT_EQ(m->GetStageTexture(0), nullptr);
      for (int32_t s = 2; s < cMaterial::kStageCount; ++s) EXPECT_EQ(m->GetStageTexture(s), nullptr);
      cTexture* t = m->GetStageTexture(1);
      if (!reflects) {
        EXPECT_EQ(t, nullptr);
        continue;
      }
      ++reflections;
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(std::string(t->GetName().CStr()), e.reflection);
      // Looking the name up has to give the very same object. The eleven reflecting rows name just
      // two textures, so the materials share them and do not load copies.
      EXPECT_EQ(env.manager->FindTexture(e.reflection.c_str()), t);
      EXPECT_TRUE(HasUser(t, m, 1));
    }
    // Eleven rows have a "refl=" word, and two of these, the crystals, add "always". Counting them
    // guards against a parsing slip that would make the loop expect no reflections at all.
    EXPECT_EQ(reflections, wide ? 11 : 2);
  }
}

TEST(BuiltinMaterialsTest, SplashImagesDecodeAndAMissingOneIsLoggedAndLeftOut) {
  ResourceEnv env;
  // A 40 x 20 image of one colour; the second splash image is missing.
  const std::string jpeg = restest::EncodeJpeg(40, 20, 3, [](int, int, int c) { return c == 0 ? 200 : 40; });
  // The files must exist before CreateBuiltIns, which loads them while it runs.
  env.WriteWork("branding/splash1.jpg", jpeg);
  env.WriteWork("branding/splash3.jpg", jpeg);
  env.manager->CreateBuiltIns(1024);

  const std::vector<std::string> lines = env.log.Messages();
  // Gives the position of the first line equal to the whole message, or -1 if there is none.
  auto at = [&](const std::string& message) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == message) return static_cast<int>(i);
    return -1;
  };
  const int first = at("Loading brand logo 1."), second = at("Loading brand logo 2.");
  const int third = at("Loading brand logo 3."), done = at("Initialized.");
  // Only the first position needs a check against -1. Each later one must be greater than the one
  // before it, so a message that is absent fails the comparison by itself.
  ASSERT_GE(first, 0);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, done);
  EXPECT_EQ(done, static_cast<int>(lines.size()) - 1);
  bool missingNamed = false;
  // Searches strictly between the second and third messages, so the line found belongs to the
  // second load and not to another one.
  for (int i = second + 1; i < third; ++i)
    missingNamed = missingNamed || lines[i].find("splash2.jpg") != std::string::npos;
  EXPECT_TRUE(missingNamed) << "the failed load names the missing file";

  // A failed load leaves no texture under its name, and the gap does not renumber the next: the
  // third image is still brandlogo3.
  EXPECT_EQ(env.manager->FindTexture("brandlogo2"), nullptr);
  for (const char* name : {"brandlogo1", "brandlogo3"}) {
    SCOPED_TRACE(name);
    cTexture* logo = env.manager->FindTexture(name);
    ASSERT_NE(logo, nullptr);
    // The size of the image is kept apart from that of the texture, which is larger: the texel at
    // 100, 100 further down lies outside 40 x 20 and can still be read.
    EXPECT_EQ(logo->GetImageWidth(), 40);
    EXPECT_EQ(logo->GetImageHeight(), 20);
    // The image's colour inside, opaque white outside it (JPEG allows a few levels of error).
    const uint32_t inside = restest::TexelAt(logo, 10, 10);
    // Texels are packed with alpha in the top byte, then red, green and blue. The point 10, 10 is
    // well inside the image, away from the edge where it meets the white.
    EXPECT_NEAR(static_cast<int>((inside >> 16) & 0xFF), 200, 4);
    EXPECT_NEAR(static_cast<int>((inside >> 8) & 0xFF), 40, 4);
    EXPECT_NEAR(static_cast<int>(inside & 0xFF), 40, 4);
    EXPECT_EQ(inside >> 24, 0xFFu);
    EXPECT_EQ(restest::TexelAt(logo, 100, 100), 0xFFFFFFFFu);
  }
}

}  // namespace
