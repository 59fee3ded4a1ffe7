// The end of a level as the in-game interface's frame decides it, on a started duel (recording
// device, silent sound, a profile with a file of its own): defeat, victory, completion, their
// texts, voices, actor actions, trophies and the profile's progress; the survival enemy's end;
// the end layout held while a closing story runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceTextHolder.h"
#include "game/shell/cGameInterface.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "render/cTexture.h"
#include "scene/cSprite.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/game/world/BoardTestSupport.h"
#include "tests/tools/DataBuild.h"

namespace {

// Drives the in-game interface one 0.1 s step at a time and checks what a finished level leaves
// behind. Each test builds a fixture, sets the level's mana or task together with the values the
// displays currently show, runs a frame, then reads back sounds, actor actions, text holders, mode
// and profile. Level values and displayed values are separate state and both count towards an end,
// so a test has to set the two together. The sounds in this array are written as fixture files by
// Ending and later used to pick the result voices out of everything played on the shipped data.
const char* const kResultSounds[] = {"sfx/announcer_defeat",        "sfx/announcer_failed",    "sfx/announcer_victory",
                                     "sfx/announcer_dvictory",      "sfx/announcer_levelcomplete",
                                     "sfx/actor_quillaven_win",     "sfx/actor_quillaven_lose"};

// The colour a panel is at or on its way to. A frame only starts a fade, so reading the target
// lets a test judge the outcome without running the frames the fade would take.
ARGB Heading(ciImagePanel* panel) { return panel->IsFading() ? panel->GetFadeTarget() : panel->GetColor(); }

// A duel already in play, with the texts and voices a result needs. A test changes the level and
// the displays after construction, then calls Frame(). The base has to exist first, because both
// the constructor body and the probe member reach the interface through its world.
class Ending : public boardtest::DuelBoard {
 public:
  explicit Ending(const char* type = "battle") : DuelBoard(type) {
    std::string bytes;
    for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
             {"GUI_DEFEAT", "Defeat"},
             {"GUI_ENDSCORE", "Score:"},
             {"GUI_LEVELFAILED", "Failed"},
             {"GUI_VICTORY", "Victory"},
             {"GUI_DVICTORY", "Dominant"},
             {"GUI_LEVELCOMPLETED", "Completed"},
             {"THOUSANDSEPARATOR", ","}}) {
      // The table is a flat run of id, zero byte, text, zero byte. The zeros are appended as
      // single characters because a string literal holding one would end there, and the size is
      // passed along since the buffer has zeros inside.
      bytes += id + '\0' + text + '\0';
    }
    interpreter->ReadLanguageTable(bytes.data(), static_cast<int32_t>(bytes.size()));
    for (const char* s : kResultSounds) WriteSound(s);
    world->SetPaused(false);
    gui()->SetHidden(false);
    profile->Load("profile1");
    // Removed after the load, so that Saved() can only report a file written by the frames that
    // follow.
    std::filesystem::remove(user.Path("profile1.zsc"));
    hud.mode() = cGameInterface::kModePlaying;
    // Setting up may already have started sounds; they would otherwise be counted in the first
    // Frame().
    StopSounds();
  }
  cGameInterface* gui() const { return world->GetInterface(); }
  // One frame of 0.1 s; the sounds it started, in order.
  std::vector<entitytest::Played> Frame() {
    gui()->Update(0.1f, 0.1f);
    std::vector<entitytest::Played> played = Playing();
    // Cleared once copied, so a sound that runs on is not reported again by the next call. That is
    // what lets an empty result mean that this frame started nothing.
    StopSounds();
    return played;
  }
  // Walks the world's children rather than asking the interface, so it finds a text however it was
  // added. Holders already marked as removed can still be in the child list and are left out.
  std::vector<ceTextHolder*> Holders() const {
    std::vector<ceTextHolder*> out;
    for (int32_t i = 0; i < world->GetChildCount(); ++i) {
      if (auto* h = dynamic_cast<ceTextHolder*>(world->GetChildAt(i)); h && !h->IsRemoved()) out.push_back(h);
    }
    return out;
  }
  bool Saved() const { return user.Has("profile1.zsc"); }
  float Trophy(int k) const { return profile->GetProperty(("TrophyValue" + std::to_string(k)).c_str()); }

  // Members are built before the constructor body runs, so the folder is in place when the body
  // loads the profile and deletes its file there.
  shelltest::UserFolder user;
  cGameInterfaceFrameProbe hud{world->GetInterface()};
};

