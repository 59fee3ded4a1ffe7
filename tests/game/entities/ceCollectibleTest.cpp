// Collectibles: the flight paths, the smoke colour of SetColor, how long each kind of effect
// lives (with and without a world), the resting item's size by its height, clicks on hidden
// items, a projectile's damage at its target, the token hits that spawn power-up effects, the
// saved form read back into a fresh spawn mid-flight, and commits to the prototype.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/cProperty.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceWayPoint.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;
using entitytest::ColourOf;
using entitytest::OffsetOf;
using entitytest::TextureOf;

// One world step; env.Step(kStep) is used below wherever a test needs a single update.
constexpr float kStep = cGameWorld::kPhysicsStep;

// The class is set before the sub-index. The world owns the body and deletes it after its removal,
// so the returned pointer must not be used once the collectible may have ended.
ceCollectible* SpawnCollectible(BoardEnv& env, const char* name, int32_t classId, int32_t subIndex = -1) {
  auto* c = static_cast<ceCollectible*>(env.world->SpawnEntity(name, "COLLECTIBLE"));
  c->SetClassID(classId);
  c->SetSubIndex(subIndex);
  return c;
}

// Asks the world by name, because a pointer to the collectible may already dangle when this is
// called.
bool Gone(BoardEnv& env, const char* name) { return env.world->FindChild(name) == nullptr; }

void ExpectNear(const cVector3& a, const cVector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Cuts the text at each CR LF and keeps empty lines. Text after the last CR LF is dropped:
// "a\r\nb\r\nc" gives "a" and "b", and an empty text gives nothing.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    out.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  return out;
}

TEST(ceCollectibleTest, FlightsFollowTheirPathsAndArriveAtTheEnd) {
  struct Case {
    int32_t path;
    float flyTime;
    cVector3 atHalfTime;
  };
  // The flight is 10 units long. At half time the straight path has covered 5 of them, while the
  // accelerating one has covered 10 x 0.5 x 0.5 = 2.5.
  const Case cases[] = {
      {ceCollectible::kStraight, 1.0f, {5, 0, 0}},
      // The arc rises d / 2 towards the viewer at half time.
      {ceCollectible::kArc, 1.0f, {5, 0, -5}},
      {ceCollectible::kAccelerating, 1.0f, {2.5f, 0, 0}},
      {ceCollectible::kLowArc, 1.0f, {2.5f, 0, -3.75f}},
      // No path, or no time: the collectible stays where it was launched from.
      {ceCollectible::kNoFlight, 1.0f, {0, 0, 0}},
      {ceCollectible::kArc, 0.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "path " << c.path << ", time " << c.flyTime);
    BoardEnv env;
    // A mist: it never ends by itself.
    ceCollectible* orb = SpawnCollectible(env, "orb", ceCollectible::kMist);
    // A place off the path, so that the check after Launch proves that Launch itself moves the
    // collectible to the start, even when no flight follows.
    orb->SetPosition(cVector3(7, 7, 7));
    orb->Launch(cVector3(10, 0, 0), cVector3(0, 0, 0), nullptr, c.flyTime, c.path);
    ExpectNear(orb->GetPosition(), cVector3(0, 0, 0), 0.0f);
    env.Step(0.5f);
    ExpectNear(orb->GetPosition(), c.atHalfTime, 2e-3f);
    // A zero half-time position marks the rows without a flight. They are run on to 1.5 s, past
    // the 1 s flight time, to show that they neither move nor end.
    if (c.atHalfTime == cVector3(0, 0, 0)) {
      env.Step(1.0f);
      ExpectNear(orb->GetPosition(), cVector3(0, 0, 0), 0.0f);
      EXPECT_FALSE(orb->IsRemoved());
      continue;
    }
    // The arrival removes it; the rest of that update still ran.
    const int frames = env.StepUntil([&] { return Gone(env, "orb"); }, 100);
    // Half of the 1 s flight is left, which is 50 updates. Summed float steps can fall just short
    // of 1 s, and then one more update is needed.
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 51);
  }
}

