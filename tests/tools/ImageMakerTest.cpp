// The image maker's textures and JPEG images, read back through cTexture.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "render/cTexture.h"
#include "tests/tools/DataBuild.h"

namespace {

using datatest::BuiltDataEnv;
using restest::TexelAt;

struct Declared {
  std::string output;
  int width = 0, height = 0, textureWidth = 0, textureHeight = 0;
};

Declared ReadDeclared(const datatest::Description& description) {
  auto keys = datatest::Keys(description.lines);
  Declared d;
  d.output = keys["output"];
  std::istringstream(keys["size"]) >> d.width >> d.height;
  d.textureWidth = d.width, d.textureHeight = d.height;
  if (keys.count("texture")) std::istringstream(keys["texture"]) >> d.textureWidth >> d.textureHeight;
  return d;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(ImageMakerTest, EveryImageDecodesToItsDeclaredSize) {
  BuiltDataEnv env;
  int textures = 0, jpegs = 0;
  for (const datatest::Description& desc : datatest::Expanded("images")) {
    const Declared d = ReadDeclared(desc);
    SCOPED_TRACE(d.output);
    cTexture t;
    if (EndsWith(d.output, ".ztx")) {
      // "Data/Textures/<name>.ztx" is loaded by the name between.
      const std::string name = d.output.substr(14, d.output.size() - 18);
      ASSERT_TRUE(t.LoadFile(name.c_str(), cTexture::kKindNormal, false));
      EXPECT_EQ(t.GetDescription()->width, d.textureWidth);
      EXPECT_EQ(t.GetDescription()->height, d.textureHeight);
      ++textures;
    } else {
      ASSERT_TRUE(EndsWith(d.output, ".jpg"));
      ASSERT_TRUE(t.LoadJpeg(d.output.c_str()));
      ++jpegs;
    }
    EXPECT_EQ(t.GetImageWidth(), d.width);
    EXPECT_EQ(t.GetImageHeight(), d.height);
  }
  EXPECT_GE(textures, 4);
  EXPECT_GE(jpegs, 3);
}

TEST(ImageMakerTest, TheStartUpImagesAreWhereTheEngineLooks) {
  BuiltDataEnv env;
  for (const char* name : {"gui/gizmos/cursor_v1_a", "gui/gizmos/cursor_v1_b", "glass_reflection_01",
                           "glass_reflection_02"}) {
    cTexture t;
    EXPECT_TRUE(t.LoadFile(name, cTexture::kKindMipmapped, false)) << name;
  }
  for (const char* path : {"branding\\splash1.jpg", "branding\\splash2.jpg", "branding\\splash3.jpg"}) {
    cTexture t;
    ASSERT_TRUE(t.LoadJpeg(path)) << path;
    EXPECT_EQ(t.GetImageWidth(), 1600);
    EXPECT_EQ(t.GetImageHeight(), 1200);
  }
  // The cursor: clear around the arrow, opaque on its body just below the tip.
  cTexture cursor;
  ASSERT_TRUE(cursor.LoadFile("gui/gizmos/cursor_v1_a", cTexture::kKindNormal, false));
  EXPECT_EQ(TexelAt(&cursor, 0, 0) >> 24, 0u);
  EXPECT_EQ(TexelAt(&cursor, 31, 0) >> 24, 0u);
  EXPECT_EQ(TexelAt(&cursor, 7, 18) >> 24, 0xFFu);
}

// Small descriptions drawn into their own folder: byte order, texture padding, blending.
TEST(ImageMakerTest, DrawsDescriptionsInTheTextureLayout) {
  BuiltDataEnv env;
  datatest::TempFolder src;
  std::ofstream(src.Path() / "pad.txt") << "output Data/Textures/pad.ztx\nsize 3 2\ntexture 4 4\n"
                                           "fill FF2040C0\n"
                                           "# half-transparent red over the left column\n"
                                           "vgradient 0 0 1 2 80FF0000 80FF0000\n";
  ASSERT_TRUE(datatest::Run(datatest::Tool("imagemaker") + " --out " + datatest::Quote(std::filesystem::current_path().string()) +
                            " " + datatest::Quote((src.Path() / "pad.txt").string())));
  cTexture t;
  ASSERT_TRUE(t.LoadFile("pad", cTexture::kKindNormal, false));
  EXPECT_EQ(t.GetImageWidth(), 3);
  EXPECT_EQ(t.GetDescription()->width, 4);
  EXPECT_EQ(TexelAt(&t, 2, 1), 0xFF2040C0u);
  EXPECT_EQ(TexelAt(&t, 3, 0), 0x00FFFFFFu);  // outside the image: transparent white
  EXPECT_EQ(TexelAt(&t, 0, 3), 0x00FFFFFFu);
  const uint32_t mixed = TexelAt(&t, 0, 0);
  EXPECT_EQ(mixed >> 24, 0xFFu);
  EXPECT_NEAR(int((mixed >> 16) & 0xFF), (0xFF + 0x20) / 2, 2);
  EXPECT_NEAR(int(mixed & 0xFF), 0xC0 / 2, 2);
}

// A family of two images from one description, drawn in units of two pixels: rounded boxes with a
// shade and a hole wiped out of them, outlines with clear insides, lines with round ends and
// ellipses, each where the row and the scale put it.
TEST(ImageMakerTest, DrawsEachRowOfAFamilyWithItsShapesAtTheirScale) {
  BuiltDataEnv env;
  datatest::TempFolder src;
  std::ofstream(src.Path() / "family.txt") << "row red FFFF0000 2\n"
                                              "row blue FF0000FF 1\n"
                                              "output Data/Textures/fam_$1.ztx\n"
                                              "size 64 32\n"
                                              "scale $3\n"
                                              "rect 1 1 9 9 2 $2 FF000000\n"
                                              "erase on\ndisc 5 7 1 FFFFFFFF\nerase off\n"
                                              "frame 12 1 20 9 1 1 FFFFFFFF\n"
                                              "line 1 12 15 12 2 FF00FF00\n"
                                              "ellipse 24 4 4 2 FFFFFF00\n";
  ASSERT_TRUE(datatest::Run(datatest::Tool("imagemaker") + " --out " + datatest::Quote(std::filesystem::current_path().string()) +
                            " " + datatest::Quote((src.Path() / "family.txt").string())));
  cTexture red, blue;
  ASSERT_TRUE(red.LoadFile("fam_red", cTexture::kKindNormal, false));
  ASSERT_TRUE(blue.LoadFile("fam_blue", cTexture::kKindNormal, false));
  // Scale 2: the box spans pixels 2-18, shaded from red at the top to black at the bottom.
  EXPECT_GT(TexelAt(&red, 10, 3) >> 16 & 0xFF, 0xD0u);
  EXPECT_LT(TexelAt(&red, 10, 17) >> 16 & 0xFF, 0x20u);
  EXPECT_EQ(TexelAt(&red, 10, 10) >> 24, 0xFFu);
  EXPECT_EQ(TexelAt(&red, 2, 2) >> 24, 0x00u);  // the rounded corner
  EXPECT_EQ(TexelAt(&red, 10, 14) >> 24, 0x00u);  // the erased hole
  EXPECT_EQ(TexelAt(&red, 20, 10) >> 24, 0x00u);
  // The outline: its edge drawn, its inside clear.
  EXPECT_EQ(TexelAt(&red, 24, 2), 0xFFFFFFFFu);
  EXPECT_EQ(TexelAt(&red, 32, 10) >> 24, 0x00u);
  // The line along y = 24 from x 2 to 30, its round end reaching 1 unit past the end point.
  EXPECT_EQ(TexelAt(&red, 16, 24), 0xFF00FF00u);
  EXPECT_GT(TexelAt(&red, 31, 24) >> 24, 0x80u);
  EXPECT_EQ(TexelAt(&red, 34, 24) >> 24, 0x00u);
  EXPECT_EQ(TexelAt(&red, 16, 28) >> 24, 0x00u);
  // The ellipse: 8 wide and 4 high around (48, 8).
  EXPECT_EQ(TexelAt(&red, 54, 8), 0xFFFFFF00u);
  EXPECT_EQ(TexelAt(&red, 48, 13) >> 24, 0x00u);
  // Scale 1 and the second row's colour: the box spans pixels 1-9.
  EXPECT_GT(TexelAt(&blue, 5, 2) & 0xFF, 0xB0u);
  EXPECT_EQ(TexelAt(&blue, 5, 2) >> 16 & 0xFF, 0x00u);
  EXPECT_EQ(TexelAt(&blue, 14, 5) >> 24, 0x00u);
}

TEST(ImageMakerTest, RefusesFaultyDescriptions) {
  datatest::TempFolder dir;
  const std::string cases[] = {
      "size 4 4\nfill FF000000\n",                                  // no output
      "output a.ztx\nfill FF000000\n",                              // no size
      "output a.ztx\nsize 4 4\ntexture 2 2\n",                      // texture smaller than the image
      "output a.png\nsize 4 4\n",                                   // unknown kind of file
      "output a.ztx\nsize 4 4\nfill red\n",                         // bad colour
      "output a.ztx\nsize 4 4\nsparkle 1 2\n",                      // unknown command
      "output a.ztx\nsize 4 4\ntext nofont 0 0 8 8 0 FFFFFFFF left \"x\"\n",  // missing font
      "row a\noutput a.ztx\nsize 4 4\nfill $2\n",                       // a value the row lacks
      "row\noutput a.ztx\nsize 4 4\n",                                  // a row without values
      "output a.ztx\nsize 4 4\nscale 0\n",                              // no scale
      "output a.ztx\nsize 4 4\nrect 0 0 2 2 1\n",                       // no colour
  };
  for (const std::string& text : cases) {
    std::ofstream(dir.Path() / "d.txt", std::ios::trunc) << text;
    const std::string command = datatest::Tool("imagemaker") + " --out " + datatest::Quote(dir.Path().string()) + " " +
                                datatest::Quote((dir.Path() / "d.txt").string()) + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << text;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.ztx")) << text;
  }
}

}  // namespace
