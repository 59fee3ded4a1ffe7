// Board fields: covering layers that break one by one with their fragments, sounds and the
// crystal icon at the field's point on the screen; the chain warning.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/shell/HudTestSupport.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;
using entitytest::ColourOf;
using entitytest::Played;

// Passes as soon as one recorded sound has this name with volume and pitch both within 1e-4, so
// other sounds played in the same moment do not disturb a check. A test that needs silence has to
// look at the list itself.
bool Heard(const std::vector<Played>& played, const char* sound, float volume, float pitch) {
  for (const Played& p : played) {
    if (p.sound == sound && std::fabs(p.volume - volume) < 1e-4f && std::fabs(p.pitch - pitch) < 1e-4f) return true;
  }
  return false;
}

// Steps no time between the two breaks, so the first burst is still alive when the second is
// counted: 20 particles for a layer with another under it, then 30 for the last one, 20 + 30 = 50.
TEST(ceFieldTest, LayersBreakOneByOneAndTheLastLaunchesACrystalIcon) {
  BoardEnv env;
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  f->SetPositionXYZ(10.0f, 20.0f, 0.0f);
  // The eye 100 units in front of the board.
  env.world->GetLayer()->GetView().SetTranslation(cVector3(0.0f, 0.0f, 100.0f));
  cGameInterface* hud = env.world->GetInterface();
  // The marker's visibility follows the layer count at once, without an update: hidden at 0, shown
  // at 2.
  f->SetLayerCount(0);
  EXPECT_FALSE(f->GetMarker()->IsVisible());
  f->SetLayerCount(2);
  EXPECT_TRUE(f->GetMarker()->IsVisible());

  // Empties the record of playing sounds, so that what is heard next comes from the next break.
  env.StopSounds();
  EXPECT_EQ(f->BreakLayer(), 1);
  EXPECT_EQ(env.Live("ps_crystal"), 20);
  EXPECT_TRUE(Heard(env.Playing(), "sfx/field_crystal", 0.3f, 1.3f));
  EXPECT_EQ(IconsInFlight(hud), 0u);

  env.StopSounds();
  EXPECT_EQ(f->BreakLayer(), 0);
  EXPECT_EQ(env.Live("ps_crystal"), 50);
  EXPECT_TRUE(Heard(env.Playing(), "sfx/field_crystal", 0.33f, 1.0f));
  // An assertion, not an expectation, because the lines below read icon 0 and need it to exist.
  ASSERT_EQ(IconsInFlight(hud), 1u);
  // Interface 1920 wide: (W div 2 + 600 x / z / tan(pi/8), 600 - 600 y / z / tan(pi/8)).
  const float focal = 600.0f / std::tan(kPi / 8.0f);
  // The icon's centre starts there.
  EXPECT_NEAR(cGameInterfaceProbe(hud).Icon(0)->GetX() + 32.0f, 960.0f + focal * 0.1f, 1e-2);
  // The field at (10, 20, 0) lies 100 in front of the eye, so x / z = 0.1 and y / z = 0.2. With a
  // focal length of about 1448.5 the centre is near (1104.9, 310.3). The 32 leads from the icon's
  // corner to its centre.
  EXPECT_NEAR(cGameInterfaceProbe(hud).Icon(0)->GetY() + 32.0f, 600.0f - focal * 0.2f, 1e-2);

  // Nothing left to break.
  env.StopSounds();
  // Breaking an empty field returns 0, the same value as breaking the last layer, so the result
  // alone does not tell them apart. The unchanged particle count, the silence and the single icon
  // do.
  EXPECT_EQ(f->BreakLayer(), 0);
  EXPECT_EQ(env.Live("ps_crystal"), 50);
  EXPECT_TRUE(env.Playing().empty());
  EXPECT_EQ(IconsInFlight(hud), 1u);
}

