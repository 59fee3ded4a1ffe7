/*
 * Runs a board token from creation to removal as a state machine. Calls such as Appear,
 * PopIntoField or HitByPowerUp check the present state, pass to a new one and start its timer;
 * Update then advances that timer once a frame and runs the handler of the current state, which
 * draws the sprites and chooses what comes next. Fields and tokens point at each other, so each
 * move reserves, fills or releases a field's slots and has the level resync its grid. OnSpawn must
 * come before images can load, since it makes the sprites they go on. Most endings pass through
 * Vanish, which fades the token and lets Update mark it removed.
 */
#include "game/entities/ceToken.h"

#include <cmath>
#include <cstdio>

#include "core/cCommand.h"
#include "core/cProperty.h"
#include "core/cSoundManager.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceField.h"
#include "game/entities/ceLight.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "platform/clock.h"
#include "render/cRenderer.h"
#include "scene/cSprite.h"

namespace {

// White with alpha 0 is the base for PlusAlpha: adding 0xC0 gives 0xC0FFFFFF. A base that already
// carries alpha would add up and could wrap past 0xFF, so colours passed there should normally
// have a clear top byte.
constexpr ARGB kClearWhite = 0x00FFFFFFu;
constexpr ARGB kClearBlack = 0x01000000u;
constexpr ARGB kSettledGlitter = 0x50FFFFFFu;
// The chain breaks: trophy value 5 counts the broken chains.
constexpr int32_t kChainTrophy = 5;

// The alpha added to the colour's own as a sum, not put in its place.
ARGB PlusAlpha(ARGB colour, int32_t alpha) { return colour + (static_cast<uint32_t>(alpha) << 24); }
// x in 0..1 as an alpha byte.
int32_t Alpha(float x) { return TruncToInt(x * 255.0f); }


// The sprite helpers leave a missing sprite alone: a token that never entered a world has none.
void Color(cSprite* sprite, ARGB colour) {
  if (sprite) sprite->SetColor(colour);
}
void Fade(cSprite* sprite, ARGB colour, float time) {
  if (sprite) sprite->FadeToColor(colour, time);
}
void Square(cSprite* sprite, float side) {
  // The size is set only when a side differs, so calling this every frame with an unchanged side
  // costs just the comparison.
  if (sprite && (sprite->GetWidth() != side || sprite->GetHeight() != side)) sprite->SetSize(side, side);
}
void Offset(cSprite* sprite, float x, float y, float z) {
  if (sprite) sprite->SetPosition(x, y, z);
}
void Show(cSprite* sprite, bool on) {
  if (sprite) sprite->SetVisible(on);
}
// The rotation part of the local matrix becomes a turn about z.
void TurnZ(cSprite* sprite, float angle) {
  if (!sprite) return;
  // The angle is absolute: a second call replaces the first turn instead of adding to it, unlike
  // cMatrix4::RotateZ, which Update uses for turns that build up frame by frame.
  cMatrix4& m = sprite->GetLocalMatrix();
  const float c = std::cos(angle), s = std::sin(angle);
  m.SetRow(0, cVector3(c, s, 0.0f));
  m.SetRow(1, cVector3(-s, c, 0.0f));
  m.SetRow(2, cVector3(0.0f, 0.0f, 1.0f));
}
cVector3 LocalOffset(cSprite* sprite) { return sprite ? sprite->GetLocalMatrix().GetTranslation() : cVector3(); }
void MoveBy(cSprite* sprite, const cVector3& d) {
  if (sprite) sprite->GetLocalMatrix().SetTranslation(sprite->GetLocalMatrix().GetTranslation() + d);
}

// A null texture or material is skipped and left for later; the token's own sprite gets its
// texture from LoadImage and its material from the Material property. The sprite starts centred on
// the owner, at depth z.
cSprite* MakeSprite(cBody* owner, const char* texture, const char* material, float side, float z) {
  auto* sprite = new cSprite;
  if (!sprite) return nullptr;
  if (texture) sprite->SetTextureName(texture, 0, 0);
  if (material) sprite->SetMaterialName(0, material);
  sprite->SetSize(side, side);
  sprite->SetPosition(0.0f, 0.0f, z);
  owner->AddModel(sprite);
  return sprite;
}

}  // namespace

ceToken::ceToken() {
  SetType("TOKEN");
  RegisterStringProperty("NameText", kPropNameText, "", 0);
  RegisterStringProperty("DescText", kPropDescText, "", 0);
  RegisterStringProperty("DescTextB", kPropDescTextB, "", 0);
  RegisterStringProperty("Image", kPropImage, "", 0);
  RegisterStringProperty("Vial", kPropVial, "", 0);
  RegisterStringProperty("PowerUp", kPropPowerUp, "", 0);
  RegisterStringProperty("VialLabel", kPropVialLabel, "", 0);
  RegisterStringProperty("Material", kPropMaterial, "", 0);
  RegisterStringProperty("Color", kPropColor, "ffffff", 0);
  RegisterProperty("DefaultChance", kPropDefaultChance, 100.0f, 0);
  RegisterProperty("ShadowSize", kPropShadowSize, 100.0f, 0);
  // The table keeps its properties for the module's life: found once, read at every use.
  colorProperty = FindProperty("Color");
  shadowSizeProperty = FindProperty("ShadowSize");
}

ceToken::~ceToken() {
  // Fields keep plain pointers to their tokens, so the slots must be cleared before this object
  // goes, or a field would be left pointing at freed memory.
  ReleaseSlots();
  sparkEmitter.ClearSystems();
  chainEmitter.ClearSystems();
  fireEmitter.ClearSystems();
}

// During a move the token is tied to two fields, the one it leaves and the one it heads for. Each
// slot is compared with this first, because another token may already have taken it over and must
// stay there.
void ceToken::ReleaseSlots() {
  for (ceField* f : {field, targetField}) {
    if (!f) continue;
    if (f->GetToken() == this) f->SetToken(nullptr);
    if (f->GetIncoming() == this) f->SetIncoming(nullptr);
    if (f->GetPending() == this) f->SetPending(nullptr);
  }
  field = nullptr;
  targetField = nullptr;
}

void ceToken::ExecuteCommand(cCommand* command) { cBody::ExecuteCommand(command); }

void ceToken::UpdateProperty(cProperty* property) {
  const int32_t id = property->GetId();
  // The token's own properties are read where they are used, so the base class need not see them.
  // The test relies on their ids forming one unbroken range from kPropNameText to kPropShadowSize;
  // a new id outside it would go to the base.
  if (id >= kPropNameText && id <= kPropShadowSize) return;
  cpSphere::UpdateProperty(property);
}

