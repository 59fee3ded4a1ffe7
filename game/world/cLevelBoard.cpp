// The board's layout and small interactions, and where its tokens come from: the fields, arrows
// and previews, the hover with its arrow colours, chains, targeting, the right click, the end of
// play and the finale, the match check; the chance table, the generated board and the refills.
#include <cmath>

#include "core/cInterpreter.h"
#include "core/cProperty.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceArrow.h"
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
#include "render/cLayer.h"
#include "render/cRenderer.h"
#include "scene/cSprite.h"

namespace {

// Half-opaque grey, the resting colour that FadeArrowsGrey gives back to the arrows.
constexpr ARGB kGreyArrow = 0x80C0C0C0u;
// Tokens are drawn larger than their tile: a tile of 10 gives a token of 12. Board tokens, refills
// and previews share this factor.
constexpr float kTokenScale = 1.2f;
// Generation gives up on a board that keeps its runs after this many passes.
constexpr int32_t kMaxGenerationPasses = 10000;



void FadeArrow(ceArrow* arrow, ARGB colour, float time) {
  if (arrow) arrow->FadeTo(colour, time);
}

}  // namespace

// Projects a world point to virtual screen coordinates. The view spans 45 degrees vertically over
// a half height of 600, so the focal length is about 1448.5. With a width of 1600, an eye point of
// (1, 1, 10) lands at about (945, 455), because screen y grows downwards. Without a world or
// layer, p is taken as an eye-space point already.
cVector3 cLevel::ScreenPoint(const cGameWorld* world, const cVector3& p) {
  const cRenderer* renderer = GetRenderer();
  const int32_t width = renderer ? renderer->GetVirtualWidth() : 0;
  cLayer* layer = world ? world->GetLayer() : nullptr;
  const cVector3 eye = layer ? layer->GetView().TransformPoint(p) : p;
  const float focal = 600.0f / std::tan(kPi / 8.0f);
  // A point at zero depth cannot be divided by z, so it maps to the middle of the screen.
  if (eye.z == 0.0f) return cVector3(static_cast<float>(width / 2), 600.0f, 0.0f);
  return cVector3(static_cast<float>(width / 2) + focal * (eye.x / eye.z), 600.0f - focal * (eye.y / eye.z), 0.0f);
}

// Puts hover, queued push, match check and power-up state back to their starting values. The
// preview pointers are only forgotten here; SpawnPreviews fills them again.
void cLevel::ResetBoardRules() {
  hoverKind = hoverIndex = hoverRow = hoverColumn = 0;
  powerUpKind = 0;
  for (int32_t& kind : nextTokens) kind = 0;
  for (int32_t& kind : enemyNextTokens) kind = 0;
  previews[0] = previews[1] = nullptr;
  matchCheckDelay = 0;
  pushPending = pushInMotion = false;
  pushRepeatCount = lastPushKind = lastPushIndex = 0;
  powerUpCollectible = nullptr;
  powerUpRate = 0.0f;
  powerUpStep = 0;
  vortexCentre = cVector3();
}

// --- the board ---

void cLevel::BuildBoard() {
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  BlendLight();
  if (cParticleSystem* fire = world->FindParticleSystem("ps_fire")) {
    sparkEmitter.ClearSystems();
    sparkEmitter.AddSystem(fire);
    sparkEmitter.SetFrameRange(0, 3);
  }
  // A fresh level adjusts the enemy's mana before its synchronous pass. A loaded one skips both,
  // so the level bonus is not added to MaxMana here, and goes straight to the running wait state.
  if (!fromSave) {
    if (ceActor* enemy = world->GetReadyEnemy(true)) {
      float maxMana = enemy->GetProperty("MaxMana", 0);
      // The highest threshold must be tested first, since a later level also passes the lower
      // ones. "level_3_05" fails here, passes the next test and gets 100.
      if (cString::GreaterOrEqualText(levelName, "level_4_01")) {
        maxMana += 150.0f;
      } else if (cString::GreaterOrEqualText(levelName, "level_3_01")) {
        maxMana += 100.0f;
      } else if (cString::GreaterOrEqualText(levelName, "level_2_01")) {
        maxMana += 50.0f;
      }
      // Applied on top of the level bonus: a MaxMana of 200 in a second-group survival level
      // becomes 200 + 50 - 125 = 125. The enemy then starts with its mana full.
      if (GetStringProperty("Type") == "survival") maxMana -= 125.0f;
      enemy->SetProperty("MaxMana", maxMana, 0);
      enemyMana = maxMana;
    }
    RunSynchronousPass();
  } else {
    started = false;
    waitState = kWaitRunning;
    setupRun = false;
  }
  if (!menuMode) PlaceBoard();
  SpawnPreviews();
  levelClock = 0.0f;
}

