// The enemy's turn on a duel's board: its pushes and what they cost, its twelve spells as they are
// cast (texts, colours, actions, slot times, objects, sounds), and the spells running in their two
// slots: the cells they hit in order and when, and the mana they move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/entities/ceLight.h"
#include "tests/game/world/SpellTestSupport.h"

namespace {

using spelltest::Cells;
using spelltest::Hit;
using spelltest::kFrame;
using spelltest::Latin;
using spelltest::Rows;
using spelltest::Sorted;
using spelltest::SpellBoard;
using spelltest::Steps;

// One expected call to the sound system, in the order in which Plays takes the values.
struct Sound {
  const char* name;
  float volume;
  float pan;
  float pitch;
};

// Casts eleven of the twelve spells on a fresh board and checks the state right after the cast,
// before a frame has run. Spell 15, the freeze, takes no slot time and shows a second text, so it
// has its own test further down.
TEST(cLevelSpellsTest, EachSpellAnnouncesItselfActsAndStartsItsSlots) {
  constexpr ARGB kBright = 0xFFFFC080u;  // the rival's "ffc080" with alpha 0xFF
  constexpr ARGB kBrightFaded = 0xC0FFC080u;
  const struct {
    int32_t id;
    const char* text;
    ARGB colour1;
    ARGB colour2;
    int32_t action;
    // Seconds left in the two slots right after the cast, then the wait until the first step of
    // slot 0. A 0 means that the slot or the stepping is not used.
    float slot0;
    float slot1;
    float step0;
    const char* object;
    int objects;
    float size;  // in tiles
    // How far the object's z lies below that of its target cell.
    float drop;
    std::vector<Sound> sounds;
  } cases[] = {
      {8, "SPELL_BLAST", kBright, kBrightFaded, 9, 1.6f, 0, 0, "", 0, 0, 0, {{"sfx/spell_blast", 0.7f, 0.5f, 1.0f}}},
      {9, "SPELL_HEAL", 0xFF00FF00u, 0xC000FF00u, 8, 1.3f, 0, 0, "", 0, 0, 0,
       {{"sfx/spell_heal", 0.8f, 0.5f, 1.0f}, {"sfx/powerup_heal", 0.8f, 0.5f, 1.0f}}},
      {10, "SPELL_FIREWALL", kBright, kBrightFaded, 7, 2.075f, 0, 1.325f, "", 0, 0, 0,
       {{"sfx/spell_firewall", 0.9f, 0.5f, 1.0f}}},
      {11, "SPELL_DOUBLEFIREBALL", kBright, kBrightFaded, 7, 1.3f, 1.3f, 0, "pu_fireball", 2, 0.1f, 1.2f,
       {{"sfx/spell_doublefireball", 0.8f, 0.5f, 1.0f}}},
      {12, "SPELL_DOUBLEBLAST", kBright, kBrightFaded, 9, 1.4f, 0, 0, "", 0, 0, 0,
       {{"sfx/spell_doubleblast", 0.8f, 0.5f, 1.0f}}},
      {13, "SPELL_LIFEDRAIN", 0xFFFF0000u, 0xC0FF0000u, 8, 1.3f, 0, 0, "", 0, 0, 0,
       {{"sfx/spell_lifedrain", 0.8f, 0.5f, 1.0f}, {"sfx/powerup_heal", 0.8f, 0.5f, 0.5f}}},
      {14, "SPELL_TOKENBLAST", kBright, kBrightFaded, 9, 1.875f, 0, 0, "", 0, 0, 0,
       {{"sfx/item_gate_eye", 1.0f, 0.0f, 0.7f}, {"sfx/token_matchfly", 0.8f, 0.5f, 0.3f},
        {"sfx/spell_tokenblast", 1.0f, 0.5f, 1.0f}}},
      {16, "SPELL_DARKNESS", kBright, kBrightFaded, 8, 1.875f, 0, 0, "pu_darkness", 1, 0.2f, 1.4f,
       {{"sfx/item_gate_eye", 1.0f, 0.0f, 0.5f}, {"sfx/spell_darkness", 1.0f, 0.5f, 1.0f}}},
      {17, "PU_FIREBALL", kBright, kBrightFaded, 7, 1.25f, 0, 0, "pu_fireball", 1, 0.2f, 1.2f,
       {{"sfx/spell_fireball", 0.9f, 0.5f, 1.0f}}},
      {18, "PU_SUNBEAM", kBright, kBrightFaded, 9, 1.875f, 0, 0.9375f, "pu_sunbeam", 1, 0.2f, 1.2f,
       {{"sfx/item_gate_laser", 0.8f, 0.0f, 1.5f}, {"sfx/spell_sunbeam", 0.9f, 0.5f, 1.0f}}},
      {19, "PU_LIGHTNING", kBright, kBrightFaded, 8, 1.875f, 0, 0.20833333f, "", 0, 0, 0,
       {{"sfx/spell_lightning", 0.9f, 0.5f, 1.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    SpellBoard env;
    env.Cast(c.id);
    EXPECT_TRUE(env.level->IsPushInMotion());
    EXPECT_EQ(env.enemy->GetAction(), c.action);

    // One holder per cast: the spell's name, fixed on the screen rather than in the world.
    const auto holders = env.Holders();
    ASSERT_EQ(holders.size(), 1u);
    const ceTextHolder* h = holders[0];
    ASSERT_NE(h->GetText(), nullptr);
    EXPECT_EQ(std::string(h->GetText()->GetText().CStr()), c.text);
    EXPECT_FALSE(h->IsInWorld());
    EXPECT_EQ(h->GetEffect(), ceTextHolder::kGrow);
    EXPECT_FLOAT_EQ(h->GetHoldTime(), 2.0f);
    EXPECT_FLOAT_EQ(h->GetSize(), 56.0f);
    EXPECT_EQ(h->GetColor(), c.colour1);
    EXPECT_EQ(h->GetColor2(), c.colour2);
    const float w = static_cast<float>(env.renderer->GetVirtualWidth());
    EXPECT_FLOAT_EQ(h->GetTextPosition().x, w - 1206.0f);
    EXPECT_FLOAT_EQ(h->GetTextPosition().y, 1050.0f);
    EXPECT_FLOAT_EQ(h->GetVelocity().y, -16.0f);

    EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(0), c.slot0);
    EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(1), c.slot1);
    EXPECT_FLOAT_EQ(env.level->GetEnemySpellStepTimer(0), c.step0);
    EXPECT_EQ(env.level->GetEnemySlotSpell(0), c.id);
    // An unused slot answers -1. Here the double fireball is the one spell that fills both slots,
    // with its own id in each.
    EXPECT_EQ(env.level->GetEnemySlotSpell(1), c.slot1 != 0.0f ? c.id : -1);
    EXPECT_TRUE(env.level->IsEnemySpellActive(c.id));

    const auto objects = env.Collectibles(c.object);
    // For a case without an object the count is not looked at: the expression then compares 0 with
    // 0.
    ASSERT_EQ(*c.object ? objects.size() : 0u, static_cast<size_t>(c.objects));
    for (int slot = 0; slot < c.objects; ++slot) {
      ceCollectible* o = objects[slot];
      // The slots keep their objects in the order in which they were made, so object and slot
      // share an index.
      EXPECT_EQ(o, env.level->GetEnemySpellEffect(slot));
      EXPECT_EQ(o->GetClassID(), ceCollectible::kPowerUp);
      EXPECT_EQ(o->GetSubIndex(), c.id);
      EXPECT_FLOAT_EQ(o->GetSize(), env.level->GetTileSize() * c.size);
      const cVector3 at = env.level->GetCell(env.level->GetEnemySpellRow(slot), env.level->GetEnemySpellColumn(slot))->GetPosition();
      EXPECT_NEAR(o->GetPosition().z, at.z - c.drop, 1e-5f);
      EXPECT_NEAR(o->GetPosition().x, at.x, 1e-4f);
    }
    // Looks for the listed sounds and does not mind others played beside them.
    for (const Sound& s : c.sounds) EXPECT_TRUE(env.Plays(s.name, s.volume, s.pan, s.pitch)) << s.name;
  }
}

TEST(cLevelSpellsTest, RandomTargetsDrawTheRowFirstAndStayOnTheBoard) {
  SpellBoard env;
  // A copy taken before the cast draws the same numbers as the level does, so the expected target
  // can be worked out here. It holds as long as the cast draws nothing ahead of the row.
  cRandom copy(env.level->GetRandomState());
  env.Cast(17);
  // Truncation turns a draw from 0 up to 5 into an index from 0 to 4: 3.9 gives row 3.
  const int32_t row = TruncToInt(copy.NextFloat(5.0f));
  const int32_t column = TruncToInt(copy.NextFloat(5.0f));
  EXPECT_EQ(env.level->GetEnemySpellRow(0), row);
  EXPECT_EQ(env.level->GetEnemySpellColumn(0), column);

  // The darkness never lies on the first or last column nor on the last row.
  for (uint32_t seed = 1; seed < 40; ++seed) {
    // The product wraps at 32 bits, which is well defined for unsigned numbers, and gives 39
    // widely different seeds.
    env.level->SeedRandom(seed * 2654435761u);
    env.Cast(16);
    // On five rows and columns this leaves rows 0 to 3 and columns 1 to 3.
    EXPECT_GE(env.level->GetEnemySpellRow(0), 0);
    EXPECT_LE(env.level->GetEnemySpellRow(0), 3);
    EXPECT_GE(env.level->GetEnemySpellColumn(0), 1);
    EXPECT_LE(env.level->GetEnemySpellColumn(0), 3);
  }
  // The highest draw of the generator: the last cell, not one past it.
  env.level->SeedRandom(0xB43AB1F6u);
  env.Cast(17);
  EXPECT_EQ(env.level->GetEnemySpellRow(0), 4);
}

// The two extremes of the board's size. With no cells the spells must run out without a hit, and
// on 16 x 16 the highest row must not lead past the table.
TEST(cLevelSpellsTest, SpellsKeepToTheCellsOfABoardWithoutFieldsAndOfTheLargestBoard) {
  {
    SpellBoard env(0);
    for (int32_t spell = 8; spell <= 19; ++spell) {
      SCOPED_TRACE(spell);
      env.Cast(spell);
      // 2.2 s outlast the longest slot, the fire wall's 2.075 s, so each spell reaches its end
      // before the next is cast.
      EXPECT_TRUE(env.Run(2.2f).empty());
    }
    env.level->SetEnemyMana(20.0f);
    env.level->TakeEnemyTurn(3, 0);
    EXPECT_TRUE(env.Collectibles("pu_").empty());
    EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), 20.0f) << "a push into no line is not paid";
  }
  // The highest draw on 16 x 16: the last row, whose fireball stays inside the cell table.
  SpellBoard env(16);
  env.level->SeedRandom(0xB43AB1F6u);
  env.Cast(17);
  EXPECT_EQ(env.level->GetEnemySpellRow(0), 15);
  const int32_t column = env.level->GetEnemySpellColumn(0);
  const std::vector<Hit> hits = env.Run(1.3f);
  // The fireball takes the 3 x 3 block around its target. On the last row two rows of it remain: 2
  // x 3 = 6 cells, or 2 x 2 = 4 when the column is an edge too.
  EXPECT_EQ(hits.size(), column == 0 || column == 15 ? 4u : 6u);
  for (const Hit& h : hits) {
    EXPECT_GE(h.row, 14);
    EXPECT_LE(h.row, 15);
  }
}

