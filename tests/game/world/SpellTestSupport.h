// A duel's board for the enemy's spells and the player's running power-ups: the board of the
// board tests full of tokens (no run anywhere), the spells' texts and sounds, play held so that
// the enemy's own step stays out of the way, frames of 1/64 s, and the cells hit as the
// projectiles their tokens send show them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/game/world/BoardTestSupport.h"

namespace spelltest {

using boardtest::DuelBoard;
using Rows = std::vector<std::string>;

inline const char* const kSpellTexts[] = {"SPELL_BLAST",     "SPELL_HEAL",       "SPELL_FIREWALL", "SPELL_DOUBLEFIREBALL",
                                   "SPELL_DOUBLEBLAST", "SPELL_LIFEDRAIN", "SPELL_TOKENBLAST", "PU_FREEZE",
                                   "SPELL_DARKNESS",  "PU_SUNBEAM",       "PU_LIGHTNING",   "GUI_FROZEN"};

inline const char* const kSpellSounds[] = {
    "sfx/spell_blast",       "sfx/spell_heal",      "sfx/powerup_heal",      "sfx/spell_firewall",
    "sfx/spell_doublefireball", "sfx/spell_doubleblast", "sfx/spell_lifedrain", "sfx/item_gate_eye",
    "sfx/spell_tokenblast",  "sfx/spell_freeze",    "sfx/spell_darkness",    "sfx/spell_fireball",
    "sfx/item_gate_laser",   "sfx/spell_sunbeam",   "sfx/spell_lightning",   "sfx/powerup_firewall",
    "sfx/powerup_fireball_exp", "sfx/powerup_magicblast"};

// Kinds shifted by one from row to row: no run anywhere, every kind n times.
inline Rows Latin(int32_t n) {
  Rows rows;
  for (int32_t r = 0; r < n; ++r) {
    std::string row;
    for (int32_t c = 0; c < n; ++c) row += static_cast<char>('A' + (r + c) % n);
    rows.push_back(row);
  }
  return rows;
}

constexpr float kFrame = 1.0f / 64.0f;

struct Hit {
  float time;
  int32_t row;
  int32_t column;
  bool operator==(const Hit& o) const { return row == o.row && column == o.column; }
};

class SpellBoard : public DuelBoard {
 public:
  // The board's rows, or with none every kind in its Latin square.
  explicit SpellBoard(int32_t n = 5, const char* type = "battle", const Rows& board = {}) : DuelBoard(type, n) {
    std::string table;
    for (const char* id : kSpellTexts) table += std::string(id) + '\0' + id + '\0';
    interpreter->ReadLanguageTable(table.data(), static_cast<int32_t>(table.size()));
    for (const char* s : kSpellSounds) WriteSound(s);
    player->SetProperty("HitOffsetY", 1.0f, 0);
    Place(board.empty() ? Latin(n) : board);
    level->SetStarted(false);
  }

  // The player's power-up of that kind and grade cast on the cell, as the click does it.
  void CastPowerUp(int32_t kind, int32_t grade, int32_t row, int32_t column) {
    clock = 0.0f;
    profile->SetProperty(("TokenLevel" + std::to_string(kind)).c_str(), static_cast<float>(grade), 0);
    cGameInterface* gui = world->GetInterface();
    gui->SetPowerUpSlot(0, kind);
    gui->SetSelectedPowerUpSlot(0);
    level->SetStarted(true);
    level->SetTargetMode(1, kind);
    level->SetHover(cLevel::kHoverCell, 0, row, column);
    StopSounds();
    level->PushToken();
    level->SetStarted(false);
  }

  // The enemy's spell of that id, as its step casts it.
  void Cast(int32_t spell) {
    clock = 0.0f;
    level->SetCurrentEnemySpell(spell);
    StopSounds();
    level->TakeEnemyTurn(5, 0);
  }

  // The cell whose field stands at p, or (-1, -1).
  std::pair<int32_t, int32_t> CellAt(const cVector3& p) const {
    const int32_t n = level->GetBoardTokenCount();
    for (int32_t r = 0; r < n; ++r) {
      for (int32_t c = 0; c < n; ++c) {
        const cVector3 d = level->GetCell(r, c)->GetPosition() - p;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 0.01f) return {r, c};
      }
    }
    return {-1, -1};
  }

  // Frames of 1/64 s (exact in binary, so that the half and quarter seconds of the timers fall on
  // frames) for that long; every hit on the board sends a projectile from its token, which shows
  // the cells in the order they were hit, and when.
  std::vector<Hit> Run(float seconds) {
    std::vector<Hit> hits;
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 1; i <= frames; ++i) {
      std::set<cModule*> before;
      for (int32_t k = 0; k < world->GetChildCount(); ++k) before.insert(world->GetChildAt(k));
      level->Update(kFrame);
      clock += kFrame;
      for (int32_t k = 0; k < world->GetChildCount(); ++k) {
        auto* c = dynamic_cast<ceCollectible*>(world->GetChildAt(k));
        if (!c || before.count(c) || c->GetClassID() != ceCollectible::kProjectile || c->GetSubIndex() != 1) continue;
        const auto cell = CellAt(c->GetPosition());
        hits.push_back({clock, cell.first, cell.second});
      }
      world->Update(kFrame, kFrame);
    }
    return hits;
  }
  // Seconds since the cast.
  float clock = 0.0f;

  std::vector<ceCollectible*> Live(const char* prefix) const {
    std::vector<ceCollectible*> out;
    for (ceCollectible* c : Collectibles(prefix)) {
      if (!c->IsRemoved()) out.push_back(c);
    }
    return out;
  }

  // The sound plays with exactly these (volume, pan, pitch).
  bool Plays(const std::string& name, float volume, float pan, float pitch) const {
    for (const entitytest::Played& p : Playing()) {
      if (p.sound == name && p.volume == volume && p.pan == pan && p.pitch == pitch) return true;
    }
    return false;
  }

  std::vector<ceTextHolder*> Holders() const {
    std::vector<ceTextHolder*> out;
    for (int32_t i = 0; i < world->GetChildCount(); ++i) {
      if (auto* h = dynamic_cast<ceTextHolder*>(world->GetChildAt(i)); h && !h->IsRemoved()) out.push_back(h);
    }
    return out;
  }
};

using Cells = std::vector<std::pair<int32_t, int32_t>>;

inline Cells Sorted(Cells cells) {
  std::sort(cells.begin(), cells.end());
  return cells;
}
// The cells hit frame by frame; the hits of one frame cannot be told apart, so in row order.
inline std::vector<Cells> Steps(const std::vector<Hit>& hits) {
  std::vector<Cells> steps;
  for (size_t i = 0; i < hits.size(); ++i) {
    if (i == 0 || hits[i].time != hits[i - 1].time) steps.emplace_back();
    steps.back().emplace_back(hits[i].row, hits[i].column);
  }
  for (Cells& step : steps) step = Sorted(step);
  return steps;
}

}  // namespace spelltest