std::vector<std::string> Names(const std::vector<entitytest::Played>& played) {
  std::vector<std::string> out;
  for (const entitytest::Played& p : played) out.push_back(p.sound);
  return out;
}

TEST(cGameInterfaceResultsTest, ABattleOrChallengeEndsByTheManaOfBothSides) {
  struct Row {
    const char* name;
    const char* type;
    // The mana fields are what the level holds; the shown fields are what the bars display before
    // the frame. An end needs the level's value at exactly 0 and the bar nearly empty: a bar that
    // reads 0.935 at the check is low enough, one at 1.05 is not.
    float shown, mana, enemyShown, enemyMana;  // shown: the displays before the frame
    bool started;
    int32_t mode;
    bool enemy;
    const char* levelName;
    // On the last level trophy 0 becomes the difficulty plus one if that is more than it holds:
    // difficulty 2 over a trophy of 1 gives 3, while difficulty 1 over a trophy of 5 leaves 5.
    float difficulty, trophy0;
    const char* next;
    // after one frame of 0.1 s; text null: the level goes on
    const char* text;
    ARGB colour1, colour2;
    std::vector<std::string> sounds;
    // 3 is the winning action, 4 the dying one, and 0 stands for anything else. The enemy can die
    // without the level ending, as in the survival row, where text is null and enemyAction is 4.
    int32_t playerAction, enemyAction;
    // The profile starts at level_1_01 and moves to the next level on a win. A next level of "end"
    // is not stored, so the old name stays although the profile is still saved.
    const char* currentLevel;
    bool saved;
    float trophy6, trophy0After;
    bool progress;
  };
  const std::vector<std::string> defeat = {"sfx/announcer_defeat", "sfx/actor_quillaven_lose"};
  const std::vector<std::string> victory = {"sfx/announcer_victory", "sfx/actor_quillaven_win"};
  const std::vector<std::string> dominant = {"sfx/announcer_dvictory", "sfx/actor_quillaven_win"};
  const std::vector<std::string> none;
  const Row rows[] = {
      // 1.1 falls to 0.935 in this frame's display, before the check.
      {"defeat", "battle", 1.1f, 0, 10, 10, true, 5, true, "level_1_01", 0, 0, "level_1_02", "Defeat", 0xCFFF4040u,
       0xFF000000u, defeat, 4, 3, "level_1_01", false, 0, 0, false},
      {"both sides empty: a defeat", "battle", 0.5f, 0, 0.5f, 0, true, 5, true, "level_1_01", 0, 0, "level_1_02",
       "Defeat", 0xCFFF4040u, 0xFF000000u, defeat, 4, 3, "level_1_01", false, 0, 0, false},
      {"timed: the end score", "timed", 0.5f, 0, 10, 10, true, 5, true, "level_1_01", 0, 0, "level_1_02",
       "Score: 12,345", 0xCFFFC080u, 0xFFFFFF80u, {"sfx/actor_quillaven_lose"}, 4, 3, "level_1_01", false, 0, 0,
       false},
      {"survival: the end score", "survival", 0.5f, 0, 10, 10, true, 5, true, "level_1_01", 0, 0, "level_1_02",
       "Score: 12,345", 0xCFFFC080u, 0xFFFFFF80u, {"sfx/actor_quillaven_lose"}, 4, 3, "level_1_01", false, 0, 0,
       false},
      {"any other type fails", "potion", 0.5f, 0, 10, 10, true, 5, true, "level_1_01", 0, 0, "level_1_02", "Failed",
       0xCFFF4040u, 0xFF000000u, {"sfx/announcer_failed", "sfx/actor_quillaven_lose"}, 4, 3, "level_1_01", false, 0,
       0, false},
      {"mana not exactly 0: on", "battle", 0.5f, 0.5f, 10, 10, true, 5, true, "level_1_01", 0, 0, "level_1_02",
       nullptr, 0, 0, none, 0, 0, "level_1_01", false, 0, 0, false},
      {"not started: on", "battle", 0.5f, 0, 0.5f, 0, false, 5, true, "level_1_01", 0, 0, "level_1_02", nullptr, 0, 0,
       none, 0, 0, "level_1_01", false, 0, 0, false},
      {"the menu level never ends", "menu", 0.5f, 0, 0.5f, 0, true, 5, true, "level_1_01", 0, 0, "level_1_02",
       nullptr, 0, 0, none, 0, 0, "level_1_01", false, 0, 0, false},
      {"outside play: on", "battle", 0.5f, 0, 0.5f, 0, true, 2, true, "level_1_01", 0, 0, "level_1_02", nullptr, 0,
       0, none, 0, 0, "level_1_01", false, 0, 0, false},
      {"victory", "battle", 40, 40, 0.5f, 0, true, 5, true, "level_1_01", 0, 0, "level_1_02", "Victory", 0xCFFFC080u,
       0xFFFFFF80u, victory, 3, 4, "level_1_02", true, 0, 0, true},
      {"dominant at exactly half", "battle", 50, 50, 0.5f, 0, true, 5, true, "level_1_01", 0, 0, "level_1_02",
       "Dominant", 0xCFFF2000u, 0xFFFFC080u, dominant, 3, 4, "level_1_02", true, 1, 0, true},
      {"no enemy: on", "battle", 50, 50, 0.5f, 0, true, 5, false, "level_1_01", 0, 0, "level_1_02", nullptr, 0, 0,
       none, 0, 0, "level_1_01", false, 0, 0, false},
      {"survival: no victory", "survival", 50, 50, 0.5f, 0, true, 5, true, "level_1_01", 0, 0, "level_1_02", nullptr,
       0, 0, none, 0, 4, "level_1_01", false, 0, 0, false},
      {"the last level raises trophy 0", "battle", 40, 40, 0.5f, 0, true, 5, true, "level_4_10", 2, 1, "end",
       "Victory", 0xCFFFC080u, 0xFFFFFF80u, victory, 4, 4, "level_1_01", true, 0, 3, false},
      {"and never lowers it", "battle", 40, 40, 0.5f, 0, true, 5, true, "level_4_10", 1, 5, "end", "Victory",
       0xCFFFC080u, 0xFFFFFF80u, victory, 4, 4, "level_1_01", true, 0, 5, false},
      {"the story's end is saved, the level kept", "battle", 40, 40, 0.5f, 0, true, 5, true, "level_2_05", 0, 0,
       "end", "Victory", 0xCFFFC080u, 0xFFFFFF80u, victory, 3, 4, "level_1_01", true, 0, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new fixture for each row: profile, trophies and actor actions are changed by an end and
    // would otherwise carry over into the next row.
    Ending env(row.type);
    env.level->SetLevelName(row.levelName);
    env.level->SetStringProperty("NextLevel", row.next);
    // The fraction checks that the score is cut and not rounded: 12345.7 has to appear as 12,345,
    // with the separator taken from the language table.
    env.level->SetProperty("Challenge_Score", 12345.7f, 0);
    // Matters for the potion row. A parameter of -1 means there is no vial to fill, and with both
    // at -1 the level would complete at once instead of failing; 0 gives it vials that are still
    // empty.
    env.level->SetProperty("SpecialTaskParam0", 0.0f, 0);
    env.level->SetProperty("SpecialTaskParam1", 0.0f, 0);
    env.level->SetPlayerMana(row.mana);
    env.level->SetEnemyMana(row.enemyMana);
    env.level->SetStarted(row.started);
    // Set apart from the level's mana because the bars move towards it gradually. With mana 0 and
    // a bar at 1.1, the frame first has to bring the bar down to 0.935 before the defeat can be
    // seen.
    env.hud.displayedMana() = row.shown;
    env.hud.displayedEnemyMana() = row.enemyShown;
    env.hud.mode() = row.mode;
    env.profile->SetProperty("Difficulty", row.difficulty, 0);
    env.profile->SetProperty("TrophyValue0", row.trophy0, 0);
    if (!row.enemy) env.world->SetActors(env.player, nullptr);
    // Taken before the frame, since the setup may have stopped the level already; only the
    // difference is checked below.
    const int32_t stops = env.level->GetStopCount();

    const std::vector<entitytest::Played> played = env.Frame();
    const std::vector<ceTextHolder*> holders = env.Holders();
    EXPECT_EQ(Names(played), row.sounds);
    for (const entitytest::Played& p : played) EXPECT_EQ(p.pan, 0.0f) << p.sound;
    if (!row.sounds.empty()) {
      // With two sounds the first is the announcer, at 0.7 except for the dominant victory at full
      // volume. With one sound, as for an end score, front and back are the same actor voice, so
      // 1.0 is expected of both.
      EXPECT_EQ(played.front().volume, row.sounds == dominant ? 1.0f : row.sounds.size() == 2 ? 0.7f : 1.0f);
      EXPECT_EQ(played.back().volume, 1.0f);
    }
    // Other actions are folded to 0, so the table does not depend on which idle or casting action
    // an actor happens to be in.
    EXPECT_EQ(env.player->GetAction() == ceActor::kWin || env.player->GetAction() == ceActor::kDie
                  ? env.player->GetAction()
                  : 0,
              row.playerAction);
    EXPECT_EQ(env.enemy->GetAction() == ceActor::kWin || env.enemy->GetAction() == ceActor::kDie ? env.enemy->GetAction()
                                                                                                  : 0,
              row.enemyAction);
    EXPECT_EQ(std::string(env.profile->GetStringProperty("CurrentLevel").CStr()), row.currentLevel);
    EXPECT_EQ(env.Saved(), row.saved);
    EXPECT_EQ(env.Trophy(6), row.trophy6);
    EXPECT_EQ(env.Trophy(0), row.trophy0After);
    // Opaque white is the bar being brought in. Comparing two booleans also checks the rows where
    // it must not appear, whatever colour it has then.
    EXPECT_EQ(Heading(env.hud.progressBar()) == 0xFFFFFFFFu, row.progress);
    // Rows where play goes on: no text, the mode as it was set, and no extra stop. The sounds and
    // actions were checked above, which is how the survival enemy's death is still covered.
    if (!row.text) {
      EXPECT_TRUE(holders.empty());
      EXPECT_EQ(env.gui()->GetMode(), row.mode);
      EXPECT_EQ(env.level->GetStopCount(), stops);
      continue;
    }
    EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModeLevelEnd);
    // The player's action alone cannot tell a win. On the last level the row expects action 4 for
    // both actors although the level is won, so that level is named separately. Wrapping the
    // literal in a string makes this compare characters and not pointers.
    EXPECT_EQ(env.gui()->IsLevelWon(), row.playerAction == 3 || row.levelName == std::string("level_4_10"));
    EXPECT_EQ(env.level->GetStopCount(), stops + 1);
    EXPECT_FALSE(env.level->IsStarted());
    EXPECT_EQ(env.world->GetBoardCameraMode(), 0);
    // A defeat darkens the scene.
    EXPECT_EQ(Heading(env.gui()->GetFadeOverlay()) == 0x70000000u, !env.gui()->IsLevelWon());
    // An assertion, because the next line indexes the first holder.
    ASSERT_EQ(holders.size(), 1u);
    ceTextHolder* holder = holders[0];
    EXPECT_EQ(std::string(holder->GetText()->GetText().CStr()), row.text);
    EXPECT_EQ(holder->GetColor(), row.colour1);
    EXPECT_EQ(holder->GetColor2(), row.colour2);
    EXPECT_EQ(holder->GetSize(), 128.0f);
    EXPECT_EQ(holder->GetEffect(), ceTextHolder::kGrow);
    EXPECT_EQ(holder->GetFadeInTime(), 1.0f);
    EXPECT_EQ(holder->GetHoldTime(), 3.0f);
    EXPECT_EQ(holder->GetFadeOutTime(), 2.0f);
    EXPECT_FALSE(holder->IsInWorld());
    // 960 - 800 = 160: the text area starts 800 left of the middle of a 1920 wide screen.
    EXPECT_EQ(holder->GetTextPosition().x, static_cast<float>(1920 / 2 - 800));
    EXPECT_EQ(holder->GetTextPosition().y, 364.0f);

    // Over: the next frames end nothing again (a trophy raised on the last level may still be
    // announced, in a text of its own).
    EXPECT_TRUE(env.Frame().empty());
    // Counted by wording, not by number of holders. The result's own holder is still there after
    // 0.2 s of its 1 + 3 + 2 s, and a second one with the same text would mean the end ran twice.
    int32_t results = 0;
    for (ceTextHolder* h : env.Holders()) results += std::string(h->GetText()->GetText().CStr()) == row.text ? 1 : 0;
    EXPECT_EQ(results, 1);
    EXPECT_EQ(env.level->GetStopCount(), stops + 1);
  }
}