// The burst and the icon are independent: a field behind the eye still bursts, it just launches no
// icon.
TEST(ceFieldTest, NoIconForAPointBehindTheEyeOrWithoutAWorld) {
  BoardEnv env;
  auto* behind = static_cast<ceField*>(env.world->SpawnEntity("behind", "FIELD"));
  env.world->GetLayer()->GetView().SetTranslation(cVector3(0.0f, 0.0f, -100.0f));
  behind->SetLayerCount(1);
  EXPECT_EQ(behind->BreakLayer(), 0);
  EXPECT_EQ(IconsInFlight(env.world->GetInterface()), 0u);
  // A field made while there is no world has no system to burst into and no interface.
  env.game->SetWorld(nullptr);
  // Built while the game has no world, because the field looks for its particle system without
  // being handed one. Breaking its layer must still count down to 0.
  ceField loose;
  loose.SetLayerCount(1);
  EXPECT_EQ(loose.BreakLayer(), 0);
  EXPECT_EQ(loose.GetCrystalEmitter().GetSystemCount(), 0);
  env.game->SetWorld(env.world);
  // These 30 are the last-layer burst of the field behind the eye; the loose field added nothing
  // to them.
  EXPECT_EQ(env.Live("ps_crystal"), 30);
}

// The warning time starts at 1 and runs down by the elapsed seconds. The sign's colour is derived
// from it, so the test computes the expected colour from the time the field reports and not from a
// literal that float steps might miss.
TEST(ceFieldTest, TheChainWarningRestartsAndFadesFromWhiteToClearRed) {
  BoardEnv env;
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  env.StopSounds();
  f->WarnChain();
  EXPECT_TRUE(Heard(env.Playing(), "sfx/field_chainwarning", 0.5f, 2.0f));
  env.Step(0.5f);
  EXPECT_TRUE(f->GetWarningSign()->IsVisible());
  EXPECT_NEAR(f->GetWarningTime(), 0.5f, 1e-4);
  // At a time of 0.5 this is 127 (127.5 cut off), giving alpha 63, red 255, and green and blue
  // 127. Red stays full while the other channels drain away.
  const uint32_t o = static_cast<uint32_t>(TruncToInt(f->GetWarningTime() * 255.0f));
  EXPECT_EQ(ColourOf(f->GetWarningSign()), MakeARGB(o / 2, 0xFF, o, o));
  f->WarnChain();
  // A second warning sets the time back to exactly 1; it does not add to the half second still
  // left.
  EXPECT_EQ(f->GetWarningTime(), 1.0f);
  // Slightly more than the full second, so that rounding in the summed steps cannot leave a
  // remainder. The time stops at exactly 0 and does not go negative.
  env.Step(1.01f);
  EXPECT_EQ(f->GetWarningTime(), 0.0f);
  EXPECT_EQ(ColourOf(f->GetWarningSign()), 0x00FF0000u);
  env.Step(0.01f);
  EXPECT_FALSE(f->GetWarningSign()->IsVisible());
}

// Follows the three slots of a field (token, incoming, pending) and the link back from the token.
// The test sets both directions by hand, since each side holds its own pointer and has to drop it
// when the other goes.
TEST(ceFieldTest, SlotsLetGoOfTokensThatGoAndTokensLetGoOfFieldsThatGo) {
  BoardEnv env;
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  auto* g = static_cast<ceField*>(env.world->SpawnEntity("g", "FIELD"));
  ceToken* resident = env.Spawn("resident", 0);
  ceToken* announced = env.Spawn("announced", 1);
  f->SetToken(resident);
  resident->SetField(f);
  g->SetPending(announced);
  announced->SetField(g);
  announced->Announce();
  resident->Appear(0.0f);
  env.Step(1.01f);
  // A token moving in makes the pending one vanish.
  resident->MoveIntoField(g, 2);
  EXPECT_EQ(g->GetIncoming(), resident);
  EXPECT_EQ(g->GetPending(), nullptr);
  EXPECT_EQ(announced->GetState(), ceToken::kVanishing);
  // Vanishing on the way, it leaves its field at once and the target's slot when it is deleted.
  resident->Vanish();
  // The two slots are released at different moments: the old field's token slot right in Vanish,
  // the target's incoming slot when the body is deleted. Code reading the incoming slot can
  // therefore still meet a vanishing token.
  EXPECT_EQ(f->GetToken(), nullptr);
  EXPECT_EQ(g->GetIncoming(), resident);
  // Long enough for the vanishing to finish and for the world to delete the body, which is what
  // empties the slot.
  env.Step(0.6f);
  EXPECT_EQ(env.world->FindBody("resident"), nullptr);
  EXPECT_EQ(g->GetIncoming(), nullptr);
  // A field that goes takes its tokens' links along.
  ceToken* stay = env.Spawn("stay", 2);
  g->SetToken(stay);
  stay->SetField(g);
  // Deleting the field clears the token's pointer at once. The update afterwards shows that a
  // token without a field keeps running and stays idle.
  env.world->DeleteBody(g);
  EXPECT_EQ(stay->GetField(), nullptr);
  env.Step(0.02f);
  EXPECT_EQ(stay->GetState(), ceToken::kIdle);
}

}  // namespace

