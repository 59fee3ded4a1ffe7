// Text holders: each effect's fade in, hold and fade out, in the world and on the screen; a fade
// in of no time, an endless hold, SetText over a shown text, a screen text without an in-game
// interface, and the screen text deleted once, whether the holder ends or is deleted first.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/entities/ceTextHolder.h"
#include "gui/cText.h"
#include "render/cMaterial.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/shell/HudTestSupport.h"

namespace {

using entitytest::BoardEnv;

constexpr float kStep = cGameWorld::kPhysicsStep;
constexpr float kSize = 40.0f;
// The two colours differ in red and blue, so a swap of top and bottom would show, and both are
// opaque, so scaling by 255 is the full colour.
constexpr ARGB kTop = 0xFFFF8040u;
constexpr ARGB kBottom = 0xFF4080FFu;
const cVector3 kScreenAt(600, 300, 0);
const cVector3 kWorldAt(10, 20, 30);

ceTextHolder* SpawnHolder(BoardEnv& env) {
  return static_cast<ceTextHolder*>(env.world->SpawnEntity("th", "TEXTHOLDER"));
}

// Gives an empty string without a material, so the comparison fails with a readable message
// instead of a crash.
std::string MaterialOf(cText* text) {
  cMaterial* material = text->GetGlyphModel()->GetMaterial(0);
  return material ? material->GetName().CStr() : "";
}

// How an effect sizes, slides and colours its text at the progress f of a fade.
enum Sizing { kFull, kDoubleToFull, kZeroToFull };
// A text that comes in from one side leaves by the other, which is why the cases give the two
// directions separately.
enum Slide { kNone, kFromLeft, kFromRight };

// What one effect should look like: size and slide for each of the two fades. The hold needs no
// entry, because every effect then shows full size, in place and in full colour.
struct EffectCase {
  int32_t effect;
  bool inWorld;
  Sizing in, out;
  Slide slideIn, slideOut;
  bool alpha;  // the colours fade with the alpha
};

// At f = 0.5 the sizes are 60, 20 and 40; at f = 1 all three are 40, so the fade joins the hold
// without a jump.
float SizeAt(Sizing sizing, float f) {
  switch (sizing) {
    case kDoubleToFull: return kSize * (2.0f - f);
    case kZeroToFull: return kSize * f;
    default: return kSize;
  }
}

float SlideAt(Slide slide, float f) {
  // The square makes the text slow down near its place: 1024 away at the start, 256 halfway, 0 at
  // the end.
  const float away = 1024.0f * (1.0f - f) * (1.0f - f);
  return slide == kFromLeft ? -away : (slide == kFromRight ? away : 0.0f);
}

// The value f is how much of the text is there, 0 for gone and 1 for full, so a fade-out uses the
// same formulas with its time turned round. Alpha is passed apart from the case because the hold
// expects plain colours even for effects that fade.
void ExpectShown(ceTextHolder* holder, const EffectCase& c, Sizing sizing, Slide slide, float f, bool alpha) {
  cText* text = holder->GetText();
  const float s = SizeAt(sizing, f);
  EXPECT_NEAR(text->GetGlyphWidth(), s, 1e-3f);
  EXPECT_NEAR(text->GetGlyphHeight(), s, 1e-3f);
  EXPECT_EQ(text->GetAlignment(), cText::kAlignCentre);
  // Cut off, not rounded: f = 0.5 gives 127.
  const int32_t a = TruncToInt(f * 255.0f);
  EXPECT_EQ(text->GetColor(), alpha ? ScaleAlpha(kTop, a) : kTop);
  EXPECT_EQ(text->GetColor2(), alpha ? ScaleAlpha(kBottom, a) : kBottom);
  if (!c.inWorld) {
    EXPECT_NEAR(text->GetX(), kScreenAt.x + SlideAt(slide, f), 1e-2f);
    EXPECT_FLOAT_EQ(text->GetY(), kScreenAt.y);
    // Keeps a smaller or larger text centred on the line of a full one. At size 20 the offset is
    // (40 - 20) / 2 = 10; in the world the sign is turned, since y runs up there.
    EXPECT_NEAR(text->GetOffset().y, (kSize - s) / 2.0f, 1e-3f);
    // A rising text on the screen ends here too: it has the size and the alpha but neither the
    // lift nor the arrow.
    return;
  }
  if (c.effect != ceTextHolder::kRise) {
    EXPECT_EQ(holder->GetPosition(), kWorldAt);
    EXPECT_NEAR(text->GetOffset().x, -64.0f, 1e-6f);
    EXPECT_NEAR(text->GetOffset().y, -(kSize - s) / 2.0f, 1e-3f);
    return;
  }
  // Rising: lowered below its place, lifted over a bobbing arrow that fades with the text.
  const float below = 25.0f * (1.0f - f) * (1.0f - f);
  // At f = 0.5 the square law gives 25 x 0.25 = 6.25 on z, and 0 once the text is fully there.
  EXPECT_NEAR(holder->GetPosition().z, kWorldAt.z + below, 1e-3f);
  // The bob moves the lift by at most 1 either way.
  const float lift = kSize * 3.5f * f - (kSize - s) / 2.0f + 2.0f;
  // At f = 0.5 the lift is 70 - 10 + 2 = 62, and in the hold 140 - 0 + 2 = 142. The bob's phase is
  // not computed, so the tolerance takes in its whole swing.
  EXPECT_NEAR(text->GetOffset().y, lift, 1.0f + 1e-3f);
  EXPECT_EQ(holder->GetArrow()->GetColor() >> 24, static_cast<uint32_t>(a));
  EXPECT_NEAR(holder->GetArrow()->GetWidth(), s, 1e-3f);
}

// All three phases last 1 s, so the phase time is also the progress and goes straight into
// ExpectShown as f. The test reads it from the holder and does not assume 0.5, so rounding in the
// summed steps does no harm.
TEST(ceTextHolderTest, EachEffectFadesInHoldsAndFadesOut) {
  const EffectCase cases[] = {
      {ceTextHolder::kPlain, false, kFull, kFull, kNone, kNone, false},
      {ceTextHolder::kAlphaFade, false, kFull, kFull, kNone, kNone, true},
      {ceTextHolder::kShrink, false, kDoubleToFull, kDoubleToFull, kNone, kNone, true},
      {ceTextHolder::kRise, false, kZeroToFull, kZeroToFull, kNone, kNone, true},
      {ceTextHolder::kFromLeft, false, kFull, kFull, kFromLeft, kFromRight, true},
      {ceTextHolder::kFromRight, false, kFull, kFull, kFromRight, kFromLeft, true},
      {ceTextHolder::kGrow, false, kZeroToFull, kFull, kNone, kNone, true},
      {ceTextHolder::kRise, true, kZeroToFull, kZeroToFull, kNone, kNone, true},
      {ceTextHolder::kGrow, true, kZeroToFull, kFull, kNone, kNone, true},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect << (c.inWorld ? " in the world" : " on the screen"));
    BoardEnv env;
    ceTextHolder* holder = SpawnHolder(env);
    holder->SetText(c.inWorld, c.effect, 1.0f, 1.0f, 1.0f, c.inWorld ? kWorldAt : kScreenAt, "Ready", kSize, kTop,
                    kBottom);
    cText* text = holder->GetText();
    // A world text hangs on the holder and moves with it; a screen text hangs on the interface,
    // although the holder still has to delete it.
    cModule* home = c.inWorld ? static_cast<cModule*>(holder) : env.world->GetInterface();
    EXPECT_EQ(text->GetParent(), home);
    EXPECT_EQ(text->GetText(), "Ready");
    EXPECT_EQ(MaterialOf(text), c.inWorld ? "SYSTEM/zzblended" : "SYSTEM/blendedgui");
    EXPECT_EQ(text->GetGlyphModel()->IsBillboard(), c.inWorld);

    env.Step(0.5f);
    ASSERT_EQ(holder->GetPhase(), ceTextHolder::kFadeIn);
    ExpectShown(holder, c, c.in, c.slideIn, holder->GetPhaseTime(), c.alpha);

    // Brings the total to 1.5 s, the middle of the hold.
    env.Step(1.0f);
    ASSERT_EQ(holder->GetPhase(), ceTextHolder::kHold);
    ExpectShown(holder, c, kFull, kNone, 1.0f, false);

    // Waits for the change of phase instead of stepping a fixed time, so the 0.49 s below start
    // close to the beginning of the fade-out and stay inside it.
    env.StepUntil([&] { return holder->GetPhase() == ceTextHolder::kFadeOut; }, 200);
    env.Step(0.49f);
    ASSERT_EQ(holder->GetPhase(), ceTextHolder::kFadeOut);
    ExpectShown(holder, c, c.out, c.slideOut, 1.0f - holder->GetPhaseTime(), c.alpha);

    // The holder removes itself after the fade-out. The check below then shows that no text was
    // left on the interface.
    EXPECT_GT(env.StepUntil([&] { return env.world->FindChild("th") == nullptr; }, 100), 0);
    EXPECT_EQ(ScreenTexts(env.world->GetInterface()), 0u);
  }
}