TEST(cGameInterfaceResultsTest, TheDefeatReadsThisFramesBarAndTheVictoryLastFrames) {
  {
    Ending env;
    env.level->SetEnemyMana(0.0f);
    // 1.05 falls to 0.89 in this frame's display, after the check.
    env.hud.displayedEnemyMana() = 1.05f;
    EXPECT_TRUE(env.Frame().empty());
    EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModePlaying);
    EXPECT_EQ(Names(env.Frame()), (std::vector<std::string>{"sfx/announcer_victory", "sfx/actor_quillaven_win"}));
    EXPECT_TRUE(env.gui()->IsLevelWon());
  }
  {
    Ending env;
    env.level->SetPlayerMana(0.0f);
    env.hud.displayedMana() = 1.1f;
    EXPECT_EQ(Names(env.Frame()), (std::vector<std::string>{"sfx/announcer_defeat", "sfx/actor_quillaven_lose"}));
  }
}

TEST(cGameInterfaceResultsTest, ASurvivalEnemyDiesOnceAndPlayGoesOn) {
  Ending env("survival");
  env.level->SetEnemyMana(0.0f);
  env.hud.displayedEnemyMana() = 0.5f;
  // The enemy's mana stays at 0, so its end condition holds in each of the five frames. A death
  // handled again would show up as a sound, a text or a change of mode.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(env.Frame().empty()) << i;
  EXPECT_EQ(env.enemy->GetAction(), ceActor::kDie);
  EXPECT_EQ(env.player->GetAction() == ceActor::kWin, false);
  EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModePlaying);
  EXPECT_TRUE(env.level->IsStarted());
  EXPECT_TRUE(env.Holders().empty());
  EXPECT_FALSE(env.Saved());
}

