// The in-game interface's frame and events on a started duel (recording device, 1920 units wide,
// silent sound, the board's fixed seeds): the player's bar and its warnings, the enemy's bar and
// spell gauge, the challenge texts, the mode timer and the load's hold, the grouped numbers, and
// the power-up slots' and the skip button's events.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/shell/FormatGroupedNumber.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "gui/cButton.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "scene/cSprite.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/platform/PixelTestSupport.h"
#include "tests/game/world/BoardTestSupport.h"

namespace {

// A sprite's texture rectangle (u0, v0, u1, v1).
struct SpriteRect : cSprite {
  // Forming the member pointers through the derived type gives access to protected members, and
  // the pointers then work on a plain cSprite, so no cast is needed and the sprite need not be a
  // SpriteRect.
  static std::vector<float> Of(cSprite* s) {
    return {s->*(&SpriteRect::uMin), s->*(&SpriteRect::vMin), s->*(&SpriteRect::uMax), s->*(&SpriteRect::vMax)};
  }
};
// The game's screen state, as a load sets it.
struct GameState : cGame {
  // The same member-pointer access, here writing the state directly, so a test can pretend to be
  // on the load screen or back in the world without running a load.
  static void Set(cGame* game, int32_t value) { (game->*(&GameState::state)).store(value); }
};

// Where a panel's colour is going: its fade's target, or its colour when it does not fade.
ARGB Heading(ciImagePanel* panel) { return panel->IsFading() ? panel->GetFadeTarget() : panel->GetColor(); }

// Screen width in units. The enemy's widgets are placed from the right edge, so their expected x
// starts from this.
constexpr float kW = 1920.0f;
float BarFill(float ratio) { return ratio * 0.655f + 0.107f; }

// A duel board whose HUD starts in play, with a probe to read and overwrite the HUD's inner
// values. Tests set a starting value, run a few frames through Frames and compare the result with
// hand-computed numbers.
class Duel : public boardtest::DuelBoard {
 public:
  // The type goes to the board's level and decides which rules the HUD follows, such as the
  // challenge texts on "timed" and "survival".
  explicit Duel(const char* type = "battle") : DuelBoard(type) {
    // The language table is a run of id, zero byte, text, zero byte. The zeros are appended as
    // characters, because appending them as a C string would add nothing.
    std::string bytes;
    for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
             {"GUI_LOWMANAW", "low"},
             {"GUI_CRITICALMANA", "critical"},
             {"GUI_LEVEL", "Level %d!"},
             {"GUI_NOGRAY", "no grey"},
             {"THOUSANDSEPARATOR", ","},
             {"PU_FLAME", "Flame"},
             {"PU_FREEZE", "Freeze"}}) {
      bytes += id + '\0' + text + '\0';
    }
    // The size is passed along because the data holds zero bytes, so its length cannot be found by
    // looking for the first one.
    interpreter->ReadLanguageTable(bytes.data(), static_cast<int32_t>(bytes.size()));
    // A paused world holds the mode timer, so tests that wait for a mode change need it running.
    world->SetPaused(false);
    // Shown, as the world's set-up shows it: a hidden widget's children do not step.
    gui()->SetHidden(false);
    // Written past SetMode, so a test begins in play without first spending frames on the level's
    // start and the intro.
    hud.mode() = cGameInterface::kModePlaying;
  }
  ~Duel() {
    // The game lets go of the menu before it is deleted, so the board's own teardown, which runs
    // after this body, finds no dangling pointer. If no test step opened a menu, both lines do
    // nothing harmful: the pointer is null.
    game->SetMenu(nullptr);
    delete menu;
  }
  // Frames of dt through the HUD; how many of that sound started in them.
  int Frames(int count, float dt, const char* sound = "sfx/field_chainwarning") {
    int played = 0;
    for (int i = 0; i < count; ++i) {
      // The same dt is given for both of the update's time arguments.
      gui()->Update(dt, dt);
      // Sounds are counted after each frame and then all stopped, whatever their name. Otherwise
      // one that plays over several frames would be counted in each of them.
      for (const entitytest::Played& p : Playing()) played += p.sound == sound;
      StopSounds();
    }
    return played;
  }
  void OpenMenu(bool open) {
    // The menu is made on first use, even when asked to be closed, and kept until the destructor.
    // Open or closed is then told by the backdrop alone, 1 or 0.
    if (!menu) {
      menu = new cMenuInterface;
      game->SetMenu(menu);
    }
    menu->SetBackdrop(open ? 1.0f : 0.0f, 0.0f);
  }
  // Asks the world each time, while the probe below holds on to the interface it was given at
  // construction.
  cGameInterface* gui() const { return world->GetInterface(); }

  // Members are initialised after the DuelBoard base, so the world and its interface exist by now.
  cGameInterfaceFrameProbe hud{world->GetInterface()};
  cMenuInterface* menu = nullptr;
};