// Needs a current world, which BuildBoard has checked before calling. A slot whose spawn fails
// stays null, and the other methods test for that.
void cLevel::SpawnPreviews() {
  cGameWorld* world = cGame::CurrentWorld();
  for (int32_t i = 0; i < 2; ++i) {
    auto* preview = dynamic_cast<ceToken*>(world->SpawnEntity("token_ghost", "TOKEN"));
    previews[i] = preview;
    if (!preview) continue;
    // An idle token starts its preview state with the 0.7 s timer.
    preview->SetPreview(i == 0);
    // Previews stay hidden until ShowPreviews finds an arrow under the pointer.
    preview->SetHidden(true);
  }
}

void cLevel::SetHover(int32_t kind, int32_t index, int32_t row, int32_t column) {
  // The latest hover and its count are recorded even while the board is not started; everything
  // below has an effect only during play.
  lastHover = {kind, index, row, column};
  ++hoverCount;
  if (!started) return;
  hoverKind = kind;
  // Leaving the board changes the kind alone. Index, row and column keep their old values, so
  // readers must check hoverKind first.
  if (kind != kHoverNone) {
    hoverIndex = index;
    hoverRow = row;
    hoverColumn = column;
  }
  if (kind == kHoverCell) {
    // These are the same power-up kinds for which SetTargetMode shows its prompt.
    if (powerUpKind == 0 || powerUpKind == 3 || powerUpKind == 5) {
      if (ceField* cell = GetCell(row, column)) cell->FlashRed();
    }
    cGameWorld* world = cGame::CurrentWorld();
    ceField* cell = GetCell(row, column);
    if (world && cell && world->GetInterface()) {
      // The target marker is aimed at a point 1.5 units off the cell along negative z, then
      // projected to the screen with a fixed depth of 0.5.
      const cVector3 p = ScreenPoint(world, cell->GetPosition() - cVector3(0.0f, 0.0f, 1.5f));
      world->GetInterface()->SetTargetPosition(cVector3(p.x, p.y, 0.5f));
    }
  }
  TintArrows();
}

// Colours the hovered arrow like the next token to be pushed. Row arrows fill the first n slots
// and column arrows the next n, so on a board of 8 column arrow 2 is slot 10.
void cLevel::TintArrows() {
  cGame* game = cGame::GetGame();
  const int32_t k = nextTokens[0];
  ceToken* prototype = game ? game->GetTokenKind(k) : nullptr;
  const ARGB colour = prototype ? prototype->GetKindColor() : 0u;
  // Grey is requested for the whole set first, so that the hovered arrow's colour is the last fade
  // asked of it. While the arrow task text is up, the others keep their present colour.
  if (talkTextId != "TASK_ARROWS") FadeArrowsGrey();
  const int32_t n = boardTokenCount;
  if (hoverKind == kHoverColumnArrow && hoverIndex >= 0 && hoverIndex < n) {
    // Takes one step off the alpha and leaves the colour channels alone, as in 0xFFC00000 to
    // 0xFEC00000.
    FadeArrow(arrows[n + hoverIndex], colour - 0x01000000u, 0.1f);
  } else if (hoverKind == kHoverRowArrow && hoverIndex >= 0 && hoverIndex < n) {
    FadeArrow(arrows[hoverIndex], colour - 0x01000000u, 0.1f);
  }
}

void cLevel::FadeArrowsGrey() {
  for (int32_t i = 0; i < 2 * boardTokenCount && i < 2 * kMaxBoardTokenCount; ++i) FadeArrow(arrows[i], kGreyArrow, 0.6f);
}

