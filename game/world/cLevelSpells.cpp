// The enemy's turn: its pushes and its twelve spells, and the spells running in its two slots.
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceTextHolder.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "render/cRenderer.h"

namespace {

constexpr float kTokenScale = 1.2f;
// Spell objects float above their cell; the darkness a little higher.
constexpr float kEffectDrop = 1.2f;
constexpr float kDarknessDrop = 1.4f;
constexpr float kFlashTime = 2.125f;
constexpr ARGB kFlashColour = 0xFFFF70FFu;
constexpr float kLightningStep = 0.20833333f;  // 1.875 / 9
// This is 1.875 / 8. The first step comes at 0.9375, so the second half of the spell is four such
// steps long.
constexpr float kSunbeamStep = 0.234375f;
// Heal and drain: mana per second.
constexpr float kManaPerSecond = 20.0f;
constexpr float kFreezeSeconds = 6.0f;
// The announcements rise off the screen, in interface units per second.
constexpr cVector3 kDrift(0.0f, -16.0f, 0.0f);

// Gives 0 without a renderer, so callers can calculate with it unchecked.
int32_t VirtualWidth() {
  const cRenderer* renderer = GetRenderer();
  return renderer ? renderer->GetVirtualWidth() : 0;
}

void Act(ceActor* actor, int32_t action) {
  if (actor) actor->SetAction(action);
}

void Shake(cGameWorld* world, float time, float strength) {
  if (ceCamera* camera = world->GetCamera()) camera->Shake(time, strength);
}

void FlashExplosionLight(cGameWorld* world, const cVector3& at) {
  if (ceLight* light = world->GetExplosionLight()) {
    light->SetPosition(at);
    light->Flash(ceLight::kTriangle, kFlashColour, kFlashTime, 14.0f, 60.0f);
  }
}

// A spell by id from 8: its announcement, the enemy's action, the time of slot 0.
struct SpellRow {
  const char* textId;
  int32_t action;
  float slotTime;
};
// The row is the id minus 8, so the order is fixed: id 13 takes index 5, the life drain. The
// freeze has a slot time of 0 because all it does happens at the cast.
constexpr SpellRow kSpells[] = {
    {"SPELL_BLAST", 9, 1.6f},          {"SPELL_HEAL", 8, 1.3f},      {"SPELL_FIREWALL", 7, 2.075f},
    {"SPELL_DOUBLEFIREBALL", 7, 1.3f}, {"SPELL_DOUBLEBLAST", 9, 1.4f}, {"SPELL_LIFEDRAIN", 8, 1.3f},
    {"SPELL_TOKENBLAST", 9, 1.875f},   {"PU_FREEZE", 9, 0.0f},       {"SPELL_DARKNESS", 8, 1.875f},
    {"PU_FIREBALL", 7, 1.25f},         {"PU_SUNBEAM", 9, 1.875f},    {"PU_LIGHTNING", 8, 1.875f},
};

}  // namespace

// Forgets the spell objects without detonating them, unlike TakeSpellSlot, which ends the old one.
void cLevel::ResetEnemySpells() {
  secondSpellTimer = 0.0f;
  for (int32_t slot = 0; slot < 2; ++slot) {
    enemySpellStepTimer[slot] = 0.0f;
    enemySlotSpell[slot] = -1;
    enemySpellRow[slot] = enemySpellColumn[slot] = 0;
    enemySpellEffect[slot] = nullptr;
  }
  enemySpellStep = 0;
}

// Works against PushCost: a higher difficulty makes the enemy's pushes cheaper, 5, then 3, then
// 1.5, while the player's get dearer. Survival has its own fixed price.
float cLevel::EnemyPushCost() {
  cProfile* profile = cGame::CurrentProfile();
  if (!profile) return 5.0f;
  if (GetStringProperty("Type") == "survival") return 2.0f;
  const float difficulty = profile->GetProperty("Difficulty", 0);
  return difficulty == 1.0f ? 3.0f : difficulty == 2.0f ? 1.5f : 5.0f;
}