// Follows one wall from its cast to the end of its slot. Its direction and line are drawn at
// random, so the test reads them from the level and works out the expected cells from them.
TEST(cLevelSpellsTest, TheFireWallSweepsItsLineFromTheFarEndAfterItsDelay) {
  SpellBoard env;
  env.Cast(10);
  // The row of slot 1 holds the direction here, 1 for along a row, while slot 0 holds the line and
  // the cell where the wall starts. In either direction the sweep starts at index 4.
  const bool alongRow = env.level->GetEnemySpellRow(1) == 1;
  const int32_t line = alongRow ? env.level->GetEnemySpellRow(0) : env.level->GetEnemySpellColumn(0);
  EXPECT_EQ(alongRow ? env.level->GetEnemySpellColumn(0) : env.level->GetEnemySpellRow(0), 4);
  // Stops just after the first step at 1.325 s, while the wall is in flight and can be looked at.
  std::vector<Hit> hits = env.Run(1.33f);
  // The wall flies along the line from its first step on.
  const auto walls = env.Live("pu_firewall");
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(walls[0], env.level->GetEnemySpellEffect(0));
  EXPECT_EQ(walls[0]->GetSubIndex(), 10);
  // The flight lasts for what is left of the slot: 2.075 - 1.325 = 0.75 s.
  EXPECT_FLOAT_EQ(walls[0]->GetMaxFlyTime(), 0.75f);
  EXPECT_TRUE(env.Plays("sfx/powerup_firewall", 0.65f, 0.0f, 1.0f));
  // Hit times go on counting from one Run to the next, so the two lists can be joined and compared
  // with times from the cast.
  for (const Hit& h : env.Run(0.9f)) hits.push_back(h);
  ASSERT_EQ(hits.size(), 5u);
  for (int32_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // Counts down from the far end: k = 0 is index 4, k = 4 is index 0.
    EXPECT_EQ(hits[k].row, alongRow ? line : 4 - k);
    EXPECT_EQ(hits[k].column, alongRow ? 4 - k : line);
    // Each step in the first frame at or after its time.
    EXPECT_GE(hits[k].time, 1.325f + 0.125f * static_cast<float>(k));
    EXPECT_LT(hits[k].time, 1.325f + 0.125f * static_cast<float>(k) + kFrame);
  }
  // 1.5 for each token, under the rival's 30.
  EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), 27.5f);
  EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(0), 0.0f);
}