TEST(ceCollectibleTest, SetColorGivesTheSmokeTrailItsColourButNotForThreeNineAndTen) {
  struct Case {
    ARGB colour;
    ARGB smoke;
  };
  // The expected smoke is the low 24 bits of the colour plus 0x20FFFFFF, for example 0x102030 +
  // 0x20FFFFFF = 0x2110202F. The colour's own alpha has no part in it, and black causes no carry,
  // so its alpha stays 0x20.
  const Case cases[] = {
      // The addition carries into the alpha byte: alpha 0x21, red, green and blue one less.
      {0xAF102030u, 0x2110202Fu},
      {0x00000000u, 0x20FFFFFFu},
      {0xFFFFFFFFu, 0x21FFFFFEu},
  };
  BoardEnv env;
  ceCollectible* orb = SpawnCollectible(env, "orb", ceCollectible::kProjectile);
  for (const Case& c : cases) {
    orb->SetColor(c.colour);
    EXPECT_EQ(orb->GetSmokeEmitter().GetStartColour(), c.smoke) << std::hex << c.colour;
    EXPECT_EQ(orb->GetMainSprite()->GetColor(), c.colour);
    EXPECT_EQ(orb->GetColor(), c.colour);
  }
  // The sprite takes these three values like any colour, but the smoke keeps what the last row
  // above gave it. This loop therefore depends on running after that one, on the same orb.
  for (ARGB value : {3u, 9u, 10u}) {
    orb->SetColor(value);
    EXPECT_EQ(orb->GetMainSprite()->GetColor(), value);
    EXPECT_EQ(orb->GetSmokeEmitter().GetStartColour(), 0x21FFFFFEu) << value;
  }
}

TEST(ceCollectibleTest, SubIndicesGiveTheUltrabeamAndSomePowerUpsTheirExtraSprites) {
  struct Case {
    int32_t classId;
    int32_t subIndex;
    const char* textureA;  // a prefix; null: no extra sprites
    const char* textureB;
    float widthA, heightA, widthB;
    float z;  // the sprites' offset
  };
  // In the rows with beam textures the z offset is minus half the height: 320 gives -160 and 96
  // gives -48. The lightning is 96 high as well but stays at 0, and the vortex rows start with
  // sprites of no size.
  const Case cases[] = {
      {ceCollectible::kUltraBeam, 0, "particles/prtcl_beam_01", "particles/prtcl_beam_02", 72, 320, 128, -160},
      {ceCollectible::kPowerUp, 3, "particles/prtcl_beam_01", "particles/prtcl_beam_02", 8, 96, 16, -48},
      {ceCollectible::kPowerUp, 18, "particles/prtcl_beam_01", "particles/prtcl_beam_02", 8, 96, 16, -48},
      {ceCollectible::kPowerUp, 6, "tokens/vortex_02", "tokens/vortex_02", 0, 0, 0, 0},
      {ceCollectible::kPowerUp, 16, "particles/blob_01", "tokens/vortex_01", 0, 0, 0, 0},
      {ceCollectible::kPowerUp, 2, "particles/prtcl_lightning_0", "particles/prtcl_lightning_0", 12, 96, 12, 0},
      {ceCollectible::kPowerUp, 0, nullptr, nullptr, 0, 0, 0, 0},
      {ceCollectible::kGlow, 3, nullptr, nullptr, 0, 0, 0, 0},
  };
  BoardEnv env;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.classId << ", sub-index " << c.subIndex);
    ceCollectible* fx = SpawnCollectible(env, "fx", c.classId, c.subIndex);
    // Without extra sprites the collectible has its three basic models. The other rows add a pair,
    // which makes five.
    if (!c.textureA) {
      EXPECT_EQ(fx->GetEffectA(), nullptr);
      EXPECT_EQ(fx->GetModelCount(), 3);
      continue;
    }
    cSprite* a = fx->GetEffectA();
    cSprite* b = fx->GetEffectB();
    ASSERT_TRUE(a && b);
    // Searching backwards from position 0 can match just at the start, so this tests for a prefix
    // and ignores how the texture name goes on.
    EXPECT_EQ(TextureOf(a).rfind(c.textureA, 0), 0u) << TextureOf(a);
    EXPECT_EQ(TextureOf(b).rfind(c.textureB, 0), 0u) << TextureOf(b);
    EXPECT_FLOAT_EQ(a->GetWidth(), c.widthA);
    EXPECT_FLOAT_EQ(a->GetHeight(), c.heightA);
    EXPECT_FLOAT_EQ(b->GetWidth(), c.widthB);
    EXPECT_FLOAT_EQ(OffsetOf(a).z, c.z);
    // The pair is built hidden; the test of the power-up effects below sees it become visible with
    // the first update.
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(a->IsBillboard());
    EXPECT_EQ(a->GetColor(), 0xFFFFFFFFu);
    // Made once.
    fx->SetSubIndex(c.subIndex);
    // Setting the same sub-index again must not add a second pair, which would make seven models.
    EXPECT_EQ(fx->GetModelCount(), 5);
  }
}

