// Textures: texture files, channel maps, copies and the device texture's life.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/cTexture.h"
#include "tests/render/ResourceTestSupport.h"

using restest::ResourceEnv;
using restest::TexelAt;

namespace {

// Drives cTexture from file or Create call to device texture and back. A ResourceEnv supplies the
// files, the device with its size limit and the captured log, and it is declared before the
// textures so that they are destroyed first. Pixels live in two places: the device copy, reached
// between Lock and Unlock, and four float channel maps. ReadChannels fills the maps from the
// device copy, while WriteChannels and UpdateFromChannels push them back. Create alone makes no
// device texture; PrepareForRendering does.
TEST(cTextureTest, FourByTwoFileReadsExactlyItsThirtyTwoTexelBytes) {
  ResourceEnv env;
  env.WriteData("Textures/small.ztx", restest::ReadFixture("render/tex4x2.ztx"));
  cTexture t;
  ASSERT_TRUE(t.LoadFile("small", cTexture::kKindNormal, true));
  EXPECT_EQ(t.GetWidth(), 4);
  EXPECT_EQ(t.GetHeight(), 2);
  EXPECT_EQ(t.GetImageWidth(), 3);
  EXPECT_EQ(t.GetImageHeight(), 2);
  ASSERT_NE(t.GetDeviceTexture(), nullptr);
  for (int i = 0; i < 8; ++i) {
    // Each colour byte has its own offset, so a swapped channel or texel shows up. Texel 5 sits at
    // (1, 1) and must read 0xFA251505: alpha 250, red 37, green 21, blue 5.
    const uint32_t expected = (uint32_t(255 - i) << 24) | (uint32_t(32 + i) << 16) | (uint32_t(16 + i) << 8) | i;
    EXPECT_EQ(TexelAt(&t, i % 4, i / 4), expected) << "texel " << i;
  }
  // The channel maps were read from the device copy: alpha of texel 7 is 248 / 256.
  EXPECT_FLOAT_EQ(t.GetChannels()[0][7], 248 / 256.0f);
  // The largest u comes from the last image column, not from the image width: (3 - 1) / 4 = 0.5.
  EXPECT_FLOAT_EQ(t.GetMaxU(), 2 / 4.0f);
}

TEST(cTextureTest, DamagedHeadersLeaveTheEmptyTextureAndALogLine) {
  // Eight texels are the 32 bytes a 4 x 2 texture needs. Cutting them to 31 leaves the last texel
  // one byte short, while the cases with a negative or zero size must fail on the header alone.
  const std::string eight = restest::Texels(8, [](int) { return 0xFF00FF00u; });
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The first case passes its length of 6 explicitly because the literal contains zero bytes. In
  // the overflow case 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits, so a wrapped byte
  // count would look small enough to load.
  const Case cases[] = {
      {"shorter than a header", std::string("\x04\x00\x00\x00\x02\x00", 6)},
      {"empty", std::string()},
      {"texels cut short", restest::ZtxBytes(4, 2, 4, 2, eight.substr(0, 31))},
      {"negative width", restest::ZtxBytes(-4, 2, 4, 2, eight)},
      {"zero height", restest::ZtxBytes(4, 0, 4, 0, eight)},
      {"wider than the device", restest::ZtxBytes(8192, 1, 1, 1, eight)},
      {"size overflowing 32 bits", restest::ZtxBytes(0x10000, 0x10000, 1, 1, eight)},
      {"image larger than texture", restest::ZtxBytes(4, 2, 5, 2, eight)},
      {"negative image", restest::ZtxBytes(4, 2, -1, 2, eight)},
  };
  for (const Case& c : cases) {
    // A new environment for each case keeps an earlier case's log line from satisfying the check
    // below. The limit of 4096 is what makes a width of 8192 too wide.
    ResourceEnv env(4096);
    env.WriteData("Textures/bad.ztx", c.bytes);
    cTexture t;
    EXPECT_FALSE(t.LoadFile("bad", cTexture::kKindMipmapped, true)) << c.what;
    // The load asked for the mipmapped kind, so finding the temporary kind here shows that a
    // failed load does not leave the requested settings behind.
    EXPECT_EQ(t.GetKind(), cTexture::kKindTemporary) << c.what;
    EXPECT_EQ(t.GetWidth(), 0) << c.what;
    EXPECT_EQ(t.GetDeviceTexture(), nullptr) << c.what;
    EXPECT_FALSE(t.HasChannelData()) << c.what;
    EXPECT_TRUE(env.Logged("Cannot load texture 'bad'. The texture file is damaged.")) << c.what;
  }
}

TEST(cTextureTest, MissingFileAnswersFalseSilently) {
  ResourceEnv env;
  cTexture t;
  EXPECT_FALSE(t.LoadFile("nothing", cTexture::kKindMipmapped, false));
  EXPECT_EQ(t.GetDeviceTexture(), nullptr);
  EXPECT_TRUE(env.log.Messages().empty());
}

TEST(cTextureTest, MissingFileIsReportedOnceWhenMissingFilesAreLogged) {
  ResourceEnv env;
  env.WriteData("Textures/small.ztx", restest::ReadFixture("render/tex4x2.ztx"));
  setenv("QUILLAVEN_LOG_MISSING", "1", 1);
  // Both rounds use new texture objects, so the rule of one report per file cannot depend on state
  // kept in a texture.
  for (int i = 0; i < 2; ++i) {
    cTexture missing, present;
    EXPECT_FALSE(missing.LoadFile("props/nothing", cTexture::kKindMipmapped, false));
    EXPECT_TRUE(present.LoadFile("small", cTexture::kKindNormal, false));
  }
  // The environment belongs to the whole process, so later tests would also log missing files if
  // this stayed set. The checks above are EXPECTs, which do not leave the test early, so this line
  // is reached even when they fail.
  unsetenv("QUILLAVEN_LOG_MISSING");
  // Comparing the whole list also proves that the file that exists added no line.
  EXPECT_EQ(env.log.Messages(), std::vector<std::string>{"Data file 'Data/Textures/props/nothing.ztx' not found."});
}

TEST(cTextureTest, EveryByteSurvivesReadingAndWritingTheChannels) {
  ResourceEnv env;
  // 64 texels x 4 bytes = every value 0..255 exactly once.
  env.WriteData("Textures/ramp.ztx",
                restest::ZtxBytes(8, 8, 8, 8, restest::Texels(64, [](int i) {
                  // Texel i holds the bytes 4i to 4i + 3; the last one, i = 63, holds 252 to 255.
                  const uint32_t b = uint32_t(i) * 4;
                  return ((b + 3) << 24) | ((b + 2) << 16) | ((b + 1) << 8) | b;
                })));
  cTexture t;
  ASSERT_TRUE(t.LoadFile("ramp", cTexture::kKindNormal, true));
  cTextureSurface* before = t.Lock(true);
  ASSERT_NE(before, nullptr);
  // The bytes are copied out before Unlock ends access to them. Taking 256 bytes in one run relies
  // on rows of 8 x 4 bytes without padding.
  std::vector<uint8_t> original(before->bits, before->bits + 64 * 4);
  t.Unlock();
  t.ReadChannels();
  // Wipe the device copy so that only the channel maps can bring the bytes back.
  cTextureSurface* s = t.Lock(false);
  std::memset(s->bits, 0x5A, 64 * 4);
  t.Unlock();
  t.WriteChannels();
  cTextureSurface* after = t.Lock(true);
  // The match can be exact because a byte divided by 256 is held in a float without rounding, and
  // multiplying by 256 restores it.
  EXPECT_EQ(std::vector<uint8_t>(after->bits, after->bits + 64 * 4), original);
  t.Unlock();
}

TEST(cTextureTest, TemporaryKindKeepsTheFileInItsChannelMapsOnly) {
  ResourceEnv env;
  env.WriteData("Textures/small.ztx", restest::ReadFixture("render/tex4x2.ztx"));
  cTexture t;
  ASSERT_TRUE(t.LoadFile("small", cTexture::kKindTemporary, true));
  EXPECT_EQ(t.GetDeviceTexture(), nullptr);
  float* const* maps = t.GetChannels();
  // Bytes are divided by 256, not 255, so even a byte of 255 stays just below 1.0.
  EXPECT_FLOAT_EQ(maps[0][1], 254 / 256.0f);  // alpha
  EXPECT_FLOAT_EQ(maps[1][1], 33 / 256.0f);   // red
  EXPECT_FLOAT_EQ(maps[2][1], 17 / 256.0f);   // green
  EXPECT_FLOAT_EQ(maps[3][1], 1 / 256.0f);    // blue
  EXPECT_FALSE(t.PrepareForRendering());
  EXPECT_TRUE(env.Logged("Texture small: Warning! Temporary textures cannot be prepared for rendering."));
}

TEST(cTextureTest, ClearChannelsByNameAndColour) {
  ResourceEnv env;
  cTexture t;
  ASSERT_TRUE(t.Create(cTexture::kFormatArgb32, "c", 2, 2, cTexture::kKindNormal, false));
  cTextureSurface* s = t.Lock(false);
  // Texel 1 gets the bytes 0x34 to 0x37, the last of which is its alpha.
  for (int i = 0; i < 16; ++i) s->bits[i] = static_cast<uint8_t>(0x30 + i);
  t.Unlock();

  t.ClearChannel(cTexture::kChannelAll, 0.5f);  // creates and reads the maps first
  EXPECT_TRUE(env.Logged("No Channel Data. Channel data created. "));
  // Besides writing 0.5 x 256 = 0x80 into the colours, this call leaves the changed flag cleared.
  t.UpdateFromChannels();
  EXPECT_EQ(TexelAt(&t, 1, 0), 0x37808080u);  // texel 1's alpha byte 0x37 kept
  EXPECT_FALSE(t.ChannelsChanged());

  t.ClearChannel(cTexture::kChannelColor, 1.0f);
  t.ClearChannel(cTexture::kChannelAlpha, 0.25f);
  t.WriteChannels();
  EXPECT_EQ(TexelAt(&t, 0, 1), 0x40FFFFFFu);  // 1.0 x 256 is limited to 255

  // Unlike clearing "all" channels above, this sets alpha too, each map taking its own byte of the
  // colour.
  t.ClearColor(0x80402010u);
  t.WriteChannels();
  EXPECT_EQ(TexelAt(&t, 1, 1), 0x80402010u);

  cTexture a8;
  ASSERT_TRUE(a8.Create(cTexture::kFormatA8, "alpha", 2, 2, cTexture::kKindNormal, true));
  a8.ClearChannel(cTexture::kChannelBlue, 0.5f);  // an "a8" texture has channel 0 only
  a8.WriteChannels();
  cTextureSurface* as = a8.Lock(true);
  EXPECT_EQ(as->bits[3], 128);
  a8.Unlock();
}

TEST(cTextureTest, CopiesBetweenChannelsAndSizes) {
  ResourceEnv env;
  cTexture big;
  cTexture small;
  ASSERT_TRUE(big.Create(cTexture::kFormatArgb32, "big", 4, 4, cTexture::kKindTemporary, true));
  ASSERT_TRUE(small.Create(cTexture::kFormatArgb32, "small", 2, 2, cTexture::kKindTemporary, true));
  for (int i = 0; i < 4; ++i) {
    // Every map and texel gets a different value, for example 0.23 for red at texel 3, and none
    // equals the 0.9 that fills the destination.
    for (int c = 0; c < 4; ++c) small.GetChannels()[c][i] = 0.1f * (c + 1) + 0.01f * i;
  }
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 4; ++c) big.GetChannels()[c][i] = 0.9f;

