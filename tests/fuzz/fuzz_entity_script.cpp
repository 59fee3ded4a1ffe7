// fuzz-links: qv_game_shell
// Arbitrary bytes as script lines, split on CR LF, each run against the prototype and a spawn of
// every entity class of a world with a level of 2 x 2 fields; the world steps after every line,
// and each body's saved form is written at the end. Lines set the properties the classes answer
// ("sp \"Color\" \"zz\"", "sp \"Save_ClassID\" 8", "sp \"Save_TargetObjectID\" \"nobody\"",
// "sp \"Size\" 1e9", "sp \"Model\" \"props/x\"", "sp \"Position\" 1e38 0 0", "sp \"Name\" \"f\"")
// and connect bodies ("ConnectTo \"f\"", "DisconnectFrom t"); for the actor, whose class has a
// small figure, they are class-script lines ("sp \"Model\" \"actors/duel\"", "sp \"AnimDie\" \"0\"",
// "sp \"FavToken\" 99", "sp \"WandColor\" \"-1\""), and each line also asks it for the action of
// the line's length. The scene's entities are set going first: collectibles of several classes in
// flight at the enemy actor, a following camera that the picking ray looks through, a flickering
// light, a text holder on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cInterpreter.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceMouseRayCast.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "scene/cParticleSystem.h"
#include "tests/fuzz/FuzzSceneSupport.h"