// Doubles as the test for whether a cell exists. On false, at keeps the value it had, so callers
// have to check the result.
bool cLevel::CellPosition(int32_t row, int32_t column, cVector3& at) const {
  if (row < 0 || row >= boardTokenCount || column < 0 || column >= boardTokenCount) return false;
  const ceField* cell = GetCell(row, column);
  if (!cell) return false;
  at = cell->GetPosition();
  return true;
}

ceToken* cLevel::TokenAt(int32_t row, int32_t column) const {
  if (row < 0 || row >= boardTokenCount || column < 0 || column >= boardTokenCount) return nullptr;
  const ceField* cell = GetCell(row, column);
  return cell ? cell->GetToken() : nullptr;
}

void cLevel::DrawCell(int32_t& row, int32_t& column) {
  const int32_t n = boardTokenCount;
  const int32_t c = TruncToInt(random.NextFraction() * static_cast<float>(n));
  const int32_t r = TruncToInt(random.NextFraction() * static_cast<float>(n));
  // The clamp covers a fraction that rounds up to the full board: n 7 and a product of 7 would
  // otherwise give column 7, one past the last.
  column = c < n ? c : n - 1;
  row = r < n ? r : n - 1;
}

// Draws cells until SendMatchedTokens reports a hit. The number of tries is bounded, so a board
// with nothing to hit cannot hold the frame; the strike is then lost.
void cLevel::StrikeRandomCell(int32_t mode) {
  for (int32_t attempt = 0; attempt < 301; ++attempt) {
    int32_t row = 0;
    int32_t column = 0;
    DrawCell(row, column);
    if (SendMatchedTokens(row, column, mode)) return;
  }
}

// One step of a growing cross. Step 0 hits the centre and launches the beams; step k hits the four
// cells at distance k, so k 2 around (3, 3) takes (1, 3), (5, 3), (3, 1) and (3, 5). Cells off the
// board are passed on unchecked.
void cLevel::SpreadSunbeam(int32_t row, int32_t column, int32_t k, int32_t mode, float a) {
  if (k == 0) {
    SendMatchedTokens(row, column, mode);
    LaunchSunbeams(row, column, mode, a);
    return;
  }
  SendMatchedTokens(row - k, column, mode);
  SendMatchedTokens(row + k, column, mode);
  SendMatchedTokens(row, column - k, mode);
  SendMatchedTokens(row, column + k, mode);
}

void cLevel::LaunchSunbeams(int32_t row, int32_t column, int32_t subIndex, float a) {
  cGameWorld* world = cGame::CurrentWorld();
  cVector3 at;
  if (!world || !CellPosition(row, column, at)) return;
  const cVector3 from = at - cVector3(0.0f, 0.0f, kEffectDrop);
  const float tile = GetTileSize();
  const cVector3 ends[] = {{a, a, 0.0f}, {-a, a, 0.0f}, {-a, -a, 0.0f}, {a, -a, 0.0f}};
  for (const cVector3& end : ends) {
    auto* beam = dynamic_cast<ceCollectible*>(world->SpawnEntity("pu_sunbeam", "COLLECTIBLE"));
    if (!beam) continue;
    beam->SetClassID(8);
    beam->SetSubIndex(subIndex);
    beam->SetProperty("Save_Size", tile * 0.1f, 0);
    // Launch takes the destination first and the start second, so the four beams fly from the
    // centre out towards the diagonals.
    beam->Launch(from + end, from, nullptr, 0.9375f, ceCollectible::kStraight);
  }
  cSoundManager::PlayEffect("sfx/powerup_firewall", 0.65f, 0.0f, 1.0f);
}

// --- the turn ---