  // Off: the sizes differ, nothing changes.
  big.CopyFrom(&small, cTexture::kChannelAll, cTexture::kChannelAll, cTexture::kResampleOff);
  EXPECT_TRUE(env.Logged("Copy from 'small' failed! Resampling needed."));
  EXPECT_FLOAT_EQ(big.GetChannels()[1][0], 0.9f);
  EXPECT_FALSE(big.ChannelsChanged());

  // Point: destination (x, y) reads source (x / 2, y / 2).
  big.CopyFrom(&small, cTexture::kChannelRed, cTexture::kChannelGreen, cTexture::kResamplePoint);
  EXPECT_FLOAT_EQ(big.GetChannels()[2][0], small.GetChannels()[1][0]);
  // Index 3 of the 4 x 4 map is (3, 0), which reads (1, 0), index 1 of the 2 x 2 map. Index 15 is
  // (3, 3) and reads (1, 1), index 3.
  EXPECT_FLOAT_EQ(big.GetChannels()[2][3], small.GetChannels()[1][1]);
  EXPECT_FLOAT_EQ(big.GetChannels()[2][15], small.GetChannels()[1][3]);
  EXPECT_FLOAT_EQ(big.GetChannels()[1][0], 0.9f);
  EXPECT_TRUE(big.ChannelsChanged());

