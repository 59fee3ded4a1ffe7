// The timed and survival challenges at 0.1 s frames: a timed stage rises once the mana and its bar
// are full, a survival stage once the stage's enemy has gone, with the score, the stage text, the
// light, the sound, the upgrade of the kind used most and the next enemy; neither runs away when
// the level gives it nothing to wait for. Language texts are never printf formats.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/world/ChallengeTestSupport.h"

namespace {

using challengetest::ChallengeBoard;

TEST(cLevelChallengesTest, TimedStageRisesOnlyOnceTheManaBarHasCaughtUp) {
  ChallengeBoard env("timed");
  env.level->SetPlayerMana(99.0f);
  env.gui()->SetDisplayedMana(90.0f);
  env.Tick(5);
  EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 1.0f);
  EXPECT_NEAR(env.level->GetProperty("Challenge_LevelTimer"), 0.5f, 1e-5f);
  // Only the frame's drain, 0.28 + 0.4 a second at stage 1.
  EXPECT_NEAR(env.level->GetPlayerMana(), 99.0f - 0.5f * 0.68f, 1e-4f);
  EXPECT_EQ(env.Trophy(7), 1.0f);

  env.gui()->SetDisplayedMana(97.0f);
  env.Tick(1);
  EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 2.0f);
  EXPECT_EQ(env.level->GetProperty("Challenge_LevelTimer"), 0.0f);
  // Half of it, less the same frame's drain at stage 2.
  EXPECT_NEAR(env.level->GetPlayerMana(), 50.0f - 0.1f * 0.96f, 1e-4f);
  // 2500 at the stage before the raise.
  EXPECT_EQ(env.level->GetProperty("Challenge_Score"), 2500.0f);
  ceTextHolder* stage = env.Holder("Level 2");
  ASSERT_NE(stage, nullptr);
  EXPECT_FALSE(stage->IsInWorld());
  EXPECT_EQ(stage->GetEffect(), 6);
  EXPECT_EQ(stage->GetTextPosition().x, 1920.0f / 2.0f - 800.0f);
  EXPECT_EQ(stage->GetTextPosition().y, 472.0f);
  EXPECT_EQ(stage->GetSize(), 128.0f);
  EXPECT_EQ(stage->GetColor(), 0xCFFFC080u);
  EXPECT_EQ(stage->GetColor2(), 0xFFFFFF80u);
  EXPECT_EQ(stage->GetHoldTime(), 1.0f);
  EXPECT_EQ(stage->GetFadeOutTime(), 3.0f);
  const cVector3 light = env.projectileLight->GetPosition();
  const cVector3 centre = env.level->GetBoardCenter();
  EXPECT_EQ(light.x, centre.x);
  EXPECT_EQ(light.z, centre.z - 10.0f);
  EXPECT_GT(env.projectileLight->GetFlashLeft(), 1.8f);
  float volume = 0.0f;
  ASSERT_TRUE(env.Sounding("sfx/token_upgrade", &volume));
  EXPECT_FLOAT_EQ(volume, 0.6f);

  // Half full again: no second raise, and the trophy follows the stage.
  env.gui()->SetDisplayedMana(50.0f);
  env.Tick(3);
  EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 2.0f);
  EXPECT_EQ(env.Trophy(7), 2.0f);
}

