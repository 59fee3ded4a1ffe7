// Faders: the states, the level's opacity on the rectangle, and fades of no time.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "scene/cRectangle.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GuiEnv;

// Walks one fader through all its states; each Update moves the level by elapsed time over fade
// time.
TEST(FaderTest, FullThenFadingOutThroughTheLevelToOffAndInactive) {
  GuiEnv env;
  cFader fader;
  fader.CreateModels();
  EXPECT_FALSE(fader.IsActive());
  EXPECT_EQ(fader.GetState(), cFader::kOff);

  // SetFull does not jump to kFull: it enters kFadingIn with speed 0, and the next Update
  // completes it.
  fader.SetFull();
  EXPECT_EQ(fader.GetState(), cFader::kFadingIn);
  EXPECT_FLOAT_EQ(fader.GetSpeed(), 0.0f);
  EXPECT_TRUE(fader.IsActive());
  fader.Update(0.01f, 0.01f);
  EXPECT_EQ(fader.GetState(), cFader::kFull);
  // Full stays full.
  fader.Update(1.0f, 1.0f);
  EXPECT_EQ(fader.GetState(), cFader::kFull);
  EXPECT_FLOAT_EQ(fader.GetLevel(), 1.0f);

  fader.FadeOut(2.0f);
  fader.Update(1.0f, 1.0f);
  EXPECT_EQ(fader.GetState(), cFader::kFadingOut);
  EXPECT_FLOAT_EQ(fader.GetLevel(), 0.5f);
  cRectangle* rect = fader.GetRectangle();
  // Half of 255 is 127.5, cut to 0x7F, not rounded up.
  EXPECT_EQ(rect->GetCornerColor(cRectangle::kBottomRight), 0x7F000000u);
  EXPECT_FLOAT_EQ(rect->GetWidth(), env.root->GetVirtualWidth());
  EXPECT_FLOAT_EQ(rect->GetHeight(), 1200);
  fader.Update(1.0f, 1.0f);
  EXPECT_EQ(fader.GetState(), cFader::kOff);
  EXPECT_FALSE(fader.IsActive());
  EXPECT_EQ(rect->GetCornerColor(0) >> 24, 0u);

  fader.SetColor(0xFFFF0000);
  fader.FadeIn(4.0f);
  fader.Update(1.0f, 1.0f);
  // One of four seconds gives a level of 0.25, and 63.75 is cut to 0x3F. The red set by SetColor
  // stays as it is and only the alpha follows the level.
  EXPECT_EQ(rect->GetCornerColor(0), 0x3FFF0000u);
}

TEST(FaderTest, FadesOfNoTimeReachTheirEndAtOnce) {
  GuiEnv env;
  cFader fader;
  fader.CreateModels();
  // The end is reached inside the call; state, level and rectangle are checked before any Update.
  fader.FadeIn(0.0f);
  EXPECT_EQ(fader.GetState(), cFader::kFull);
  EXPECT_FLOAT_EQ(fader.GetLevel(), 1.0f);
  EXPECT_EQ(fader.GetRectangle()->GetCornerColor(0), 0xFF000000u);
  // A step of 0 after a fade of 0 would turn into NaN if the level were found by dividing one by
  // the other.
  fader.Update(0.0f, 0.0f);
  EXPECT_TRUE(std::isfinite(fader.GetLevel()));
  // A negative time counts as no time.
  fader.FadeOut(-1.0f);
  EXPECT_EQ(fader.GetState(), cFader::kOff);
  EXPECT_FALSE(fader.IsActive());
  fader.Update(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(fader.GetLevel(), 0.0f);

  fader.ReleaseModels();
  EXPECT_EQ(fader.GetRectangle(), nullptr);
  EXPECT_EQ(fader.GetModelCount(), 0);
}

TEST(FaderTest, TheRootInterfaceOpensOnATopFaderThatClearsInTwoSeconds) {
  GuiEnv env(true);
  cFader* top = env.root->GetTopFader();
  ASSERT_NE(top, nullptr);
  ASSERT_NE(env.root->GetMiddleFader(), nullptr);
  ASSERT_NE(env.root->GetBottomFader(), nullptr);
  // The bottom fader is the first child of the root and the top fader the last, so widgets added
  // between them must not change these two ends.
  EXPECT_EQ(env.root->GetObject(0), static_cast<cBody*>(env.root->GetBottomFader()));
  EXPECT_EQ(env.root->GetObject(env.root->GetObjectCount() - 1), static_cast<cBody*>(top));
  EXPECT_FLOAT_EQ(top->GetLevel(), 1.0f);
  EXPECT_TRUE(top->IsActive());
  // 19 steps make 1.9 seconds, still short of the two; the extra 0.11 goes to 2.01, clear of
  // rounding in the sum.
  for (int i = 0; i < 19; ++i) env.root->Update(0.1f);
  EXPECT_TRUE(top->IsActive());
  env.root->Update(0.11f);
  EXPECT_FALSE(top->IsActive());
  EXPECT_EQ(top->GetState(), cFader::kOff);
}

}  // namespace
