// Foliage: where the generator puts blades and in which order it draws, the shared wind clock,
// the drawing order, the frame sheet and the blade caps.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "scene/cFoliage.h"
#include "tests/core/ConsoleCapture.h"
#include "tests/scene/ModelTestSupport.h"

using modeltest::Indices;
using modeltest::Vertices;

namespace {

// Pins the tick count and zeroes the wind clock before each test. The generator seeds itself from
// the tick, so a test that builds its own cRandom from kTick can replay the draws one by one. The
// wind clock is static and shared by the models, so without the reset it would carry the time left
// over from an earlier test.
class cFoliageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FixTickCount(kTick);
    cFoliage::SetWindClock(0.0f);
  }
  void TearDown() override { platform::UnfixTickCount(); }

  // One blade of this size standing at (x, y, 0).
  static void AddBladeAt(cFoliage& f, float x, float y, int32_t frame = -1, float size = 2.0f) {
    // The lowest and highest size are equal and both ranges are closed to a point, so the random
    // draws cannot move or resize the blade. Its facing is still drawn, which is why callers
    // compare with the blade's own corners rather than with fixed ones.
    f.AddBladesInRectangle(1, frame, size, size, 0xFF00FF00u, 0, x, x, y, y, 0.0f, {0, 1, 0});
  }

  static constexpr uint32_t kTick = 777;
};

// Replays four draws per blade from the same seed. The order of the statements in the loop is the
// thing under test: swapping two draws in the generator shifts the values and fails here.
TEST_F(cFoliageTest, BladesInACircleDrawDistanceAngleDirectionThenSize) {
  cFoliage f;
  f.AddBladesInCircle(2, -1, 1.0f, 3.0f, 0xFF00FF00u, 7, 10.0f, 20.0f, 5.0f, 4.0f, {0, 1, 0});
  ASSERT_EQ(f.GetBladeCount(), 2);
  ASSERT_EQ(f.GetPatchCount(), 1);
  EXPECT_EQ(f.GetPatch(0).function, 7);
  cRandom r(kTick);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const float distance = 4.0f * r.NextFraction();
    // Maps a fraction to -pi..pi, so 0.5 gives angle 0, straight along +x from the centre.
    const float angle = r.NextFraction() * 2.0f * kPi - kPi;
    // The draw is added to x of the given direction (0, 1, 0) before normalizing: 0.5 leaves it
    // unchanged, 0 gives (-1, 1, 0) and so a turn of 45 degrees.
    const cVector3 facing = Normalized({2.0f * r.NextFraction() - 1.0f, 1.0f, 0.0f});
    // One draw serves both width and height, between the sizes 1 and 3 passed above.
    const float size = 1.0f + 2.0f * r.NextFraction();
    const cBlade& b = f.GetBlade(i);
    EXPECT_NEAR(b.base.x, 10.0f + distance * std::cos(angle), 1e-4);
    EXPECT_NEAR(b.base.y, 20.0f + distance * std::sin(angle), 1e-4);
    EXPECT_FLOAT_EQ(b.base.z, 5.0f);
    EXPECT_NEAR(b.direction.x, facing.x, 1e-6);
    EXPECT_FLOAT_EQ(b.width, size);
    EXPECT_FLOAT_EQ(b.height, size);
    // The corners: half the width along the side either way, the top `height` towards -z.
    EXPECT_NEAR(b.side.x, facing.y, 1e-6);
    // The side is the facing turned a quarter in the ground plane: facing (0, 1) gives side (1,
    // 0).
    EXPECT_NEAR(b.side.y, -facing.x, 1e-6);
    EXPECT_NEAR(b.bottomRight.x, b.base.x + b.side.x * size / 2, 1e-4);
    EXPECT_NEAR(b.topLeft.z, 5.0f - size, 1e-5);
    EXPECT_NEAR(b.topLeft.y, b.bottomLeft.y, 1e-6);
  }
}

