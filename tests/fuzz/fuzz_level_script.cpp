// fuzz-links: qv_game_shell
// Arbitrary bytes as the lines of a level script, split on CR LF, run in the context of a level
// whose board of 4 x 4 fields stands in a world with a camera, a way point, an animated prop and
// a light; then the queue's synchronous pass and 300 frames of 0.05 s with the events that end
// waits (a push, a skip, the level's end, a win, a stage); then the level saved, its save loaded
// into a fresh level and played for a while, and saved again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cInterpreter.h"
#include "game/entities/ceCamera.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "scene/cParticleSystem.h"
#include "tests/fuzz/FuzzSceneSupport.h"

namespace {

void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void RemoveData() {
  std::error_code ignored;
  std::filesystem::remove_all(fuzzscene::Folder() + "/Data", ignored);
  std::filesystem::remove_all(fuzzscene::Folder() + "/user", ignored);
}

// Three token kinds, and the per-user folder for the save inside the scope's folder.
void PutData() {
  for (const char* kind : {"a_fire", "b_ice", "c_leaf"}) {
    Put(fuzzscene::Folder() + "/Data/Scripts/tokens/" + kind + ".zsc", "sp \"Color\" \"ff8020\"\r\n");
  }
  std::filesystem::create_directories(fuzzscene::Folder() + "/user/Corvane/Brindlewick");
  setenv("XDG_DATA_HOME", (fuzzscene::Folder() + "/user").c_str(), 1);
  std::atexit(&RemoveData);
}

cGameWorld* NewWorld() {
  auto* world = new cGameWorld;
  world->CreatePrototypes();
  // A staged scene: the world steps its bodies as a set-up world does.
  world->SetSetUp(true);
  static cpsFlow* flow = [] {
    auto* f = new cpsFlow;
    f->Resize(64);
    return f;
  }();
  for (const char* system : {"ps_gravityspark", "ps_fire", "ps_chain", "ps_crystal", "ps_smoke", "ps_blursmoke",
                             "ps_beam", "ps_debris", "ps_mist", "ps_blizzard", "ps_glitter", "ps_steam"}) {
    world->AddParticleSystem(system, flow);
  }
  world->SetCamera(dynamic_cast<ceCamera*>(world->SpawnEntity("Camera", "CAMERA")));
  world->SpawnEntity("wp0", "WAYPOINT")->SetPositionXYZ(5.0f, 5.0f, -5.0f);
  world->SpawnEntity("item00", "ANIMATED");
  world->SpawnEntity("light", "LIGHT");
  world->Transform(cMatrix4(), false);
  world->GetInterface()->SetMode(cGameInterface::kModePlaying);
  return world;
}

// Frames of the level and the world, with the events that end the waits.
void Play(cLevel* level, cGameWorld* world, int frames) {
  for (int frame = 1; frame <= frames; ++frame) {
    if (frame == 40) level->EndInteractionWait();
    if (frame == 60) level->SkipStory();
    if (frame == 120) level->SetProperty("Challenge_Level", 3.0f, 0);
    if (frame == 200) world->GetInterface()->SetLevelWon(true);
    if (frame == 250) world->GetInterface()->SetMode(cGameInterface::kModeLevelEnd);
    level->Update(0.05f);
    world->Update(0.05f, 0.05f);
    world->GetInterface()->Update(0.0f, 0.05f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  static const bool dataWritten = (PutData(), true);
  (void)dataWritten;
  static cInterpreter* interpreter = new cInterpreter();
  static cGame* game = [] {
    auto* g = new cGame();
    g->LoadTokenKinds();
    return g;
  }();
  cGameWorld* world = NewWorld();
  auto* level = new cLevel;
  auto* profile = new cProfile;
  game->SetWorld(world);
  game->SetLevel(level);
  game->SetProfile(profile);
  level->SeedRandom(7u);
  level->SetProperty("BoardTokenCount", 4.0f, 0);
  level->SetStringProperty("OriginalName", "level_f");
  level->SetMenuMode(false);
  // The fields first, so that the lines' board commands find them.
  level->BuildBoard();
  interpreter->SetCurrentModule(nullptr);

  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  bool stop = false;
  while (start < size && !stop) {
    size_t end = start;
    while (end < size && !(end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')) ++end;
    const std::string line(text + start, end - start);
    if (interpreter->Execute(level, line.c_str())) stop = true;
    start = end + 2;
  }
  level->RunSynchronousPass();
  Play(level, world, 300);
  const cString saved = level->SaveScript("", false);
  {
    cFileSystem* files = cFileSystem::GetInstance();
    cFS_File* file = files->Open("@Corvane\\Brindlewick\\fuzz_level.zsc");
    file->FreeData();
    file->WriteLine(saved);
    files->Close(file);
  }

  // The save into a fresh level and world.
  game->SetWorld(nullptr);
  game->SetLevel(nullptr);
  delete world;
  delete level;
  world = NewWorld();
  level = new cLevel;
  game->SetWorld(world);
  game->SetLevel(level);
  level->SeedRandom(7u);
  level->Load("fuzz_level", true);
  level->BuildBoard();
  Play(level, world, 120);
  level->SaveScript("", false);

  interpreter->SetCurrentModule(nullptr);
  game->SetWorld(nullptr);
  game->SetLevel(nullptr);
  game->SetProfile(nullptr);
  delete world;
  delete level;
  delete profile;
  return 0;
}