// In one frame the shown mana moves by (target - shown) * rate * dt. Battle: 60 * 1.5 * 0.1 = 9.
// Timed: 20 * 4 * 0.1 = 8. A defeat aims at 0, so 50 loses 7.5; a victory still aims at 60, so 50
// gains 1.5.
TEST(cGameInterfaceFrameTest, ThePlayersBarFollowsTheLevelsManaByTypeAndMode) {
  struct Row {
    const char* name;
    const char* type;
    // 5 is play and 9 the level's end.
    int32_t mode;
    bool won;
    float mana, manaAmount, challengeLevel, challengeTimer, before;
    float shown;  // after one frame of 0.1 s
  };
  // A new timed stage aims at the full maximum instead of the level's mana: 100 * 4 * 0.1 = 40.
  // That holds at 1.0 s into stage 2 and has ended at 1.5 s. The stage is cut to a whole number
  // first, so 1.9 at 0 s does not refill.
  const Row rows[] = {
      {"battle follows at 1.5", "battle", 5, false, 60, 100, 0, 0, 0, 9.0f},
      {"no type likewise", "", 5, false, 60, 100, 0, 0, 0, 9.0f},
      {"timed at 4", "timed", 5, false, 20, 100, 1, 0, 0, 8.0f},
      {"a new timed stage refills", "timed", 5, false, 20, 100, 2, 1.0f, 0, 40.0f},
      {"1.5 s into the stage it follows again", "timed", 5, false, 20, 100, 2, 1.5f, 0, 8.0f},
      {"stage 1.9 counts as 1", "timed", 5, false, 20, 100, 1.9f, 0, 0, 8.0f},
      {"a defeat drains", "battle", 9, false, 60, 100, 0, 0, 50, 42.5f},
      {"a victory keeps following", "battle", 9, true, 60, 100, 0, 0, 50, 51.5f},
      {"an empty maximum", "battle", 5, false, 60, 0, 0, 0, 0, 9.0f},
      {"a negative maximum", "battle", 5, false, 60, -10, 0, 0, 0, 9.0f},
  };
  // One board serves all rows, so each row has to write every input again, including those it
  // leaves at zero.
  Duel env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env.level->SetStringProperty("Type", row.type);
    env.level->SetProperty("ManaAmount", row.manaAmount, 0);
    env.level->SetProperty("Challenge_Level", row.challengeLevel, 0);
    env.level->SetProperty("Challenge_LevelTimer", row.challengeTimer, 0);
    env.level->SetPlayerMana(row.mana);
    env.hud.mode() = row.mode;
    env.gui()->SetLevelWon(row.won);
    // The starting point is written directly, so the expected step does not depend on what the row
    // before left.
    env.hud.displayedMana() = row.before;
    env.Frames(1, 0.1f);
    EXPECT_NEAR(env.gui()->GetDisplayedMana(), row.shown, 1e-4f);
    // With a maximum of zero or less the bar is drawn empty, though the shown mana itself still
    // moves to 9.
    const float u = BarFill(row.manaAmount > 0 ? row.shown / row.manaAmount : 0.0f);
    EXPECT_NEAR(env.hud.manaBar()->GetWidth(), u * 768.0f, 1e-2f);
    EXPECT_EQ(env.hud.manaBar()->GetHeight(), 256.0f);
    const std::vector<float> rect = SpriteRect::Of(env.hud.manaBar()->GetSprite());
    // The right texture edge moves with the width while the left stays at 0, so the picture is cut
    // off rather than squeezed.
    EXPECT_NEAR(rect[2], u, 1e-5f);
    EXPECT_EQ(rect[0], 0.0f);
    EXPECT_EQ(rect[1], 0.0f);
    EXPECT_EQ(rect[3], 1.0f);
  }
  // A mana that is not a number leaves the bar empty, and the colour's sums stay in range.
  env.level->SetProperty("ManaAmount", 100.0f, 0);
  // The maximum is positive again by now, so an empty bar can come only from the mana itself, not
  // from the negative maximum of the last row.
  env.level->SetPlayerMana(std::nanf(""));
  env.Frames(1, 0.1f);
  EXPECT_NEAR(env.hud.manaBar()->GetWidth(), BarFill(0.0f) * 768.0f, 1e-3f);
  EXPECT_EQ(Heading(env.hud.manaBar()), 0xFF9000FFu);
}

