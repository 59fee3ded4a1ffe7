// The settled board resolved run by run with its rewards (texts, points, trophies, power-ups,
// potions, projectiles, mana, the light and the announcer) and the auto-chain penalty; the hit of
// one cell by a power-up or a spell; the damage projectiles do when they arrive.
#include <initializer_list>

#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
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

// Only the top byte is set, so this can be added to a colour whose own top byte has been masked
// off.
constexpr ARGB kProjectileAlpha = 0xAF000000u;
// The run loop in ResolveMatches ends as soon as FindMatches reports fewer cells than this.
constexpr int32_t kMinRun = 3;
// Trophy counters.
constexpr int32_t kTrophyTokens = 1;
// Receives 1 for a run of 5, 2 for a run of 6 and 3 for anything longer.
constexpr int32_t kTrophyBigRun = 2;
// Receives 1 at the second run of one ResolveMatches call and a further 2 at the third.
constexpr int32_t kTrophyMultiRun = 3;


// Without a game or a profile the value is dropped, so callers need no test of their own.
void Trophy(int32_t index, float value) {
  cGame* game = cGame::GetGame();
  if (game && game->GetProfile()) game->GetProfile()->AddTrophyValue(index, value);
}

int32_t VirtualWidth() {
  const cRenderer* renderer = GetRenderer();
  return renderer ? renderer->GetVirtualWidth() : 0;
}

ARGB ColourOf(const ceToken* token) { return token ? token->GetKindColor() : 0u; }

}  // namespace

// Returns null when there is no world or the spawned entity is not a collectible, so callers must
// test the result. The projectile only stands at its start point until the caller launches it.
ceCollectible* cLevel::SpawnProjectile(const cVector3& from, ARGB colour, int32_t subIndex) {
  cGameWorld* world = cGame::CurrentWorld();
  auto* projectile = world ? dynamic_cast<ceCollectible*>(world->SpawnEntity("projectile", "COLLECTIBLE")) : nullptr;
  if (!projectile) return nullptr;
  projectile->SetClassID(1);
  // The mask drops the token's own alpha, so the sum cannot carry over: 0xFF123456 becomes
  // 0xAF123456.
  projectile->SetColor(kProjectileAlpha + (colour & 0x00FFFFFFu));
  projectile->SetSubIndex(subIndex);
  projectile->SetPosition(from);
  return projectile;
}