  // Colour into one channel is the mean of red, green and blue; "all" also weighs by alpha.
  cTexture same;
  ASSERT_TRUE(same.Create(cTexture::kFormatArgb32, "same", 2, 2, cTexture::kKindTemporary, true));
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) same.GetChannels()[c][i] = 0.5f;
  same.CopyFrom(&small, cTexture::kChannelColor, cTexture::kChannelBlue, cTexture::kResampleOff);
  EXPECT_NEAR(same.GetChannels()[3][0], (0.2f + 0.3f + 0.4f) / 3, 1e-6);
  same.CopyFrom(&small, cTexture::kChannelAll, cTexture::kChannelRed, cTexture::kResampleOff);
  // The weight of 0.5 is the destination's own alpha; the source's alpha at this texel is 0.1 and
  // would give 0.03 instead of 0.15.
  EXPECT_NEAR(same.GetChannels()[1][0], (0.2f + 0.3f + 0.4f) / 3 * 0.5f, 1e-6);

  // An "a8" source's alpha fills all four channel maps of the destination.
  cTexture a8;
  ASSERT_TRUE(a8.Create(cTexture::kFormatA8, "a8", 2, 2, cTexture::kKindTemporary, true));
  for (int i = 0; i < 4; ++i) a8.GetChannels()[0][i] = 0.125f * (i + 1);
  // The source channel is named red, yet the values come from map 0, the one filled above. Texel 2
  // holds 0.125 x 3 = 0.375.
  same.CopyFrom(&a8, cTexture::kChannelRed, cTexture::kChannelAll, cTexture::kResampleOff);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(same.GetChannels()[c][2], 0.375f) << "map " << c;
}