void ceToken::CommitProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropImage:
    case kPropColor:
      // Image and colour both feed the sprites' look, so either change rebuilds it all. Before
      // OnSpawn there is no sprite and the call does nothing.
      LoadImage();
      break;
    case kPropMaterial:
      if (tokenSprite) tokenSprite->SetMaterialNameAll(property->GetText());
      break;
    case kPropNameText:
    case kPropDescText:
    case kPropDescTextB:
    case kPropVial:
    case kPropPowerUp:
    case kPropVialLabel:
    case kPropDefaultChance:
    case kPropShadowSize:
      break;
    default:
      cpSphere::CommitProperty(property);
      break;
  }
}

cBody* ceToken::Spawn(const cString& newName) {
  auto* token = new ceToken;
  if (token) token->SetName(newName);
  return token;
}

void ceToken::OnSpawn() {
  random.Seed(platform::TickCount());
  // The sprites are made once, even if the token spawns again. Smaller z lies further out from the
  // board: the shadow at -0.02 is lowest of the token's layers, then the token at -1, its glow at
  // -1.02 and the chain at -1.1.
  if (!tokenSprite) {
    tokenSprite = MakeSprite(this, nullptr, nullptr, size, -1.0f);
    shadowSprite = MakeSprite(this, "tokens/token_shadow_circle", "SYSTEM/xblended", size, -0.02f);
    glowSprite = MakeSprite(this, "tokens/token_glow", "SYSTEM/zblended", size, -1.02f);
    glitterSprite = MakeSprite(this, nullptr, "SYSTEM/zadditive", size, 0.0f);
    levelGlow = MakeSprite(this, "tokens/token_glow", "SYSTEM/zadditive", size * 0.5f, 0.0f);
    vortexOuter = MakeSprite(this, "tokens/vortex_02", "SYSTEM/zadditive", size, -0.98f);
    vortexInner = MakeSprite(this, "tokens/vortex_01", "SYSTEM/zblended", size, -0.96f);
    arrowSprite = MakeSprite(this, "tokens/token_arrow", "SYSTEM/y_token_creature", size, -1.02f);
    chainSprite = MakeSprite(this, "tokens/chain_token", "SYSTEM/yblendednormal", size, -1.1f);
    // Mirrored horizontally.
    for (cSprite* mirrored : {glitterSprite, levelGlow}) {
      if (mirrored) mirrored->SetTextureRect(1.0f, 0.0f, 0.0f, 1.0f);
    }
    Show(levelGlow, false);
    Show(arrowSprite, false);
    for (cSprite* hidden : {vortexOuter, vortexInner, chainSprite}) {
      Color(hidden, 0);
      Show(hidden, false);
    }
  }
  spinAngle = random.NextFraction() * 2.0f * kPi;
  if (cGameWorld* world = cGame::CurrentWorld()) {
    sparkEmitter.AddSystem(world->FindParticleSystem("ps_gravityspark"));
    fireEmitter.AddSystem(world->FindParticleSystem("ps_fire"));
    chainEmitter.AddSystem(world->FindParticleSystem("ps_chain"));
  }
  fireEmitter.SetFrameRange(0, 3);
  chainEmitter.SetFrameRange(0, 3);
  state = kIdle;
}

// --- kinds and images ---

void ceToken::SetTokenClass(const cString& kind) {
  kindName = kind;
  RunScript(cString("scripts/tokens/") + kind);
}

void ceToken::SetTokenClassByIndex(int32_t index) {
  // Asking again for the same index does not rerun the kind's script. The index is stored before
  // the lookup, so it changes even when the game has no such kind; the name and look then stay as
  // they were.
  if (index == kindIndex) return;
  kindIndex = index;
  cGame* game = cGame::GetGame();
  const ceToken* kind = game ? game->GetTokenKind(index) : nullptr;
  if (kind) SetTokenClass(kind->GetKindName());
}

void ceToken::SetLevel(int32_t newLevel) {
  level = newLevel;
  LoadImage();
}

ARGB ceToken::GetKindColor() const {
  // The text is parsed on each call, so a colour change shows in the next frame. A six-digit value
  // such as ffffff leaves the alpha at 0, ready for PlusAlpha; without the property the result is
  // clear black.
  return colorProperty ? static_cast<ARGB>(cArgument::ReadHex(colorProperty->GetText().CStr())) : 0u;
}

float ceToken::ShadowSize() const { return shadowSizeProperty ? shadowSizeProperty->GetValue(0) : 0.0f; }

void ceToken::LoadImage() {
  if (!tokenSprite) return;
  const cProperty* image = FindProperty("Image");
  const cString stem = cString("tokens/") + (image ? image->GetText() : cString());
  // The picture number stops at 3: level 0 takes _01, level 1 takes _02, and levels 2 and 3 share
  // _03. Level 3 is told apart by the extra glow shown at the end of this method.
  const int32_t n = level + 1 < 3 ? level + 1 : 3;
  char suffix[16];
  std::snprintf(suffix, sizeof(suffix), "_%02d", static_cast<int>(n));
  tokenSprite->SetTextureNameAll(stem + suffix, 0);
  const ARGB color = GetKindColor();
  if (glitterSprite) glitterSprite->SetTextureNameAll(stem + "_glitter", 0);
  Color(glitterSprite, PlusAlpha(color, 0xFF));
  if (levelGlow) levelGlow->SetTextureNameAll("tokens/token_glow", 0);
  Color(levelGlow, PlusAlpha(LerpColor(kClearWhite, color, 0.5f), 0xD0));
  Color(glowSprite, PlusAlpha(color, 0x40));
  Show(levelGlow, level == 3);
}

// --- small operations ---

void ceToken::StartPulse(float delay) {
  pulseDuration = 0.8f;
  pulseTime = 0.0f;
  pulseDelay = delay;
  // A strength above 1 is cut off at 1 in UpdateSettled, which turns the peak of the pulse into a
  // short plateau.
  pulseStrength = 1.4f;
}

void ceToken::SetHover(bool fast, bool isHovered) {
  fastHoverFade = fast;
  hovered = isHovered;
  // The fade counts down in Update: 0.7 s at normal speed, 0.35 s when fast. UpdatePreview reads
  // what is left of it for both the slide and the transparency.
  hoverFade = 0.7f;
}

void ceToken::StartChainPush(int32_t axis) {
  wobbleTime = 0.5f;
  wobbleAxis = axis;
  cSoundManager::PlayEffect("sfx/token_chainpush", 0.35f, 0.0f, 1.0f);
}

void ceToken::PlayChainSound() { cSoundManager::PlayEffect("sfx/token_chain", 0.4f, 0.0f, 1.0f); }

// --- state operations ---

void ceToken::SetState(int32_t newState, float duration) {
  state = newState;
  // Every change of state restarts the timer. A duration of 0 means an open-ended state, as Update
  // then leaves the timer alone; handlers that divide by the duration must be entered with a
  // positive one.
  stateTimer = 0.0f;
  stateDuration = duration;
}

