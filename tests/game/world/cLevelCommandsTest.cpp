// The level's story, camera, interface, light, weather, board and effect commands, line by line
// in a world with a camera, way points, an animated prop, a lamp with its "ExtraLight", an actor
// and a board; and the light blend into the world.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "core/cCommand.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceAnimated.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceTextHolder.h"
#include "game/shell/cMenuInterface.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "scene/cSprite.h"
#include "tests/game/shell/HudTestSupport.h"
#include "tests/game/world/LevelTestSupport.h"

namespace {

// World for one command line: the constructor spawns the bodies the lines name, a case changes the
// level, and the checks read the result through these pointers. The world holds the bodies, so the
// pointers are borrowed; the menu alone belongs to this fixture.
class CommandEnv : public leveltest::LevelEnv {
 public:
  // Width 0 keeps the display settings in force. Another width is set before this constructor
  // spawns its bodies, though after the LevelEnv base has been built.
  explicit CommandEnv(int32_t configuredWidth = 0) {
    if (configuredWidth != 0) {
      cDisplaySettings settings;
      settings.configuredWidth = configuredWidth;
      SetDisplaySettings(settings);
    }
    // The static casts in this constructor are unchecked: they hold as long as "CAMERA", "LIGHT"
    // and "ACTOR" spawn exactly these types.
    camera = static_cast<ceCamera*>(world->SpawnEntity("Camera", "CAMERA"));
    world->SetCamera(camera);
    wp1 = world->SpawnEntity("wp1", "WAYPOINT");
    // Three different non-zero coordinates, so a position copied from wp1 can't be mistaken for
    // the origin or for one with swapped axes.
    wp1->SetPositionXYZ(10.0f, 20.0f, 30.0f);
    wp2 = world->SpawnEntity("wp2", "WAYPOINT");
    wp2->SetPositionXYZ(-5.0f, 0.0f, 0.0f);
    item = AddProp();
    lamp = world->SpawnEntity("lamp", "STATIC");
    // Differs from the prop's (1, 2, 3), so the position of a spawned effect tells which of the
    // two bodies it was placed at.
    lamp->SetPositionXYZ(4.0f, 5.0f, 6.0f);
    extraLight = static_cast<ceLight*>(world->SpawnEntity("ExtraLight", "LIGHT"));
    // The "extralight lamp ..." line names the lamp and not the light; its check on extraLight
    // passes because the light hangs on the lamp under this name.
    extraLight->AttachTo(lamp, "ExtraLight");
    hero = static_cast<ceActor*>(world->SpawnEntity("hero", "ACTOR"));
    // Ready, as after its class script.
    cCommand named;
    named.Set(false, "ACTOR", ceActor::kCmdSetClassName, "SetClassName quillaven");
    hero->ExecuteCommand(&named);
    world->Transform(cMatrix4(), false);
    menu = std::make_unique<cMenuInterface>();
    // The game gets a plain pointer while the unique_ptr keeps ownership, which is why the
    // destructor has to take it back.
    game->SetMenu(menu.get());
    // The script holds nothing but the wait, so a case begins with the level not started and the
    // cinema bars untouched. Clearing the log afterwards keeps set-up messages out of a case's
    // counts.
    Start({"waitforload"});
    log.Clear();
  }
  // The body runs before the members and the LevelEnv base are destroyed: the game is still there
  // to let go of the menu, and the menu is still alive when it does. Default display settings go
  // back in so that a width such as 800 doesn't reach the next fixture.
  ~CommandEnv() {
    game->SetMenu(nullptr);
    SetDisplaySettings(cDisplaySettings{});
  }

  // The collectible of that name the line spawned.
  ceCollectible* Effect(const char* name) const { return dynamic_cast<ceCollectible*>(world->FindBody(name)); }
  // Looks at the world's direct children in child order, and the text test compares the result
  // index by index. The pointers stay the world's; the list is a snapshot and doesn't follow later
  // spawns.
  std::vector<ceTextHolder*> Holders() const {
    std::vector<ceTextHolder*> out;
    for (int32_t i = 0; i < world->GetChildCount(); ++i) {
      if (auto* t = dynamic_cast<ceTextHolder*>(world->GetChildAt(i))) out.push_back(t);
    }
    return out;
  }
  // The probe is a temporary that dies at the end of the calling expression. Callers keep
  // references from Flow() and Glow() longer than that, so those must refer to the interface's own
  // data and not to the probe.
  cGameInterfaceProbe Hud() const { return cGameInterfaceProbe(gui()); }
  // The cinematic flag and the top bar: still where the interface put it (at once, or not yet
  // asked), or on its way.
  void ExpectCinema(bool on, bool moving, float y) const {
    // y counts only for a bar at rest; with moving true the argument is ignored, and the callers
    // pass 0. At rest, -144 goes with bars nobody asked for and -8 with bars closed at once.
    EXPECT_EQ(gui()->IsCinematic(), on);
    cInterfaceObject* bar = Hud().Widget("cinemaBarTop");
    EXPECT_EQ(bar->IsMoving(), moving);
    if (!moving) {
      EXPECT_FLOAT_EQ(bar->GetY(), y);
    }
  }

