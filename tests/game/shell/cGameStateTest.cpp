// The game application as the engine starts and stops it: the state machine and its faders,
// start-up and shut-down, and the quit request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/editor/cEditor.h"
#include "game/entities/ceActor.h"
#include "game/shell/cLoadScreen.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "platform/editorlink.h"
#include "render/cLayer.h"
#include "tests/game/shell/ShellTestSupport.h"

namespace {

using shelltest::GameApp;

// The game with its state fields in the test's hands.
class StateGame : public cGame {
 public:
  void Set(int32_t now, int32_t wanted, bool isFading) {
    state = now;
    requestedState = wanted;
    fading = isFading;
  }
  void Step() { StepState(); }
};

enum FaderSetting { kLeave, kClear, kDarkening, kCovering };

void SetFader(cFader* fader, FaderSetting setting) {
  switch (setting) {
    case kLeave: break;
    case kClear: fader->FadeOut(0.0f); break;
    case kDarkening: fader->FadeIn(10.0f); break;
    case kCovering: fader->FadeIn(0.0f); break;
  }
  fader->SetColor(0xFF123456u);
}

TEST(cGameStateTest, EachRequestFadesAsTheTableSays) {
  GameApp<StateGame> app;
  app.work.Write("Scripts/init.zsc", "\r\n");
  app.Start();
  StateGame& game = *app.game;
  cInterface* root = game.GetInterface();
  ASSERT_NE(root, nullptr);
  cLoadScreen* screen = game.GetLoadScreen();
  ASSERT_NE(screen, nullptr);
  const float fade = 1.4285714f;
  struct Row {
    int32_t state, request;
    bool fading;
    FaderSetting fader;  // the middle one for 1 and 3, the top one for 4
    bool editing;
    // What follows one step.
    ARGB colour;
    int32_t faderState;
    float rate;  // 0: as it was
    bool active;
    int32_t newState;
    bool newFading;
    int32_t shown;  // 1 shown with a new pick, 0 hidden, -1 as it was
    bool quit;
  };
  const Row rows[] = {
      // From the initial state the first switch takes no fade.
      {0, 3, false, kClear, false, 0xFF000000u, cFader::kOff, 0, false, 0, true, -1, false},
      {0, 3, true, kClear, false, 0xFF123456u, cFader::kFadingOut, fade, true, 3, false, 1, false},
      // Later ones darken first, then switch once the screen is covered, and clear again.
      {3, 1, false, kClear, false, 0xFF000000u, cFader::kFadingIn, fade, true, 3, true, -1, false},
      {3, 1, true, kDarkening, false, 0xFF123456u, cFader::kFadingIn, 0, true, 3, true, -1, false},
      {3, 1, true, kCovering, false, 0xFF123456u, cFader::kFadingOut, fade, true, 1, false, 0, false},
      {1, 3, false, kClear, true, 0xFF000000u, cFader::kFadingIn, 100.0f, true, 1, true, -1, false},
      {1, 3, true, kCovering, true, 0xFF123456u, cFader::kFadingOut, 100.0f, true, 3, false, 1, false},
      // Nothing happens for the state already there, nor for 0, 2 or 7.
      {1, 1, false, kCovering, false, 0xFF123456u, cFader::kFull, 0, true, 1, false, -1, false},
      {1, 0, false, kClear, false, 0xFF123456u, cFader::kOff, 0, false, 1, false, -1, false},
      {1, 2, true, kClear, false, 0xFF123456u, cFader::kOff, 0, false, 1, true, -1, false},
      {1, 7, false, kClear, false, 0xFF123456u, cFader::kOff, 0, false, 1, false, -1, false},
      // Quitting darkens the top fader in one second; the quit flag follows the covered screen.
      {1, 4, false, kClear, false, 0xFF000000u, cFader::kFadingIn, 1.0f, true, 1, true, -1, false},
      {1, 4, true, kDarkening, false, 0xFF123456u, cFader::kFadingIn, 0, true, 1, true, -1, false},
      {1, 4, true, kCovering, false, 0xFF123456u, cFader::kFull, 0, true, 4, false, -1, true},
  };
  int row = 0;
  for (const Row& r : rows) {
    ++row;
    cFader* fader = r.request == cGame::kStateQuit ? root->GetTopFader() : root->GetMiddleFader();
    SetFader(fader, r.fader);
    const float rateBefore = fader->GetSpeed();
    game.GetWorld()->SetEditing(r.editing);
    screen->Show(false);
    screen->SetSeed(row);
    game.Set(r.state, r.request, r.fading);
    game.Step();
    EXPECT_EQ(fader->GetColor(), r.colour) << "row " << row;
    EXPECT_EQ(fader->GetState(), r.faderState) << "row " << row;
    EXPECT_NEAR(fader->GetSpeed(), r.rate == 0 ? rateBefore : r.rate, 1e-5) << "row " << row;
    EXPECT_EQ(fader->IsActive(), r.active) << "row " << row;
    EXPECT_EQ(game.GetState(), r.newState) << "row " << row;
    EXPECT_EQ(game.IsFading(), r.newFading) << "row " << row;
    EXPECT_EQ(screen->IsShown(), r.shown == 1) << "row " << row;
    EXPECT_EQ(screen->GetSeed() != static_cast<uint32_t>(row), r.shown == 1) << "row " << row;
    EXPECT_EQ(game.IsQuitRequested(), r.quit) << "row " << row;
  }
}

TEST(cGameStateTest, AFadeTakesSevenTenthsOfASecondAndARequestAfterAQuitEndsAtOnce) {
  GameApp<StateGame> app;
  app.work.Write("Scripts/init.zsc", "\r\n");
  app.Start();
  StateGame& game = *app.game;
  // The first load: the load screen in the next frame but one, without a fade.
  game.RequestState(cGame::kStateLoadScreen);
  app.Frames(2, 0.1);
  EXPECT_EQ(game.GetState(), cGame::kStateLoadScreen);
  // The way back darkens for 0.7 s first.
  game.RequestState(cGame::kStateWorld);
  int frames = 0;
  while (game.GetState() != cGame::kStateWorld && frames < 50) {
    app.Frames(1, 0.05);
    ++frames;
  }
  EXPECT_GE(frames, 14);
  EXPECT_LE(frames, 16);
  EXPECT_FALSE(game.GetLoadScreen()->IsShown());

  // Quit: the menu closes, and any request after it ends the program with this frame.
  game.RequestQuit();
  EXPECT_EQ(game.GetMenu()->GetScreen(), cMenuInterface::kScreenClosed);
  EXPECT_EQ(game.GetRequestedState(), cGame::kStateQuit);
  EXPECT_FALSE(game.IsQuitRequested());
  game.RequestState(cGame::kStateLoadScreen);
  EXPECT_TRUE(game.IsQuitRequested());
  EXPECT_EQ(game.GetRequestedState(), cGame::kStateQuit);
}

TEST(cGameStateTest, StartUpMakesItsPartsInOrderAndShutDownTakesThemAway) {
  GameApp<> app;
  app.work.Write("Scripts/init.zsc", "echo \"the start-up script ran\"\r\n");
  for (int i = 1; i <= 9; ++i) app.PutUser("profile" + std::to_string(i) + ".zsc", "sp \"PlayerName\" \"P" + std::to_string(i) + "\"\r\n");
  app.PutUser("profiles.zsc", "not a profile name: the pattern has one character after \"profile\"\r\n");
  app.work.Write("Scripts/levels/level_b.zsc", "sp \"World\" \"hills\"\r\n");
  app.work.Write("Scripts/levels/level_B.zsc", "sp \"World\" \"cliffs\"\r\n");
  app.work.Write("Scripts/levels/level_a.zsc", "sp \"World\" \"meadow\"\r\nsp \"Type\" \"timed\"\r\n");
  app.work.Write("Scripts/actors/rival.zsc", "\r\n");
  app.Start();
  cGame& game = *app.game;
  cInterface* root = game.GetInterface();

  ASSERT_NE(game.GetLoadScreen(), nullptr);
  EXPECT_FALSE(game.GetLoadScreen()->IsShown());
  ASSERT_NE(game.GetWorld(), nullptr);
  EXPECT_EQ(game.GetWorld()->GetParent(), &game);
  cMenuInterface* menu = game.GetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetParent(), root);
  EXPECT_EQ(menu->GetKey(), 3010);
  EXPECT_TRUE(menu->IsActive());
  EXPECT_FALSE(menu->IsOpen());
  cEditor* editor = game.GetEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(game.FindChild("Editor"), editor);
  EXPECT_EQ(editor->GetType(), "EDITOR");
  EXPECT_EQ(editor->GetWorld(), game.GetWorld());
  EXPECT_EQ(editor->GetEditMode(), 0);
  EXPECT_EQ(editor->GetEditorObjectCount(), 0);
  // The root interface's widgets in drawing order.
  for (int32_t i = 1; i < root->GetObjectCount(); ++i) {
    EXPECT_LE(root->GetObject(i - 1)->GetKey(), root->GetObject(i)->GetKey()) << i;
  }
  EXPECT_EQ(root->GetTopFader()->GetState(), cFader::kFadingOut);
  EXPECT_NEAR(root->GetTopFader()->GetSpeed(), 0.5f, 1e-6);
  // Eight rows of players, byte order of the files; the ninth is logged, and with eight there is
  // no row for a new player.
  ASSERT_EQ(game.GetProfileCount(), 8);
  ASSERT_EQ(menu->GetProfileRowCount(), 8);
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(menu->GetProfileButton(i)->GetLabel(), cString("P") + cString::FromInt(i + 1)) << i;
  }
  EXPECT_EQ(GameApp<>::LinesWith("Cannot list profile 'profile9'. The player list holds 8 players.").size(), 1u);
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("the start-up script ran"));
  EXPECT_EQ(game.GetState(), cGame::kStateInitial);
  // One level per script, loaded and named after it, in byte order; one actor per class.
  ASSERT_EQ(game.GetLevelCount(), 3);
  EXPECT_EQ(game.GetLevelAt(0)->name, "level_B");
  EXPECT_EQ(game.GetLevelAt(1)->name, "level_a");
  ASSERT_TRUE(game.HasLevel("level_a"));
  EXPECT_EQ(game.FindLevel("level_a")->GetStringProperty("Type"), "timed");
  EXPECT_EQ(game.FindLevel("level_b")->GetStringProperty("World"), "hills");
  EXPECT_FALSE(game.HasLevel("level_"));
  EXPECT_EQ(game.GetLevel(), nullptr);
  ASSERT_EQ(game.GetActorClassCount(), 1);
  ASSERT_NE(game.FindActorClass("rival"), nullptr);
  EXPECT_EQ(game.FindActorClass("rival")->GetClassName(), "rival");

  cRenderer* renderer = GetRenderer();
  const int32_t layers = renderer->GetLayerCount();
  game.OnShutdown();
  EXPECT_EQ(game.GetLoadScreen(), nullptr);
  EXPECT_EQ(game.GetWorld(), nullptr);
  EXPECT_EQ(game.GetMenu(), nullptr);
  EXPECT_EQ(game.GetEditor(), nullptr);
  EXPECT_EQ(game.GetProfileCount(), 0);
  EXPECT_EQ(game.GetLevelCount(), 0);
  EXPECT_EQ(game.GetActorClassCount(), 0);
  EXPECT_EQ(game.FindChild("Editor"), nullptr);
  // The load screen's layer and the editor's.
  EXPECT_EQ(renderer->GetLayerCount(), layers - 2);
  // A reset brings them back.
  app.Run("reset");
  EXPECT_NE(game.GetLoadScreen(), nullptr);
  EXPECT_EQ(game.GetProfileCount(), 8);
  EXPECT_EQ(game.GetLevelCount(), 3);
}

