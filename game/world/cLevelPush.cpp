// The left click on the board: the player's next token pushed in at the hovered arrow, or the
// selected power-up cast on the hovered cell.
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"

namespace {

constexpr float kTokenScale = 1.2f;
constexpr int32_t kPowerUpTrophy = 4;
constexpr float kPowerUpTime = 1.875f;



}  // namespace

// Difficulty sets the price first, then the level type overrides it, so a timed level costs 1 at
// every difficulty. With no profile the base of 5 stands.
float cLevel::PushCost() {
  float cost = 5.0f;
  if (cProfile* profile = cGame::CurrentProfile()) {
    const float difficulty = profile->GetProperty("Difficulty", 0);
    if (difficulty == 1.0f) cost = 6.0f;
    if (difficulty == 2.0f) cost = 6.5f;
  }
  const cString type = GetStringProperty("Type");
  if (type == "timed") cost = 1.0f;
  if (type == "survival") {
    const float timer = GetProperty("Challenge_LevelTimer", 0);
    // Flat for the first 180 seconds, then one mana more per 30 seconds: a timer of 240 gives 5 +
    // 60 / 30 = 7.
    cost = timer > 180.0f ? 5.0f + (timer - 180.0f) * 0.033333335f : 5.0f;
  }
  return cost;
}

// pushCount counts calls, so refused and postponed clicks count too. The refusals come before
// PushAtArrow because that method pays and advances the queue without checking the line again.
void cLevel::PushToken() {
  ++pushCount;
  if (hoverKind == kHoverColumnArrow || hoverKind == kHoverRowArrow) {
    const int32_t n = boardTokenCount;
    // Only a line of the board: a hover from before a smaller board pushes nothing.
    if (hoverIndex < 0 || hoverIndex >= n) {
      pushPending = false;
      return;
    }
    const bool column = hoverKind == kHoverColumnArrow;
    // Index 0 is the cell at the arrow, where the token enters; i then runs away from it, over
    // rows for a column arrow and over columns for a row arrow.
    auto lineCell = [&](int32_t i) { return column ? GetCell(i, hoverIndex) : GetCell(hoverIndex, i); };
    // A chained token stops the line: it wobbles and nothing is paid.
    bool chained = false;
    // The walk ends at the first gap, since a push moves nothing beyond it. With tokens at 0 and
    // 1, a gap at 2 and a chained token at 3, the push goes ahead.
    for (int32_t i = 0; i < n && !chained; ++i) {
      const ceField* cell = lineCell(i);
      if (!cell || !cell->GetToken()) break;
      chained = cell->GetToken()->IsChained();
    }
    if (chained) {
      for (int32_t i = 0; i < n; ++i) {
        const ceField* cell = lineCell(i);
        if (!cell || !cell->GetToken()) break;
        cell->GetToken()->StartChainPush(hoverKind);
      }
      pushPending = false;
      return;
    }
    // Too early to push while the front preview is still fading or a match check is due.
    // pushPending stays true to keep the click, and nothing has been paid yet.
    if (previews[0] && (!previews[0]->IsHoverFadeLow() || matchCheckPending)) {
      pushPending = true;
      return;
    }
    // A line without its entry cell (a field gone) takes no push and costs nothing.
    if (!lineCell(0)) {
      pushPending = false;
      return;
    }
    PushAtArrow();
  } else if (hoverKind == kHoverCell) {
    CastOnCell();
  }
  pushPending = false;
  pushInMotion = true;
}

