// The display the application builds and takes down: renderer, root interface and console view,
// and the window's input reaching the root interface.
#include <gtest/gtest.h>

#include "core/cConsole.h"
#include "core/app/cZarvo.h"
#include "gui/cConsoleView.h"
#include "gui/cInterface.h"
#include "platform/events.h"
#include "render/cRenderer.h"
#include "tests/core/app/AppTestSupport.h"

namespace {

// Counts matches instead of stopping at the first, so a layer registered twice shows up as 2.
int LayersHolding(const cRenderer* renderer, const cLayer* layer) {
  int n = 0;
  for (int32_t i = 0; i < renderer->GetLayerCount(); ++i) n += renderer->GetLayer(i) == layer ? 1 : 0;
  return n;
}

class AppDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new FakeApp();
    app->Init();
    ASSERT_TRUE(app->IsInitialised());
  }
  void TearDown() override { delete app; }

  // Constructed before SetUp and destroyed after TearDown, so the application starts and ends
  // while the private folders and the hand-moved clock are in place.
  AppEnvironment env;
  FakeApp* app = nullptr;
};

TEST_F(AppDisplayTest, TheDisplayHoldsTheRootInterfaceWithTheConsoleViewAndTheScreenSize) {
  cInterface* root = app->GetInterface();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(cInterface::GetInstance(), root);
  EXPECT_EQ(app->FindChild("Interface"), root);
  EXPECT_EQ(app->FindChild("Renderer"), GetRenderer());
  EXPECT_EQ(GetRootInterface(), root);
  EXPECT_EQ(LayersHolding(GetRenderer(), root), 1);
  EXPECT_EQ(root->GetMouseMaxWidth(), GetRenderer()->GetScreenWidth());
  EXPECT_EQ(root->GetMouseMaxHeight(), GetRenderer()->GetScreenHeight());

  cConsoleView* view = app->GetConsoleView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(root->FindChild("ConsoleView"), view);
  EXPECT_EQ(root->GetObject(root->GetObjectCount() - 1), view);
  // The view follows the console: closed, so not drawn.
  app->FrameStep();
  EXPECT_FALSE(view->IsActive());
  // Opening the console does not by itself update the view in this check; the frame step that
  // follows is what carries the state over.
  GetLogConsole()->SetOpen(true);
  app->FrameStep();
  EXPECT_TRUE(view->IsActive());
  GetLogConsole()->CloseInput();
}

TEST_F(AppDisplayTest, WindowInputReachesTheRootInterfaceInTheNextFrame) {
  cInterface* root = app->GetInterface();
  // Makes the mouse range equal to the screen in pixels, so half the screen's width maps to half
  // the virtual width.
  root->SetMouseMax(GetRenderer()->GetScreenWidth(), GetRenderer()->GetScreenHeight());
  platform::Message move;
  move.type = platform::MessageType::MouseMove;
  move.x = GetRenderer()->GetScreenWidth() / 2;
  move.y = GetRenderer()->GetScreenHeight() / 4;
  WindowProc(move);
  app->FrameStep();
  EXPECT_NEAR(root->GetPointer()[0], root->GetVirtualWidth() / 2, 1.0f);
  // A quarter of the way down lands at 300, which means the root interface is 1200 virtual units
  // high whatever the screen's pixel height.
  EXPECT_NEAR(root->GetPointer()[1], 300.0f, 1.0f);
}

TEST_F(AppDisplayTest, AResetBuildsANewInterfaceAndTheOldOneLeavesTheRenderer) {
  // Custom cursors are on by default, so turning them off gives the reset a value to carry over.
  // FakeApp writes no configuration file, so the setting can only survive in memory.
  GetInterpreter()->Execute(nullptr, "customcursors 0");
  EXPECT_FALSE(GetDisplaySettings().customCursors);
  GetInterpreter()->Execute(nullptr, "reset");
  // Fetched again because the reset replaced the interface. The layer count of 1 below shows that
  // the former one is no longer registered.
  cInterface* root = app->GetInterface();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GetRenderer()->GetLayerCount(), 1);
  EXPECT_EQ(LayersHolding(GetRenderer(), root), 1);
  EXPECT_FALSE(GetDisplaySettings().customCursors);
  ASSERT_NE(app->GetConsoleView(), nullptr);
  app->FrameStep();

  // Every route to the interface has to be cleared together: the application's pointer, the
  // singleton, the root and the child tree. TearDown then deletes an application whose display is
  // already gone.
  app->ReleaseDisplay();
  EXPECT_EQ(app->GetInterface(), nullptr);
  EXPECT_EQ(app->GetConsoleView(), nullptr);
  EXPECT_EQ(cInterface::GetInstance(), nullptr);
  EXPECT_EQ(GetRootInterface(), nullptr);
  EXPECT_EQ(app->FindChild("Interface"), nullptr);
}

}  // namespace