namespace {

// The actor's class: a figure of a bone with a wand point and a mesh under it, and one animation.
// Written once into the scope's folder (the first load converts the text forms) and removed at
// exit, before the folder itself.
void PutActorClass() {
  fuzzscene::Put("Data/Models/actors/duel.z3dt",
      "*BONE spine\r\n*PARENT Scene_Root\r\n*NEUTRALPOS 0 10 0\r\n*BONE Effect_wand\r\n*PARENT spine\r\n"
      "*NEUTRALPOS 2 0 0\r\n*MESH body\r\n*PARENT Scene_Root\r\n*VERTICES 3\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n"
      "*INDICES 1\r\n0 1 2\r\n*CLUSTER clothes\r\n0\r\n*DEFORMERS\r\nspine\r\n*WEIGHTS\r\n1\r\n1\r\n1\r\n");
  fuzzscene::Put("Data/Models/actors/duel_act.zant", "*BONE spine\r\n*LOCALPOS 0 0 10 0\r\n*LOCALPOS 9 0 10 0\r\n");
  std::string script = "sp \"ScaleFactor\" 1.5\r\nsp \"Model\" \"actors/duel\"\r\n";
  for (const char* slot : {"AnimStand", "AnimDie", "AnimHurtWeak", "AnimHurtHard", "AnimWin", "AnimTokenLeftClose", "AnimPowerUpOver"}) {
    script += std::string("sp \"") + slot + "\" \"actors/duel_act\"\r\n";
  }
  script += "sp \"Material1\" \"SYSTEM/blended\"\r\nsp \"WandColor\" \"ff8030\"\r\nsp \"FavToken\" 0\r\n";
  fuzzscene::Put("Data/Scripts/actors/duel.zsc", script);
  std::atexit(&fuzzscene::RemoveData);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  static const bool classWritten = (PutActorClass(), true);
  (void)classWritten;
  static cInterpreter* interpreter = new cInterpreter();
  static cGame* game = new cGame();
  static cpsFlow* flow = [] {
    auto* f = new cpsFlow;
    f->Resize(64);
    return f;
  }();
  auto* world = new cGameWorld;
  world->CreatePrototypes();
  // A staged scene: the world steps its bodies as a set-up world does.
  world->SetSetUp(true);
  for (const char* system : {"ps_gravityspark", "ps_fire", "ps_chain", "ps_crystal", "ps_smoke", "ps_blursmoke",
                             "ps_beam", "ps_debris", "ps_mist", "ps_blizzard", "ps_glitter", "ps_steam"}) {
    world->AddParticleSystem(system, flow);
  }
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
  // The actor faces the arrow and is the world's enemy, frozen for a while, with a spell running.
  auto* actor = static_cast<ceActor*>(world->SpawnEntity("d", "ACTOR"));
  ceActor::SetActorClass(actor, "duel", false);
  cBody* arrow = world->SpawnEntity("a", "ARROW");
  actor->SetFaceTarget(arrow);
  world->SetActors(nullptr, actor);
  level->SetEnemyFreezeTimer(0.5f);
  level->SetEnemySpell(13, 1.0f);
  cBody* targets[] = {world->GetPrototype("TOKEN"), world->GetPrototype("FIELD"), world->GetPrototype("ARROW"),
                      resident, pusher, world->SpawnEntity("f", "FIELD"), arrow, world->GetPrototype("ACTOR"), actor};

  // The scene's classes: each spawn is found again by its name before every line (it may have
  // removed itself), else its prototype stands in.
  struct Scene {
    const char* name;
    const char* tag;
  };
  static const Scene kScene[] = {
      {"Camera", "CAMERA"},      {"ps_holder", "PARTICLEHOLDER"}, {"ExplosionLight", "LIGHT"},
      {"ProjectileLight", "LIGHT"}, {"grid", "GRID"},           {"prop", "STATIC"},
      {"anim", "ANIMATED"},      {"GameRayCast", "MOUSERAYCAST"}, {"wp", "WAYPOINT"},
      {"orb", "COLLECTIBLE"},    {"glow", "COLLECTIBLE"},         {"item", "COLLECTIBLE"},
      {"pu", "COLLECTIBLE"},     {"beam", "COLLECTIBLE"},         {"grass", "FOLIAGECONTROL"},
      {"hotspot", "MOUSEDETECTORSPHERE"}, {"th", "TEXTHOLDER"},
  };
  // Held by pointer: a "Name" line may rename a prototype out of the world's table.
  cBody* prototypes[sizeof(kScene) / sizeof(kScene[0])];
  for (size_t i = 0; i < sizeof(kScene) / sizeof(kScene[0]); ++i) {
    prototypes[i] = world->GetPrototype(kScene[i].tag);
    world->SpawnEntity(kScene[i].name, kScene[i].tag);
  }
  cBody* enemy = actor;
  world->GetInterface()->SetMode(cGameInterface::kModePlaying);
  auto* camera = static_cast<ceCamera*>(world->FindBody("Camera"));
  camera->SetMode(ceCamera::kFollow);
  camera->SetWantedPosition(cVector3(0, 110, -75), true);
  camera->SetTarget(cVector3(0, 0, -20), true);
  camera->Shake(1.0f, 0.1f);
  static_cast<ceMouseRayCast*>(world->FindBody("GameRayCast"))->SetViewLayer(world->GetLayer());
  static_cast<ceMouseRayCast*>(world->FindBody("GameRayCast"))->AddTargetGroup("Collectibles");
  static_cast<ceLight*>(world->FindBody("ExplosionLight"))->SetFlicker(1, 2.0f, 1.0f, 0xFFFF0000u, 0xFF00FF00u, 50.0f);
  static_cast<ceTextHolder*>(world->FindBody("th"))
      ->SetText(false, 4, 0.2f, 0.3f, 0.2f, cVector3(100, 100, 0), "Go", 32.0f, 0xFFFFFFFFu, 0xFFC0C0C0u);
  struct Flight {
    const char* name;
    int32_t classId;
    int32_t subIndex;
    int32_t path;
  };
  const Flight flights[] = {{"orb", ceCollectible::kProjectile, 11, ceCollectible::kArc},
                            {"glow", ceCollectible::kGlow, 1, ceCollectible::kNoFlight},
                            {"pu", ceCollectible::kPowerUp, 16, ceCollectible::kLowArc},
                            {"beam", ceCollectible::kBeam, 0, ceCollectible::kNoFlight}};
  for (const Flight& f : flights) {
    auto* c = static_cast<ceCollectible*>(world->FindBody(f.name));
    c->SetClassID(f.classId);
    c->SetSubIndex(f.subIndex);
    c->SetParam(1.5f);
    c->Launch(cVector3(20, 0, 0), cVector3(0, 0, -10), enemy, 0.4f, f.path);
  }
  static_cast<ceCollectible*>(world->FindBody("item"))->SetClickable(true);
  interpreter->SetCurrentModule(nullptr);
  auto sceneTarget = [&](size_t i) {
    cBody* body = world->FindBody(kScene[i].name);
    return body ? body : prototypes[i];
  };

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
    for (size_t i = 0; i < sizeof(kScene) / sizeof(kScene[0]); ++i) {
      if (interpreter->Execute(prototypes[i], line.c_str())) stop = true;
      if (interpreter->Execute(sceneTarget(i), line.c_str())) stop = true;
    }
    if (cBody* item = world->FindBody("item")) {
      if (auto* c = dynamic_cast<ceCollectible*>(item)) c->Click();
    }
    if (targets[8] == actor) actor->SetAction(static_cast<int32_t>(line.size() % 19));
    // Stepping may delete the two tokens once they have left, and the actor once it has died (or
    // the arrow it faces, renamed and deleted): they are not targeted after that.
    world->Update(0.1f, 0.1f);
    world->Transform(cMatrix4(), true);
    if (!world->FindChild("t") || world->FindChild("t") != resident) targets[3] = targets[0];
    if (!world->FindChild("p") || world->FindChild("p") != pusher) targets[4] = targets[1];
    if (!world->FindChild("d") || world->FindChild("d") != actor) targets[8] = targets[7];
    start = end + 2;
  }
  for (cBody* target : targets) target->SaveScript("", true);
  for (size_t i = 0; i < sizeof(kScene) / sizeof(kScene[0]); ++i) sceneTarget(i)->SaveScript("", true);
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