// Compares the single fireball, which burns a 3 x 3 block, with the double one, which burns its
// target and the four cells beside it. Cells off the board drop out: from (4, 0) the double one
// has (4, 0), (4, 1) and (3, 0) left.
TEST(cLevelSpellsTest, FireballsExplodeAroundTheirTargetsWhenTheirSlotsEnd) {
  const struct {
    int32_t spell;
    int32_t row;
    int32_t column;
    float at;
    Rows cells;  // row, column as digits
  } cases[] = {
      {17, 2, 2, 1.25f, {"22", "32", "23", "12", "21", "33", "13", "11", "31"}},
      // A corner: only the cells on the board.
      {17, 0, 4, 1.25f, {"04", "14", "03", "13"}},
      {11, 4, 0, 1.3f, {"40", "41", "30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spell * 100 + c.row * 10 + c.column);
    SpellBoard env;
    env.Cast(c.spell);
    ceCollectible* effect = env.level->GetEnemySpellEffect(0);
    ASSERT_NE(effect, nullptr);
    // The cast has drawn a random target; it is replaced before the first frame, so that the cells
    // are known.
    env.level->SetEnemySpellTarget(0, c.row, c.column);
    // Slot 1 has a target of its own. Left where it was drawn, it would add other cells to the
    // result.
    if (c.spell == 11) env.level->SetEnemySpellTarget(1, c.row, c.column);
    // Runs just before the end: the target's token is highlighted, nothing hit yet.
    std::vector<Hit> hits = env.Run(c.at - 0.02f);
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(env.level->GetCell(c.row, c.column)->GetToken()->IsSpinning());
    // The two runs close in on the end from both sides, 0.02 s before it and 0.02 s after it.
    hits = env.Run(0.04f);
    Cells expected;
    // Steps groups the hits by time, so one group also proves that the cells went in the same
    // frame. The order within the group does not count.
    for (const std::string& cell : c.cells) expected.emplace_back(cell[0] - '0', cell[1] - '0');
    // The double fireball's second slot on the same target finds those cells empty.
    EXPECT_EQ(Steps(hits), std::vector<Cells>{Sorted(expected)});
    EXPECT_TRUE(env.Plays("sfx/powerup_fireball_exp", 1.0f, 0.0f, c.spell == 17 ? 0.8f : 1.5f));
    // The slot has let go of its object by the time its end has been handled.
    EXPECT_EQ(env.level->GetEnemySpellEffect(0), nullptr);
    if (c.spell == 17) {
      EXPECT_GT(env.camera->GetShakeTime(), 0.7f);
    }
  }
}

// Both spells hit in steps while their slot runs, not at its end. The first block checks the beams
// and the rings of cells, the second the rhythm of the lightning.
TEST(cLevelSpellsTest, TheSunBeamSpreadsFromItsCellAndLightningStrikesTokensStepByStep) {
  {
    // Seven cells a side give the centre (3, 3) three cells in each direction, enough for the
    // three rings.
    SpellBoard env(7);
    env.Cast(18);
    env.level->SetEnemySpellTarget(0, 3, 3);
    std::vector<Hit> hits = env.Run(0.95f);
    // Four beams fly three tiles out along the diagonals from the first hit.
    const auto beams = env.Live("pu_sunbeam");
    // The object from the cast comes first, followed by the four beams of the first hit; hence the
    // i + 1 below.
    ASSERT_EQ(beams.size(), 5u);
    const float a = 3.0f * env.level->GetTileSize();
    const float ends[][2] = {{a, a}, {-a, a}, {-a, -a}, {a, -a}};
    for (int i = 0; i < 4; ++i) {
      for (int axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR(beams[i + 1]->GetProperty("Save_EndPosition", axis) - beams[i + 1]->GetProperty("Save_StartPosition", axis),
                    ends[i][axis], 1e-3f);
      }
      // The beams fly for the rest of the slot: 1.875 - 0.9375 = 0.9375 s.
      EXPECT_FLOAT_EQ(beams[i + 1]->GetMaxFlyTime(), 0.9375f);
    }
    for (const Hit& h : env.Run(1.0f)) hits.push_back(h);
    // 0.9375 s, then every 0.234375 s: the cell, then the four around it 1, 2 and 3 cells out;
    // the step 4 cells out lies off the board.
    const std::vector<Cells> expected = {{{3, 3}},
                                         Sorted({{2, 3}, {4, 3}, {3, 2}, {3, 4}}),
                                         Sorted({{1, 3}, {5, 3}, {3, 1}, {3, 5}}),
                                         Sorted({{0, 3}, {6, 3}, {3, 0}, {3, 6}})};
    EXPECT_EQ(Steps(hits), expected);
    // 1 + 3 x 4 hits, so the steps begin at indices 0, 1, 5 and 9. Index 9 is the third ring:
    // 0.9375 + 3 x 0.234375 = 1.640625 s.
    ASSERT_EQ(hits.size(), 13u);
    EXPECT_FLOAT_EQ(hits[0].time, 0.9375f);
    EXPECT_FLOAT_EQ(hits[1].time, 1.171875f);
    EXPECT_FLOAT_EQ(hits[9].time, 1.640625f);
  }
  {
    SpellBoard env;
    env.Cast(19);
    const std::vector<Hit> hits = env.Run(2.0f);
    // A step every 0.20833333 s, in the first frame at or after it: every 14 frames of 1/64 s,
    // eight before the slot's 1.875 s end.
    ASSERT_EQ(hits.size(), 8u);
    for (size_t k = 0; k < hits.size(); ++k) {
      EXPECT_FLOAT_EQ(hits[k].time, 14.0f * kFrame * static_cast<float>(k + 1)) << k;
      for (size_t j = 0; j < k; ++j) EXPECT_FALSE(hits[j] == hits[k]) << "a strike only counts on a token";
    }
  }
}

// The blast does its work inside the cast, so the board is compared without running a frame. The
// expected board comes from replaying the draws on a copy of the generator.
TEST(cLevelSpellsTest, TheTokenBlastHitsEightDrawnCellsAtOnceColumnFirst) {
  SpellBoard env;
  cRandom copy(env.level->GetRandomState());
  Rows expected = Latin(5);
  for (int i = 0; i < 8; ++i) {
    // Column before row, the reverse of the fireball's order. Swapping the two lines would assign
    // the same draws to other cells.
    const int32_t column = TruncToInt(copy.NextFraction() * 5.0f);
    const int32_t row = TruncToInt(copy.NextFraction() * 5.0f);
    expected[row][column] = '.';
  }
  int32_t emptied = 0;
  // Counts the emptied cells and not the draws, because a cell drawn twice is emptied once.
  for (const std::string& row : expected) emptied += static_cast<int32_t>(std::count(row.begin(), row.end(), '.'));
  env.Cast(14);
  EXPECT_EQ(env.Board(), expected);
  // A cell drawn twice pays once; the tokens fly off without projectiles.
  EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), std::fmin(20.0f + 1.5f * static_cast<float>(emptied), 30.0f));
  EXPECT_TRUE(env.Collectibles("projectile").empty());
  EXPECT_GT(env.camera->GetShakeTime(), 1.9f);
  ceLight* light = env.world->GetExplosionLight();
  // The flash is checked when the world has an explosion light; without one there is nothing to
  // look at.
  if (light) {
    EXPECT_FLOAT_EQ(light->GetFlashLeft(), 2.125f);
  }
}

