// The enemy in the level's frame: when it searches and acts, its double and triple moves and its
// step times, its spell by kind, and the candidate it picks by its chances and the player's
// difficulty. The level's own turn (the push or the spell carried out) is not looked at here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/world/cEnemySearch.h"
#include "tests/game/world/BoardTestSupport.h"

namespace {

using boardtest::DuelBoard;

// Every kind, no run: the search finds runs of every size.
const std::vector<std::string> kBoard = {"ABCDE", "CDEFG", "EFGAB", "GABCD", "BCDEF"};

// The value stays on env's profile, so a case that later detaches the profile from the game still
// has a difficulty set there, and its expected result shows that it is then ignored.
void SetDifficulty(DuelBoard& env, float difficulty) {
  env.profile->RegisterProperty("Difficulty", -1, 0.0f, 0);
  env.profile->SetProperty("Difficulty", difficulty, 0);
}

// The order matches the `chances` arrays below and the braces passed to Choose. These are weights,
// not percentages: a lone 1 among zeros makes that choice certain, while the mixed case happens to
// add up to 100.
void SetChances(ceActor* enemy, float random, float bad, float medium, float good, float perfect) {
  enemy->SetProperty("ChanceRandom", random, 0);
  enemy->SetProperty("ChanceBad", bad, 0);
  enemy->SetProperty("ChanceMedium", medium, 0);
  enemy->SetProperty("ChanceGood", good, 0);
  enemy->SetProperty("ChancePerfect", perfect, 0);
}

// The rival at its script's own pace: no step time but the floor of half a second.
void Quick(DuelBoard& env) {
  env.enemy->SetProperty("StepMinSpeed", 0.0f, 0);
  env.enemy->SetProperty("StepMaxSpeed", 0.0f, 0);
}

// Frames until the enemy's next push or spell; the level's random as that frame began.
uint32_t NextAction(DuelBoard& env, int maxFrames = 1000) {
  // The count can already be above zero, so an action is recognised by a change from this value.
  const int32_t before = env.level->GetEnemyActionCount();
  for (int i = 0; i < maxFrames; ++i) {
    // Read before the frame runs, because the enemy draws during it. A generator given this state
    // repeats the frame's draws from the first one; the state after the frame would already be
    // past them.
    const uint32_t state = env.level->GetRandomState();
    env.Frames(1);
    if (env.level->GetEnemyActionCount() != before) return state;
  }
  // ADD_FAILURE marks the test as failed without leaving it, so callers go on with a state of 0,
  // and the failures that follow this one mean little. The default of 1000 frames is ten seconds
  // at 0.01 s each.
  ADD_FAILURE() << "the enemy did not act";
  return 0;
}

TEST(cLevelEnemyTest, TheEnemyActsInTheFrameOfTheSearchsLastCall) {
  DuelBoard env("battle");
  Quick(env);
  env.Place(kBoard);
  // The level's first due action finds no candidates: it only sets the step time.
  env.Frames(1);
  EXPECT_EQ(env.level->GetEnemyActionCount(), 0);
  EXPECT_FLOAT_EQ(env.level->GetEnemyStepTimer(), 0.5f);
  int frames = 0;
  // Half a second is 50 frames of 0.01 s. The cap ends the loop if no search starts, and the
  // tolerance of 0.011 below allows one frame either way for float rounding in the countdown.
  while (!env.level->IsAISearching() && frames < 100) {
    env.Frames(1);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.01f, 0.5f, 0.011f);
  // n = 5: four calls of 250 sequences; the push comes with the last.
  std::vector<int32_t> indices;
  while (env.level->IsAISearching() && indices.size() < 10) {
    // Checked before each frame, the fourth included, so the push cannot have come earlier than
    // the frame that takes the index from 750 to 1000.
    EXPECT_EQ(env.level->GetEnemyActionCount(), 0);
    env.Frames(1);
    indices.push_back(env.level->GetEnemySearch().GetSearchIndex());
  }
  EXPECT_EQ(indices, (std::vector<int32_t>{250, 500, 750, 1000}));
  EXPECT_EQ(env.level->GetEnemyActionCount(), 1);
  const int32_t kind = env.level->GetLastEnemyAction().kind;
  EXPECT_TRUE(kind == cTokenGrid::kEnemyColumn || kind == cTokenGrid::kEnemyRow);
  EXPECT_GT(env.level->GetEnemyStepTimer(), 0.0f);
}

TEST(cLevelEnemyTest, DoubleAndTripleMovesComeHalfASecondApartBetweenNormalSteps) {
  struct Case {
    const char* name;
    float triple;
    float doubled;
    // The step time set by each push; the level's first action (no candidates yet) opened the
    // first group.
    std::vector<float> timers;
  };
  // The chances are 100 or 0 and both step speeds are 2, so nothing here depends on a draw. A
  // triple group sets 0.5, 0.5, 2 and a double sets 0.5, 2. The action without candidates uses up
  // the first 0.5, so the first triple group shows only 0.5, 2 and the first double only 2.
  const Case cases[] = {
      {"triple", 100.0f, 0.0f, {0.5f, 2.0f, 0.5f, 0.5f, 2.0f}},
      {"double", 0.0f, 100.0f, {2.0f, 0.5f, 2.0f, 0.5f}},
      {"single", 0.0f, 0.0f, {2.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env("battle");
    env.Place(kBoard);
    env.enemy->SetProperty("ChanceTriple", c.triple, 0);
    env.enemy->SetProperty("ChanceDouble", c.doubled, 0);
    env.enemy->SetProperty("StepMinSpeed", 2.0f, 0);
    env.enemy->SetProperty("StepMaxSpeed", 2.0f, 0);
    std::vector<float> timers;
    for (size_t i = 0; i < c.timers.size(); ++i) {
      NextAction(env);
      // Read in the frame of the push itself, before any countdown, which is why the values can be
      // compared exactly.
      timers.push_back(env.level->GetEnemyStepTimer());
    }
    EXPECT_EQ(timers, c.timers);
  }
}

TEST(cLevelEnemyTest, StepTimesScaleByDifficultyOrSurvivalStageWithFloorsOnlyWithAProfile) {
  struct Case {
    const char* name;
    const char* type;
    bool profile;
    float difficulty;
    float stage;
    float step;
    float expected;
  };
  // Difficulty 1 takes 2 s to 1.5 (a factor of 0.75) and difficulty 2 takes 1 s to 0.55. At
  // difficulty 2, 0.8 s would be 0.44 and is raised to 0.5. On survival, stage 10 halves 2 s to 1;
  // difficulty 2 would have given 1.1. Without a profile 0.2 stays below half a second, and only 0
  // is changed, to 0.01.
  const Case cases[] = {
      {"difficulty 0", "battle", true, 0.0f, 0.0f, 2.0f, 2.0f},
      {"difficulty 1", "battle", true, 1.0f, 0.0f, 2.0f, 1.5f},
      {"difficulty 2", "battle", true, 2.0f, 0.0f, 1.0f, 0.55f},
      {"raised to half a second", "battle", true, 2.0f, 0.0f, 0.8f, 0.5f},
      {"survival stage, not difficulty", "survival", true, 2.0f, 10.0f, 2.0f, 1.0f},
      {"no profile: as drawn", "battle", false, 0.0f, 0.0f, 0.2f, 0.2f},
      {"no profile: never exactly due", "battle", false, 0.0f, 0.0f, 0.0f, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env(c.type);
    SetDifficulty(env, c.difficulty);
    if (!c.profile) env.game->SetProfile(nullptr);
    env.level->SetProperty("Challenge_Level", c.stage, 0);
    env.enemy->SetProperty("StepMinSpeed", c.step, 0);
    env.enemy->SetProperty("StepMaxSpeed", c.step, 0);
    // One frame is enough: the level's first action is due at once and sets the step time even
    // though it finds no candidates.
    env.level->Update(0.01f);
    EXPECT_FLOAT_EQ(env.level->GetEnemyStepTimer(), c.expected);
    env.game->SetProfile(env.profile.get());
  }
}

TEST(cLevelEnemyTest, AFrozenDyingOrNonDuellingEnemyNeitherCountsDownNorSearches) {
  struct Case {
    const char* name;
    const char* type;
    float freeze;
    int32_t action;
    float timer;
  };
  // The 0.3 s timers would run out within the 100 frames (1 s) if they counted down, and the 2 s
  // freeze outlasts them. The other types start at 0, already due, so an unchanged 0 shows that no
  // action was taken and no new step time set.
  const Case cases[] = {
      {"frozen", "battle", 2.0f, ceActor::kIdle, 0.3f},
      {"dying", "battle", 0.0f, ceActor::kDie, 0.3f},
      {"timed", "timed", 0.0f, ceActor::kIdle, 0.0f},
      {"potion", "potion", 0.0f, ceActor::kIdle, 0.0f},
      {"scroll", "scroll", 0.0f, ceActor::kIdle, 0.0f},
      {"challenge", "challenge", 0.0f, ceActor::kIdle, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuelBoard env(c.type);
    env.Place(kBoard);
    env.level->SetEnemySpellCharge(1.0f);
    env.level->SetEnemyFreezeTimer(c.freeze);
    env.level->SetEnemyStepTimer(c.timer);
    for (int i = 0; i < 100; ++i) {
      // Set again before every frame, so each one starts in the case's action whatever the
      // previous Update did to it.
      env.enemy->SetAction(c.action);
      env.level->Update(0.01f);
    }
    EXPECT_FLOAT_EQ(env.level->GetEnemyStepTimer(), c.timer);
    EXPECT_FALSE(env.level->IsAISearching());
    EXPECT_EQ(env.level->GetEnemyActionCount(), 0);
  }
}

// The witch's spell for a draw: a third of NextFloat(90) names 17, 19 or 18.
int32_t WitchSpell(cRandom& random) {
  // A draw of 29 gives 0 and spell 17, 45 gives 1 and spell 19, 75 gives 2 and spell 18. It must
  // stay a single NextFloat call to keep in step with the level's generator.
  const int32_t r = static_cast<int32_t>(random.NextFloat(90.0f) * (1.0f / 30.0f));
  return r == 0 ? 17 : (r == 1 ? 19 : 18);
}

TEST(cLevelEnemyTest, AChargedEnemyCastsTheSpellOfItsKind) {
  struct Case {
    const char* enemy;
    float mana;   // of MaxMana 30
    int32_t spell;  // -1: drawn, see below; 0: none
  };
  // The middle death wizard depends on its mana: at 25 of 30 it casts 8 without a draw, at 10 it
  // draws between 8 and 9.
  const Case cases[] = {
      {"deathwizard", 0.0f, 8},       {"deathwizard_med", 25.0f, 8}, {"deathwizard_med", 10.0f, -1},
      {"deathwizard_chief", 0.0f, -1}, {"wingeddemon", 0.0f, 11},     {"wingeddemon_med", 0.0f, 12},
      {"wingeddemon_chief", 0.0f, 13}, {"darkmage", 0.0f, 15},        {"darkmage_med", 0.0f, 14},
      {"darkmage_chief", 0.0f, 16},    {"witch", 0.0f, -1},           {"rival", 0.0f, 0},
  };
  for (const Case& c : cases) {
    // Drawn spells over a few seeds.
    const std::vector<uint32_t> seeds = c.spell == -1 ? std::vector<uint32_t>{1u, 2u, 3u, 4u} : std::vector<uint32_t>{1u};
    for (uint32_t seed : seeds) {
      SCOPED_TRACE(std::string(c.enemy) + " seed " + std::to_string(seed));
      DuelBoard env("battle");
      env.level->SetStringProperty("Enemy", c.enemy);
      env.level->SetEnemyMana(c.mana);
      env.level->SetEnemySpellCharge(1.0f);
      env.level->SeedRandom(seed);
      // A twin of the level's generator with the same seed. It predicts the spell only as long as
      // the spell is the first thing the level draws in this frame.
      cRandom random(seed);
      int32_t expected = c.spell;
      if (expected == -1) {
        const std::string kind = c.enemy;
        if (kind == "witch") expected = WitchSpell(random);
        // The fraction is scaled to a percentage: 0.05 becomes 5 and gives spell 8, 0.5 becomes 50
        // and gives 9. The chief below works the same way with a limit of 15.
        if (kind == "deathwizard_med") expected = random.NextFraction() * 100.0f < 10.0f ? 8 : 9;
        if (kind == "deathwizard_chief") expected = random.NextFraction() * 100.0f < 15.0f ? 8 : 10;
      }
      env.level->Update(0.01f);
      // Expected for the rival as well, which casts nothing.
      EXPECT_EQ(env.level->GetProperty("Save_EnemySpell", 0), 0.0f);
      if (expected == 0) {
        EXPECT_EQ(env.level->GetEnemyActionCount(), 0);
      } else {
        EXPECT_EQ(env.level->GetEnemyActionCount(), 1);
        // Kind 5 marks a spell, and `line` then carries the spell's number instead of a board
        // line.
        EXPECT_EQ(env.level->GetLastEnemyAction().kind, 5);
        EXPECT_EQ(env.level->GetLastEnemyAction().line, expected);
      }
      // The spell's draw comes before the step time's.
      EXPECT_GT(env.level->GetEnemyStepTimer(), 0.0f);
    }
  }
}

TEST(cLevelEnemyTest, TheEnemyPicksByItsChancesAndTheBadPickIsReplacedByThePlayersDifficulty) {
  struct Case {
    const char* name;
    const char* type;
    bool profile;
    float difficulty;
    float chances[5];  // random, bad, medium, good, perfect
    // In the table's order: whether there is a profile, whether the level is survival, and the
    // difficulty, which is 0 without a profile whatever the case set.
    cEnemyChoiceRules rules;
    // The band the pick falls in: 0 good, 1 medium, 2 bad, -1 any.
    int32_t band;
  };
  // Only the bad pick changes with the rules: it stays bad at difficulty 0 or without a profile,
  // may be anything at 1, and becomes medium at 2 or on survival.
  const Case cases[] = {
      {"perfect", "battle", true, 0.0f, {0, 0, 0, 0, 1}, {true, false, 0}, 0},
      {"bad at difficulty 0", "battle", true, 0.0f, {0, 1, 0, 0, 0}, {true, false, 0}, 2},
      {"bad at difficulty 1", "battle", true, 1.0f, {0, 1, 0, 0, 0}, {true, false, 1}, -1},
      {"bad at difficulty 2", "battle", true, 2.0f, {0, 1, 0, 0, 0}, {true, false, 2}, 1},
      {"bad on survival", "survival", true, 0.0f, {0, 1, 0, 0, 0}, {true, true, 0}, 1},
      {"bad without a profile", "battle", false, 2.0f, {0, 1, 0, 0, 0}, {false, false, 0}, 2},
      {"medium", "battle", true, 0.0f, {0, 0, 1, 0, 0}, {true, false, 0}, 1},
      {"good", "battle", true, 0.0f, {0, 0, 0, 1, 0}, {true, false, 0}, 0},
      {"a mix", "battle", true, 1.0f, {10, 20, 30, 25, 15}, {true, false, 1}, -1},
  };
  for (const Case& c : cases) {
    for (uint32_t seed : {7u, 8u, 9u}) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      DuelBoard env(c.type);
      Quick(env);
      env.Place(kBoard);
      SetDifficulty(env, c.difficulty);
      if (!c.profile) env.game->SetProfile(nullptr);
      SetChances(env.enemy, c.chances[0], c.chances[1], c.chances[2], c.chances[3], c.chances[4]);
      env.level->SeedRandom(seed);
      // The level's first action finds no candidates; the next one pushes.
      cRandom random;
      random.state = NextAction(env);
      const cEnemySearch& search = env.level->GetEnemySearch();
      // The search still holds its candidates after the push, so choosing again from the same
      // state must give the index the level used. The level reports only the move, so the first
      // moves are compared.
      const int32_t index = search.Choose(random, {c.chances[0], c.chances[1], c.chances[2], c.chances[3], c.chances[4]},
                                          c.rules);
      // A negative index must not reach GetFirstMove or GetScore.
      ASSERT_GE(index, 0);
      EXPECT_EQ(env.level->GetLastEnemyAction().kind, search.GetFirstMove(index).kind);
      EXPECT_EQ(env.level->GetLastEnemyAction().line, search.GetFirstMove(index).line);
      const cEnemyBands bands =
          FindEnemyBands(search.GetCandidateCount(), [&](int32_t i) { return search.GetScore(i); });
      // Candidates run from best to worst: good ones below `bands.good`, medium ones from there up
      // to `bands.bad`, bad ones after that. The std::max calls allow for an empty band: with
      // `good` at 0 a good pick may still be index 0, and with `bad` equal to `good` a medium pick
      // may be index `good`.
      if (c.band == 0) {
        EXPECT_LT(index, std::max(bands.good, 1));
      } else if (c.band == 1) {
        EXPECT_TRUE(index >= bands.good && index < std::max(bands.bad, bands.good + 1));
      } else if (c.band == 2) {
        EXPECT_GE(index, bands.bad);
      }
      env.game->SetProfile(env.profile.get());
    }
  }
}

}  // namespace