// Takes one run per pass from the token grid, rewards it, dissolves its tokens and clears it from
// the grid, until no run of three is left. Texts and bonuses depend on the number of the pass, so
// all runs of a settled board must be handled in one call. Without an interface it returns at once
// and matchCheckPending stays as it was.
void cLevel::ResolveMatches() {
  cGameWorld* world = cGame::CurrentWorld();
  cGameInterface* gui = world ? world->GetInterface() : nullptr;
  if (!gui) return;
  const int32_t n = boardTokenCount;
  const cString type = GetStringProperty("Type");
  const bool duel = type == "battle" || type == "survival";
  // Read once for the whole call: all runs found here are credited to the side that made the last
  // push.
  const bool enemyRun = lastPushFromFarEnd;
  const float w = static_cast<float>(VirtualWidth());
  int32_t pass = 0;
  cString announceName;
  ceTextHolder* doubleHolder = nullptr;
  // One offset for the whole call: pass 3 stands above pass 2.
  float offset = -3.0f;
  tokenGrid.size = n;
  // Sets the announcer's name unless the current one is in the list, which gives the names a rank:
  // multimatch, doublematch, perfectmatch, goodmatch, then farmatch. "lucky" is in no list, so any
  // of them replaces it.
  auto setAnnounce = [&](const char* name, std::initializer_list<const char*> unless) {
    for (const char* keep : unless) {
      if (announceName == keep) return;
    }
    announceName = name;
  };
  // Bonus mana for the player, withheld while IsEnemyFrozen holds, though the flash still shows.
  // It may pass the cap here, because step 7 cuts it back in the same pass.
  auto giveMana = [&](float amount) {
    if (!IsEnemyFrozen()) {
      playerMana += amount;
      playerManaChange += amount;
    }
    playerManaFlash = 0.6f;
  };
  const cVector3 drift(0.0f, 0.0f, -3.0f);

  int32_t c;
  while ((c = tokenGrid.FindMatches()) >= kMinRun) {
    ++pass;
    if (waitState == kWaitMatch) waitState = kWaitRunning;

    // 1. Gathering.
    cVector3 sum;
    int32_t found = 0;
    ARGB colour = 0;
    int32_t kind = -1;
    int32_t grade = 0;
    bool far = false;
    bool lucky = false;
    // Runs parallel to tokenGrid.matched. An entry is null where the cell holds no token, so later
    // steps test each one.
    ceToken* tokens[cTokenGrid::kCells];
    for (int32_t i = 0; i < c; ++i) {
      const int32_t cellIndex = tokenGrid.matched[i];
      // Grid indices are column * kMaxSize + row, so 2 * kMaxSize + 5 is row 5 of column 2.
      // EndPowerUp packs its own list the other way round.
      const int32_t row = cellIndex % cTokenGrid::kMaxSize;
      const int32_t column = cellIndex / cTokenGrid::kMaxSize;
      // Tested before the token is looked up, so the far corner counts even if its cell turns out
      // to be empty.
      if (row == n - 1 && column == n - 1) far = true;
      ceField* cell = GetCell(row, column);
      ceToken* token = cell ? cell->GetToken() : nullptr;
      tokens[i] = token;
      if (!token) continue;
      sum = sum + token->GetPosition();
      ++found;
      // Overwritten by each token in turn, so the last one found decides the colour, kind and
      // grade of the run.
      colour = token->GetKindColor();
      kind = token->GetKindIndex();
      grade = token->GetLevel();
      // One such token makes the whole run lucky. In a duel this shows no text, but step 4 then
      // launches no projectiles and charges no enemy spell.
      if (token->IsSettledNotified()) {
        if (!duel) {
          ShowText(true, 1.0f, 1.0f, 1.0f, token->GetPosition() - cVector3(0.0f, 0.0f, 3.0f), "GUI_MATCHLUCKY", 4.0f,
                   0x40000000u, 0x90CFCFBFu, cVector3());
          announceName = "lucky";
        }
        lucky = true;
      }
    }
    cGame* game = cGame::GetGame();
    // An unknown kind skips the power-up and the rewards by level type, while the light, the
    // dissolving and the mana still follow.
    if (kind >= 0 && (!game || kind >= game->GetTokenKindCount())) kind = -1;
    const bool placed = found > 0;
    // Averaged over the tokens found and not over c, as empty cells add nothing to the sum. With
    // no token at all it stays at the origin and placed keeps the texts and the light away.
    const cVector3 centroid = placed ? sum * (1.0f / static_cast<float>(found)) : cVector3();

    // 2. Size and pass texts of the player's runs.
    if (!enemyRun) {
      auto text = [&](const cVector3& at, const char* id, float size, ARGB colour2) {
        return placed ? ShowText(true, 1.0f, 1.0f, 1.0f, at, id, size, 0x60000000u, colour2, drift) : nullptr;
      };
      const cVector3 sizeAt = centroid - cVector3(0.0f, 0.0f, 3.0f);
      if (c == 4) {
        text(sizeAt, "GUI_MATCH4", 7.0f, 0xC0A080FFu);
        setAnnounce("goodmatch", {"doublematch", "multimatch", "perfectmatch"});
        AddChallengeScore(100.0f);
        // Leaves room for the size text at -3: a double, multi or far text of this pass starts
        // from -13. A run of three has no size text and leaves the offset alone.
        offset = -13.0f;
      } else if (c >= 5) {
        const char* id = c == 5 ? "GUI_MATCH5" : c == 6 ? "GUI_MATCH6" : "GUI_MATCH7";
        const float size = c == 5 ? 8.0f : c == 6 ? 9.0f : 10.0f;
        const ARGB colour2 = c == 5 ? 0xC0FF60FFu : c == 6 ? 0xC0FFC040u : 0xC0FF4040u;
        text(sizeAt, id, size, colour2);
        setAnnounce("perfectmatch", {"doublematch", "multimatch"});
        AddChallengeScore(250.0f);
        // The run lengths 5, 6 and 7 give 1, 2 and 3, and longer runs stay at 3.
        Trophy(kTrophyBigRun, static_cast<float>(c >= 7 ? 3 : c - 4));
        offset = -13.0f;
      }
      if (pass == 2) {
        // Kept beyond this pass, so that a third run can turn the same text into the multi text
        // instead of adding another.
        doubleHolder = text(centroid + cVector3(0.0f, 0.0f, offset), "GUI_MATCHDOUBLE", 8.0f, 0xC0FFC040u);
        offset -= 10.0f;
        setAnnounce("doublematch", {"multimatch"});
        AddChallengeScore(100.0f);
        Trophy(kTrophyMultiRun, 1.0f);
        giveMana(10.0f);
      } else if (pass == 3) {
        // Takes back the 10 that pass 2 subtracted after its text. With three runs of three the
        // offset goes -3, -13, -3 and then -13 again.
        offset += 10.0f;
        // Null when the second run had no token to place its text by. The multi text and its
        // announcement are then left out, but score, trophy and mana are still given.
        if (doubleHolder) {
          doubleHolder->SetText(true, 6, 1.0f, 1.0f, 1.0f, centroid + cVector3(0.0f, 0.0f, offset),
                                cInterpreter::GetText("GUI_MATCHMULTI"), 10.0f, 0x60000000u, 0xC0FF4040u);
          doubleHolder->SetVelocity(drift);
          announceName = "multimatch";
        }
        offset -= 10.0f;
        AddChallengeScore(250.0f);
        Trophy(kTrophyMultiRun, 2.0f);
        // Comes on top of the 10 from pass 2, so three runs bring 25 bonus mana. Later passes add
        // no further bonus of this sort.
        giveMana(15.0f);
      }
      if (far) {
        text(centroid + cVector3(0.0f, 0.0f, offset), "GUI_MATCHFAR", 8.0f, 0xC0C0C0C0u);
        setAnnounce("farmatch", {"doublematch", "multimatch", "goodmatch", "perfectmatch"});
        AddChallengeScore(50.0f);
        giveMana(10.0f);
      }

      // 3. A power-up earned.
      if (c >= 4 && grade != 0 && kind != -1 && placed) {
        // The interface works in screen coordinates, so the board position is projected first.
        const cVector3 at = ScreenPoint(world, centroid);
        gui->AnnouncePowerUp(kind, grade, at.x, at.y);
      }
    }

    // 4. By level type.
    if (kind != -1) {
      const cString digit = cString::FromInt(kind);
      const cString tokenLevel = cString("Challenge_TokenLevel") + digit;
      const cString tokenUsage = cString("Challenge_TokenUsage") + digit;
      if (type == "potion") {
        // Picks a vial that wants this kind and is not yet full. If both want the same kind, the
        // second starts to fill only once the first is full.
        const int32_t vial = kind == TruncToInt(GetProperty("SpecialTaskParam0", 0)) && potionLevel[0] < 1.0f ? 0
                             : kind == TruncToInt(GetProperty("SpecialTaskParam1", 0)) && potionLevel[1] < 1.0f ? 1
                                                                                                                : -1;
        if (vial != -1) {
          const float per = GetProperty("SpecialTaskParam2", 0);
          // With 20 tokens to a vial, a run of 4 adds 0.2. A requirement of 0 fills the vial at
          // once instead of dividing by zero.
          potionLevel[vial] += per != 0.0f ? static_cast<float>(c) / per : 1.0f;
          if (potionLevel[vial] > 1.0f) potionLevel[vial] = 1.0f;
          cVector3 from;
          for (int32_t i = 0; i < c; ++i) {
            // An empty cell still sends an orb, from the point of the token before it.
            if (tokens[i]) from = ScreenPoint(world, tokens[i]->GetPosition());
            gui->LaunchVialOrb(from.x, from.y, colour, vial, static_cast<float>(i) * 0.2f);
            cSoundManager::PlayEffect("sfx/token_matchfly", 0.3f, 0.0f, 1.0f);
          }
        }
        Trophy(kTrophyTokens, static_cast<float>(c));
      } else if (type == "timed") {
        // Usage is counted only while the kind's level is below 3.
        if (GetProperty(tokenLevel, 0) < 3.0f) SetProperty(tokenUsage, GetProperty(tokenUsage, 0) + static_cast<float>(c), 0);
        Trophy(kTrophyTokens, static_cast<float>(c));
        AddChallengeScore(static_cast<float>(c) * 10.0f);
      } else if (duel) {
        if (!lucky) {
          // Projectiles fly at the opponent of the side that made the run. The target can be null,
          // in which case they are spawned but not launched.
          ceActor* target = enemyRun ? world->GetPlayerActor() : world->GetReadyEnemy(false);
          bool first = true;
          for (int32_t i = 0; i < c; ++i) {
            if (!tokens[i]) continue;
            // The first projectile carries the length of the run and the others carry 0, so the
            // run is counted once. The flag follows the first token present, which need not be at
            // index 0.
            ceCollectible* projectile = SpawnProjectile(tokens[i]->GetPosition(), colour, first ? c : 0);
            first = false;
            if (projectile) {
              projectile->SetProperty("Save_Size", 0.0f, 0);
              if (target) {
                const float dy = enemyRun ? target->GetProperty("HitOffsetY", 0) + 2.0f
                                          : target->GetProperty("OffsetY", 0) - 2.0f + target->GetProperty("HitOffsetY", 0);
                const cVector3 aim = target->GetPosition() + cVector3(dy, 0.0f, target->GetProperty("HitOffsetZ", 0) - 25.0f);
                projectile->Launch(aim, tokens[i]->GetPosition(), target, 1.0f, ceCollectible::kLowArc);
              }
            }
            if (!enemyRun && type == "survival") {
              if (GetProperty(tokenLevel, 0) < 3.0f) SetProperty(tokenUsage, GetProperty(tokenUsage, 0) + 1.0f, 0);
              // This stands inside the token loop, so a full run of 3 scores 3 times 30, which is
              // 90, where a timed level gives 30.
              AddChallengeScore(static_cast<float>(c) * 10.0f);
              Trophy(kTrophyTokens, 1.0f);
            }
            cSoundManager::PlayEffect("sfx/token_matchfly", 0.3f, 0.0f, 1.0f);
          }
          if (enemyRun) {
            ceActor* enemy = world->GetReadyEnemy(false);
            const float favourite = enemy ? enemy->GetProperty("FavToken", 0) : -1.0f;
            if (enemy && TruncToInt(favourite) == kind) {
              // StepEnemy casts once the charge reaches 1, so two favourite runs of three, or a
              // single longer one, are enough.
              enemySpell += c <= 3 ? 0.5f : 1.0f;
              enemy->SetFavouriteGlowTimer(2.5f);
            } else {
              enemySpell += c <= 3 ? 0.2f : 0.4f;
            }
            // StepEnemy sets the charge back to 0 when it casts, so nothing above 1 is carried
            // over.
            if (enemySpell > 1.0f) enemySpell = 1.0f;
          }
        }
      } else {
        Trophy(kTrophyTokens, static_cast<float>(c));
      }
    }

    // 5. The light of the run.
    if (ceLight* light = world->GetExplosionLight(); light && placed) {
      light->SetPosition(centroid - cVector3(0.0f, 0.0f, 2.0f));
      // The last two values grow with the run: 2 and 21 for three tokens, 6 and 35 for five.
      light->Flash(ceLight::kFastRise, LerpColor(0x00FFFFFFu, colour, 0.1f) - 0x01000000u, 1.0f,
                   static_cast<float>(c - 2) * 2.0f, static_cast<float>(c) * 7.0f);
    }

    // 6. The matched tokens leave the board.
    for (int32_t i = 0; i < c; ++i) {
      // Done only after the texts, projectiles and light have taken their positions from the
      // tokens.
      if (tokens[i]) tokens[i]->Dissolve();
    }

    // 7. Mana for the run. A lucky enemy run away from the duel counts as the player's.
    const float squared = static_cast<float>(c) * static_cast<float>(c);
    // Mana is the square of the length: 9, 16 or 25 for 3, 4 or 5 tokens. In battle an enemy run
    // pays the enemy even when lucky, and in survival it pays nobody. Elsewhere it pays the enemy
    // unless it is lucky.
    if (enemyRun && (type == "battle" || (type != "survival" && !lucky))) {
      enemyMana += squared;
      enemyManaChange += squared;
      enemyManaFlash = 0.6f;
      if (ceActor* enemy = world->GetReadyEnemy(false)) {
        // The cap belongs to the enemy's actor, so it is applied only when a ready enemy exists.
        const float maxMana = enemy->GetProperty("MaxMana", 0);
        if (enemyMana > maxMana) enemyMana = maxMana;
      }
    } else if (!enemyRun || (lucky && !duel)) {
      if (!IsEnemyFrozen()) {
        // The change counter takes the full square even if the cap below cuts the mana itself.
        playerMana += squared;
        playerManaChange += squared;
      }
      const float cap = GetProperty("ManaAmount", 0);
      if (playerMana > cap) playerMana = cap;
      playerManaFlash = 0.6f;
    }

    // 8. Sound and counters.
    cSoundManager::PlayEffect("sfx/token_match", 0.5f, 0.0f, 1.0f);
    // Any run resets the count of repeated pushes, so a push that matched starts it afresh before
    // the penalty test below.
    pushRepeatCount = 0;
    // The run has to leave the grid before FindMatches is asked again, or the loop would meet it
    // once more.
    tokenGrid.ClearMatches();
  }

  // One announcement per call, for the name that held its rank through all passes.
  if (!announceName.IsEmpty()) {
    cSoundManager::PlayEffect(cString("sfx/announcer_") + announceName, announceName == "multimatch" ? 0.55f : 0.7f, 0.0f, 1.0f);
  }
  // StepEnemy puts off its next search while this is set.
  matchCheckPending = false;

  // The auto-chain penalty for pushing one line too often.
  const float autoChain = GetProperty("AutoChain", 0);
  if (static_cast<float>(pushRepeatCount) >= autoChain && (lastPushKind == kHoverColumnArrow || lastPushKind == kHoverRowArrow)) {
    const bool column = lastPushKind == kHoverColumnArrow;
    for (int32_t i = 0; i < n; ++i) {
      // For a column push the column is fixed and the rows are walked from 0, and for a row push
      // the reverse.
      const int32_t row = column ? i : lastPushIndex;
      const int32_t col = column ? lastPushIndex : i;
      ceField* cell = GetCell(row, col);
      ceToken* token = cell ? cell->GetToken() : nullptr;
      if (!token) continue;
      if (ChainToken(row, col)) {
        const cVector3 at = token->GetPosition() - cVector3(0.0f, 0.0f, 8.0f);
        ceTextHolder* penalty = column ? ShowText(true, 0.3f, 1.7f, 1.0f, at, "GUI_PUSHPENALTY", 4.0f, 0x80FFFFFFu,
                                                  0xFF800000u, cVector3(0.0f, 0.0f, 1.0f))
                                       : ShowText(true, 1.0f, 1.0f, 1.0f, at, "GUI_PUSHPENALTY", 4.0f, 0x80FFFFFFu,
                                                  0xFF800000u, cVector3(0.0f, 0.0f, 1.0f));
        (void)penalty;
        ShowText(false, 1.0f, 3.0f, 2.0f, cVector3(w / 2.0f - 800.0f, 128.0f, 0.0f), "GUI_CHAINPENALTY", 64.0f, 0xFFFFFFFFu,
                 0xCFFFFFC0u, cVector3(0.0f, 0.0f, -3.0f));
        cSoundManager::PlayEffect("sfx/announcer_chain", 1.0f, 0.0f, 1.0f);
      }
      // Leaves after the first cell that holds a token, whether or not ChainToken accepted it, so
      // at most one token is chained per call.
      break;
    }
  }
}