// The mana moves frame by frame while the slot runs. The heal fills the enemy alone; the drain
// takes the same amount from the player, 50 - 26.25 = 23.75.
TEST(cLevelSpellsTest, HealAndDrainMoveManaEverySecondOfTheirSlot) {
  const struct {
    int32_t spell;
    bool frozen;
    float enemy;
    float player;
    float playerChange;
  } cases[] = {
      // 20 a second for the 1.3 s of the slot (84 frames, 1.3125 s); the enemy stops at its 30.
      {9, false, 30.0f, 50.0f, 0.0f},
      {13, false, 30.0f, 23.75f, -26.25f},
      // The frozen enemy still drains; only the shown change stays.
      {13, true, 30.0f, 23.75f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spell * 10 + c.frozen);
    SpellBoard env;
    // Long enough to outlast the run, so the enemy stays frozen through the whole drain.
    if (c.frozen) env.level->SetEnemyFreezeTimer(100.0f);
    env.Cast(c.spell);
    // 32 frames at 20 a second bring 10, which takes the enemy from 20 exactly to its limit of 30.
    env.Run(0.5f);
    EXPECT_NEAR(env.level->GetEnemyMana(), 30.0f, 1e-3f);
    EXPECT_NEAR(env.level->GetEnemyManaChange(), 10.0f, 1e-3f);
    env.Run(1.0f);
    EXPECT_NEAR(env.level->GetEnemyMana(), c.enemy, 1e-3f);
    // The shown change goes on past the limit: 20 x 1.3125 = 26.25, although the mana itself rose
    // by 10.
    EXPECT_NEAR(env.level->GetEnemyManaChange(), 26.25f, 1e-3f);
    EXPECT_NEAR(env.level->GetPlayerMana(), c.player, 1e-3f);
    EXPECT_NEAR(env.level->GetPlayerManaChange(), c.playerChange, 1e-3f);
    EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(0), 0.0f);
  }
}

