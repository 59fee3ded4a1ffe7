// Level loading and the player's progress: what a level load, a continue and a record of progress
// leave in the current profile and its progress files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "core/cJobHandler.h"
#include "platform/clock.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/game/world/WorldTestSupport.h"

namespace {

// A world with a player "profile1" in a user folder of its own and a job thread for the loads;
// the battle level's script fills its board and starts play.
struct ProgressEnv {
  // The body runs after the members are built, so the world, the game and the job thread exist
  // before the scripts are written and the profile is chosen.
  ProgressEnv() {
    env.folder.Write("Scripts/Levels/level_9_01.zsc",
                     "sp \"World\" \"meadow\"\r\nsp \"Type\" \"battle\"\r\nsp \"NextLevel\" \"level_9_02\"\r\n"
                     "sp \"BoardTokenCount\" 3\r\nScript \"tokenchance 0 1\"\r\nScript \"tokenchance 1 1\"\r\n"
                     "Script \"tokenchance 2 1\"\r\nScript \"generateboard\"\r\nScript \"start\"\r\n");
    env.folder.Write("Scripts/Levels/mainmenu_01.zsc", "sp \"World\" \"castle\"\r\nsp \"Type\" \"menu\"\r\n");
    env.folder.Write("Worlds/meadow.zsc", "SpawnEntity \"wp_player\" \"WAYPOINT\"\r\n");
    env.folder.Write("Worlds/castle.zsc", "SpawnEntity \"tower\" \"WAYPOINT\"\r\n");
    // The cast picks the overload that takes a profile object; the next call uses the one that
    // takes a name.
    env.game->SetProfile(static_cast<cProfile*>(nullptr));
    env.game->SetProfile("profile1");
    profile = env.game->GetProfile();
    // Messages of the set-up are dropped, so the warning checks below see what the test itself
    // caused.
    env.log.Clear();
  }
  template <class Seen>
  bool FramesThroughLoad(Seen seen) {
    return shelltest::FramesThroughLoad(env.game.get(), seen);
  }
  bool FramesThroughLoad() { return shelltest::FramesThroughLoad(env.game.get()); }
  float Flag(const char* flag) const { return profile->GetProperty(flag, 0); }
  // The profile as the next start reads it.
  std::unique_ptr<cProfile> OnDisk() const {
    // A fresh object is loaded from the file, so a value that was changed in memory but not saved
    // does not pass for a recorded one.
    auto read = std::make_unique<cProfile>();
    read->Load("profile1");
    return read;
  }

