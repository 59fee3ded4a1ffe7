// The level: its properties and Load, the script queue with its waits and gate, the story skip,
// the hints and the level clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/entities/ceField.h"
#include "gui/ciImagePanel.h"
#include "tests/game/shell/HudTestSupport.h"
#include "tests/game/world/LevelTestSupport.h"

namespace {

using leveltest::LevelEnv;

// Each row gets a fresh environment, runs one action and reads back one property, so a value left
// by one row cannot reach the next. The rows cover plain writes, which are coerced or clamped on
// their way in, and Load, whose results depend on the level's type, its name and the profile.
TEST(cLevelTest, PropertiesAndLoad) {
  struct Case {
    const char* name;
    std::function<void(LevelEnv&)> act;
    const char* property;
    float expected;
  };
  // Returns a closure that writes a script, sets up the profile and loads the level. The closure
  // runs after this call has returned, so it captures by value; the captured pointers stay valid
  // because the callers pass string literals.
  auto load = [](const char* type, const char* name, int difficulty, bool withProfile) {
    return [=](LevelEnv& env) {
      env.WriteLevel(name, {std::string("sp \"Type\" \"") + type + "\"", "sp \"ManaTimeRate\" 2", "sp \"ManaAmount\" 40",
                            "sp \"SpecialTaskParam0\" 9", "sp \"SpecialTaskParam1\" 8"});
      // The script's rate of 2 is scaled by difficulty on a fresh load: 0 gives 2.2 (times 1.1), 1
      // gives 3 (times 1.5) and 2 gives 4 (times 2). Without a profile it stays 2.
      env.profile->SetProperty("Difficulty", static_cast<float>(difficulty), 0);
      // The two values differ from each other and from the script's 9 and 8, so a row shows where
      // a task parameter came from. Only the potion level named level_3_02 takes 3 and 5 from
      // here; potion on level_3_01 and battle on level_3_02 keep the script's 9.
      env.profile->SetProperty("ImproveToken0", 3.0f, 0);
      env.profile->SetProperty("ImproveToken1", 5.0f, 0);
      // The profile is detached only for the Load and put back afterwards, so the absence affects
      // nothing but the loading itself.
      if (!withProfile) env.game->SetProfile(nullptr);
      env.level->Load(name, false);
      env.game->SetProfile(env.profile.get());
    };
  };
  auto set = [](const char* property, float value) {
    return [=](LevelEnv& env) { env.level->SetProperty(property, value, 0); };
  };
  // The token count is kept at 0 or within 2 to 16: 17 becomes 16, 1 becomes 2 and -3 becomes 0.
  // The 1e39 row goes through a script line because the number is beyond the range of a float, and
  // it must still end at 16. A timed level starts with half its ManaAmount, 20 of 40, while battle
  // and survival get the full 40.
  const std::vector<Case> cases = {
      // The members answer every read, whatever the property was registered with.
      {"fresh gap", [](LevelEnv&) {}, "BoardGap", 2.0f},
      {"fresh count", [](LevelEnv&) {}, "BoardTokenCount", 0.0f},
      {"timer 0.5", set("IsTimerStarted", 0.5f), "IsTimerStarted", 1.0f},
      {"count 17", set("BoardTokenCount", 17.0f), "BoardTokenCount", 16.0f},
      {"count 1", set("BoardTokenCount", 1.0f), "BoardTokenCount", 2.0f},
      {"count -3", set("BoardTokenCount", -3.0f), "BoardTokenCount", 0.0f},
      {"count 1e39", [](LevelEnv& env) { env.level->Execute("sp \"BoardTokenCount\" 1e39"); }, "BoardTokenCount", 16.0f},
      {"difficulty 0", load("battle", "level_1_01", 0, true), "ManaTimeRate", 2.2f},
      {"difficulty 1", load("battle", "level_1_01", 1, true), "ManaTimeRate", 3.0f},
      {"difficulty 2", load("battle", "level_1_01", 2, true), "ManaTimeRate", 4.0f},
      {"no profile", load("battle", "level_1_01", 2, false), "ManaTimeRate", 2.0f},
      {"battle mana", load("battle", "level_1_01", 0, true), "Save_Mana", 40.0f},
      {"timed mana", load("timed", "level_1_01", 0, true), "Save_Mana", 20.0f},
      {"timed stage", load("timed", "level_1_01", 0, true), "Challenge_Level", 1.0f},
      {"survival mana", load("survival", "level_1_01", 0, true), "Save_Mana", 40.0f},
      {"survival stage", load("survival", "level_1_01", 0, true), "Challenge_Level", 1.0f},
      {"potion 3_01 keeps", load("potion", "level_3_01", 0, true), "SpecialTaskParam0", 9.0f},
      {"potion 3_02 takes", load("potion", "level_3_02", 0, true), "SpecialTaskParam0", 3.0f},
      {"potion 3_02 second", load("potion", "level_3_02", 0, true), "SpecialTaskParam1", 5.0f},
      {"battle 3_02 keeps", load("battle", "level_3_02", 0, true), "SpecialTaskParam0", 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelEnv env;
    c.act(env);
    EXPECT_FLOAT_EQ(env.level->GetProperty(c.property, 0), c.expected);
  }
}

// Loads a script and then a save into the same level object, to show that the second load takes
// its values from the save and inherits nothing from the first.
TEST(cLevelTest, ASavedLevelKeepsItsScaledRateAndManaAndForgetsTheLevelBefore) {
  LevelEnv env;
  env.WriteLevel("level_1_01", {"sp \"World\" \"meadow\"", "sp \"ManaAmount\" 40"});
  env.level->Load("level_1_01", false);
  // A grid kind set by hand stands for play state of the first level; the later load must bring
  // the cell back to -1.
  env.level->SetGridKind(1, 1, 2);
  env.WriteSave("level_1_01_level", "sp \"ManaTimeRate\" 2\r\nsp \"Save_Mana\" 7\r\nsp \"OriginalName\" \"level_1_01\"\r\n");
  // Difficulty 2 would double the rate to 4 on a fresh load. The saved rate is already scaled, so
  // scaling it again would make it grow with each save and load.
  env.profile->SetProperty("Difficulty", 2.0f, 0);
  env.level->Load("level_1_01_level", true);
  EXPECT_FLOAT_EQ(env.level->GetProperty("ManaTimeRate", 0), 2.0f);
  EXPECT_FLOAT_EQ(env.level->GetPlayerMana(), 7.0f);
  // The name comes from the save's OriginalName, not from the name of the file that was loaded.
  EXPECT_EQ(env.level->GetLevelName(), "level_1_01");
  EXPECT_EQ(env.level->GetGridKind(1, 1), -1);
  // The save does not mention World, so an empty string here proves that the first level's
  // "meadow" was dropped.
  EXPECT_EQ(std::string(env.level->GetStringProperty("World").CStr()), "");
  EXPECT_TRUE(env.level->IsFromSave());
  // A save that is missing leaves the level without a name rather than the one before.
  env.level->Load("missing", true);
  EXPECT_EQ(env.level->GetLevelName(), "");
}

// Unlike a missing save, which leaves the name empty, a missing script leaves the requested name
// in place. The queue is empty and the wait state idle, so an update has nothing left to run.
TEST(cLevelTest, AMissingScriptIsReportedAndLeavesTheLevelResetWithItsName) {
  LevelEnv env;
  env.level->Load("level_9_99", false);
  EXPECT_EQ(env.log.Count("File 'Scripts/Levels/level_9_99.zsc' not found."), 1);
  EXPECT_EQ(env.level->GetLevelName(), "level_9_99");
  EXPECT_EQ(env.level->GetWaitState(), cLevel::kWaitIdle);
  EXPECT_EQ(env.level->GetQueueLength(), 0);
}

TEST(cLevelTest, ResetClearsPlayStateAndTheHiddenItemsButKeepsTheLevelsOwnProperties) {
  LevelEnv env;
  // The script mixes what Reset must clear (the found item, the hint, the queued wait, the score)
  // with what it must keep (ManaAmount and Music).
  env.WriteLevel("a", {"sp \"ManaAmount\" 40", "sp \"Music\" \"duel\"", "sp \"PowerUpFound31\" 1", "addhint GUI_A",
                       "Script \"wait 3\"", "sp \"Challenge_Score\" 12"});
  env.level->Load("a", false);
  // Checked before the Reset as well, so that the zero afterwards is known to come from Reset and
  // not from a line that never took effect.
  EXPECT_FLOAT_EQ(env.level->GetProperty("PowerUpFound31", 0), 1.0f);
  env.level->Reset();
  EXPECT_FLOAT_EQ(env.level->GetProperty("PowerUpFound31", 0), 0.0f);
  EXPECT_FLOAT_EQ(env.level->GetProperty("Challenge_Score", 0), 0.0f);
  EXPECT_FLOAT_EQ(env.level->GetProperty("ManaAmount", 0), 40.0f);
  EXPECT_EQ(std::string(env.level->GetStringProperty("Music").CStr()), "duel");
  EXPECT_EQ(env.level->GetQueueLength(), 0);
  EXPECT_EQ(env.level->GetHintCount(), 0);
  EXPECT_TRUE(env.level->IsSetupRun());
  // Reset and Load write many properties by name; a "Cannot" message would mean that one of those
  // writes was refused.
  for (const scripttest::Line& line : env.log.Lines()) EXPECT_EQ(line.message.find("Cannot"), std::string::npos) << line.message;
}

// One token per frame: the wait state after the frame, "+" and the marks of the lines that ran
// in it. The first token is the synchronous pass.
struct QueueCase {
  const char* name;
  std::vector<std::string> queued;
  float dt;
  int frames;
  std::map<int, std::function<void(LevelEnv&)>> before;  // by frame, before its update
  const char* trace;
  // Handed to Start apart from the queued lines. The default lets a row leave it out.
  std::vector<std::string> immediate = {};
};

// Plays one case and returns its trace as a single string, so a failure shows the whole course of
// the wait states and not just the first frame that differs.
std::string RunQueue(LevelEnv& env, const QueueCase& c) {
  // Messages from building the environment must not be counted in the first token.
  env.log.Clear();
  env.Start(c.queued, c.immediate);
  auto token = [&] {
    std::string t = std::to_string(env.level->GetWaitState());
    // Cuts off the five characters of "mark_", so "echo mark_a" shows as "+a". A mark appears only
    // in the token of the frame that logged it.
    for (const std::string& mark : env.Marks()) t += "+" + mark.substr(5);
    return t;
  };
  std::string trace = token();
  for (int frame = 1; frame <= c.frames; ++frame) {
    // The event fires before the update of its frame, so its effect can already show in that
    // frame's token.
    auto event = c.before.find(frame);
    if (event != c.before.end()) event->second(env);
    env.level->Update(c.dt);
    trace += " " + token();
  }
  return trace;
}

// A frame that ends a wait does not run the next line; that happens one frame later. With "wait 2"
// at 0.25 s, frame 1 reads the wait, frames 2 to 9 count eight steps to 2 s and turn the state to
// 9, and frame 10 runs the talk mark.
TEST(cLevelTest, TheQueueRunsLineByLineAndStopsAtWaitsUntilTheirEvent) {
  auto mode = [](int m) { return [=](LevelEnv& env) { env.gui()->SetMode(m); }; };
  // EndInteractionWait clears the wait outside the update, so the next line runs in that same
  // frame ("9+a"); a wait ended by the level's end is found inside the update and costs one frame
  // more ("9 9+a"). The stage wait compares without rounding: 1.9 does not reach stage 2, 2.0
  // does. A line queued from within a line goes to the back, hence "+a+b".
  const std::vector<QueueCase> cases = {
      {"wait 2 then talk", {"waitforload", "wait 2", "echo mark_talk"}, 0.25f, 10, {}, "9 1 1 1 1 1 1 1 1 9 9+talk"},
      {"wait alone waits 1 s", {"wait", "echo mark_a"}, 0.25f, 5, {}, "1 1 1 1 9 9+a"},
      {"wait 0 ends at its first step", {"wait 0", "echo mark_a"}, 0.25f, 2, {}, "1 9 9+a"},
      {"a saved wait 0.00 too", {"wait 0.00", "echo mark_a"}, 0.25f, 2, {}, "1 9 9+a"},
      {"and a negative one", {"wait -1", "echo mark_a"}, 0.25f, 2, {}, "1 9 9+a"},
      {"waitforload stops the pass", {"echo mark_a", "waitforload", "echo mark_b"}, 0.01f, 1, {}, "9+a 9+b"},
      {"start stops the pass", {"start", "echo mark_b"}, 0.01f, 1, {}, "9 9+b"},
      {"interaction", {"waituntilinteraction", "echo mark_a"}, 0.01f, 3,
       {{3, [](LevelEnv& env) { env.level->EndInteractionWait(); }}}, "3 3 3 9+a"},
      {"interaction at the level's end", {"waituntilinteraction", "echo mark_a"}, 0.01f, 4, {{3, mode(9)}}, "3 3 3 9 9+a"},
      {"switch at the level's end", {"waituntilswitch", "echo mark_a"}, 0.01f, 3, {{2, mode(9)}}, "4 4 9 9+a"},
      {"match at the level's end", {"waituntilmatch", "echo mark_a"}, 0.01f, 3, {{2, mode(9)}}, "7 7 9 9+a"},
      {"win", {"waitforwin", "echo mark_a"}, 0.01f, 3, {{2, [](LevelEnv& env) { env.gui()->SetLevelWon(true); }}},
       "6 6 9 9+a"},
      {"stage 2", {"waitforlevel 2", "echo mark_a"}, 0.01f, 4,
       {{2, [](LevelEnv& env) { env.level->SetProperty("Challenge_Level", 1.9f, 0); }},
        {3, [](LevelEnv& env) { env.level->SetProperty("Challenge_Level", 2.0f, 0); }}},
       "8 8 8 9 9+a"},
      {"a timed wait at the level's end without bars", {"wait 5", "echo mark_a"}, 0.01f, 3, {{2, mode(9)}}, "1 1 9 9+a"},
      {"and with bars it goes on", {"wait 5", "echo mark_a"}, 0.01f, 3,
       {{2, [](LevelEnv& env) {
          // With the bars up, mode 9 no longer cuts a timed wait short. Both are set before the
          // same update, so the wait never sees the level's end without them.
          env.gui()->SetCinematicMode(true, true);
          env.gui()->SetMode(9);
        }}},
       "1 1 1 1"},
      {"money nobody counts ends at once", {"waituntilmoney 50", "echo mark_a"}, 0.01f, 2, {}, "2 9 9+a"},
      {"the gate: intro", {"waitforload", "echo mark_a"}, 0.01f, 2, {{1, mode(2)}}, "9 9 9"},
      {"the gate: end, idle", {"waitforload"}, 0.01f, 2, {{1, mode(9)}}, "9 9 9"},
      {"the gate: end, busy", {"waitforload", "echo mark_a"}, 0.01f, 1, {{1, mode(9)}}, "9 9+a"},
      {"the gate: behind the menu", {"menumode 1", "waitforload", "echo mark_a"}, 0.01f, 1, {{1, mode(2)}}, "9 9+a"},
      {"an unknown command is passed over", {"waitforload", "bogus 1", "echo mark_a"}, 0.01f, 1, {}, "9 9+a"},
      {"a line queued by a line runs that frame", {"waitforload", "Script 'echo mark_b'", "echo mark_a"}, 0.01f, 1, {},
       "9 9+a+b"},
  };
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.name);
    LevelEnv env;
    EXPECT_EQ(RunQueue(env, c), c.trace);
  }
}