// The projectiles start when the slot runs out, not at the cast. The first run stops 0.01 s before
// the end, the second goes 0.01 s past it.
TEST(cLevelSpellsTest, BlastsFlyFromTheWandsAtTheHeroineWhenTheirSlotEnds) {
  for (const int32_t spell : {8, 12}) {
    SCOPED_TRACE(spell);
    SpellBoard env;
    env.Cast(spell);
    env.Run(spell == 8 ? 1.59f : 1.39f);
    EXPECT_TRUE(env.Collectibles("projectile").empty());
    env.Run(0.02f);
    const auto blasts = env.Collectibles("projectile");
    ASSERT_EQ(blasts.size(), spell == 8 ? 1u : 2u);
    for (size_t i = 0; i < blasts.size(); ++i) {
      ceCollectible* b = blasts[i];
      EXPECT_EQ(b->GetClassID(), ceCollectible::kProjectile);
      EXPECT_EQ(b->GetSubIndex(), 10);
      EXPECT_EQ(b->GetColor(), 0xAFFFC080u);
      EXPECT_EQ(b->GetTarget(), env.player);
      // The two of the double blast fly for different times, so they do not arrive together.
      EXPECT_FLOAT_EQ(b->GetMaxFlyTime(), spell == 8 ? 1.0f : i == 0 ? 0.8f : 1.2f);
      // The aim lies beside the heroine's position, by 3 in x and -41 in z; those two axes are the
      // ones checked.
      const cVector3 aim = env.player->GetPosition() + cVector3(1.0f + 2.0f, 0.0f, -16.0f - 25.0f);
      EXPECT_NEAR(b->GetProperty("Save_EndPosition", 0), aim.x, 1e-3f);
      EXPECT_NEAR(b->GetProperty("Save_EndPosition", 2), aim.z, 1e-3f);
    }
    EXPECT_TRUE(env.Plays("sfx/powerup_magicblast", spell == 8 ? 0.8f : 1.0f, 0.4f, spell == 8 ? 1.0f : 1.3f));
  }
  // Without the heroine the slot just ends.
  SpellBoard env;
  env.Cast(8);
  // The heroine is taken away after the cast, with the slot already running, so its end has to
  // cope with a missing target.
  env.world->SetActors(nullptr, env.enemy);
  env.Run(1.7f);
  EXPECT_TRUE(env.Collectibles("projectile").empty());
  EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(0), 0.0f);
}

