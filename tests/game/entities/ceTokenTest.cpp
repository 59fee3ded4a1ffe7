// Tokens: the state machine's operations from every state, the timed states on the world's step,
// the kind's colours and images, the kind list's indices, the chain's breaking and the sounds, and
// tokens that never entered a world or play without a level.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/game/entities/ActorTestSupport.h"

namespace {

using entitytest::BoardEnv;
using entitytest::ColourOf;
using entitytest::Played;
using entitytest::TextureOf;

// True when a playing sound has this name and nearly this volume and pitch. The tolerance of 1e-4
// absorbs float rounding, yet still tells apart the two ways token_appear is played below, 0.5 at
// pitch 1.0 and 0.3 at pitch 1.5. An empty list gives false.
bool Heard(const std::vector<Played>& played, const std::string& sound, float volume, float pitch) {
  for (const Played& p : played) {
    if (p.sound == sound && std::fabs(p.volume - volume) < 1e-4f && std::fabs(p.pitch - pitch) < 1e-4f) return true;
  }
  return false;
}

// Runs nine operations from eleven starting states, 99 pairs, each on a newly spawned token and
// field. An allowed operation must reach the state in its table row. A refused one must leave the
// state, its timer and its duration as they were.
TEST(ceTokenTest, EachOperationStartsOnlyFromItsStates) {
  BoardEnv env;
  // Without a level the entering and the into-field tokens keep their states.
  env.game->SetLevel(nullptr);
  using Maker = std::function<void(ceToken*, ceField*)>;
  // Brings a token to rest: field and token are linked in both directions, then an appearance
  // without delay is stepped just past its length of one second.
  auto settle = [&](ceToken* t, ceField* f) {
    f->SetToken(t);
    t->SetField(f);
    t->Appear(0.0f);
    env.Step(1.01f);
  };
  // The makers reach each state through the token's public operations, starting from the idle
  // state of a new token. The order of these rows fixes the meaning of the columns in the table
  // below.
  const struct {
    int32_t state;
    Maker make;
  } states[] = {
      {ceToken::kIdle, [](ceToken*, ceField*) {}},
      {ceToken::kPending, [](ceToken* t, ceField*) { t->Announce(); }},
      {ceToken::kAppearing, [](ceToken* t, ceField*) { t->Appear(5.0f); }},
      {ceToken::kSettled, settle},
      {ceToken::kIntoField, [&](ceToken* t, ceField* f) { settle(t, f), t->MoveIntoField(nullptr, 1); }},
      {ceToken::kPushedOut, [&](ceToken* t, ceField* f) { settle(t, f), t->MoveToPoint(cVector3(0, 50, 0)); }},
      {ceToken::kDissolving, [](ceToken* t, ceField*) { t->Dissolve(); }},
      {ceToken::kPreview, [](ceToken* t, ceField*) { t->SetPreview(false); }},
      {ceToken::kVanishing, [](ceToken* t, ceField*) { t->Vanish(); }},
      {ceToken::kEntering, [](ceToken* t, ceField* f) { t->PopIntoField(f, 1, 0); }},
      {ceToken::kHitByPowerUp, [](ceToken* t, ceField*) { t->HitByPowerUp(4); }},
  };
  const struct {
    const char* name;
    std::function<void(ceToken*, ceField*)> run;
    // The state after the operation, for each state above in order; -1 keeps the state.
    int32_t after[11];
  } operations[] = {
      {"Announce", [](ceToken* t, ceField*) { t->Announce(); }, {1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"Appear", [](ceToken* t, ceField*) { t->Appear(0.0f); }, {2, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"PopIntoField", [](ceToken* t, ceField* f) { t->PopIntoField(f, 2, 0); }, {10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"MoveIntoField", [](ceToken* t, ceField* f) { t->MoveIntoField(f, 2); }, {-1, -1, 4, 4, -1, -1, -1, -1, -1, -1, -1}},
      {"MoveToPoint", [](ceToken* t, ceField*) { t->MoveToPoint(cVector3(1, 1, 1)); }, {-1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1}},
      {"Dissolve", [](ceToken* t, ceField*) { t->Dissolve(); }, {6, -1, 6, 6, -1, -1, -1, -1, -1, -1, -1}},
      {"HitByPowerUp", [](ceToken* t, ceField*) { t->HitByPowerUp(0); }, {11, -1, 11, 11, -1, -1, -1, -1, -1, -1, -1}},
      {"Vanish", [](ceToken* t, ceField*) { t->Vanish(); }, {9, 9, 9, 9, 9, 9, 9, 9, -1, 9, 9}},
      {"SetPreview", [](ceToken* t, ceField*) { t->SetPreview(true); }, {8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const auto& op : operations) {
    for (int s = 0; s < 11; ++s) {
      SCOPED_TRACE(std::string(op.name) + " from state " + std::to_string(states[s].state));
      auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
      ceToken* t = env.Spawn("t", 0);
      states[s].make(t, f);
      // Stops here if a maker missed its state, since the table's expectation would then be
      // checked against the wrong start.
      ASSERT_EQ(t->GetState(), states[s].state);
      // No frame runs between these reads and the checks, so a refused operation must leave both
      // values exactly equal. A restart of the same state would show here even though the state
      // number stayed the same.
      const float timer = t->GetStateTimer();
      const float duration = t->GetStateDuration();
      op.run(t, f);
      if (op.after[s] < 0) {
        EXPECT_EQ(t->GetState(), states[s].state);
        EXPECT_EQ(t->GetStateTimer(), timer);
        EXPECT_EQ(t->GetStateDuration(), duration);
      } else {
        EXPECT_EQ(t->GetState(), op.after[s]);
      }
      env.world->DeleteBody(t);
      env.world->DeleteBody(f);
    }
  }
}

// Two tokens are announced in the same way, one for an empty cell and one for a cell that already
// holds a settled token. The wait is cut into a long step and single frames, so the moment of the
// change is bounded from both sides.
TEST(ceTokenTest, APendingTokenAppearsOnItsFreeFieldAfterTwoAndAHalfSeconds) {
  BoardEnv env;
  env.MakeBoard(2);
  ceField* free = env.level->GetCell(0, 0);
  ceField* taken = env.level->GetCell(1, 1);
  env.Settle(1, 1, 3);
  ceToken* a = env.Spawn("a", 2);
  ceToken* b = env.Spawn("b", 4);
  // Each token knows its field and each field its pending token, but neither field's own token is
  // replaced yet. Announce then starts the wait.
  for (auto [t, f] : {std::pair{a, free}, std::pair{b, taken}}) {
    t->SetField(f);
    f->SetPending(t);
    t->Announce();
  }
  env.Step(2.45f);
  EXPECT_EQ(a->GetState(), ceToken::kPending);
  EXPECT_FALSE(env.level->IsMatchCheckPending());
  // Clears what is playing, so the sound checked below can only come from the appearance itself.
  env.StopSounds();
  // 2.45 s have passed and a frame is 0.01 s, so the change at 2.5 s is due after about 5 frames.
  // The bounds of 4 to 6 leave room for rounding in the summed time.
  const int frames = env.StepUntil([&] { return a->GetState() != ceToken::kPending; }, 10);
  EXPECT_GE(frames, 4);
  EXPECT_LE(frames, 6);
  EXPECT_EQ(a->GetState(), ceToken::kAppearing);
  // An announced token enters its appearance 0.1 s in, not at zero. That is why 0.91 s more is
  // enough to settle it below: 0.1 + 0.91 = 1.01, just past the full second.
  EXPECT_FLOAT_EQ(a->GetStateTimer(), 0.1f);
  EXPECT_EQ(free->GetToken(), a);
  EXPECT_EQ(free->GetPending(), nullptr);
  EXPECT_TRUE(a->IsSettledNotified());
  EXPECT_TRUE(env.level->IsMatchCheckPending());
  // Row 0 reads kind 2 in the first cell and a dot for the empty second one.
  EXPECT_EQ(env.Row(0), "2.");
  EXPECT_TRUE(Heard(env.Playing(), "sfx/token_appear", 0.5f, 1.0f));
  // The other field has a token: the announced one leaves.
  EXPECT_EQ(b->GetState(), ceToken::kVanishing);
  EXPECT_EQ(taken->GetPending(), nullptr);
  EXPECT_EQ(taken->GetToken()->GetKindIndex(), 3);
  env.Step(0.91f);
  EXPECT_EQ(a->GetState(), ceToken::kSettled);
  // Resting, the token is no longer news.
  env.Step(0.01f);
  EXPECT_FALSE(a->IsSettledNotified());
}

// The delay comes on top of the appearance's own second. With a delay of 1 s the token is still
// hidden at 0.98 s, shown at 1.02 s, still appearing at 1.97 s and settled at 2.02 s.
TEST(ceTokenTest, ADelayedAppearanceWaitsHiddenThenPlaysTheQuietSound) {
  BoardEnv env;
  env.MakeBoard(1);
  ceToken* t = env.Spawn("t", 0);
  env.level->GetCell(0, 0)->SetToken(t);
  t->SetField(env.level->GetCell(0, 0));
  env.StopSounds();
  t->Appear(1.0f);
  EXPECT_TRUE(env.Playing().empty());
  env.Step(0.98f);
  EXPECT_TRUE(t->IsHidden());
  EXPECT_TRUE(env.Playing().empty());
  // The state's timer stands at zero while the delay runs, so waiting uses up none of the
  // appearance.
  EXPECT_EQ(t->GetStateTimer(), 0.0f);
  env.Step(0.04f);
  EXPECT_FALSE(t->IsHidden());
  EXPECT_TRUE(Heard(env.Playing(), "sfx/token_appear", 0.3f, 1.5f));
  env.Step(0.95f);
  EXPECT_EQ(t->GetState(), ceToken::kAppearing);
  env.Step(0.05f);
  EXPECT_EQ(t->GetState(), ceToken::kSettled);
}

// A hit lasts for its kind's duration less the random head start of its timer. The test therefore
// checks a window: no end before the earliest possible moment, and an end by the latest one.
TEST(ceTokenTest, APowerUpHitLastsByItsKindAndThenTheTokenLeaves) {
  BoardEnv env;
  const struct {
    int32_t kind;
    float duration;
    float timerBelow;  // the timer starts at a random point below this
  } hits[] = {{0, 0.5f, 1e-6f}, {3, 0.5f, 1e-6f}, {4, 0.5f, 1e-6f}, {6, 3.0f, 0.5f}, {7, 3.0f, 0.5f}, {1, 4.0f, 1.5f}, {14, 4.0f, 1.5f}};
  for (const auto& hit : hits) {
    SCOPED_TRACE(hit.kind);
    ceToken* t = env.Spawn("t", 2);
    t->HitByPowerUp(hit.kind);
    EXPECT_EQ(t->GetState(), ceToken::kHitByPowerUp);
    EXPECT_EQ(t->GetStateDuration(), hit.duration);
    EXPECT_LT(t->GetStateTimer(), hit.timerBelow);
    EXPECT_EQ(t->GetPowerUpKind(), hit.kind);
    // Stops 0.02 s short of the earliest end. For kind 1 that is 4.0 - 1.5 - 0.02 = 2.48 s, when
    // even a timer that began close to 1.5 has not reached 4.
    env.Step(hit.duration - hit.timerBelow - 0.02f);
    EXPECT_EQ(t->GetState(), ceToken::kHitByPowerUp);
    const int frames = env.StepUntil([&] { return t->GetState() != ceToken::kHitByPowerUp; }, 400);
    EXPECT_GT(frames, 0);
    // What is left is at most the whole head start plus the 0.02 s held back, with one frame of
    // slack. For kind 1 this allows 153 frames, for kind 0 only 3.
    EXPECT_LE(frames, TruncToInt((hit.timerBelow + 0.03f) / 0.01f));
    EXPECT_EQ(t->GetState(), ceToken::kVanishing);
    env.world->DeleteBody(t);
  }
  // The vortex leaves the vortex kind alone.
  ceToken* vortex = env.Spawn("v", 6);
  vortex->HitByPowerUp(7);
  EXPECT_EQ(vortex->GetState(), ceToken::kIdle);
  // A refused hit does not record its kind either; the value stays at 0.
  EXPECT_EQ(vortex->GetPowerUpKind(), 0);
  vortex->HitByPowerUp(6);
  EXPECT_EQ(vortex->GetState(), ceToken::kHitByPowerUp);
}

// Power-up 1 strikes the enemy and 14 the player. The enemy's mana falls from 20 to 15, while the
// player's 3 ends at 0 and not below it.
TEST(ceTokenTest, AFlyingHitTakesManaFromItsTargetWhenItLandsAndHurtsIt) {
  entitytest::ActorEnv env;
  env.level->SetProperty("Save_EnemyMana", 20.0f, 0);
  env.level->SetProperty("Save_Mana", 3.0f, 0);
  ceActor* player = env.SpawnActor("player", "quillaven");
  ceActor* enemy = env.SpawnActor("enemy", "rival");
  env.world->SetActors(player, enemy);
  env.world->SetSetUp(true);
  ceToken* up = env.Spawn("up", 1);
  ceToken* down = env.Spawn("down", 1);
  up->HitByPowerUp(1);
  down->HitByPowerUp(14);
  // Each lands within its 4 s (the flight starts up to 1.5 s in), hurts its target, then leaves.
  bool enemyHurt = false, playerHurt = false;
  // The condition also gathers evidence on each frame. The two hits can land at different times
  // and a hurt action may be over before the second one, so each sighting is kept in a flag.
  const int frames = env.StepUntil(
      [&] {
        enemyHurt = enemyHurt || enemy->GetAction() == ceActor::kHurtWeak;
        playerHurt = playerHurt || player->GetAction() == ceActor::kHurtWeak;
        return env.level->GetEnemyMana() == 15.0f && env.level->GetPlayerMana() == 0.0f;
      },
      401);
  // The shortest flight is 4.0 - 1.5 = 2.5 s, or 250 frames, so both hits landing sooner would
  // mean mana was taken before the flights ended.
  EXPECT_GT(frames, 250);
  EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), 15.0f);
  EXPECT_TRUE(enemyHurt);
  EXPECT_TRUE(playerHurt);
  env.Step(0.6f);
  EXPECT_EQ(env.world->FindBody("up"), nullptr);
  EXPECT_EQ(env.world->FindBody("down"), nullptr);
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 0.0f);
  // An enemy that has not loaded its class yet, or none at all, is not struck.
  auto* unready = static_cast<ceActor*>(env.world->SpawnEntity("unready", "ACTOR"));
  for (ceActor* target : {unready, static_cast<ceActor*>(nullptr)}) {
    env.world->SetActors(player, target);
    env.Spawn("again", 1)->HitByPowerUp(1);
    // 500 frames cover the longest flight of 4 s and the vanishing after it. The token must leave
    // although it has nobody to strike, and the enemy's mana must stay at 15.
    EXPECT_GT(env.StepUntil([&] { return !env.world->FindBody("again"); }, 500), 0);
    EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), 15.0f);
  }
}

// The alpha is added to the colour as a whole number, not put in place of the top byte. A
// six-digit colour has alpha 0, so ff8000 plus 40000000 gives 40FF8000.
TEST(ceTokenTest, TheKindsColourGivesTheGlowAndGlitterByAddingAnAlpha) {
  BoardEnv env;
  ceToken* t = env.Spawn("t", 0);
  t->SetStringProperty("Color", "ff8000");
  EXPECT_EQ(ColourOf(t->GetGlowSprite()), 0x40FF8000u);
  EXPECT_EQ(ColourOf(t->GetGlitterSprite()), 0xFFFF8000u);
  // The level glow takes the colour halfway to white before its alpha is added. The expected value
  // goes through the same LerpColor, so the rounding of the channels agrees.
  EXPECT_EQ(ColourOf(t->GetLevelGlow()), LerpColor(0x00FFFFFFu, 0x00FF8000u, 0.5f) + 0xD0000000u);
  // An alpha of its own wraps round.
  t->SetStringProperty("Color", "c0ff8000");
  // C0 + 40 is 100 in hexadecimal. The carry falls off the top of the 32 bits and leaves alpha 0,
  // with the colour's other three bytes untouched.
  EXPECT_EQ(ColourOf(t->GetGlowSprite()), 0x00FF8000u);
  // Settled and spinning up, the glow is the kind's colour at full alpha.
  t->SetStringProperty("Color", "ff8000");
  ceField* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  f->SetToken(t);
  t->SetField(f);
  t->Appear(0.0f);
  env.Step(1.01f);
  EXPECT_EQ(ColourOf(t->GetGlowSprite()), 0x40FF8000u);
  t->SetSpinning(true);
  // Spinning and blinking reach the glow's colour through the token's update, so one frame has to
  // run after each switch.
  env.Step(0.01f);
  EXPECT_EQ(ColourOf(t->GetGlowSprite()), 0xFFFF8000u);
  t->SetSpinning(false);
  t->SetBlink(true);
  env.Step(0.01f);
  EXPECT_EQ(ColourOf(t->GetGlowSprite()), 0xC0FF8000u);
}

// Levels 0 to 2 each have an image of their own. Level 3 reuses the third one, so only the visible
// glow sets it apart from level 2.
TEST(ceTokenTest, TheLevelPicksTheImageAndOnlyLevelThreeShowsItsGlow) {
  BoardEnv env;
  ceToken* t = env.Spawn("t", 3);
  const struct {
    int32_t level;
    const char* image;
    bool glow;
  } levels[] = {{0, "tokens/token_d_sun_01", false}, {1, "tokens/token_d_sun_02", false},
                {2, "tokens/token_d_sun_03", false}, {3, "tokens/token_d_sun_03", true}};
  for (const auto& l : levels) {
    t->SetLevel(l.level);
    EXPECT_EQ(TextureOf(t->GetTokenSprite()), l.image) << l.level;
    EXPECT_EQ(t->GetLevelGlow()->IsVisible(), l.glow) << l.level;
  }
  EXPECT_EQ(TextureOf(t->GetGlitterSprite()), "tokens/token_d_sun_glitter");
  EXPECT_EQ(TextureOf(t->GetLevelGlow()), "tokens/token_glow");
}

TEST(ceTokenTest, KindIndicesRunTheKindsScriptOnceAndOnlyInsideTheList) {
  BoardEnv env;
  ASSERT_EQ(env.game->GetTokenKindCount(), 7);
  ceToken* t = env.Spawn("t", 4);
  EXPECT_EQ(t->GetKindName(), "e_moon");
  EXPECT_EQ(t->GetStringProperty("Color"), "b090ff");
  // The same index again runs no script.
  t->SetStringProperty("Color", "010203");
  t->SetTokenClassByIndex(4);
  EXPECT_EQ(t->GetStringProperty("Color"), "010203");
  // Outside the list only the index changes.
  for (int32_t index : {7, -1, 1000}) {
    t->SetTokenClassByIndex(index);
    EXPECT_EQ(t->GetKindIndex(), index);
    EXPECT_EQ(t->GetKindName(), "e_moon");
    EXPECT_EQ(t->GetStringProperty("Color"), "010203");
  }
  EXPECT_EQ(env.game->GetTokenKind(7), nullptr);
  EXPECT_EQ(env.game->GetTokenKind(-1), nullptr);
}

// The chain goes at once as far as the rules are concerned, with its particles, its sound and one
// count for the trophy, while its picture still fades. Further frames must not count it a second
// time.
TEST(ceTokenTest, DissolvingAChainedTokenBreaksTheChainOnce) {
  BoardEnv env;
  env.MakeBoard(1);
  ceToken* t = env.Settle(0, 0, 5);
  env.Step(1.01f);
  t->SetChained(true);
  // Gives the overlay time to fade in; the check below expects it fully opaque white.
  env.Step(0.6f);
  EXPECT_TRUE(t->IsChained());
  EXPECT_TRUE(t->GetChainSprite()->IsVisible());
  EXPECT_EQ(ColourOf(t->GetChainSprite()), 0xFFFFFFFFu);
  env.StopSounds();
  t->Dissolve();
  EXPECT_FALSE(t->IsChained());
  EXPECT_EQ(env.Live("ps_chain"), 20);
  EXPECT_EQ(env.Live("ps_gravityspark"), 50);
  EXPECT_TRUE(Heard(env.Playing(), "sfx/token_unchain", 0.4f, 1.0f));
  EXPECT_EQ(env.profile->GetProperty("TrophyValue5", 0), 1.0f);
  // Cell and token let go of each other at the start of the dissolving, not when it ends.
  EXPECT_EQ(env.level->GetCell(0, 0)->GetToken(), nullptr);
  EXPECT_EQ(t->GetField(), nullptr);
  // The overlay fades out and goes.
  env.Step(0.4f);
  EXPECT_FALSE(t->GetChainSprite()->IsVisible());
  EXPECT_EQ(env.profile->GetProperty("TrophyValue5", 0), 1.0f);
}

TEST(ceTokenTest, TheChainSoundsNeedAFreeChannel) {
  BoardEnv env;
  env.StopSounds();
  ceToken::PlayChainSound();
  EXPECT_TRUE(Heard(env.Playing(), "sfx/token_chain", 0.4f, 1.0f));
  ceToken* t = env.Spawn("t", 0);
  t->StartChainPush(2);
  EXPECT_TRUE(Heard(env.Playing(), "sfx/token_chainpush", 0.35f, 1.0f));
  env.StopSounds();
  // Takes the channels from 1 upwards, so none is left for the two calls that follow.
  for (int i = 1; i < cSoundManager::kChannelCount; ++i) env.sound->PlaySound("sfx/field_up", 1.0f, 0.0f, 1.0f, true);
  ceToken::PlayChainSound();
  t->StartChainPush(1);
  // The chain sounds are dropped when no channel is free; they must not push out a sound that is
  // playing.
  for (const Played& p : env.Playing()) EXPECT_EQ(p.sound, "sfx/field_up");
}

// Covers tokens that lack parts other tokens have: sprites, a level, or the game's world. Many of
// these calls have no check of their own; the test relies on their returning without a crash.
TEST(ceTokenTest, TokensWithoutSpritesOrLevelCommitAndLeaveSafely) {
  BoardEnv env;
  // A kind token never enters a world.
  ceToken* kind = env.game->GetTokenKind(0);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->GetTokenSprite(), nullptr);
  kind->SetStringProperty("Material", "SYSTEM/yblended");
  kind->SetStringProperty("Color", "ff0000");
  kind->SetLevel(3);
  // Material, colour, level and update all deal with the look of a token, and this one has no
  // sprite to apply them to.
  kind->Update(0.01f, 0.01f);
  // No level: the field is let go all the same.
  env.game->SetLevel(nullptr);
  auto* f = static_cast<ceField*>(env.world->SpawnEntity("f", "FIELD"));
  ceToken* t = env.Spawn("t", 1);
  f->SetToken(t);
  t->SetField(f);
  t->Dissolve();
  EXPECT_EQ(f->GetToken(), nullptr);
  ceToken* u = env.Spawn("u", 1);
  f->SetToken(u);
  u->SetField(f);
  u->Vanish();
  EXPECT_EQ(f->GetToken(), nullptr);
  env.Step(0.6f);
  EXPECT_EQ(env.world->FindBody("u"), nullptr);
  // Neither game nor world: spawned by hand, a token builds its sprites and emits into nothing.
  env.game->SetWorld(nullptr);
  ceToken loose;
  // No world spawned this token, so the test makes the call that builds its sprites before using
  // it.
  loose.OnSpawn();
  loose.SetTokenClassByIndex(2);
  loose.HitByPowerUp(2);
  // One long frame of 0.6 s carries the hit past its end, straight into vanishing.
  loose.Update(0.6f, 0.6f);
  EXPECT_EQ(loose.GetState(), ceToken::kVanishing);
  // Gives the game its world back before the locals are destroyed: loose goes first, then env.
  env.game->SetWorld(env.world);
}

}  // namespace