void cLevel::EnemyTurn(int32_t kind, int32_t line) {
  if (cGame::CurrentWorld()) {
    if (kind == 5) {
      CastEnemySpell();
    } else {
      EnemyPush(kind, line);
    }
  }
  pushInMotion = true;
}

// Kind 3 pushes a column and 4 a row. Any other kind is still paid for, but its token vanishes at
// once and the enemy's queue does not advance.
void cLevel::EnemyPush(int32_t kind, int32_t line) {
  cGameWorld* world = cGame::CurrentWorld();
  const int32_t n = boardTokenCount;
  const bool column = kind == 3;
  const bool push = kind == 3 || kind == 4;
  ceField* end = nullptr;
  cVector3 last;
  cVector3 before;
  if (push) {
    // A line of the board with both of its far cells: nothing else can take the push.
    const bool found = column ? CellPosition(n - 1, line, last) && CellPosition(n - 2, line, before)
                              : CellPosition(line, n - 1, last) && CellPosition(line, n - 2, before);
    if (!found) return;
    end = column ? GetCell(n - 1, line) : GetCell(line, n - 1);
  }
  const float cost = EnemyPushCost();
  // The same rule as for the player: the full price only with more mana than that, otherwise 1.
  // With 3 mana and a cost of 5 the enemy pays 1 and keeps 2.
  const float paid = enemyMana > cost ? cost : 1.0f;
  enemyManaFlash = 0.6f;
  enemyManaChange -= paid;
  enemyMana -= paid;
  if (enemyMana < 0.0f) enemyMana = 0.0f;

  auto* token = dynamic_cast<ceToken*>(world->SpawnEntity("token0000", "TOKEN"));
  if (!token) return;
  token->SetSize(GetTileSize() * kTokenScale);
  DressToken(token, enemyNextTokens[0]);
  if (!push) {
    token->Vanish();
    return;
  }
  if (world->GetPlayerActor()) {
    const bool near = line < (n + 1) / 2;
    Act(world->GetReadyEnemy(false), column ? (near ? 11 : 10) : (near ? 13 : 12));
  }
  cSoundManager::PlayEffect(random.NextFraction() * 100.0f < 75.0f ? "sfx/token_place2" : "sfx/token_place3", 0.5f, 0.5f, 1.0f);
  // The front kind has been used by DressToken by now. The third place still holds its old kind
  // when DrawTokenKind reads it.
  enemyNextTokens[0] = enemyNextTokens[1];
  enemyNextTokens[1] = enemyNextTokens[2];
  enemyNextTokens[2] = DrawTokenKind(enemyNextTokens[2]);
  if (previews[0]) token->SetLocalMatrix(previews[0]->GetLocalMatrix());
  // Starts the token one cell outside the board by continuing the line: with the last cell at x 60
  // and the one before at 50, it starts at 70.
  token->SetPosition(last * 2.0f - before);
  token->PopIntoField(end, kind, line);
}

// Whatever ran in the slot is cut off without its SpellEnd; only its object is detonated. The step
// timer is cleared, so a spell that works in steps has to set it after this call.
void cLevel::TakeSpellSlot(int32_t slot, int32_t spell, float seconds) {
  if (ceCollectible* old = enemySpellEffect[slot]) old->Detonate();
  enemySpellEffect[slot] = nullptr;
  enemySlotSpell[slot] = spell;
  SlotTimer(slot) = seconds;
  enemySpellStepTimer[slot] = 0.0f;
}

ceCollectible* cLevel::SpawnSpellEffect(int32_t slot, const char* name, int32_t spell, float size, int32_t row,
                                        int32_t column, float drop) {
  cGameWorld* world = cGame::CurrentWorld();
  cVector3 at;
  // A cell that does not exist gives no object and leaves the slot's present one alone.
  if (!world || !CellPosition(row, column, at)) return nullptr;
  auto* effect = dynamic_cast<ceCollectible*>(world->SpawnEntity(name, "COLLECTIBLE"));
  if (!effect) return nullptr;
  effect->SetClassID(8);
  effect->SetSubIndex(spell);
  effect->SetProperty("Save_Size", size, 0);
  effect->SetPosition(at - cVector3(0.0f, 0.0f, drop));
  if (ceCollectible* old = enemySpellEffect[slot]) old->Detonate();
  enemySpellEffect[slot] = effect;
  return effect;
}

