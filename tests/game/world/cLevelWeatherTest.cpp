// The presentation steps of the level's frame: the mana and score popups, rain with its sound
// and end, thunder and its flashes, the fire sparks of the late levels, the lava's pulse, the
// flags, the glow wave and the task blinking.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/entities/ceAnimated.h"
#include "scene/cAnimatedObject.h"
#include "scene/cSkin.h"
#include "tests/game/world/ChallengeTestSupport.h"
#include "tests/game/world/LevelTestSupport.h"

namespace {

using challengetest::ChallengeBoard;

// One mana change and the popup expected for it. In the rows with a signed number, size is 2 +
// 0.07 x the whole number shown, so 7.5 is cut to 7 and gives 2.49. For losses the green byte of
// colour1 is 32 - 2 x that number: 28 (0x1C) for 2 and 18 (0x12) for 7. The row with an empty text
// leaves the loop body early, so its zeros are never compared.
struct PopupCase {
  const char* name;
  bool enemySide;
  float change;
  bool frozen;
  const char* shown;  // "" none
  int32_t effect;
  float size;
  ARGB colour1;
  ARGB colour2;
  float driftZ;
};

TEST(cLevelWeatherTest, ManaChangesPopUpOverTheirSideByHowBigTheyAre) {
  const PopupCase cases[] = {
      {"loss of 2", false, -2.0f, false, "-2", 2, 2.14f, 0xCFFF1C20u, 0x80800000u, -3.0f},
      {"loss of 7", false, -7.5f, false, "-7", 2, 2.49f, 0xCFFF1220u, 0x80800000u, -3.0f},
      {"loss while the enemy is frozen", false, -5.0f, true, "0", 1, 3.5f, 0xFFC0D0FFu, 0x808080FFu, -2.0f},
      {"gain of 3", false, 3.0f, false, "+3", 2, 2.21f, 0xCF60FF20u, 0x80008000u, 0.0f},
      {"gain of 1", false, 1.0f, false, "", 0, 0, 0, 0, 0},
      {"enemy's loss of 4", true, -4.0f, false, "-4", 2, 2.28f, 0xCFFF1820u, 0x80800000u, -3.0f},
      // The freeze only hides the player's numbers.
      {"enemy's gain while frozen", true, 2.0f, true, "+2", 2, 2.14f, 0xCF60FF20u, 0x80008000u, 0.0f},
  };
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChallengeBoard env("battle");
    for (ceActor* actor : {env.player, env.enemy}) {
      // The actors stand at mirrored x, and the offsets below differ from one another, so each
      // term of the expected text position can be told apart. OffsetY is set for the enemy alone
      // and shows up as the 1.5 in its x.
      actor->SetPositionXYZ(actor == env.player ? 10.0f : -10.0f, 4.0f, -2.0f);
      actor->SetProperty("HitOffsetY", 1.0f, 0);
      actor->SetProperty("HitOffsetZ", 2.0f, 0);
    }
    env.enemy->SetProperty("OffsetY", 1.5f, 0);
    if (c.frozen) env.level->SetEnemyFreezeTimer(5.0f);
    if (c.enemySide) {
      env.level->AddEnemyManaDelta(c.change);
    } else {
      env.level->AddPlayerManaDelta(c.change);
    }
    // The row without a popup waits for "-", a text no row expects, and so must come back with
    // nullptr. The others have to show their text within the same limit of 7.
    ceTextHolder* holder = env.UpdateUntilShown(c.shown[0] ? c.shown : "-", 7);
    if (!c.shown[0]) {
      EXPECT_EQ(holder, nullptr);
      EXPECT_EQ(env.Holders().size(), 0u);
      // A gain of 1 still starts the flash although no number appears. The change stays pending at
      // 1 instead of being cleared, which is what lets later changes add to it.
      EXPECT_GT(env.level->GetPlayerManaFlash(), 0.3f);
      EXPECT_LE(env.level->GetPlayerManaFlash(), 0.5f);
      EXPECT_EQ(env.level->GetPlayerManaChange(), 1.0f);
      continue;
    }
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->IsInWorld());
    EXPECT_EQ(holder->GetEffect(), c.effect);
    EXPECT_FLOAT_EQ(holder->GetSize(), c.size);
    EXPECT_EQ(holder->GetColor(), c.colour1);
    EXPECT_EQ(holder->GetColor2(), c.colour2);
    EXPECT_EQ(holder->GetFadeInTime(), 0.3f);
    EXPECT_EQ(holder->GetHoldTime(), 1.0f);
    EXPECT_EQ(holder->GetFadeOutTime(), 2.0f);
    EXPECT_EQ(holder->GetVelocity().z, c.driftZ);
    const cVector3 at = holder->GetTextPosition();
    if (c.enemySide) {
      // Both offsets named Y act along the world's x here: -10 + 1.5 + 5 + 1 = -2.5. HitOffsetZ
      // acts along z, and y is the actor's own.
      EXPECT_FLOAT_EQ(at.x, -10.0f + 1.5f + 5.0f + 1.0f);
      EXPECT_FLOAT_EQ(at.z, -2.0f + 2.0f - 40.0f);
    } else {
      EXPECT_FLOAT_EQ(at.x, 10.0f + 1.0f - 3.0f);
      EXPECT_FLOAT_EQ(at.z, -2.0f + 2.0f - 45.0f);
    }
    EXPECT_EQ(at.y, 4.0f);
    // Showing a number clears the whole pending change. After the loss of 7.5 is shown as -7 the
    // remaining half is dropped, not carried into the next popup.
    EXPECT_EQ(c.enemySide ? env.level->GetEnemyManaChange() : env.level->GetPlayerManaChange(), 0.0f);
  }
}

