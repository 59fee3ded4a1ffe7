// A duel's board for the level's board tests: the entities' environment with both actors, a
// 5 x 5 board built by the level (fields, arrows, previews; no tokens) and started by the level's
// script lines (every kind at chance factor 1, the board generated, play started), tokens placed
// from letter rows ('A' kind 0, '.' none) and settled, language texts that read as their ids, and
// frames of 0.01 s in which the level's update runs before the world's.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/ceActor.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceTextHolder.h"
#include "gui/cText.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/game/entities/ActorTestSupport.h"

namespace boardtest {

inline const char* const kTextIds[] = {
    "GUI_MATCH4",      "GUI_MATCH5",     "GUI_MATCH6",       "GUI_MATCH7",       "GUI_MATCHDOUBLE",
    "GUI_MATCHMULTI",  "GUI_MATCHFAR",   "GUI_MATCHLUCKY",   "GUI_PUSHPENALTY",  "GUI_CHAINPENALTY",
    "GUI_SELECTTARGET", "TASK_SPELL",    "PU_FIREBALL"};

inline const char* const kBoardSounds[] = {
    "sfx/token_match",          "sfx/token_matchfly",       "sfx/token_place",          "sfx/token_place2",
    "sfx/token_place3",         "sfx/announcer_goodmatch",  "sfx/announcer_perfectmatch", "sfx/announcer_doublematch",
    "sfx/announcer_multimatch", "sfx/announcer_farmatch",   "sfx/announcer_lucky",      "sfx/announcer_chain",
    "sfx/announcer_powerup",    "sfx/menu_disabled",        "sfx/menu_click",           "sfx/powerup_freeze"};

class DuelBoard : public entitytest::ActorEnv {
 public:
  explicit DuelBoard(const char* type, int32_t n = 5) {
    std::string table;
    for (const char* id : kTextIds) scripttest::AddText(table, id, id);
    scripttest::AddText(table, "TASK_SPELLC", "Got %s!");
    interpreter->ReadLanguageTable(table.data(), static_cast<int32_t>(table.size()));
    for (const char* s : kBoardSounds) WriteSound(s);
    for (int32_t k = 0; k < cLevel::kTokenKinds; ++k) {
      const std::string name = "TokenLevel" + std::to_string(k);
      profile->RegisterProperty(name.c_str(), -1, 0.0f, 0);
      profile->SetProperty(name.c_str(), 1.0f, 0);
    }
    player = SpawnActor("player", "quillaven");
    enemy = SpawnActor("enemy", "rival");
    world->SetActors(player, enemy);
    enemy->SetProperty("MaxMana", 30.0f, 0);
    enemy->SetProperty("FavToken", 6.0f, 0);
    // The rival's first due action sets its next one 1000 s away: it stays out of the board's
    // tests unless a test sets its step times.
    enemy->SetProperty("StepMinSpeed", 1000.0f, 0);
    enemy->SetProperty("StepMaxSpeed", 1000.0f, 0);

    level->SetStringProperty("Type", type);
    level->SetLevelName("level_1_01");
    level->SetProperty("BoardTokenCount", static_cast<float>(n), 0);
    level->SetProperty("ManaAmount", 100.0f, 0);
    level->SetFillPercent(0.0f);
    level->SeedRandom(99);
    level->BuildBoard();
    for (int32_t k = 0; k < game->GetTokenKindCount(); ++k) level->Execute(cString("tokenchance ") + cString::FromInt(k) + " 1");
    level->Execute("generateboard");
    level->Execute("start");
    // BuildBoard raised it to the enemy's MaxMana.
    level->SetEnemyMana(20.0f);
    level->SetPlayerMana(50.0f);
    log.Clear();
  }

  // Tokens of grade 1 on the cells the rows name, appeared and settled.
  void Place(const std::vector<std::string>& rows) {
    int serial = 0;
    for (int32_t r = 0; r < static_cast<int32_t>(rows.size()); ++r) {
      for (int32_t c = 0; c < static_cast<int32_t>(rows[r].size()); ++c) {
        if (rows[r][c] == '.') continue;
        ceField* f = level->GetCell(r, c);
        ceToken* t = Spawn("placed" + std::to_string(serial++), rows[r][c] - 'A');
        t->SetPosition(f->GetPosition());
        t->SetSize(level->GetTileSize() * 1.2f);
        t->SetLevel(1);
        f->SetToken(t);
        t->SetField(f);
        t->Appear(0.0f);
      }
    }
    Step(1.1f);
    level->SyncTokenGrid();
    // The appear sounds would hold every channel.
    StopSounds();
  }

  // The level's frame, then the world's.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      level->Update(cGameWorld::kPhysicsStep);
      world->Update(cGameWorld::kPhysicsStep, cGameWorld::kPhysicsStep);
    }
  }

  // Frames up to the one that resolves the settled board; false when none does.
  bool Resolve(int maxFrames = 150) {
    bool seen = false;
    for (int i = 0; i < maxFrames; ++i) {
      Frames(1);
      seen = seen || level->IsMatchCheckPending();
      if (seen && !level->IsMatchCheckPending()) return true;
    }
    return false;
  }

  // The player's push: 'c' a column, 'r' a row, with that next token.
  void Push(char line, int32_t index, char kind) {
    level->SetNextToken(0, kind - 'A');
    level->SetHover(line == 'c' ? cLevel::kHoverColumnArrow : cLevel::kHoverRowArrow, index, 0, 0);
    level->PushToken();
  }
  // The enemy's push: 'C' a column in at the last row, 'R' a row in at the last column.
  void EnemyPush(char line, int32_t index, char kind) {
    const int32_t n = level->GetBoardTokenCount();
    ceField* entry = line == 'C' ? level->GetCell(n - 1, index) : level->GetCell(index, n - 1);
    ceToken* t = Spawn("pushed" + std::to_string(index), kind - 'A');
    t->SetPosition(entry->GetPosition());
    t->SetSize(level->GetTileSize() * 1.2f);
    t->PopIntoField(entry, line == 'C' ? 3 : 4, index);
  }

  std::vector<std::string> Board() const {
    std::vector<std::string> rows;
    const int32_t n = level->GetBoardTokenCount();
    for (int32_t r = 0; r < n; ++r) {
      std::string row;
      for (int32_t c = 0; c < n; ++c) {
        const ceField* f = level->GetCell(r, c);
        const ceToken* t = f ? f->GetToken() : nullptr;
        row += t ? static_cast<char>('A' + t->GetKindIndex()) : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // What the world's text holders show, in spawn order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < world->GetChildCount(); ++i) {
      auto* holder = dynamic_cast<ceTextHolder*>(world->GetChildAt(i));
      if (holder && holder->GetText() && !holder->IsRemoved()) out.push_back(holder->GetText()->GetText().CStr());
    }
    return out;
  }
  std::vector<ceCollectible*> Collectibles(const char* prefix) const {
    std::vector<ceCollectible*> out;
    for (int32_t i = 0; i < world->GetChildCount(); ++i) {
      auto* c = dynamic_cast<ceCollectible*>(world->GetChildAt(i));
      if (c && std::string(c->GetName().CStr()).rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
  bool Sounding(const std::string& name, float* volume = nullptr) const {
    for (const entitytest::Played& p : Playing()) {
      if (p.sound == name) {
        if (volume) *volume = p.volume;
        return true;
      }
    }
    return false;
  }

  ceActor* player = nullptr;
  ceActor* enemy = nullptr;
};

}  // namespace boardtest
