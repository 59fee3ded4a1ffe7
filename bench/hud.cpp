// bench-links: qv_game_shell
// A battle's in-game interface with every effect it has running at once: all sixteen vial orbs
// and eight crystal icons in flight (relaunched as they land), ten story glows of every kind and
// ten story particle streams, a crystal flash on the chapter progress bar (again as each one
// ends), the talk text, the three power-up slots' flights, both sides' bars moving, and the
// statistics text shown. A frame is the renderer's frame on the recording device with the world's
// own layer hidden: the root interface's update (the HUD's steps and its widget tree), the tree's
// layout and its drawing. 10,000 frames of 1/60 s over the built demo data (the run folder; plain
// stand-ins when it is missing). No fair reference exists: the figure is the 99th-percentile frame
// against a sixteenth of a 60 Hz frame, so a ratio of 1 leaves the HUD a sixteenth of the frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BoardBenchSupport.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "platform/gpu_recording.h"
#include "render/cLayer.h"
#include "render/cRenderer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kDefaultFrames = 10000;
constexpr float kDt = 1.0f / 60.0f;
constexpr double kReferenceMs = 1000.0 / 60.0 / 16.0;

// The potions' colours of the first two kinds, as the vials show them.
constexpr ARGB kOrbColours[2] = {0x00FF5020u, 0x0060B0FFu};

ceActor* SpawnActor(cGameWorld* world, const char* name, const char* actorClass) {
  auto* actor = static_cast<ceActor*>(world->SpawnEntity(name, "ACTOR"));
  if (actor) ceActor::SetActorClass(actor, actorClass, false);
  return actor;
}

