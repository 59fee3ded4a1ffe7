// JPEG images: decoding, the texture they fill, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/MemoryManager.h"
#include "render/JpegReader.h"
#include "render/cTexture.h"
#include "tests/render/ResourceTestSupport.h"

using restest::EncodeJpeg;
using restest::ResourceEnv;
using restest::TexelAt;

namespace {

// The tests encode small images in memory from a function of x, y and channel, then decode them
// through JpegFile::DecodeRGB or, from a file in the test environment, through cTexture::LoadJpeg.
// The good images are checked for size, texels and padding; the refused ones for a null result,
// the logged reason and the number of memory blocks in use before and after. JPEG is lossy, so
// colours are compared with a tolerance for each channel.
bool Near(uint32_t argb, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    // Signed ints, so that the difference may be negative; unsigned values would wrap to something
    // huge.
    const int a = (argb >> shift) & 0xFF;
    const int b = (expected >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

TEST(JpegReaderTest, SixFortyByFourEightyFillsAPaddedTexture) {
  ResourceEnv env;
  env.WriteWork("branding/photo.jpg", EncodeJpeg(640, 480, 3, [](int, int, int c) {
                  return c == 0 ? 200 : c == 1 ? 100 : 50;
                }));
  cTexture t;
  ASSERT_TRUE(t.LoadJpeg("branding\\photo.jpg"));  // the data spell paths with backslashes
  // Both sides are brought up to 1024: the height of 480 becomes 1024 too, not 512.
  EXPECT_EQ(t.GetWidth(), 1024);
  EXPECT_EQ(t.GetHeight(), 1024);
  EXPECT_EQ(t.GetImageWidth(), 640);
  EXPECT_EQ(t.GetImageHeight(), 480);
  EXPECT_EQ(t.GetKind(), cTexture::kKindMipmapped);
  // The last texel of the image and not its edge: (640 - 1) / 1024, so coordinates stay clear of
  // the padding.
  EXPECT_FLOAT_EQ(t.GetMaxU(), 639.0f / 1024.0f);
  EXPECT_FLOAT_EQ(t.GetMaxV(), 479.0f / 1024.0f);
  // 200, 100 and 50 are 0xC8, 0x64 and 0x32, and alpha is filled in as 0xFF because the image has
  // none.
  EXPECT_TRUE(Near(TexelAt(&t, 10, 10), 0xFFC86432u, 3)) << std::hex << TexelAt(&t, 10, 10);
  EXPECT_TRUE(Near(TexelAt(&t, 639, 479), 0xFFC86432u, 3));
  // The first column right of the image: the padding is opaque white.
  EXPECT_EQ(TexelAt(&t, 640, 10), 0xFFFFFFFFu);
  EXPECT_EQ(TexelAt(&t, 10, 480), 0xFFFFFFFFu);
  EXPECT_EQ(TexelAt(&t, 1023, 1023), 0xFFFFFFFFu);
}

TEST(JpegReaderTest, GreyscaleGivesEqualRedGreenAndBlue) {
  const std::string jpeg = EncodeJpeg(16, 8, 1, [](int x, int, int) { return x * 16; });
  int32_t w = 0;
  int32_t h = 0;
  // One component goes in, but three bytes per pixel come out. The last argument, the longest side
  // allowed, sets no limit when it is 0.
  uint8_t* rgb = JpegFile::DecodeRGB(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), w, h, 0);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  for (int i = 0; i < w * h; ++i) {
    EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 1]) << i;
    EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 2]) << i;
  }
  EXPECT_GT(rgb[15 * 3], rgb[0]);  // the ramp survives
  // Pixels from DecodeRGB go back through JpegFile::Free.
  JpegFile::Free(rgb);
}