// Reads the spell from currentEnemySpell, announces it and fills slot 0, or both slots for spell
// 11. What happens later is driven by StepSpellSlot through the slot's two timers.
void cLevel::CastEnemySpell() {
  cGameWorld* world = cGame::CurrentWorld();
  auto* holder = dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER"));
  const int32_t spell = currentEnemySpell;
  bool drifts = true;
  if (spell >= kFirstEnemySpell && spell <= kLastEnemySpell) {
    const SpellRow& row = kSpells[spell - kFirstEnemySpell];
    ceActor* enemy = world->GetReadyEnemy(false);
    const ARGB bright = enemy ? enemy->GetWandColorBright() : 0u;
    // Subtracting from the top byte changes only the alpha: 0xFF8040FF becomes 0xFE8040FF and
    // 0xBF8040FF. Without an enemy the zero wraps round to black with alpha 0xFF and 0xC0.
    ARGB colour1 = bright - 0x01000000u;
    ARGB colour2 = bright - 0x40000000u;
    if (spell == 9) {
      colour1 = 0xFF00FF00u;
      colour2 = 0xC000FF00u;
    } else if (spell == 13) {
      colour1 = 0xFFFF0000u;
      colour2 = 0xC0FF0000u;
    }
    const float w = static_cast<float>(VirtualWidth());
    auto announce = [&](ceTextHolder* on) {
      if (on) {
        on->SetText(false, 6, 1.0f, 2.0f, 2.0f, cVector3(w - 1206.0f, 1050.0f, 0.0f), cInterpreter::GetText(row.textId),
                    56.0f, colour1, colour2);
      }
    };
    Act(enemy, row.action);
    // The freeze shows two texts: this holder carries the large message in the middle, which stays
    // in place, and a second holder below gets the usual announcement.
    if (spell == 15) {
      if (holder) {
        holder->SetText(false, 1, 1.0f, 4.0f, 2.0f, cVector3(w / 2.0f - 800.0f, 496.0f, 0.0f),
                        cInterpreter::GetText("GUI_FROZEN"), 80.0f, 0xFFC0C0FFu, 0xCFC0C0FFu);
      }
      drifts = false;
    } else {
      announce(holder);
    }
    const int32_t n = boardTokenCount;
    const float tile = GetTileSize();
    // Has to come before the switch, as it zeroes the step timer that some of the cases set.
    TakeSpellSlot(0, spell, row.slotTime);
    switch (spell) {
      case 8: cSoundManager::PlayEffect("sfx/spell_blast", 0.7f, 0.5f, 1.0f); break;
      case 9:
        cSoundManager::PlayEffect("sfx/spell_heal", 0.8f, 0.5f, 1.0f);
        cSoundManager::PlayEffect("sfx/powerup_heal", 0.8f, 0.5f, 1.0f);
        break;
      case 10: {
        // The fire waits 1.325 of its 2.075 seconds and crosses the board in the remaining 0.75.
        enemySpellStepTimer[0] = 1.325f;
        const int32_t direction = TruncToInt(random.NextFloat(2.0f));
        // Spell 10 uses only slot 0, and the row field of slot 1 holds its direction: 1 burns
        // along a row, otherwise along a column. SpellStep reads it from there.
        enemySpellRow[1] = direction;
        // Both coordinates start at the far edge, then the one across the direction is drawn anew.
        // For a row fire on a board of 7 the start is (random, 6).
        enemySpellRow[0] = enemySpellColumn[0] = n - 1;
        if (direction == 1) {
          enemySpellRow[0] = TruncToInt(random.NextFloat(static_cast<float>(n)));
        } else {
          enemySpellColumn[0] = TruncToInt(random.NextFloat(static_cast<float>(n)));
        }
        cSoundManager::PlayEffect("sfx/spell_firewall", 0.9f, 0.5f, 1.0f);
        break;
      }
      case 11:
        // The second fireball runs in slot 1 with the same time, so each slot hits its own cell at
        // its end. The two cells may coincide.
        TakeSpellSlot(1, spell, row.slotTime);
        for (int32_t slot = 0; slot < 2; ++slot) {
          enemySpellRow[slot] = TruncToInt(random.NextFloat(static_cast<float>(n)));
          enemySpellColumn[slot] = TruncToInt(random.NextFloat(static_cast<float>(n)));
        }
        for (int32_t slot = 0; slot < 2; ++slot) {
          SpawnSpellEffect(slot, "pu_fireball", spell, tile * 0.1f, enemySpellRow[slot], enemySpellColumn[slot],
                           kEffectDrop);
        }
        cSoundManager::PlayEffect("sfx/spell_doublefireball", 0.8f, 0.5f, 1.0f);
        break;
      case 12: cSoundManager::PlayEffect("sfx/spell_doubleblast", 0.8f, 0.5f, 1.0f); break;
      case 13:
        cSoundManager::PlayEffect("sfx/spell_lifedrain", 0.8f, 0.5f, 1.0f);
        cSoundManager::PlayEffect("sfx/powerup_heal", 0.8f, 0.5f, 0.5f);
        break;
      case 14:
        // Eight draws with no second try, so repeated or empty cells make it fewer than eight
        // tokens.
        for (int32_t i = 0; i < 8; ++i) {
          int32_t r = 0;
          int32_t c = 0;
          DrawCell(r, c);
          SendMatchedTokens(r, c, 14);
        }
        FlashExplosionLight(world, cVector3(0.0f, 0.0f, -10.0f));
        Shake(world, 2.0f, 0.12f);
        cSoundManager::PlayEffect("sfx/item_gate_eye", 1.0f, 0.0f, 0.7f);
        cSoundManager::PlayEffect("sfx/token_matchfly", 0.8f, 0.5f, 0.3f);
        cSoundManager::PlayEffect("sfx/spell_tokenblast", 1.0f, 0.5f, 1.0f);
        break;
      case 15: {
        // Added to what is left, so freezes stack.
        playerFreezeTimer += kFreezeSeconds;
        // A running power-up keeps its kind: its end still belongs to it.
        const int32_t runningKind = powerUpKind;
        // Targeting cannot go on while the player is frozen, so it is cancelled before targetMode
        // changes.
        if (targetMode == 1) {
          if (cGameInterface* gui = world->GetInterface()) gui->CancelTargeting();
        }
        targetMode = 2;
        // A timer other than 0 means a power-up is still running and needs its kind to the end.
        // The value was read before CancelTargeting, so that call cannot disturb it.
        powerUpKind = powerUpTimer != 0.0f ? runningKind : 0;
        auto* second = dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER"));
        announce(second);
        if (second) second->SetVelocity(kDrift);
        cSoundManager::PlayEffect("sfx/powerup_freeze", 1.0f, -0.3f, 1.0f);
        cSoundManager::PlayEffect("sfx/spell_freeze", 1.0f, 0.5f, 1.0f);
        break;
      }
      case 16:
        // Keeps the spell off the last row and both outer columns: on a board of 7 the row is 0 to
        // 5 and the column 1 to 5.
        enemySpellRow[0] = TruncToInt(random.NextFloat(static_cast<float>(n - 1)));
        enemySpellColumn[0] = 1 + TruncToInt(random.NextFloat(static_cast<float>(n - 2)));
        SpawnSpellEffect(0, "pu_darkness", spell, tile * 0.2f, enemySpellRow[0], enemySpellColumn[0], kDarknessDrop);
        cSoundManager::PlayEffect("sfx/item_gate_eye", 1.0f, 0.0f, 0.5f);
        cSoundManager::PlayEffect("sfx/spell_darkness", 1.0f, 0.5f, 1.0f);
        break;
      case 17:
        enemySpellRow[0] = TruncToInt(random.NextFloat(static_cast<float>(n)));
        enemySpellColumn[0] = TruncToInt(random.NextFloat(static_cast<float>(n)));
        SpawnSpellEffect(0, "pu_fireball", spell, tile * 0.2f, enemySpellRow[0], enemySpellColumn[0], kEffectDrop);
        cSoundManager::PlayEffect("sfx/spell_fireball", 0.9f, 0.5f, 1.0f);
        break;
      case 18: {
        enemySpellRow[0] = TruncToInt(random.NextFloat(static_cast<float>(n)));
        enemySpellColumn[0] = TruncToInt(random.NextFloat(static_cast<float>(n)));
        SpawnSpellEffect(0, "pu_sunbeam", spell, tile * 0.2f, enemySpellRow[0], enemySpellColumn[0], kEffectDrop);
        // Half the slot's time passes before the first step, while the beam's target token spins.
        enemySpellStepTimer[0] = 0.9375f;
        enemySpellStep = 0;
        cVector3 at;
        if (CellPosition(enemySpellRow[0], enemySpellColumn[0], at)) {
          FlashExplosionLight(world, at - cVector3(0.0f, 0.0f, 10.0f));
        }
        cSoundManager::PlayEffect("sfx/item_gate_laser", 0.8f, 0.0f, 1.5f);
        cSoundManager::PlayEffect("sfx/spell_sunbeam", 0.9f, 0.5f, 1.0f);
        break;
      }
      case 19:
        enemySpellStepTimer[0] = kLightningStep;
        cSoundManager::PlayEffect("sfx/spell_lightning", 0.9f, 0.5f, 1.0f);
        break;
      default: break;
    }
  }
  // Every holder rises except the large freeze message.
  if (holder && drifts) holder->SetVelocity(kDrift);
}

