// Colour gradients and value curves: interpolation, clamping at the ends, sorted insertion and
// their script commands.
#include <gtest/gtest.h>

#include "core/cInterpreter.h"
#include "render/cCharacteristic.h"
#include "render/cColorGradient.h"
#include "tests/core/ScriptTestSupport.h"

namespace {

TEST(cColorGradientTest, InterpolatesEachChannelAndClampsAtTheEnds) {
  cColorGradient g;
  EXPECT_EQ(g.GetColor(0.5f), 0u) << "no points";
  g.AddColor(0.0f, 0xFF000000u);
  g.AddColor(1.0f, 0xFFFFFFFFu);
  g.AddColor(2.0f, 0x00204080u);
  struct Case {
    float key;
    ARGB expected;
  };
  const Case cases[] = {
      {0.5f, 0xFF7F7F7Fu},   // 127.5 truncated
      {-3.0f, 0xFF000000u},  // below the first key
      {0.0f, 0xFF000000u},
      {1.0f, 0xFFFFFFFFu},   // an inner key gives its own colour
      {1.5f, 0x7F8F9FBFu},   // channels apart: (255 + 0) / 2, (255 + 32) / 2, (255 + 64) / 2, ...
      {2.0f, 0x00204080u},
      {9.0f, 0x00204080u},   // above the last key
  };
  for (const Case& c : cases) EXPECT_EQ(g.GetColor(c.key), c.expected) << c.key;

  cColorGradient one;
  one.AddColor(0.3f, 0x11223344u);
  for (float key : {-1.0f, 0.3f, 5.0f}) EXPECT_EQ(one.GetColor(key), 0x11223344u) << key;
}

TEST(cColorGradientTest, CurvesInterpolateClampAndAnswerZeroWhenEmpty) {
  cCharacteristic c;
  EXPECT_EQ(c.GetValue(1.0f), 0.0f);
  c.AddValue(0.0f, 1.0f);
  c.AddValue(1.0f, 3.0f);
  c.AddValue(3.0f, -1.0f);
  EXPECT_FLOAT_EQ(c.GetValue(0.5f), 2.0f);
  EXPECT_FLOAT_EQ(c.GetValue(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(c.GetValue(1.0f), 3.0f);
  EXPECT_FLOAT_EQ(c.GetValue(-5.0f), 1.0f);
  EXPECT_FLOAT_EQ(c.GetValue(7.0f), -1.0f);
}

TEST(cColorGradientTest, KeysAddedOutOfOrderEndUpSortedAndARepeatedKeyReplaces) {
  cColorGradient g;
  cCharacteristic c;
  const float keys[] = {1.0f, 0.0f, 0.5f, 0.25f, 2.0f, 0.5f};
  for (int i = 0; i < 6; ++i) {
    g.AddColor(keys[i], 0xFF000000u + static_cast<ARGB>(i));
    c.AddValue(keys[i], static_cast<float>(i));
  }
  const float sorted[] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f};
  ASSERT_EQ(g.GetPoints().count, 5);
  ASSERT_EQ(c.GetPoints().count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g.GetPoints()[i].key, sorted[i]);
    EXPECT_EQ(c.GetPoints()[i].key, sorted[i]);
  }
  // The second 0.5 (added sixth) replaced the first.
  EXPECT_EQ(g.GetPoints()[2].color, 0xFF000005u);
  EXPECT_EQ(c.GetPoints()[2].value, 5.0f);
  EXPECT_EQ(g.Find(0.5f), 2);
  EXPECT_EQ(g.Find(0.3f), 2) << "insertion place";
  EXPECT_EQ(g.Find(9.0f), 5) << "past the end";
}

TEST(cColorGradientTest, ScriptCommandsFillAndClear) {
  scripttest::LogCapture log;
  cInterpreter interpreter;
  cColorGradient g;
  cCharacteristic c;
  EXPECT_EQ(g.GetType(), "COLORGRADIENT");
  EXPECT_EQ(g.GetName(), "ColorGradient");
  EXPECT_EQ(c.GetType(), "CHARACTERISTIC");
  EXPECT_EQ(c.GetName(), "Characteristic");

  g.Execute("addcolor 1.0 FFFFFFFF");
  g.Execute("addcolor 0.0 FF000000");
  g.Execute("addcolor 1.0 FF0000FF");  // same key: the colour is replaced
  g.Execute("addcolor");               // defaults: key 0.0, colour FFFFFFFF
  ASSERT_EQ(g.GetPoints().count, 2);
  EXPECT_EQ(g.GetColor(0.0f), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetColor(1.0f), 0xFF0000FFu);

  c.Execute("addvalue 2 4");
  c.Execute("addvalue 0 0");
  EXPECT_FLOAT_EQ(c.GetValue(1.0f), 2.0f);
  c.Execute("clear");
  EXPECT_EQ(c.GetValue(1.0f), 0.0f);
  EXPECT_EQ(c.GetPoints().count, 0);
  g.Execute("clear");
  EXPECT_EQ(g.GetColor(0.5f), 0u);
}

}  // namespace
