// The actors' rig: the ten sprites at the wand and eye points moved toward the camera (and hidden
// on a figure without the points), the glow's rates and the sprites' colours and sizes from it,
// the favourite glitter, the frost tint and its thaw, the death's steam and the final level's
// drift, the heroine's win burst with the light that follows her, and the skin-less emitters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/shell/cGameInterface.h"
#include "tests/game/entities/ActorTestSupport.h"

namespace {

using entitytest::ActorEnv;
using entitytest::ColourOf;
using entitytest::FigureSkin;
using entitytest::OffsetOf;

// The tolerance holds for each component on its own, not for the distance between the two points.
void ExpectNear(const cVector3& got, const cVector3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// The distance is a length in world units, not a share of the way: from (0, 0, 0) toward (0, 0,
// 10) by 0.75 gives (0, 0, 0.75). The two points must differ, or there is no direction to
// normalise.
cVector3 Toward(const cVector3& from, const cVector3& to, float distance) {
  cVector3 d = to - from;
  d.Normalize();
  return from + d * distance;
}

// The node lookup is not checked for null, so this is only for figures that have the named node.
// The result is the node's place before any move toward the camera.
cVector3 NodePoint(ceActor* actor, const char* node) {
  return actor->GetAnimatedObject()->FindNode(node)->GetWorldPosition();
}

TEST(ceActorRigTest, WandAndEyePointsMoveTowardTheCameraByTheClasssDistance) {
  const struct {
    const char* actorClass;
    float wand;
  } rows[] = {{"quillaven", 0.75f}, {"rival", 1.1f}, {"darkmage_med", 1.75f}, {"wingeddemon", 1.75f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.actorClass);
    ActorEnv env;
    // The class's files have to exist before the spawn, which reads them by class name.
    if (std::string(row.actorClass) != "quillaven") env.WriteClassLikeRival(row.actorClass);
    ceActor* actor = env.SpawnActor("actor", row.actorClass);
    // Away from the origin, world positions and offsets from the actor differ, so a sprite placed
    // with the wrong one of the two is caught.
    actor->SetPositionXYZ(5.0f, 0.0f, 0.0f);
    env.Step(0.01f);
    const cVector3 eye = env.camera->GetWorldPosition();
    const cVector3 wands[2] = {Toward(NodePoint(actor, "Effect_wand"), eye, row.wand),
                               Toward(NodePoint(actor, "Effect_wand1"), eye, row.wand)};
    const cVector3 eyes[2] = {Toward(NodePoint(actor, "Effect_leftEye"), eye, 0.1f),
                              Toward(NodePoint(actor, "Effect_rightEye"), eye, 0.1f)};
    // Subtracting the origin turns a world point into the actor's space only while the actor is
    // neither turned nor scaled, as here.
    const cVector3 origin = actor->GetWorldPosition();
    for (int side = 0; side < 2; ++side) {
      ExpectNear(actor->GetWandPosition(side == 1), wands[side], 1e-4f);
      ExpectNear(actor->GetWandEmitter(side).GetPosition(), wands[side], 1e-4f);
      // The sprites sit at the points in the actor's own space.
      for (int role : {ceActor::kWandCore, ceActor::kHotSpot, ceActor::kHalo}) {
        // Sprites come in pairs: a role constant is the index of side 0, and adding side gives the
        // other one. Three wand roles and two eye roles make the ten sprites.
        EXPECT_TRUE(actor->GetEffectSprite(role + side)->IsVisible());
        ExpectNear(OffsetOf(actor->GetEffectSprite(role + side)), wands[side] - origin, 1e-4f);
      }
      for (int role : {ceActor::kEyeGlow, ceActor::kEyeHalo}) {
        EXPECT_TRUE(actor->GetEffectSprite(role + side)->IsVisible());
        ExpectNear(OffsetOf(actor->GetEffectSprite(role + side)), eyes[side] - origin, 1e-4f);
      }
    }
  }
}

TEST(ceActorRigTest, AFigureWithoutTheEffectNodesShowsNoGlowsAndNoSparkles) {
  ActorEnv env;
  env.WriteModel("actors/plain");
  env.folder.Write("Scripts/actors/plain.zsc", "sp \"Model\" \"actors/plain\"\r\nsp \"WandColor\" \"ff8030\"\r\n");
  ceActor* plain = env.SpawnActor("plain", "plain");
  env.Step(2.0f);
  // The glow is past the 0.8 at which sparkles start, so their absence below comes from the
  // missing nodes and not from a weak glow.
  EXPECT_GT(plain->GetGlow(), 0.9f);
  for (int i = 0; i < ceActor::kEffectSpriteCount; ++i) EXPECT_FALSE(plain->GetEffectSprite(i)->IsVisible()) << i;
  for (int side = 0; side < 2; ++side) EXPECT_FLOAT_EQ(plain->GetWandEmitter(side).GetRate(), 0.0f);
  EXPECT_EQ(env.Live("ps_glitter"), 0);
  // The figure with the points sparkles once the glow is past 0.8.
  ceActor* rival = env.SpawnActor("rival", "rival");
  env.Step(2.0f);
  // Above 0.8 the rate grows in a straight line: a glow of 0.9 gives 0.1 * 125 = 12.5, a glow of
  // 1.0 gives 25.
  EXPECT_FLOAT_EQ(rival->GetWandEmitter(0).GetRate(), (rival->GetGlow() - 0.8f) * 125.0f);
  EXPECT_GT(env.Live("ps_glitter"), 0);
}

TEST(ceActorRigTest, TheGlowFollowsItsTargetAtItsRatesAndColoursTheSprites) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "rival");
  // Both colours have a zero alpha byte, so the sums below set the alpha without a carry.
  const ARGB wand = 0x00FF8030u, bright = 0x00FFC080u;
  // (action started, step, rate toward the target): 1.0 at first, rising x 3.3; 1.3, 1.4 rising;
  // 0.9 falling x 1.5; 3 (a power-up) and 0 (the death) x 0.25.
  const struct {
    int32_t action;  // -1: none
    float step;
    float target;
    float rate;
  } rows[] = {{-1, 0.1f, 1.0f, 3.3f},  {ceActor::kTokenRightClose, 0.1f, 1.3f, 3.3f}, {ceActor::kTokenLeftFar, 1.0f, 1.4f, 3.3f},
              {ceActor::kHurtWeak, 0.1f, 0.9f, 1.5f}, {ceActor::kPowerUpWide, 0.1f, 3.0f, 0.25f},
              {ceActor::kDie, 0.1f, 0.0f, 0.25f}, {-1, 2.0f, 0.0f, 0.25f},
              {-1, 2.0f, 0.0f, 0.25f},  {-1, 2.0f, 0.0f, 0.25f}};
  // The glow carries over from row to row, so the order of the rows matters. It goes 0, 0.33, 0.65
  // and then, with a full second at 3.3, past its target to about 3.12. The death's rows bring it
  // from 2.80 down to 2.73, 1.36, 0.68 and 0.34, which reaches the different colour bands.
  float glow = 0.0f;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "action " << row.action << " target " << row.target << " glow " << glow);
    // A row with -1 starts nothing and keeps the target of the action before it, which lets the
    // death fade over four rows.
    if (row.action >= 0) actor->SetAction(row.action);
    EXPECT_FLOAT_EQ(actor->GetGlowTarget(), row.target);
    actor->UpdateGlow(row.step);
    glow += (row.target - glow) * row.step * row.rate;
    // A wrong glow stops the test here, because the expected colours and sizes below are computed
    // from the actor's own value.
    ASSERT_NEAR(actor->GetGlow(), glow, 1e-4f);
    // No time has passed for the flicker: the sprites show the glow itself.
    const float g = actor->GetShownGlow();
    ASSERT_FLOAT_EQ(g, actor->GetGlow());
    const bool dying = row.target == 0.0f;
    ARGB core, hot, halo, eye;
    if (g >= 1.0f) {
      core = LerpColor(bright + 0x60000000u, wand + 0x20000000u, g - 1.0f);
      hot = LerpColor(0xA0FFFFFFu, bright + 0x30000000u, g - 1.0f);
      halo = LerpColor(0x90FFFFFFu, bright + 0x30000000u, g - 1.0f);
      eye = wand + 0x50000000u;
    } else {
      // The dying core has two bands that meet at 0.5. The last two rows hit one each: 0.68 uses
      // the weight 0.18 in the upper band, 0.34 uses about 0.36 in the lower.
      core = !dying ? LerpColor(wand + 0x30000000u, 0x20000000u, g)
                    : g < 0.5f ? LerpColor(0xC0000000u, 0, (g - 0.25f) * 4.0f) : LerpColor(wand + 0x30000000u, 0xC0000000u, g - 0.5f);
      hot = halo = LerpColor(bright + 0x30000000u, 0x30000000u, g);
      // Taking 0x01000000 from a zero alpha byte wraps around in unsigned arithmetic: 0x00FF8030
      // becomes 0xFFFF8030, the wand colour at full alpha.
      eye = dying ? LerpColor(wand - 0x01000000u, 0, g) : wand + 0x50000000u;
    }
    for (int side = 0; side < 2; ++side) {
      cSprite* s[10];
      for (int i = 0; i < 10; ++i) s[i] = actor->GetEffectSprite(i);
      EXPECT_EQ(s[ceActor::kWandCore + side]->GetColor(), core);
      EXPECT_EQ(s[ceActor::kHotSpot + side]->GetColor(), hot);
      EXPECT_EQ(s[ceActor::kHalo + side]->GetColor(), halo);
      EXPECT_EQ(s[ceActor::kEyeGlow + side]->GetColor(), eye);
      EXPECT_EQ(s[ceActor::kEyeHalo + side]->GetColor(), wand + 0x40000000u);
      // Below a glow of 1 the dying core keeps its full width: at 0.34 it is still 6, where a
      // living actor's would be about 2.
      EXPECT_FLOAT_EQ(s[ceActor::kWandCore + side]->GetWidth(), dying && g < 1.0f ? 6.0f : 6.0f * g);
      EXPECT_FLOAT_EQ(s[ceActor::kHotSpot + side]->GetHeight(), 2.0f * g);
      EXPECT_FLOAT_EQ(s[ceActor::kHalo + side]->GetWidth(), 7.0f * g);
      EXPECT_FLOAT_EQ(s[ceActor::kHalo + side]->GetHeight(), 4.0f * g);
      EXPECT_FLOAT_EQ(s[ceActor::kEyeGlow + side]->GetWidth(), 3.0f);
      EXPECT_FLOAT_EQ(s[ceActor::kEyeHalo + side]->GetWidth(), 3.0f * g);
      EXPECT_FLOAT_EQ(s[ceActor::kEyeHalo + side]->GetHeight(), 2.0f * g);
    }
  }
  EXPECT_LT(glow, 0.5f);  // the rows reached the dying glow's lowest band
}