TEST(cTextureTest, CreateOverAnExistingDeviceTextureReleasesItFirst) {
  ResourceEnv env;
  cTexture t;
  ASSERT_TRUE(t.Create(cTexture::kFormatArgb32, "t", 8, 8, cTexture::kKindNormal, false));
  ASSERT_TRUE(t.PrepareForRendering());
  platform::Texture* first = t.GetDeviceTexture();
  // Without this extra reference the second Create could destroy the object. It is also the one
  // reference the log reports as remaining, and the Release below must bring the count to 0.
  first->AddRef();  // keep it observable
  ASSERT_TRUE(t.Create(cTexture::kFormatArgb32, "t", 16, 16, cTexture::kKindNormal, false));
  EXPECT_TRUE(env.Logged("Texture already exists. Overwriting."));
  EXPECT_TRUE(env.Logged("References remained: 1"));
  EXPECT_EQ(t.GetDeviceTexture(), nullptr);
  EXPECT_EQ(first->Release(), 0u);
  ASSERT_TRUE(t.PrepareForRendering());
  EXPECT_EQ(t.GetDeviceTexture()->GetWidth(), 16);
}

TEST(cTextureTest, SizesOutsideTheDeviceLimitAreRefused) {
  ResourceEnv env(256);
  cTexture t;
  for (int size : {0, -1, 257}) {
    EXPECT_FALSE(t.Create(cTexture::kFormatArgb32, "t", size, 4, cTexture::kKindNormal, true)) << size;
    EXPECT_FALSE(t.HasChannelData());
  }
  // The limit itself is allowed: 256 passes where 257 was refused. The same object is used
  // throughout, so refused calls leave it usable.
  EXPECT_TRUE(t.Create(cTexture::kFormatArgb32, "t", 256, 4, cTexture::kKindNormal, true));
}