// The displays decide, not only the level's stored values. A scroll with 20 fields and none left
// covered is complete with 19.2 shown but not with 19.1, and a vial counts as full at 0.992 but
// not at 0.991. Both lie short of the exact total, so a change to how the shown number is rounded
// moves these limits.
TEST(cGameInterfaceResultsTest, PotionAndScrollLevelsCompleteByTheirShownTask) {
  struct Row {
    const char* name;
    const char* type;
    float param0, param1, fill0, fill1;
    int32_t scrollInitial, scrollUnder;
    float shownScroll;
    int32_t mode;
    bool complete;
  };
  const Row rows[] = {
      {"no potions: complete at once", "potion", -1, -1, 0, 0, 0, 0, 0, 5, true},
      {"full from 0.992 on", "potion", 2, 5, 0.992f, 1.0f, 0, 0, 0, 5, true},
      {"0.991 shows 99 %", "potion", 2, 5, 0.991f, 1.0f, 0, 0, 0, 5, false},
      {"a vial of -1 does not count", "potion", 3, -1, 1.0f, 0, 0, 0, 0, 5, true},
      {"only in play", "potion", -1, -1, 0, 0, 0, 0, 0, 9, false},
      {"the last field uncovered", "scroll", 0, 0, 0, 0, 20, 0, 19.2f, 5, true},
      {"19.1 shows 19 of 20", "scroll", 0, 0, 0, 0, 20, 0, 19.1f, 5, false},
      {"no covered fields: never", "scroll", 0, 0, 0, 0, 0, 0, 5, 5, false},
      {"a battle has no task", "battle", -1, -1, 0, 0, 0, 0, 0, 5, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Ending env(row.type);
    env.level->SetStringProperty("NextLevel", "level_1_02");
    env.level->SetProperty("SpecialTaskParam0", row.param0, 0);
    env.level->SetProperty("SpecialTaskParam1", row.param1, 0);
    // The level holds what the displays show, so that they stay where they are.
    env.level->SetProperty("Save_PotionLevel0", row.fill0, 0);
    env.level->SetProperty("Save_PotionLevel1", row.fill1, 0);
    env.level->SetProperty("Save_ScrollUnderInitial", static_cast<float>(row.scrollInitial), 0);
    env.level->SetProperty("Save_ScrollUnder", static_cast<float>(row.scrollUnder), 0);
    // Checks the setup itself: if the property did not reach the getter, the scroll rows would
    // look like a level without covered fields, and the incomplete ones would pass for the wrong
    // reason.
    ASSERT_EQ(env.level->GetScrollUnderInitial(), row.scrollInitial);
    env.hud.vialFill()[0] = row.fill0;
    env.hud.vialFill()[1] = row.fill1;
    env.hud.displayedScroll() = row.shownScroll;
    env.hud.mode() = row.mode;
    const std::vector<std::string> sounds = Names(env.Frame());
    const std::vector<ceTextHolder*> holders = env.Holders();
    // Besides the unfinished tasks this takes the row outside play, where mode 9 has to survive
    // the frame, and the battle row, whose -1 parameters would complete a potion level.
    if (!row.complete) {
      EXPECT_TRUE(sounds.empty());
      EXPECT_TRUE(holders.empty());
      EXPECT_EQ(env.gui()->GetMode(), row.mode);
      EXPECT_FALSE(env.Saved());
      continue;
    }
    EXPECT_EQ(sounds, (std::vector<std::string>{"sfx/announcer_levelcomplete", "sfx/actor_quillaven_win"}));
    EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModeLevelEnd);
    EXPECT_TRUE(env.gui()->IsLevelWon());
    EXPECT_FALSE(env.level->IsStarted());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(std::string(holders[0]->GetText()->GetText().CStr()), "Completed");
    EXPECT_EQ(holders[0]->GetColor(), 0xCFFFC080u);
    EXPECT_EQ(holders[0]->GetColor2(), 0xFFFFFF80u);
    EXPECT_EQ(std::string(env.profile->GetStringProperty("CurrentLevel").CStr()), "level_1_02");
    EXPECT_TRUE(env.Saved());
    // Splits the two kinds of completion. For example, the row with vials 2 and 5 must leave
    // UpgradeTokenA at 2 and UpgradeTokenB at 5, while a scroll level leaves both at -1.
    const bool potion = row.type == std::string("potion");
    // The potions' kinds are the upgrade offer; a scroll level leaves the offer, the bar and the
    // heroine alone.
    EXPECT_EQ(env.profile->GetProperty("UpgradeTokenA"), potion ? row.param0 : -1.0f);
    EXPECT_EQ(env.profile->GetProperty("UpgradeTokenB"), potion ? row.param1 : -1.0f);
    EXPECT_EQ(Heading(env.hud.progressBar()) == 0xFFFFFFFFu, potion);
    EXPECT_EQ(env.player->GetAction() == ceActor::kWin, potion);
  }
}