namespace {

using entitytest::BoardEnv;

// A fade restarted on its own colour passes through values one below it.
bool NearColour(ARGB a, ARGB b) {
  // Compares the four 8-bit channels one at a time. The casts to int matter: an unsigned
  // difference would wrap for a smaller first value. 0xFE against 0xFF gives -1 and passes, 0x00
  // against 0xFF gives -255 and fails.
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

// Gives 0 for a null object or one without a skin. None of the colours tested for equality is 0,
// so those checks fail cleanly and do not crash.
ARGB SkinColour(cAnimatedObject* object) {
  cSkin* skin = object ? object->GetFirstSkin() : nullptr;
  return skin ? static_cast<cModel*>(skin)->GetColor() : 0;
}

// Rows 0 to 2 are a quarter turn a about the board's vertical over the model's own stand-up turn.
void ExpectTurn(cAnimatedObject* object, float a) {
  const cMatrix4& m = object->GetLocalMatrix();
  const float c = std::cos(a), s = std::sin(a);
  // For a = 0 the rows are (1, 0, 0), (0, 0, -1), (0, 1, 0); a quarter turn makes the first (0, 1,
  // 0) and the last (-1, 0, 0). The middle row does not depend on the angle.
  const float expected[3][3] = {{c, s, 0}, {0, 0, -1}, {-s, c, 0}};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.m[r][k], expected[r][k], 1e-6) << r << "," << k;
  }
}

// Sets the layer count before loading the model, so the tests see a model built for a count that
// is already there. The world owns the returned field.
ceField* LoadedField(BoardEnv& env, const char* modelName, int32_t layers) {
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  f->SetLayerCount(layers);
  f->LoadModel(modelName, 1.0f);
  return f;
}

TEST(ceFieldModelTest, TheSlabAndLayersTakeTheirQuarterTurnsGreyAndStayUnsaved) {
  BoardEnv env;
  ceField* f = LoadedField(env, "props/field", 2);
  // The field's generator starts from the tick count: first the slab's turn, then each layer's.
  cRandom random(4242);
  // The shift drops the lowest bit and the mask keeps two, giving 0 to 3 quarter turns.
  ExpectTurn(f->GetCellModel(), static_cast<float>((random.Step() >> 1) & 3) * kPi / 2.0f);
  // Three draws although the field has two layers, so the draws do not depend on the count. The
  // mask of 15 allows several full turns: 5 quarter turns look like 1. Changing the order of the
  // draws would change the turns expected here.
  for (int32_t i = 0; i < 3; ++i) ExpectTurn(f->GetLayer(i), static_cast<float>((random.Step() >> 1) & 15) * kPi / 2.0f);
  EXPECT_EQ(f->GetCellModel()->GetType(), "ANIMATEDOBJECT");
  EXPECT_EQ(f->GetCellModel()->GetParent(), f);
  EXPECT_EQ(f->GetCellModel()->GetPosition(), cVector3(0, 0, 15));
  // Layer i sits 1.5 x (i + 1) from the slab towards smaller z, so layer 2 is at 15 - 4.5 = 10.5.
  EXPECT_EQ(f->GetLayer(2)->GetPosition(), cVector3(0, 0, 15 - 1.5f - 3.0f));
  EXPECT_EQ(SkinColour(f->GetCellModel()), 0xFF808080u);
  // Layers start with alpha 0 while the slab is opaque. A layer within the count is thus not
  // hidden, yet still clear until it fades in.
  EXPECT_EQ(SkinColour(f->GetLayer(0)), 0x00808080u);
  EXPECT_FALSE(f->GetLayer(0)->IsHidden());
  EXPECT_FALSE(f->GetLayer(1)->IsHidden());
  EXPECT_TRUE(f->GetLayer(2)->IsHidden());
  EXPECT_FALSE(f->DropsIn());
  const std::string saved = f->SaveScript("", true).CStr();
  // The test takes a '>' in the script as the sign that the slab or a layer was written along with
  // the field.
  EXPECT_EQ(saved.find('>'), std::string::npos) << saved;
}