// --- the running spells ---

void cLevel::StepEnemySpells(float dt) {
  for (int32_t slot = 0; slot < 2; ++slot) StepSpellSlot(slot, dt);
}

// One frame of a slot, in a fixed order: the clock, the target's spin, a due step, the mana flow,
// then the end. A step due in the last frame therefore still happens before SpellEnd.
void cLevel::StepSpellSlot(int32_t slot, float dt) {
  float& timer = SlotTimer(slot);
  // Exactly 0 means an idle slot, which is why the end below writes 0 and not the small negative
  // rest.
  if (timer == 0.0f) return;
  timer -= dt;
  cGameWorld* world = cGame::CurrentWorld();
  ceActor* enemy = world ? world->GetReadyEnemy(false) : nullptr;
  // The time has already been counted down here. If no enemy is ready when it runs out, the timer
  // stays negative and the end follows once one is.
  if (!cGame::CurrentProfile() || !enemy) return;
  const int32_t spell = enemySlotSpell[slot];
  if (spell == 11 || spell == 17 || spell == 18) {
    // Looked up again each frame, because another token may have moved onto the cell since the
    // cast.
    if (ceToken* token = TokenAt(enemySpellRow[slot], enemySpellColumn[slot])) token->SetSpinning(true);
  }
  if (enemySpellStepTimer[slot] != 0.0f) {
    enemySpellStepTimer[slot] -= dt;
    if (enemySpellStepTimer[slot] <= 0.0f) {
      // Cleared before the step, not after, so that SpellStep can set the time of the next one; a
      // spell that sets none has no further steps.
      enemySpellStepTimer[slot] = 0.0f;
      SpellStep(slot);
    }
  }
  if (spell == 9 || spell == 13) {
    // The flow depends on time, not on frames: over the 1.3 seconds of a heal or drain it comes to
    // about 26 mana.
    const float amount = kManaPerSecond * dt;
    enemyMana += amount;
    const float maxMana = enemy->GetProperty("MaxMana", 0);
    if (enemyMana > maxMana) enemyMana = maxMana;
    enemyManaFlash = 0.6f;
    enemyManaChange += amount;
    // The drain also takes from the player what the enemy gains, down to 0. The enemy receives its
    // full amount even when the player has nothing left.
    if (spell == 13) {
      playerMana -= amount;
      if (playerMana < 0.0f) playerMana = 0.0f;
      playerManaFlash = 0.6f;
      if (!(enemyFreezeTimer > 0.0f)) playerManaChange -= amount;
    }
  }
  if (timer <= 0.0f) {
    timer = 0.0f;
    SpellEnd(slot);
  }
}