// Hides the prototype that result texts are made from, then wins a battle. Sounds, actions, mode
// and the profile's save must not depend on the text having been created.
TEST(cGameInterfaceResultsTest, WithoutATextHolderTheRestOfTheResultStillHappens) {
  Ending env;
  cBody* prototype = env.world->GetPrototype("TEXTHOLDER");
  ASSERT_NE(prototype, nullptr);
  // Out of reach of the lookup by class, still in its sorted place.
  prototype->name = "TEXTHOLDER_gone";
  env.level->SetStringProperty("NextLevel", "level_1_02");
  env.level->SetEnemyMana(0.0f);
  env.hud.displayedEnemyMana() = 0.5f;
  // 10 in both the bar and the level keeps the defeat check out of the way and stays under the 50
  // at which a victory becomes a dominant one, so the plain victory voice is expected.
  env.hud.displayedMana() = 10.0f;
  env.level->SetPlayerMana(10.0f);
  const std::vector<std::string> sounds = Names(env.Frame());
  // Put back straight after the frame and before the checks, so the rest of the test and the
  // teardown find the prototype under its usual name.
  prototype->name = "TEXTHOLDER";
  EXPECT_TRUE(env.Holders().empty());
  EXPECT_EQ(sounds, (std::vector<std::string>{"sfx/announcer_victory", "sfx/actor_quillaven_win"}));
  EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModeLevelEnd);
  EXPECT_TRUE(env.gui()->IsLevelWon());
  EXPECT_FALSE(env.level->IsStarted());
  EXPECT_EQ(env.player->GetAction(), ceActor::kWin);
  EXPECT_EQ(env.enemy->GetAction(), ceActor::kDie);
  EXPECT_EQ(std::string(env.profile->GetStringProperty("CurrentLevel").CStr()), "level_1_02");
  EXPECT_TRUE(env.Saved());
}