// Towards 52 from 50, the shown mana reaches 50.3 and 1.7 is left, a trend of 0.34. Red then gains
// 80 * 0.34 = 27 and green 144 * 0.34 = 48, both cut down. Falling by the same amount takes 255 *
// 0.34 = 86 from blue.
TEST(cGameInterfaceFrameTest, TheBarsColourShowsWhereTheManaGoes) {
  struct Row {
    const char* name;
    float mana, before;
    bool frozen;
    // The colour the bar is fading towards, since after one frame the fade may not have arrived.
    ARGB heading;
  };
  // One frame of 0.1 s at rate 1.5 moves 15 % of the way; the trend is a fifth of what is left.
  const Row rows[] = {
      {"at rest", 50, 50, false, 0xFF9000FFu},
      {"rising: towards pink", 52, 50, false, 0xFF9000FFu + (27u << 16) + (48u << 8)},  // trend 0.34
      {"rising fast: the trend stops at 1", 80, 50, false, 0xFF9000FFu + (80u << 16) + (144u << 8)},
      {"falling: less blue", 48, 50, false, 0xFF9000FFu - 86u},  // trend -0.34
      {"falling fast", 0, 50, false, 0xFF9000FFu - 255u},
      {"frozen", 80, 50, true, 0xC080A0FFu},
  };
  Duel env;
  env.level->SetProperty("ManaAmount", 100.0f, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env.level->SetPlayerMana(row.mana);
    env.hud.displayedMana() = row.before;
    // The freeze power-up holds the enemy: the frame shows it frozen before it colours the bar.
    env.level->SetEnemyFreezeTimer(row.frozen ? 1.0f : 0.0f);
    env.Frames(1, 0.1f);
    EXPECT_EQ(Heading(env.hud.manaBar()), row.heading) << std::hex << Heading(env.hud.manaBar());
    // Back at rest for the next row.
    env.level->SetEnemyFreezeTimer(0.0f);
    // Cleared by hand, since the HUD itself would notice the end of the freeze only in its next
    // frame.
    env.hud.frozen() = false;
    // A fade of no length puts the resting colour back, so the next row does not start from this
    // row's tint.
    env.hud.manaBar()->FadeTo(0xFF9000FFu, 0.0f);
  }
}

// The limits are strict: exactly a third is no warning and exactly an eighth is still the low one.
// Below 1 the bar counts as empty and its flash stays lit without blinking.
TEST(cGameInterfaceFrameTest, LowManaWarnsBelowAThirdAndAnEighthWhilePlaying) {
  struct Row {
    const char* name;
    float mana;  // of 90: a third is 30, an eighth 11.25
    int32_t mode;
    bool menuOpen;
    const char* text;  // the warning's text at the end, or null: no warning shown
    int sounds;        // over 4 s
    bool blinks;
  };
  const Row rows[] = {
      {"at a third: none", 30.0f, 5, false, nullptr, 0, false},
      {"just below a third: low", 29.99f, 5, false, "low", 2, true},
      {"at an eighth: still low", 11.25f, 5, false, "low", 2, true},
      {"just below an eighth: critical", 11.24f, 5, false, "critical", 4, true},
      {"below 1: steady, silent", 0.5f, 5, false, nullptr, 0, false},
      {"critical behind the open menu: silent, still blinking", 5.0f, 5, true, "critical", 0, true},
      {"critical in the intro: none", 5.0f, 2, false, nullptr, 0, false},
      {"critical at the level's end: none", 5.0f, 9, false, nullptr, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Duel env;
    env.level->SetProperty("ManaAmount", 90.0f, 0);
    env.level->SetPlayerMana(row.mana);
    // Shown and real mana start equal, so the bar rests and stays on its side of the limit for the
    // whole run.
    env.hud.displayedMana() = row.mana;
    env.hud.mode() = row.mode;
    // A lost level would drain the bar in mode 9. Won, the mana keeps its value there and that row
    // tests the mode alone.
    env.gui()->SetLevelWon(true);
    env.OpenMenu(row.menuOpen);
    // Blinks and warning sounds run on this clock, so it has to start at a known point for the
    // sounds to be countable.
    env.hud.clock() = 0.0f;
    // The short first frame shifts the clock to 0.01 s. Whole seconds then fall between the 0.05 s
    // frames, and rounding cannot push a warning sound into or out of the 4 s that follow.
    int sounds = env.Frames(1, 0.01f);
    // Each pair starts at the opposite ends of the alpha range, so the first sample replaces both.
    uint32_t lowest = 0xFF, highest = 0, flashLowest = 0xFF, flashHighest = 0;
    for (int i = 0; i < 80; ++i) {
      sounds += env.Frames(1, 0.05f);
      const uint32_t a = env.hud.lowManaWarning()->GetColor() >> 24;
      // The flash is faded anew as it blinks, so its current colour lags behind. The target is
      // what shows the blink's full swing.
      const uint32_t f = Heading(env.hud.manaFlashBar()) >> 24;
      lowest = std::min(lowest, a);
      highest = std::max(highest, a);
      flashLowest = std::min(flashLowest, f);
      flashHighest = std::max(flashHighest, f);
    }
    EXPECT_EQ(sounds, row.sounds);
    if (row.text) {
      EXPECT_EQ(std::string(env.hud.lowManaWarning()->GetText().CStr()), row.text);
      EXPECT_EQ(std::string(env.hud.lowManaText()->GetText().CStr()), row.text);
    }
    if (row.blinks) {
      // Alpha s * 80 + 160 on the big text, (s + 1) * 80 on the flash.
      EXPECT_LT(lowest, 0x70u);
      // With s between -1 and 1 the text's alpha runs from 80 to 240 and the flash's from 0 to
      // 160. The bounds lie inside those ranges, because the sampled frames may miss the exact
      // peaks.
      EXPECT_GT(highest, 0xD0u);
      EXPECT_LT(flashLowest, 0x10u);
      EXPECT_GT(flashHighest, 0x90u);
    } else {
      // The highest alpha over all sampled frames is zero, so the big warning did not light up
      // even briefly.
      EXPECT_EQ(highest, 0u);
      const bool empty = row.mode == 5 && row.mana < 1.0f;
      EXPECT_EQ(Heading(env.hud.manaFlashBar()), empty ? 0xA0FFEFE0u : 0u);
      // Faded there (a fade restarted every frame stops some levels short of its target).
      if (empty) {
        EXPECT_PIXEL_NEAR(env.hud.lowManaText()->GetColor(), 0xA0FFEFE0u, 8);
      }
    }
  }
}

TEST(cGameInterfaceFrameTest, AFrameOfNoTimeChangesNothing) {
  Duel env;
  // Every shown value starts away from its target, so any step taken in spite of a zero dt would
  // be visible.
  env.level->SetProperty("ManaAmount", 90.0f, 0);
  env.level->SetPlayerMana(60.0f);
  env.level->SetEnemyMana(25.0f);
  env.level->SetEnemySpellCharge(0.7f);
  env.hud.displayedMana() = 5.0f;  // critical
  env.hud.displayedEnemyMana() = 10.0f;
  env.hud.displayedEnemySpell() = 0.1f;
  // Just short of a whole second with critical mana: the slightest advance of the clock could set
  // off the warning sound.
  env.hud.clock() = 0.999f;
  env.hud.modeTimer() = 0.5f;
  env.hud.announceCooldown() = 1.0f;
  EXPECT_EQ(env.Frames(3, 0.0f), 0);
  EXPECT_EQ(env.hud.displayedMana(), 5.0f);
  EXPECT_EQ(env.hud.displayedEnemyMana(), 10.0f);
  EXPECT_EQ(env.hud.displayedEnemySpell(), 0.1f);
  EXPECT_EQ(env.hud.clock(), 0.999f);
  EXPECT_EQ(env.hud.modeTimer(), 0.5f);
  EXPECT_EQ(env.hud.announceCooldown(), 1.0f);
  EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModePlaying);
}