TEST(cLevelChallengesTest, StageUpgradesTheKindUsedMostAndTiesGoToTheLowerKind) {
  struct Case {
    const char* name;
    float usage[7];
    int32_t upgraded;  // -1 none
  };
  const Case cases[] = {
      {"one kind used most", {1, 0, 4, 0, 2, 0, 0}, 2},
      {"a tie", {0, 0, 3, 0, 3, 0, 0}, 2},
      // Compared with the integer part of the best so far.
      {"a fraction above the best's integer part", {2.5f, 2.7f, 0, 0, 0, 0, 0}, 1},
      {"nothing used", {0, 0, 0, 0, 0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChallengeBoard env("timed");
    env.Place({"C....", ".....", ".....", ".....", "....A"});
    for (int k = 0; k < 7; ++k) {
      env.level->SetProperty(("Challenge_TokenUsage" + std::to_string(k)).c_str(), c.usage[k], 0);
      env.level->SetProperty(("Challenge_TokenLevel" + std::to_string(k)).c_str(), 1.0f, 0);
    }
    env.level->SetPlayerMana(100.0f);
    env.gui()->SetDisplayedMana(100.0f);  // and the bar shows it
    env.Tick(1);
    ASSERT_EQ(env.level->GetProperty("Challenge_Level"), 2.0f);
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(env.level->GetProperty(("Challenge_TokenUsage" + std::to_string(k)).c_str()), 0.0f);
      EXPECT_EQ(env.level->GetProperty(("Challenge_TokenLevel" + std::to_string(k)).c_str()), k == c.upgraded ? 2.0f : 1.0f);
    }
    const std::string upgradeText = "kind " + std::to_string(c.upgraded) + " up";
    ceTextHolder* upgrade = env.Holder(upgradeText);
    EXPECT_EQ(upgrade != nullptr, c.upgraded >= 0);
    if (upgrade) {
      EXPECT_EQ(upgrade->GetTextPosition().y, 980.0f);
      EXPECT_EQ(upgrade->GetSize(), 64.0f);
      EXPECT_EQ(upgrade->GetColor(), 0xFFFFFFFFu);
      EXPECT_EQ(upgrade->GetColor2(), 0xCFFFFFC0u);
      EXPECT_EQ(upgrade->GetHoldTime(), 2.0f);
    }
    // The board's tokens take their kinds' grades.
    EXPECT_EQ(env.level->GetCell(0, 0)->GetToken()->GetLevel(), c.upgraded == 2 ? 2 : 1);
    EXPECT_EQ(env.level->GetCell(4, 4)->GetToken()->GetLevel(), 1);
  }
}

TEST(cLevelChallengesTest, TimedLevelWithoutRoomInItsManaBarNeverRaises) {
  for (float full : {0.0f, 7.0f}) {
    SCOPED_TRACE(full);
    ChallengeBoard env("timed");
    env.level->SetProperty("ManaAmount", full, 0);
    env.level->SetPlayerMana(full);
    env.gui()->SetDisplayedMana(full);  // and the bar shows it
    env.Tick(20);
    EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 1.0f);
    EXPECT_EQ(env.level->GetProperty("Challenge_Score"), 0.0f);
    EXPECT_EQ(env.Holder("Level 2"), nullptr);
    int tooSmall = 0;
    for (const std::string& m : env.log.Messages()) tooSmall += m.find("too small") != std::string::npos ? 1 : 0;
    EXPECT_EQ(tooSmall, 1);
  }
}

