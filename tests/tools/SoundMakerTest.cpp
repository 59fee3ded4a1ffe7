// The sound maker's Ogg Vorbis files, decoded by the sound manager's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cOggReader.h"
#include "tests/tools/DataBuild.h"

namespace {

// What one pass through a file yields. totalFrames is the length the reader states, framesRead the
// number of frames it really delivered; the tests compare both with the description.
struct Decoded {
  int32_t channels = 0, rate = 0;
  int64_t totalFrames = 0, framesRead = 0;
  int peak = 0;
};

Decoded Decode(const std::string& path) {
  Decoded d;
  cOggReader reader;
  // All fields stay 0, so a file that can't be opened fails the callers' checks on channels and
  // length instead of stopping the test.
  if (!reader.Open(path.c_str())) return d;
  d.channels = reader.GetChannels();
  d.rate = reader.GetRate();
  d.totalFrames = reader.GetTotalFrames();
  // Room for 4096 frames of two channels; a frame holds one sample for each channel.
  std::vector<int16_t> pcm(4096 * 2);
  for (int32_t n; (n = reader.ReadFrames(pcm.data(), 4096, d.channels)) > 0;) {
    d.framesRead += n;
    // Widened to int before std::abs, so that -32768 gives 32768, which 16 bits can't hold.
    for (int32_t i = 0; i < n * d.channels; ++i) d.peak = std::max(d.peak, std::abs(int(pcm[i])));
  }
  return d;
}

TEST(SoundMakerTest, EverySoundDecodesToItsDeclaredLengthAndChannels) {
  const auto& run = datatest::BuiltRun();
  int sounds = 0;
  for (const datatest::Description& desc : datatest::Expanded("sounds")) {
    auto keys = datatest::Keys(desc.lines);
    SCOPED_TRACE(keys["output"]);
    const Decoded d = Decode((run / keys["output"]).string());
    EXPECT_EQ(d.channels, std::atoi(keys["channels"].c_str()));
    EXPECT_EQ(d.rate, 44100);
    // The length is in seconds: 1.5 gives 66150 frames. Rounding keeps a product that lands just
    // below a whole number from losing a frame.
    const int64_t declared = std::llround(std::atof(keys["length"].c_str()) * 44100);
    EXPECT_EQ(d.totalFrames, declared);
    EXPECT_EQ(d.framesRead, declared);
    // Audible, and not clipped.
    EXPECT_GT(d.peak, 3000);
    // 16-bit samples reach 32767 at most, so a peak this close to it counts as clipped.
    EXPECT_LT(d.peak, 32700);
    ++sounds;
  }
  // Keeps the test from passing on an empty or nearly empty list of descriptions.
  EXPECT_GE(sounds, 5);
}

TEST(SoundMakerTest, TheMenuSoundsAreWhereTheGamePlaysThem) {
  const auto& run = datatest::BuiltRun();
  struct Case {
    const char* name;
    int channels;
  };
  const Case cases[] = {{"sfx/menu_mouseover", 1}, {"sfx/menu_click", 1}, {"sfx/menu_disabled", 1},
                        {"sfx/menu_panel", 1},     {"music/menu", 2}};
  // A missing file decodes to 0 channels, so the channel check also shows that the file exists.
  for (const Case& c : cases) {
    const Decoded d = Decode((run / ("Data/Audio/" + std::string(c.name) + ".ogg")).string());
    EXPECT_EQ(d.channels, c.channels) << c.name;
    EXPECT_GT(d.totalFrames, 0) << c.name;
  }
  // The music loops through the stereo music buffer's refills: longer than one buffer.
  EXPECT_GT(Decode((run / "Data/Audio/music/menu.ogg").string()).totalFrames, 262144);
}

TEST(SoundMakerTest, EverySoundTheDuelNamesHasItsChannels) {
  const auto& run = datatest::BuiltRun();
  std::ifstream in(std::string(QV_FIXTURES) + "/tools/data_names.txt");
  int sounds = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    std::string kind, name;
    // Skips blank lines and entries of other kinds, which the same list may hold.
    if (!(ls >> kind >> name) || (kind != "mono" && kind != "stereo")) continue;
    const Decoded d = Decode((run / ("Data/Audio/" + name + ".ogg")).string());
    EXPECT_EQ(d.channels, kind == "mono" ? 1 : 2) << name;
    EXPECT_GT(d.framesRead, 0) << name;
    ++sounds;
  }
  // A names file that can't be opened gives no lines and would otherwise pass unnoticed.
  EXPECT_GE(sounds, 60);
}