void ceToken::SetPreview(bool marked) {
  // The mark is taken in any state, so a token already in preview can be switched between marked
  // and unmarked. Only an idle token enters the preview and starts the slide.
  previewMarked = marked;
  if (state != kIdle) return;
  SetState(kPreview, 0.0f);
  hoverFade = 0.7f;
}

void ceToken::Announce() {
  if (state == kIdle) SetState(kPending, 2.5f);
}

void ceToken::Appear(float delay) {
  if (state != kIdle && state != kPending) return;
  SetState(kAppearing, 1.0f);
  appearDelay = delay;
  Fade(vortexOuter, kClearWhite, 0.15f);
  Fade(vortexInner, kClearWhite, 0.3f);
  // Without a delay the sound plays now. With one, UpdateAppearing plays its own variant once the
  // wait is over, so just one of the two is heard.
  if (delay == 0.0f) cSoundManager::PlayEffect("sfx/token_appear", 0.5f, 0.0f, 1.0f);
}

void ceToken::PopIntoField(ceField* entryField, int32_t mode, int32_t line) {
  if (state != kIdle) return;
  // The far end's pushes pop up first, with a burst; the near end's slide in at once.
  const bool farEnd = mode == 3 || mode == 4;
  SetState(kEntering, farEnd ? 0.35f : 0.0f);
  if (farEnd) BurstKindSparks(GetPosition() + cVector3(0.0f, 0.0f, -1.02f));
  pushMode = mode;
  startPosition = GetPosition();
  // This is only the entry field. PushStep may replace it with a field further along the line when
  // there is room.
  targetField = entryField;
  pushLine = line;
}

void ceToken::MoveIntoField(ceField* nextField, int32_t mode) {
  if (state != kAppearing && state != kSettled) return;
  SetState(kIntoField, 0.35f);
  targetField = nextField;
  if (nextField) {
    // The field is reserved for the whole slide, so PushStep sees the line as busy, and a token
    // announced there is driven out. The old field still points here until the token coming in
    // behind overwrites its slot.
    nextField->SetIncoming(this);
    nextField->VanishPending();
  }
  startPosition = GetPosition();
  pushMode = mode;
}

void ceToken::MoveToPoint(const cVector3& point) {
  if (state != kSettled) return;
  SetState(kPushedOut, 0.35f);
  endPoint = point;
  startPosition = GetPosition();
}

// Starts the end of a token and frees its field at once, not when the animation is over, so
// another token can move in meanwhile. HitByPowerUp also passes through here to share the release,
// and then replaces the state.
void ceToken::Dissolve() {
  if (state != kIdle && state != kAppearing && state != kSettled) return;
  SetState(kDissolving, 0.5f);
  // Kinds 1 and 14 carry the token off through the air, so it sheds no sparks here and its field
  // keeps its layer. Their chain is left to Update, which breaks it as soon as it finds the token
  // out of kSettled.
  const bool flies = powerUpKind == 1 || powerUpKind == 14;
  if (ceField* f = field) {
    if (!flies && powerUpKind != 7) f->BreakLayer();
    if (f->GetToken() == this) f->SetToken(nullptr);
    f->VanishPending();
    field = nullptr;
  }
  if (!flies) {
    if (chained) {
      BurstChainFragments(cVector3(0.0f, 0.0f, -25.0f));
      cSoundManager::PlayEffect("sfx/token_unchain", 0.4f, 0.0f, 1.0f);
      if (cGame* game = cGame::GetGame(); game && game->GetProfile()) game->GetProfile()->AddTrophyValue(kChainTrophy, 1.0f);
      chained = false;
    }
    if (powerUpKind != 6 && powerUpKind != 7) BurstKindSparks(GetPosition() + cVector3(0.0f, 0.0f, -1.02f));
  }
  // The level must read the board after the field has been cleared, or the grid would still hold
  // this token.
  if (cLevel* level = cGame::CurrentLevel()) level->SyncTokenGrid();
}

void ceToken::Vanish() {
  // A token already vanishing keeps its timer; restarting it on each call would put off its
  // removal.
  if (state == kVanishing) return;
  SetState(kVanishing, 0.5f);
  for (cSprite* sprite : {tokenSprite, shadowSprite, glowSprite, vortexOuter, vortexInner, levelGlow}) {
    Fade(sprite, kClearBlack, 0.1f);
  }
  Fade(glitterSprite, kClearWhite, 0.5f);
  if (ceField* f = field) {
    // The field may already belong to a token that moved in, so its slot is cleared only if it
    // still names this one. The link from this side is dropped either way.
    if (f->GetToken() == this) {
      f->SetToken(nullptr);
      f->VanishPending();
    }
    field = nullptr;
    if (cLevel* level = cGame::CurrentLevel()) level->SyncTokenGrid();
  }
}