TEST(cLevelChallengesTest, SurvivalWavesFollowTheEnemysRemovalWithScoreManaTrophiesAndTheNextEnemy) {
  ChallengeBoard env("survival");
  env.AddEnemyClasses();
  env.level->SetProperty("Challenge_Level", 9.0f, 0);
  env.level->SetPlayerMana(35.0f);
  env.Tick(1);
  // The rival's class has MaxMana 150: 150 - 125 + 12.5 x 8.
  EXPECT_EQ(env.enemy->GetProperty("MaxMana"), 125.0f);
  EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 9.0f);

  env.world->DeleteBody(env.enemy);
  env.Tick(1);
  EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 10.0f);
  // 5000 + 100 x trunc(3.5) before the stage's factor 9.
  EXPECT_EQ(env.level->GetProperty("Challenge_Score"), 5300.0f * 9.0f);
  EXPECT_EQ(env.level->GetPlayerMana(), 60.0f);
  EXPECT_EQ(env.Trophy(8), 10.0f);
  EXPECT_EQ(env.Trophy(6), 0.0f);
  EXPECT_EQ(env.level->GetStringProperty("Enemy"), "witch");
  ceActor* witch = env.world->GetEnemyActor();
  ASSERT_NE(witch, nullptr);
  EXPECT_EQ(witch->GetClassName(), "witch");
  EXPECT_EQ(env.level->GetEnemyMana(), 150.0f - 125.0f + 12.5f * 9.0f);
  EXPECT_EQ(env.gui()->GetFadeOverlay()->GetFadeTarget(), 0x00FFFFFFu);
  EXPECT_EQ(env.gui()->GetFadeOverlay()->GetFadeDuration(), 3.0f);
  ASSERT_NE(env.Holder("Level 10"), nullptr);
  EXPECT_EQ(env.projectileLight->GetPosition().x, env.level->GetBoardCenter().x - 40.0f);

  // The witch stands: her MaxMana by the new stage; then she goes too.
  env.Tick(1);
  EXPECT_EQ(witch->GetProperty("MaxMana"), 137.5f);
  env.world->DeleteBody(witch);
  env.Tick(1);
  EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 11.0f);
  EXPECT_EQ(env.level->GetStringProperty("Enemy"), "deathwizard");
  EXPECT_EQ(env.world->GetEnemyActor()->GetClassName(), "deathwizard");
  // Over half the mana kept: the trophy; the mana tops up to at most the full amount.
  EXPECT_EQ(env.Trophy(6), 1.0f);
  EXPECT_EQ(env.level->GetPlayerMana(), 85.0f);
  EXPECT_EQ(env.level->GetProperty("Challenge_Score"), 5300.0f * 9.0f + 5600.0f * 10.0f);
}

TEST(cLevelChallengesTest, SurvivalStageIsWonOnlyByAnEnemyThatStoodInIt) {
  // No enemy ever stood: nothing is won.
  {
    ChallengeBoard env("survival");
    env.world->DeleteBody(env.enemy);
    env.Tick(20);
    EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 1.0f);
    EXPECT_EQ(env.level->GetProperty("Challenge_Score"), 0.0f);
  }
  // Without "wp_enemy" the next enemy never stands: one stage is won, not one a frame.
  {
    ChallengeBoard env("survival");
    env.Tick(1);
    env.world->DeleteBody(env.enemy);
    env.Tick(20);
    EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 2.0f);
    EXPECT_EQ(env.level->GetProperty("Challenge_Score"), (5000.0f + 500.0f) * 1.0f);
    EXPECT_FALSE(env.level->IsStageEnemySeen());
  }
}

TEST(cLevelChallengesTest, StagesRiseWithoutAProfile) {
  for (const char* type : {"timed", "survival"}) {
    SCOPED_TRACE(type);
    ChallengeBoard env(type);
    env.game->SetProfile(nullptr);
    env.level->SetPlayerMana(100.0f);
    env.gui()->SetDisplayedMana(100.0f);  // and the bar shows it
    env.Tick(1);
    env.world->DeleteBody(env.enemy);
    env.Tick(1);
    EXPECT_EQ(env.level->GetProperty("Challenge_Level"), 2.0f);
    env.game->SetProfile(env.profile.get());
  }
}

TEST(cLevelChallengesTest, LanguageTextsFillTheirFirstConversionAndKeepTheRest) {
  const std::string longText(300, 'x');
  struct Case {
    std::string format;
    std::string shown;
  };
  const Case cases[] = {
      {"Level %d", "Level 12"},
      {"%s!", "12!"},
      {"%-08.3lld stages", "12 stages"},
      // printf would read a second argument or write through %n: here they stay text.
      {"%d of %d %n %s", "12 of %d %n %s"},
      {"100%% at %i", "100% at 12"},
      {"no number", "no number"},
      {"ends in %", "ends in %"},
      {"%", "%"},
      {longText + " %d", longText + " 12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cLevel::SubstituteFirstConversion(cString(c.format.c_str()), cString("12")), c.shown.c_str()) << c.format;
  }

  ChallengeBoard env("timed", "%s%s%n%");
  env.level->SetPlayerMana(100.0f);
  env.gui()->SetDisplayedMana(100.0f);  // and the bar shows it
  env.Tick(1);
  EXPECT_NE(env.Holder("2%s%n%"), nullptr);
}

}  // namespace