void cLevel::SpellStep(int32_t slot) {
  const int32_t n = boardTokenCount;
  // References, so that moving the fire on below changes the slot's stored cell for the next step.
  int32_t& row = enemySpellRow[slot];
  int32_t& column = enemySpellColumn[slot];
  switch (enemySlotSpell[slot]) {
    case 10: {
      SendMatchedTokens(row, column, 10);
      const bool alongRow = enemySpellRow[1] == 1;
      // True only at the starting edge, so the wall object is launched once, with the first cell
      // burnt.
      const bool first = alongRow ? column == n - 1 : row == n - 1;
      cGameWorld* world = cGame::CurrentWorld();
      cVector3 a;
      cVector3 b;
      if (first && world && CellPosition(alongRow ? row : 0, alongRow ? 0 : column, a) && CellPosition(row, column, b)) {
        auto* wall = dynamic_cast<ceCollectible*>(world->SpawnEntity("pu_firewall", "COLLECTIBLE"));
        if (wall) {
          wall->SetClassID(8);
          wall->SetSubIndex(10);
          wall->SetProperty("Save_Size", GetTileSize() * 0.1f, 0);
          if (ceCollectible* old = enemySpellEffect[slot]) old->Detonate();
          enemySpellEffect[slot] = wall;
          // A tenth of the way across, added at both ends so that the wall starts and finishes
          // outside the board: from x 60 to 0, d is -6 and the flight runs from 66 to -6. The
          // extra -2.4 tilts it slightly, with the end higher than the start.
          const cVector3 d(0.1f * (a.x - b.x), 0.1f * (a.y - b.y), 0.1f * (a.z - b.z - 2.4f));
          const cVector3 drop(0.0f, 0.0f, kEffectDrop);
          wall->Launch(a + d - drop, b - d - drop, nullptr, 0.75f, ceCollectible::kStraight);
        }
        cSoundManager::PlayEffect("sfx/powerup_firewall", 0.65f, 0.0f, 1.0f);
      }
      if (alongRow) {
        --column;
      } else {
        --row;
      }
      // Keeps the burning cells in pace with the wall's flight of 0.75 seconds: a board of 7 burns
      // a cell every 0.09375. The index can drop below 0 before the slot ends, and
      // SendMatchedTokens then gets a cell off the board.
      enemySpellStepTimer[slot] = 0.75f / static_cast<float>(n + 1);
      break;
    }
    case 18: {
      // enemySpellStep is the distance from the centre and is raised afterwards, so the first call
      // has k 0 and launches the beams.
      SpreadSunbeam(row, column, enemySpellStep, 18, 3.0f * GetTileSize());
      ++enemySpellStep;
      enemySpellStepTimer[slot] = kSunbeamStep;
      break;
    }
    case 19:
      StrikeRandomCell(19);
      enemySpellStepTimer[slot] = kLightningStep;
      break;
    default: break;
  }
}