// Reads the turn about the z axis from the matrix's first row. A common scale on that row cancels
// out in atan2, so the growing sprite size does not disturb the angle. The result lies between -pi
// and pi.
float TurnOf(cSprite* sprite) {
  const cMatrix4& m = sprite->GetLocalMatrix();
  return std::atan2(m.m[0][1], m.m[0][0]);
}

TEST(ceActorRigTest, TheFavouriteGlitterTurnsBrightensAndGrowsWithItsTimer) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "rival");
  cSprite* glitter = actor->GetFavouriteGlitter();
  // Turn and size grow with the square of the timer, which is held at 2: a timer of 0.5 adds 0.25
  // to the size and 0.25 * pi/4 to the turn, 2.0 adds 4 and pi. The row for 3.0 repeats the values
  // of 2.0 to show the limit.
  const struct {
    float timer;
    float turnPerSecond;
    uint32_t alpha;
    float size;
  } rows[] = {{0.0f, kPi / 8.0f, 96, 15.0f}, {0.5f, (0.25f * kPi / 4.0f + kPi / 8.0f), 105, 15.25f},
              {2.0f, 9.0f * kPi / 8.0f, 255, 19.0f}, {3.0f, 9.0f * kPi / 8.0f, 255, 19.0f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.timer);
    actor->SetFavouriteGlowTimer(row.timer);
    const float before = TurnOf(glitter);
    actor->UpdateGlow(0.2f);
    // Only the amount of the turn is checked, not its direction.
    EXPECT_NEAR(std::fabs(TurnOf(glitter) - before), row.turnPerSecond * 0.2f, 1e-4f);
    EXPECT_EQ(glitter->GetColor() >> 24, row.alpha);
    EXPECT_EQ(glitter->GetColor() & 0x00FFFFFFu, 0x0060E040u);  // the favourite kind's colour stays
    EXPECT_FLOAT_EQ(glitter->GetWidth(), row.size);
    EXPECT_TRUE(glitter->IsVisible());
  }
  // The timer runs down with the updates.
  actor->SetFavouriteGlowTimer(0.5f);
  env.Step(0.3f);
  EXPECT_NEAR(actor->GetFavouriteGlowTimer(), 0.2f, 1e-4f);
  env.Step(0.3f);
  // 0.2 s were left and 0.3 s pass: the timer stops at exactly 0 and does not go negative.
  EXPECT_EQ(actor->GetFavouriteGlowTimer(), 0.0f);
  // Shadow and glitter lie on the ground: an actor 5 up has neither.
  actor->SetPositionXYZ(0.0f, 0.0f, -5.0f);
  actor->UpdateGlow(0.01f);
  EXPECT_FALSE(glitter->IsVisible());
  EXPECT_FALSE(actor->GetShadow()->IsVisible());
}