  ceCamera* camera = nullptr;
  cBody* wp1 = nullptr;
  cBody* wp2 = nullptr;
  // The prop the command lines call "item00", standing at (1, 2, 3); its animated object has a
  // node "lower".
  ceAnimated* item = nullptr;
  cBody* lamp = nullptr;
  ceLight* extraLight = nullptr;
  ceActor* hero = nullptr;
  // Destroyed before the base's members, after the destructor body has detached it from the game.
  std::unique_ptr<cMenuInterface> menu;
};

// One table row. On a fresh fixture, before sets the state, the line is executed, then check reads
// the outcome. The same line may stand in several rows with another before, as "start" does with
// and without menu mode.
struct Case {
  const char* line;
  std::function<void(CommandEnv&)> before;  // the fixture's state for the line
  std::function<void(CommandEnv&)> check;
};

// Fills the before slot of rows that need no set-up: calling an empty std::function would throw
// std::bad_function_call.
void Nothing(CommandEnv&) {}
// Puts the level in the middle of a skip. Other tests use 0.5 to the same effect; "movie 0" and
// "start" bring the value back to 0.
void Skipping(CommandEnv& env) { env.level->SetSkipProgress(1.2f); }

// Rows that share a line show what a skip changes: a 5 s pan takes 1 s, while fades, talks and
// briefings don't begin at all. Unknown names and indices leave things as they were: a pan to
// "nowhere" gets no move time, "actor pos" leaves the prop alone because it is no actor, and story
// images -1 and 8 have no check beyond the line returning.
TEST(cLevelCommandsTest, StoryCameraAndInterfaceCommands) {
  const std::vector<Case> cases = {
      {"movie 1", Nothing,
       [](CommandEnv& env) {
         env.ExpectCinema(true, true, 0);
         EXPECT_FALSE(env.level->IsStarted());
       }},
      {"movie 0", Skipping,
       [](CommandEnv& env) {
         env.ExpectCinema(false, true, 0);
         EXPECT_FLOAT_EQ(env.level->GetSkipProgress(), 0.0f);
       }},
      {"movie 1", [](CommandEnv& env) { env.game->SetWorld(nullptr); },
       [](CommandEnv& env) {
         // The world goes back before the checks and the teardown need it. Without a world "movie
         // 1" has done nothing: the flag is off and the bar still rests at -144.
         env.game->SetWorld(env.world);
         EXPECT_FALSE(env.level->IsStarted());
         env.ExpectCinema(false, false, -144);
       }},
      {"start", Skipping,
       [](CommandEnv& env) {
         env.ExpectCinema(false, true, 0);
         EXPECT_TRUE(env.level->IsStarted());
         EXPECT_FLOAT_EQ(env.level->GetSkipProgress(), 0.0f);
         // Mode 2 is what "start" gives normally; the next row runs "menumode 1" first and gets
         // mode 0 from the same command.
         EXPECT_EQ(env.world->GetBoardCameraMode(), 2);
         EXPECT_EQ(env.gui()->GetFadeOverlay()->GetFadeTarget(), 0u);
       }},
      {"start", [](CommandEnv& env) { env.level->Execute("menumode 1"); },
       [](CommandEnv& env) {
         EXPECT_TRUE(env.level->IsStarted());
         EXPECT_EQ(env.world->GetBoardCameraMode(), 0);
       }},
      {"fade ff102030 2", Nothing,
       [](CommandEnv& env) {
         // The colour argument is hexadecimal without a prefix: "ff102030" arrives as 0xFF102030.
         EXPECT_EQ(env.gui()->GetFadeOverlay()->GetFadeTarget(), 0xFF102030u);
         EXPECT_FLOAT_EQ(env.gui()->GetFadeOverlay()->GetFadeDuration(), 2.0f);
       }},
      {"fade ff102030 2", Skipping, [](CommandEnv& env) { EXPECT_FALSE(env.gui()->GetFadeOverlay()->IsFading()); }},
      {"cam jump wp1 1", Nothing,
       [](CommandEnv& env) {
         // The last argument 1 moves the camera itself along with the wanted position; the next
         // row passes 0 and the camera stays at (7, 7, 7) with only the wanted position changed.
         EXPECT_EQ(env.camera->GetWantedPosition(), cVector3(10, 20, 30));
         EXPECT_EQ(env.camera->GetPosition(), cVector3(10, 20, 30));
       }},
      {"cam jump wp1 0", [](CommandEnv& env) { env.camera->SetPositionXYZ(7, 7, 7); },
       [](CommandEnv& env) {
         EXPECT_EQ(env.camera->GetWantedPosition(), cVector3(10, 20, 30));
         EXPECT_EQ(env.camera->GetPosition(), cVector3(7, 7, 7));
       }},
      {"cam pan wp1 5", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.camera->GetPositionMoveTime(), 5.0f); }},
      {"cam pan wp1 5", Skipping, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.camera->GetPositionMoveTime(), 1.0f); }},
      {"cam pan nowhere 5", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.camera->GetPositionMoveTime(), 0.0f); }},
      {"camt jump wp2 1", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.camera->GetTarget(), cVector3(-5, 0, 0)); }},
      {"camt pan wp2 3", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.camera->GetTargetMoveTime(), 3.0f); }},
      {"actor pos hero wp1", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.hero->GetPosition(), cVector3(10, 20, 30)); }},
      {"actor pos hero nowhere", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.hero->GetPosition(), cVector3()); }},
      {"actor pos item00 wp1", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.item->GetPosition(), cVector3(1, 2, 3)); }},
      {"actor dir hero wp2", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.hero->GetFaceTarget(), env.wp2); }},
      {"actor anim hero win", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.hero->GetAction(), ceActor::kWin); }},
      {"actor anim hero pu_over", Nothing,
       [](CommandEnv& env) { EXPECT_EQ(env.hero->GetAction(), ceActor::kPowerUpOver); }},
      {"actor destroy hero", Nothing, [](CommandEnv& env) { EXPECT_TRUE(env.hero->IsRemoved()); }},
      {"actor flyto hero wp1", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.hero->GetPosition(), cVector3()); }},
      {"talk TASK_ARROWS", Nothing,
       [](CommandEnv& env) {
         EXPECT_EQ(env.Hud().TalkTextId(), "TASK_ARROWS");
         EXPECT_FLOAT_EQ(env.Hud().TalkTimer(), 5.5f);
         EXPECT_EQ(env.level->GetTalkTextId(), "TASK_ARROWS");
       }},
      {"talk GUI_HELLO", Skipping,
       [](CommandEnv& env) {
         // A talk during a skip is neither shown by the interface nor remembered by the level.
         EXPECT_EQ(env.Hud().TalkTextId(), "");
         EXPECT_FLOAT_EQ(env.Hud().TalkTimer(), 0.0f);
         EXPECT_EQ(env.level->GetTalkTextId(), "");
       }},
      {"storyload 3 gui/story/one", Nothing,
       [](CommandEnv& env) { EXPECT_EQ(env.gui()->GetStoryImage(3)->GetImageName(), "gui/story/one"); }},
      {"storyload -1 gui/story/one", Nothing, [](CommandEnv&) {}},
      {"storyload 8 gui/story/one", Nothing, [](CommandEnv&) {}},
      {"storyunloadall", [](CommandEnv& env) {
         // Fills all eight images, 0 to 7, so that the check can tell a kept image from an emptied
         // one.
         for (int i = 0; i < 8; ++i) env.gui()->GetStoryImage(i)->SetImage("gui/story/one");
       },
       [](CommandEnv& env) {
         // Image 0 survives the unload; image 7 gets the transparent picture instead of its own.
         EXPECT_EQ(env.gui()->GetStoryImage(0)->GetImageName(), "gui/story/one");
         EXPECT_EQ(env.gui()->GetStoryImage(7)->GetImageName(), "gui/main/maingui_transparent");
       }},
      {"storyfade 2 ffffffff 1.5", Nothing,
       [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.gui()->GetStoryImage(2)->GetFadeDuration(), 1.5f); }},
      {"storyfade 2 ffffffff 1.5", Skipping,
       [](CommandEnv& env) { EXPECT_FALSE(env.gui()->GetStoryImage(2)->IsFading()); }},
      {"storymove 1 100 50 0 1", Nothing,
       [](CommandEnv& env) {
         ciImagePanel* image = env.gui()->GetStoryImage(1);
         // The arguments are added to the image's base position. x: -106.5 + 595.3125 + 100 =
         // 588.8125. y: 214.453125 + 50 = 264.453125.
         EXPECT_FLOAT_EQ(image->GetX(), (1920.0f - 2133.0f) * 0.5f + 595.3125f + 100.0f);
         EXPECT_FLOAT_EQ(image->GetY(), 264.453125f);
       }},
      {"storyresize 1 300 200 0 1", Nothing,
       [](CommandEnv& env) {
         EXPECT_FLOAT_EQ(env.gui()->GetStoryImage(1)->GetWidth(), 300.0f);
         EXPECT_FLOAT_EQ(env.gui()->GetStoryImage(1)->GetHeight(), 200.0f);
       }},
      {"storypflow 2 glitter 15 10 20 ff00ff00 3", Nothing,
       [](CommandEnv& env) {
         cpeSimplePointEmitter& flow = env.Hud().Flow(2);
         // The assertion leaves just this lambda, and does so before GetSystem(0) is asked of an
         // empty flow.
         ASSERT_EQ(flow.GetSystemCount(), 1);
         EXPECT_EQ(flow.GetSystem(0), env.Hud().StarsFlow());
         EXPECT_GT(flow.GetRate(), 0.0f);
         EXPECT_EQ(flow.GetStartColour(), 0xFF00FF00u);
         EXPECT_EQ(env.Hud().FlowOffset(2), cVector3(10, 20, 0));
         EXPECT_EQ(env.Hud().FlowImage(2), 3);
       }},
      {"storyglow 4 1 10 20 64 2 ff0000ff 0.5 halo", Nothing,
       [](CommandEnv& env) {
         const cGameInterface::StoryGlow& glow = env.Hud().Glow(4);
         // Read from "4 1 10 20 64 2 ff0000ff 0.5 halo": glow 4, kind 1, size 64, speed 2, the
         // colour and a fade time of 0.5. The offsets and the texture aren't compared here.
         EXPECT_EQ(glow.kind, 1);
         EXPECT_EQ(glow.colour, 0xFF0000FFu);
         EXPECT_FLOAT_EQ(glow.size, 64.0f);
         EXPECT_FLOAT_EQ(glow.speed, 2.0f);
         EXPECT_FLOAT_EQ(glow.fadeTime, 0.5f);
         EXPECT_TRUE(glow.sprite->IsVisible());
       }},
      {"storyglow 4", Skipping, [](CommandEnv& env) { EXPECT_EQ(env.Hud().GlowTexture(4), "gui/main/maingui_transparent"); }},
      {"storyend", [](CommandEnv& env) { env.menu->SetBackdrop(1.0f, 0.0f); },
       [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.menu->GetBackdropRate(), -0.5f); }},
      {"showbriefing 1 PART_02", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.menu->GetBriefingTimer(1), 3.0f); }},
      {"showbriefing 1 PART_02", Skipping,
       [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.menu->GetBriefingTimer(1), 0.0f); }},
      {"showprogress", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.Hud().CrystalFlashTimer(), 5.0f); }},
      {"setpowerups 2 -1 9", Nothing,
       [](CommandEnv& env) {
         EXPECT_EQ(env.gui()->GetPowerUpSlot(0), 2);
         // The -1 in the line is kept as it is, and the 9 for the third slot ends as -1 too
         // instead of being stored or clamped.
         EXPECT_EQ(env.gui()->GetPowerUpSlot(1), -1);
         EXPECT_EQ(env.gui()->GetPowerUpSlot(2), -1);
       }},
      {"changemusic battle_02 3", Nothing,
       [](CommandEnv& env) { EXPECT_EQ(std::string(env.level->GetStringProperty("Music").CStr()), "battle_02"); }},
  };
  // A new fixture for each row keeps a fade, a skip or a moved camera of one row from deciding the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandEnv env;
    c.before(env);
    // No Update follows, so the checks see the state straight after the command: a pan shows as
    // its move time and a fade as its target, not as an arrival.
    env.level->Execute(c.line);
    c.check(env);
  }
}