TEST(ceCollectibleTest, DebrisPiecesReseedFromTheirSubIndexBeforeDrawingTheirLook) {
  BoardEnv env;
  const uint32_t tick = 987654;
  // The negative and the largest value make the seed product wrap, which the unsigned arithmetic
  // below reproduces.
  for (int32_t subIndex : {1, 977, 16383, -5, INT32_MAX}) {
    SCOPED_TRACE(subIndex);
    // The collectible's generator starts from the tick count.
    platform::FixTickCount(tick);
    auto* piece = static_cast<ceCollectible*>(env.world->SpawnEntity("riffle", "COLLECTIBLE"));
    // The sub-index comes first here, unlike in SpawnCollectible: setting the debris class draws
    // the look at once, and the seed for it is made from the sub-index.
    piece->SetSubIndex(subIndex);
    piece->SetClassID(ceCollectible::kDebris);
    // Repeats the collectible's own draws from the same tick. One step gives a factor from 0 to
    // 1023, and its product with the sub-index becomes the new seed.
    cRandom expected(tick);
    const uint32_t x = expected.Step();
    // Modulo 2^32.
    expected.Seed(static_cast<uint32_t>(subIndex) * ((x >> 1) & 1023u));
    // Frame, size and param take one fraction each, in this order, and swapping two draws would
    // change the values. A fraction of 0.6 would give frame 2, because 2.4 is truncated.
    EXPECT_EQ(piece->GetMainSprite()->GetFrame(), TruncToInt(4.0f * expected.NextFraction()));
    EXPECT_FLOAT_EQ(piece->GetTargetSize(), 1.0f + 7.0f * expected.NextFraction());
    EXPECT_FLOAT_EQ(piece->GetParam(), 1.0f + 2.0f * expected.NextFraction());
    EXPECT_FALSE(piece->GetMainSprite()->IsBillboard());
  }
}

TEST(ceCollectibleTest, TheProjectileSmokeTrailIsHalvedOnceOnSmallScreens) {
  // The full rate is 80, and of these widths just 960 halves it, to 40. A second halving would
  // show as 20. Width 0 counts as a screen of full size.
  for (const int32_t width : {0, 960, 1280}) {
    BoardEnv env(width);
    ceCollectible* orb = SpawnCollectible(env, "orb", ceCollectible::kProjectile, 1);
    orb->Launch(cVector3(20, 0, 0), cVector3(), nullptr, 1.0f, ceCollectible::kStraight);
    env.Step(kStep);
    EXPECT_FLOAT_EQ(orb->GetSmokeEmitter().GetRate(), width == 960 ? 40.0f : 80.0f) << width;
  }
}

TEST(ceCollectibleTest, AProjectileInThePlayingLayoutCarriesTheProjectileLight) {
  for (const int32_t mode : {cGameInterface::kModePlaying, 1}) {
    SCOPED_TRACE(mode);
    BoardEnv env;
    env.world->GetInterface()->SetMode(mode);
    // The light must exist before the launch, because its place and flash are checked right after
    // it. The orb is never handed the light.
    auto* light = static_cast<ceLight*>(env.world->SpawnEntity("ProjectileLight", "LIGHT"));
    ceCollectible* orb = SpawnCollectible(env, "orb", ceCollectible::kProjectile, 1);
    orb->SetColor(0xFF3060C0u);
    orb->Launch(cVector3(20, 0, 0), cVector3(1, 2, 3), nullptr, 1.0f, ceCollectible::kStraight);
    const bool playing = mode == cGameInterface::kModePlaying;
    // The launch moves the light to the flight's start and makes it flash for the flight's 1 s. In
    // the other mode it stays at its own place.
    EXPECT_EQ(light->GetPosition(), playing ? cVector3(1, 2, 3) : cVector3(0, 0, -1));
    EXPECT_FLOAT_EQ(light->GetFlashLeft(), playing ? 1.0f : 0.0f);
    env.Step(0.5f);
    // The flight covers (19, -2, -3) in 1 s, so one 0.01 s step is (0.19, -0.02, -0.03). That is
    // how far the light lags behind the orb.
    if (playing) {
      // The trail runs before the step's move: the light is where the orb was.
      ExpectNear(light->GetPosition(), orb->GetPosition() - cVector3(0.19f, -0.02f, -0.03f), 1e-3f);
      // The triangle envelope at half time: full intensity, in the orb's colour gone almost clear.
      EXPECT_NEAR(light->GetLightRecord()->intensity, 5.0f, 0.1f);
      // The colour lies a tenth of the way from clear white to the orb's colour. Subtracting
      // 0x01000000 lowers the alpha byte by one and leaves red, green and blue alone.
      EXPECT_EQ(light->GetLightRecord()->colour, LerpColor(0x00FFFFFFu, 0xFF3060C0u, 0.1f) - 0x01000000u);
    } else {
      EXPECT_EQ(light->GetPosition(), cVector3(0, 0, -1));
    }
  }
}