// A power-up still being aimed is called off by the freeze, one whose timer runs is not. The two
// blocks differ in that timer.
TEST(cLevelSpellsTest, TheFreezeBlocksThePlayerAndCancelsTheTargetButNotARunningPowerUp) {
  {
    SpellBoard env;
    cGameInterface* gui = env.world->GetInterface();
    env.level->SetTargetMode(1, 2);
    gui->SetSelectedPowerUpSlot(1);
    env.Cast(15);
    EXPECT_FLOAT_EQ(env.level->GetPlayerFreezeTimer(), 6.0f);
    // The kind goes back to 0, while the mode passed to SetTargetMode stays at 2.
    EXPECT_EQ(env.level->GetTargetMode(), 2);
    EXPECT_EQ(env.level->GetPowerUpKind(), 0);
    // The interface let go of the slot being aimed.
    EXPECT_EQ(gui->GetSelectedPowerUpSlot(), -1);
    EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(0), 0.0f);
    const auto holders = env.Holders();
    ASSERT_EQ(holders.size(), 2u);
    // The frozen notice is made before the spell's own name, so it comes first in the list.
    const ceTextHolder* frozen = holders[0];
    EXPECT_EQ(std::string(frozen->GetText()->GetText().CStr()), "GUI_FROZEN");
    EXPECT_EQ(frozen->GetEffect(), ceTextHolder::kAlphaFade);
    EXPECT_FLOAT_EQ(frozen->GetHoldTime(), 4.0f);
    EXPECT_FLOAT_EQ(frozen->GetSize(), 80.0f);
    EXPECT_EQ(frozen->GetColor(), 0xFFC0C0FFu);
    EXPECT_EQ(frozen->GetColor2(), 0xCFC0C0FFu);
    EXPECT_FLOAT_EQ(frozen->GetTextPosition().x, static_cast<float>(env.renderer->GetVirtualWidth()) / 2.0f - 800.0f);
    EXPECT_FLOAT_EQ(frozen->GetTextPosition().y, 496.0f);
    EXPECT_FLOAT_EQ(frozen->GetVelocity().y, 0.0f);
    EXPECT_EQ(std::string(holders[1]->GetText()->GetText().CStr()), "PU_FREEZE");
    EXPECT_FLOAT_EQ(holders[1]->GetVelocity().y, -16.0f);
    EXPECT_TRUE(env.Plays("sfx/powerup_freeze", 1.0f, -0.3f, 1.0f));
    EXPECT_TRUE(env.Plays("sfx/spell_freeze", 1.0f, 0.5f, 1.0f));
    // A second freeze adds its six seconds.
    env.Cast(15);
    // No frame runs between the two casts, so the sum is exact: 6 + 6 = 12.
    EXPECT_FLOAT_EQ(env.level->GetPlayerFreezeTimer(), 12.0f);
  }
  {
    // The player's lightning runs on as a lightning.
    SpellBoard env;
    env.level->SetTargetMode(2, 2);
    // Time left on the timer is what makes this a running power-up.
    env.level->SetPowerUpTimer(1.0f);
    env.Cast(15);
    EXPECT_EQ(env.level->GetPowerUpKind(), 2);
  }
}