TEST(cGameInterfaceFrameTest, TheModeTimerWaitsForTheWorldAndTheLoad) {
  Duel env;
  cGameInterface* hud = env.gui();
  hud->SetMode(cGameInterface::kModeLevelStart);
  // The level's start lasts 2 s. Seven frames make 1.75 s and the eighth completes it. Quarter
  // seconds are exact in binary, so the clock can be compared without a tolerance.
  env.Frames(7, 0.25f);
  EXPECT_EQ(hud->GetMode(), cGameInterface::kModeLevelStart);
  env.Frames(1, 0.25f);
  EXPECT_EQ(hud->GetMode(), cGameInterface::kModeIntro);
  // Paused, the intro waits.
  env.world->SetPaused(true);
  env.Frames(40, 0.25f);
  EXPECT_EQ(hud->GetMode(), cGameInterface::kModeIntro);
  EXPECT_EQ(env.hud.clock(), 2.0f + 10.0f);  // the clock runs on
  env.world->SetPaused(false);
  // The intro needs 1 s of unpaused time, so the 10 s spent paused counted for nothing.
  env.Frames(4, 0.25f);
  EXPECT_EQ(hud->GetMode(), cGameInterface::kModePlaying);
  EXPECT_EQ(env.hud.modeTimer(), 0.0f);

  // On the load screen only the widgets' own tweens run; while a load holds the HUD, nothing.
  env.hud.modeTimer() = 1.0f;
  // Clock and position are noted here, because each of the following steps is checked for what it
  // moved and what it left alone.
  const float clock = env.hud.clock();
  const float x0 = hud->GetX();
  hud->MoveTo(false, 1.0f, 0.0f, x0 + 100.0f, hud->GetY(), cInterfaceObject::kTweenLinear);
  GameState::Set(env.game.get(), cGame::kStateLoadScreen);
  env.Frames(2, 0.25f);
  EXPECT_EQ(env.hud.clock(), clock);
  EXPECT_EQ(env.hud.modeTimer(), 1.0f);
  // Half of the one-second linear move is done, although the clock and the mode timer stood still.
  EXPECT_NEAR(hud->GetX(), x0 + 50.0f, 1e-3f);
  GameState::Set(env.game.get(), cGame::kStateWorld);
  hud->SetFrameUpdateHeld(true);
  env.Frames(2, 0.25f);
  EXPECT_NEAR(hud->GetX(), x0 + 50.0f, 1e-3f);
  EXPECT_EQ(env.hud.clock(), clock);
  hud->SetFrameUpdateHeld(false);
  // The move goes on from its halfway point and the clock gains just these 0.5 s. The time spent
  // held is not made up.
  env.Frames(2, 0.25f);
  EXPECT_NEAR(hud->GetX(), x0 + 100.0f, 1e-3f);
  EXPECT_EQ(env.hud.clock(), clock + 0.5f);
  // Without a current player only the mode timer runs besides the tweens: the level's script
  // waits for play.
  env.game->SetProfile(nullptr);
  env.hud.displayedMana() = 3.0f;
  env.Frames(1, 0.25f);
  EXPECT_EQ(env.hud.clock(), clock + 0.5f);
  EXPECT_EQ(env.hud.displayedMana(), 3.0f);
  // The timer went from 1 to 0.5 in the two frames after the hold, and to 0.25 in this one.
  EXPECT_EQ(env.hud.modeTimer(), 0.25f);
  env.game->SetProfile(env.profile.get());
}

