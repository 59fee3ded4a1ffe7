// fuzz-links: qv_game_shell
// Bytes as a duel's board and what happens on it: the first bytes give the board's size (0 to 9),
// the level's type, AutoChain, the fill share, the intro mode, the seed and the seven chance
// factors; the board is built and generated, then every further pair of bytes is one action:
// a push at any arrow (also outside the board), an enemy push from the far side, a cast of any
// power-up on any cell, a refill, a resolution, a hit of any cell by any mode, a right click, a
// chain, damage, or frames of the level's and the world's update (200 actions and 400 frames at
// most). After every action the mana
// bars, the spell charge, the potions, the queues and the grid's kinds must stay in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cInterpreter.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "scene/cParticleSystem.h"
#include "tests/fuzz/FuzzSceneSupport.h"

namespace {

const char* const kTypes[] = {"battle", "survival", "timed", "potion", "scroll", "challenge", "menu"};

void PutKinds() {
  const char* colours[] = {"ff5020", "60b0ff", "60e040", "ffd030", "b090ff", "ff60c0", "8040a0"};
  for (int k = 0; k < 7; ++k) {
    fuzzscene::Put("Data/Scripts/tokens/k" + std::to_string(k) + ".zsc",
        std::string("sp \"Image\" \"token_") + std::to_string(k) + "\"\r\nsp \"Color\" \"" + colours[k] + "\"\r\n");
  }
  fuzzscene::Put("Data/Models/props/field.z3dt",
      "*MESH slab\r\n*PARENT Scene_Root\r\n*VERTICES 3\r\n0 0 0\r\n1 0 0\r\n0 0 1\r\n*INDICES 1\r\n0 2 1\r\n*CLUSTER s\r\n0\r\n");
  std::atexit(&fuzzscene::RemoveData);
}

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
  bool Left() const { return at < size; }
};

void Check(cLevel* level) {
  auto inRange = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
  if (!(level->GetPlayerMana() >= 0.0f) || !(level->GetEnemyMana() >= 0.0f)) std::abort();
  if (!inRange(level->GetEnemySpell(), 0.0f, 1.0f)) std::abort();
  if (!inRange(level->GetPotionLevel(0), 0.0f, 1.0f) || !inRange(level->GetPotionLevel(1), 0.0f, 1.0f)) std::abort();
  for (int32_t i = 0; i < cLevel::kQueueLength; ++i) {
    if (level->GetNextToken(i) < 0 || level->GetNextToken(i) >= cLevel::kTokenKinds) std::abort();
  }
  const int32_t n = level->GetBoardTokenCount();
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const int32_t k = level->GetGridKind(r, c);
      if (k < -1 || k >= cLevel::kTokenKinds) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscene::Scope scope;
  static const bool kindsWritten = (PutKinds(), true);
  (void)kindsWritten;
  static cInterpreter* interpreter = new cInterpreter();
  static cGame* game = [] {
    auto* g = new cGame();
    g->LoadTokenKinds();
    return g;
  }();
  static cpsFlow* flow = [] {
    auto* f = new cpsFlow;
    f->Resize(64);
    return f;
  }();
  (void)interpreter;
  Bytes in{data, size};

  auto* world = new cGameWorld;
  world->CreatePrototypes();
  for (const char* system : {"ps_gravityspark", "ps_fire", "ps_chain", "ps_crystal", "ps_smoke", "ps_blursmoke"}) {
    world->AddParticleSystem(system, flow);
  }
  world->SetSetUp(true);
  auto* level = new cLevel;
  auto* profile = new cProfile;
  game->SetWorld(world);
  game->SetLevel(level);
  game->SetProfile(profile);

  level->SetProperty("BoardTokenCount", static_cast<float>(in.Next() % 10), 0);
  level->SetStringProperty("Type", kTypes[in.Next() % 7]);
  level->SetProperty("AutoChain", static_cast<float>(in.Next() % 5), 0);
  level->SetProperty("ManaAmount", 100.0f, 0);
  level->SetProperty("SpecialTaskParam2", static_cast<float>(in.Next() % 4), 0);
  level->SetFillPercent(static_cast<float>(in.Next() % 101));
  level->SetBoardIntroMode(in.Next() % 4);
  uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed = seed << 8 | in.Next();
  level->SeedRandom(seed);
  for (int32_t k = 0; k < cLevel::kTokenKinds; ++k) level->SetTokenChance(k, static_cast<float>(in.Next() % 3));
  level->SetPlayerMana(static_cast<float>(in.Next()));
  level->BuildBoard();
  Check(level);

  const int32_t n = level->GetBoardTokenCount();
  int32_t spawned = 0;
  // Bounded work per input: at most 200 actions and 400 frames.
  int32_t actions = 0;
  int32_t frames = 0;
  while (in.Left() && ++actions <= 200) {
    const uint8_t op = in.Next();
    const uint8_t arg = in.Next();
    const int32_t line = static_cast<int32_t>(arg % 20) - 2;
    switch (op % 10) {
      case 0:
        level->SetNextToken(0, arg % 7);
        level->SetHover(1 + (op >> 4) % 2, line, 0, 0);
        level->PushToken();
        break;
      case 1: {
        const bool column = (op >> 4) % 2 == 0;
        ceField* entry = column ? level->GetCell(n - 1, line) : level->GetCell(line, n - 1);
        if (entry && ++spawned < 64) {
          auto* token = static_cast<ceToken*>(world->SpawnEntity("pushed", "TOKEN"));
          token->SetTokenClassByIndex(arg % 7);
          token->SetPosition(entry->GetPosition());
          token->PopIntoField(entry, column ? 3 : 4, line);
        }
        break;
      }
      case 2:
        profile->SetProperty(("TokenLevel" + std::to_string(arg % 7)).c_str(), static_cast<float>(op >> 6), 0);
        level->SetTargetMode(1, arg % 7);
        level->SetHover(5, 0, line, static_cast<int32_t>(op >> 4) - 2);
        level->PushToken();
        break;
      case 3: level->RefillTokens(); break;
      case 4: level->ResolveMatches(); break;
      case 5: level->SendMatchedTokens(line, static_cast<int32_t>(op >> 4) - 2, arg % 22 - 1); break;
      case 6: level->OnRightClick(); break;
      case 7: level->ChainToken(line, static_cast<int32_t>(op >> 4) - 2); break;
      case 8:
        if (op & 0x10) {
          level->DamageEnemy(static_cast<float>(arg));
        } else {
          level->DamagePlayer(static_cast<float>(arg));
        }
        if (op & 0x20) level->SetEnemyFreezeTimer(static_cast<float>(arg % 4));
        break;
      default:
        for (int i = 0; i < arg % 40 && frames < 400; ++i, ++frames) {
          level->Update(0.01f);
          world->Update(0.01f, 0.01f);
        }
        break;
    }
    Check(level);
  }

  game->SetWorld(nullptr);
  game->SetLevel(nullptr);
  game->SetProfile(nullptr);
  delete world;
  delete level;
  delete profile;
  return 0;
}