// A length of 0 must not become a divisor. Growing starts at size 0, so a wrong progress would
// show in the glyph width right away.
TEST(ceTextHolderTest, AFadeInOfNoTimeShowsTheFullTextInTheFirstUpdate) {
  BoardEnv env;
  ceTextHolder* holder = SpawnHolder(env);
  holder->SetText(false, ceTextHolder::kGrow, 0.0f, 1.0f, 1.0f, kScreenAt, "Go", kSize, kTop, kBottom);
  env.Step(kStep);
  EXPECT_EQ(holder->GetPhase(), ceTextHolder::kHold);
  EXPECT_FLOAT_EQ(holder->GetText()->GetGlyphWidth(), kSize);
  EXPECT_EQ(holder->GetText()->GetColor(), kTop);
}

TEST(ceTextHolderTest, WithoutEndAfterHoldTheHoldNeverEnds) {
  BoardEnv env;
  ceTextHolder* holder = SpawnHolder(env);
  holder->SetText(true, ceTextHolder::kPlain, 0.1f, 0.5f, 0.1f, kWorldAt, "Here", kSize, kTop, kBottom);
  holder->EndAfterHold(false);
  env.Step(10.0f);
  EXPECT_EQ(holder->GetPhase(), ceTextHolder::kHold);
  // The phase time stays within the hold's length although 10 s have passed. So when the end is
  // allowed again, the holder needs little more than its fade-out and is gone within the updates
  // given.
  EXPECT_LE(holder->GetPhaseTime(), 0.5f);
  holder->EndAfterHold(true);
  EXPECT_GT(env.StepUntil([&] { return env.world->FindChild("th") == nullptr; }, 100), 0);
}