// What keeps every effect going: the launches find the free orbs and icons themselves and drop the
// rest; the others restart on their own periods.
void KeepEffectsRunning(cGameInterface* hud, int32_t frame, const int32_t kinds[3]) {
  const float t = static_cast<float>(frame) * kDt;
  for (int32_t k = 0; k < cGameInterface::kVialOrbCount; ++k) {
    const int32_t vial = k % 2;
    hud->LaunchVialOrb(200.0f + 40.0f * static_cast<float>(k), 500.0f + 30.0f * std::sin(t + static_cast<float>(k)),
                       kOrbColours[vial], vial, 0.05f * static_cast<float>(k));
  }
  for (int32_t k = 0; k < cGameInterface::kCrystalIconCount; ++k) {
    hud->LaunchCrystalIcon(600.0f + 50.0f * static_cast<float>(k), 400.0f);
  }
  // A flash lasts 5 s and the progress bar fades out over 2 s after it.
  if (frame % 420 == 0) hud->ShowProgressBar(true);
  // The talk: 1 s of fade, 5.5 s shown.
  if (frame % 400 == 0) hud->ShowTalk(frame % 800 == 0 ? "TASK_MANA" : "TASK_SPELL");
  // The slots' flights last 1.5 s; every 2 s the slots are emptied and earned again. The
  // announcement's text holder belongs to the world, not the HUD: the cooldown keeps it out.
  if (frame % 120 == 0) {
    for (int32_t s = 0; s < cGameInterface::kPowerUpSlotCount; ++s) hud->SetPowerUpSlot(s, -1);
    hud->SetAnnounceCooldown(1000.0f);
    for (int32_t s = 0; s < cGameInterface::kPowerUpSlotCount; ++s) {
      hud->AnnouncePowerUp(kinds[s], 1 + s % 2, 700.0f + 120.0f * static_cast<float>(s), 600.0f);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A smaller count for profiling runs.
  const int32_t frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : kDefaultFrames;
  // A scratch working folder with a copy of the run folder's data (the game converts the models
  // it loads in place, and the run folder must stay as the build made it), then the engine's
  // services.
  recordingtest::EngineServices services;
  const fs::path built = fs::path(QV_BINARY_DIR) / "run" / "Data";
  const bool haveData = fs::is_directory(built / "Textures" / "gui" / "main");
  if (haveData) {
    std::error_code ec;
    fs::copy(built, fs::current_path() / "Data", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  } else {
    boardbench::PrepareBoardFolder(fs::current_path());
  }
  services.StartServices();
  services.interpreter->LoadLanguage();
  cRenderer* renderer = services.renderer;
  auto* root = new cInterface();
  root->Init();
  auto* game = new cGame;
  game->LoadTokenKinds();
  game->LoadActorClasses();
  auto* level = new cLevel;
  auto* profile = new cProfile;
  auto* world = new cGameWorld;
  world->CreatePrototypes();
  game->SetWorld(world);
  game->SetLevel(level);
  game->SetProfile(profile);

  level->SetStringProperty("Type", "battle");
  level->SetLevelName("level_1_05");
  level->SetStringProperty("CrystalImage", "progress_crystal_a_01");
  level->SetProperty("CrystalX", 300.0f, 0);
  level->SetProperty("CrystalY", 120.0f, 0);
  level->SetProperty("ManaAmount", 100.0f, 0);
  ceActor* player = SpawnActor(world, "player", "quillaven");
  ceActor* enemy = SpawnActor(world, "enemy", "darkmage");
  world->SetActors(player, enemy);
  if (enemy) enemy->SetProperty("MaxMana", 100.0f, 0);
  world->SetPaused(false);
  // Only the interface's layer is drawn: the world's figures are not the HUD's cost.
  if (cLayer* layer = world->GetLayer()) layer->SetVisible(false);

  cGameInterface* hud = world->GetInterface();
  hud->SetHidden(false);
  hud->SetMode(cGameInterface::kModeLevelStart);
  hud->SetMode(cGameInterface::kModePlaying);
  hud->SetCinematicMode(false, true);
  // The HUD's widget names lead with their place among its children.
  cText* stats = nullptr;
  for (int32_t i = 0; i < hud->GetChildCount() && !stats; ++i) {
    cModule* child = hud->GetChildAt(i);
    if (cString::EqualsText(child->GetName().Right(9), "statsText")) stats = dynamic_cast<cText*>(child);
  }
  if (!stats) {
    std::fprintf(stderr, "hud: the interface has no statistics text\n");
    return 1;
  }
  stats->SetHidden(false);
  for (int32_t g = 0; g < cGameInterface::kStoryGlowCount; ++g) {
    hud->SetStoryGlow(g, g % 3, 150.0f * static_cast<float>(g), 300.0f, 200.0f, 0.5f + 0.1f * static_cast<float>(g),
                      0xC0FFD080u, 2.0f, "default");
  }
  for (int32_t f = 0; f < cGameInterface::kStoryFlowCount; ++f) {
    hud->SetStoryParticleFlow(f, f % 2 ? "steam" : "glitter", 30.0f, 100.0f, 200.0f, 0xFFFFFFFFu,
                              f % cGameInterface::kStoryImageCount);
  }
  // The first three kinds that name a power-up (or the first three kinds).
  int32_t kinds[3] = {0, 1, 2};
  for (int32_t k = 0, found = 0; k < game->GetTokenKindCount() && found < 3; ++k) {
    if (!game->GetTokenKind(k)->GetStringProperty("PowerUp").IsEmpty()) kinds[found++] = k;
  }

  // The device keeps every call it records; the frames' records go between frames (the buffer stays
  // allocated), so the figure is the interface's, not a growing log's.
  auto* gpu = static_cast<platform::RecordingGpu*>(renderer->GetDirect3D());
  std::vector<double> times;
  times.reserve(static_cast<size_t>(frames));
  for (int32_t frame = 0; frame < frames; ++frame) {
    const float t = static_cast<float>(frame) * kDt;
    level->SetPlayerMana(50.0f + 40.0f * std::sin(t));
    level->SetEnemyMana(50.0f + 40.0f * std::cos(0.7f * t));
    KeepEffectsRunning(hud, frame, kinds);
    if (platform::RecordingDevice* device = gpu->LastDevice()) device->ClearRecords();
    const Clock::time_point start = Clock::now();
    renderer->RenderFrame(kDt);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const int32_t mode = hud->GetMode();
  // The HUD resets the counters in its update, before the drawing: they hold the last frame's draw.
  const int32_t draws = renderer->GetStatistic(cRenderer::kStatDrawCalls);
  const int32_t triangles = renderer->GetStatistic(cRenderer::kStatTriangles);
  std::sort(times.begin(), times.end());
  const double p99 = times[static_cast<size_t>(frames) * 99 / 100];
  std::printf("hud: %d frames, %s data, mode %d at the end, last frame %d draws of %d triangles, median %.3f ms, "
              "worst %.3f ms\n",
              frames, haveData ? "built" : "stand-in", mode, draws, triangles, times[static_cast<size_t>(frames) / 2],
              times.back());
  std::printf("hud: ours %.3f ms, reference %.3f ms (1/16 of 60 Hz), ratio %.2f\n", p99, kReferenceMs,
              p99 > 0.0 ? kReferenceMs / p99 : 0.0);

  boardbench::EndDuel(game, world, level, profile);
  delete root;
  return 0;
}