void ceToken::HitByPowerUp(int32_t kind) {
  if (state != kIdle && state != kAppearing && state != kSettled) return;
  // The vortex does not blow away a vortex token.
  if (kind == 7 && kindIndex == 6) return;
  // The kind must be set before Dissolve, which reads it to decide on the layer, the chain and the
  // sparks. The new state must come after, since Dissolve sets its own. Both accept the same three
  // states, so Dissolve never refuses here.
  powerUpKind = kind;
  Dissolve();
  SetState(kHitByPowerUp, 0.5f);
  const cVector3 p = GetPosition();
  const cVector3 fireAt(p.x, p.y, p.z - 2.0f);
  const cVector3 sparksAt(p.x, p.y, p.z - 1.02f);
  auto fireBurst = [&](ARGB colour, const cVector3& velocity, float speed, int32_t mode, int32_t count) {
    fireEmitter.SetPosition(fireAt, size / 2.0f, cpeSimplePointEmitter::kInBall);
    fireEmitter.SetVelocity(velocity, speed, mode);
    fireEmitter.SetStartColour(colour);
    fireEmitter.Burst(count);
  };
  auto twoFlames = [&](ARGB first, ARGB second) {
    fireBurst(first, cVector3(0.0f, 0.0f, -1.5f), 1.5f, cpeSimplePointEmitter::kInBall, 20);
    fireBurst(second, cVector3(0.0f, 0.0f, -2.5f), 1.0f, cpeSimplePointEmitter::kInBall, 20);
  };
  switch (kind) {
    case 0:
    case 17:
      fireBurst(0xFFFF4000u, cVector3(0.0f, 0.0f, -1.5f), 1.0f, cpeSimplePointEmitter::kOnCircle, 50);
      break;
    case 11:
      fireBurst(0xFFFF8040u, cVector3(0.0f, 0.0f, -1.5f), 1.0f, cpeSimplePointEmitter::kOnCircle, 50);
      break;
    case 1:
    case 14:
      stateDuration = 4.0f;
      // A random head start of up to 1.5 s spreads out tokens hit together. With 4 s in all, each
      // one finishes between 2.5 and 4 s later.
      stateTimer = random.NextFraction() * 1.5f;
      break;
    case 2:
    case 19: {
      if (cGameWorld* world = cGame::CurrentWorld()) {
        // The light is looked up by name and checked for its type; if it is absent, only the flash
        // is missing and the sparks, sound and bolt still follow.
        if (auto* light = dynamic_cast<ceLight*>(world->FindBody("ExplosionLight"))) {
          light->SetPosition(p);
          light->Flash(ceLight::kLinearFade, 0xFFFFFFFFu, 0.5f, 20.0f, 20.0f);
        }
      }
      sparkEmitter.SetPosition(sparksAt, 0.0f, cpeSimplePointEmitter::kInBall);
      sparkEmitter.SetStartColour(0xFFFFFFFFu);
      sparkEmitter.SetVelocity(cVector3(0.0f, 0.0f, -5.0f), 20.0f, cpeSimplePointEmitter::kInCircle);
      sparkEmitter.Burst(100);
      // The emitter keeps its position and colour between bursts, so the second one changes just
      // the velocity: first a wide flat ring of sparks, then a narrow fast jet away from the
      // board.
      sparkEmitter.SetVelocity(cVector3(0.0f, 0.0f, -50.0f), 3.0f, cpeSimplePointEmitter::kInBall);
      sparkEmitter.Burst(100);
      // One random number drives both sound values, so they rise together: 0.5 gives 0.5 for the
      // volume and 2.0 for the last argument.
      const float r = random.NextFraction();
      cSoundManager::PlayEffect("sfx/powerup_lightning", 0.3f + 0.4f * r, 0.0f, 1.5f + r);
      // The bolt stands over the token.
      const cVector3 above(p.x, p.y, p.z - 40.0f);
      SpawnPowerUpEffect("pu_lightning", kind, above, 0.0f);
      break;
    }
    case 3: twoFlames(0xBFFFFF80u, 0xBFFFFFFFu); break;
    case 10: twoFlames(0xFFFF0000u, 0xFFFFC080u); break;
    case 18: twoFlames(0xBFFF40FFu, 0xBFFFFFFFu); break;
    case 5:
      sparkEmitter.SetPosition(sparksAt, 0.0f, cpeSimplePointEmitter::kInBall);
      sparkEmitter.SetStartColour(PlusAlpha(GetKindColor(), 0xC0));
      sparkEmitter.SetVelocity(cVector3(0.0f, 0.0f, -20.0f), 20.0f, cpeSimplePointEmitter::kOnCircle);
      sparkEmitter.Burst(100);
      sparkEmitter.SetVelocity(cVector3(0.0f, 0.0f, -20.0f), 20.0f, cpeSimplePointEmitter::kInCircle);
      sparkEmitter.Burst(50);
      break;
    case 6:
      stateDuration = 3.0f;
      stateTimer = random.NextFraction() * 0.5f;
      // The effect grows with the level: a level 0 token gets one token size, a level 2 token
      // three.
      SpawnPowerUpEffect("vortexeffect", kind, cVector3(p.x, p.y, p.z - 1.2f), static_cast<float>(level + 1) * size);
      break;
    case 7:
      stateDuration = 3.0f;
      stateTimer = random.NextFraction() * 0.5f;
      break;
    default:
      break;
  }
}

// --- bursts ---

void ceToken::BurstKindSparks(const cVector3& where) {
  sparkEmitter.SetPosition(where, 0.0f, cpeSimplePointEmitter::kInBall);
  sparkEmitter.SetVelocity(cVector3(0.0f, 0.0f, -10.0f), 15.0f, cpeSimplePointEmitter::kInBall);
  sparkEmitter.SetStartColour(PlusAlpha(GetKindColor(), 0xC0));
  sparkEmitter.Burst(50);
}

void ceToken::BurstChainFragments(const cVector3& velocity) {
  chainEmitter.SetPosition(GetPosition(), 7.0f, cpeSimplePointEmitter::kInBall);
  chainEmitter.SetVelocity(velocity, 30.0f, cpeSimplePointEmitter::kInBall);
  chainEmitter.SetSpin(-kPi, kPi);
  chainEmitter.SetStartColour(PlusAlpha(LerpColor(kClearWhite, 0x00C0C0C0u, random.NextFraction()), 0xC0));
  chainEmitter.Burst(20);
}

// Does not check whether the token is chained, so the caller must, or the trophy would count a
// chain that was not there. Clearing the flag makes Update fade the chain sprite out over the next
// frames.
void ceToken::Unchain(const cVector3& fragmentVelocity, float volume) {
  BurstChainFragments(fragmentVelocity);
  if (cGame* game = cGame::GetGame(); game && game->GetProfile()) game->GetProfile()->AddTrophyValue(kChainTrophy, 1.0f);
  cSoundManager::PlayEffect("sfx/token_unchain", volume, 0.0f, 1.0f);
  chained = false;
}

// --- update ---