// The first 1.0 alone shows nothing for 7 frames but is kept. With 1.5 added the pending sum is
// 2.5, which is enough for a popup and is cut to "+2"; were the changes judged one by one, neither
// amount would produce that text.
TEST(cLevelWeatherTest, SmallManaChangesAddUpUntilTheyAreWorthShowing) {
  ChallengeBoard env("battle");
  env.level->AddPlayerManaDelta(1.0f);
  env.Tick(7);
  EXPECT_EQ(env.Holders().size(), 0u);
  env.level->AddPlayerManaDelta(1.5f);
  env.Tick(7);
  EXPECT_NE(env.Holder("+2"), nullptr);
}

TEST(cLevelWeatherTest, ScorePopUpSitsByTheScoreOfTheLevelType) {
  for (const char* type : {"timed", "survival"}) {
    SCOPED_TRACE(type);
    ChallengeBoard env(type);
    // The challenge level multiplies the score: 100 points at level 3 have to read "+300".
    env.level->SetProperty("Challenge_Level", 3.0f, 0);
    env.level->SetPlayerMana(50.0f);
    env.level->AddChallengeScore(100.0f);
    env.Tick(3);
    // The popup is held back for the first three frames and must then come within the next two, so
    // this checks the delay as well as the text.
    EXPECT_EQ(env.Holders().size(), 0u);
    ceTextHolder* holder = env.UpdateUntilShown("+300", 2);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->IsInWorld());
    // The popup is placed on the screen, not in the world: x is 168 for survival and 954 for the
    // timed type, with the same height for both.
    EXPECT_EQ(holder->GetTextPosition().x, std::string(type) == "survival" ? 960.0f - 800.0f + 8.0f : 1920.0f - 966.0f);
    EXPECT_EQ(holder->GetTextPosition().y, 1050.0f);
    EXPECT_EQ(holder->GetSize(), 56.0f);
    EXPECT_EQ(holder->GetColor(), 0xFFFFFFC0u);
    EXPECT_EQ(holder->GetColor2(), 0xC0FFC080u);
    EXPECT_EQ(holder->GetHoldTime(), 1.0f);
    EXPECT_EQ(holder->GetFadeOutTime(), 1.2f);
    EXPECT_EQ(holder->GetVelocity().y, -64.0f);
    EXPECT_EQ(env.level->GetScoreChange(), 0.0f);
  }
}