// Chains the token in a cell unless that would leave a chained token in every row and every
// column. On a 2 by 2 board, chaining (0,0) and then (1,1) is refused at the second call, while
// (0,0) and (0,1) may stand because row 1 is still free. Returns whether the chain stayed.
bool cLevel::ChainToken(int32_t row, int32_t column) {
  ceField* cell = GetCell(row, column);
  ceToken* token = cell ? cell->GetToken() : nullptr;
  if (!token) return false;
  // Set before the scan so that the new chain counts in it. The sound plays even if the chain is
  // then taken back.
  token->SetChained(true);
  ceToken::PlayChainSound();
  const int32_t n = boardTokenCount;
  // Starts false for an empty board, where the loop would otherwise find nothing missing.
  bool everyLineChained = n > 0;
  for (int32_t line = 0; line < n && everyLineChained; ++line) {
    bool rowChained = false;
    bool columnChained = false;
    for (int32_t i = 0; i < n; ++i) {
      const ceField* inRow = GetCell(line, i);
      const ceField* inColumn = GetCell(i, line);
      rowChained = rowChained || (inRow && inRow->GetToken() && inRow->GetToken()->IsChained());
      columnChained = columnChained || (inColumn && inColumn->GetToken() && inColumn->GetToken()->IsChained());
    }
    everyLineChained = rowChained && columnChained;
  }
  if (everyLineChained) {
    token->SetChained(false);
    return false;
  }
  pushRepeatCount = 0;
  return true;
}

void cLevel::SetTargetMode(int32_t mode, int32_t kind) {
  cGameWorld* world = cGame::CurrentWorld();
  // The prompt appears only on the change into mode 1, so repeated calls with that mode do not
  // stack texts.
  if (targetMode != 1 && mode == 1 && (kind == 0 || kind == 3 || kind == 5) && world) {
    const cRenderer* renderer = GetRenderer();
    const int32_t w = renderer ? renderer->GetVirtualWidth() : 0;
    ShowText(false, 1.0f, 1.5f, 2.0f, cVector3(static_cast<float>(w / 2 - 800), 192.0f, 0.0f), "GUI_SELECTTARGET", 64.0f,
             0xFFFFC080u, 0xCFFF2000u, cVector3(0.0f, 0.0f, -3.0f));
  }
  targetMode = mode;
  powerUpKind = kind;
}

// Does one of two things: in target mode it cancels the power-up selection, otherwise it swaps the
// two next tokens. The early return keeps a cancelling click from also swapping.
void cLevel::OnRightClick() {
  ++rightClickCount;
  if (targetMode == 1) {
    cGameWorld* world = cGame::CurrentWorld();
    if (world && world->GetInterface()) {
      world->GetInterface()->SetSelectedPowerUpSlot(-1);
      targetMode = 0;
      powerUpKind = 0;
    }
    return;
  }
  // A push still waiting in StepMatchCheck is dropped, so it does not go off with the swapped
  // token.
  pushPending = false;
  for (int32_t i = 0; i < 2; ++i) {
    if (previews[i]) previews[i]->SetHover(true, i == 1);
  }
  const int32_t first = nextTokens[0];
  nextTokens[0] = nextTokens[1];
  nextTokens[1] = first;
  // Releases a wait for exactly this swap; other wait states are left alone.
  if (waitState == kWaitSwitch) waitState = kWaitRunning;
}

// Clearing started makes later SetHover calls record only, and clearing the hover kind keeps
// ShowPreviews from bringing the previews back.
void cLevel::Stop() {
  ++stopCount;
  started = false;
  hoverKind = kHoverNone;
  FadeArrowsGrey();
  for (ceToken* preview : previews) {
    if (preview) preview->SetHidden(true);
  }
}

void cLevel::StartBoardFinale() {
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  world->ClearTokens();
  const int32_t n = boardTokenCount;
  const bool randomDelays = cString::GreaterOrEqualText(levelName, "level_2_01");
  const float half = static_cast<float>(n) / 2.0f;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      ceField* cell = GetCell(r, c);
      if (!cell) continue;
      float delay;
      if (randomDelays) {
        // Gives delays from 0.5 up to 3.0 in no pattern.
        delay = 0.5f + 2.5f * random.NextFraction();
      } else {
        // The further a cell lies from both middle lines, the sooner it sinks. With n = 4, a
        // corner gets 3.0 - 0.5 * 1.5 * 1.5 = 1.875 and a central cell 3.0 - 0.5 * 0.5 * 0.5 =
        // 2.875.
        delay = 3.0f - 0.5f * std::fabs(static_cast<float>(r) + 0.5f - half) * std::fabs(static_cast<float>(c) + 0.5f - half);
      }
      // The field sinks once its delay has run out; its layers go at once.
      cell->riseTimer = delay;
      cell->lowered = true;
      cell->ClearLayers();
    }
  }
  if (ceLight* light = world->GetExplosionLight()) {
    light->SetPosition(boardCenter - cVector3(0.0f, 0.0f, 10.0f));
    light->Flash(ceLight::kFastRise, 0xFFFFC080u, 2.0f, 10.0f, 125.0f);
  }
}