void cLevel::PushAtArrow() {
  const int32_t n = boardTokenCount;
  for (ceToken* preview : previews) {
    if (preview) preview->SetHover(false, false);
  }
  // Pushes in a row on the same arrow are counted only when AutoChain is set; another arrow starts
  // again at 1.
  const float autoChain = GetProperty("AutoChain", 0);
  if (autoChain != 0.0f) {
    if (hoverKind == lastPushKind && hoverIndex == lastPushIndex) {
      ++pushRepeatCount;
    } else {
      lastPushKind = hoverKind;
      lastPushIndex = hoverIndex;
      pushRepeatCount = 1;
    }
  }
  // The warning comes one push ahead of the limit: with AutoChain 4, the third push in a row on
  // one arrow gives 3 + 1 == 4 and warns its entry cell.
  if (pushRepeatCount + 1 == TruncToInt(autoChain)) {
    ceField* entry = lastPushKind == kHoverColumnArrow ? GetCell(0, lastPushIndex)
                     : lastPushKind == kHoverRowArrow  ? GetCell(lastPushIndex, 0)
                                                       : nullptr;
    if (entry) entry->WarnChain();
  }
  // The place sound: 75 % the first, then 75 % of the rest the second.
  if (random.NextFraction() * 100.0f < 75.0f) {
    cSoundManager::PlayEffect("sfx/token_place", 0.65f, -0.5f, 1.0f);
  } else {
    cSoundManager::PlayEffect(random.NextFraction() * 100.0f < 75.0f ? "sfx/token_place2" : "sfx/token_place3", 0.5f, -0.5f, 1.3f);
  }
  const float cost = PushCost();
  // A push is never refused for want of mana. With a cost of 5, a player holding 8 pays 5, one
  // holding exactly 5 pays 1, and one holding 0.4 is clamped to 0 below.
  const float paid = playerMana > cost ? cost : 1.0f;
  if (!IsEnemyFrozen()) {
    playerMana -= paid;
    playerManaChange -= paid;
  }
  playerManaFlash = 0.6f;
  if (playerMana < 0.0f) playerMana = 0.0f;

  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  auto* token = dynamic_cast<ceToken*>(world->SpawnEntity("token0000", "TOKEN"));
  if (token) {
    token->SetSize(GetTileSize() * kTokenScale);
    DressToken(token, nextTokens[0]);
  }
  // This push is the interaction that the script's waituntilinteraction waits for; StepWait itself
  // ends that wait only at the level's end.
  if (waitState == kWaitInteraction) waitState = kWaitRunning;
  if (ceActor* heroine = world->GetPlayerActor()) {
    const bool firstHalf = hoverIndex < n / 2;
    heroine->SetAction(hoverKind == kHoverColumnArrow ? (firstHalf ? 10 : 11) : (firstHalf ? 12 : 13));
  }
  // Shift only after DressToken has used the front kind. The last place still holds its old kind
  // after the loop, and DrawTokenKind gets that as the kind before the new one.
  for (int32_t i = 0; i + 1 < kQueueLength; ++i) nextTokens[i] = nextTokens[i + 1];
  nextTokens[kQueueLength - 1] = DrawTokenKind(nextTokens[kQueueLength - 1]);
  ceField* entry = hoverKind == kHoverColumnArrow ? GetCell(0, hoverIndex) : GetCell(hoverIndex, 0);
  if (!token) return;
  if (previews[0]) {
    // Taking over the preview's matrix and position lets the token start its move where the
    // preview stood, without a visible jump.
    token->SetLocalMatrix(previews[0]->GetLocalMatrix());
    token->SetPosition(previews[0]->GetPosition());
  }
  token->PopIntoField(entry, hoverKind, hoverIndex);
}

