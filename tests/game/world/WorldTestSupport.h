// Test helpers for the world of a level: the entities' environment (files, interpreter, recording
// renderer, silent sound, the game with a level and a profile) with a fresh world that has its
// prototypes but is neither staged nor set up, and a root interface whose pointer the tests place.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/entities/ceCamera.h"
#include "game/entities/ceGrid.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceMouseRayCast.h"
#include "gui/cInterface.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace worldtest {

// A body that records the step and frame times of every update it is given.
class cStepProbe : public cBody {
 public:
  void Update(float stepDt, float frameDt) override {
    steps.emplace_back(stepDt, frameDt);
    cBody::Update(stepDt, frameDt);
  }
  std::vector<std::pair<float, float>> steps;
};

class WorldEnv : public entitytest::BoardEnv {
 public:
  explicit WorldEnv(bool withRoot = false) {
    game->SetWorld(nullptr);
    delete world;
    if (withRoot) {
      root = new cInterface();
      // One interface unit per pixel.
      root->SetMouseMax(1920, 1200);
    }
    world = new cGameWorld;
    world->SeedRandom(7);
    world->CreatePrototypes();
    game->SetWorld(world);
    log.Clear();
  }
  ~WorldEnv() {
    game->SetWorld(nullptr);
    delete world;
    world = nullptr;
    delete root;
  }

  // A level of that type and name with a board of n cells a side.
  void MakeLevel(const char* type, const char* levelName, int32_t n = 5) {
    level->SetStringProperty("Type", type);
    level->SetLevelName(levelName);
    level->SetProperty("BoardTokenCount", static_cast<float>(n), 0);
  }
  cBody* WayPoint(const char* wayPointName, const cVector3& at) {
    cBody* wp = world->SpawnEntity(wayPointName, "WAYPOINT");
    wp->SetPosition(at);
    return wp;
  }
  bool HasWarning(const std::string& text) const {
    for (const std::string& m : log.Messages()) {
      if (m.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The script text as a world file below Worlds/, then run with the world as the current module.
  void RunWorldScript(const std::string& worldName, const std::string& text) {
    folder.Write("Worlds/" + worldName + ".zsc", text);
    interpreter->SetCurrentModule(world);
    interpreter->RunScript(("Worlds/" + worldName).c_str(), nullptr);
    interpreter->SetCurrentModule(nullptr);
  }

  cInterface* root = nullptr;
};

}  // namespace worldtest