void cLevel::ScheduleMatchCheck() {
  // A request made while a check is pending does not restart its countdown, but the push is still
  // marked as finished.
  if (!matchCheckPending) {
    matchCheckPending = true;
    const cString type = GetStringProperty("Type");
    // In a duel the first StepMatchCheck only counts 1 down to 0 and the second resolves. Other
    // types resolve on the first step that gets through.
    matchCheckDelay = type == "battle" || type == "survival" ? 1 : 0;
  }
  pushInMotion = false;
}

// --- the chance table and the tokens ---

float cLevel::KindWeight(int32_t kind) {
  cGame* game = cGame::GetGame();
  // A kind without a prototype weighs nothing.
  if (!game || kind < 0 || kind >= game->GetTokenKindCount()) return 0.0f;
  ceToken* prototype = game->GetTokenKind(kind);
  if (!prototype) return 0.0f;
  // The prototype's base chance is scaled by the level's own factor, so a zero in either one
  // removes the kind from the draw.
  return prototype->GetProperty("DefaultChance", 0) * tokenChance[kind];
}

float cLevel::ChanceTotal() {
  float total = 0.0f;
  for (int32_t k = 0; k < kTokenKinds; ++k) total += KindWeight(k);
  return total;
}

// Draws a kind in proportion to its weight by walking the running sum. With weights 2, 0, 3 and a
// fraction of 0.5, r is 2.5, the sums are 2, 2, 5, and kind 2 is returned. The fallback covers a
// total of zero.
int32_t cLevel::DrawWithTotal(float total, int32_t fallback) {
  const float r = random.NextFraction() * total;
  float sum = 0.0f;
  for (int32_t k = 0; k < kTokenKinds; ++k) {
    sum += KindWeight(k);
    // The strict comparison keeps a kind of zero weight from being picked, even when r is 0.
    if (sum > r) return k;
  }
  return fallback;
}

int32_t cLevel::DrawTokenKind(int32_t fallback) { return DrawWithTotal(ChanceTotal(), fallback); }

// Timed and survival levels take grades from their own properties, other types from the player's
// profile. With no profile the result is -1, which DressToken reads as leaving the grade alone.
int32_t cLevel::TokenGrade(int32_t kind) {
  const cString type = GetStringProperty("Type");
  const cString digit = cString::FromInt(kind);
  if (type == "timed" || type == "survival") return TruncToInt(GetProperty(cString("Challenge_TokenLevel") + digit, 0));
  cProfile* profile = cGame::CurrentProfile();
  return profile ? TruncToInt(profile->GetProperty(cString("TokenLevel") + digit, 0)) : -1;
}

void cLevel::DressToken(ceToken* token, int32_t kind) {
  // The kind first: the grade's pictures are named after the kind's image.
  if (token->GetKindIndex() != kind) {
    cGame* game = cGame::GetGame();
    if (game && kind >= 0 && kind < game->GetTokenKindCount()) token->SetTokenClassByIndex(kind);
  }
  const cString type = GetStringProperty("Type");
  if (cGame::CurrentProfile() || type == "timed" || type == "survival") {
    // Without a profile a duel's token keeps the grade it was made with.
    const int32_t grade = TokenGrade(kind);
    if (grade >= 0) {
      token->SetLevel(grade);
      token->LoadImage();
    }
  }
}