TEST(cLevelTest, WaitsForMoneyLogTheMissingAmountOnceAndNothingIsLoggedForWaitsThatHold) {
  LevelEnv env;
  // Two money waits in a row show that the message is logged once for the level, not once per
  // wait. Each takes a frame to be read and a frame to end, so six updates are enough to reach the
  // win wait and hold there.
  env.Start({"waituntilmoney 5", "waituntilmoney 6", "waitforwin"});
  for (int i = 0; i < 6; ++i) env.level->Update(0.01f);
  EXPECT_EQ(env.level->GetWaitState(), cLevel::kWaitWin);
  EXPECT_EQ(env.log.Count("Property 'LevelMoney' not found: the wait for money ends."), 1);
  EXPECT_EQ(env.Warnings(), 0);
}

TEST(cLevelTest, ASkipBeforeStartBlacksOutPassesTheStoryOverAndFadesInAtStart) {
  LevelEnv env;
  // The skip has to deal with a timed wait already running, a mark, story commands, a second wait
  // and the start that ends it. "wait 5" and "wait 3" would take 8 s if played; the loop below
  // covers only 1.25 s.
  env.Start({"waitforload", "wait 5", "echo mark_a", "talk TASK_A", "fade ff000000 1", "wait 3", "storyglow 1",
             "start", "echo mark_b"});
  ciImagePanel* overlay = env.gui()->GetFadeOverlay();
  env.level->SkipStory();
  EXPECT_EQ(overlay->GetFadeTarget(), 0xFF000000u);
  EXPECT_FLOAT_EQ(overlay->GetFadeDuration(), 1.0f);
  // Progress starts at 0.01 rather than 0, since 0 means that no skip is running. Four steps of
  // 0.25 s then bring it to 1.01, past the one second fade.
  EXPECT_FLOAT_EQ(env.level->GetSkipProgress(), 0.01f);
  env.level->SkipStory();  // one skip at a time
  EXPECT_FLOAT_EQ(env.level->GetSkipProgress(), 0.01f);
  std::string trace;
  // Frames 1 to 3 hold in "wait 5", frame 4 ends it under the black screen, and frame 5 runs the
  // rest in one pass. Outside a skip "start" stops the pass; here mark_b still follows in the same
  // frame.
  for (int frame = 1; frame <= 5; ++frame) {
    env.level->Update(0.25f);
    trace += std::to_string(env.level->GetWaitState());
    for (const std::string& mark : env.Marks()) trace += "+" + mark.substr(5);
    trace += " ";
  }
  // At 1.01 s the screen is black: the timed wait ends, the next wait is passed over, start ends
  // the skip and the screen fades back in.
  EXPECT_EQ(trace, "1 1 1 9 9+a+b ");
  EXPECT_TRUE(env.level->IsStarted());
  EXPECT_FLOAT_EQ(env.level->GetSkipProgress(), 0.0f);
  EXPECT_EQ(overlay->GetFadeTarget(), 0u);
  EXPECT_FLOAT_EQ(overlay->GetFadeDuration(), 1.0f);
  // The talk and the glow were passed over.
  EXPECT_EQ(cGameInterfaceProbe(env.gui()).TalkTextId(), "");
  EXPECT_EQ(cGameInterfaceProbe(env.gui()).GlowTexture(1), "gui/main/maingui_transparent");
  EXPECT_EQ(env.level->GetTalkTextId(), "");
}