// From 0 towards 1000, a frame of 0.1 s reaches 400.9, shown cut down to 400. A frame of 0.5 s
// would pass 1000 and is held there. Scores beyond the int32 range show its largest value, and a
// stage of 3.7 shows as 3.
TEST(cGameInterfaceFrameTest, TheChallengeTextsShowTheStageAndCountUpToTheScore) {
  struct Row {
    const char* type;
    float stage, score, before, dt;
    int frames;
    const char* stageText;
    const char* scoreText;
  };
  const Row rows[] = {
      {"timed", 3.7f, 1234, 0, 0.05f, 100, "Level 3!", "1,234"},
      {"survival", 2, 999, 0, 0.05f, 100, "Level 2!", "999"},
      {"timed", 1, 1000, 0, 0.5f, 1, "Level 1!", "1,000"},  // overshoots: held at the score
      {"timed", 1, 1000, 0, 0.1f, 1, "Level 1!", "400"},    // 400 + 0.9
      {"timed", 1, 1e12f, 0, 0.1f, 1, "Level 1!", "2,147,483,647"},
      {"battle", 4, 5000, 0, 0.1f, 5, " ", "0"},  // not a challenge: untouched
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.scoreText);
    // A new board for each row, so the texts of a level that is no challenge are those from set-up
    // and not left over from another row.
    Duel env(row.type);
    env.level->SetProperty("Challenge_Level", row.stage, 0);
    env.level->SetProperty("Challenge_Score", row.score, 0);
    env.hud.displayedChallengeScore() = row.before;
    env.Frames(row.frames, row.dt);
    EXPECT_EQ(std::string(env.hud.challengeText()->GetText().CStr()), row.stageText);
    EXPECT_EQ(std::string(env.hud.scoreText()->GetText().CStr()), row.scoreText);
    // Checked on the number as well, since the text's cut-down digits would hide a small
    // overshoot.
    EXPECT_LE(env.hud.displayedChallengeScore(), row.score);
  }
}

TEST(cGameInterfaceFrameTest, TheSurvivalEnemysWandColoursItsSpellGauge) {
  Duel env("survival");
  env.enemy->SetStringProperty("WandColor", "ff204060");
  env.Frames(1, 0.1f);
  // The colour comes from the enemy's hex string, with an alpha of FE where the string says ff.
  EXPECT_EQ(env.hud.enemySpellBar()->GetColor(), 0xFE204060u);
  // Without a ready enemy it stays as it is.
  env.world->SetActors(env.player, nullptr);
  // A different colour is set on purpose: if the enemy were still read, the gauge would turn
  // green.
  env.enemy->SetStringProperty("WandColor", "ff00ff00");
  env.Frames(1, 0.1f);
  EXPECT_EQ(env.hud.enemySpellBar()->GetColor(), 0xFE204060u);
}