// Works in two stages: kinds are settled in tokenGrid, then an entity is spawned for each filled
// grid cell that has a field. With a chance total of zero the first stage is skipped, but kinds
// already in the grid are still spawned.
void cLevel::GenerateBoardTokens() {
  const int32_t n = boardTokenCount;
  tokenGrid.size = n;
  const float total = ChanceTotal();
  if (total != 0.0f) {
    // The present kind is the fallback, so a draw that finds nothing leaves the slot unchanged.
    for (int32_t& kind : nextTokens) kind = DrawWithTotal(ChanceTotal(), kind);
    for (int32_t& kind : enemyNextTokens) kind = DrawWithTotal(ChanceTotal(), kind);
    if (!fromSave) {
      // A match left from earlier play would empty cells the script placed.
      tokenGrid.matchCount = 0;
      for (int32_t pass = 0; pass < kMaxGenerationPasses; ++pass) {
        // Every run now on the board is emptied, then the empty cells filled.
        tokenGrid.ClearMatches();
        while (tokenGrid.FindMatches() != 0) tokenGrid.ClearMatches();
        for (int32_t r = 0; r < n; ++r) {
          for (int32_t c = 0; c < n; ++c) {
            if (tokenGrid.At(r, c) != -1) continue;
            // At 100 every empty cell passes this roll and at 0 none does; at 50 a fraction of 0.3
            // gives 30 and fills. A cell that fails stays at -1 and rolls again if another pass is
            // needed.
            if (fillPercent > random.NextFraction() * 100.0f) tokenGrid.Set(r, c, DrawWithTotal(ChanceTotal(), -1));
          }
        }
        // New tokens may have formed runs, so the board is accepted only when a search finds none.
        if (tokenGrid.FindMatches() == 0) break;
      }
    }
  }
  cGameWorld* world = cGame::CurrentWorld();
  if (!world) return;
  const float t = GetTileSize();
  const float half = static_cast<float>(n) / 2.0f;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const int32_t k = tokenGrid.At(r, c);
      ceField* cell = GetCell(r, c);
      // Cells come with the board; a script's generateboard before them places nothing.
      if (k == -1 || !cell) continue;
      auto* token = dynamic_cast<ceToken*>(world->SpawnEntity("token0000", "TOKEN"));
      if (!token) continue;
      token->SetPosition(cell->GetPosition());
      DressToken(token, k);
      token->SetSize(t * kTokenScale);
      token->SetOrientation(cVector3(1.0f, 0.0f, 0.0f), cVector3(0.0f, 1.0f, 0.0f), cVector3(0.0f, 0.0f, 1.0f));
      float delay;
      const float fr = static_cast<float>(r);
      const float fc = static_cast<float>(c);
      if (fromSave) {
        delay = 0.0f;
      } else if (boardIntroMode == 3) {
        delay = 1.0f + random.NextFraction();
      } else if (boardIntroMode == 1) {
        // The same shape as the finale's formula, so corners appear first: with n = 4, a corner
        // waits 1.625 and a central cell 2.625.
        delay = 2.75f - 0.5f * std::fabs(half - (static_cast<float>(n) - fr - 1.0f) - 0.5f) *
                            std::fabs(half - (static_cast<float>(n) - fc - 1.0f) - 0.5f);
      } else {
        // The board fills outwards from cell (0,0), which waits 0.38, while cell (3,3) waits 16 *
        // 0.08 + 0.3 = 1.58.
        delay = (fc + 1.0f) * (fr + 1.0f) * 0.08f + 0.3f;
      }
      token->Appear(delay);
      // Token and field must point at each other, so both links are set together.
      token->SetField(cell);
      cell->SetToken(token);
      cell->VanishPending();
    }
  }
}

