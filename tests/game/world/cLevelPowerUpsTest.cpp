// The player's power-ups as they run on: the cells they hit by kind and level, step by step and at
// their end, their objects and sounds, and a power-up without a profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/world/SpellTestSupport.h"

namespace {

using spelltest::Cells;
using spelltest::Hit;
using spelltest::kFrame;
using spelltest::Rows;
using spelltest::Sorted;
using spelltest::SpellBoard;
using spelltest::Steps;

TEST(cLevelPowerUpsTest, TheFireballBurnsMoreCellsAtEachLevelWhenItsTimeIsUp) {
  const struct {
    int32_t level;
    int32_t row;
    int32_t column;
    Cells cells;
    float shake;
  } cases[] = {
      {1, 2, 2, {{2, 2}, {3, 2}, {2, 3}, {1, 2}, {2, 1}}, 0.0f},
      {2, 2, 2, {{2, 2}, {3, 2}, {2, 3}, {1, 2}, {2, 1}, {3, 3}, {1, 3}, {1, 1}, {3, 1}}, 0.2f},
      {3, 2, 2, {{2, 2}, {3, 2}, {2, 3}, {1, 2}, {2, 1}, {3, 3}, {1, 3}, {1, 1}, {3, 1}, {4, 2}, {2, 4}, {0, 2}, {2, 0}},
       0.25f},
      // In a corner only the cells on the board of the 13.
      {3, 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}}, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level * 100 + c.row * 10 + c.column);
    SpellBoard env;
    env.CastPowerUp(0, c.level, c.row, c.column);
    ASSERT_NE(env.level->GetPowerUpCollectible(), nullptr);
    std::vector<Hit> hits = env.Run(1.86f);
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(env.level->GetCell(c.row, c.column)->GetToken()->IsSpinning());
    hits = env.Run(0.04f);
    ASSERT_FALSE(hits.empty());
    EXPECT_FLOAT_EQ(hits[0].time, 1.875f);
    EXPECT_EQ(Steps(hits), std::vector<Cells>{Sorted(c.cells)});
    EXPECT_TRUE(env.Plays("sfx/powerup_fireball_exp", 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(env.level->GetPowerUpCollectible(), nullptr);
    EXPECT_FLOAT_EQ(env.camera->GetShakeStrength(), c.shake);
    EXPECT_FLOAT_EQ(env.level->GetPowerUpTimer(), 0.0f);
  }
}

TEST(cLevelPowerUpsTest, InPlayTheFramesClearingLeavesOnlyTheRunningPowerUpsHighlight) {
  SpellBoard env;
  env.CastPowerUp(0, 1, 2, 2);
  env.level->SetStarted(true);
  // A highlight nothing renews this frame: the frame's clearing must take it.
  env.level->GetCell(0, 4)->GetToken()->SetSpinning(true);
  env.level->Update(spelltest::kFrame);
  EXPECT_TRUE(env.level->GetCell(2, 2)->GetToken()->IsSpinning());
  EXPECT_FALSE(env.level->GetCell(0, 4)->GetToken()->IsSpinning());
}

TEST(cLevelPowerUpsTest, TheColourGathersTheNearestTokensOfTheTargetsKindByLevel) {
  // Twelve tokens of kind A around (2, 2), 0, 2, 4 and 8 squared cells away.
  const Rows board = {"ABACA", "DAEAB", "ACADA", "EABAC", "ADEBA"};
  const Cells nearest = {{2, 2}, {1, 1}, {1, 3}, {3, 1}, {3, 3}};
  const Cells next = {{0, 2}, {2, 0}, {2, 4}};
  const Cells farthest = {{0, 0}, {0, 4}, {4, 0}, {4, 4}};
  for (const int32_t level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    SpellBoard env(5, "battle", board);
    env.CastPowerUp(5, level, 2, 2);
    const std::vector<Hit> hits = env.Run(1.9f);
    Cells expected = nearest;
    if (level >= 2) expected.insert(expected.end(), next.begin(), next.end());
    if (level == 3) expected.insert(expected.end(), farthest.begin(), farthest.end());
    EXPECT_EQ(Steps(hits), std::vector<Cells>{Sorted(expected)});
    EXPECT_TRUE(env.Plays("sfx/token_match", 1.0f, 0.0f, 1.4f));
    EXPECT_EQ(env.level->GetPowerUpCollectible(), nullptr);
  }
  // The target lost its token before the end: nothing is hit, the collectible still goes.
  SpellBoard env(5, "battle", board);
  env.CastPowerUp(5, 3, 2, 2);
  ceCollectible* colour = env.level->GetPowerUpCollectible();
  ASSERT_NE(colour, nullptr);
  env.level->GetCell(2, 2)->GetToken()->Dissolve();
  EXPECT_TRUE(env.Run(1.9f).empty());
  EXPECT_TRUE(env.Plays("sfx/token_match", 1.0f, 0.0f, 1.4f));
  EXPECT_EQ(env.level->GetPowerUpCollectible(), nullptr);
}

TEST(cLevelPowerUpsTest, TheSunbeamSpreadsFasterAndItsBeamsFlyFartherAtHigherLevels) {
  const struct {
    int32_t level;
    float times[4];
  } cases[] = {{0, {0.9375f, 1.25f, 1.5625f, 1.875f}}, {3, {0.9375f, 1.125f, 1.3125f, 1.5f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    SpellBoard env(7);
    env.CastPowerUp(3, c.level, 3, 3);
    std::vector<Hit> hits = env.Run(0.95f);
    const auto beams = env.Live("pu_sunbeam");
    ASSERT_EQ(beams.size(), 5u);
    const float a = static_cast<float>(c.level + 1) * env.level->GetTileSize();
    for (int i = 1; i < 5; ++i) {
      EXPECT_EQ(beams[i]->GetSubIndex(), 3);
      EXPECT_NEAR(std::fabs(beams[i]->GetProperty("Save_EndPosition", 0) - beams[i]->GetProperty("Save_StartPosition", 0)), a,
                  1e-3f);
    }
    EXPECT_TRUE(env.Plays("sfx/powerup_firewall", 0.65f, 0.0f, 1.0f));
    for (const Hit& h : env.Run(1.0f)) hits.push_back(h);
    const std::vector<Cells> expected = {{{3, 3}},
                                         Sorted({{2, 3}, {4, 3}, {3, 2}, {3, 4}}),
                                         Sorted({{1, 3}, {5, 3}, {3, 1}, {3, 5}}),
                                         Sorted({{0, 3}, {6, 3}, {3, 0}, {3, 6}})};
    EXPECT_EQ(Steps(hits), expected);
    ASSERT_EQ(hits.size(), 13u);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(hits[k == 0 ? 0 : 4 * k - 3].time, c.times[k]) << k;
    EXPECT_EQ(env.level->GetPowerUpStep(), c.level == 3 ? 6 : 4);
  }
}

TEST(cLevelPowerUpsTest, LightningStrikesTokensMoreOftenAtHigherLevels) {
  // The step comes in the first frame at or after its time: 0.3125, 0.20833333 and 0.14423077 s
  // are 20, 14 and 10 frames of 1/64 s within the 120 of the power-up.
  const struct {
    int32_t level;
    int frames;
    size_t strikes;
  } cases[] = {{1, 20, 6}, {2, 14, 8}, {3, 10, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    SpellBoard env;
    env.CastPowerUp(2, c.level, 0, 0);
    const std::vector<Hit> hits = env.Run(2.0f);
    ASSERT_EQ(hits.size(), c.strikes);
    for (size_t k = 0; k < hits.size(); ++k) {
      EXPECT_FLOAT_EQ(hits[k].time, static_cast<float>(c.frames) * kFrame * static_cast<float>(k + 1)) << k;
      for (size_t j = 0; j < k; ++j) EXPECT_FALSE(hits[j] == hits[k]) << "a strike only counts on a token";
    }
    EXPECT_FLOAT_EQ(env.level->GetPowerUpTimer(), 0.0f);
  }
  // On an empty board every step gives up after its tries and the power-up still ends.
  SpellBoard env(5, "battle", {".....", ".....", ".....", ".....", "....."});
  env.CastPowerUp(2, 3, 0, 0);
  EXPECT_TRUE(env.Run(2.0f).empty());
  EXPECT_FLOAT_EQ(env.level->GetPowerUpTimer(), 0.0f);
}

TEST(cLevelPowerUpsTest, WithoutAProfileOnlyThePowerUpsTimerRuns) {
  SpellBoard env;
  env.CastPowerUp(2, 1, 0, 0);
  env.game->SetProfile(nullptr);
  EXPECT_TRUE(env.Run(1.0f).empty());
  EXPECT_FLOAT_EQ(env.level->GetPowerUpTimer(), 0.875f);
  EXPECT_FLOAT_EQ(env.level->GetPowerUpRate(), 0.3125f);
  env.game->SetProfile(env.profile.get());
  // The step waits its whole 0.3125 s from here: two more before the end.
  const std::vector<Hit> hits = env.Run(1.0f);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_FLOAT_EQ(hits[0].time, 1.3125f);
  EXPECT_FLOAT_EQ(env.level->GetPowerUpTimer(), 0.0f);
}

TEST(cLevelPowerUpsTest, TheBlizzardsObjectIsToldToEndWithItsTime) {
  SpellBoard env;
  env.CastPowerUp(1, 1, 2, 2);
  ceCollectible* blizzard = env.level->GetPowerUpCollectible();
  ASSERT_NE(blizzard, nullptr);
  env.Run(1.9f);
  EXPECT_EQ(env.level->GetPowerUpCollectible(), nullptr);
  EXPECT_TRUE(env.Live("pu_blizzard").empty());
}

}  // namespace
