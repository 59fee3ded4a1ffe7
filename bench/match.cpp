// bench-links: qv_game_shell
// Match resolution on 2,000 random 16 x 16 battle boards of the seven kinds (fixed seed, the runs
// the draw makes kept), spawned as a save's board is (tokens on every cell, appearing at once):
// one ResolveMatches per board with everything it spawns (texts, projectiles, the power-up
// announcement, the light). No fair reference exists; the figure is the 99th-percentile time of a
// resolution against a 60 Hz frame: the ratio says how many resolutions fit one frame.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BoardBenchSupport.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "render/cRenderer.h"
#include "scene/cParticleSystem.h"


namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kBoard = 16;
constexpr int32_t kDefaultBoards = 2000;
constexpr double kFrameMs = 1000.0 / 60.0;

// Every token, projectile, text and effect of the last board goes; the fields stay.
void ClearBoard(cGameWorld* world, cLevel* level) {
  for (int32_t i = world->GetChildCount() - 1; i >= 0; --i) {
    cModule* child = world->GetChildAt(i);
    if (child->GetType() == "TOKEN" || child->GetType() == "COLLECTIBLE" || child->GetType() == "TEXTHOLDER") {
      world->DeleteBody(static_cast<cBody*>(child));
    }
  }
  for (int32_t r = 0; r < kBoard; ++r) {
    for (int32_t c = 0; c < kBoard; ++c) level->GetCell(r, c)->ClearSlots();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A smaller count for profiling runs.
  const int32_t kBoards = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultBoards;
  // A scratch working folder, the data copied in, then the engine's services.
  recordingtest::EngineServices services;
  boardbench::PrepareBoardFolder(fs::current_path());
  services.StartServices();
  auto* game = new cGame;
  game->LoadTokenKinds();
  auto* world = new cGameWorld;
  world->CreatePrototypes();
  std::vector<cParticleSystem*> systems;
  auto* holder = new cBody;
  holder->AttachTo(world, "particles");
  for (const char* name : {"ps_gravityspark", "ps_fire", "ps_chain", "ps_crystal"}) {
    auto* flow = new cpsFlow;
    flow->Resize(1000);
    holder->AddModel(flow);
    world->AddParticleSystem(name, flow);
  }
  auto* level = new cLevel;
  auto* profile = new cProfile;
  game->SetWorld(world);
  game->SetLevel(level);
  game->SetProfile(profile);

  world->SetSetUp(true);
  level->SetStringProperty("Type", "battle");
  level->SetProperty("BoardTokenCount", static_cast<float>(kBoard), 0);
  level->SetProperty("ManaAmount", 1000.0f, 0);
  level->SetFillPercent(0.0f);
  level->BuildBoard();
  // Runs earn power-ups at grade 1; the slots are emptied for every board.
  profile->RegisterProperty("TokenLevel0", -1, 0.0f, 0);
  for (int32_t k = 0; k < 7; ++k) profile->SetProperty(("TokenLevel" + std::to_string(k)).c_str(), 1.0f, 0);

  cRandom random(20261227u);
  std::vector<double> times;
  times.reserve(kBoards);
  int64_t runs = 0;
  for (int32_t b = 0; b < kBoards; ++b) {
    for (int32_t r = 0; r < kBoard; ++r) {
      for (int32_t c = 0; c < kBoard; ++c) {
        ceField* field = level->GetCell(r, c);
        auto* token = static_cast<ceToken*>(world->SpawnEntity("token0000", "TOKEN"));
        token->SetTokenClassByIndex(static_cast<int32_t>(random.NextInt(7)));
        token->SetLevel(1);
        token->SetSize(level->GetTileSize() * 1.2f);
        token->SetPosition(field->GetPosition());
        token->SetField(field);
        field->SetToken(token);
        token->Appear(0.0f);
      }
    }
    for (int32_t s = 0; s < 3; ++s) world->GetInterface()->SetPowerUpSlot(s, -1);
    world->GetInterface()->SetAnnounceCooldown(0.0f);
    level->SyncTokenGrid();
    cTokenGrid probe = level->GetTokenGrid();
    while (probe.FindMatches() != 0) {
      ++runs;
      probe.ClearMatches();
    }
    const Clock::time_point start = Clock::now();
    level->ResolveMatches();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ClearBoard(world, level);
  }
  std::sort(times.begin(), times.end());
  const double p99 = times[static_cast<size_t>(kBoards * 99 / 100)];
  std::printf("match: %d boards, %lld runs, median %.3f ms, worst %.3f ms\n", kBoards, static_cast<long long>(runs),
              times[kBoards / 2], times.back());
  std::printf("match: ours %.3f ms, reference %.3f ms (60 Hz), ratio %.1f\n", p99, kFrameMs, p99 > 0.0 ? kFrameMs / p99 : 0.0);

  boardbench::EndDuel(game, world, level, profile);
  return 0;
}