// Adds at most one token per call, in a free cell picked at random.
void cLevel::RefillTokens() {
  cGameWorld* world = cGame::CurrentWorld();
  const int32_t n = boardTokenCount;
  int32_t free[kMaxBoardTokenCount * kMaxBoardTokenCount];
  int32_t count = 0;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const ceField* cell = GetCell(r, c);
      // Incoming and pending tokens count as occupying a cell, so two tokens are not sent to the
      // same place. The stored index uses the maximum board width as its stride, matching the
      // layout of cells whatever the current size.
      if (cell && !cell->GetToken() && !cell->GetIncoming() && !cell->GetPending()) free[count++] = r * kMaxBoardTokenCount + c;
    }
  }
  if (count == 0 || !world) return;
  const int32_t kind = DrawTokenKind(0);
  const int32_t chosen = count == 1 ? free[0] : free[random.NextInt(static_cast<uint32_t>(count))];
  ceField* cell = cells[chosen];
  auto* token = dynamic_cast<ceToken*>(world->SpawnEntity("token0000", "TOKEN"));
  if (!token) return;
  token->SetPosition(cell->GetPosition());
  DressToken(token, kind);
  token->SetSize(GetTileSize() * kTokenScale);
  token->SetOrientation(cVector3(1.0f, 0.0f, 0.0f), cVector3(0.0f, 1.0f, 0.0f), cVector3(0.0f, 0.0f, 1.0f));
  if (token->GetState() == ceToken::kIdle) {
    token->Announce();
    token->SetField(cell);
    // The token goes in as pending, not as the cell's token, which is enough for the next refill
    // to skip this cell.
    cell->SetPending(token);
  }
}

// --- the frame ---

void cLevel::StepMatchCheck() {
  const cString type = GetStringProperty("Type");
  const bool duel = type == "battle" || type == "survival";
  // Outside duels, both the check and the push wait until the first preview reports its hover fade
  // low; without that preview neither runs.
  if (duel || (previews[0] && previews[0]->IsHoverFadeLow())) {
    // A pending check goes before a pending push, so matches are resolved before the board is
    // moved again.
    if (matchCheckPending) {
      const int32_t d = matchCheckDelay;
      matchCheckDelay = d - 1;
      if (d <= 0) ResolveMatches();
    } else if (pushPending) {
      PushToken();
    }
  }
}

void cLevel::ShowPreviews() {
  if (hoverKind == kHoverNone || hoverKind == kHoverCell) {
    for (ceToken* preview : previews) {
      if (preview) preview->SetHidden(true);
    }
    return;
  }
  if (hoverKind != kHoverColumnArrow && hoverKind != kHoverRowArrow) return;
  const float t = GetTileSize();
  // Gives the middle of tile j along one axis, with the board centred on zero. For a board size of
  // 50, a gap of 2 and tiles of 10, tile 0 is at -18 and tile 3 at 18; negative indices lie
  // outside the board.
  auto centre = [&](float j) { return -boardSize / 2.0f + boardGap + t / 2.0f + j * (t + boardGap); };
  for (int32_t p = 0; p < 2; ++p) {
    ceToken* preview = previews[p];
    if (!preview) continue;
    preview->SetHidden(false);
    const int32_t k = nextTokens[p];
    DressToken(preview, k);
    // The second preview is smaller, 0.75 of a tile against 1.2 for the first.
    preview->SetSize(t * kTokenScale - static_cast<float>(p) * t * 0.45f);
    // The first preview swings by one gap either way, once per unit of levelClock. With the sizes
    // above it moves between -34 and -30, while the second rests at -44.
    const float outside = p == 0 ? centre(-1.0f) - boardGap + boardGap * std::sin(2.0f * kPi * levelClock)
                                 : centre(-2.0f) - boardGap;
    const float along = centre(static_cast<float>(hoverIndex));
    // Both arrow kinds share the same distances; only the axes change places.
    const cVector3 local = hoverKind == kHoverColumnArrow ? cVector3(outside, along, 0.0f) : cVector3(along, outside, 0.0f);
    preview->SetPosition(ToWorld(local));
    preview->SetOrientation(cVector3(1.0f, 0.0f, 0.0f), cVector3(0.0f, 1.0f, 0.0f), cVector3(0.0f, 0.0f, 1.0f));
    preview->SetPreview(p == 0);
  }
}

// Looks up the text by its id and spawns a holder that moves with the given drift. Returns null
// when there is no world or the spawn gives no text holder.
ceTextHolder* cLevel::ShowText(bool inWorld, float fadeIn, float hold, float fadeOut, const cVector3& at,
                               const char* textId, float size, ARGB colour1, ARGB colour2, const cVector3& drift) {
  cGameWorld* world = cGame::CurrentWorld();
  auto* holder = world ? dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER")) : nullptr;
  if (!holder) return nullptr;
  holder->SetText(inWorld, 6, fadeIn, hold, fadeOut, at, cInterpreter::GetText(textId), size, colour1, colour2);
  holder->SetVelocity(drift);
  return holder;
}
