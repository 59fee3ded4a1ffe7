// The menu and the in-game interface on the shipped data, in the whole program on the recording
// device: every widget that takes its picture's size (image panels, image buttons) found its
// picture, on every screen and at the small and a larger window size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/shell/cGame.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "gui/cButton.h"
#include "gui/ciImagePanel.h"
#include "render/cTexture.h"
#include "scene/cSprite.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/tools/DataBuild.h"

namespace {

namespace fs = std::filesystem;

// The picture-sized widgets below root (itself included) that are 0 x 0 or whose picture has no
// file, each as its name and picture.
void FindEmptyPictures(cModule* node, std::vector<std::string>& out) {
  auto* widget = dynamic_cast<cInterfaceObject*>(node);
  cTexture* texture = nullptr;
  if (auto* panel = dynamic_cast<ciImagePanel*>(node); panel && panel->GetSprite()) texture = panel->GetSprite()->GetTexture(0, 0);
  if (auto* button = dynamic_cast<cButton*>(node); button && button->GetImage()) texture = button->GetImage()->GetTexture(0, 0);
  if (widget && texture && (texture->GetImageWidth() == 0 || widget->GetWidth() == 0.0f || widget->GetHeight() == 0.0f)) {
    out.push_back(std::string(node->name.CStr()) + " (" + texture->GetName().CStr() + ")");
  }
  for (int32_t i = 0; i < node->GetChildCount(); ++i) FindEmptyPictures(node->GetChildAt(i), out);
}

void ExpectEveryPictureFound(cInterfaceObject* root, const std::string& where) {
  ASSERT_NE(root, nullptr) << where;
  std::vector<std::string> empty;
  FindEmptyPictures(root, empty);
  for (const std::string& e : empty) ADD_FAILURE() << where << ": " << e << " is 0 x 0";
}

TEST(MenuDataTest, EveryPictureSizedWidgetOfTheMenuAndTheHudFindsItsPicture) {
  const int32_t screens[] = {cMenuInterface::kScreenCompanyLogo, cMenuInterface::kScreenMainMenu,
                             cMenuInterface::kScreenAchievements, cMenuInterface::kScreenUpgrade,
                             cMenuInterface::kScreenOptions,      cMenuInterface::kScreenChoosePlayer,
                             cMenuInterface::kScreenEnterName,    cMenuInterface::kScreenPause,
                             cMenuInterface::kScreenRestart,      cMenuInterface::kScreenDeleteProfile,
                             cMenuInterface::kScreenDifficulty,   cMenuInterface::kScreenLevelFailed,
                             cMenuInterface::kScreenHighScores};
  for (const char* size : {"960 600", "1280 800"}) {
    SCOPED_TRACE(size);
    shelltest::GameApp<cGame> app;
    fs::copy(datatest::BuiltRun() / "Data", "Data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The menu alone: no level is loaded behind it.
    app.work.Write("Scripts/init.zsc", "\r\n");
    app.PutUser("profile0.zsc", "sp \"PlayerName\" \"Ada\"\r\n");
    app.env.PutConfig(std::string("screensize ") + size + "\r\nfullscreen 0\r\n");
    app.Start();
    cMenuInterface* menu = app.game->GetMenu();
    ExpectEveryPictureFound(menu, "at start");
    for (int32_t screen : screens) {
      menu->SetScreen(screen);
      app.Frames(22, 0.05);
      ExpectEveryPictureFound(menu, "screen " + std::to_string(screen));
    }
    // The in-game interface is built with the world, whether a level plays or not.
    cGameWorld* world = cGame::CurrentWorld();
    ASSERT_NE(world, nullptr);
    ExpectEveryPictureFound(world->GetInterface(), "in-game interface");
  }
}

}  // namespace