// Enters the end mode directly and runs 10 s of frames. A won level stays in that mode while its
// script is busy or a cinematic runs; a lost one moves on even with both, as the last row shows.
TEST(cGameInterfaceResultsTest, AWonLevelsEndWaitsForItsClosingStory) {
  struct Row {
    const char* name;
    bool won, scriptBusy, cinematic;
    bool held;
  };
  const Row rows[] = {
      {"won, the script busy", true, true, false, true},
      {"won, a cinematic", true, false, true, true},
      {"won, nothing to wait for", true, false, false, false},
      {"lost, the script busy", false, true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Ending env;
    env.level->SetStarted(false);
    if (row.scriptBusy) env.level->Execute("Script \"echo closing\"");
    // The held rows rest on the script being busy, so the test stops here if the command did not
    // make it so, or if the script was busy without one.
    ASSERT_EQ(env.level->IsScriptBusy(), row.scriptBusy);
    if (row.cinematic) env.gui()->SetCinematicMode(true, true);
    env.gui()->SetMode(cGameInterface::kModeLevelEnd);
    env.gui()->SetLevelWon(row.won);
    // Starts above the values expected of the timer, so the first sample replaces it. If no frame
    // were sampled it would stay at 10 and pass the lower bound, which is why the mode is checked
    // first.
    float lowest = 10.0f;
    for (int i = 0; i < 100; ++i) {
      env.Frame();
      // Sampled only in the end mode: once the mode has changed, the timer no longer measures the
      // wait being tested.
      if (env.gui()->GetMode() == cGameInterface::kModeLevelEnd) lowest = std::min(lowest, env.hud.modeTimer());
    }
    cSoundChannel* music = env.sound->GetMusicChannel();
    // With nothing holding the end, 100 frames of 0.1 s are enough to leave it. The layout checks
    // below apply only to the held rows.
    if (!row.held) {
      EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModeAfterEnd);
      continue;
    }
    EXPECT_EQ(env.gui()->GetMode(), cGameInterface::kModeLevelEnd);
    EXPECT_GE(lowest, 2.9f);
    EXPECT_LE(env.hud.modeTimer(), 4.0f);
    // The bottom bar has left through the bottom edge, the talk box faded, the music comes back.
    EXPECT_EQ(env.hud.bottomBar()->GetY(), 1416.0f);
    EXPECT_TRUE(env.hud.bottomBar()->IsHidden());
    EXPECT_EQ(Heading(env.hud.talkPanel()), 0x00FFFFFFu);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetTargetVolume(), 1.0f);
    EXPECT_EQ(music->GetFadeRate(), 0.25f);
  }
}