// Unlike the circle, the rectangle draws the position last. One replay checks both blades, because
// each call starts again from the tick.
TEST_F(cFoliageTest, BladesInARectangleDrawDirectionSizeThenXAndYAndReseedEveryTime) {
  cFoliage f;
  f.AddBladesInRectangle(1, 0, 1.0f, 2.0f, 0xFF00FF00u, 0, -5.0f, 5.0f, 0.0f, 10.0f, 2.0f, {0, 1, 0});
  f.AddBladesInRectangle(1, 0, 1.0f, 2.0f, 0xFF00FF00u, 0, -5.0f, 5.0f, 0.0f, 10.0f, 2.0f, {0, 1, 0});
  cRandom r(kTick);
  const cVector3 facing = Normalized({2.0f * r.NextFraction() - 1.0f, 1.0f, 0.0f});
  const float size = 1.0f + r.NextFraction();
  const float x = -5.0f + 10.0f * r.NextFraction();
  const float y = 10.0f * r.NextFraction();
  for (int i = 0; i < 2; ++i) {  // the same tick gives the same blade
    SCOPED_TRACE(i);
    EXPECT_NEAR(f.GetBlade(i).direction.x, facing.x, 1e-6);
    EXPECT_FLOAT_EQ(f.GetBlade(i).width, size);
    EXPECT_FLOAT_EQ(f.GetBlade(i).base.x, x);
    EXPECT_FLOAT_EQ(f.GetBlade(i).base.y, y);
  }
  // The second patch begins behind the single blade of the first, and the drawing order is simply
  // the order of adding until a sort.
  EXPECT_EQ(f.GetPatch(1).firstBlade, 1);
  EXPECT_EQ(f.GetDrawOrder(1), 1);
}

TEST_F(cFoliageTest, WindSwaysTheTopsAndEveryModelAdvancesTheSharedClock) {
  cFoliage f, other;
  AddBladeAt(f, 0, 0);
  f.Transform(cMatrix4(), true);
  EXPECT_FALSE(f.IsDirty());
  f.Update(0.5f);
  EXPECT_TRUE(f.IsDirty());
  // The blade has size 2 and the clock stands at 0.5, so the sway is about 0.261 in x and
  // sin(0.35) of that, about 0.090, in y.
  const float e = std::sin(0.55f) * 2.0f * 0.25f;
  EXPECT_NEAR(f.GetBlade(0).sway.x, e, 1e-6);
  EXPECT_NEAR(f.GetBlade(0).sway.y, std::sin(0.35f) * e, 1e-6);

  // Update changes the sway alone; this Transform rebuilds the vertices from it.
  f.Transform(cMatrix4(), true);
  // A blade's four vertices come as bottom left, bottom right, top left, top right, so indices 2
  // and 3 are the ones that sway.
  const auto v = Vertices<cLitVertex>(f);
  ASSERT_EQ(v.size(), 4u);
  const cBlade& b = f.GetBlade(0);
  EXPECT_FLOAT_EQ(v[0].x, b.bottomLeft.x);  // the bottom stays
  EXPECT_FLOAT_EQ(v[2].x, b.topLeft.x + e);
  EXPECT_FLOAT_EQ(v[3].y, b.topRight.y + b.sway.y);
  EXPECT_FLOAT_EQ(v[2].nz, -1);

  other.Update(0.5f);
  f.Update(0.5f);
  // Three updates of 0.5 on two models add up to 1.5: the clock counts updates of any model, so
  // more models updated per frame make the wind run faster.
  EXPECT_FLOAT_EQ(cFoliage::GetWindClock(), 1.5f);
}

TEST_F(cFoliageTest, AFrameIsOneCellOfTheSheetAndMinusOneTheWholeTexture) {
  cFoliage f;
  AddBladeAt(f, 0, 0, 3);
  AddBladeAt(f, 0, 0, -1);
  // Set after the blades were added and still effective, since a frame becomes texture coordinates
  // in Build.
  f.SetTwoFramesPerRow();
  f.Build();
  const auto v = Vertices<cLitVertex>(f);
  ASSERT_EQ(v.size(), 8u);
  // With two frames per row, frame 3 is column 3 % 2 = 1 and row 3 / 2 = 1, counted from zero, so
  // it spans 0.5 to 1 both ways. The bottom corners take the larger v.
  const float uv[8][2] = {{0.5f, 1}, {1, 1}, {0.5f, 0.5f}, {1, 0.5f}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(v[i].u, uv[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].v, uv[i][1]) << i;
    EXPECT_EQ(v[i].color, 0xFF00FF00u);
  }
  // Each blade is two triangles sharing the edge 1-2; the second blade repeats the pattern 4
  // higher.
  EXPECT_EQ(Indices(f), (std::vector<int>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));
}