// Two slots, two spells: a cast into slot 0 must not touch what slot 1 is doing.
TEST(cLevelSpellsTest, ANewSpellEndsTheShownEffectOfItsSlotAndEachSlotKeepsItsOwnSpell) {
  SpellBoard env;
  env.Cast(11);
  // Opposite corners, so that the cells burned tell which of the slots has hit.
  env.level->SetEnemySpellTarget(0, 0, 0);
  env.level->SetEnemySpellTarget(1, 4, 4);
  ceCollectible* second = env.level->GetEnemySpellEffect(1);
  env.Run(0.5f);
  // The heal takes slot 0: its fireball goes, slot 1's burns on as a double fireball.
  env.Cast(9);
  EXPECT_EQ(env.level->GetEnemySpellEffect(0), nullptr);
  EXPECT_EQ(env.level->GetEnemySpellEffect(1), second);
  EXPECT_EQ(env.level->GetEnemySlotSpell(1), 11);
  // A short run lets the dropped fireball remove itself; the one still alive belongs to slot 1.
  std::vector<Hit> hits = env.Run(0.1f);
  EXPECT_EQ(env.Live("pu_fireball").size(), 1u);
  for (const Hit& h : env.Run(0.9f)) hits.push_back(h);
  // The corner (4, 4) and its two neighbours. Nothing around (0, 0) is hit, since slot 0 now holds
  // the heal.
  EXPECT_EQ(Steps(hits), std::vector<Cells>{Sorted({{4, 4}, {3, 4}, {4, 3}})});
  EXPECT_TRUE(env.Live("pu_fireball").empty()) << "both fireballs removed themselves";
}

// The world may delete an object while a slot still refers to it. The slot must drop the pointer
// at once, and its hits must not depend on the object.
TEST(cLevelSpellsTest, ADeletedEffectIsForgottenAndTheSlotEndsWithoutIt) {
  SpellBoard env;
  env.Cast(17);
  env.level->SetEnemySpellTarget(0, 2, 2);
  env.world->DeleteBody(env.level->GetEnemySpellEffect(0));
  EXPECT_EQ(env.level->GetEnemySpellEffect(0), nullptr);
  const std::vector<Hit> hits = env.Run(1.3f);
  // The nine cells are burned all the same; the explosion sound stays out along with the object.
  EXPECT_EQ(hits.size(), 9u);
  EXPECT_FALSE(env.Plays("sfx/powerup_fireball_exp", 1.0f, 0.0f, 0.8f));
  // A new spell over the forgotten slot touches nothing freed either.
  env.Cast(17);
  EXPECT_NE(env.level->GetEnemySpellEffect(0), nullptr);
}

// Takes away first the profile, then the enemy, in the middle of a double fireball. The timers run
// on below zero, and the end is made up for in the first frame that has both again.
TEST(cLevelSpellsTest, WithoutAProfileOrAnEnemyTheSlotsOnlyRunDown) {
  for (const bool profile : {false, true}) {
    SCOPED_TRACE(profile);
    SpellBoard env;
    env.Cast(11);
    env.level->SetEnemySpellTarget(0, 2, 2);
    env.level->SetEnemySpellTarget(1, 0, 0);
    if (profile) {
      env.world->SetActors(env.player, nullptr);
    } else {
      env.game->SetProfile(nullptr);
    }
    EXPECT_TRUE(env.Run(1.5f).empty());
    EXPECT_LT(env.level->GetEnemySpellTimer(0), 0.0f) << "the end waits for a frame with both";
    if (profile) {
      env.world->SetActors(env.player, env.enemy);
    } else {
      env.game->SetProfile(env.profile.get());
    }
    // Both slots end in this frame: five cells around (2, 2) and three in the corner (0, 0), with
    // none in common.
    EXPECT_EQ(env.Run(0.01f).size(), 5u + 3u);
    EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(0), 0.0f);
    EXPECT_FLOAT_EQ(env.level->GetEnemySpellTimer(1), 0.0f);
  }
}

