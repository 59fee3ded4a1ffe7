// The in-game interface's test environment: a world (and with it the interface, shown) on the
// recording device with a silent sound device, over the built demo data's pictures, fonts, sounds
// and token kinds, and a language table whose texts are mostly their own ids; frames of 0.1 s of
// the widget update; a ready enemy.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/cCommand.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cInterface.h"
#include "platform/clock.h"
#include "render/cRenderer.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/game/shell/HudTestSupport.h"
#include "tests/render/RecordingRenderer.h"
#include "tests/tools/DataBuild.h"

namespace hudtest {

namespace fs = std::filesystem;

inline std::string LanguageTable() {
  std::string table;
  for (const char* id : {"GUI_SKIP", "GUI_LOWMANAW", "TASK_SPELL", "PU_FIREBALL", "PU_BLIZZARD", "PU_LIGHTNING"}) {
    scripttest::AddText(table, id, id);
  }
  scripttest::AddText(table, "TASK_SPELLC",
                      "At 100%% you found %s, a power-up of a name long enough to outgrow any fixed buffer of old!");
  return table;
}

// The interface of a world on a window of that size; the configured width decides the small-screen
// halving (0: full quality).
class HudEnv : public recordingtest::EngineServices {
 public:
  explicit HudEnv(int32_t windowWidth = 960, int32_t windowHeight = 600, int32_t configuredWidth = 0) {
    platform::FixTickCount(4242);
    cDisplaySettings settings;
    settings.configuredWidth = configuredWidth;
    SetDisplaySettings(settings);
    const fs::path& run = datatest::BuiltRun();
    for (const char* part : {"Textures", "FontMetrics", "Scripts/tokens", "Audio/sfx"}) {
      fs::create_directories(fs::path("Data") / part);
      fs::copy(run / "Data" / part, fs::path("Data") / part, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    folder.Write("Scripts/lang7.zln", LanguageTable());
    StartServices(windowWidth, windowHeight);
    interpreter->LoadLanguage();
    root = new cInterface();  // the texts' fonts
    game = std::make_unique<cGame>();
    game->LoadTokenKinds();
    level = std::make_unique<cLevel>();
    profile = std::make_unique<cProfile>();
    world = new cGameWorld;
    world->CreatePrototypes();
    game->SetWorld(world);
    game->SetLevel(level.get());
    game->SetProfile(profile.get());
    // Shown, as the world's first view shows it.
    world->GetInterface()->SetHidden(false);
    log.Clear();
  }
  ~HudEnv() {
    game->SetWorld(nullptr);
    game->SetLevel(nullptr);
    game->SetProfile(nullptr);
    delete world;
    level.reset();
    profile.reset();
    game.reset();
    delete root;
  }

  cGameInterface* hud() const { return world->GetInterface(); }
  cGameInterfaceProbe probe() const { return cGameInterfaceProbe(hud()); }
  int32_t W() const { return renderer->GetVirtualWidth(); }

  // Frames of 0.1 s of the widget update (the interface's own and its children's).
  void Frames(int n) {
    for (int i = 0; i < n; ++i) hud()->Update(0.1f, 0.1f);
  }
  // The sounds started since the last call, by name.
  std::vector<std::string> Started() {
    std::vector<std::string> names;
    for (int32_t i = 1; i < 32; ++i) {
      cSoundChannel* channel = sound->GetChannel(i);
      if (!channel || !channel->IsPlaying() || !channel->GetSound()) continue;
      names.push_back(channel->GetSound()->name.CStr());
      channel->Stop();
    }
    return names;
  }

  cInterface* root = nullptr;
  std::unique_ptr<cGame> game;
  std::unique_ptr<cLevel> level;
  std::unique_ptr<cProfile> profile;
  cGameWorld* world = nullptr;
};

// The widget update in 0.1 s frames from time 0; checks run at the times asked for.
class Clock {
 public:
  explicit Clock(HudEnv& e) : env(e) {}
  void To(float seconds) {
    const int target = static_cast<int>(std::lround(seconds * 10.0f));
    env.Frames(target - frames);
    frames = target;
  }

 private:
  HudEnv& env;
  int frames = 0;
};

// The enemy actor of the duel, ready and named by its class, with its wand's colour.
inline ceActor* ReadyEnemy(HudEnv& env, const char* wandColour) {
  auto* enemy = static_cast<ceActor*>(env.world->SpawnEntity("enemy", "ACTOR"));
  cCommand named;
  named.Set(false, "ACTOR", ceActor::kCmdSetClassName, "SetClassName darkmage");
  enemy->ExecuteCommand(&named);
  enemy->SetStringProperty("WandColor", wandColour);
  env.world->SetActors(nullptr, enemy);
  env.world->SetSetUp(true);
  return enemy;
}

}  // namespace hudtest