// The holder keeps one text object for its whole life: a second SetText refills it, moves it to
// its new parent and sets phase and time back. Pointers to the text therefore stay valid across
// the calls.
TEST(ceTextHolderTest, SetTextReplacesTheShownTextAndStartsOver) {
  BoardEnv env;
  ceTextHolder* holder = SpawnHolder(env);
  holder->SetText(false, ceTextHolder::kAlphaFade, 0.2f, 1.0f, 0.2f, kScreenAt, "First", kSize, kTop, kBottom);
  env.Step(0.5f);
  cText* text = holder->GetText();
  holder->SetText(true, ceTextHolder::kRise, 0.2f, 1.0f, 0.2f, kWorldAt, "Second", kSize, kTop, kBottom);
  EXPECT_EQ(holder->GetText(), text);
  EXPECT_EQ(text->GetText(), "Second");
  EXPECT_EQ(text->GetParent(), holder);
  EXPECT_EQ(ScreenTexts(env.world->GetInterface()), 0u);
  EXPECT_EQ(holder->GetPhase(), ceTextHolder::kFadeIn);
  EXPECT_FLOAT_EQ(holder->GetPhaseTime(), 0.0f);
  // And back to the screen: the world text is no longer the holder's child.
  holder->SetText(false, ceTextHolder::kPlain, 0.2f, 1.0f, 0.2f, kScreenAt, "Third", kSize, kTop, kBottom);
  EXPECT_EQ(text->GetParent(), env.world->GetInterface());
  // Looks for the text by name, to show that the old parent has really let go of it and not just
  // that the new one has it.
  EXPECT_EQ(holder->FindChild(text->name), nullptr);
}

TEST(ceTextHolderTest, AScreenTextWithoutAnInGameInterfaceRemovesTheHolder) {
  BoardEnv env;
  ceTextHolder* holder = SpawnHolder(env);
  // Without a world there is no interface to hang the text on. The world is put back before the
  // checks, since the update that deletes the holder runs on it.
  env.game->SetWorld(nullptr);
  holder->SetText(false, ceTextHolder::kPlain, 0.2f, 1.0f, 0.2f, kScreenAt, "Lost", kSize, kTop, kBottom);
  env.game->SetWorld(env.world);
  // SetText only marks the holder; the world deletes it in the next update, so the holder and its
  // text can still be read here.
  EXPECT_TRUE(holder->IsRemoved());
  EXPECT_EQ(holder->GetText()->GetParent(), nullptr);
  env.Step(kStep);
  EXPECT_EQ(env.world->FindChild("th"), nullptr);
}

TEST(ceTextHolderTest, TheScreenTextIsDeletedOnceWhenTheHolderEndsOrGoesFirst) {
  BoardEnv env;
  ceTextHolder* ending = SpawnHolder(env);
  ending->SetText(false, ceTextHolder::kPlain, 0.1f, 0.1f, 0.1f, kScreenAt, "Bye", kSize, kTop, kBottom);
  // The three phases add up to 0.3 s, so this passes the end and the holder's removal.
  env.Step(0.35f);
  // Ended and deleted by the world: its text went at the end of the fade-out, and only then.
  EXPECT_EQ(env.world->FindChild("th"), nullptr);
  EXPECT_EQ(ScreenTexts(env.world->GetInterface()), 0u);

  // The name is free again because the first holder is gone. The long hold makes sure that this
  // one is cut off while its text is showing.
  ceTextHolder* cut = SpawnHolder(env);
  cut->SetText(false, ceTextHolder::kPlain, 0.1f, 5.0f, 0.1f, kScreenAt, "Cut", kSize, kTop, kBottom);
  env.Step(0.5f);
  EXPECT_EQ(ScreenTexts(env.world->GetInterface()), 1u);
  // Deletes the holder in the middle of its hold. The text belongs to the interface's children but
  // must go along at once, without an update.
  env.world->DeleteBody(cut);
  EXPECT_EQ(ScreenTexts(env.world->GetInterface()), 0u);
  // A holder that never showed anything still owns its text.
  env.world->DeleteBody(SpawnHolder(env));
}

}  // namespace