// Mana moves at rate 1.5 and the spell gauge at 1: 10 towards 20 gives 10 + 10 * 1.5 * 0.25 =
// 13.75, and 0.6 towards 1 gives 0.7. The warnings use the player's limits, here 10 and 3.75 of
// 30.
TEST(cGameInterfaceFrameTest, TheEnemysBarFillsFromTheRightAndItsGaugeFromTheBottom) {
  struct Row {
    const char* name;
    float maxMana, mana, before, spell, spellBefore;
    float shown, shownSpell;  // after a frame of 0.25 s
    ARGB flashHeading;        // at clock 1 both blinks are at sin 0: alpha 80 (give or take one)
  };
  const Row rows[] = {
      {"half full, resting", 30, 15, 15, 0.5f, 0.5f, 15, 0.5f, 0},
      {"rising", 30, 20, 10, 0, 0, 13.75f, 0, 0},
      {"low", 30, 8, 8, 0.2f, 0.2f, 8, 0.2f, 0x50FFEFE0u},
      {"critical", 30, 3, 3, 1, 0.6f, 3, 0.7f, 0x50FFEFE0u},
      {"empty", 30, 0.5f, 0.5f, 0, 0, 0.5f, 0, 0xA0FFEFE0u},
      {"no maximum", 0, 10, 10, 0, 0, 10, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Duel env;
    env.enemy->SetProperty("MaxMana", row.maxMana, 0);
    env.enemy->SetStringProperty("WandColorBright", "ff80ff80");
    env.level->SetEnemyMana(row.mana);
    // The glow goes by this charge and not by the gauge: in the "critical" row it is lit while the
    // gauge still shows 0.7.
    env.level->SetEnemySpellCharge(row.spell);
    env.hud.displayedEnemyMana() = row.before;
    env.hud.displayedEnemySpell() = row.spellBefore;
    // The frame of 0.25 s brings the clock to exactly 1, where both blinks pass through zero and
    // the flash alpha is (0 + 1) * 80 = 0x50.
    env.hud.clock() = 0.75f;
    env.Frames(1, 0.25f);
    EXPECT_NEAR(env.hud.displayedEnemyMana(), row.shown, 1e-4f);
    EXPECT_NEAR(env.hud.displayedEnemySpell(), row.shownSpell, 1e-5f);
    const float u = BarFill(row.maxMana > 0 ? row.shown / row.maxMana : 0.0f);
    ciImagePanel* bar = env.hud.enemyManaBar();
    EXPECT_NEAR(bar->GetWidth(), u * 768.0f, 1e-2f);
    // The right end stays 6 units from the screen's edge, so x falls as the width grows. For 13.75
    // of 30 the width is about 313 and x about 1601.
    EXPECT_NEAR(bar->GetX(), kW - u * 768.0f - 6.0f, 1e-2f);
    EXPECT_EQ(bar->GetY(), -128.0f);
    const std::vector<float> rect = SpriteRect::Of(bar->GetSprite());
    // The texture runs from u down to 0, so the picture is mirrored compared with the player's
    // bar.
    EXPECT_NEAR(rect[0], u, 1e-5f);
    EXPECT_EQ(rect[2], 0.0f);
    const ARGB flash = Heading(env.hud.enemyManaFlashBar());
    EXPECT_EQ(flash & 0xFFFFFFu, row.flashHeading & 0xFFFFFFu) << std::hex << flash;
    // Alpha is compared apart from the colour, because a sine that rounds to just below zero makes
    // it 79 instead of 80.
    EXPECT_NEAR(static_cast<int>(flash >> 24), static_cast<int>(row.flashHeading >> 24), 1) << std::hex << flash;

    // The gauge covers 0.1 to 0.9 of its 128 units. At 0.7 it is 0.66 * 128 = 84.48 high with y at
    // -46.48; y plus height is 38 for every charge, so the bottom edge stays put.
    const float h = row.shownSpell * 0.8f + 0.1f;
    ciImagePanel* gauge = env.hud.enemySpellBar();
    EXPECT_EQ(gauge->GetX(), kW - 220.0f);
    EXPECT_NEAR(gauge->GetY(), (1.0f - h) * 128.0f - 90.0f, 1e-3f);
    EXPECT_EQ(gauge->GetWidth(), 128.0f);
    EXPECT_NEAR(gauge->GetHeight(), h * 128.0f, 1e-3f);
    const std::vector<float> gaugeRect = SpriteRect::Of(gauge->GetSprite());
    EXPECT_NEAR(gaugeRect[1], 1.0f - h, 1e-5f);
    EXPECT_EQ(gaugeRect[3], 1.0f);
    // Charged, the glow takes the bright wand colour at half its alpha (k = 128 at sin 0).
    EXPECT_EQ(Heading(env.hud.enemySpellGlow()), row.spell >= 1.0f ? 0x7F80FF80u : 0u);
  }
}

TEST(cGameInterfaceFrameTest, WithoutAReadyEnemyItsDisplaysStayAsTheyAre) {
  Duel env;
  env.world->SetActors(env.player, nullptr);
  // A value of the test's own, so three frames that still followed some enemy mana would be
  // noticed.
  env.hud.displayedEnemyMana() = 4.0f;
  const float width = env.hud.enemyManaBar()->GetWidth();
  env.Frames(3, 0.1f);
  EXPECT_EQ(env.hud.displayedEnemyMana(), 4.0f);
  EXPECT_EQ(env.hud.enemyManaBar()->GetWidth(), width);
}

// The sign is no digit, so -1005 gets one separator and inner groups keep their zeros. INT_MIN is
// listed because its positive value does not fit an int32.
TEST(cGameInterfaceFrameTest, GroupedNumbersKeepTheSignAndAnyWidthOfSeparator) {
  // The literals with a three-byte separator are split before the digits, since a hex escape would
  // otherwise take the following digits as part of itself.
  const struct {
    const char* separator;
    int32_t value;
    const char* text;
  } rows[] = {
      {",", -5, "-5"},
      {",", -1005, "-1,005"},
      {",", -1234567, "-1,234,567"},
      {",", INT_MIN, "-2,147,483,648"},
      {"\xE2\x80\x89", 1005, "1\xE2\x80\x89" "005"},
      {"\xE2\x80\x89", 2147483647, "2\xE2\x80\x89" "147\xE2\x80\x89" "483\xE2\x80\x89" "647"},
      {"\xE2\x80\x89", 999, "999"},
  };
  for (const auto& row : rows) {
    shelltest::GameFiles env;
    const std::string table = std::string("THOUSANDSEPARATOR") + '\0' + row.separator + '\0';
    env.interpreter->ReadLanguageTable(table.data(), static_cast<int32_t>(table.size()));
    EXPECT_EQ(std::string(cGameInterface::FormatGroupedNumber(row.value).CStr()), row.text) << row.value;
  }
}

// ---- Events ----

TEST(cGameInterfaceFrameTest, PowerUpSlotsSelectCancelOrCastAtOnce) {
  // The first three values double as the index of the slot's button.
  enum Sender { kSlot0, kSlot1, kSlot2, kOther };
  struct Row {
    const char* name;
    // The power-up kind in each slot, or -1 for an empty one.
    int32_t slots[3];
    int32_t selected;  // before; a selection has the level targeting already
    Sender sender;
    int32_t event;
    int32_t mode;
    const char* type;
    // after
    int32_t selectedAfter;
    // Target mode 1 waits for a target and 2 is the cast made at once. The latter empties its
    // slot, while a waiting power-up stays in its slot.
    int32_t targetMode, powerUpKind;
    int32_t slotsAfter[3];
    const char* manaText;  // null: unchanged
    const char* cursor;    // null: unchanged
    int refusals;          // "sfx/menu_disabled"
    int casts;             // pushes of the level at cell (0, 0)
  };
  const Row rows[] = {
      {"a fireball waits for a target", {0, -1, -1}, -1, kSlot0, 5, 5, "battle", 0, 1, 0, {0, -1, -1}, nullptr,
       "tokens/pu_fireball_12", 0, 0},
      {"on a timed level the challenge's grade", {0, -1, -1}, -1, kSlot0, 5, 5, "timed", 0, 1, 0, {0, -1, -1}, nullptr,
       "tokens/pu_fireball_05", 0, 0},
      {"the selected slot again cancels", {0, -1, -1}, 0, kSlot0, 5, 5, "battle", -1, 0, 0, {0, -1, -1}, nullptr,
       nullptr, 0, 0},
      {"another slot cancels and casts at once", {0, 1, -1}, 0, kSlot1, 5, 5, "battle", -1, 2, 1, {0, -1, -1},
       nullptr, nullptr, 0, 1},
      {"kind 3 waits too", {-1, -1, 3}, -1, kSlot2, 5, 5, "battle", 2, 1, 3, {-1, -1, 3}, nullptr,
       "tokens/pu_fireball_12", 0, 0},
      {"grey without a grey token is refused", {6, -1, -1}, -1, kSlot0, 5, 5, "battle", -1, 0, 0, {6, -1, -1},
       "no grey", nullptr, 1, 0},
      {"an empty slot does nothing", {-1, 1, -1}, -1, kSlot0, 5, 5, "battle", -1, 0, 0, {-1, 1, -1}, nullptr, nullptr,
       0, 0},
      {"a kind the game lacks does nothing", {9, -1, -1}, -1, kSlot0, 5, 5, "battle", -1, 0, 0, {9, -1, -1}, nullptr,
       nullptr, 0, 0},
      {"outside play clicks are ignored", {1, -1, -1}, -1, kSlot0, 5, 2, "battle", -1, 0, 0, {1, -1, -1}, nullptr,
       nullptr, 0, 0},
      {"button down and up do nothing", {1, -1, -1}, -1, kSlot0, 3, 5, "battle", -1, 0, 0, {1, -1, -1}, nullptr,
       nullptr, 0, 0},
      {"another sender does nothing", {1, -1, -1}, -1, kOther, 5, 5, "battle", -1, 0, 0, {1, -1, -1}, nullptr, nullptr,
       0, 0},
  };
  for (const Row& row : rows) {
    // A row with event 3, button down, runs a second time with event 4, button up. The other rows
    // repeat the same event on a fresh board.
    for (const int32_t event : {row.event, row.event == 3 ? 4 : row.event}) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(event));
      Duel env(row.type);
      env.game->GetTokenKind(0)->SetStringProperty("PowerUp", "PU_FIREBALL");
      env.game->GetTokenKind(3)->SetStringProperty("PowerUp", "PU_FIREBALL");
      // The two-digit end of the cursor's picture is the token's level: 12 from the profile, or 05
      // from the challenge's own level below on a timed level.
      env.profile->SetProperty("TokenLevel0", 12.0f, 0);
      env.profile->SetProperty("TokenLevel3", 12.0f, 0);
      env.level->SetProperty("Challenge_TokenLevel0", 5.0f, 0);
      for (int k = 0; k < 3; ++k) env.hud.slots()[k] = row.slots[k];
      env.hud.selected() = row.selected;
      // Slot and level must agree beforehand, or cancelling would be tested from a state in which
      // the level has nothing to cancel.
      if (row.selected >= 0) env.level->SetTargetMode(1, row.slots[row.selected]);
      env.hud.mode() = row.mode;
      env.hud.manaText()->SetText("before");
      const std::string cursor = env.hud.targetCursor()->GetImageName().CStr();
      // Counted before the event, so the row checks the difference and not whatever the board's
      // set-up pushed.
      const int32_t pushes = env.level->GetPushCount();
      // The cast gives both branches the same type, which the conditional operator needs.
      cInterfaceObject* sender = row.sender == kOther ? static_cast<cInterfaceObject*>(env.hud.manaText())
                                                      : env.hud.powerUpButton(row.sender);
      env.gui()->OnEvent(sender, event, 0, 0.0f, 0.0f, nullptr);
      // Counted here because no frame runs in this test: the event handler alone has to start the
      // sound.
      int refusals = 0;
      for (const entitytest::Played& p : env.Playing()) refusals += p.sound == "sfx/menu_disabled";

      EXPECT_EQ(env.gui()->GetSelectedPowerUpSlot(), row.selectedAfter);
      EXPECT_EQ(env.level->GetTargetMode(), row.targetMode);
      EXPECT_EQ(env.level->GetPowerUpKind(), row.powerUpKind);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(env.gui()->GetPowerUpSlot(k), row.slotsAfter[k]) << k;
      EXPECT_EQ(std::string(env.hud.manaText()->GetText().CStr()), row.manaText ? row.manaText : "before");
      EXPECT_EQ(std::string(env.hud.targetCursor()->GetImageName().CStr()), row.cursor ? row.cursor : cursor);
      EXPECT_EQ(refusals, row.refusals);
      EXPECT_EQ(env.level->GetPushCount() - pushes, row.casts);
      if (row.casts) {
        // A cast at once has no target from the pointer, so the level is expected to have been
        // pointed at the first cell.
        const cLevel::Hover hover = env.level->GetLastHover();
        EXPECT_EQ(hover.kind, cLevel::kHoverCell);
        EXPECT_EQ(hover.row, 0);
        EXPECT_EQ(hover.column, 0);
      }
    }
  }
}