// Once the level has started there is no story left to pass over: progress stays 0 and the screen
// is not blacked out. Only what the story left on screen fades away.
TEST(cLevelTest, ASkipAfterStartOnlyFadesTheStoryImagesAndGlows) {
  LevelEnv env;
  env.Start({"start"});
  ciImagePanel* overlay = env.gui()->GetFadeOverlay();
  // Gives one glow a visible colour, so the fade has a known colour to start from.
  env.gui()->SetStoryGlow(9, 2, 0, 0, 64, 1, 0xFF0000FFu, 0, "default");
  env.level->SkipStory();
  EXPECT_FLOAT_EQ(env.level->GetSkipProgress(), 0.0f);
  EXPECT_FALSE(overlay->IsFading());
  EXPECT_EQ(env.gui()->GetStoryImage(0)->GetFadeTarget(), 0u);
  EXPECT_FLOAT_EQ(env.gui()->GetStoryImage(0)->GetFadeDuration(), 1.0f);
  EXPECT_FLOAT_EQ(env.gui()->GetStoryImage(7)->GetFadeDuration(), 0.5f);
  // Glows that were never set get the same half second fade to colour 0, so the skip does not
  // depend on which ones the story used.
  for (int32_t glow = 0; glow < cGameInterface::kStoryGlowCount; ++glow) {
    EXPECT_FLOAT_EQ(cGameInterfaceProbe(env.gui()).Glow(glow).fadeTime, 0.5f);
    EXPECT_EQ(cGameInterfaceProbe(env.gui()).Glow(glow).colour, 0u);
  }
  // The fade begins at the colour the glow had, so it does not jump when the skip starts.
  EXPECT_EQ(cGameInterfaceProbe(env.gui()).Glow(9).fromColour, 0xFF0000FFu);
}