// Order matters here: a talk before the task must leave the arrows alone, then the task's talk and
// one more must leave all six fading to grey.
TEST(cLevelCommandsTest, TheTalkAfterTheArrowTaskGreysEveryPushArrow) {
  CommandEnv env;
  // The count has to be set before BuildBoard, which lays out a square with that many fields a
  // side.
  env.level->SetProperty("BoardTokenCount", 3.0f, 0);
  env.level->BuildBoard();
  env.level->Execute("talk GUI_A");
  ASSERT_NE(env.level->GetArrow(0), nullptr);
  // Shows that an ordinary talk doesn't grey an arrow; without it the loop below could pass on
  // arrows that were grey from the start.
  EXPECT_NE(env.level->GetArrow(0)->GetSprite()->GetFadeTarget(), 0x80C0C0C0u);
  env.level->Execute("talk TASK_ARROWS");
  env.level->Execute("talk GUI_B");
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(env.level->GetArrow(i)->GetSprite()->GetFadeTarget(), 0x80C0C0C0u);
    EXPECT_FLOAT_EQ(env.level->GetArrow(i)->GetSprite()->GetFadeTime(), 0.5f);
  }
}

// The script stops at "waitforload", so the state after Start comes from the first "movie 1"
// alone: bars closed at -8 and not moving.
TEST(cLevelCommandsTest, MovieOneDuringTheBoardsBuildClosesTheBarsAtOnce) {
  CommandEnv env;
  env.Start({"movie 1", "waitforload", "movie 1", "movie 0"});
  env.ExpectCinema(true, false, -8);
  // One short update carries the script past the wait. The second "movie 1" finds the bars closed
  // already, and "movie 0" then sends them on their way.
  env.level->Update(0.01f);
  env.ExpectCinema(false, true, 0);
}