void ceToken::Update(float stepDt, float frameDt) {
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  const float dt = stepDt;

  // The base angle turns at pi/8 per second, a full turn in 16 s. The vortices turn the other way,
  // 3 and 8 times as fast, the outer one thus once in 2 s.
  spinAngle += dt * kPi / 8.0f;
  TurnZ(glowSprite, spinAngle);
  TurnZ(vortexInner, -3.0f * spinAngle);
  TurnZ(vortexOuter, -8.0f * spinAngle);

  clock += dt;
  // Spinning closes 30 percent of the gap to 8 pi (four turns a second) per second, so it starts
  // briskly and levels off. Otherwise the speed dies away by half of itself per second. From rest,
  // a step of 0.1 s gives about 0.75.
  spinSpeed += spinning ? dt * (8.0f * kPi - spinSpeed) * 0.3f : -dt * spinSpeed * 0.5f;
  if (tokenSprite && dt * spinSpeed != 0.0f) cMatrix4::RotateZ(tokenSprite->GetLocalMatrix(), dt * spinSpeed);

  const ARGB color = GetKindColor();
  // Bursts share this emitter and leave their own settings in it, so the steady stream is set up
  // afresh each frame. Only a settled token streams, at a rate that follows its spin: about 503 at
  // full speed.
  sparkEmitter.SetPosition(GetPosition() + cVector3(0.0f, 0.0f, -1.02f), 0.0f, cpeSimplePointEmitter::kInBall);
  sparkEmitter.SetVelocity(cVector3(0.0f, 0.0f, -15.0f), 25.0f, cpeSimplePointEmitter::kInBall);
  sparkEmitter.SetStartColour(PlusAlpha(color, 0xC0));
  sparkEmitter.SetRate(state == kSettled ? spinSpeed * 20.0f : 0.0f);

  // A chained field stays grey.
  if (chained && field) field->FlashDim();

  if (level == 3 && levelGlow) {
    Square(levelGlow, size * 0.5f);
    cMatrix4::RotateZ(levelGlow->GetLocalMatrix(), -dt * kPi / 4.0f);
  }

  if (chained) {
    if (chainFade < 1.0f) {
      // The chain drops onto the token in half a second. It starts at three times the size and two
      // sizes out from the board; halfway, it is twice the size and one size out.
      chainFade += 2.0f * dt;
      if (chainFade > 1.0f) chainFade = 1.0f;
      Show(chainSprite, true);
      Color(chainSprite, PlusAlpha(kClearWhite, Alpha(chainFade)));
      Square(chainSprite, size * (1.0f + 2.0f * (1.0f - chainFade)));
      Offset(chainSprite, 0.0f, 0.0f, -2.0f * (1.0f - chainFade) * size - 1.1f);
    }
    // Only a resting token keeps its chain.
    if (state != kSettled) Unchain(cVector3(-25.0f, 0.0f, -25.0f), 0.5f);
  } else if (chainFade > 0.0f) {
    // A broken chain swells from one to two token sizes while it fades, in a third of a second,
    // and is hidden only when fully clear.
    chainFade -= 3.0f * dt;
    if (chainFade < 0.0f) chainFade = 0.0f;
    Color(chainSprite, PlusAlpha(kClearWhite, Alpha(chainFade)));
    Square(chainSprite, (2.0f - chainFade) * size);
    if (chainFade == 0.0f) Show(chainSprite, false);
  }

  fireEmitter.Apply(dt);
  sparkEmitter.Apply(dt);

  if (hoverFade != 0.0f) {
    hoverFade -= fastHoverFade ? 2.0f * dt : dt;
    if (hoverFade < 0.0f) hoverFade = 0.0f;
  }

  if (stateDuration != 0.0f) {
    stateTimer += dt;
    // The timer is clamped to exactly the duration, which lets the handlers test the end with ==
    // and keeps their progress from passing 1. This must therefore run before the switch.
    if (stateTimer > stateDuration) stateTimer = stateDuration;
  }

  switch (state) {
    case kIdle: SetHidden(true); break;
    case kPending: UpdatePending(dt); break;
    case kAppearing: UpdateAppearing(dt); break;
    case kSettled: UpdateSettled(dt); break;
    case kIntoField: UpdateIntoField(); break;
    case kPushedOut: UpdatePushedOut(); break;
    case kDissolving: {
      const float f = stateTimer / stateDuration;
      // The glow and glitter run at double speed and are done halfway, while the token itself
      // shrinks over the full duration.
      UpdateDissolving(f * 2.0f < 1.0f ? f * 2.0f : 1.0f);
      if (stateTimer == stateDuration) Vanish();
      break;
    }
    case kPreview: UpdatePreview(); break;
    case kVanishing:
      SetHidden(false);
      settledNotified = false;
      if (stateTimer == stateDuration) MarkRemoved();
      break;
    case kEntering: UpdateEntering(); break;
    case kHitByPowerUp: UpdateHit(dt); break;
    default: break;
  }

  cPhysicsEntity::Update(stepDt, frameDt);
}

void ceToken::ShowAppearance(float f) {
  // Fast at first, then slowing: halfway the token already has 75 percent of its size. The glow's
  // factor goes 1, 2, 1, so at that moment it is 1.5 token sizes wide. Its alpha likewise swells
  // from 64 to 128 and back, or from 128 to 192 at level 3.
  currentSize = size * (1.0f - (1.0f - f) * (1.0f - f));
  const ARGB color = GetKindColor();
  const float grow = 1.0f - (1.0f - 2.0f * f) * (1.0f - 2.0f * f);
  Square(glitterSprite, size);
  Square(tokenSprite, currentSize);
  Square(glowSprite, (2.0f - (1.0f - 2.0f * f) * (1.0f - 2.0f * f)) * currentSize);
  Square(shadowSprite, currentSize * ShadowSize());
  Color(tokenSprite, PlusAlpha(kClearWhite, Alpha(f)));
  Color(shadowSprite, PlusAlpha(kClearWhite, Alpha(f)));
  const float glow = level == 3 ? grow * 64.0f + 128.0f : (grow + 1.0f) * 64.0f;
  Color(glowSprite, PlusAlpha(color, TruncToInt(glow)));
  Color(glitterSprite, PlusAlpha(color, 255 - Alpha(f)));
}

void ceToken::UpdatePending(float dt) {
  SetHidden(false);
  // Two clocks overlap: g opens the vortex in the first half second, h runs from second 1 to the
  // end. With 2.5 s in all, at 1.75 s h is 0.5, so both vortices have alpha 64 and the glitter 64.
  // The token itself stays clear throughout.
  const float g = 2.0f * stateTimer < 1.0f ? 2.0f * stateTimer : 1.0f;
  const float h = stateTimer > 1.0f ? (stateTimer - 1.0f) / (stateDuration - 1.0f) : 0.0f;
  currentSize = size * (1.0f - (1.0f - g) * (1.0f - g));
  const ARGB color = GetKindColor();
  Show(vortexOuter, true);
  Show(vortexInner, true);
  Square(glitterSprite, size);
  Square(tokenSprite, currentSize);
  Square(vortexOuter, currentSize);
  Square(vortexInner, currentSize);
  Square(glowSprite, (2.0f - (1.0f - 2.0f * g) * (1.0f - 2.0f * g)) * currentSize);
  Square(shadowSprite, currentSize * ShadowSize());
  Color(tokenSprite, kClearWhite);
  Color(glowSprite, kClearWhite);
  Color(shadowSprite, PlusAlpha(kClearWhite, TruncToInt(g * 40.0f)));
  Color(glitterSprite, PlusAlpha(color, TruncToInt(h * 128.0f)));
  Color(vortexOuter, PlusAlpha(LerpColor(kClearWhite, color, 0.1f), TruncToInt(g * 96.0f - h * 64.0f)));
  Color(vortexInner, PlusAlpha(LerpColor(0x00000000u, color, 0.1f), TruncToInt(g * 128.0f - h * 128.0f)));
  if (stateTimer != stateDuration) return;
  ceField* f = field;
  if (!f) {
    Vanish();
    return;
  }
  // Another token may have claimed the field during the wait. This one then gives up, clearing its
  // pending mark itself, because Vanish releases only a field whose token it is.
  if (f->GetIncoming() || f->GetToken()) {
    if (f->GetPending() == this) f->SetPending(nullptr);
    Vanish();
    return;
  }
  if (f->GetPending() == this) f->SetPending(nullptr);
  f->SetToken(this);
  Appear(0.0f);
  // Must follow Appear, which sets the timer to 0. Starting at 0.1 of 1 s shows the token at 19
  // percent of its size instead of from nothing.
  stateTimer = 0.1f;
  if (cLevel* level = cGame::CurrentLevel()) {
    level->SyncTokenGrid();
    level->ScheduleMatchCheck();
    settledNotified = true;
  }
}