TEST(ceCollectibleTest, TheRestOfTheArrivalUpdateStillRuns) {
  BoardEnv env;
  // A hidden item on a short flight, clicked for the update in which it arrives.
  auto* item = static_cast<ceCollectible*>(env.world->SpawnEntity("item", "COLLECTIBLE"));
  // Sub-indices count in groups of four: 9 is item 1 of group 2, which is where the 21 in the
  // property name below comes from.
  item->SetSubIndex(9);
  item->Launch(cVector3(5, 0, 0), cVector3(), nullptr, kStep, ceCollectible::kStraight);
  // Click just leaves a flag for the next update. The flight lasts a single step, so that same
  // update also removes the item, and the click must still be counted.
  item->Click();
  env.Step(kStep);
  EXPECT_TRUE(Gone(env, "item"));
  EXPECT_EQ(env.level->GetProperty("PowerUpFound21", 0), 1.0f);
}

TEST(ceCollectibleTest, AnExplosionFiresEveryBurstAndLivesOneUpdateAlsoWithoutAWorld) {
  BoardEnv env;
  auto* light = static_cast<ceLight*>(env.world->SpawnEntity("ExplosionLight", "LIGHT"));
  ceCollectible* blast = SpawnCollectible(env, "blast", ceCollectible::kExplosion);
  blast->SetPosition(cVector3(3, 4, 5));
  env.Step(kStep);
  EXPECT_TRUE(Gone(env, "blast"));
  // Each sum adds the particles of separate bursts that go into the same system, so a missing
  // burst shows up as a lower count.
  EXPECT_EQ(env.Live("ps_gravityspark"), 250 + 100);
  EXPECT_EQ(env.Live("ps_blursmoke"), 100 + 75);
  EXPECT_EQ(env.Live("ps_smoke"), 100 + 50);
  EXPECT_EQ(env.Live("ps_debris"), 15 + 7);
  EXPECT_EQ(light->GetPosition(), cVector3(3, 4, 5));
  // The tolerance of one step allows for the light having already counted down during this update.
  EXPECT_NEAR(light->GetFlashLeft(), 3.6f, kStep);

  // Without a world: no emitters, no light, but still one update.
  cBody* loose = env.world->GetPrototype("COLLECTIBLE")->Spawn("loose");
  // The body had to be spawned first, since its prototype comes from the world. From here on it
  // has no world, and the test itself calls OnSpawn and Update.
  env.game->SetWorld(nullptr);
  loose->OnSpawn();
  static_cast<ceCollectible*>(loose)->SetClassID(ceCollectible::kExplosion);
  loose->Update(kStep, kStep);
  EXPECT_TRUE(loose->IsRemoved());
  EXPECT_TRUE(loose->IsRemovalConfirmed());
  // The world is put back before the clean-up. It never took in this body, so the test deletes it.
  env.game->SetWorld(env.world);
  delete loose;
}