// Each row runs a single 0.1 s frame from a given rain time. Volume follows the time before the
// step: 0.5 gives 0.5, although the timer reads 0.6 afterwards. The rate is 192 x volume and the
// alpha scale 128 x volume, so all three rise and fade together. From 14.95 the frame ends the
// rain and sets the timer back to 0.
TEST(cLevelWeatherTest, RainRisesHoldsFadesAndEndsWithItsSound) {
  struct Case {
    float timer;
    float rate;
    float volume;
    bool raining;  // after the frame
    float after;
  };
  const Case cases[] = {
      {0.5f, 96.0f, 0.5f, true, 0.6f},       {5.0f, 192.0f, 1.0f, true, 5.1f},
      {13.5f, 96.0f, 0.5f, true, 13.6f},     {14.95f, 0.0f, 0.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    ChallengeBoard env("battle");
    env.level->SetRainTimer(c.timer);
    env.Tick(1);
    EXPECT_NEAR(env.level->GetRainTimer(), c.after, 1e-5f);
    EXPECT_NEAR(env.level->GetRainRate(), c.rate, 1e-3f);
    EXPECT_EQ(env.rain.IsVisible(), c.raining);
    // Starts at an impossible volume, so a value that was never filled in cannot pass for a real
    // one.
    float volume = -1.0f;
    EXPECT_EQ(env.Sounding("sfx/ambient_rain_short", &volume), c.raining);
    if (c.raining) {
      EXPECT_NEAR(volume, c.volume, 1e-5f);
      EXPECT_NEAR(env.rain.GetAlphaScale(), 128.0f * c.volume, 1e-3f);
    }
  }
  // Rain that ran out in an earlier frame stays over: the next level's rain starts its sound anew.
  ChallengeBoard env("battle");
  env.level->SetRainTimer(14.95f);
  env.Tick(3);
  EXPECT_FALSE(env.Sounding("sfx/ambient_rain_short"));
  env.level->Execute("rain");
  env.Tick(1);
  EXPECT_TRUE(env.Sounding("sfx/ambient_rain_short"));
  EXPECT_TRUE(env.rain.IsVisible());
}

// The test keeps a cRandom of its own with the level's seed and repeats the draws in the same
// order, so it can predict exact results. Any draw added, removed or reordered in the level's
// thunder step shifts all later values and breaks the expectations here.
TEST(cLevelWeatherTest, ThunderWaitsByLevelAndCutSceneThenStrikesWhereItsDrawsFall) {
  struct Case {
    const char* levelName;
    bool cinematic;
    // Width of the random wait above its minimum of 0.2 s: 0.8 allows up to 1 s, 1.8 up to 2 s and
    // 9.8 up to 10 s.
    float spread;
  };
  const Case cases[] = {{"level_3_04", true, 0.8f}, {"level_4_05", false, 9.8f}, {"level_1_01", true, 1.8f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelName);
    ChallengeBoard env("battle");
    env.level->SetLevelName(c.levelName);
    env.gui()->SetCinematicMode(c.cinematic, true);
    env.level->SetRainTimer(5.0f);
    // Seeding comes last before the frame, so draws made while the board was set up do not count.
    // The wait has to be the first draw the frame takes.
    env.level->SeedRandom(77u);
    env.Tick(1);
    cRandom draws(77u);
    EXPECT_EQ(env.level->GetThunderTimer(), 0.2f + draws.NextFraction() * c.spread);
  }

  // Strikes from seeds whose draws fall close by and far off.
  bool seenClose = false;
  bool seenFar = false;
  for (uint32_t i = 1; i < 200 && !(seenClose && seenFar); ++i) {
    // The multiplication wraps in 32 bits and scatters the small counter over the whole seed
    // range, so neighbouring tries do not start from neighbouring seeds.
    const uint32_t seed = i * 0x9E3779B9u;
    cRandom draws(seed);
    // y is drawn before x, each from -500 up to 500. Swapping the two lines would mirror the
    // expected strike position.
    const float y = draws.NextFraction() * 1000.0f - 500.0f;
    const float x = draws.NextFraction() * 1000.0f - 500.0f;
    (void)draws.NextFraction();  // the flash's intensity
    // Fourth draw: in 40 of 100 cases a further strike follows, seen below as a timer of 0.1
    // instead of 0.
    const bool again = draws.NextFraction() * 100.0f < 40.0f;
    const float d = std::sqrt(x * x + y * y);
    const bool close = d < 400.0f;
    // Takes one seed of each sort: the first strike nearer than 400, and the first from 400 to
    // 600. Strikes beyond 600 are passed over, as are repeats of a sort already checked.
    if ((close && seenClose) || (!close && (seenFar || d > 600.0f))) continue;
    (close ? seenClose : seenFar) = true;
    SCOPED_TRACE(d);
    ChallengeBoard env("battle");
    env.level->SetRainTimer(5.0f);
    // Less than the 0.1 s step, so the strike falls within this one frame.
    env.level->SetThunderTimer(0.05f);
    env.level->SeedRandom(seed);
    env.level->Update(0.1f);
    const cVector3 at = env.explosionLight->GetPosition();
    EXPECT_EQ(at.x, x);
    EXPECT_EQ(at.y, y);
    EXPECT_EQ(at.z, -200.0f);
    EXPECT_EQ(env.explosionLight->GetFlashLeft(), 0.2f);
    EXPECT_EQ(env.level->GetThunderTimer(), again ? 0.1f : 0.0f);
    const std::string sound = close ? "sfx/ambient_thunder_close" : "sfx/ambient_thunder_far";
    float volume = 0.0f;
    ASSERT_TRUE(env.Sounding(sound, &volume));
    // The two sounds fade over different distances. A close strike at 300 has volume 1 - 300/600 =
    // 0.5 and pitch 1.7 - 300/300 = 0.7; a far one at 500 also has volume 0.5, with pitch about
    // 0.99.
    EXPECT_NEAR(volume, close ? 1.0f - d / 600.0f : 1.0f - d / 1000.0f, 1e-5f);
    for (const entitytest::Played& p : env.Playing()) {
      if (p.sound == sound) {
        EXPECT_NEAR(p.pitch, close ? 1.7f - d / 300.0f : 1.7f - d / 700.0f, 1e-5f);
      }
    }
  }
  // Without this check the test would pass even if no seed had led to a strike of one sort and its
  // branch had never been tried.
  EXPECT_TRUE(seenClose && seenFar);
}

// On this level the rain timer stops at 10 and never reaches the fade, so picture and sound are
// still there after 600 frames of 0.1 s.
TEST(cLevelWeatherTest, StormLevelsRainForEverAndKeepThundering) {
  ChallengeBoard env("battle");
  env.level->SetLevelName("level_4_05");
  env.level->SetRainTimer(9.0f);
  int strikes = 0;
  float lastFlash = 0.0f;
  for (int frame = 0; frame < 600; ++frame) {
    env.Tick(1);
    const float flash = env.explosionLight->GetFlashLeft();
    // The flash time only runs down between strikes, so a rise marks a new one. A strike that
    // renews the flash to the value of the frame before is not counted, which makes the count a
    // lower bound.
    if (flash > lastFlash) ++strikes;
    lastFlash = flash;
  }
  EXPECT_EQ(env.level->GetRainTimer(), 10.0f);
  EXPECT_TRUE(env.rain.IsVisible());
  EXPECT_TRUE(env.Sounding("sfx/ambient_rain_short"));
  // A strike every 0.2 to 10 s over a minute.
  EXPECT_GE(strikes, 6);
}

// The rows fit a plain string comparison from "level_3_20" to "level_4_09", both included.
// "level_3_2" sorts before the first and "level_4_09a" after the last, so both stay dark. Winning
// stops the sparks on level_4_09.
TEST(cLevelWeatherTest, FireSparksBurstOnTheLateLevelsUntilTheLastIsWon) {
  struct Case {
    const char* levelName;
    bool won;
    bool sparks;
  };
  const Case cases[] = {
      {"level_3_19", false, false}, {"level_3_2", false, false},  {"level_3_20", false, true},
      {"level_4_08", false, true},  {"level_4_09", false, true},  {"level_4_09", true, false},
      {"level_4_09a", false, false}, {"level_4_10", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.levelName) + (c.won ? " won" : ""));
    ChallengeBoard env("battle");
    env.level->SetLevelName(c.levelName);
    env.gui()->SetLevelWon(c.won);
    // Gives the sparks ten frames to appear, since only the number alive at the end is looked at.
    env.Tick(10);
    EXPECT_EQ(env.Live("ps_fire") > 0, c.sparks);
  }
}