TEST(ceActorRigTest, AFrozenActorTakesTheFullFrostInASecondAndThawsWithinOne) {
  ActorEnv env;
  ceActor* actor = env.SpawnActor("enemy", "rival");
  actor->SetPositionXYZ(-30.0f, 4.0f, 0.0f);
  auto* light = new cBody;
  // The actor finds the light by this name in the world, so the test has to supply one.
  light->AttachTo(env.world, "ProjectileLight");
  env.Step(0.1f);
  cSkin* skin = FigureSkin(actor);
  ASSERT_NE(skin, nullptr);
  env.level->SetEnemyFreezeTimer(10.0f);
  // The first frozen update calls the projectile light to the actor.
  env.Step(0.01f);
  // The actor stands at (-30, 4, 0), so a light that stayed at its starting place would fail.
  ExpectNear(light->GetPosition(), actor->GetWorldPosition(), 1e-5f);
  env.Step(1.0f);
  EXPECT_FLOAT_EQ(actor->GetFreezeGlow(), 1.0f);
  const ARGB frost = LerpColor(0x808080FFu, 0xFFFFFFFFu, 1.0f);
  EXPECT_EQ(skin->GetColor(), frost);
  // Frozen still: the figure does not move on.
  const float time = entitytest::SpineTrack(actor, 0)->GetTime();
  env.Step(0.1f);
  // Exact equality is meant: a frozen figure's track time must not advance at all.
  EXPECT_EQ(entitytest::SpineTrack(actor, 0)->GetTime(), time);
  env.level->SetEnemyFreezeTimer(0.0f);
  const int frames = env.StepUntil([&] { return actor->GetFreezeGlow() == 0.0f; }, 200);
  // The thaw must be gradual: a glow that dropped to 0 at once would pass the upper limit but not
  // this one.
  EXPECT_GT(frames, 90);
  EXPECT_LE(frames, 101);
  // Goes through the four colour bytes. The skin has to be back within 3 of full white in each,
  // alpha included.
  for (int shift = 0; shift < 32; shift += 8) EXPECT_GE((skin->GetColor() >> shift) & 0xFF, 0xFCu) << shift;
  // A dying actor keeps its death colours through a freeze.
  env.level->SetEnemyFreezeTimer(10.0f);
  actor->SetAction(ceActor::kDie);
  env.Step(0.2f);
  EXPECT_TRUE(skin->IsFading());
}