TEST(cTextureTest, KindsChooseTheDeviceTexture) {
  ResourceEnv env;
  struct Case {
    int kind;
    uint32_t usage;
    platform::Pool pool;
  };
  const Case cases[] = {
      {cTexture::kKindNormal, platform::kUsageNone, platform::kPoolManaged},
      {cTexture::kKindMipmapped, platform::kUsageAutoGenMipmap, platform::kPoolManaged},
      {cTexture::kKindDynamic, platform::kUsageDynamic, platform::kPoolDefault},
      {cTexture::kKindRenderTarget, platform::kUsageRenderTarget, platform::kPoolDefault},
      {cTexture::kKindSystemMemory, platform::kUsageNone, platform::kPoolSystemMem},
  };
  for (const Case& c : cases) {
    cTexture t;
    ASSERT_TRUE(t.Create(cTexture::kFormatArgb32, "k", 4, 4, c.kind, false));
    // This must be an ASSERT, because the next lines dereference the device texture.
    ASSERT_TRUE(t.PrepareForRendering()) << c.kind;
    EXPECT_EQ(t.GetDeviceTexture()->GetUsage(), c.usage) << c.kind;
    EXPECT_EQ(t.GetDeviceTexture()->GetPool(), c.pool) << c.kind;
    // A lost device takes only the default-pool textures; they come back on restore.
    t.ReleaseDeviceTexture();
    EXPECT_EQ(t.GetDeviceTexture(), nullptr);
  }
  cTexture rt;
  ASSERT_TRUE(rt.Create(cTexture::kFormatArgb32, "rt", 4, 4, cTexture::kKindRenderTarget, true));
  EXPECT_EQ(rt.Lock(false), nullptr);  // render targets have no CPU copy
  rt.WriteChannels();                  // and so nothing to write into: no crash
}

TEST(cTextureTest, NoDeviceMeansNoDeviceTexture) {
  ResourceEnv env;
  cTexture::SetDevice(nullptr, 0);
  cTexture t;
  // Create succeeds although the limit was set to 0, so that value does not refuse sizes when
  // there is no device.
  ASSERT_TRUE(t.Create(cTexture::kFormatArgb32, "t", 4, 4, cTexture::kKindNormal, true));
  EXPECT_FALSE(t.PrepareForRendering());
  EXPECT_TRUE(env.Logged("Texture cannot be prepared for rendering."));
  EXPECT_EQ(t.Lock(false), nullptr);
  // The channel maps are ordinary memory, so clearing them and asking for an update must simply
  // return without a device.
  t.ClearChannel(cTexture::kChannelAll, 0.5f);
  t.UpdateFromChannels();
  // SetDevice is static and its setting outlives this texture, so the environment's device is put
  // back before the test ends.
  cTexture::SetDevice(env.device, 4096);
}

}  // namespace