// Event 1 is the pointer entering a button and 2 leaving it. The steps share one board and run in
// order, so "Flame" still stands after the pointer enters the empty slot.
TEST(cGameInterfaceFrameTest, ThePointerOnASlotNamesItsPowerUp) {
  Duel env;
  env.game->GetTokenKind(0)->SetStringProperty("PowerUp", "PU_FLAME");
  env.game->GetTokenKind(1)->SetStringProperty("PowerUp", "PU_FREEZE");
  const int32_t slots[3] = {0, -1, 1};
  for (int k = 0; k < 3; ++k) env.hud.slots()[k] = slots[k];
  env.hud.mode() = cGameInterface::kModeIntro;  // in any mode
  const struct {
    int slot;
    int32_t event;
    const char* text;
  } steps[] = {
      {0, 1, "Flame"}, {1, 1, "Flame"},  // an empty slot names nothing
      {1, 2, " "},        {2, 1, "Freeze"},    // leaving writes a blank, even for an empty slot
      {2, 2, " "},
  };
  for (const auto& step : steps) {
    env.gui()->OnEvent(env.hud.powerUpButton(step.slot), step.event, 0, 0.0f, 0.0f, nullptr);
    EXPECT_EQ(std::string(env.hud.manaText()->GetText().CStr()), step.text) << step.slot << " " << step.event;
  }
  // A kind beyond the game's token classes names nothing.
  env.hud.slots()[0] = 40;
  // A marker that is neither a name nor the blank, so any write at all would show.
  env.hud.manaText()->SetText("x");
  env.gui()->OnEvent(env.hud.powerUpButton(0), 1, 0, 0.0f, 0.0f, nullptr);
  EXPECT_EQ(std::string(env.hud.manaText()->GetText().CStr()), "x");
}