// Zero crossings of the first channel from a rising side to a falling one: a tone's frequency
// times its length.
int RisingCrossings(const std::string& path) {
  cOggReader reader;
  // -1 sets a file that can't be opened apart from a silent one, which has 0 crossings.
  if (!reader.Open(path.c_str())) return -1;
  std::vector<int16_t> pcm(4096 * 2);
  // last is kept from block to block, so a crossing at a block's edge is counted. Starting at 0,
  // it doesn't count a tone's first rise from silence.
  int crossings = 0, last = 0;
  for (int32_t n; (n = reader.ReadFrames(pcm.data(), 4096, reader.GetChannels())) > 0;) {
    for (int32_t i = 0; i < n; ++i) {
      // Channels are interleaved, so stepping by their number picks the first channel's sample of
      // each frame.
      const int v = pcm[size_t(i * reader.GetChannels())];
      if (last < 0 && v >= 0) ++crossings;
      last = v;
    }
  }
  return crossings;
}

// One description as a family of voices: each row its own file, its tones raised by its pitch.
TEST(SoundMakerTest, MakesOneSoundPerRowAtTheRowsPitch) {
  datatest::TempFolder dir;
  // The unnamed stream closes at the end of this statement, so the text is on disk before the tool
  // runs. $1 and $2 stand for a row's values: "low" and 1, then "high" and 2.
  std::ofstream(dir.Path() / "voice.txt") << "row low 1\nrow high 2\n"
                                             "output Data/Audio/sfx/v_$1.ogg\n"
                                             "channels 1\nlength 1\npitch $2\n"
                                             "voice sine 0 1 200 200 0.8 0 0 0 0\n";
  ASSERT_TRUE(datatest::Run(datatest::Tool("soundmaker") + " --out " + datatest::Quote(dir.Path().string()) + " " +
                            datatest::Quote((dir.Path() / "voice.txt").string())));
  EXPECT_NEAR(RisingCrossings((dir.Path() / "Data/Audio/sfx/v_low.ogg").string()), 200, 3);
  // Pitch 2 doubles the 200 Hz tone, and one second of it gives about 400 crossings. The margin of
  // 3 allows for the tone's ends.
  EXPECT_NEAR(RisingCrossings((dir.Path() / "Data/Audio/sfx/v_high.ogg").string()), 400, 3);
}

TEST(SoundMakerTest, RefusesFaultyDescriptions) {
  datatest::TempFolder dir;
  // Each text is run on its own, and the tool must refuse it.
  const std::string cases[] = {
      "channels 1\nlength 1\n",                                        // no output
      "output a.ogg\nchannels 1\n",                                    // no length
      "output a.ogg\nchannels 3\nlength 1\n",                          // channels
      "output a.ogg\nlength 1\nvoice hum 0 1 440 440 1 0 0 0 0\n",     // unknown wave
      "output a.ogg\nlength 1\nvoice sine 0 1 440 440 1 0 0 0\n",      // missing field
      "output a.ogg\nlength 1\nnote sine 0 x 60 1 0 0\n",              // not a number
      "output a.ogg\nlength 1\npitch 0\n",                              // no pitch
      "row x\noutput a.ogg\nlength $2\n",                               // a value the row lacks
  };
  for (const std::string& text : cases) {
    std::ofstream(dir.Path() / "d.txt", std::ios::trunc) << text;
    const std::string command = datatest::Tool("soundmaker") + " --out " + datatest::Quote(dir.Path().string()) + " " +
                                datatest::Quote((dir.Path() / "d.txt").string()) + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << text;
    // The cases share one folder, so a file left by one would fail the later ones as well.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.ogg")) << text;
  }
}

}  // namespace