TEST(ceCollectibleTest, AGlowRisesHoldsAndFadesOverItsParamThenRemovesItself) {
  BoardEnv env;
  ceCollectible* glow = SpawnCollectible(env, "glow", ceCollectible::kGlow);
  glow->SetColor(0xFF2060A0u);
  // For a glow the param is its lifetime in seconds.
  glow->SetParam(2.0f);
  std::vector<uint32_t> alpha;  // after each update
  std::vector<ARGB> halo;
  // The condition runs after each update, so entry i holds the state after i + 1 steps: alpha[19]
  // belongs to 0.2 s. The update that removes the glow records nothing, hence 201 updates but 200
  // entries.
  const int frames = env.StepUntil(
      [&] {
        // This has to come first: once the glow is gone, the pointer used in the next lines is
        // dead.
        if (Gone(env, "glow")) return true;
        alpha.push_back(ColourOf(glow->GetMainSprite()) >> 24);
        // For the body colour 0xFF2060A0 the value checked at the end fits 0x80 added to each of
        // red, green and blue: 0x20 becomes 0xA0, 0x60 becomes 0xE0, and 0xA0 is capped at 0xFF.
        halo.push_back(ColourOf(glow->GetGlowSprite()));
        return false;
      },
      300);
  // 0.01 s steps add up to just below 2 s after 200 of them.
  EXPECT_EQ(frames, 201);
  ASSERT_EQ(alpha.size(), 200u);
  EXPECT_NEAR(alpha[19], 127u, 1u);  // 0.2 s: half way up
  EXPECT_GE(alpha[39], 253u);        // 0.4 s
  // The alpha rises for 0.4 s, stays full until 1 s and then falls to zero over the second half of
  // the life.
  for (int i = 40; i < 100; ++i) EXPECT_EQ(alpha[i], 0xFFu) << i;
  EXPECT_NEAR(alpha[149], 127u, 2u);  // 1.5 s: half way down
  EXPECT_EQ(alpha[199], 0u);          // 2 s
  // The glow sprite is the body's colour, brighter, at half its alpha.
  EXPECT_EQ(halo[60], 0x7FA0E0FFu);
}

