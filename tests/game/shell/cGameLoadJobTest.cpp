// World loads of the whole program on its own job thread, frame by frame at 0.1 s: the states go
// 1 -> 3 -> 1 (0 -> 3 -> 1 the first time), the editor's selection is cleared only while the load
// screen is up and neither the game's update nor a frame runs, and a quit in the middle of a load
// ends the load and the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/editor/cEditor.h"
#include "game/editor/cEditorObject.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cLoadScreen.h"
#include "game/world/cGameWorld.h"
#include "platform/clock.h"
#include "tests/game/shell/ShellTestSupport.h"

namespace {

using shelltest::GameApp;

// The states the frames pass through, each once per run of frames.
struct Trace {
  std::vector<int32_t> states;
  void See(int32_t state) {
    if (states.empty() || states.back() != state) states.push_back(state);
  }
};

// Frames of 0.1 s, 10 ms apart on the real clock, until done() holds; false after about 20 s.
template <class Done>
bool FramesUntil(GameApp<>& app, Trace& trace, Done done) {
  for (int i = 0; i < 2000; ++i) {
    app.Frames(1, 0.1);
    trace.See(app.game->GetState());
    if (done()) return true;
    platform::SleepMs(10);
  }
  return false;
}

TEST(cGameLoadJobTest, LoadsGoThroughTheLoadScreenAndClearTheSelectionOnlyThere) {
  GameApp<> app;
  app.work.Write("Worlds/meadow.zsc", "SpawnEntity \"rock\" \"STATIC\"\r\n");
  app.work.Write("Scripts/init.zsc", "LoadWorld meadow\r\n");
  app.Start();
  cGame* game = app.game;
  cEditor* editor = game->GetEditor();
  cLoadScreen* screen = game->GetLoadScreen();
  auto inWorld = [&] {
    return game->GetState() == cGame::kStateWorld && game->GetRequestedState() == cGame::kStateWorld &&
           game->GetWorld()->IsSetUp();
  };

  Trace first;
  ASSERT_TRUE(FramesUntil(app, first, inWorld));
  EXPECT_EQ(first.states, (std::vector<int32_t>{cGame::kStateInitial, cGame::kStateLoadScreen, cGame::kStateWorld}));
  EXPECT_NE(game->GetWorld()->FindBody("rock"), nullptr);
  EXPECT_FALSE(screen->IsShown());

  // Editing: every load clears the editor's objects, and the new world's rock gets one anew.
  app.Run("*/Editor/EditMode 1");
  for (int load = 2; load <= 3; ++load) {
    SCOPED_TRACE(load);
    const float angle = screen->GetAngle();
    const cEditorObject* before = editor->FindEditorObject(game->GetWorld()->FindBody("rock"));
    EXPECT_NE(before, nullptr);
    app.Run("LoadWorld meadow");
    Trace trace;
    // The in-game interface sits out the frames from the world's clearing until the load hands
    // back, as the load lays it out meanwhile.
    bool heldBehindTheLoadScreen = false;
    ASSERT_TRUE(FramesUntil(app, trace, [&] {
      if (game->GetWorld()->GetInterface()->IsFrameUpdateHeld()) {
        EXPECT_EQ(game->GetState(), cGame::kStateLoadScreen);
        heldBehindTheLoadScreen = true;
      }
      return trace.states.size() == 3 && inWorld();
    }));
    EXPECT_EQ(trace.states, (std::vector<int32_t>{cGame::kStateWorld, cGame::kStateLoadScreen, cGame::kStateWorld}));
    EXPECT_TRUE(heldBehindTheLoadScreen);
    EXPECT_FALSE(game->GetWorld()->GetInterface()->IsFrameUpdateHeld());
    // Hidden in between, the picture turned only while it was shown.
    EXPECT_GT(screen->GetAngle(), angle);
    app.Frames(1, 0.1);
    cBody* rock = game->GetWorld()->FindBody("rock");
    ASSERT_NE(rock, nullptr);
    EXPECT_NE(editor->FindEditorObject(rock), nullptr);
  }
  app.Run("*/Editor/EditMode 0");

  // A quit while the load screen is up: the program ends, and so does the load.
  app.Run("LoadWorld meadow");
  Trace quitting;
  ASSERT_TRUE(FramesUntil(app, quitting, [&] { return game->GetState() == cGame::kStateLoadScreen; }));
  app.Run("quit");
  ASSERT_TRUE(FramesUntil(app, quitting, [&] { return game->IsQuitRequested(); }));
  app.Stop();
}

}  // namespace