// Hits one cell and returns true only if a token was hit. The mode names the power-up or spell:
// below 8 the mana goes to the player, from 8 up to the enemy. Modes 1 and 14 fill no vial and
// launch no projectile, but still give mana.
bool cLevel::SendMatchedTokens(int32_t row, int32_t column, int32_t mode) {
  const int32_t n = boardTokenCount;
  // Callers may pass cells beyond the edge, as the fireball's pattern in EndPowerUp does near a
  // border.
  if (row < 0 || row >= n || column < 0 || column >= n) return false;
  ceField* cell = GetCell(row, column);
  if (!cell) return false;
  ceToken* token = cell->GetToken();
  const cString type = GetStringProperty("Type");
  if (!token) {
    // On a scroll level an empty cell can still lose a layer, except in modes 1, 2 and 7. The
    // result stays false because no token was hit.
    if (type == "scroll" && mode != 1 && mode != 2 && mode != 7) cell->BreakLayer();
    return false;
  }
  // The vortex leaves vortex tokens where they are: no hit, no mana.
  if (mode == 7 && token->GetKindIndex() == 6) return false;
  const int32_t kind = token->GetKindIndex();
  const ARGB colour = ColourOf(token);
  cGameWorld* world = cGame::CurrentWorld();
  cGameInterface* gui = world ? world->GetInterface() : nullptr;
  if (world && gui && mode != 1 && mode != 14) {
    if (type == "potion") {
      const int32_t vial = kind == TruncToInt(GetProperty("SpecialTaskParam0", 0)) && potionLevel[0] < 1.0f ? 0
                           : kind == TruncToInt(GetProperty("SpecialTaskParam1", 0)) && potionLevel[1] < 1.0f ? 1
                                                                                                              : -1;
      if (vial != -1) {
        const float per = GetProperty("SpecialTaskParam2", 0);
        // A single token adds one share: with 20 to a vial, 0.05.
        potionLevel[vial] += per != 0.0f ? 1.0f / per : 1.0f;
        if (potionLevel[vial] > 1.0f) potionLevel[vial] = 1.0f;
        const cVector3 from = ScreenPoint(world, token->GetPosition());
        gui->LaunchVialOrb(from.x, from.y, colour, vial, 0.0f);
        cSoundManager::PlayEffect("sfx/token_matchfly", 0.3f, 0.0f, 1.0f);
      }
    } else if (type == "battle" || type == "survival") {
      ceCollectible* projectile = SpawnProjectile(token->GetPosition(), colour, 1);
      // Modes from 8 up are aimed at the player's actor, the others at the ready enemy.
      ceActor* target = mode >= 8 ? world->GetPlayerActor() : world->GetReadyEnemy(false);
      if (projectile && target) {
        const cVector3 aim =
            target->GetPosition() + cVector3(target->GetProperty("OffsetY", 0) - 2.0f + target->GetProperty("HitOffsetY", 0),
                                             0.0f, target->GetProperty("HitOffsetZ", 0) - 25.0f);
        projectile->Launch(aim, token->GetPosition(), target, 1.0f, ceCollectible::kLowArc);
        cSoundManager::PlayEffect("sfx/token_matchfly", 0.3f, 0.0f, 1.0f);
      }
    }
  }
  if (world) {
    if (mode < 8) {
      const float amount = type == "timed" ? 3.0f : 1.5f;
      // The freeze holds back the mana, but the delta below is reported and the score still given.
      if (!IsEnemyFrozen()) playerMana += amount;
      AddPlayerManaDelta(amount);
      const float cap = GetProperty("ManaAmount", 0);
      if (playerMana > cap) playerMana = cap;
      AddChallengeScore(20.0f);
    } else {
      enemyMana += 1.5f;
      enemyManaFlash = 0.6f;
      enemyManaChange += 1.5f;
      if (ceActor* enemy = world->GetReadyEnemy(false)) {
        const float maxMana = enemy->GetProperty("MaxMana", 0);
        if (enemyMana > maxMana) enemyMana = maxMana;
      }
    }
  }
  // Must precede the hit, so that the token has its glide point when the vortex takes it.
  if (mode == 7) token->SetGlidePoint(vortexCentre);
  // Comes last, since the rewards above read the token's kind, colour and position.
  token->HitByPowerUp(mode);
  return true;
}

// Mana stops at 0 but the change counter takes the full amount: 5 damage against 3 mana leaves 0
// and a change of -5.
void cLevel::DamageEnemy(float amount) {
  enemyManaFlash = 0.6f;
  enemyMana -= amount;
  enemyManaChange -= amount;
  if (enemyMana < 0.0f) enemyMana = 0.0f;
}

// While IsEnemyFrozen holds, the hit only flashes and costs no mana.
void cLevel::DamagePlayer(float amount) {
  playerManaFlash = 0.6f;
  if (IsEnemyFrozen()) return;
  playerMana -= amount;
  playerManaChange -= amount;
  if (playerMana < 0.0f) playerMana = 0.0f;
}