TEST(ceCollectibleTest, PowerUpEffectsEndOnTimeInAWorldAndNeverWithoutOne) {
  struct Case {
    int32_t subIndex;
    int lastFrame;  // the update in which it removes itself, give or take one step
  };
  // With a param of 1 these effects last 3 s, 10 s and 0.5 s, counted in steps of 0.01 s.
  const Case cases[] = {{6, 300}, {16, 1000}, {2, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sub-index " << c.subIndex);
    BoardEnv env;
    ceCollectible* effect = SpawnCollectible(env, "pu", ceCollectible::kPowerUp, c.subIndex);
    effect->SetParam(1.0f);
    ASSERT_NE(effect->GetEffectA(), nullptr);
    env.Step(kStep);
    EXPECT_TRUE(effect->GetEffectA()->IsVisible());
    // The added 1 is the update already made above. The limit of 1100 leaves room for the longest
    // effect, which takes 1000.
    const int frames = env.StepUntil([&] { return Gone(env, "pu"); }, 1100) + 1;
    EXPECT_GE(frames, c.lastFrame);
    EXPECT_LE(frames, c.lastFrame + 1);

    cBody* loose = env.world->GetPrototype("COLLECTIBLE")->Spawn("loose");
    env.game->SetWorld(nullptr);
    loose->OnSpawn();
    auto* alone = static_cast<ceCollectible*>(loose);
    alone->SetClassID(ceCollectible::kPowerUp);
    alone->SetSubIndex(c.subIndex);
    // This is 11 s, longer than the longest of the three effects lives in a world, and without one
    // none of them may end.
    for (int i = 0; i < 1100; ++i) loose->Update(kStep, kStep);
    EXPECT_FALSE(loose->IsRemoved());
    // A flight still brings it to its end.
    alone->Launch(cVector3(1, 0, 0), cVector3(), nullptr, 0.1f, ceCollectible::kStraight);
    // A flight of 0.1 s takes ten updates; the eleventh covers a float sum that falls just short.
    for (int i = 0; i < 11; ++i) loose->Update(kStep, kStep);
    EXPECT_TRUE(loose->IsRemoved());
    env.game->SetWorld(env.world);
    delete loose;
  }
}

TEST(ceCollectibleTest, ARestingHiddenItemGrowsToTheSizeOfItsHeight) {
  struct Case {
    float y;
    float size;
  };
  // The lower the item lies, the larger it grows. The sizes do not follow one straight line: from
  // -80 to -60 they drop by 13, from -30 to -10 by just 1.
  const Case cases[] = {{-80, 30}, {-60, 17}, {-30, 8}, {-10, 7}};
  for (const Case& c : cases) {
    BoardEnv env;
    auto* item = static_cast<ceCollectible*>(env.world->SpawnEntity("item", "COLLECTIBLE"));
    item->SetPosition(cVector3(0, c.y, 0));
    // The size approaches its goal over time, so the item gets 10 s to come within 0.01 of it.
    env.Step(10.0f);
    EXPECT_NEAR(item->GetSize(), c.size, 0.01f) << c.y;
    EXPECT_FLOAT_EQ(item->GetMainSprite()->GetWidth(), item->GetSize());
  }
}

TEST(ceCollectibleTest, ClickedHiddenItemsMarkTheirGroupAndTheFourthOfAGroupPlaysTheFanfare) {
  BoardEnv env;
  env.level->SetPendingTutorialHint("HINT_ARROW_POWERUP");
  // The trophy value is compared with this starting value, so the test does not rely on the
  // profile beginning at zero.
  const float trophies = env.profile->GetProperty("TrophyValue7", 0);
  std::vector<ceCollectible*> items;
  // Sub-indices 4 to 7 are the four items of group 1, so clicking all of them completes the group.
  for (int32_t subIndex = 4; subIndex <= 7; ++subIndex) {
    auto* item = static_cast<ceCollectible*>(env.world->SpawnEntity("item", "COLLECTIBLE"));
    item->SetSubIndex(subIndex);
    item->SetClickable(true);
    items.push_back(item);
  }
  env.Step(1.0f);
  auto playing = [&](const std::string& sound) {
    for (const entitytest::Played& p : env.Playing()) {
      if (p.sound == sound) return true;
    }
    return false;
  };
  // subIndex 6 is item 2 of group 1.
  items[2]->Click();
  env.Step(kStep);
  // The name ends in the group and then the item, 1 and 2. The neighbour 11 must stay unmarked.
  EXPECT_EQ(env.level->GetProperty("PowerUpFound12", 0), 1.0f);
  EXPECT_EQ(env.level->GetProperty("PowerUpFound11", 0), 0.0f);
  // A single find has its own sound; the other one is the fanfare, kept for a complete group.
  EXPECT_TRUE(playing("sfx/event_hiddencollected"));
  EXPECT_FALSE(playing("sfx/gui_hiddencollected"));
  EXPECT_FALSE(items[2]->IsClickable());
  EXPECT_FALSE(items[2]->Collides());
  EXPECT_FLOAT_EQ(items[2]->GetTargetSize(), 0.0f);
  EXPECT_TRUE(env.level->GetPendingTutorialHint().IsEmpty());
  EXPECT_EQ(env.profile->GetProperty("TrophyValue7", 0), trophies + 1.0f);
  // It shrinks away and removes itself.
  const std::string clickedName = items[2]->name.CStr();
  EXPECT_GT(env.StepUntil([&] { return Gone(env, clickedName.c_str()); }, 200), 0);

  // Clears the sound of the first find, so that the checks below hear just what the later clicks
  // start.
  env.StopSounds();
  for (int i : {0, 1}) {
    items[i]->Click();
    env.Step(kStep);
  }
  // Three of the four are found by now, one short of the fanfare.
  EXPECT_FALSE(playing("sfx/gui_hiddencollected"));
  items[3]->Click();
  env.Step(kStep);
  EXPECT_TRUE(playing("sfx/gui_hiddencollected"));
  // Four clicks have added 1 each; completing the group gives no extra trophy count.
  EXPECT_EQ(env.profile->GetProperty("TrophyValue7", 0), trophies + 4.0f);
}

TEST(ceCollectibleTest, AClickOnAnythingButAHiddenItemOnlyClearsTheFlag) {
  BoardEnv env;
  // Sub-index 6 would mark PowerUpFound12 on a hidden item, so the zero checked below shows that
  // the class decides.
  ceCollectible* orb = SpawnCollectible(env, "orb", ceCollectible::kProjectile, 6);
  orb->Click();
  env.Step(kStep);
  // The update has already taken the flag, so the click cannot act later.
  EXPECT_FALSE(orb->TakeClicked());
  EXPECT_FLOAT_EQ(orb->GetTargetSize(), 7.5f);
  EXPECT_EQ(env.level->GetProperty("PowerUpFound12", 0), 0.0f);
  // Without a level the hidden item still shrinks, but nothing is counted.
  auto* item = static_cast<ceCollectible*>(env.world->SpawnEntity("item", "COLLECTIBLE"));
  item->SetSubIndex(6);
  // The game merely loses sight of the level; env still owns it. It is put back before the checks,
  // which read the level to show that nothing was counted.
  env.game->SetLevel(nullptr);
  item->Click();
  env.Step(kStep);
  env.game->SetLevel(env.level.get());
  EXPECT_FLOAT_EQ(item->GetTargetSize(), 0.0f);
  EXPECT_EQ(env.level->GetProperty("PowerUpFound12", 0), 0.0f);
}

TEST(ceCollectibleTest, AProjectileDamagesTheSideItReaches) {
  struct Case {
    const char* target;
    float playerMana;
    float enemyMana;
  };
  // Sub-index 2 costs the side that is hit 6 mana, 50 - 44, and leaves the other side alone. A
  // flight without a target costs neither.
  const Case cases[] = {{"enemy", 50, 44}, {"player", 44, 50}, {nullptr, 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target ? c.target : "no target");
    BoardEnv env;
    auto* player = static_cast<ceActor*>(env.world->SpawnEntity("player", "ACTOR"));
    auto* enemy = static_cast<ceActor*>(env.world->SpawnEntity("enemy", "ACTOR"));
    // The world has to know which actor stands for which side before a hit can be charged to one
    // of them.
    env.world->SetActors(player, enemy);
    env.level->SetProperty("Save_Mana", 50.0f, 0);
    env.level->SetProperty("Save_EnemyMana", 50.0f, 0);
    ceCollectible* orb = SpawnCollectible(env, "projectile", ceCollectible::kProjectile, 2);
    cBody* target = c.target ? env.world->FindBody(c.target) : nullptr;
    orb->Launch(cVector3(20, 0, 0), cVector3(), target, 0.5f, ceCollectible::kArc);
    env.Step(0.6f);
    EXPECT_TRUE(Gone(env, "projectile"));
    EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), c.playerMana);
    EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), c.enemyMana);
    // The impact gives off its smoke in all three cases, also when nobody is hit.
    EXPECT_GE(env.Live("ps_smoke"), 100);
  }
}