TEST(cLevelWeatherTest, LavaPulsesWithTheLevelClockAndFlagsFollowTheirPoles) {
  struct Case {
    int frames;  // of 0.1 s since the board was built
    ARGB colour;
  };
  // Only the alpha byte moves with the clock; the colour stays white. It is higher at 0.5 s than
  // at 0.3 s and nearly gone at 1.5 s.
  const Case cases[] = {{3, 0x9FFFFFFFu}, {5, 0xBFFFFFFFu}, {15, 0x01FFFFFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    ChallengeBoard env("battle");
    env.folder.Write("Models/props/twobones.z3dt", leveltest::Fixture("scene/twobones.z3dt"));
    auto* lava = static_cast<ceAnimated*>(env.world->SpawnEntity("lavaeff", "ANIMATED"));
    lava->Execute("sp \"Model\" \"props/twobones\"");
    cSkin* surface = lava->GetAnimatedObject()->GetFirstSkin();
    ASSERT_NE(surface, nullptr);
    // A fade to black that would outlast the longest case of 1.5 s. The pulse must override it and
    // stop it, or the colour would drift and IsFading would stay true.
    surface->FadeToColor(0xFF000000u, 100.0f);
    for (int i = 0; i < c.frames; ++i) env.level->Update(0.1f);
    EXPECT_EQ(surface->GetColor(), c.colour);
    EXPECT_FALSE(surface->IsFading());
  }

  ChallengeBoard env("battle");
  env.folder.Write("Models/props/twobones.z3dt", leveltest::Fixture("scene/twobones.z3dt"));
  auto* pole = static_cast<ceAnimated*>(env.world->SpawnEntity("flag1", "ANIMATED"));
  pole->Execute("sp \"Model\" \"props/twobones\"");
  pole->SetPositionXYZ(5.0f, 6.0f, 7.0f);
  // Brings the pole's world matrices up to its new position before the level reads them.
  env.world->Transform(cMatrix4(), false);
  cBody* cloth = env.world->SpawnEntity("flagmodel1", "WAYPOINT");
  // A pole without a figure leaves its flag where it is.
  env.world->SpawnEntity("flag2", "WAYPOINT");
  cBody* still = env.world->SpawnEntity("flagmodel2", "WAYPOINT");
  still->SetPositionXYZ(1.0f, 1.0f, 1.0f);
  env.level->Update(0.1f);
  // The flag hangs from the second node down the pole's figure, not from the pole's own origin, so
  // the expected place is read from that grandchild.
  const cVector3 node = pole->GetFirstChild()->GetFirstChild()->GetWorldPosition();
  EXPECT_EQ(cloth->GetPosition().x, node.x);
  EXPECT_EQ(cloth->GetPosition().y, node.y);
  EXPECT_EQ(cloth->GetPosition().z, node.z);
  EXPECT_EQ(still->GetPosition().x, 1.0f);
}

TEST(cLevelWeatherTest, GlowWaveRunsAcrossTheBoardEveryTenSeconds) {
  ChallengeBoard env("battle");
  env.Place({"A...B", ".....", "..C..", ".....", "D...."});
  int frames = 0;
  // The wave shows first as a pulse on the token at row 0, column 0. The assertion in the loop
  // ends it if no wave ever comes.
  while (env.level->GetCell(0, 0)->GetToken()->GetPulseDuration() == 0.0f) {
    env.level->Update(0.125f);
    ASSERT_LT(++frames, 100);
  }
  // 80 frames of 0.125 s make 10 s.
  EXPECT_EQ(frames, 80);
  EXPECT_EQ(env.level->GetShineClock(), 0.0f);
  const struct {
    int32_t row, column;
  } cells[] = {{0, 0}, {0, 4}, {2, 2}, {4, 0}};
  for (const auto& cell : cells) {
    ceToken* token = env.level->GetCell(cell.row, cell.column)->GetToken();
    // The delay grows by 0.15 s per column and 0.3 s per row, so the glow runs diagonally: 0.6 s
    // at (0, 4), 0.9 s at (2, 2) and 1.2 s at (4, 0).
    EXPECT_FLOAT_EQ(token->GetPulseDelay(), 0.15f * cell.column + 0.3f * cell.row);
    EXPECT_EQ(token->GetPulseDuration(), 0.8f);
  }
}

TEST(cLevelWeatherTest, TaskBlinkingPointsAtWhatTheTalkLineNames) {
  struct Case {
    const char* task;
    // The count of covered cells at the level's start. With 2 still covered, a value of 2 means
    // nothing is uncovered yet and 5 means three cells are.
    int32_t scrollUnderInitial;
    bool previewBlinks;
    const char* blinkingCells;  // per cell of row 0: '1' blinking
  };
  // Row 0 holds cells of 2, 1 and 0 layers; the level counts 2 covered cells.
  const Case cases[] = {
      {"TASK_SWITCH", 2, true, "000"},
      {"TASK_SCROLL", 2, false, "111"},
      {"TASK_SCROLL_C", 2, false, "100"},
      // Cells already uncovered: with at most three left every cell blinks.
      {"TASK_SCROLL", 5, false, "111"},
      {"TASK_POTION", 2, false, "111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + " " + std::to_string(c.scrollUnderInitial));
    ChallengeBoard env("battle");
    env.level->GetCell(0, 0)->SetLayerCount(2);
    env.level->GetCell(0, 1)->SetLayerCount(1);
    env.level->SetProperty("Save_ScrollUnder", 2.0f, 0);
    env.level->SetProperty("Save_ScrollUnderInitial", static_cast<float>(c.scrollUnderInitial), 0);
    env.level->SetTalkTextId(c.task);
    // Four steps of 0.125 s make exactly 0.5 s, as the step has no rounding error in binary. The
    // blink has to be on in that very frame, because two steps later it is off again.
    env.Tick(4, 0.125f);
    std::string cells;
    for (int32_t column = 0; column < 3; ++column) cells += env.level->GetCell(0, column)->IsBlink() ? '1' : '0';
    EXPECT_EQ(cells, c.blinkingCells);
    EXPECT_EQ(env.level->GetPreview(1)->IsBlink(), c.previewBlinks);
    // A quarter period later it is all off again.
    env.Tick(2, 0.125f);
    EXPECT_FALSE(env.level->GetCell(0, 0)->IsBlink());
    EXPECT_FALSE(env.level->GetPreview(1)->IsBlink());
  }

  // The arrows fade grey on the period and back to white a quarter later, all but the hovered one.
  ChallengeBoard env("battle");
  env.level->SetTalkTextId("TASK_ARROWS");
  env.level->SetHover(cLevel::kHoverColumnArrow, 1, 0, 0);
  env.Tick(4, 0.125f);
  const int32_t n = env.level->GetBoardTokenCount();
  for (int32_t i = 0; i < 2 * n; ++i) {
    cSprite* sprite = env.level->GetArrow(i)->GetSprite();
    // Arrows 0 to n - 1 are followed by the n column arrows, so hovered column 1 has index n + 1.
    // It is the only one left out of the grey fade.
    if (i == n + 1) {
      EXPECT_NE(sprite->GetFadeTarget(), 0x40808080u);
    } else {
      EXPECT_EQ(sprite->GetFadeTarget(), 0x40808080u) << i;
    }
  }
  env.Tick(2, 0.125f);
  // The 0.08 s fade back is over within the frame.
  EXPECT_EQ(entitytest::ColourOf(env.level->GetArrow(0)->GetSprite()), 0xFFFFFFFFu);
}

}  // namespace