// The switch lies above 960 and at or below 1024. A width of 0 counts with the wide ones, although
// 1 counts with the narrow ones.
TEST(ceFieldModelTest, TheLayersMaterialFollowsTheConfiguredWidth) {
  const struct {
    int32_t width;
    const char* material;
  } cases[] = {{960, "SYSTEM/lighted"}, {1, "SYSTEM/lighted"}, {1024, "SYSTEM/n_crystal_01"}, {0, "SYSTEM/n_crystal_01"}};
  for (const auto& c : cases) {
    // A new environment for each width, since the width is given when it is built.
    BoardEnv env(c.width);
    ceField* f = LoadedField(env, "props/field", 3);
    for (int32_t i = 0; i < 3; ++i) {
      cSkin* skin = f->GetLayer(i)->GetFirstSkin();
      ASSERT_NE(skin, nullptr);
      ASSERT_NE(skin->GetMaterial(0), nullptr);
      EXPECT_EQ(skin->GetMaterial(0)->GetName(), c.material) << c.width;
    }
  }
}

TEST(ceFieldModelTest, TheFieldRisesToItsLayersThenBrokenLayersGoInTheNextUpdate) {
  BoardEnv env;
  ceField* f = LoadedField(env, "props/field", 2);
  // Replaces the delay chosen on loading, so the rise begins at a known time.
  f->riseTimer = 0.5f;
  env.StopSounds();
  env.Step(0.48f);
  EXPECT_EQ(f->GetCellModel()->GetPosition().z, 15.0f);
  // The layers fade in during the delay, before anything moves: the alpha has already gone from 0
  // to 0x80.
  EXPECT_EQ(SkinColour(f->GetLayer(1)), 0x80808080u);
  EXPECT_TRUE(env.Playing().empty());
  // Carries the total to 0.51 s, just past the delay. The timer stops at exactly 0 and the sound
  // plays once.
  env.Step(0.03f);
  EXPECT_EQ(f->riseTimer, 0.0f);
  ASSERT_EQ(env.Playing().size(), 1u);
  EXPECT_EQ(env.Playing()[0].sound, "sfx/field_up");
  EXPECT_FLOAT_EQ(env.Playing()[0].volume, 0.25f);
  EXPECT_FLOAT_EQ(env.Playing()[0].pitch, 1.05f);
  // 12 units a second up to 1.5 a layer, the layers stacked on it.
  const float z0 = f->GetCellModel()->GetPosition().z;
  env.Step(0.5f);
  // Measured from z0 because the slab has already moved a little in the step that ended the delay;
  // half a second at 12 units is 6.
  EXPECT_NEAR(f->GetCellModel()->GetPosition().z, z0 - 6.0f, 1e-3);
  env.Step(1.0f);
  // Two layers stop the slab at 2 x 1.5 = 3, which puts the upper layer level with the board at 0.
  // The whole way from 15 is 12 units, one second, so the stop must hold for the rest of the time.
  EXPECT_FLOAT_EQ(f->GetCellModel()->GetPosition().z, 3.0f);
  EXPECT_FLOAT_EQ(f->GetLayer(0)->GetPosition().z, 1.5f);
  EXPECT_FLOAT_EQ(f->GetLayer(1)->GetPosition().z, 0.0f);
  EXPECT_EQ(f->GetMarker()->GetLocalMatrix().GetTranslation().z, 3.0f);
  env.Step(1.0f);
  EXPECT_TRUE(NearColour(SkinColour(f->GetLayer(0)), 0xD880C0FEu)) << std::hex << SkinColour(f->GetLayer(0));
  EXPECT_EQ(entitytest::ColourOf(f->GetMarker()), 0xFFFFFFFFu);

  EXPECT_EQ(f->BreakLayer(), 1);
  // BreakLayer lowers the count at once but leaves the layer's model showing until the next
  // update. Layers go from the highest index down: 1 first, then 0.
  EXPECT_FALSE(f->GetLayer(1)->IsHidden());
  env.Step(0.01f);
  EXPECT_TRUE(f->GetLayer(1)->IsHidden());
  EXPECT_EQ(f->BreakLayer(), 0);
  EXPECT_FALSE(f->GetLayer(0)->IsHidden());
  env.Step(0.01f);
  EXPECT_TRUE(f->GetLayer(0)->IsHidden());
  EXPECT_TRUE(f->GetMarker()->IsFading());
  // The slab comes up to the board's face.
  env.Step(1.0f);
  EXPECT_EQ(f->GetCellModel()->GetPosition().z, 0.0f);
  EXPECT_EQ(entitytest::ColourOf(f->GetMarker()), 0x00FFFFFFu);
}