TEST(cLevelCommandsTest, FloatingTexts) {
  // The four lists run in parallel, one entry for each expected holder. Only the length of texts
  // is asserted, so a new row must give the other three the same length.
  struct TextCase {
    const char* line;
    std::vector<std::string> texts;
    // Kinds 0 and 1 give effects 4 and 5, kind 2 gives one holder of each, kind 3 gives effect 1
    // and kind 4 effect 2. Kind 5 makes no holder.
    std::vector<int> effects;
    // Kind 0 with 10 and 20: 160 + 10 = 170, 600 + 20 = 620. Kind 2 puts its pair 28 across and 32
    // down to either side of the base: (132, 568) and (188, 632). Kind 3 goes by story image 1
    // instead: x is -106.5 + 595.3125 + 10 - 800 + 352 = 50.8125, y is 214.453125 + 20 + 352 =
    // 586.453125.
    std::vector<cVector3> at;
    // Horizontal speed: effect 4 drifts by 8, effect 5 by -8, so the two lines of kind 2 part; the
    // other effects stand still.
    std::vector<float> drift;
  };
  // vw = 1920: the base position is (160 + a3, a4 + 600).
  const std::vector<TextCase> cases = {
      {"guitext 0 GUI_ONE 64 10 20", {"One line"}, {4}, {{170, 620, 0}}, {8}},
      {"guitext 1 GUI_ONE", {"One line"}, {5}, {{160, 600, 0}}, {-8}},
      {"guitext 2 GUI_TWO 64 0 0 ffffffff ffffffff 5", {"Upper", "Lower"}, {4, 5}, {{132, 568, 0}, {188, 632, 0}}, {8, -8}},
      {"guitext 2 GUI_ONE 64 0 0 ffffffff ffffffff 5", {"", "One line"}, {4, 5}, {{132, 568, 0}, {188, 632, 0}}, {8, -8}},
      {"guitext 3 GUI_ONE 64 10 20 ffffffff ffffffff 5 0 1",
       {"One line"},
       {1},
       {{(1920.0f - 2133.0f) * 0.5f + 595.3125f + 10 - 800 + 352, 586.453125f, 0}},
       {0}},
      {"guitext 4 GUI_ONE", {"One line"}, {2}, {{160, 600, 0}}, {0}},
      {"guitext 5 GUI_ONE", {}, {}, {}, {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.line);
    CommandEnv env;
    // The line break splits GUI_TWO over the two holders of kind 2. GUI_ONE has none, so there the
    // upper holder is empty and the whole text goes to the lower one.
    env.Texts({{"GUI_ONE", "One line"}, {"GUI_TWO", "Upper\nLower"}});
    env.level->Execute(c.line);
    std::vector<ceTextHolder*> texts = env.Holders();
    // Stops here on a wrong count, since the loop below indexes the expected lists by the holders
    // found.
    ASSERT_EQ(texts.size(), c.texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      // The holders are named "Text", "Text1": the table's name order is their spawn order.
      EXPECT_EQ(std::string(texts[i]->GetText()->GetText().CStr()), c.texts[i]);
      EXPECT_EQ(texts[i]->GetEffect(), c.effects[i]);
      EXPECT_EQ(texts[i]->GetTextPosition(), c.at[i]);
      EXPECT_EQ(texts[i]->GetVelocity(), cVector3(c.drift[i], 0, 0));
    }
  }
  CommandEnv env;
  // The same command as the first row in short form, but during a skip: no holder may appear, not
  // even an empty one.
  env.level->SetSkipProgress(0.5f);
  env.level->Execute("guitext 0 GUI_ONE");
  EXPECT_TRUE(env.Holders().empty());
}

// A 4 by 4 board of fields without tokens: "chain 1 1" on it finds nothing to chain. Rows that
// need fields start from this; rows that only set the count test the commands before the fields
// exist.
void Board(CommandEnv& env) {
  env.level->SetProperty("BoardTokenCount", 4.0f, 0);
  env.level->BuildBoard();
}

// The rows cover the limits as well. Kind 7 and kind 9 are refused and not clamped to 6, row 4 on
// a 4-wide board doesn't land in row 3, and seven crystal layers become three. Commands that need
// fields log one message when there are none.
TEST(cLevelCommandsTest, BoardAndEffectCommands) {
  // A pointer to the function, for rows that need nothing else. Lambdas that add steps call Board
  // directly, as they capture nothing.
  const auto board = Board;
  const std::vector<Case> cases = {
      {"tokenchance 3 55", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.level->GetTokenChance(3), 55.0f); }},
      {"tokenchance 7 55", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.level->GetTokenChance(6), 0.0f); }},
      {"initparams 70", [](CommandEnv& env) { env.level->SetProperty("BoardTokenCount", 4.0f, 0); env.level->SetGridKind(1, 1, 2); },
       [](CommandEnv& env) {
         EXPECT_FLOAT_EQ(env.level->GetFillPercent(), 70.0f);
         // The preset kind 2 at (1, 1) is gone: "initparams" empties the grid as well as setting
         // the fill percentage, and -1 marks a place with no preset.
         EXPECT_EQ(env.level->GetGridKind(1, 1), -1);
       }},
      {"addtoken 2 3 5", [](CommandEnv& env) { env.level->SetProperty("BoardTokenCount", 4.0f, 0); },
       [](CommandEnv& env) { EXPECT_EQ(env.level->GetGridKind(2, 3), 5); }},
      {"addtoken 2 3 9", [](CommandEnv& env) { env.level->SetProperty("BoardTokenCount", 4.0f, 0); },
       [](CommandEnv& env) { EXPECT_EQ(env.level->GetGridKind(2, 3), -1); }},
      {"addtoken 4 0 1", [](CommandEnv& env) { env.level->SetProperty("BoardTokenCount", 4.0f, 0); },
       [](CommandEnv& env) { EXPECT_EQ(env.level->GetGridKind(3, 0), -1); }},
      {"addcrystal 1 2 2", board, [](CommandEnv& env) { EXPECT_EQ(env.level->GetCell(1, 2)->GetLayerCount(), 2); }},
      {"addcrystal 1 2 7", board, [](CommandEnv& env) { EXPECT_EQ(env.level->GetCell(1, 2)->GetLayerCount(), 3); }},
      {"addcrystal 1 2 2", [](CommandEnv& env) { env.level->SetProperty("BoardTokenCount", 4.0f, 0); },
       [](CommandEnv& env) { EXPECT_EQ(env.log.Count("addcrystal: the board has no fields yet."), 1); }},
      {"generateboard", [](CommandEnv& env) { env.level->SetProperty("BoardTokenCount", 4.0f, 0); },
       [](CommandEnv& env) { EXPECT_EQ(env.log.Count("generateboard: the board has no fields yet."), 1); }},
      // The script's token stays; the draws fill the rest from kinds 0-5 only.
      {"generateboard",
       [](CommandEnv& env) {
         Board(env);
         // Kinds 0 to 5 get equal chances and kind 6 keeps 0, so a token of kind 6 can only be the
         // one "addtoken" places.
         for (int k = 0; k < 6; ++k) env.level->Execute(cString("tokenchance ") + cString::FromInt(k) + " 1");
         env.level->Execute("addtoken 0 1 6");
       },
       [](CommandEnv& env) {
         EXPECT_EQ(env.world->GetBoardCameraMode(), 2);
         for (int r = 0; r < 4; ++r) {
           for (int c = 0; c < 4; ++c) {
             const ceToken* token = env.level->GetCell(r, c)->GetToken();
             ASSERT_NE(token, nullptr) << r << "," << c;
             // Compares two truths, so it fails both when the script's token is missing from (0,
             // 1) and when a kind 6 turns up elsewhere.
             EXPECT_EQ(token->GetKindIndex() == 6, r == 0 && c == 1) << r << "," << c;
           }
         }
       }},
      {"chain 1 1",
       [](CommandEnv& env) {
         // Chaining needs a token in the field, so the chances come first and "generateboard" then
         // fills the board from them. The next row leaves the fields bare, and ChainToken returns
         // false.
         Board(env);
         env.level->Execute("tokenchance 0 1");
         env.level->Execute("tokenchance 1 1");
         env.level->Execute("generateboard");
       },
       [](CommandEnv& env) { EXPECT_TRUE(env.level->GetCell(1, 1)->GetToken()->IsChained()); }},
      {"chain 1 1", board, [](CommandEnv& env) { EXPECT_FALSE(env.level->ChainToken(1, 1)); }},
      {"playanim item00", Nothing, [](CommandEnv& env) {
         EXPECT_EQ(env.item->GetAnimatedObject()->GetCurrentAnimation(), 0);
       }},
      {"playloopanim item00", Nothing,
       [](CommandEnv& env) {
         // "playanim" picks animation 0, the looping command picks 1 and also counts the prop
         // among the level's loops. A way point has nothing to animate and isn't counted.
         EXPECT_EQ(env.item->GetAnimatedObject()->GetCurrentAnimation(), 1);
         EXPECT_EQ(env.level->GetLoopingAnimationCount(), 1);
       }},
      {"playloopanim wp1", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.level->GetLoopingAnimationCount(), 0); }},
      {"endanim item00", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.level->GetEndedAnimationCount(), 1); }},
      {"endanim nowhere", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.level->GetEndedAnimationCount(), 0); }},
      {"fadeitem item00 2 ff804020", Nothing,
       [](CommandEnv& env) {
         ASSERT_EQ(env.level->GetEffectLineCount(), 1);
         // The line is kept with its time of 2 changed to 0, while the mist, fire and extralight
         // lines further down are kept word for word.
         EXPECT_EQ(env.level->GetEffectLine(0), "fadeitem item00 0 ff804020");
       }},
      {"fadeitem wp1 2 ff804020", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.level->GetEffectLineCount(), 0); }},
      {"explosion item00 3 50", Nothing,
       [](CommandEnv& env) {
         ceCollectible* e = env.Effect("explosion");
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->GetClassID(), ceCollectible::kExplosion);
         EXPECT_EQ(e->GetSubIndex(), 3);
         EXPECT_FLOAT_EQ(e->GetParam(), 50.0f);
         EXPECT_EQ(e->GetPosition(), cVector3(1, 2, 3));
       }},
      {"glow lamp 2 7 ff00ff00", Nothing,
       [](CommandEnv& env) {
         ceCollectible* e = env.Effect("glow");
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->GetClassID(), ceCollectible::kGlow);
         EXPECT_EQ(e->GetSubIndex(), 2);
         EXPECT_FLOAT_EQ(e->GetParam(), 7.0f);
         EXPECT_EQ(e->GetPosition(), cVector3(4, 5, 6));
       }},
      {"beam lamp item00 1 4 ff0000ff", Nothing,
       [](CommandEnv& env) {
         ceCollectible* e = env.Effect("beam");
         ASSERT_NE(e, nullptr);
         // A beam needs both ends: the next row names an unknown target and no effect is spawned.
         EXPECT_EQ(e->GetTarget(), env.item);
         EXPECT_EQ(e->GetSubIndex(), 1);
       }},
      {"beam lamp nowhere 1 4 ff0000ff", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.Effect("beam"), nullptr); }},
      {"blast lamp wp1 2 1.5 ffff0000", Nothing,
       [](CommandEnv& env) {
         ceCollectible* e = env.Effect("blast");
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->GetClassID(), ceCollectible::kProjectile);
         // The 2 in the line becomes sub-index 12, unlike explosion, glow and beam, which keep
         // their number.
         EXPECT_EQ(e->GetSubIndex(), 12);
         EXPECT_FLOAT_EQ(e->GetMaxFlyTime(), 1.5f);
         EXPECT_EQ(e->GetState(), ceCollectible::kStraight);
       }},
      {"lighteffect item00 1 5 ffffffff lower", Nothing,
       [](CommandEnv& env) {
         ceCollectible* e = env.Effect("lighteffect");
         ASSERT_NE(e, nullptr);
         // The optional last word picks a node of the prop's animated object, and the effect
         // refers to that node.
         EXPECT_EQ(e->GetReference(), env.item->GetAnimatedObject()->FindNode("lower"));
       }},
      {"smoke item00 2 9", Nothing, [](CommandEnv& env) { EXPECT_EQ(env.Effect("smoke")->GetClassID(), ceCollectible::kSmoke); }},
      {"mist nowhere 0 100 20ffffff", Nothing,
       [](CommandEnv& env) {
         EXPECT_EQ(env.Effect("mist"), nullptr);
         // The line is kept even though no body of that name exists and nothing was spawned.
         EXPECT_EQ(env.level->GetEffectLine(0), "mist nowhere 0 100 20ffffff");
       }},
      {"fire lamp 1 2 20ff4000", Nothing,
       [](CommandEnv& env) {
         EXPECT_EQ(env.Effect("fire")->GetClassID(), ceCollectible::kFire);
         EXPECT_EQ(env.level->GetEffectLine(0), "fire lamp 1 2 20ff4000");
       }},
      {"ultrabeam lamp 1 2 ffffffff", Nothing,
       [](CommandEnv& env) { EXPECT_EQ(env.Effect("ultrabeam")->GetClassID(), ceCollectible::kUltraBeam); }},
      {"extralight lamp 1 3 ffff8020 80ffc060 2 70", Nothing,
       [](CommandEnv& env) {
         EXPECT_EQ(env.extraLight->GetFlickerMode(), 1);
         EXPECT_EQ(env.level->GetEffectLine(0), "extralight lamp 1 3 ffff8020 80ffc060 2 70");
       }},
      {"shake 2 0.5", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.camera->GetShakeTime(), 2.0f); }},
      {"rain", Nothing, [](CommandEnv& env) { EXPECT_FLOAT_EQ(env.level->GetRainTimer(), 0.1f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandEnv env;
    c.before(env);
    // Cleared after the set-up, so that a count of 1 means the message came from the tested line.
    env.log.Clear();
    env.level->Execute(c.line);
    c.check(env);
  }
}

TEST(cLevelCommandsTest, LoopingSceneryStaysStillOnSmallScreens) {
  // At the default width the same line starts animation 1 and counts one loop; at 800 neither may
  // happen.
  CommandEnv env(800);
  env.level->Execute("playloopanim item00");
  EXPECT_NE(env.item->GetAnimatedObject()->GetCurrentAnimation(), 1);
  EXPECT_EQ(env.level->GetLoopingAnimationCount(), 0);
}

TEST(cLevelCommandsTest, BoardInitDelays) {
  struct DelayCase {
    int mode;
    // Tokens a side; r and c must stay below it.
    int n;
    int r, c;
    // Mode 1 on a board of 5: the middle of an edge waits 4 s, the corners 2 s. Mode 0 runs from
    // 3.5 - 1.6 x 1.6 = 0.94 s at (0, 0) up to 3.5 s at (4, 4).
    float delay;
  };
  const std::vector<DelayCase> cases = {
      {1, 5, 2, 0, 4.0f}, {1, 5, 0, 2, 4.0f}, {1, 5, 0, 0, 2.0f}, {1, 5, 4, 4, 2.0f},
      {0, 5, 4, 4, 3.5f}, {0, 5, 0, 0, 3.5f - 1.6f * 1.6f}, {2, 5, 3, 1, 0.5f},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "boardinit " << c.mode << " cell " << c.r << "," << c.c);
    CommandEnv env;
    env.level->SetProperty("BoardTokenCount", static_cast<float>(c.n), 0);
    env.level->BuildBoard();
    env.level->Execute(cString("boardinit ") + cString::FromInt(c.mode));
    EXPECT_NEAR(env.level->GetCell(c.r, c.c)->riseTimer, c.delay, 1e-5f);
    EXPECT_EQ(env.level->GetBoardIntroMode(), c.mode);
  }
  // The random pattern draws row by row from the level's generator.
  CommandEnv env;
  env.level->SetProperty("BoardTokenCount", 2.0f, 0);
  env.level->BuildBoard();
  // Seeded after the build and right before the command, so draws made while building can't shift
  // the sequence that the copy repeats.
  env.level->SeedRandom(99u);
  env.level->Execute("boardinit 3");
  cRandom copy(99u);
  for (int r = 0; r < 2; ++r) {
    // Takes exactly one draw for each field, rows outside and columns inside. Swapping the loops
    // or drawing once more would compare every later field with the wrong number.
    for (int c = 0; c < 2; ++c) EXPECT_FLOAT_EQ(env.level->GetCell(r, c)->riseTimer, copy.NextFloatRange(0.5f, 3.5f));
  }
}