void ceToken::UpdateAppearing(float dt) {
  if (appearDelay > 0.0f) {
    appearDelay -= dt;
    // Update has already advanced the timer this frame; taking the step back holds it at 0 until
    // the delay has run out, so the animation then plays in full.
    stateTimer -= dt;
    if (stateTimer < 0.0f) stateTimer = 0.0f;
    if (appearDelay <= 0.0f) {
      appearDelay = 0.0f;
      cSoundManager::PlayEffect("sfx/token_appear", 0.3f, 0.0f, 1.5f);
    }
  }
  SetHidden(appearDelay > 0.0f);
  ShowAppearance(stateTimer / stateDuration);
  if (stateTimer == stateDuration) {
    SetState(kSettled, 0.0f);
    Fade(glitterSprite, kSettledGlitter, 1.0f);
  }
}

void ceToken::UpdateSettled(float dt) {
  SetHidden(false);
  settledNotified = false;
  pulseDelay -= dt;
  if (pulseDelay < 0.0f) pulseDelay = 0.0f;
  const ARGB color = GetKindColor();
  const ARGB glitterTint = LerpColor(kClearWhite, color, 0.2f);
  Color(tokenSprite, chained ? 0xFFC0C0C0u : 0xFFFFFFFFu);
  Color(glowSprite, PlusAlpha(color, spinning ? 0xFF : (blink ? 0xC0 : 0x40)));
  // This is the resting glitter. The pulse and the scroll glow below may overwrite it in the same
  // frame, the later one winning, so their order matters.
  Color(glitterSprite, PlusAlpha(glitterTint, spinning ? 0xFF : 0x50));
  Square(shadowSprite, currentSize * ShadowSize());
  if (wobbleTime != 0.0f) {
    wobbleTime -= dt;
    if (wobbleTime < 0.0f) wobbleTime = 0.0f;
    // The swing is zero at both ends: the sine is 0 at 0.5 s and the amplitude runs out with the
    // time. The sprite makes three swings along a diagonal and comes to rest centred; axis 1 picks
    // the other diagonal.
    const float a = 0.1f * size * wobbleTime * std::sin(12.0f * kPi * wobbleTime);
    Offset(tokenSprite, a, wobbleAxis == 1 ? -a : a, -1.0f);
  }
  if (pulseDelay == 0.0f && pulseDuration != 0.0f) {
    pulseTime += dt;
    if (pulseTime > pulseDuration) pulseTime = pulseDuration;
    // Rises to the middle of the pulse and falls again. With strength 1.4 over 0.8 s it is capped
    // at 1 from about 0.29 to 0.51 s. The alpha goes from 80 to 255 and back, and 80 is the
    // resting 0x50, so there is no jump.
    float p = (1.0f - 2.0f * std::fabs(0.5f - pulseTime / pulseDuration)) * pulseStrength;
    if (p > 1.0f) p = 1.0f;
    if (!spinning) Color(glitterSprite, PlusAlpha(glitterTint, TruncToInt(p * 175.0f + 80.0f)));
    if (pulseTime == pulseDuration) pulseDuration = pulseTime = 0.0f;
  }
  if (field && field->GetLayerCount() >= 1) {
    cLevel* level = cGame::CurrentLevel();
    if (level && level->IsScrollAlmostFree()) {
      // Flickers twice a second between alpha 129 and 255.
      Color(glitterSprite, PlusAlpha(LerpColor(kClearWhite, color, 0.75f),
                                     TruncToInt(std::sin(4.0f * kPi * clock) * 63.0f + 192.0f)));
    }
  }
  // The field decides who stands on it: a token whose field was cleared or given to another
  // removes itself here. This also ends a token that was moved to a null field.
  if (!field || field->GetToken() != this) Vanish();
}

void ceToken::UpdateIntoField() {
  SetHidden(false);
  const float f = stateTimer / stateDuration;
  currentSize = size;
  Square(glitterSprite, size);
  Square(tokenSprite, size);
  Square(glowSprite, size);
  Square(shadowSprite, currentSize * ShadowSize());
  Color(tokenSprite, 0xFFFFFFFFu);
  Color(shadowSprite, 0xFFFFFFFFu);
  Color(glowSprite, PlusAlpha(GetKindColor(), level == 3 ? 0x80 : 0x40));
  // The target's position is read each frame, while the start stays as it was when the move began.
  // With no target the token stays where it is.
  if (targetField) SetPosition(startPosition + (targetField->GetPosition() - startPosition) * f);
  if (stateTimer != stateDuration) return;
  cLevel* level = cGame::CurrentLevel();
  // Without a level the token waits at its target.
  if (!level) return;
  SetState(kSettled, 0.0f);
  Fade(glitterSprite, kSettledGlitter, 0.5f);
  if (ceField* target = targetField) {
    // The token takes the field before the reservation is lifted, so the field is at no point both
    // empty and unreserved.
    target->SetToken(this);
    target->VanishPending();
    field = target;
    target->SetIncoming(nullptr);
    target->VanishPending();
  } else {
    field = nullptr;
  }
  targetField = nullptr;
  if (pushMode == 1 || pushMode == 2) level->SetLastPushFromFarEnd(false);
  if (pushMode == 3 || pushMode == 4) level->SetLastPushFromFarEnd(true);
  // The grid is brought up to date first, so that the match check is scheduled on the new
  // positions.
  level->SyncTokenGrid();
  level->ScheduleMatchCheck();
}

void ceToken::UpdatePushedOut() {
  SetHidden(false);
  const float f = stateTimer / stateDuration;
  const float v = 1.0f - f;
  Square(glitterSprite, v * size);
  Square(tokenSprite, v * size);
  Square(glowSprite, v * size);
  Square(shadowSprite, size * v * ShadowSize());
  Color(tokenSprite, PlusAlpha(kClearWhite, Alpha(v)));
  Color(shadowSprite, PlusAlpha(kClearWhite, Alpha(v)));
  const int32_t whole = TruncToInt(v);
  Color(glowSprite, PlusAlpha(GetKindColor(), level == 3 ? 0x80 * (whole % 2) : 0x40 * whole));
  SetPosition(startPosition + (endPoint - startPosition) * f);
  if (stateTimer != stateDuration) return;
  // Vanish needs the field to release its slot, so the pointers are cleared only afterwards.
  Vanish();
  field = nullptr;
  targetField = nullptr;
}

