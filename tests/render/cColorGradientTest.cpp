// Colour gradients and value curves: interpolation, clamping at the ends, sorted insertion and
// their script commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// The look-ups as the halving search (Find) and the byte arithmetic give them.
ARGB PlainColor(const cColorGradient& g, float key) {
  const cArray<cGradientPoint>& points = g.GetPoints();
  if (points.count <= 0) return 0;
  const int32_t i = g.Find(key);
  if (i >= points.count) return points[points.count - 1].color;
  if (i <= 0) return points[0].color;
  const cGradientPoint& a = points[i - 1];
  const cGradientPoint& b = points[i];
  const float t = (key - a.key) / (b.key - a.key);
  ARGB out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    float channel = (1.0f - t) * static_cast<float>((a.color >> shift) & 0xFF) + t * static_cast<float>((b.color >> shift) & 0xFF);
    if (!(channel >= 0.0f)) channel = 0.0f;
    if (channel > 255.0f) channel = 255.0f;
    out |= static_cast<ARGB>(channel) << shift;
  }
  return out;
}

float PlainValue(const cCharacteristic& c, float key) {
  const cArray<cCurvePoint>& points = c.GetPoints();
  if (points.count <= 0) return 0.0f;
  const int32_t i = c.Find(key);
  if (i >= points.count) return points[points.count - 1].value;
  if (i <= 0) return points[0].value;
  const float t = (key - points[i - 1].key) / (points[i].key - points[i - 1].key);
  return (1.0f - t) * points[i - 1].value + t * points[i].value;
}

// Curves of 1 to 14 points (past the counted search's limit), keys from a small set so that
// keys repeat and colours get replaced, now and then an infinite key, and now and then a NaN key
// (added anywhere in the sequence) that leaves them unordered; asked at their keys, between
// them, beyond them, at infinities and at NaN.
TEST(cColorGradientTest, LookUpsAgreeWithTheHalvingSearchOnRandomCurves) {
  uint32_t seed = 12345u;
  auto next = [&seed] { return seed = seed * 69069u + 1u; };
  auto fraction = [&] { return static_cast<float>(next() / 4294967296.0); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  int unordered = 0;
  for (int round = 0; round < 400; ++round) {
    cColorGradient g;
    cCharacteristic c;
    const int adds = 1 + static_cast<int>(next() % 14u);
    const bool withNaN = round % 9 == 8;
    for (int k = 0; k < adds; ++k) {
      float key = static_cast<float>(static_cast<int>(next() % 24u)) / 8.0f - 0.5f;
      if (withNaN && k == (round / 9) % adds) key = nan;
      if (round % 13 == 0 && k == 0) key = -0.0f;
      if (round % 11 == 5 && k == adds - 1) key = round % 22 == 5 ? inf : -inf;
      g.AddColor(key, next());
      c.AddValue(key, fraction() * 10.0f - 5.0f);
    }
    if (withNaN) ++unordered;
    const cArray<cGradientPoint>& points = g.GetPoints();
    for (int q = 0; q < 60; ++q) {
      float key;
      switch (q % 6) {
        case 0: key = points[static_cast<int32_t>(next() % static_cast<uint32_t>(points.count))].key; break;
        case 1: key = fraction() * 4.0f - 1.5f; break;
        case 2: key = q % 12 == 2 ? inf : -inf; break;
        case 3: key = nan; break;
        case 4: key = 0.0f; break;
        default: key = fraction() * 2.5f - 0.5f; break;
      }
      ASSERT_EQ(g.GetColor(key), PlainColor(g, key)) << "round " << round << " key " << key;
      const float fast = c.GetValue(key), plain = PlainValue(c, key);
      ASSERT_EQ(0, std::memcmp(&fast, &plain, sizeof fast)) << "round " << round << " key " << key;
    }
  }
  EXPECT_GT(unordered, 20);

  // Where a NaN key lands first or last, only one neighbour tells that the keys are unordered.
  const float sequences[][3] = {{0.5f, nan, 0.25f}, {0.5f, 0.75f, nan}, {nan, 0.5f, 0.25f}, {0.25f, nan, nan}};
  for (const auto& keys : sequences) {
    cColorGradient g;
    cCharacteristic c;
    for (float key : keys) {
      g.AddColor(key, next() | 0x01010101u);
      c.AddValue(key, fraction() + 1.0f);
      for (float q : {-1.0f, 0.0f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 2.0f}) {
        ASSERT_EQ(g.GetColor(q), PlainColor(g, q)) << q;
        const float fast = c.GetValue(q), plain = PlainValue(c, q);
        ASSERT_EQ(0, std::memcmp(&fast, &plain, sizeof fast)) << q;
      }
    }
  }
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
