// bench-links: qv_game_shell
// A 16 x 16 board played at its own pace: 256 fields (each a slab and three layer models, from
// the demo data), 256 tokens of the seven kinds, 32 push arrows, and a push every 0.5 s into a line chosen in turn from all four sides, so that a token
// pops in, the line moves on and the last token leaves the board. The world steps it as it does
// in play (50 frames a second, fixed physics steps of 0.01 s, the deletion of what has left) and
// transforms it for drawing on the recording device; the level's match check is answered at
// once. The kinds and models come from the demo data (copied into a scratch folder). Figure:
// simulated seconds per processor second; the reference is real time (1.0), which the board must
// outrun many times over to leave the frame its time for drawing.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BoardBenchSupport.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "render/cRenderer.h"
#include "scene/cParticleSystem.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kBoard = 16;
constexpr float kFrame = 0.02f;
constexpr float kPushEvery = 0.5f;
constexpr float kSimulated = 120.0f;
constexpr float kSpacing = 3.2f;

struct Board {
  cGameWorld* world = nullptr;
  cLevel* level = nullptr;
  int32_t pushes = 0;
  int32_t spawned = 0;

  void Build() {
    level->SetProperty("BoardTokenCount", static_cast<float>(kBoard), 0);
    for (int32_t r = 0; r < kBoard; ++r) {
      for (int32_t c = 0; c < kBoard; ++c) {
        auto* field = static_cast<ceField*>(world->SpawnEntity("field", "FIELD"));
        field->SetPositionXYZ(kSpacing * r, kSpacing * c, 0.0f);
        field->SetLayerCount((r * 7 + c * 3) % 4);
        field->LoadModel("props/field", kSpacing / 10.0f);
        field->riseTimer = 0.01f * static_cast<float>(r + c);
        level->SetCell(r, c, field);
        ceToken* token = NewToken((r + 2 * c) % 7, field->GetPosition());
        field->SetToken(token);
        token->SetField(field);
        token->Appear(0.01f * static_cast<float>(r + c));
      }
    }
    for (int32_t i = 0; i < 2 * kBoard; ++i) {
      cBody* arrow = world->SpawnEntity("arrow", "ARROW");
      const float along = kSpacing * static_cast<float>(i % kBoard);
      arrow->SetPositionXYZ(i < kBoard ? -kSpacing : along, i < kBoard ? along : -kSpacing, 0.0f);
    }
  }

  ceToken* NewToken(int32_t kind, const cVector3& where) {
    auto* token = static_cast<ceToken*>(world->SpawnEntity("token", "TOKEN"));
    token->SetTokenClassByIndex(kind);
    token->SetSize(kSpacing * 0.9f);
    token->SetPosition(where);
    ++spawned;
    return token;
  }

  // The next line in turn, from the four sides.
  void Push() {
    const int32_t mode = 1 + pushes % 4;
    const int32_t line = (pushes * 5) % kBoard;
    ceField* entry = mode == 1 ? level->GetCell(0, line) : mode == 2 ? level->GetCell(line, 0)
                   : mode == 3 ? level->GetCell(kBoard - 1, line) : level->GetCell(line, kBoard - 1);
    ceToken* token = NewToken(pushes % 7, entry->GetPosition());
    token->PopIntoField(entry, mode, line);
    for (int32_t i = 0; i < world->GetChildCount(); ++i) {
      if (auto* arrow = dynamic_cast<ceArrow*>(world->GetChildAt(i))) arrow->FadeTo(0x80C0C0C0u, 0.6f);
    }
    ++pushes;
  }
};

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main() {
  // A scratch working folder, the data copied in, then the engine's services.
  recordingtest::EngineServices services;
  boardbench::PrepareBoardFolder(fs::current_path());
  services.StartServices();
  auto* game = new cGame;
  game->LoadTokenKinds();
  auto* world = new cGameWorld;
  world->CreatePrototypes();
  // A staged scene: the world steps its bodies as a set-up world does.
  world->SetSetUp(true);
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

  Board board{world, level};
  board.Build();
  // Let the board rise and appear before the clock starts.
  for (float t = 0.0f; t < 3.0f; t += kFrame) {
    world->Update(kFrame, kFrame);
    world->Transform(cMatrix4(), true);
  }

  const int32_t frames = static_cast<int32_t>(kSimulated / kFrame);
  const int32_t framesPerPush = static_cast<int32_t>(kPushEvery / kFrame);
  const double start = ProcessorSeconds();
  for (int32_t frame = 0; frame < frames; ++frame) {
    if (frame % framesPerPush == 0) board.Push();
    world->Update(kFrame, kFrame);
    world->Transform(cMatrix4(), true);
    // The level resolves its matches at once.
    level->SetMatchCheckPending(false);
  }
  const double spent = ProcessorSeconds() - start;

  int32_t tokens = 0;
  for (int32_t i = 0; i < world->GetChildCount(); ++i) tokens += world->GetChildAt(i)->GetType() == "TOKEN";
  std::printf("board: %d pushes in %.0f simulated seconds, %d tokens spawned, %d on the board at the end\n",
              board.pushes, kSimulated, board.spawned, tokens);
  const double ours = spent > 0.0 ? kSimulated / spent : 0.0;
  std::printf("board: ours %.1f, reference 1.0, ratio %.1f\n", ours, ours);

  boardbench::EndDuel(game, world, level, profile);
  return 0;
}
