// fuzz-links: qv_game_shell
// Arbitrary bytes as the lines of a level script, split on CR LF, run in the context of a level
// whose board of 4 x 4 fields stands in a world with a camera, way points, an animated prop, a
// light, the heroine and an enemy; lines beginning "enemy " run on the enemy instead (its
// properties). The first byte makes the level a battle, timed or survival one (or leaves its type
// to the script) and the first line is also the language's stage text. Then the queue's
// synchronous pass and 300 frames of 0.05 s with the events that end waits and stages (a push, a
// skip, full mana, the enemy gone, the level's end, a win) and clicks on the power-up slots; then
// the level saved, its save loaded into a fresh level and played for a while, and saved again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cInterpreter.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceCamera.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "scene/cParticleSystem.h"
#include "tests/fuzz/FuzzSceneSupport.h"
#include "tests/game/shell/GameInterfaceFrameProbe.h"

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
  // The heroine, the enemy and the first survival enemies, without figures.
  for (const char* actorClass : {"quillaven", "rival", "witch", "deathwizard", "wingeddemon"}) {
    Put(fuzzscene::Folder() + "/Data/Scripts/actors/" + actorClass + ".zsc",
        "sp \"MaxMana\" 150\r\nsp \"HitOffsetY\" 1\r\nsp \"HitOffsetZ\" -2\r\n");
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
  world->SpawnEntity("wp_player", "WAYPOINT")->SetPositionXYZ(-20.0f, 0.0f, 0.0f);
  world->SpawnEntity("wp_enemy", "WAYPOINT")->SetPositionXYZ(20.0f, 0.0f, 0.0f);
  auto* player = dynamic_cast<ceActor*>(world->SpawnEntity("player", "ACTOR"));
  ceActor::SetActorClass(player, "quillaven", false);
  world->SpawnEnemyActor("rival");
  world->SetActors(player, world->GetEnemyActor());
  world->SpawnEntity("item00", "ANIMATED");
  world->SpawnEntity("light", "LIGHT");
  world->Transform(cMatrix4(), false);
  world->GetInterface()->SetMode(cGameInterface::kModePlaying);
  // Shown, so that its widgets move and fade in the frames.
  world->GetInterface()->SetHidden(false);
  return world;
}

// Frames of the level and the world, with the events that end the waits.
void Play(cLevel* level, cGameWorld* world, int frames) {
  for (int frame = 1; frame <= frames; ++frame) {
    if (frame == 40) level->EndInteractionWait();
    if (frame == 60) level->SkipStory();
    if (frame == 80) level->SetPlayerMana(level->GetProperty("ManaAmount", 0));
    if (frame == 100 || frame == 160) world->DeleteBody(world->GetEnemyActor());
    if (frame == 120) level->SetProperty("Challenge_Level", 3.0f, 0);
    if (frame == 200) world->GetInterface()->SetLevelWon(true);
    if (frame == 250) world->GetInterface()->SetMode(cGameInterface::kModeLevelEnd);
    level->Update(0.05f);
    world->Update(0.05f, 0.05f);
    // The power-up slots clicked in turn, whatever the lines put there.
    if (frame % 30 == 15) {
      cGameInterfaceFrameProbe hud{world->GetInterface()};
      hud.hud->OnEvent(hud.powerUpButton(frame / 30 % 3), cInterfaceObject::kEventClick, 0, 0.0f, 0.0f, nullptr);
    }
    world->GetInterface()->Update(0.05f, 0.05f);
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
    g->LoadActorClasses();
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
  static const char* const kTypes[] = {"battle", "timed", "survival", nullptr};
  if (const char* type = size > 0 ? kTypes[data[0] % 4] : nullptr) {
    level->SetStringProperty("Type", type);
    level->SetProperty("Challenge_Level", 1.0f, 0);
    level->SetProperty("ManaAmount", 100.0f, 0);
    level->SetStringProperty("Enemy", "rival");
  }
  level->SetMenuMode(false);
  // The fields first, so that the lines' board commands find them.
  level->BuildBoard();
  interpreter->SetCurrentModule(nullptr);

  const char* text = reinterpret_cast<const char*>(data);
  {
    size_t end = 0;
    while (end < size && !(end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')) ++end;
    std::string table = std::string("GUI_LEVEL") + '\0' + std::string(text, end) + '\0';
    for (int k = 0; k < 7; ++k) table += "TOKEN_UPGRADED_0" + std::to_string(k) + '\0' + "up %d %s" + '\0';
    Put(fuzzscene::Folder() + "/Data/Scripts/lang7.zln", table);
    interpreter->LoadLanguage();
  }
  size_t start = 0;
  bool stop = false;
  while (start < size && !stop) {
    size_t end = start;
    while (end < size && !(end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')) ++end;
    const std::string line(text + start, end - start);
    cModule* context = level;
    const char* command = line.c_str();
    if (line.rfind("enemy ", 0) == 0) {
      context = world->GetEnemyActor();
      command += 6;
    }
    if (context && interpreter->Execute(context, command)) stop = true;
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