  // Members are built in this order and destroyed in reverse: the user folder outlives the game
  // that writes into it, and the job handler goes before the world its loads work on.
  shelltest::UserFolder user;
  worldtest::WorldEnv env;
  cProfile* profile = nullptr;
  cJobHandler jobs;
};

TEST(cGameLevelsTest, AStartedLevelIsSavedAndAContinueAfterTheMenuLevelPlaysItOn) {
  ProgressEnv p;
  // The environment's own level is taken out first, so the load has to provide one.
  p.env.game->SetLevel(nullptr);
  p.env.game->LoadLevel("level_9_01");
  cLevel* level = p.env.game->GetLevel();
  ASSERT_NE(level, nullptr);
  // Before play has started only the current level and a cleared flag are recorded.
  EXPECT_EQ(p.profile->GetStringProperty("CurrentLevel"), "level_9_01");
  EXPECT_EQ(p.Flag("IsStoryLevelInProgress"), 0.0f);
  EXPECT_FALSE(p.user.Has("profile1_level.zsc"));
  // The level's script, with its "start" at the end, takes effect while these frames run; the flag
  // checked above was still 0 because play had not begun.
  ASSERT_TRUE(p.FramesThroughLoad());
  ASSERT_TRUE(level->IsStarted());

  p.env.game->SaveLevelProgress();
  EXPECT_TRUE(p.env.HasWarning("Game saved."));
  // The save is the level's own script followed by an empty line, compared whole so that anything
  // extra in the file shows.
  EXPECT_EQ(p.user.Read("profile1_level.zsc"), std::string(level->SaveScript("", false).CStr()) + "\r\n");
  EXPECT_EQ(p.OnDisk()->GetProperty("IsStoryLevelInProgress", 0), 1.0f);
  EXPECT_EQ(p.OnDisk()->GetStringProperty("CurrentLevel"), "level_9_01");

  // The menu level changes nothing of the player's; it is a menu level once the load screen goes.
  const std::string profileBytes = p.user.Read("profile1.zsc");
  p.env.game->LoadLevel("mainmenu_01");
  bool menuDuringLoad = false;
  ASSERT_TRUE(p.FramesThroughLoad([&](int32_t state) {
    // The result is gathered over the load screen's frames, so a single frame that already counts
    // as a menu level fails the test.
    if (state == cGame::kStateLoadScreen) menuDuringLoad |= p.env.game->IsMenuLevel();
  }));
  EXPECT_FALSE(menuDuringLoad);
  EXPECT_TRUE(p.env.game->IsMenuLevel());
  EXPECT_EQ(p.user.Read("profile1.zsc"), profileBytes);
  // The tower stands only in the castle world and wp_player only in the meadow, so finding one and
  // missing the other tells which world is loaded.
  EXPECT_NE(p.env.world->FindBody("tower"), nullptr);

  p.env.game->ContinueLevel("");
  // The level object fetched at the start is still the game's level after two more loads. Its name
  // and settings are back as soon as the call returns, while the world's bodies need the frames
  // below.
  EXPECT_EQ(level->GetLevelName(), "level_9_01");
  EXPECT_EQ(level->GetStringProperty("World"), "meadow");
  EXPECT_FALSE(p.env.game->IsMenuLevel());
  ASSERT_TRUE(p.FramesThroughLoad());
  EXPECT_NE(p.env.world->FindBody("wp_player"), nullptr);
  EXPECT_EQ(p.env.world->FindBody("tower"), nullptr);
}

TEST(cGameLevelsTest, EachKindOfLevelHasItsFileAndFlagAndOnlyTheStoryMovesTheCurrentLevel) {
  const struct {
    const char* type;
    const char* file;
    const char* flag;
    bool story;
  } cases[] = {
      {"battle", "profile1_level.zsc", "IsStoryLevelInProgress", true},
      {"potion", "profile1_level.zsc", "IsStoryLevelInProgress", true},
      {"", "profile1_level.zsc", "IsStoryLevelInProgress", true},
      {"timed", "profile1_level_timed.zsc", "IsTimedChallengeInProgress", false},
      {"survival", "profile1_level_survival.zsc", "IsSurvivalChallengeInProgress", false},
  };
  // Each case is held against the three flags, so a save that also marks another kind of level as
  // in progress is noticed.
  const char* const flags[] = {"IsStoryLevelInProgress", "IsTimedChallengeInProgress", "IsSurvivalChallengeInProgress"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ProgressEnv p;
    cLevel* level = p.env.level.get();
    level->SetStringProperty("Type", c.type);
    level->SetLevelName("level_9_05");
    // The profile starts one level behind the one being played, so both a story level moving it on
    // to level_9_05 and a challenge leaving it at level_9_04 can be told apart.
    p.profile->SetStringProperty("CurrentLevel", "level_9_04");
    level->SetStarted(true);
    p.env.game->SaveLevelProgress();
    // The list is complete and sorted, so it also proves that no other kind's level file was
    // written.
    EXPECT_EQ(p.user.Names(), (std::vector<std::string>{"config.zsc", "profile1.zsc", c.file}));
    EXPECT_EQ(p.profile->GetStringProperty("CurrentLevel"), c.story ? "level_9_05" : "level_9_04");
    for (const char* flag : flags) EXPECT_EQ(p.OnDisk()->GetProperty(flag, 0), flag == c.flag ? 1.0f : 0.0f) << flag;

    // Play stopped: the flag goes, the save stays where it is.
    level->SetStarted(false);
    p.env.game->SaveLevelProgress();
    EXPECT_EQ(p.OnDisk()->GetProperty(c.flag, 0), 0.0f);
    EXPECT_TRUE(p.user.Has(c.file));
  }
}

TEST(cGameLevelsTest, AWonStoryLevelMovesTheProfileOnUnlessItWasTheLastAndANewLoadIsNotWon) {
  // A next level named "end" marks the last one: the profile then stays at level_9_01, where a
  // real name such as level_9_02 becomes the current level.
  const struct {
    const char* next;
    const char* current;
  } cases[] = {{"level_9_02", "level_9_02"}, {"end", "level_9_01"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    ProgressEnv p;
    p.env.level->SetLevelName("level_9_01");
    p.env.level->SetStringProperty("NextLevel", c.next);
    p.env.world->GetInterface()->SetLevelWon(true);
    p.env.game->SaveLevelProgress();
    EXPECT_EQ(p.OnDisk()->GetStringProperty("CurrentLevel"), c.current);
  }
  // The next level's load records that level, not the one after it.
  ProgressEnv p;
  // The won mark is left standing when the load begins. If the load recorded progress before
  // clearing it, level_9_01 would count as won and the profile would move on to its NextLevel,
  // level_9_02.
  p.env.world->GetInterface()->SetLevelWon(true);
  p.env.game->LoadLevel("level_9_01");
  EXPECT_EQ(p.profile->GetStringProperty("CurrentLevel"), "level_9_01");
  EXPECT_FALSE(p.env.world->GetInterface()->IsLevelWon());
}

TEST(cGameLevelsTest, WithoutAProfileOrForTheMenuLevelsNothingIsRecorded) {
  ProgressEnv p;
  p.env.game->SetProfile(static_cast<cProfile*>(nullptr));
  p.env.level->SetStarted(true);
  p.env.level->SetLevelName("level_9_01");
  p.env.game->SaveLevelProgress();
  p.env.game->ContinueLevel("");
  // A load started by mistake would run on the job thread, so it gets a moment to show before the
  // state and the files are looked at.
  platform::SleepMs(50);
  EXPECT_EQ(p.env.game->GetRequestedState(), cGame::kStateInitial);
  EXPECT_EQ(p.env.level->GetLevelName(), "level_9_01");
  EXPECT_EQ(p.user.Names(), (std::vector<std::string>{"config.zsc", "profile1.zsc"}));

  p.env.game->SetProfile("profile1");
  const std::string profileBytes = p.user.Read("profile1.zsc");
  for (const char* menuLevel : {"mainmenu_01", "mainmenu_01_demo"}) {
    // A level in play is what would normally be recorded. Setting it anew for each name makes the
    // unchanged profile bytes mean that the menu load skipped the record.
    p.env.level->SetStarted(true);
    p.env.game->LoadLevel(menuLevel);
    EXPECT_EQ(p.user.Read("profile1.zsc"), profileBytes) << menuLevel;
  }
  EXPECT_EQ(p.user.Names(), (std::vector<std::string>{"config.zsc", "profile1.zsc"}));
}

TEST(cGameLevelsTest, AReadOnlySaveIsKeptWithItsRealNameInTheWarningAndStillRecorded) {
  ProgressEnv p;
  p.user.Put("profile1_level_timed.zsc", "sp \"OriginalName\" \"challenge_01\"\r\n\r\n");
  // Without write permission the save has to be refused; the contents put above are compared
  // afterwards to show that not a byte was replaced.
  chmod(p.user.Path("profile1_level_timed.zsc").c_str(), 0444);
  p.env.level->SetStringProperty("Type", "timed");
  p.env.level->SetStarted(true);
  p.env.game->SaveLevelProgress();
  EXPECT_TRUE(p.env.HasWarning("Cannot save level. World 'profile1_level_timed' is read only."));
  EXPECT_FALSE(p.env.HasWarning("Game saved."));
  EXPECT_EQ(p.user.Read("profile1_level_timed.zsc"), "sp \"OriginalName\" \"challenge_01\"\r\n\r\n");
  // The refused level file does not hold back the profile: the flag is still set and reaches the
  // disk.
  EXPECT_EQ(p.OnDisk()->GetProperty("IsTimedChallengeInProgress", 0), 1.0f);
}

TEST(cGameLevelsTest, AContinueWhoseSaveIsGoneClearsTheFlagAndPlaysTheLevelAfresh) {
  ProgressEnv p;
  p.env.folder.Write("Scripts/Levels/challenge_01.zsc", "sp \"World\" \"meadow\"\r\nsp \"Type\" \"timed\"\r\n");
  // The game was set up before challenge_01's script was written, so the catalogue is read again
  // to make the level known.
  p.env.game->LoadLevelCatalogue();
  // What the level held before must not be what is continued.
  p.env.level->SetStringProperty("World", "castle");
  p.env.level->SetLevelName("mainmenu_01");
  const struct {
    const char* suffix;
    const char* flag;
    // The level started afresh depends on the kind: the story takes the profile's CurrentLevel,
    // while the timed challenge finds challenge_01 although CurrentLevel names level_9_01.
    const char* fresh;
  } cases[] = {{"", "IsStoryLevelInProgress", "level_9_01"}, {"_timed", "IsTimedChallengeInProgress", "challenge_01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    p.profile->SetProperty(c.flag, 1.0f, 0);
    p.profile->SetStringProperty("CurrentLevel", "level_9_01");
    // The flag is saved as set first, so the 0 read from disk below can only come from the
    // continue.
    p.profile->Save();
    p.env.game->ContinueLevel(c.suffix);
    EXPECT_TRUE(p.env.HasWarning(std::string("Cannot continue level. Save 'profile1_level") + c.suffix + "' not found."));
    EXPECT_EQ(p.OnDisk()->GetProperty(c.flag, 0), 0.0f);
    EXPECT_EQ(p.env.level->GetLevelName(), c.fresh);
    // The level has its new name and world before any frame runs, so the load that follows is of
    // the meadow and not of the castle set above.
    EXPECT_EQ(p.env.level->GetStringProperty("World"), "meadow");
    ASSERT_TRUE(p.FramesThroughLoad());
    EXPECT_NE(p.env.world->FindBody("wp_player"), nullptr);
  }
}

}  // namespace