TEST(ceCollectibleTest, ATargetRemovedInFlightIsDroppedAndADeletedOneForgotten) {
  BoardEnv env;
  auto* enemy = static_cast<ceActor*>(env.world->SpawnEntity("enemy", "ACTOR"));
  env.world->SetActors(nullptr, enemy);
  env.level->SetProperty("Save_EnemyMana", 50.0f, 0);
  ceCollectible* orb = SpawnCollectible(env, "orb", ceCollectible::kProjectile, 2);
  orb->Launch(cVector3(20, 0, 0), cVector3(), enemy, 0.5f, ceCollectible::kStraight);
  // The enemy is marked while the orb is in flight, and the next update must drop the target. The
  // orb still flies on to its end, but the arrival costs no mana.
  enemy->MarkRemoved();
  env.Step(kStep);
  EXPECT_EQ(orb->GetTarget(), nullptr);
  env.Step(0.6f);
  EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), 50.0f);

  ceCollectible* beam = SpawnCollectible(env, "beam", ceCollectible::kBeam);
  cBody* reference = env.world->SpawnEntity("ref", "WAYPOINT");
  beam->SetTarget(reference);
  beam->SetReference(reference);
  // No update follows this deletion, so both pointers must be cleared by the deletion itself. The
  // same body serves in both roles to show that neither is missed.
  env.world->DeleteBody(reference);
  EXPECT_EQ(beam->GetTarget(), nullptr);
  EXPECT_EQ(beam->GetReference(), nullptr);
}

TEST(ceCollectibleTest, TokenHitsSpawnTheLightningAndTheVortex) {
  BoardEnv env;
  env.MakeBoard(2);
  // The hit moves this light to the struck token, so it has to exist beforehand.
  auto* light = static_cast<ceLight*>(env.world->SpawnEntity("ExplosionLight", "LIGHT"));
  ceToken* struck = env.Settle(0, 0, 1);
  env.Step(1.0f);
  struck->HitByPowerUp(19);
  EXPECT_EQ(light->GetPosition(), struck->GetPosition());
  EXPECT_EQ(light->GetLightRecord()->type, cLightRecord::kPoint);
  EXPECT_FLOAT_EQ(light->GetLightRecord()->intensity, 20.0f);
  // The cast gives null both when no such body exists and when it is of another type, so the
  // ASSERT below covers both.
  auto* bolt = dynamic_cast<ceCollectible*>(env.world->FindBody("pu_lightning"));
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->GetClassID(), ceCollectible::kPowerUp);
  EXPECT_EQ(bolt->GetSubIndex(), 19);
  // The bolt is placed 40 units nearer to the viewer than the token, since negative z points
  // towards the viewer.
  EXPECT_EQ(bolt->GetPosition(), struck->GetPosition() + cVector3(0, 0, -40));
  EXPECT_NE(bolt->GetEffectA(), nullptr);

  ceToken* swirled = env.Settle(1, 1, 2);
  env.Step(1.0f);
  swirled->HitByPowerUp(6);
  auto* vortex = dynamic_cast<ceCollectible*>(env.world->FindBody("vortexeffect"));
  ASSERT_NE(vortex, nullptr);
  EXPECT_EQ(vortex->GetSubIndex(), 6);
  EXPECT_FLOAT_EQ(vortex->GetParam(), 5.0f);  // (level 0 + 1) x the token's size
  EXPECT_EQ(vortex->GetPosition(), swirled->GetPosition() + cVector3(0, 0, -1.2f));
}