void ceToken::UpdateDissolving(float g) {
  SetHidden(false);
  // Two measures of progress: f over the whole state, g as the caller gives it. At f 0.25 with g
  // 0.5 the token is at 75 percent, the glow at 1.75 sizes and the glitter at alpha 63.
  const float f = stateTimer / stateDuration;
  const float v = 1.0f - f;
  const ARGB color = GetKindColor();
  const float grow = 1.0f - (1.0f - g) * (1.0f - g);
  Square(glitterSprite, size);
  Square(tokenSprite, v * size);
  Square(glowSprite, (2.0f - (1.0f - g) * (1.0f - g)) * size);
  Square(shadowSprite, size * v * ShadowSize());
  Color(tokenSprite, PlusAlpha(kClearWhite, Alpha(v)));
  Color(shadowSprite, PlusAlpha(kClearWhite, Alpha(v)));
  const float glow = level == 3 ? grow * 64.0f + 128.0f : (grow + 1.0f) * 64.0f;
  Color(glowSprite, PlusAlpha(color, TruncToInt(glow)));
  Color(glitterSprite, PlusAlpha(LerpColor(kClearWhite, color, 0.2f), TruncToInt(g * g * 255.0f)));
}

void ceToken::UpdatePreview() {
  SetHidden(false);
  const ARGB color = GetKindColor();
  const ARGB levelTint = LerpColor(kClearWhite, color, 0.5f);
  for (cSprite* sprite : {tokenSprite, glowSprite, glitterSprite, arrowSprite}) Square(sprite, size);
  Square(levelGlow, size);
  Square(shadowSprite, size * ShadowSize());
  if (previewMarked) {
    Color(tokenSprite, 0xE0FFFFFFu);
    Color(shadowSprite, 0x40FFFFFFu);
    Color(glowSprite, PlusAlpha(color, level == 3 ? 0x80 : 0x40));
    Color(glitterSprite, 0x20FFFFFFu);
    Color(levelGlow, PlusAlpha(levelTint, 0xD0));
  } else {
    Color(glitterSprite, glitterTinted ? PlusAlpha(color, 0xC0) : kClearWhite);
    if (hovered) {
      Color(tokenSprite, 0xA0FFFFFFu);
      Color(shadowSprite, 0x30FFFFFFu);
      Color(glowSprite, PlusAlpha(color, 0x50));
      Color(levelGlow, PlusAlpha(levelTint, 0x40));
    } else if (hoverFade < 0.25f) {
      // Fades in over the last 0.25 of the countdown. At 0.25 each product equals its full alpha
      // (640 x 0.25 is 160, or 0xA0), giving 0; at 0 the token, shadow and glow reach the same
      // values as when hovered.
      Color(tokenSprite, PlusAlpha(kClearWhite, 0xA0 - TruncToInt(hoverFade * 640.0f)));
      Color(shadowSprite, PlusAlpha(kClearWhite, 0x30 - TruncToInt(hoverFade * 192.0f)));
      Color(glowSprite, PlusAlpha(color, 0x50 - TruncToInt(hoverFade * 320.0f)));
      Color(levelGlow, PlusAlpha(levelTint, 0x40 - TruncToInt(hoverFade * 256.0f)));
    } else {
      Color(tokenSprite, kClearWhite);
      Color(shadowSprite, kClearWhite);
      Color(glowSprite, color);
      Color(levelGlow, PlusAlpha(levelTint, 0x40));
    }
  }
  if (blink) Color(glowSprite, PlusAlpha(color, 0xC0));
  Color(arrowSprite, PlusAlpha(color, 0xC0));
  Show(arrowSprite, previewMarked);
  TurnZ(arrowSprite, arrowShown ? -kPi / 2.0f : 0.0f);
  // The slide starts 0.85 token sizes off on each axis and shrinks to 0 with the fade. A marked
  // token comes from one side, a hovered one from the opposite side, and an unmarked, unhovered
  // one does not shift.
  const float s = hoverFade / 0.7f * 0.5f * 1.7f * size;
  float x = 0.0f, y = 0.0f;
  if (previewMarked) {
    x = s;
    y = arrowShown ? -s : s;
  } else if (hovered) {
    x = -s;
    y = arrowShown ? s : -s;
  }
  Offset(tokenSprite, x, y, -1.0f);
  Offset(glowSprite, x, y, -1.02f);
  Offset(arrowSprite, x, y, -1.02f);
  Offset(levelGlow, x, y, -1.02f);
  Offset(shadowSprite, x, y, 3.5f);
}

void ceToken::UpdateEntering() {
  SetHidden(false);
  if (stateDuration != 0.0f) {
    ShowAppearance(stateTimer / stateDuration);
    // Zeroing the duration stops the timer and also tells PushStep that the pop-up is over, which
    // it waits for before pushing a full line.
    if (stateTimer == stateDuration) stateTimer = stateDuration = 0.0f;
  } else {
    currentSize = size;
    for (cSprite* sprite : {tokenSprite, glowSprite, glitterSprite}) Square(sprite, size);
    Square(shadowSprite, currentSize * ShadowSize());
    Color(tokenSprite, 0xFFFFFFFFu);
    Color(shadowSprite, 0xFFFFFFFFu);
    Color(glowSprite, PlusAlpha(GetKindColor(), 0x40));
    Color(glitterSprite, kClearWhite);
  }
  if (cGame::CurrentLevel()) PushStep();
}

// Counts fields from the end where the token enters, so PushStep can treat all four directions
// alike. With n at 5 and mode 3, i of 0 is column 4 and i of 4 is column 0. An index off the line
// or an unknown mode gives null.
ceField* ceToken::LineField(int32_t i, int32_t n) const {
  cLevel* level = cGame::CurrentLevel();
  if (!level || i < 0 || i >= n) return nullptr;
  switch (pushMode) {
    case 1: return level->GetCell(i, pushLine);
    case 2: return level->GetCell(pushLine, i);
    case 3: return level->GetCell(n - 1 - i, pushLine);
    case 4: return level->GetCell(pushLine, n - 1 - i);
    default: return nullptr;
  }
}