TEST(ceActorRigTest, ADeathSteamsExceptOnTheWonFinalLevelWhereTheFigureDrifts) {
  ActorEnv env;
  ceActor* loser = env.SpawnActor("enemy", "rival");
  env.Step(1.0f);
  loser->SetAction(ceActor::kDie);
  env.Step(0.01f);
  const float g = loser->GetShownGlow();
  EXPECT_GT(g, 0.5f);
  // The cap of 250 is reached at a glow of about 1.03; at 0.9 the rate is 0.7 * 300 = 210.
  EXPECT_FLOAT_EQ(loser->GetSteamEmitter().GetRate(), std::fmin((g - 0.2f) * 300.0f, 250.0f));
  env.Step(0.1f);
  EXPECT_GT(env.Live("ps_steam"), 0);
  // The last rival of the story, beaten: a slower death, and it drifts off without steam.
  ActorEnv final;
  // Level name and won flag are set before the death starts, since the two together select the
  // drifting death.
  final.level->SetLevelName("level_4_10");
  final.world->GetInterface()->SetLevelWon(true);
  ceActor* last = final.SpawnActor("enemy", "rival");
  const cVector3 start = last->GetAnimatedObject()->GetPosition();
  last->SetAction(ceActor::kDie);
  EXPECT_FLOAT_EQ(entitytest::SpineTrack(last, ceActor::kDie)->GetSpeed(), 0.6f);
  final.Step(0.5f);
  EXPECT_FLOAT_EQ(last->GetSteamEmitter().GetRate(), 0.0f);
  // After half a second the drift is (0, 1.1, -0.2). It moves the animated object inside the
  // actor, so the figure's own position is compared and not the actor's.
  ExpectNear(last->GetAnimatedObject()->GetPosition(), start + cVector3(0.0f, 2.2f, -0.4f) * 0.5f, 1e-4f);
  EXPECT_EQ(final.Live("ps_steam"), 0);
}