TEST(cLevelCommandsTest, SfxPlaysOnlyOutsideASkip) {
  CommandEnv env;
  env.WriteSound("sfx/bell");
  // The silent run comes first; the same line then sounds once the skip is over, which proves that
  // the silence came from the skip and not from a sound that couldn't be found.
  env.level->SetSkipProgress(0.5f);
  env.level->Execute("sfx bell 0.5 0 1");
  EXPECT_TRUE(env.Playing().empty());
  env.level->SetSkipProgress(0.0f);
  env.level->Execute("sfx bell 0.5 0 1");
  ASSERT_EQ(env.Playing().size(), 1u);
  EXPECT_EQ(env.Playing()[0].sound, "sfx/bell");
}

// The light: blends, the storm and the rows of the scene light.
TEST(cLevelCommandsTest, BlendLight) {
  CommandEnv env;
  ceLight* light = static_cast<ceLight*>(env.world->SpawnEntity("light", "LIGHT"));
  // In order: time, fog colour, ambient colour, light colour, intensity, three angles, fog start
  // and fog end.
  const char* fromLine = "setlight 0 ff000000 40404040 ff808080 1.0 60 0 30 10 500";
  env.level->Execute(fromLine);
  // A time-0 setlight takes effect at once.
  EXPECT_EQ(env.world->GetFogColor(), 0xFF000000u);
  EXPECT_EQ(env.renderer->GetAmbientScale(), 0x40404040u);
  EXPECT_EQ(light->GetLightRecord()->colour, 0xFF808080u);
  // Rows of the light for the angles 60, 0, 30.
  const cMatrix4& m = light->GetLocalMatrix();
  // 0.017453292 is pi / 180, turning degrees into radians.
  const float c30 = std::cos(30.0f * 0.017453292f), s30 = std::sin(30.0f * 0.017453292f);
  const float c60 = std::cos(60.0f * 0.017453292f), s60 = std::sin(60.0f * 0.017453292f);
  // With 60, 0 and 30 the first row is about (0.866, 0.5, 0). Further down, row 1 has x = -0.25
  // and z = 0.866, and row 2 has y = -0.75.
  EXPECT_NEAR(m.GetRow(0).x, c30, 1e-5f);
  EXPECT_NEAR(m.GetRow(0).y, s30, 1e-5f);
  EXPECT_NEAR(m.GetRow(0).z, 0.0f, 1e-5f);
  EXPECT_NEAR(m.GetRow(1).x, -s30 * c60, 1e-5f);
  EXPECT_NEAR(m.GetRow(1).z, s60, 1e-5f);
  EXPECT_NEAR(m.GetRow(2).y, -c30 * s60, 1e-5f);

  // Half-way through a blend of 4 s.
  env.level->Execute("setlight 4 ff0000ff 80808080 ffffffff 0.6 60 0 30 20 700");
  env.level->Update(2.0f);
  // LerpColor weighs its first colour by the last argument, so the new setting stands first and
  // the old one second. 2 s of 4 s give 0.5; the intensity goes from 1.0 to 0.6 and stands at 0.8.
  EXPECT_EQ(env.world->GetFogColor(), LerpColor(0xFF0000FFu, 0xFF000000u, 0.5f));
  EXPECT_EQ(env.renderer->GetAmbientScale(), LerpColor(0x80808080u, 0x40404040u, 0.5f));
  EXPECT_FLOAT_EQ(light->GetLightRecord()->intensity, 0.8f);
  // A later setlight blends from the previous target, not the half-way setting.
  env.level->Execute("setlight 2 ff00ff00 80808080 ffffffff 0.6 60 0 30 20 700");
  EXPECT_EQ(env.level->GetLightFrom().fogColour, 0xFF0000FFu);

  // The storm over a light brighter than it: weighed in over a second, out from 14 to 15.
  struct StormCase {
    // Time into the rain. At 0.5 the storm has half its weight, at 7 all of it, and at 14.5 it is
    // down to 15 - 14.5 = 0.5.
    float rain;
    float weight;
  };
  for (const StormCase& c : {StormCase{0.5f, 0.5f}, StormCase{7.0f, 1.0f}, StormCase{14.5f, 0.5f}}) {
    SCOPED_TRACE(c.rain);
    CommandEnv storm;
    storm.level->Execute("setlight 0 ffffffff 40404040 ffffffff 1.0 60 0 30 0 1000");
    storm.level->SetRainTimer(c.rain);
    // Blends directly instead of through Update, so that no time passes and the rain stays at the
    // exact moment set above. This world has no body named "light"; the fog and the ambient colour
    // are what is compared.
    storm.level->BlendLight();
    const cLightSetting& s = storm.level->GetStormLight();
    EXPECT_EQ(storm.world->GetFogColor(), LerpColor(s.fogColour, 0xFFFFFFFFu, c.weight));
    EXPECT_EQ(storm.renderer->GetAmbientScale(), LerpColor(s.ambientColour, 0x40404040u, c.weight));
  }
  // A storm brighter than the light only darkens the fog.
  CommandEnv dim;
  // The same line as in the storm cases except for the intensity, 0.2 instead of 1.0, which puts
  // the light below the storm.
  dim.level->Execute("setlight 0 ffffffff 40404040 ffffffff 0.2 60 0 30 0 1000");
  dim.level->SetRainTimer(7.0f);
  dim.level->BlendLight();
  EXPECT_EQ(dim.world->GetFogColor(), LerpColor(0xFF101010u, 0xFFFFFFFFu, 1.0f));
  // At full storm weight the ambient colour is still the light's own, while the fog has gone all
  // the way to the dark colour.
  EXPECT_EQ(dim.renderer->GetAmbientScale(), 0x40404040u);
}

// The line stops after the fog start. The missing end becomes 1000, and the start stays at the 10
// that was given.
TEST(cLevelCommandsTest, SetLightWithoutAFogEndReachesTheDefaultsDistance) {
  CommandEnv env;
  env.level->Execute("setlight 0 ff000000 40404040 ff808080 1.0 60 0 30 10");
  EXPECT_FLOAT_EQ(env.level->GetLightTo().fogEnd, 1000.0f);
  EXPECT_FLOAT_EQ(env.level->GetLightTo().fogStart, 10.0f);
}

}  // namespace