TEST(cLevelTest, HintsRotateThroughTheirTexts) {
  struct Case {
    const char* name;
    float timerBefore;
    std::vector<std::string> hints;
    float dt;
    float timerAfter;
    // Null means that the text depends on the random draw and is worked out from the generator's
    // state below.
    const char* text;
    // Whether the update moved the random generator. A list of one hint must not draw, or it would
    // shift the later random results of the level.
    bool drew;
  };
  const std::vector<Case> cases = {
      {"adding shortens 12 to 5", 12.0f, {"GUI_A"}, 0.0f, 5.0f, "", false},
      {"adding keeps 3", 3.0f, {"GUI_A"}, 0.0f, 3.0f, "", false},
      {"an empty list empties the text", 0.0f, {}, 0.01f, -0.01f, "", false},
      {"one hint without a draw", 0.0f, {"GUI_A"}, 0.01f, 20.0f, "Push a row", false},
      {"two hints by the seed", 0.0f, {"GUI_A", "GUI_B"}, 0.01f, 20.0f, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelEnv env;
    env.Texts({{"GUI_A", "Push a row"}, {"GUI_B", "Chain a token"}});
    env.Start({"waitforload"});
    // Set before the hints are added, because adding one cuts a longer timer down to 5 s and
    // leaves a shorter one alone: 12 becomes 5, 3 stays 3.
    env.level->SetHintTimer(c.timerBefore);
    for (const std::string& hint : c.hints) env.level->Execute(cString("addhint ") + hint.c_str());
    // Taken after the hints are added, so only a draw made by the update counts as a change.
    const uint32_t before = env.level->GetRandomState();
    // Rows with a step of 0 skip the update and check the effect of adding alone. With an empty
    // list the timer just runs on, from 0 to -0.01, and is not set again.
    if (c.dt > 0.0f) env.level->Update(c.dt);
    EXPECT_NEAR(env.level->GetHintTimer(), c.timerAfter, 1e-5f);
    EXPECT_EQ(env.level->GetRandomState() != before, c.drew);
    if (c.text) {
      EXPECT_EQ(std::string(env.level->GetHintText().CStr()), c.text);
    } else {
      // A copy seeded with the state from before the update repeats the same draw, so the expected
      // text holds for whatever seed the environment uses.
      cRandom copy(before);
      const char* expected = copy.NextInt(2) == 0 ? "Push a row" : "Chain a token";
      EXPECT_EQ(std::string(env.level->GetHintText().CStr()), expected);
    }
  }
}

TEST(cLevelTest, TheSameHintAgainIsTriedASecondLaterAndRemovedHintsGo) {
  LevelEnv env;
  env.Texts({{"GUI_A", "Push a row"}});
  // The repeated hint and "null" are not added, which leaves one entry.
  env.Start({"waitforload"}, {"addhint GUI_A", "addhint GUI_A", "addhint null", "sethintfreq 4"});
  EXPECT_EQ(env.level->GetHintCount(), 1);
  env.level->SetHintTimer(0.0f);
  env.level->Update(0.01f);
  // The first showing sets the timer to the 4 s from sethintfreq instead of the default 20.
  EXPECT_FLOAT_EQ(env.level->GetHintTimer(), 4.0f);
  env.level->SetHintTimer(0.0f);
  env.level->Update(0.01f);
  // The only hint is the one already shown, so the level tries again after 1 s rather than waiting
  // the full 4.
  EXPECT_FLOAT_EQ(env.level->GetHintTimer(), 1.0f);
  env.level->Execute("removehint GUI_A");
  // Removing a hint that is not in the list, here from an empty one, must leave the count at 0.
  env.level->Execute("removehint GUI_Z");
  EXPECT_EQ(env.level->GetHintCount(), 0);
}

// DayTime gives the clock its starting value of 0.5. A challenge level counts 0.5, 0.75, 1.25; the
// battle level counts 0.5, 0.25 and then stops at 0, although the second step is longer than the
// time left.
TEST(cLevelTest, TheLevelClockRunsUpOnChallengeLevelsAndDownToZeroElsewhere) {
  for (const char* type : {"challenge", "battle"}) {
    SCOPED_TRACE(type);
    LevelEnv env;
    env.Start({"starttimer"}, {std::string("sp \"Type\" \"") + type + "\"", "sp \"DayTime\" 0.5"});
    // Holds before the first update, because the queued line already ran in the synchronous pass
    // of Start.
    EXPECT_TRUE(env.level->IsTimerStarted());
    env.level->Update(0.25f);
    EXPECT_FLOAT_EQ(env.level->GetLevelTimer(), std::string(type) == "challenge" ? 0.75f : 0.25f);
    env.level->Update(0.5f);
    EXPECT_FLOAT_EQ(env.level->GetLevelTimer(), std::string(type) == "challenge" ? 1.25f : 0.0f);
  }
}

// A level as the game ships one, in a world of its own: the light at once, a queued blend through
// a mid colour, tokens only from the queued generateboard on, and nothing missing on the way.
TEST(cLevelTest, AFixtureLevelLightsItsWorldAndFillsItsBoardWhenItsScriptSaysSo) {
  LevelEnv env;
  // The first number of setlight is the blend time: 0 applies the colour at once, 1 spreads the
  // change over a second. The first setlight stands before waitforload, so it is in place as soon
  // as Load returns; the second waits for the first update.
  env.WriteLevel("level_1_01", {"sp \"Type\" \"battle\"", "sp \"BoardTokenCount\" 3",
                                "Script \"setlight 0 ff204060 40404040 ffffffff 0.8 60 0 30 10 600\"",
                                "Script \"waitforload\"", "Script \"setlight 1 ff6080a0 40404040 ffffffff 0.8 60 0 30 10 600\"",
                                "Script \"echo mark_before\"", "Script \"wait 0.5\"", "Script \"tokenchance 0 1\"",
                                "Script \"tokenchance 1 1\"", "Script \"tokenchance 2 1\"", "Script \"generateboard\"",
                                "Script \"echo mark_after\"", "Script \"start\""});
  env.level->Load("level_1_01", false);
  env.level->BuildBoard();
  EXPECT_EQ(env.world->GetFogColor(), 0xFF204060u);
  // BuildBoard makes the cells but no tokens; those come only with the queued generateboard.
  EXPECT_EQ(env.level->GetCell(0, 0)->GetToken(), nullptr);
  std::vector<ARGB> fog;
  std::vector<std::string> marks;
  // 120 frames of 0.01 s are 1.2 s, enough for the 0.5 s wait and for the blend of one second to
  // finish.
  for (int frame = 0; frame < 120; ++frame) {
    env.level->Update(0.01f);
    fog.push_back(env.world->GetFogColor());
    // The log is kept whole for the check at the end.
    std::vector<std::string> all;
    for (const std::string& message : env.log.Messages()) {
      if (message.rfind("mark_", 0) == 0) all.push_back(message);
    }
    // The list of marks is rebuilt from the whole log each frame, so only entries beyond those
    // already seen are new. This checks the board in the very frame a mark appears: empty at
    // mark_before, filled at mark_after.
    for (size_t i = marks.size(); i < all.size(); ++i) {
      marks.push_back(all[i]);
      EXPECT_EQ(env.level->GetCell(0, 0)->GetToken() != nullptr, all[i] == "mark_after") << all[i];
    }
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"mark_before", "mark_after"}));
  // The halfway colour must turn up exactly in some frame, which shows that the fog blends from
  // the old light to the new instead of jumping.
  EXPECT_NE(std::find(fog.begin(), fog.end(), LerpColor(0xFF6080A0u, 0xFF204060u, 0.5f)), fog.end());
  EXPECT_EQ(fog.back(), 0xFF6080A0u);
  // The last corner of the board of 3 by 3, so the fill reached beyond the first cell.
  EXPECT_NE(env.level->GetCell(2, 2)->GetToken(), nullptr);
  EXPECT_TRUE(env.level->IsStarted());
  for (const scripttest::Line& line : env.log.Lines()) {
    EXPECT_EQ(line.message.find("Cannot"), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("not found"), std::string::npos) << line.message;
  }
}

TEST(cLevelTest, TheInterfaceModesMoveOnByTheirTimes) {
  LevelEnv env;
  cGameInterface* gui = env.gui();
  gui->SetMode(cGameInterface::kModeLevelStart);
  std::string trace;
  // Each pair of steps brackets a change: mode 1 still holds at 1.9 s and is left by 2.1 s, mode 2
  // still holds 0.9 s later and gives way to 5 after another 0.2 s.
  for (float t : {1.9f, 0.2f, 0.9f, 0.2f}) {
    gui->Update(t, t);
    trace += std::to_string(gui->GetMode());
  }
  gui->SetMode(cGameInterface::kModeLevelEnd);
  // The end mode still holds at 6.4 s and has moved on to 8 by 6.6 s.
  for (float t : {6.4f, 0.2f}) {
    gui->Update(t, t);
    trace += std::to_string(gui->GetMode());
  }
  EXPECT_EQ(trace, "122598");
}

}  // namespace
