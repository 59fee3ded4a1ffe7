// fuzz-links: qv_game_shell
// Arbitrary bytes as a world script, run with the world as the current module into a cleared
// world with its prototypes and presets, for a level of 2 x 2 fields; then the world is set up,
// stepped and drawn, a property commit sets it up again, and it is cleared. Scripts spawn bodies
// of every class and of none ("SpawnEntity \"x\" \"ACTIVE\""), despawn the set-up's own bodies
// ("DespawnEntity \"Camera\""), set the world's properties ("sp \"FogColor\" \"zz\"",
// "sp \"Offset\" 1e38") and enter blocks of bodies ("> \"ps_smoke\"").
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cInterpreter.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "tests/fuzz/FuzzSceneSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  static cInterpreter* interpreter = new cInterpreter();
  static cGame* game = new cGame();
  static cLevel* level = new cLevel();
  static cProfile* profile = new cProfile();
  {
    std::filesystem::create_directories("Data/Worlds");
    std::ofstream("Data/Worlds/fuzz.zsc", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
  }
  auto* world = new cGameWorld;
  world->SeedRandom(1);
  world->CreatePrototypes();
  game->SetWorld(world);
  game->SetLevel(level);
  game->SetProfile(profile);
  level->Reset();
  level->SetStringProperty("Type", "battle");
  level->SetProperty("BoardTokenCount", 2.0f, 0);

  world->Clear();
  world->ResetFog();
  world->CreateParticlePresets();
  interpreter->SetCurrentModule(world);
  interpreter->RunScript("Worlds/fuzz", nullptr);
  interpreter->SetCurrentModule(nullptr);
  world->Setup();
  for (int i = 0; i < 4; ++i) {
    world->Update(0.05f, 0.05f);
    world->Transform(cMatrix4(), true);
  }
  world->SetProperty("FogType", 1.0f);
  world->Update(0.3f, 0.3f);
  world->Clear();

  game->SetWorld(nullptr);
  delete world;
  std::error_code ignored;
  std::filesystem::remove_all("Data", ignored);
  return 0;
}