TEST(JpegReaderTest, RefusalsFreeWhatTheyTookAndSaySo) {
  ResourceEnv env;
  const std::string good = EncodeJpeg(64, 16, 3, [](int x, int y, int c) { return (x * 4 + y + c * 50) & 0xFF; });
  std::string corrupt = good;
  corrupt[1] = 0x00;  // no start-of-image marker: the library's fatal error path
  struct Case {
    const char* what;
    std::string bytes;
    // One side over the limit is enough: the last case is 64 x 16 against 32.
    int32_t maxSide;
    const char* logged;
  };
  const Case cases[] = {
      {"damaged header", corrupt, 0, "JPEG Fatal Error"},
      {"not a JPEG at all", std::string(300, '\x42'), 0, "JPEG Fatal Error"},
      {"four components", EncodeJpeg(8, 8, 4, [](int, int, int c) { return c * 60; }), 0,
       "Unsupported number of components: 4"},
      {"wider than allowed", good, 32, "Image too large: 64 x 16"},
  };
  for (const Case& c : cases) {
    // The lists are shared by all cases, so they are emptied for the counts below to cover this
    // case alone.
    restest::FatalMessages().clear();
    restest::FatalCaptions().clear();
    // Start values other than 0 show that a refusal really clears both sizes.
    int32_t w = 7;
    int32_t h = 7;
    uint8_t* rgb = JpegFile::DecodeRGB(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                       w, h, c.maxSide);
    EXPECT_EQ(rgb, nullptr) << c.what;
    EXPECT_EQ(w, 0) << c.what;
    EXPECT_EQ(h, 0) << c.what;
    EXPECT_TRUE(env.LoggedContaining(c.logged)) << c.what;
    // The library's fatal errors also reach the message box, under the reader's own caption.
    if (std::string(c.logged) == "JPEG Fatal Error") {
      EXPECT_EQ(restest::FatalCaptions(), std::vector<std::string>{"JPEG Fatal Error"}) << c.what;
      ASSERT_EQ(restest::FatalMessages().size(), 1u) << c.what;
      EXPECT_FALSE(restest::FatalMessages()[0].empty()) << c.what;
      // The caption already names the error, so the text must not repeat it.
      EXPECT_EQ(restest::FatalMessages()[0].find("JPEG Fatal Error"), std::string::npos) << c.what;
    } else {
      EXPECT_TRUE(restest::FatalMessages().empty()) << c.what;
    }
    restest::NoLog quiet;
    const int32_t blocksBefore = MemoryBlocksUsed();
    // The same refusal once more, now to count blocks, with logging muted so that log text does
    // not disturb the figure. There is no result to free.
    JpegFile::DecodeRGB(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), w, h, c.maxSide);
    // The block count says something about these allocations only when the memory manager serves
    // them itself.
    if (!MemoryUsesSystemAllocator()) {
      EXPECT_EQ(MemoryBlocksUsed(), blocksBefore) << c.what;
    }
  }
}

TEST(JpegReaderTest, ErrorInTheMiddleOfTheScanFreesThePixels) {
  ResourceEnv env;
  std::string jpeg = EncodeJpeg(64, 64, 3, [](int x, int y, int c) { return (x * 7 + y * 3 + c * 40) & 0xFF; });
  // Cut the file after the frame header and the start of the scan, then append a start-of-image
  // marker: the decoder has its pixel block when it meets the marker it cannot accept.
  const size_t sos = jpeg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  // Keeps 40 bytes from the scan marker on, which takes in the scan header and some coded data, so
  // decoding is under way when the stray markers arrive. The rest of the file follows them, so the
  // input does not simply end early.
  std::string broken = jpeg.substr(0, sos + 40) + std::string("\xFF\xD8\xFF\xD8", 4) + jpeg.substr(sos + 40);
  restest::NoLog quiet;
  const int32_t blocksBefore = MemoryBlocksUsed();
  int32_t w = 0;
  int32_t h = 0;
  uint8_t* rgb = JpegFile::DecodeRGB(reinterpret_cast<const uint8_t*>(broken.data()), broken.size(), w, h, 0);
  // Rows decoded before the error are not handed out: the caller gets null, as with a damaged
  // header.
  EXPECT_EQ(rgb, nullptr);
  EXPECT_EQ(restest::FatalMessages().size(), 1u);
  if (!MemoryUsesSystemAllocator()) {
    EXPECT_EQ(MemoryBlocksUsed(), blocksBefore);
  }
}

TEST(JpegReaderTest, MissingFileIsLoggedAndLeavesTheTextureAlone) {
  ResourceEnv env;
  cTexture t;
  EXPECT_FALSE(t.LoadJpeg("branding\\splash9.jpg"));
  // The log shows the path as the caller wrote it, with its backslash.
  EXPECT_TRUE(env.Logged("JPEG :\nCan't open branding\\splash9.jpg\n"));
  EXPECT_EQ(t.GetWidth(), 0);
  EXPECT_EQ(t.GetDeviceTexture(), nullptr);
}

TEST(JpegReaderTest, LargeImagesKeepTheirOwnSize) {
  ResourceEnv env;
  env.WriteWork("wide.jpg", EncodeJpeg(1100, 8, 3, [](int, int, int) { return 0; }));
  cTexture t;
  ASSERT_TRUE(t.LoadJpeg("wide.jpg"));
  EXPECT_EQ(t.GetWidth(), 1100);  // no rounding to a power of two
  // The minimum of 1024 works on each side alone: a width of 1100 is above it and stays, a height
  // of 8 is raised.
  EXPECT_EQ(t.GetHeight(), 1024);
}

}  // namespace