// In battle the difficulties 0, 1 and 2 cost 5, 3 and 1.5; in survival difficulty 2 costs 2. The
// mana must be above the cost for the full price: 5.5 pays 5, while 5.0 pays 1.
TEST(cLevelSpellsTest, AnEnemyPushPaysByDifficultyAndEntersAtTheFarEnd) {
  const struct {
    const char* type;
    bool profile;
    float difficulty;
    float mana;
    float paid;
    float left;
  } cases[] = {
      {"battle", true, 0, 20.0f, 5.0f, 15.0f},   {"battle", true, 1, 20.0f, 3.0f, 17.0f},
      {"battle", true, 2, 20.0f, 1.5f, 18.5f},   {"survival", true, 2, 20.0f, 2.0f, 18.0f},
      {"battle", false, 2, 20.0f, 5.0f, 15.0f},
      // Not more than the cost: 1 is paid, and mana stops at nothing.
      {"battle", true, 0, 4.0f, 1.0f, 3.0f},     {"battle", true, 0, 5.0f, 1.0f, 4.0f},
      {"battle", true, 0, 5.5f, 5.0f, 0.5f},     {"battle", true, 0, 0.5f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.difficulty) + " " + std::to_string(c.mana));
    SpellBoard env(5, c.type);
    env.profile->RegisterProperty("Difficulty", -1, 0.0f, 0);
    env.profile->SetProperty("Difficulty", c.difficulty, 0);
    // Removed after the difficulty was set to 2: the price goes back to 5, the one for difficulty
    // 0.
    if (!c.profile) env.game->SetProfile(nullptr);
    env.level->SetEnemyMana(c.mana);
    env.level->TakeEnemyTurn(3, 1);
    EXPECT_FLOAT_EQ(env.level->GetEnemyMana(), c.left);
    // Shows the price and not the loss: with 0.5 mana the change reads -1 although the mana falls
    // by 0.5.
    EXPECT_FLOAT_EQ(env.level->GetEnemyManaChange(), -c.paid);
    EXPECT_FLOAT_EQ(env.level->GetEnemyManaFlash(), 0.6f);
  }
}

// Pushes a token into column 3, then on a fresh board into row 3, and checks the queue, the new
// token at its entry and the board once it has come to rest.
TEST(cLevelSpellsTest, TheEnemysTokenMovesItsLineTowardsThePlayerAndTheQueueMovesOn) {
  for (const char line : {'C', 'R'}) {
    SCOPED_TRACE(line);
    SpellBoard env;
    env.level->SetEnemyNextToken(0, 5);
    env.level->SetEnemyNextToken(1, 6);
    env.level->SetEnemyNextToken(2, 4);
    // Silences what played before, so that the sound found below comes from this push.
    env.StopSounds();
    env.level->TakeEnemyTurn(line == 'C' ? 3 : 4, 3);
    EXPECT_TRUE(env.level->IsPushInMotion());
    // The queue was 5, 6, 4: the 5 goes onto the board, and the 6 and the 4 move up one place.
    EXPECT_EQ(env.level->GetEnemyNextToken(0), 6);
    EXPECT_EQ(env.level->GetEnemyNextToken(1), 4);
    // Lines from the middle on are the far ones.
    EXPECT_EQ(env.enemy->GetAction(), line == 'C' ? 10 : 12);
    // Either of the two placing sounds will do.
    EXPECT_TRUE(env.Plays("sfx/token_place2", 0.5f, 0.5f, 1.0f) || env.Plays("sfx/token_place3", 0.5f, 0.5f, 1.0f));
    ceToken* pushed = nullptr;
    for (int32_t i = 0; i < env.world->GetChildCount(); ++i) {
      if (auto* t = dynamic_cast<ceToken*>(env.world->GetChildAt(i)); t && t->GetName() == "token0000") pushed = t;
    }
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->GetKindIndex(), 5);
    EXPECT_EQ(pushed->GetState(), ceToken::kEntering);
    // One tile beyond the far end.
    const cVector3 last = line == 'C' ? env.level->GetCell(4, 3)->GetPosition() : env.level->GetCell(3, 4)->GetPosition();
    const cVector3 before = line == 'C' ? env.level->GetCell(3, 3)->GetPosition() : env.level->GetCell(3, 3)->GetPosition();
    // last + (last - before): the step between the last two cells, taken once more past the edge.
    EXPECT_NEAR(pushed->GetPosition().x, 2.0f * last.x - before.x, 1e-3f);
    EXPECT_NEAR(pushed->GetPosition().y, 2.0f * last.y - before.y, 1e-3f);
    // About 2.3 s at 1/64 s a frame, for the line to come to rest before the board is read.
    env.Frames(150);
    const Rows board = env.Board();
    const Rows latin = Latin(5);
    // Each of the first four cells now holds its neighbour's old token, and the token that lay at
    // index 0 has left the board.
    for (int32_t i = 0; i < 4; ++i) {
      const char moved = line == 'C' ? board[i][3] : board[3][i];
      EXPECT_EQ(moved, line == 'C' ? latin[i + 1][3] : latin[3][i + 1]) << i;
    }
    // Letters stand for kinds from A = 0 on, so the pushed kind 5 reads F.
    EXPECT_EQ(line == 'C' ? board[4][3] : board[3][4], 'F');
  }
}

}  // namespace