// The model name decides that this field drops in. It starts at -50, on the other side of the
// board from a rising one, and its slab begins clear instead of opaque.
TEST(ceFieldModelTest, AFieldThatDropsInGlidesFromAboveWithoutASound) {
  BoardEnv env;
  ceField* f = LoadedField(env, "props/field_03", 1);
  EXPECT_TRUE(f->DropsIn());
  EXPECT_EQ(f->riseTimer, 300.0f);
  EXPECT_EQ(f->GetCellModel()->GetPosition().z, -50.0f);
  EXPECT_EQ(f->GetLayer(0)->GetPosition().z, -51.5f);
  EXPECT_EQ(f->GetMarker()->GetLocalMatrix().GetTranslation().z, -50.0f);
  EXPECT_EQ(SkinColour(f->GetCellModel()), 0x00808080u);
  // Shortens the delay of 300 set on loading; the glide starts in the step below, which runs past
  // 0.1.
  f->riseTimer = 0.1f;
  env.StopSounds();
  env.Step(0.11f);
  float z = f->GetCellModel()->GetPosition().z;
  // With one layer the target is 1.5. About 0.048 of the distance is left after a second, so from
  // -50 the 51.5 shrink to about 2.4 and then to 0.12. The slab gets nearer without arriving,
  // hence the strict comparisons.
  for (int second = 0; second < 3; ++second) {
    env.Step(1.0f);
    const float next = f->GetCellModel()->GetPosition().z;
    EXPECT_GT(next, z);
    EXPECT_LT(next, 1.5f);
    // An exponential glide: 3 per second of what is left.
    EXPECT_NEAR(1.5f - next, (1.5f - z) * std::pow(0.97f, 100.0f), 1e-2);
    z = next;
  }
  EXPECT_TRUE(env.Playing().empty());
}

TEST(ceFieldModelTest, ALoweredFieldSinksAfterItsDelay) {
  BoardEnv env;
  ceField* f = LoadedField(env, "props/field", 0);
  f->riseTimer = 0.1f;
  // With no layers the slab rises the full 15 units, 1.25 s at 12 a second after the delay, so 2 s
  // are enough.
  env.Step(2.0f);
  EXPECT_EQ(f->GetCellModel()->GetPosition().z, 0.0f);
  f->lowered = true;
  f->riseTimer = 0.2f;
  env.StopSounds();
  env.Step(0.21f);
  // Sinking waits on the same timer as rising and also plays one sound when it starts.
  EXPECT_EQ(env.Playing().size(), 1u);
  env.Step(0.5f);
  // Half a second gives 6 units. The tolerance covers the movement in the step that ended the
  // delay, about 0.12 for a hundredth of a second.
  EXPECT_NEAR(f->GetCellModel()->GetPosition().z, 6.0f, 0.15f);
  env.Step(1.0f);
  EXPECT_EQ(f->GetCellModel()->GetPosition().z, 15.0f);
}

// The slab reads the chained state from its token, so it darkens and brightens again with no call
// on the field itself.
TEST(ceFieldModelTest, AChainedTokenKeepsItsFieldGrey) {
  BoardEnv env;
  env.MakeBoard(1);
  ceField* f = env.level->GetCell(0, 0);
  f->LoadModel("props/field", 1.0f);
  f->riseTimer = 0.01f;
  ceToken* t = env.Settle(0, 0, 1);
  env.Step(2.0f);
  EXPECT_EQ(SkinColour(f->GetCellModel()), 0xFFFEFEFEu);
  t->SetChained(true);
  env.Step(1.0f);
  // An upper bound and not an exact colour: it is enough that the slab has gone well below its
  // bright value.
  EXPECT_LT(ColorR(SkinColour(f->GetCellModel())), 0x70u);
  EXPECT_TRUE(f->IsTokenChained());
  t->SetChained(false);
  env.Step(0.4f);
  EXPECT_EQ(SkinColour(f->GetCellModel()), 0xFFFEFEFEu);
}

}  // namespace
