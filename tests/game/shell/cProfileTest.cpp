// Player profiles: the file and its byte order, reading it back, trophies, the offer of tokens to
// improve and saves that cannot be written.
#include "game/shell/cProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <set>
#include <string>

#include "tests/game/shell/ShellTestSupport.h"

namespace {

using shelltest::GameFiles;

// A new profile with the tick count at 4242: the offer is kinds 0 and 5.
const char* const kNewProfile =
    "sp \"CurrentLevel\" \"level_1_01\"\r\n"
    "sp \"CustomCursors\" 1.0000000000\r\n"
    "sp \"Difficulty\" 0.0000000000\r\n"
    "sp \"ImproveToken0\" 0.0000000000\r\n"
    "sp \"ImproveToken1\" 5.0000000000\r\n"
    "sp \"IsStoryLevelInProgress\" 0.0000000000\r\n"
    "sp \"IsSurvivalChallengeInProgress\" 0.0000000000\r\n"
    "sp \"IsSurvivalChallengeUnlocked\" 0.0000000000\r\n"
    "sp \"IsTimedChallengeInProgress\" 0.0000000000\r\n"
    "sp \"IsTimedChallengeUnlocked\" 0.0000000000\r\n"
    "sp \"IsVeryHardUnlocked\" 0.0000000000\r\n"
    "sp \"MusicVolume\" 0.6000000238\r\n"
    "sp \"PlayTime\" 0.0000000000\r\n"
    "sp \"PlayerName\" \"\"\r\n"
    "sp \"SFXVolume\" 1.0000000000\r\n"
    "sp \"TokenLevel0\" 0.0000000000\r\n"
    "sp \"TokenLevel1\" 0.0000000000\r\n"
    "sp \"TokenLevel2\" 0.0000000000\r\n"
    "sp \"TokenLevel3\" 0.0000000000\r\n"
    "sp \"TokenLevel4\" 0.0000000000\r\n"
    "sp \"TokenLevel5\" 0.0000000000\r\n"
    "sp \"TokenLevel6\" 0.0000000000\r\n"
    "sp \"TrophyValue0\" 0.0000000000\r\n"
    "sp \"TrophyValue1\" 0.0000000000\r\n"
    "sp \"TrophyValue2\" 0.0000000000\r\n"
    "sp \"TrophyValue3\" 0.0000000000\r\n"
    "sp \"TrophyValue4\" 0.0000000000\r\n"
    "sp \"TrophyValue5\" 0.0000000000\r\n"
    "sp \"TrophyValue6\" 0.0000000000\r\n"
    "sp \"TrophyValue7\" 1.0000000000\r\n"
    "sp \"TrophyValue8\" 1.0000000000\r\n"
    "sp \"UpgradeTokenA\" -1.0000000000\r\n"
    "sp \"UpgradeTokenB\" -1.0000000000\r\n"
    "\r\n";

// Loading a name that has no file creates the file. The comparison covers every byte, so line
// ends, number format and order all count: PlayTime comes before PlayerName because a capital T
// sorts below a small e.
TEST(cProfileTest, AMissingProfileIsWrittenWithTheDefaultsInByteOrderOfTheNames) {
  GameFiles env;
  cProfile profile;
  profile.Load("profile1");
  EXPECT_EQ(profile.GetName(), "profile1");
  EXPECT_EQ(profile.GetFileName(), "profile1");
  EXPECT_EQ(env.user.Read("profile1.zsc"), kNewProfile);
  // The log line shows the player name between the second quotes, and it is empty in a new
  // profile.
  EXPECT_EQ(env.log.Count("Profile 'profile1' = '' saved."), 1);
  EXPECT_EQ(env.Warnings(), 0);
}

TEST(cProfileTest, AFileReadBackGivesItsValuesAndSavesAgainToTheSameBytes) {
  GameFiles env;
  // Hand-edited: some lines only, in no order, a name with a blank and a quote.
  env.user.Put("profile2.zsc",
               "sp \"TokenLevel3\" 2\r\nsp \"PlayerName\" \"Ann \"Quill\" Reed\"\r\nsp \"CurrentLevel\" \"level_2_05\"\r\n"
               "sp \"ImproveToken0\" 4\r\nsp \"ImproveToken1\" 3\r\nsp \"TrophyValue1\" 12345.5\r\n");
  cProfile first;
  first.Load("profile2");
  // The quotes inside the name belong to it, so the value has to run to the last quote on its line
  // and not stop at the second.
  EXPECT_EQ(first.GetStringProperty("PlayerName"), "Ann \"Quill\" Reed");
  EXPECT_EQ(first.GetStringProperty("CurrentLevel"), "level_2_05");
  EXPECT_EQ(first.GetProperty("TokenLevel3", 0), 2.0f);
  EXPECT_EQ(first.GetProperty("ImproveToken0", 0), 4.0f);
  // This property and the next are not in the file, so they show that a partial file is filled up
  // with the defaults.
  EXPECT_EQ(first.GetProperty("MusicVolume", 0), 0.6f);
  EXPECT_EQ(first.GetProperty("TrophyValue8", 0), 1.0f);
  // Loading reads and does not write.
  EXPECT_EQ(env.log.Count("Profile 'profile2' = 'Ann \"Quill\" Reed' saved."), 0);
  // This save writes the complete, sorted form. Later saves are compared with these bytes, not
  // with the hand-edited text.
  ASSERT_TRUE(first.Save());
  const std::string saved = env.user.Read("profile2.zsc");

  // Load and save must be stable: 0.6 is written as 0.6000000238 and has to read back as the same
  // float, or the bytes would drift with each round.
  cProfile second;
  second.Load("profile2");
  ASSERT_TRUE(second.Save());
  EXPECT_EQ(env.user.Read("profile2.zsc"), saved);
  EXPECT_EQ(second.GetStringProperty("PlayerName"), "Ann \"Quill\" Reed");

  // Two objects of one file stay apart: the last save is what the file holds.
  second.SetProperty("Difficulty", 2.0f, 0);
  second.Save();
  // The second object's save changed the file to difficulty 2, but the first object keeps its own
  // 0. Its save then writes all of its values and so undoes the change.
  EXPECT_EQ(first.GetProperty("Difficulty", 0), 0.0f);
  first.Save();
  EXPECT_EQ(env.user.Read("profile2.zsc"), saved);
}

// Each value set here differs from its default, such as 30 against 1 and 3 against -1, so a
// property the reset missed would show.
TEST(cProfileTest, AResetKeepsOnlyThePlayerName) {
  GameFiles env;
  cProfile profile;
  profile.SetStringProperty("PlayerName", "Ann");
  profile.SetStringProperty("CurrentLevel", "level_4_10");
  profile.SetProperty("TrophyValue7", 30.0f, 0);
  profile.SetProperty("UpgradeTokenA", 3.0f, 0);
  profile.Reset();
  EXPECT_EQ(profile.GetStringProperty("PlayerName"), "Ann");
  EXPECT_EQ(profile.GetStringProperty("CurrentLevel"), "level_1_01");
  EXPECT_EQ(profile.GetProperty("TrophyValue7", 0), 1.0f);
  EXPECT_EQ(profile.GetProperty("UpgradeTokenA", 0), -1.0f);
}

TEST(cProfileTest, TrophiesAreReachedAtTheirThresholds) {
  GameFiles env;
  cProfile profile;
  // Rows sit on or next to the steps: trophy 1 is at level 0 with 2499 and at level 1 with 2500,
  // and 9999.5 is not rounded up to the next level.
  const struct {
    int32_t trophy;
    float value;
    int32_t level;
  } cases[] = {{0, 0, 0},      {0, 1, 1},        {0, 2, 2},         {0, 3, 3},    {1, 2499, 0},
               {1, 2500, 1},   {1, 9999.5f, 1},  {1, 25000, 3},     {2, 100, 2},  {3, 999, 2},
               {4, 1000, 3},   {5, 250, 2},      {6, 49, 2},        {6, 50, 3},   {7, 15, 2},
               {8, 5, 0},      {8, 6, 1},        {8, 11, 3},        {-1, 99, 0},  {9, 99, 0}};
  for (const auto& c : cases) {
    // Trophies -1 and 9 have no property to set. They are still asked for their level, which must
    // be 0.
    if (c.trophy >= 0 && c.trophy < cProfile::kTrophyCount) {
      profile.SetProperty(cString("TrophyValue") + cString::FromInt(c.trophy), c.value, 0);
    }
    EXPECT_EQ(profile.GetTrophyLevel(c.trophy), c.level) << c.trophy << " at " << c.value;
  }
  profile.SetProperty("TrophyValue4", 100.0f, 0);
  // Raising keeps the larger value: 100 and 50 leave 100 as it is, while 501 replaces it and is
  // not added. Adding does sum, so 501 and 2 make 503.
  profile.RaiseTrophyValue(4, 100.0f);
  EXPECT_EQ(profile.GetProperty("TrophyValue4", 0), 100.0f);
  profile.RaiseTrophyValue(4, 50.0f);
  EXPECT_EQ(profile.GetProperty("TrophyValue4", 0), 100.0f);
  profile.RaiseTrophyValue(4, 501.0f);
  EXPECT_EQ(profile.GetProperty("TrophyValue4", 0), 501.0f);
  profile.AddTrophyValue(4, 2.0f);
  EXPECT_EQ(profile.GetProperty("TrophyValue4", 0), 503.0f);
}

TEST(cProfileTest, TheOfferIsAWeakKindAndWherePossibleOneAtLevelTwo) {
  GameFiles env;
  cProfile profile;
  // The first pick comes from kinds below level 2 if there are any, then from kinds at level 2,
  // and is kind 0 when all are at 3 or more. The second prefers level 2, may fall back to another
  // weak kind, and is -1 when nothing is left. Levels 0 2 3 3 2 1 3 give 0 or 5, then 1 or 4.
  const struct {
    float levels[7];
    std::set<int> first, second;  // what each may be
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
      {{0, 2, 3, 3, 2, 1, 3}, {0, 5}, {1, 4}},
      {{3, 3, 2, 3, 3, 3, 3}, {2}, {-1}},
      {{2, 2, 2, 2, 2, 2, 2}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
      {{3, 3, 3, 1, 3, 3, 3}, {3}, {-1}},
      {{3, 4, 3, 5, 3, 3, 9}, {0}, {-1}},
  };
  for (const auto& c : cases) {
    for (int32_t k = 0; k < 7; ++k) profile.SetProperty(cString("TokenLevel") + cString::FromInt(k), c.levels[k], 0);
    // Collected over all seeds and then compared as whole sets, so a candidate that never turns up
    // fails just as a wrong one does.
    std::set<int> firsts, seconds;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
      // The unsigned product wraps at 32 bits, which is well defined. Because the factor is odd,
      // 400 different seeds stay different, and they lie far apart.
      profile.SetSeed(seed * 2654435761u);
      profile.ChooseImproveTokens();
      const int first = static_cast<int>(profile.GetProperty("ImproveToken0", 0));
      const int second = static_cast<int>(profile.GetProperty("ImproveToken1", 0));
      EXPECT_TRUE(c.first.count(first)) << "first " << first;
      EXPECT_TRUE(c.second.count(second)) << "second " << second;
      // The same kind may not be offered twice; -1 stands for no second offer.
      EXPECT_TRUE(second == -1 || first != second);
      firsts.insert(first);
      seconds.insert(second);
    }
    // Every candidate comes up.
    EXPECT_EQ(firsts, c.first);
    EXPECT_EQ(seconds, c.second);
  }
  // The same seed, the same offer.
  profile.SetSeed(77);
  profile.ChooseImproveTokens();
  const float first = profile.GetProperty("ImproveToken0", 0);
  // The seed has to be set again, because the first choice has already drawn from the random
  // sequence.
  profile.SetSeed(77);
  profile.ChooseImproveTokens();
  EXPECT_EQ(profile.GetProperty("ImproveToken0", 0), first);
}

TEST(cProfileTest, ANumberBeyondTheFloatRangeIsKeptAsTheLargestAndReadsBack) {
  GameFiles env;
  // Both numbers lie beyond the float limit of about 3.4e38, where a plain conversion would give
  // infinity. They are held at the limit with their sign kept.
  env.user.Put("profile3.zsc", "sp \"TrophyValue1\" 1e39\r\nsp \"PlayTime\" -1e40\r\n");
  cProfile profile;
  profile.Load("profile3");
  EXPECT_EQ(profile.GetProperty("TrophyValue1", 0), FLT_MAX);
  EXPECT_EQ(profile.GetProperty("PlayTime", 0), -FLT_MAX);
  EXPECT_EQ(profile.GetTrophyLevel(1), 3);
  // Saving writes the largest float out in full decimal digits, and reading them must give exactly
  // the same value and not overflow again.
  ASSERT_TRUE(profile.Save());
  cProfile again;
  again.Load("profile3");
  EXPECT_EQ(again.GetProperty("TrophyValue1", 0), FLT_MAX);
  EXPECT_EQ(again.GetProperty("PlayTime", 0), -FLT_MAX);
}

TEST(cProfileTest, ASaveThatCannotBeWrittenLeavesTheFileAndSaysSo) {
  GameFiles env;
  env.user.Put("profile4.zsc", "sp \"PlayerName\" \"Bo\"\r\n");
  // Mode 0444 takes away write permission but still allows reading, so the load below works and
  // only the save fails.
  chmod(env.user.Path("profile4.zsc").c_str(), 0444);
  cProfile profile;
  profile.Load("profile4");
  profile.SetProperty("Difficulty", 1.0f, 0);
  EXPECT_FALSE(profile.Save());
  // The old bytes must still be there, so a failed save may neither empty the file nor write part
  // of it.
  EXPECT_EQ(env.user.Read("profile4.zsc"), "sp \"PlayerName\" \"Bo\"\r\n");
  EXPECT_EQ(env.log.Count("Profile 'profile4' = 'Bo' saved."), 0);
  EXPECT_EQ(env.log.Count("Cannot save profile 'profile4'. File '@Corvane\\Brindlewick\\profile4.zsc' was not written."), 1);
  // Unnamed, a profile has no file to write.
  cProfile unnamed;
  EXPECT_FALSE(unnamed.Save());
  // An empty name would otherwise leave a file called just .zsc.
  EXPECT_FALSE(env.user.Has(".zsc"));
}

}  // namespace