// Sends one projectile from the chosen wand at the heroine, who is also handed to Launch as its
// target. Silent about failure: the callers play their sounds either way.
void cLevel::LaunchBlast(bool secondWand, float flyTime) {
  cGameWorld* world = cGame::CurrentWorld();
  ceActor* heroine = world ? world->GetPlayerActor() : nullptr;
  ceActor* enemy = world ? world->GetReadyEnemy(false) : nullptr;
  // Nothing to fly at without the heroine.
  if (!heroine || !enemy) return;
  const cVector3 from = enemy->GetWandPosition(secondWand);
  ceCollectible* projectile = SpawnProjectile(from, enemy->GetWandColorBright(), 10);
  if (!projectile) return;
  projectile->SetProperty("Save_Size", 1.0f, 0);
  const cVector3 aim = heroine->GetPosition() + cVector3(heroine->GetProperty("HitOffsetY", 0) + 2.0f, 0.0f,
                                                         heroine->GetProperty("HitOffsetZ", 0) - 25.0f);
  projectile->Launch(aim, from, heroine, flyTime, ceCollectible::kStraight);
}

// Carries out what a spell does when its time is up. Blasts leave the wand only now, and fireballs
// hit their cells; spells that did their work at the cast or in steps fall to the default.
void cLevel::SpellEnd(int32_t slot) {
  const int32_t r = enemySpellRow[slot];
  const int32_t c = enemySpellColumn[slot];
  cGameWorld* world = cGame::CurrentWorld();
  const bool heroine = world && world->GetPlayerActor();
  auto explode = [&](float pitch) {
    if (ceCollectible* effect = enemySpellEffect[slot]) {
      cSoundManager::PlayEffect("sfx/powerup_fireball_exp", 1.0f, 0.0f, pitch);
      effect->Detonate();
      // Forgotten once detonated, so that the next TakeSpellSlot does not detonate it a second
      // time.
      enemySpellEffect[slot] = nullptr;
    }
  };
  switch (enemySlotSpell[slot]) {
    case 8:
      if (!heroine) break;
      LaunchBlast(false, 1.0f);
      cSoundManager::PlayEffect("sfx/token_matchfly", 0.3f, 0.0f, 1.0f);
      cSoundManager::PlayEffect("sfx/powerup_magicblast", 0.8f, 0.4f, 1.0f);
      break;
    case 12:
      if (!heroine) break;
      // The two blasts leave together but fly 0.8 and 1.2 seconds, so they arrive 0.4 seconds
      // apart.
      LaunchBlast(false, 0.8f);
      cSoundManager::PlayEffect("sfx/token_matchfly", 0.3f, 0.0f, 1.0f);
      LaunchBlast(true, 1.2f);
      cSoundManager::PlayEffect("sfx/token_matchfly", 0.3f, 0.0f, 1.0f);
      cSoundManager::PlayEffect("sfx/powerup_magicblast", 1.0f, 0.4f, 1.3f);
      break;
    case 11: {
      // A cross of five cells around this slot's target. The other fireball of the pair ends in
      // its own slot with its own cross.
      const int32_t cells[][2] = {{r, c}, {r + 1, c}, {r, c + 1}, {r - 1, c}, {r, c - 1}};
      for (const auto& cell : cells) SendMatchedTokens(cell[0], cell[1], 11);
      explode(1.5f);
      break;
    }
    case 17: {
      // The full 3 by 3 block. At an edge or corner part of it lies off the board and is passed on
      // all the same.
      const int32_t cells[][2] = {{r, c},         {r + 1, c},     {r, c + 1},     {r - 1, c},    {r, c - 1},
                                  {r + 1, c + 1}, {r - 1, c + 1}, {r - 1, c - 1}, {r + 1, c - 1}};
      for (const auto& cell : cells) SendMatchedTokens(cell[0], cell[1], 17);
      if (world) Shake(world, 0.75f, 0.2f);
      explode(0.8f);
      break;
    }
    default: break;
  }
}
