// The player's running power-up: its steps, its hits and its end.
#include "core/cSoundManager.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"

namespace {

}  // namespace

// Timed and survival levels keep token levels of their own, and the other types use the profile's.
// The profile must not be null, which StepPowerUp ensures.
int32_t cLevel::PowerUpLevel(cProfile* profile) {
  const cString type = GetStringProperty("Type");
  const cString digit = cString::FromInt(powerUpKind);
  const float level = type == "timed" || type == "survival"
                          ? GetProperty(cString("Challenge_TokenLevel") + digit, 0)
                          : profile->GetProperty(cString("TokenLevel") + digit, 0);
  return TruncToInt(level);
}

// Update calls this while powerUpTimer is not 0. Without a profile the timer runs on but nothing
// is hit or ended, so the end waits for a frame that has one.
void cLevel::StepPowerUp(float dt) {
  powerUpTimer -= dt;
  cProfile* profile = cGame::CurrentProfile();
  if (!profile) return;
  const int32_t level = PowerUpLevel(profile);
  const int32_t kind = powerUpKind;
  // Update clears the spinning flags earlier in the same frame, so the token under the pointer has
  // to be marked again each time.
  if (kind == 0 || kind == 3 || kind == 5) {
    if (ceToken* token = TokenAt(hoverRow, hoverColumn)) token->SetSpinning(true);
  }
  // Zero means that no repeated hit is due. Only kinds 2 and 3 set the rate again after a hit, and
  // the overshoot is dropped, so there is at most one hit per frame.
  if (powerUpRate != 0.0f) {
    powerUpRate -= dt;
    if (powerUpRate <= 0.0f) {
      powerUpRate = 0.0f;
      if (kind == 2) {
        StrikeRandomCell(2);
        // About 7 strikes a second at level 3, 4.8 at level 2 and 3.2 otherwise.
        powerUpRate = level == 3 ? 0.14423077f : level == 2 ? 0.20833333f : 0.3125f;
      } else if (kind == 3) {
        // The reach grows with the level, to 3 tiles at level 2. The step is raised after the
        // call, so the next one continues from there.
        SpreadSunbeam(hoverRow, hoverColumn, powerUpStep, 3, static_cast<float>(level + 1) * GetTileSize());
        ++powerUpStep;
        powerUpRate = level == 3 ? 0.1875f : level == 2 ? 0.234375f : 0.3125f;
      }
    }
  }
  if (powerUpTimer <= 0.0f) {
    // Set to exactly 0 so that Update stops calling and the end runs once. A hit due in this frame
    // has already been made.
    powerUpTimer = 0.0f;
    EndPowerUp(level);
  }
}

void cLevel::EndPowerUp(int32_t level) {
  const int32_t r = hoverRow;
  const int32_t c = hoverColumn;
  // The collectible of the power-up ends itself once its flag is set.
  auto endCollectible = [&](const char* sound, float pitch) {
    // The pointer may be null already. The sound belongs to the collectible and is skipped with
    // it.
    if (!powerUpCollectible) return;
    if (sound) cSoundManager::PlayEffect(sound, 1.0f, 0.0f, pitch);
    powerUpCollectible->Detonate();
    powerUpCollectible = nullptr;
  };
  switch (powerUpKind) {
    case 0: {
      const int32_t cells[][2] = {{r, c},         {r + 1, c},     {r, c + 1},     {r - 1, c},     {r, c - 1},
                                  {r + 1, c + 1}, {r - 1, c + 1}, {r - 1, c - 1}, {r + 1, c - 1}, {r + 2, c},
                                  {r, c + 2},     {r - 2, c},     {r, c - 2}};
      // The list is ordered so that a prefix gives the shape: 5 cells form a cross, 9 the full
      // square and 13 add the tips two cells out.
      const int32_t count = level > 2 ? 13 : level > 1 ? 9 : 5;
      for (int32_t i = 0; i < count; ++i) SendMatchedTokens(cells[i][0], cells[i][1], 0);
      endCollectible("sfx/powerup_fireball_exp", 1.0f);
      cGameWorld* world = cGame::CurrentWorld();
      ceCamera* camera = world ? world->GetCamera() : nullptr;
      if (camera && (level == 2 || level == 3)) camera->Shake(0.75f, level == 2 ? 0.2f : 0.25f);
      break;
    }
    case 1: endCollectible(nullptr, 1.0f); break;
    case 5: {
      const ceToken* targetToken = TokenAt(r, c);
      // If the chosen token has gone by now, nothing is hit, but the collectible still ends below.
      if (targetToken) {
        const ceField* target = GetCell(r, c);
        const int32_t n = boardTokenCount;
        const int32_t kind = targetToken->GetKindIndex();
        const cVector3 centre = target->GetPosition();
        // Nearest first; equal distances keep the order in which the cells were found.
        int32_t listed[kMaxBoardTokenCount * kMaxBoardTokenCount];
        float distance[kMaxBoardTokenCount * kMaxBoardTokenCount];
        int32_t count = 0;
        for (int32_t row = 0; row < n; ++row) {
          for (int32_t column = 0; column < n; ++column) {
            const ceField* cell = GetCell(row, column);
            const ceToken* token = cell ? cell->GetToken() : nullptr;
            if (!token || token->GetKindIndex() != kind) continue;
            const cVector3 d = cell->GetPosition() - centre;
            // The square is enough for ordering, so no root is taken.
            const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
            int32_t at = count;
            for (int32_t i = 0; i < count; ++i) {
              // The strict comparison puts equals behind: with 0, 4 and 9 listed, a new 4 goes to
              // index 2 and the 9 moves to index 3.
              if (distance[i] > squared) {
                at = i;
                break;
              }
            }
            // Shifts from the back, so no entry is overwritten before it has been copied.
            for (int32_t i = count; i > at; --i) {
              listed[i] = listed[i - 1];
              distance[i] = distance[i - 1];
            }
            listed[at] = row * kMaxBoardTokenCount + column;
            distance[at] = squared;
            ++count;
          }
        }
        // The chosen token is at distance 0 and uses up one of the 5 or 8 hits. Level 3 takes all
        // tokens of the kind.
        const int32_t m = level == 2 ? 8 : level == 3 ? count : 5;
        for (int32_t i = 0; i < m && i < count; ++i) {
          // Hits begin only once the list is complete, so they cannot disturb the search.
          SendMatchedTokens(listed[i] / kMaxBoardTokenCount, listed[i] % kMaxBoardTokenCount, 5);
        }
      }
      endCollectible("sfx/token_match", 1.4f);
      break;
    }
    // Kinds 2 and 3 have made their hits in StepPowerUp and need nothing here.
    default: break;
  }
}
