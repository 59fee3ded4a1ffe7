// fuzz-links: qv_game_shell
// Arbitrary bytes as script lines, split on CR LF, each run against the prototype and a spawn of
// every board class (token, field, arrow) of a world with a level of 2 x 2 fields; the world
// steps after every line, and each body's saved form is written at the end. Lines set the
// properties the classes answer ("sp \"Color\" \"zz\"", "sp \"Image\" \"\"", "sp \"Position\"
// 1e38 0 0", "sp \"Name\" \"f\"") and connect bodies ("ConnectTo \"f\"", "DisconnectFrom t").
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cInterpreter.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "scene/cParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cInterpreter* interpreter = new cInterpreter();
  static cGame* game = new cGame();
  static cpsFlow* flow = [] {
    auto* f = new cpsFlow;
    f->Resize(64);
    return f;
  }();
  auto* world = new cGameWorld;
  world->CreatePrototypes();
  for (const char* system : {"ps_gravityspark", "ps_fire", "ps_chain", "ps_crystal"}) world->AddParticleSystem(system, flow);
  auto* level = new cLevel;
  auto* profile = new cProfile;
  game->SetWorld(world);
  game->SetLevel(level);
  game->SetProfile(profile);
  level->SetProperty("BoardTokenCount", 2.0f, 0);
  for (int32_t r = 0; r < 2; ++r) {
    for (int32_t c = 0; c < 2; ++c) {
      auto* cell = static_cast<ceField*>(world->SpawnEntity("cell", "FIELD"));
      cell->SetPositionXYZ(10.0f * r, 10.0f * c, 0.0f);
      cell->SetLayerCount(r + c);
      level->SetCell(r, c, cell);
    }
  }
  // One spawn of each class, set going: a settled token, a token pushed into row 0, a field, an arrow.
  auto* resident = static_cast<ceToken*>(world->SpawnEntity("t", "TOKEN"));
  ceField* home = level->GetCell(1, 1);
  home->SetToken(resident);
  resident->SetField(home);
  resident->Appear(0.0f);
  auto* pusher = static_cast<ceToken*>(world->SpawnEntity("p", "TOKEN"));
  pusher->PopIntoField(level->GetCell(0, 0), 4, 0);
  cBody* targets[] = {world->GetPrototype("TOKEN"), world->GetPrototype("FIELD"), world->GetPrototype("ARROW"),
                      resident, pusher, world->SpawnEntity("f", "FIELD"), world->SpawnEntity("a", "ARROW")};
  interpreter->SetCurrentModule(nullptr);

  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  bool stop = false;
  while (start < size && !stop) {
    size_t end = start;
    while (end < size && !(end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')) ++end;
    const std::string line(text + start, end - start);
    for (cBody* target : targets) {
      if (interpreter->Execute(target, line.c_str())) stop = true;
    }
    // Stepping may delete the two tokens once they have left: they are not targeted after that.
    world->Update(0.1f, 0.1f);
    world->Transform(cMatrix4(), true);
    if (!world->FindChild("t") || world->FindChild("t") != resident) targets[3] = targets[0];
    if (!world->FindChild("p") || world->FindChild("p") != pusher) targets[4] = targets[1];
    start = end + 2;
  }
  for (cBody* target : targets) target->SaveScript("", true);
  world->SaveScript("", true);

  interpreter->SetCurrentModule(nullptr);
  game->SetWorld(nullptr);
  game->SetLevel(nullptr);
  game->SetProfile(nullptr);
  delete world;
  delete level;
  delete profile;
  return 0;
}