// The shipped data in place of the fixture's texts and voices, every missing data file logged.
class ShippedEnding : public Ending {
 public:
  explicit ShippedEnding(const char* type) : Ending(type) {
    namespace fs = std::filesystem;
    // The fixture's own voices go first: none of them may stand in for a missing one.
    fs::remove_all("Data/Audio");
    // The fixture has already put files of its own under Data, and a copy without overwriting
    // would throw on the first name that exists in both.
    fs::copy(datatest::BuiltRun() / "Data", "Data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Has to follow the copy, since it replaces the short texts the base class put in the table
    // with those of the shipped language files.
    interpreter->LoadLanguage();
    // A shipped rival: its actions' voices are the data's too.
    ceActor::SetActorClass(enemy, "witch", false);
    // Set after the swap of the data, followed by clearing the log, so lookups that failed while
    // the fixture was being built do not count against the shipped files.
    setenv("QUILLAVEN_LOG_MISSING", "1", 1);
    log.Clear();
  }
  // The environment belongs to the whole process; left set, the variable would change the logging
  // of tests that run later.
  ~ShippedEnding() { unsetenv("QUILLAVEN_LOG_MISSING"); }
  // Looks for two fragments of log wording, so it depends on the messages keeping "not found" and
  // "Cannot". It goes through the whole log without stopping, so one run lists each file
  // concerned.
  void ExpectNothingMissing() const {
    for (const std::string& line : log.Messages()) {
      EXPECT_EQ(line.find("not found"), std::string::npos) << line;
      EXPECT_EQ(line.find("Cannot"), std::string::npos) << line;
    }
  }
};

TEST(cGameInterfaceResultsTest, OnTheShippedDataEveryEndShowsItsTextAndPlaysItsVoices) {
  struct Row {
    const char* name;
    const char* type;
    float mana, enemyMana;
    std::vector<std::string> sounds;
  };
  const Row rows[] = {
      {"defeat", "battle", 0, 10, {"sfx/announcer_defeat", "sfx/actor_quillaven_lose"}},
      {"end score", "timed", 0, 10, {"sfx/actor_quillaven_lose"}},
      {"failed", "potion", 0, 10, {"sfx/announcer_failed", "sfx/actor_quillaven_lose"}},
      {"victory", "battle", 40, 0, {"sfx/announcer_victory", "sfx/actor_quillaven_win"}},
      {"dominant victory", "battle", 60, 0, {"sfx/announcer_dvictory", "sfx/actor_quillaven_win"}},
      {"completed", "potion", 60, 10, {"sfx/announcer_levelcomplete", "sfx/actor_quillaven_win"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShippedEnding env(row.type);
    env.level->SetStringProperty("NextLevel", "level_1_02");
    // -1 in both means no vials, so the "completed" row ends in its first frame. The "failed" row
    // is given a vial further down, or it would complete as well.
    env.level->SetProperty("SpecialTaskParam0", -1.0f, 0);
    env.level->SetProperty("SpecialTaskParam1", -1.0f, 0);
    env.level->SetProperty("Challenge_Score", 1234.0f, 0);
    env.level->SetPlayerMana(row.mana);
    env.level->SetEnemyMana(row.enemyMana);
    // An empty side is shown at 0.5, low enough for the end to come in the single frame this test
    // runs; a side with mana is shown at its real value. For "defeat" that gives 0.5 for the
    // player and 10 for the enemy.
    env.hud.displayedMana() = row.mana > 0 ? row.mana : 0.5f;
    env.hud.displayedEnemyMana() = row.enemyMana > 0 ? row.enemyMana : 0.5f;
    // A potion level with no potions is complete at once: the failure needs one to fill.
    if (std::string(row.name) == "failed") env.level->SetProperty("SpecialTaskParam0", 0.0f, 0);
    // A win shows the chapter's progress with the level's crystal.
    env.level->SetStringProperty("CrystalImage", "progress_crystal_a_01");
    // The result's voices, among the actors' own.
    std::vector<std::string> played;
    for (const std::string& name : Names(env.Frame())) {
      // The shipped actors bring voices of their own that may start in the same frame. Filtering
      // keeps the order, so the announcer is still expected before the actor.
      if (std::find(std::begin(kResultSounds), std::end(kResultSounds), name) != std::end(kResultSounds)) played.push_back(name);
    }
    EXPECT_EQ(played, row.sounds);
    const std::vector<ceTextHolder*> holders = env.Holders();
    ASSERT_EQ(holders.size(), 1u);
    // Only that there is a text: its wording belongs to the language files and may change without
    // breaking this test.
    EXPECT_FALSE(holders[0]->GetText()->GetText().IsEmpty());
    env.ExpectNothingMissing();
  }
}

TEST(cGameInterfaceResultsTest, TheShippedDataHoldsTheTrophiesAnnouncementsAndTheHudsOtherVoicesAndTexts) {
  ShippedEnding env("battle");
  // The HUD asked for its first trophy while it was built, before the shipped data was there:
  // the files are read as the pictures' loads read them.
  for (int32_t i = 1; i <= 9; ++i) {
    for (const char* grade : {"_a", "_b", "_c"}) {
      const std::string name = "Textures/gui/main/trophy_0" + std::to_string(i) + grade + ".ztx";
      cFS_File* file = cFileSystem::GetInstance()->Open(name.c_str());
      ASSERT_NE(file, nullptr) << name;
      // A handle alone is not taken as proof, so the file must also exist and hold data.
      EXPECT_TRUE(file->Exists() && file->GetSize() > 0) << name;
      cFileSystem::GetInstance()->Close(file);
    }
  }
  std::vector<std::string> ids = {"GUI_DEFEAT",     "GUI_ENDSCORE",  "GUI_LEVELFAILED",       "GUI_VICTORY",
                                  "GUI_DVICTORY",   "GUI_LEVELCOMPLETED", "GUI_POTION50",     "GUI_POTION75",
                                  "GUI_POTIONFULL", "THOUSANDSEPARATOR", "TASK_MANA",         "TASK_MANAB",
                                  "TASK_POTION_RED"};
  // Three grades for the first achievement here, then plain ids for 02 to 09 and a further "_1"
  // for 03 to 07: 3 + 8 + 5 = 16 ids on top of the 13 listed.
  for (int32_t level = 1; level <= 3; ++level) ids.push_back("ACHIEVEMENT_MAIN_01_" + std::to_string(level));
  for (int32_t i = 2; i <= 9; ++i) ids.push_back("ACHIEVEMENT_MAIN_0" + std::to_string(i));
  for (int32_t i = 3; i <= 7; ++i) ids.push_back("ACHIEVEMENT_MAIN_0" + std::to_string(i) + "_1");
  for (const std::string& id : ids) EXPECT_FALSE(cInterpreter::GetText(id.c_str()).IsEmpty()) << id;
  for (const char* name : {"sfx/powerup_slot", "sfx/potion_full", "sfx/potion_drop", "sfx/field_chainwarning"}) {
    // Stops the previous name's sound, so the comparison below sees just the one asked for. An
    // empty list there means the sound could not be started.
    env.StopSounds();
    env.sound->PlaySound(name, 0.5f, 0.0f, 1.0f, false);
    EXPECT_EQ(Names(env.Playing()), std::vector<std::string>{name});
  }
  env.ExpectNothingMissing();
}

}  // namespace