TEST(cGameStateTest, ObjectsHandedInReplaceTheGamesOwnAndStayTheirOwners) {
  GameApp<> app;
  app.Start();
  cGame& game = *app.game;
  const int32_t children = game.GetChildCount();
  auto handedWorld = std::make_unique<cGameWorld>();
  auto handedMenu = std::make_unique<cMenuInterface>();
  auto handedProfile = std::make_unique<cProfile>();
  cInterface* root = game.GetInterface();
  const int32_t widgets = root->GetObjectCount();
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass hands in the same objects again: nothing changes.
    game.SetWorld(handedWorld.get());
    game.SetMenu(handedMenu.get());
    game.SetProfile(handedProfile.get());
    EXPECT_EQ(game.GetWorld(), handedWorld.get());
    EXPECT_EQ(game.GetEditor()->GetWorld(), handedWorld.get());
    EXPECT_EQ(game.GetChildCount(), children - 1);  // the game's own world went
    EXPECT_EQ(root->GetObjectCount(), widgets - 2);  // with its in-game interface, and its own menu
    EXPECT_EQ(game.GetMenu(), handedMenu.get());
    EXPECT_EQ(game.GetProfile(), handedProfile.get());
  }
  // Shut-down lets go of them without deleting them; the objects are deleted after the game's
  // last look at them, so a game that kept or deleted one shows here under the sanitizers.
  game.OnShutdown();
  EXPECT_EQ(game.GetWorld(), nullptr);
  EXPECT_EQ(game.GetMenu(), nullptr);
  EXPECT_EQ(game.GetProfile(), nullptr);
  EXPECT_EQ(handedWorld->GetParent(), nullptr);
}

TEST(cGameStateTest, WithTheEditorToolTheMenuStartsClosedAndTheEditorScriptRuns) {
  GameApp<> app;
  platform::EditorListener listener;
  ASSERT_TRUE(listener.Listen(app.env.SocketPath()));
  app.work.Write("Scripts/init.zsc", "echo \"plain start\"\r\n");
  app.work.Write("Scripts/initeditor.zsc", "echo \"editor start\"\r\n");
  app.Start();
  cGame& game = *app.game;
  EXPECT_EQ(game.GetMenu()->GetScreen(), cMenuInterface::kScreenClosed);
  EXPECT_FALSE(game.GetMenu()->IsActive());
  EXPECT_NE(game.GetEditor(), nullptr);
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("editor start"));
  EXPECT_FALSE(AppEnvironment::ConsoleSaw("plain start"));
  // Without profiles the list holds the new-player row only.
  EXPECT_EQ(game.GetMenu()->GetProfileRowCount(), 0);
  EXPECT_NE(game.GetMenu()->GetProfileButton(0), nullptr);
  EXPECT_EQ(game.GetMenu()->GetProfileButton(1), nullptr);
}

}  // namespace