TEST(cGameInterfaceFrameTest, TheSkipButtonSkipsTheStoryAndSlidesOutOnlyWhilePlaying) {
  // The same click in both modes: in the intro it must neither reach the level nor move the
  // button.
  for (const int32_t mode : {cGameInterface::kModeIntro, cGameInterface::kModePlaying}) {
    SCOPED_TRACE(mode);
    Duel env;
    env.hud.mode() = mode;
    cButton* skip = env.hud.skipButton();
    // Placed, with no move of the story's pending.
    skip->MoveTo(false, 0.0f, 0.0f, 500.0f, 100.0f, cInterfaceObject::kTweenNone);
    env.gui()->OnEvent(skip, 5, 0, 0.0f, 0.0f, nullptr);
    EXPECT_EQ(env.level->GetSkipStoryCount(), mode == cGameInterface::kModePlaying ? 1 : 0);
    // 1.1 s is enough for the slide to finish, so the positions below are exact.
    env.Frames(11, 0.1f);
    if (mode == cGameInterface::kModePlaying) {
      // The left edge ends at the screen's right edge, so the button is out of sight while still
      // not hidden.
      EXPECT_EQ(skip->GetX(), kW);
      EXPECT_EQ(skip->GetY(), 16.0f);
      EXPECT_FALSE(skip->IsHidden());
    } else {
      EXPECT_EQ(skip->GetX(), 500.0f);
      EXPECT_EQ(skip->GetY(), 100.0f);
    }
  }
}

}  // namespace