TEST(ceActorRigTest, TheHeroinesWinBurstsFromHerSkinAndTheLightFollowsHerPoints) {
  ActorEnv env;
  env.WriteClassSounds("quillaven");
  auto* light = new cBody;
  light->AttachTo(env.world, "ProjectileLight");
  ceActor* heroine = env.SpawnActor("player", "quillaven");
  heroine->SetAction(ceActor::kWin);
  // The burst comes from SetAction itself: no step has run yet, so none of the 350 particles can
  // have expired.
  EXPECT_EQ(env.Live("ps_glitter"), 350);
  EXPECT_FLOAT_EQ(heroine->GetGlowTarget(), 3.0f);
  env.Step(0.01f);
  // The last point placed: the right eye, 0.1 toward the camera.
  ExpectNear(light->GetPosition(), Toward(NodePoint(heroine, "Effect_rightEye"), env.camera->GetWorldPosition(), 0.1f), 1e-4f);
  // A rival's win has no burst; on a narrow screen the heroine's is halved.
  ActorEnv narrow(960);
  // A second world starts with no live glitter, so its count can be compared directly: half of 350
  // is 175.
  narrow.WriteClassSounds("quillaven");
  ceActor* small = narrow.SpawnActor("player", "quillaven");
  small->SetAction(ceActor::kWin);
  EXPECT_EQ(narrow.Live("ps_glitter"), 175);
  narrow.WriteClassSounds("rival");
  narrow.SpawnActor("enemy", "rival")->SetAction(ceActor::kWin);
  // The count is still 175 without a step in between, so the rival's win added nothing.
  EXPECT_EQ(narrow.Live("ps_glitter"), 175);
}

TEST(ceActorRigTest, SteamBurstsAndMistOfAFigureWithoutSkinRiseFromTheActor) {
  ActorEnv env;
  // The script names no model, so the ghost has no skin whose surface could give the particles
  // their starting points.
  env.folder.Write("Scripts/actors/ghost.zsc", "sp \"WandColor\" \"ff8030\"\r\n");
  ceActor* ghost = env.SpawnActor("enemy", "ghost");
  // About 45 units from the origin, so particles born there and not at the actor fall outside the
  // radius of 2 below.
  ghost->SetPositionXYZ(40.0f, -20.0f, 0.0f);
  env.level->SetEnemySpell(13, 5.0f);
  env.Step(0.05f);
  EXPECT_EQ(ghost->GetEffectState(), ceActor::kEffectSpellBurst13);
  cParticleSystem* sparks = env.world->FindParticleSystem("ps_glitter");
  int near = 0, live = 0;
  for (int32_t i = 0; i < sparks->GetCapacity(); ++i) {
    const cParticle& p = sparks->GetParticle(i);
    // The loop runs over the system's whole capacity, and unused slots may hold old positions, so
    // only live particles are counted.
    if (!p.alive) continue;
    ++live;
    near += (p.position - ghost->GetWorldPosition()).Length() < 2.0f ? 1 : 0;
  }
  // Without this check, a system with no particles at all would pass the comparison below as 0 ==
  // 0.
  EXPECT_GT(live, 0);
  EXPECT_EQ(near, live);
}

}  // namespace