TEST(ceCollectibleTest, ASaveInMidFlightReadIntoAFreshSpawnFliesOnThroughTheSamePoints) {
  BoardEnv env;
  cBody* enemy = env.world->SpawnEntity("enemy", "WAYPOINT");
  ceCollectible* orb = SpawnCollectible(env, "projectile", ceCollectible::kProjectile, 2);
  orb->SetColor(0xFF40C080u);
  orb->Launch(cVector3(30, 10, 0), cVector3(0, 0, -5), enemy, 1.0f, ceCollectible::kLowArc);
  // The save is taken at 0.3 s of a 1 s flight, so the elapsed time has to be restored along with
  // the end points.
  env.Step(0.3f);

  const std::string saved = orb->SaveScript("", false).CStr();
  const size_t classAt = saved.find("\"Save_ClassID\"");
  ASSERT_NE(classAt, std::string::npos);
  // The class comes back first: setting it resets the sizes that follow.
  EXPECT_LT(classAt, saved.find("\"Save_Size\""));
  EXPECT_LT(classAt, saved.find("\"Save_TargetSize\""));
  auto* copy = static_cast<ceCollectible*>(env.world->SpawnEntity("copy", "COLLECTIBLE"));
  // The saved text is a script: running its lines in their order on the new collectible rebuilds
  // the state.
  for (const std::string& line : Lines(saved)) copy->Execute(line.c_str());
  EXPECT_EQ(copy->GetClassID(), ceCollectible::kProjectile);
  EXPECT_EQ(copy->GetSubIndex(), 2);
  EXPECT_EQ(copy->GetState(), ceCollectible::kLowArc);
  // The target must come back as the very same body, although a text cannot hold a pointer.
  EXPECT_EQ(copy->GetTarget(), enemy);
  EXPECT_FLOAT_EQ(copy->GetSize(), orb->GetSize());
  EXPECT_FLOAT_EQ(copy->GetTargetSize(), orb->GetTargetSize());
  EXPECT_EQ(copy->GetTexture(), orb->GetTexture());
  // 60 updates take both from 0.3 s to 0.9 s, short of the arrival at 1 s, so neither body is
  // removed while its pointer is in use.
  for (int i = 0; i < 60; ++i) {
    env.Step(kStep);
    ExpectNear(copy->GetPosition(), orb->GetPosition(), 1e-4f);
  }
}

TEST(ceCollectibleTest, ThePrototypeStoresItsCommitsWithoutModels) {
  BoardEnv env;
  cBody* prototype = env.world->GetPrototype("COLLECTIBLE");
  // The values probe the conversion to integers: 1e30 is held at INT32_MAX, and -7.9 loses its
  // fraction and becomes -7. An unknown target name leaves the target null.
  for (const char* line : {"sp \"Save_ClassID\" 12", "sp \"Save_SubIndex\" 1e30", "sp \"Save_Texture\" \"x\"",
                           "sp \"Save_State\" -7.9", "sp \"Save_TargetObjectID\" \"nobody\""}) {
    prototype->Execute(line);
  }
  auto* stored = static_cast<ceCollectible*>(prototype);
  // On a spawned collectible these settings affect its sprites; the prototype must store them
  // without building any.
  EXPECT_EQ(prototype->GetModelCount(), 0);
  EXPECT_EQ(stored->GetClassID(), 12);
  EXPECT_EQ(stored->GetSubIndex(), INT32_MAX);
  EXPECT_EQ(stored->GetState(), -7);
  EXPECT_EQ(stored->GetTexture(), "x");
  EXPECT_EQ(stored->GetTarget(), nullptr);
}

}  // namespace