// A stable sort would give 2, 0, 1 here; exchanging gives 2, 1, 0.
TEST_F(cFoliageTest, SortBladesExchangesByYAndSoReordersTies) {
  cFoliage f;
  AddBladeAt(f, 0, 1);
  AddBladeAt(f, 1, 1);
  AddBladeAt(f, 2, 0);
  f.SortBlades();
  // Blade 2 (y 0) is exchanged with blade 0, which so lands behind its tie, blade 1.
  EXPECT_EQ(f.GetDrawOrder(0), 2);
  EXPECT_EQ(f.GetDrawOrder(1), 1);
  EXPECT_EQ(f.GetDrawOrder(2), 0);
  f.Build();
  const auto v = Vertices<cLitVertex>(f);
  EXPECT_FLOAT_EQ(v[0].y + v[1].y, 0.0f);  // drawing position 0 holds blade 2
  // Vertices 8 and 9 are the bottom corners at drawing position 2. Their midpoint is the base: x 0
  // means blade 0, where blade 1 would give 1.
  EXPECT_NEAR((v[8].x + v[9].x) / 2, 0.0f, 1e-5);
}

TEST_F(cFoliageTest, CountsBelowZeroAddNoneAndAModelHoldsAtMost16384Blades) {
  ConsoleCapture capture;
  cFoliage f;
  f.AddBladesInRectangle(-3, -1, 1, 1, 0, 0, 0, 1, 0, 1, 0, {0, 1, 0});
  EXPECT_EQ(f.GetBladeCount(), 0);
  // A call that adds nothing still records a patch, which shifts the patch numbers below by one.
  EXPECT_EQ(f.GetPatchCount(), 1);
  f.AddBladesInRectangle(16000, -1, 1, 1, 0, 0, 0, 1, 0, 1, 0, {0, 1, 0});
  f.AddBladesInCircle(1000, -1, 1, 1, 0, 0, 0, 0, 0, 1, {0, 1, 0});
  f.AddBladesInCircle(10, -1, 1, 1, 0, 0, 0, 0, 0, 1, {0, 1, 0});
  EXPECT_EQ(f.GetBladeCount(), cFoliage::kMaxBlades);
  // 16000 blades are in place, so 384 of the 1000 asked for still fit, and the next call gets
  // none.
  EXPECT_EQ(f.GetPatch(2).bladeCount, 384);
  EXPECT_EQ(f.GetPatch(3).bladeCount, 0);
  int logged = 0;
  for (const std::string& line : ConsoleCapture::Lines()) logged += line.find("16384") != std::string::npos;
  // Two calls were cut short, yet the cap is reported once.
  EXPECT_EQ(logged, 1);
  f.Build();
  EXPECT_EQ(f.GetVertexCount(), 4 * cFoliage::kMaxBlades);
  // The last blade starts at vertex 65532 and its second triangle ends on its vertex 1, so the
  // last index is 65533, still within 16 bits.
  EXPECT_EQ(Indices(f).back(), 4 * cFoliage::kMaxBlades - 3);
}

TEST_F(cFoliageTest, ClearingBladesKeepsTheStorageAndTheModelsClearStillFreesIt) {
  cFoliage f;
  AddBladeAt(f, 0, 0);
  AddBladeAt(f, 1, 0);
  f.Build();
  const int32_t capacity = f.GetVertexCapacity();
  f.ClearBlades();
  EXPECT_EQ(f.GetBladeCount(), 0);
  EXPECT_EQ(f.GetPatchCount(), 0);
  AddBladeAt(f, 5, 0);
  EXPECT_EQ(f.GetDrawOrder(0), 0);
  f.Build();
  EXPECT_EQ(f.GetVertexCount(), 4);
  // One blade needs fewer vertices than the two before, but the buffer is kept at its old size for
  // reuse.
  EXPECT_EQ(f.GetVertexCapacity(), capacity);
  f.Clear();
  EXPECT_EQ(f.GetVertexCapacity(), 0);
}

}  // namespace