// Looks for room from the entry end and either slides the token into it or pushes the line along
// by one. It is called each frame while the token is entering, until the change of state ends
// that. The caller must have checked that there is a level.
void ceToken::PushStep() {
  cLevel* level = cGame::CurrentLevel();
  int32_t n = level->GetBoardTokenCount();
  if (n > cLevel::kMaxBoardTokenCount) n = cLevel::kMaxBoardTokenCount;
  bool busy = level->IsMatchCheckPending();
  int32_t gap = 0;
  for (int32_t i = 0; i < n; ++i) {
    ceField* cell = LineField(i, n);
    if (!cell) break;
    if (cell->GetIncoming()) busy = true;
    if (cell->GetToken()) continue;
    if (busy) {
      // Room found before the busy spot can still be used; without it the token has to wait for a
      // later frame.
      if (gap > 0) busy = false;
      break;
    }
    // Only the empty fields at the entry end count.
    if (i != gap) break;
    ++gap;
  }
  // With empty fields at the entry the token goes at once, even in mid pop-up. A push needs the
  // pop-up finished, no field awaiting a token and no match check pending.
  if (gap == 0 && (stateDuration != 0.0f || busy)) return;
  if (!targetField) return;
  SetState(kIntoField, 0.35f);
  if (gap > 0) {
    // With fields 0 and 1 empty and field 2 taken, gap is 2 and the token goes to field 1, next to
    // the first occupied one. Nothing else has to move, so the method ends after reserving it.
    ceField* farthest = LineField(gap - 1, n);
    if (farthest) targetField = farthest;
  }
  targetField->SetIncoming(this);
  targetField->VanishPending();
  if (gap > 0) return;
  for (int32_t i = 0; i < n; ++i) {
    ceField* cell = LineField(i, n);
    ceToken* token = cell ? cell->GetToken() : nullptr;
    // The first empty field absorbs the push. With fields 0 to 2 taken and 3 empty, three tokens
    // move up one and those beyond stay put.
    if (!token) break;
    if (i < n - 1) {
      token->MoveIntoField(LineField(i + 1, n), pushMode);
    } else if (n == 1) {
      // A line of one field has no step beyond the board: the token leaves where it stands.
      if (token->GetState() == kSettled) token->Vanish();
    } else {
      const ceField* before = LineField(i - 1, n);
      // Carries the last step on past the edge: with the previous field at 40 and this one at 50,
      // the token goes to 60.
      token->MoveToPoint(cell->GetPosition() * 2.0f - (before ? before->GetPosition() : cell->GetPosition()));
    }
  }
}

void ceToken::UpdateHit(float dt) {
  SetHidden(false);
  const float f = stateTimer / stateDuration;
  const ARGB color = GetKindColor();
  // The glow's alpha comes up in its lower bits: A x 2^22, or x 2^23 at level 3.
  const uint32_t glowShift = level == 3 ? 23 : 22;
  if (powerUpKind == 7) {
    // Covers a share dt of the remaining way each frame, so the glide is quick at first and slows
    // near the point.
    SetPosition(GetPosition() + (glidePoint - GetPosition()) * dt);
    Color(shadowSprite, PlusAlpha(0u, Alpha(1.0f - f)));
    Color(tokenSprite, PlusAlpha(kClearWhite, Alpha(1.0f - f)));
    Square(tokenSprite, (1.0f - f) * size);
    Color(glowSprite, color + (static_cast<uint32_t>(Alpha(1.0f - f)) << glowShift));
    Color(glitterSprite, 0);
  } else if (powerUpKind == 1 || powerUpKind == 14) {
    // Stays opaque until seven eighths of the time, 3.5 of 4 s, then falls to half by the end. The
    // glow is gone after the first quarter.
    float shown = 4.5f - 4.0f * f;
    shown = shown < 0.0f ? 0.0f : (shown > 1.0f ? 1.0f : shown);
    const float glow = 1.0f - 4.0f * f > 0.0f ? 1.0f - 4.0f * f : 0.0f;
    Color(shadowSprite, PlusAlpha(0u, Alpha(1.0f - f)));
    Square(tokenSprite, size);
    Color(tokenSprite, PlusAlpha(kClearWhite, Alpha(shown)));
    Color(glowSprite, color + (static_cast<uint32_t>(Alpha(glow)) << glowShift));
    Color(glitterSprite, 0);
    cVector3 d;
    if (stateTimer < 1.0f) {
      d = cVector3(0.0f, 0.0f, -0.1f * dt);
    } else if (stateTimer < 3.0f) {
      if (chained) Unchain(cVector3(-25.0f, 0.0f, -25.0f), 0.5f);
      // The shaking grows with time and leans outward: at 2 s the speed is random between -12 and
      // 8. After 3 s the token shoots off along x, kind 1 to the negative side and kind 14 to the
      // positive.
      const float wander = random.NextFloatRange(-5.0f * stateTimer, 5.0f * stateTimer);
      d = cVector3(0.0f, 0.0f, (wander - stateTimer) * dt);
    } else {
      d = cVector3(powerUpKind == 1 ? -55.0f * dt : 45.0f * dt,
                   0.5f * dt * (LocalOffset(tokenSprite).y - GetWorldPosition().y), -10.0f * dt);
    }
    // Only the sprites fly; the body keeps its position, which is why FinishHit adds the sprite's
    // offset. The shadow follows in x and y alone and so stays at its depth.
    MoveBy(tokenSprite, d);
    MoveBy(glowSprite, d);
    MoveBy(levelGlow, d);
    MoveBy(shadowSprite, cVector3(d.x, d.y, 0.0f));
  } else {
    UpdateDissolving(2.0f * f < 1.0f ? 2.0f * f : 1.0f);
  }
  if (stateTimer == stateDuration) FinishHit();
}

void ceToken::SpawnPowerUpEffect(const char* effectName, int32_t kind, const cVector3& where, float effectSize) {
  cGameWorld* world = cGame::CurrentWorld();
  auto* effect = world ? dynamic_cast<ceCollectible*>(world->SpawnEntity(effectName, "COLLECTIBLE")) : nullptr;
  if (!effect) return;
  effect->SetClassID(ceCollectible::kPowerUp);
  effect->SetSubIndex(kind);
  effect->SetParam(effectSize);
  // Start and end are the same point, because the effect plays in place.
  effect->Launch(where, where, nullptr, 0.0f, ceCollectible::kNoFlight);
}

void ceToken::FinishHit() {
  cLevel* level = cGame::CurrentLevel();
  cGameWorld* world = cGame::CurrentWorld();
  if ((powerUpKind == 1 || powerUpKind == 14) && level && world) {
    // The sparks belong where the flight ended, not at the body, which never left the field.
    const cVector3 spriteAt = GetPosition() + LocalOffset(tokenSprite);
    ceActor* enemy = world->GetEnemyActor();
    ceActor* heroine = world->GetPlayerActor();
    // The enemy is hurt only once the world is set up and the enemy is ready; kind 14 asks just
    // for the player's actor. If no one can be hit, the damage is dropped and the token still
    // vanishes.
    if (powerUpKind == 1 && world->IsSetUp() && enemy && enemy->IsReady()) {
      level->DamageEnemy(5.0f);
      enemy->SetAction(ceActor::kHurtWeak);
      BurstKindSparks(spriteAt);
    } else if (powerUpKind == 14 && heroine) {
      level->DamagePlayer(5.0f);
      heroine->SetAction(ceActor::kHurtWeak);
      BurstKindSparks(spriteAt);
    }
  }
  Vanish();
}