void cLevel::CastOnCell() {
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  cProfile* profile = cGame::CurrentProfile();
  if (profile) profile->AddTrophyValue(kPowerUpTrophy, 1.0f);
  ceField* cell = GetCell(hoverRow, hoverColumn);
  ceToken* target = cell ? cell->GetToken() : nullptr;
  const int32_t kind = powerUpKind;
  // Kind 5 takes its colour from the token under the cursor. An empty cell is refused before
  // ConsumeSelectedPowerUp, so the power-up is not used up.
  if (kind == 5 && !target) {
    cSoundManager::PlayEffect("sfx/menu_disabled", 0.75f, 0.0f, 1.0f);
    return;
  }
  if (cGameInterface* gui = world->GetInterface()) gui->ConsumeSelectedPowerUp();
  targetMode = 2;
  if (profile) {
    // A cell that is gone still gives a target point, computed from its board coordinates.
    const cVector3 p = cell ? cell->GetPosition() : ToWorld(BoardPoint(hoverRow, hoverColumn));
    const cVector3 above = p - cVector3(0.0f, 0.0f, 1.2f);
    const float tile = GetTileSize();
    const cString type = GetStringProperty("Type");
    const cString digit = cString::FromInt(kind);
    // Timed and survival levels keep power-up levels of their own in the level's properties; other
    // types read the profile. Kind 3 reads "Challenge_TokenLevel3" or "TokenLevel3".
    const float level = type == "timed" || type == "survival" ? GetProperty(cString("Challenge_TokenLevel") + digit, 0)
                                                              : profile->GetProperty(cString("TokenLevel") + digit, 0);
    const int32_t grade = TruncToInt(level);
    ceActor* heroine = world->GetPlayerActor();
    auto act = [&](int32_t action) {
      if (heroine) heroine->SetAction(action);
    };
    // Spawns the spell's object and remembers it in powerUpCollectible, which becomes null when
    // the spawn fails. Its size grows with the level: level 2 on a tile of 10 gives 2.
    auto effect = [&](const char* name, int32_t subIndex, const cVector3& at) {
      auto* collectible = dynamic_cast<ceCollectible*>(world->SpawnEntity(name, "COLLECTIBLE"));
      powerUpCollectible = collectible;
      if (!collectible) return collectible;
      collectible->SetClassID(8);
      collectible->SetSubIndex(subIndex);
      collectible->SetProperty("Save_Size", level * tile * 0.1f, 0);
      collectible->SetPosition(at);
      return collectible;
    };
    switch (kind) {
      case 0:
        act(7);
        powerUpTimer = kPowerUpTime;
        effect("pu_fireball", 0, above);
        break;
      case 1: {
        act(8);
        cSoundManager::PlayEffect("sfx/powerup_blizzard", 1.0f, -0.2f, 0.9f);
        powerUpTimer = kPowerUpTime;
        const ceField* corner = GetCell(0, 0);
        const cVector3 at = corner ? corner->GetPosition() : ToWorld(BoardPoint(0, 0));
        effect("pu_blizzard", 1, at - cVector3(0.0f, 0.0f, 1.2f));
        // Walks the diagonals out from cell (0, 0), a triangle that grows with the grade: grade 1
        // covers 1 + 2 + 3 = 6 cells, grade 3 covers 15.
        for (int32_t d = 0; d <= grade + 1; ++d) {
          for (int32_t k = 0; k <= d; ++k) SendMatchedTokens(k, d - k, 1);
        }
        break;
      }
      case 2:
        act(9);
        powerUpTimer = kPowerUpTime;
        // These are 1.875 divided by 13, 9 and 6, so a higher grade cuts the same running time
        // into more parts.
        powerUpRate = grade == 3 ? 0.14423077f : grade == 2 ? 0.20833333f : 0.3125f;
        break;
      case 3:
        act(9);
        powerUpTimer = kPowerUpTime;
        effect("pu_sunbeam", 3, above);
        powerUpRate = 0.9375f;
        cSoundManager::PlayEffect("sfx/item_gate_laser", 0.8f, 0.0f, 1.5f);
        powerUpStep = 0;
        if (ceLight* light = world->GetExplosionLight()) {
          light->SetPosition(p - cVector3(0.0f, 0.0f, 10.0f));
          light->Flash(ceLight::kTriangle, 0xFFFFC070u, 2.125f, level * 7.0f, 60.0f);
        }
        break;
      case 4:
        act(8);
        cSoundManager::PlayEffect("sfx/powerup_freeze", 1.0f, type == "battle" || type == "survival" ? 0.3f : -0.3f, 1.0f);
        powerUpTimer = 0.0f;
        // Freezes add up: a grade 1 cast with 3 seconds still left makes 11. The power-up has no
        // running time of its own, hence the zero timer.
        enemyFreezeTimer += grade == 3 ? 18.0f : grade == 2 ? 13.0f : 8.0f;
        break;
      case 5: {
        act(7);
        powerUpTimer = kPowerUpTime;
        ceCollectible* colour = effect("pu_color", 5, above);
        if (colour && target) colour->SetColor(target->GetKindColor());
        break;
      }
      case 6: {
        act(8);
        cSoundManager::PlayEffect("sfx/powerup_vortex", 1.0f, 0.0f, 0.75f);
        powerUpTimer = kPowerUpTime;
        const int32_t n = boardTokenCount;
        for (int32_t r = 0; r < n; ++r) {
          for (int32_t c = 0; c < n; ++c) {
            const ceField* here = GetCell(r, c);
            const ceToken* vortex = here ? here->GetToken() : nullptr;
            if (!vortex || vortex->GetKindIndex() != 6) continue;
            // Set before the sends for this token. With several tokens of kind 6 on the board,
            // each one triggers its own surroundings and the last in row order leaves its position
            // here.
            vortexCentre = vortex->GetPosition();
            SendMatchedTokens(r, c, 6);
            const int32_t around[][2] = {{-1, 0}, {0, -1}, {1, 0},  {0, 1},  {-1, -1}, {1, -1},
                                         {1, 1},  {-1, 1}, {-2, 0}, {0, -2}, {2, 0},   {0, 2}};
            // The offsets are sorted by distance, so a prefix is enough: 4 takes the direct
            // neighbours, 8 adds the diagonals, 12 adds the cells two steps away. Near an edge
            // some of these lie off the board.
            const int32_t reach = grade >= 3 ? 12 : grade >= 2 ? 8 : 4;
            for (int32_t i = 0; i < reach; ++i) SendMatchedTokens(r + around[i][0], c + around[i][1], 7);
          }
        }
        break;
      }
      default: break;
    }
  }
  cSoundManager::PlayEffect("sfx/menu_click", 0.35f, 0.0f, 1.0f);
}
