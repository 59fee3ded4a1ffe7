/*
 * Builds a collectible's sprites and particle emitters, gives them the look of its class, flies
 * and grows it every update, and mirrors its fields into properties for saving. OnSpawn must run
 * before the class and sub-index setters, which change sprites that do not exist earlier. The
 * class has to be known when SetSubIndex picks extra sprites, while debris reads the stored
 * sub-index as its class is set. Launch only records a flight; Update then moves it, eases size
 * towards targetSize, runs the class's effect and handles a click last. The size fields are the
 * link between set-up, growth, the glow's pulse and the shrinking of a clicked item.
 */
#include "game/entities/ceCollectible.h"

#include <cmath>
#include <cstdio>

#include "core/cProperty.h"
#include "core/cSoundManager.h"
#include "game/entities/ceLight.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "platform/clock.h"
#include "scene/cSprite.h"

namespace {

constexpr ARGB kWhite = 0xFFFFFFFFu;
// White with zero alpha: sprites coloured with it start invisible, and a blend from it fades in
// without darkening.
constexpr ARGB kClearWhite = 0x00FFFFFFu;
constexpr const char* kSphereTexture = "particles/prtcl_sphere_a";
constexpr const char* kAdditive = "SYSTEM/zadditive";
// The sphere's radius while the class is being set up, and after.
constexpr float kSetUpRadius = 2.5f;
// SetClassID ends with this radius whatever the class; a collectible that was spawned but never
// given a class keeps kSetUpRadius.
constexpr float kClassRadius = 3.5f;
// The size a hidden item shrinks away at after a click; the pace of other size changes.
constexpr float kShrinkRate = 6.0f;
// Both rates are the share of the remaining difference closed per second, so a change is fast at
// first and slows down near its goal.
constexpr float kGrowRate = 2.0f;
// The profile's count of hidden items found.
constexpr int32_t kFoundTrophy = 7;


// The helpers leave a missing sprite alone: a collectible that never entered a world has none.
void Color(cSprite* sprite, ARGB c) {
  if (sprite) sprite->SetColor(c);
}
void Show(cSprite* sprite, bool on) {
  if (sprite) sprite->SetVisible(on);
}
void Frame(cSprite* sprite, int32_t framesPerRow, int32_t frame) {
  if (!sprite) return;
  sprite->SetFramesPerRow(framesPerRow);
  sprite->SetFrame(frame);
}
// The sprite rebuilds in its next transform, once however many steps a frame takes.
void Resize(cSprite* sprite, float w, float h) {
  if (sprite && (sprite->GetWidth() != w || sprite->GetHeight() != h)) sprite->SetSize(w, h);
}

// The size stays zero here, so nothing shows until Grow or PulseGlow gives the sprite an extent.
cSprite* MakeSprite(ARGB c, const char* textureName) {
  auto* sprite = new cSprite;
  if (!sprite) return nullptr;
  sprite->SetColor(c);
  sprite->SetMaterialName(0, kAdditive);
  sprite->SetTextureName(textureName, 0, 0);
  sprite->SetSize(0.0f, 0.0f);
  sprite->Build();
  return sprite;
}

cBody* WorldChild(const cString& childName) {
  cGameWorld* world = cGame::CurrentWorld();
  return world ? world->FindBody(childName) : nullptr;
}

}  // namespace

ceCollectible::ceCollectible() {
  SetType("COLLECTIBLE");
  // Objects made within the same tick start with the same random sequence; SetUpPiece seeds debris
  // again to tell its pieces apart.
  random.Seed(platform::TickCount());
  // Not clickable, so not found by the picking ray either.
  collides = 0;
  struct Row {
    const char* name;
    int32_t id;
    bool text;
  };
  // The class comes before the sizes and the sub-index. Committing the class of a spawned
  // collectible zeroes size and resets targetSize, which would overwrite sizes restored earlier,
  // and committing the sub-index chooses extra sprites by the class already stored.
  const Row rows[] = {
      {"Save_ClassID", kPropClassID, false},
      {"Save_State", kPropState, false},
      {"Save_SubIndex", kPropSubIndex, false},
      {"Save_FlyTime", kPropFlyTime, false},
      {"Save_MaxFlyTime", kPropMaxFlyTime, false},
      {"Save_Size", kPropSize, false},
      {"Save_TargetSize", kPropTargetSize, false},
      {"Save_EndPosition", kPropEndPosition, false},
      {"Save_StartPosition", kPropStartPosition, false},
      {"Save_Clickable", kPropClickable, false},
      {"Save_TargetObjectID", kPropTargetObjectID, true},
      {"Save_ReferenceObjectID", kPropReferenceObjectID, true},
      {"Save_Texture", kPropTexture, true},
  };
  for (const Row& row : rows) {
    if (row.text) {
      RegisterStringProperty(row.name, row.id, "", 0);
    } else {
      RegisterProperty(row.name, row.id, 0.0f, 0);
    }
  }
}

// The new object takes nothing from this one but its type; it has no sprites until OnSpawn runs.
cBody* ceCollectible::Spawn(const cString& newName) {
  auto* collectible = new ceCollectible;
  if (collectible) collectible->SetName(newName);
  return collectible;
}

void ceCollectible::OnSpawn() {
  // A non-null mainSprite is also what CommitProperty and SetSubIndex take as the sign that the
  // collectible has been spawned.
  if (!mainSprite) {
    mainSprite = MakeSprite(0xFFC0C0C0u, kSphereTexture);
    haloSprite = MakeSprite(0xFFC0C0C0u, kSphereTexture);
    glowSprite = MakeSprite(0x60FFFFFFu, "particles/glow_a");
    if (glowSprite) {
      Frame(glowSprite, 1, 0);
      // The frame layout was changed after MakeSprite had built the sprite, so it is built again.
      glowSprite->Build();
    }
  }
  // Keeps the saved name equal to what the new sprites show; a texture name stored before spawning
  // is replaced here.
  texture = kSphereTexture;
  if (cGameWorld* world = cGame::CurrentWorld()) {
    struct Attachment {
      cpeSimplePointEmitter* emitter;
      const char* system;
    };
    // Each emitter feeds one particle system of the current world, looked up by name. Without a
    // world the emitters stay unattached.
    const Attachment attachments[] = {
        {&smoke, "ps_smoke"}, {&blursmoke, "ps_blursmoke"}, {&spark, "ps_gravityspark"}, {&beam, "ps_beam"},
        {&debris, "ps_debris"}, {&mist, "ps_mist"},         {&blizzard, "ps_blizzard"},  {&fire, "ps_fire"},
    };
    for (const Attachment& a : attachments) a.emitter->AddSystem(world->FindParticleSystem(a.system));
  }
  for (cpeSimplePointEmitter* e : {&fire, &debris, &mist, &blizzard}) e->SetFrameRange(0, 3);
  debris.SetSpin(-kPi / 2.0f, kPi / 2.0f);
  debris.SetStartColour(kWhite);
  targetSize = 5.0f;
  SetRadius(kSetUpRadius);
  JoinGroup("Collectibles");
  for (cSprite* sprite : {mainSprite, haloSprite, glowSprite}) AddModel(sprite);
  cPhysicsEntity::OnSpawn();
}

void ceCollectible::SetPosition(const cVector3& p) {
  // The position and the translation row of the matrix are written together so that they cannot
  // drift apart.
  position = p;
  localMatrix.SetRow(3, p);
}

// --- set-up ---

void ceCollectible::SetClassID(int32_t newClass) {
  classId = newClass;
  SetRadius(kSetUpRadius);
  // The set-ups below only hide what their class does not use, so everything is shown first;
  // otherwise a change from a hidden class would leave the sprites off.
  for (cSprite* sprite : {mainSprite, glowSprite, haloSprite}) Show(sprite, true);
  switch (classId) {
    case kProjectile: SetUpFlying(); break;
    case kExplosion:
    case kBeam:
    case kLightEffect:
    case kSmoke:
    case kMist:
    case kPowerUp:
    case kFire:
    case kUltraBeam: SetUpHidden(); break;
    case kGlow: SetUpGlowing(); break;
    case kFlyingItem: SetUpPiece(true); break;
    case kDebris: SetUpPiece(false); break;
    // Class 0 and unknown values land here and look like a resting hidden item.
    default: SetUpResting(); break;
  }
  SetRadius(kClassRadius);
}

void ceCollectible::SetUpFlying() {
  Frame(mainSprite, 1, 0);
  Color(mainSprite, 0xAFFFFFFFu);
  Color(glowSprite, 0x20FFFFFFu);
  Show(haloSprite, false);
  colour = 0xAFFFFFFFu;
  // Starting from zero makes the orb swell to 7.5 through Grow instead of popping up at full size.
  size = 0.0f;
  targetSize = 7.5f;
}

void ceCollectible::SetUpHidden() {
  for (cSprite* sprite : {mainSprite, glowSprite, haloSprite}) Show(sprite, false);
  colour = 0xAFFFFFFFu;
  size = 0.0f;
  targetSize = 0.0f;
}

void ceCollectible::SetUpGlowing() {
  if (mainSprite) mainSprite->SetFrame(0);
  // The sprites start transparent while the colour field keeps its alpha of 0xAF, so the two
  // differ on purpose until something colours the sprites again.
  Color(mainSprite, kClearWhite);
  Color(glowSprite, kClearWhite);
  Show(haloSprite, false);
  colour = 0xAFFFFFFFu;
  size = 0.0f;
  targetSize = 2.0f;
}

void ceCollectible::SetUpPiece(bool turned) {
  if (!turned) {
    // Each debris piece draws its look from its own sub-index.
    const uint32_t x = random.Step();
    // Sub-index 3 and x = 201 give (201 >> 1) & 1023 = 100 and so the seed 300. The unsigned
    // product simply wraps for a negative sub-index.
    random.Seed(static_cast<uint32_t>(subIndex) * ((x >> 1) & 1023u));
  }
  // The draw picks one of four frames laid out two per row: 0.6 gives 2.4, cut to frame 2.
  Frame(mainSprite, 2, TruncToInt(4.0f * random.NextFraction()));
  Color(mainSprite, kClearWhite);
  if (mainSprite) {
    // A billboard would turn to the viewer and hide the rotation that is set on the matrix below.
    mainSprite->SetBillboard(false);
    cMatrix4& m = mainSprite->GetLocalMatrix();
    // SetIdentity clears the translation too, so it is kept aside and put back before the turns.
    const cVector3 offset = m.GetTranslation();
    m.SetIdentity();
    m.SetTranslation(offset);
    if (turned) {
      cMatrix4::RotateX(m, kPi / 2.0f);
      cMatrix4::RotateZ(m, kPi);
    }
    mainSprite->SetMaterialName(0, "SYSTEM/yblendednormal");
  }
  Show(glowSprite, false);
  Show(haloSprite, false);
  colour = kWhite;
  size = 0.0f;
  if (turned) {
    targetSize = 5.5f;
  } else {
    // Debris varies from 1 to just under 8 in size and from 1 to just under 3 in param; a draw of
    // 0.5 gives 4.5 and 2. The turned piece has a fixed size and leaves param alone.
    targetSize = 1.0f + 7.0f * random.NextFraction();
    param = 1.0f + 2.0f * random.NextFraction();
  }
}

void ceCollectible::SetUpResting() {
  if (mainSprite) mainSprite->SetFrame(0);
  Color(mainSprite, 0xAF10FF20u);
  Color(glowSprite, 0x20FFFFFFu);
  Show(haloSprite, false);
  colour = 0xAF10FF20u;
  size = 0.0f;
  targetSize = 7.5f;
}

cSprite* ceCollectible::MakeEffectSprite(const cString& textureName, float w, float h, const char* material,
                                         bool upright) {
  auto* sprite = new cSprite;
  if (!sprite) return nullptr;
  sprite->SetColor(kWhite);
  // About half of the sprites run the texture backwards across their width, so two with the same
  // texture need not look alike.
  if (random.NextFraction() * 100.0f < 50.0f) sprite->SetTextureRect(1.0f, 0.0f, 0.0f, 1.0f);
  sprite->SetTextureName(textureName, 0, 0);
  sprite->SetMaterialName(0, material);
  sprite->SetSize(w, h);
  sprite->Build();
  // Extra sprites stay hidden until the class's effect shows them.
  sprite->SetVisible(false);
  sprite->SetBillboard(false);
  if (upright) cMatrix4::RotateX(sprite->GetLocalMatrix(), kPi / 2.0f);
  AddModel(sprite);
  return sprite;
}

void ceCollectible::SetSubIndex(int32_t newSubIndex) {
  subIndex = newSubIndex;
  // Extra sprites are made once: a later change of sub-index stores the number but keeps the
  // sprites of the first one. Before spawning only the number is stored.
  if (!mainSprite || effectA) return;
  if (classId == kUltraBeam) {
    effectA = MakeEffectSprite("particles/prtcl_beam_01", 72.0f, 320.0f, kAdditive, true);
    effectB = MakeEffectSprite("particles/prtcl_beam_02", 128.0f, 320.0f, kAdditive, true);
    for (cSprite* sprite : {effectA, effectB}) {
      // Up is -z, so moving the centre by half the height of 320 stands the beam's foot on the
      // collectible and its top at -320. The 96-high beams below use -48 for the same reason.
      if (sprite) sprite->GetLocalMatrix().SetTranslation(cVector3(0.0f, 0.0f, -160.0f));
    }
    return;
  }
  if (classId != kPowerUp) return;
  switch (subIndex) {
    case 3:
    case 18:
      effectA = MakeEffectSprite("particles/prtcl_beam_01", 8.0f, 96.0f, kAdditive, true);
      effectB = MakeEffectSprite("particles/prtcl_beam_02", 16.0f, 96.0f, kAdditive, true);
      for (cSprite* sprite : {effectA, effectB}) {
        if (sprite) sprite->GetLocalMatrix().SetTranslation(cVector3(0.0f, 0.0f, -48.0f));
      }
      break;
    case 6:
      // The zero size keeps these two without extent until they are resized, even when made
      // visible.
      effectA = MakeEffectSprite("tokens/vortex_02", 0.0f, 0.0f, "SYSTEM/zblended", false);
      effectB = MakeEffectSprite("tokens/vortex_02", 0.0f, 0.0f, "SYSTEM/zblended", false);
      break;
    case 16:
      effectA = MakeEffectSprite("particles/blob_01", 0.0f, 0.0f, "SYSTEM/zzblended", false);
      effectB = MakeEffectSprite("tokens/vortex_01", 0.0f, 0.0f, "SYSTEM/zzblended", false);
      break;
    case 2:
    case 19: {
      // The addresses of the two members let the loop fill both, each with its own drawn texture.
      cSprite** sprites[] = {&effectA, &effectB};
      for (cSprite** sprite : sprites) {
        char name[48];
        // The draw is cut to 1, 2 or 3, for example 2.7 to "_02"; the upper bound of 3.99 keeps a
        // 4 from coming up.
        std::snprintf(name, sizeof(name), "particles/prtcl_lightning_%02d",
                      static_cast<int>(TruncToInt(random.NextFloatRange(1.0f, 3.99f))));
        *sprite = MakeEffectSprite(name, 12.0f, 96.0f, kAdditive, true);
      }
      break;
    }
    default: break;
  }
}

// The smoke's start colour uses only the RGB part passed in: 0xFFFF8000 becomes 0x00FF8000 +
// 0x20FFFFFF = 0x21FF7FFF, so the trail stays faint however opaque the colour is.
void ceCollectible::SetColor(ARGB newColour) {
  colour = newColour;
  Color(mainSprite, newColour);
  if (newColour != 3u && newColour != 9u && newColour != 10u) {
    // The addition may carry into the alpha byte.
    smoke.SetStartColour((newColour & 0x00FFFFFFu) + 0x20FFFFFFu);
  }
}

void ceCollectible::SetTexture(const cString& name) {
  // The name is kept even without a sprite, because the saved form reads it from here. The halo
  // and the glow keep their own textures.
  texture = name;
  if (mainSprite) mainSprite->SetTextureNameAll(name, 0);
}

void ceCollectible::SetClickable(bool on) {
  // The two flags must agree, since picking goes by collides and the saved form by clickable;
  // change them only through this method.
  clickable = on;
  collides = on ? 1 : 0;
}

void ceCollectible::Launch(const cVector3& end, const cVector3& start, cBody* flyTarget, float time, int32_t path) {
  SetPosition(start);
  startPosition = start;
  endPosition = end;
  maxFlyTime = time;
  flyTime = 0.0f;
  target = flyTarget;
  // The path doubles as the flight state: Fly moves the collectible only for paths 1 to 4 and a
  // non-zero time, otherwise it stays at the start and never arrives.
  state = path;
  if (classId != kProjectile) return;
  cGameWorld* world = cGame::CurrentWorld();
  cGameInterface* screen = world ? world->GetInterface() : nullptr;
  // The light is only used while the interface is in its playing mode; the flight itself has
  // already been set up by then.
  if (!screen || screen->GetMode() != cGameInterface::kModePlaying) return;
  if (ceLight* light = WorldLight("ProjectileLight")) {
    light->SetPosition(start);
    // The flash gets the flight's time. Its colour is a tenth of the way from clear white to the
    // effect colour, and the subtraction takes one step off the alpha byte.
    light->Flash(ceLight::kTriangle, LerpColor(kClearWhite, colour, 0.1f) - 0x01000000u, time, 5.0f, 15.0f);
  }
}

// Asking clears the click. Update clears it as well, whatever the class, so a caller must ask
// before the next update.
bool ceCollectible::TakeClicked() {
  const bool was = clicked;
  clicked = false;
  return was;
}

void ceCollectible::ForgetBody(const cBody* body) {
  // Both pointers are plain references to bodies owned elsewhere. Update drops a target marked as
  // removed, but the reference is cleared only here.
  if (target == body) target = nullptr;
  if (reference == body) reference = nullptr;
}

ceLight* ceCollectible::WorldLight(const char* lightName) {
  cGameWorld* world = cGame::CurrentWorld();
  // The cast gives null when the name belongs to another kind of body, so callers need just one
  // check.
  return world ? dynamic_cast<ceLight*>(world->FindBody(lightName)) : nullptr;
}

// --- the update ---

void ceCollectible::AdvanceEmitters(float dt) {
  // The smoke is advanced before it gets the current place, and Fly moves the collectible only
  // afterwards, so the trail lags behind the orb.
  smoke.Apply(dt);
  smoke.SetPosition(GetPosition(), 2.0f, cpeSimplePointEmitter::kInBall);
  for (cpeSimplePointEmitter* e : {&fire, &beam, &debris, &spark}) e->Apply(dt);
}

void ceCollectible::Fly(float dt) {
  if (state < kStraight || state > kLowArc || maxFlyTime == 0.0f) return;
  flyTime += dt;
  Trail(dt);
  if (flyTime >= maxFlyTime) {
    // The flight is closed before Arrive runs, so a state or a new launch set there is not wiped
    // out. The end point is set exactly, whatever the last step overshot.
    state = kNoFlight;
    flyTime = maxFlyTime = 0.0f;
    SetPosition(endPosition);
    Arrive();
    return;
  }
  const float f = flyTime / maxFlyTime;
  const cVector3 way = endPosition - startPosition;
  const float d = way.Length();
  // A parabola that is 0 at both ends and 0.25 halfway. Over a distance of 40 the arc peaks at 40
  // * 2 * 0.25 = 20 and the low arc at 15.
  const float rise = 0.25f - (f - 0.5f) * (f - 0.5f);
  // Relies on the order of the paths: the first two move evenly, the later two by the square of
  // the time, so at half time they have covered a quarter of the way.
  cVector3 p = startPosition + way * (state <= kArc ? f : f * f);
  // The arcs bulge towards the viewer (up is -z).
  if (state == kArc) p.z -= d * 2.0f * rise;
  if (state == kLowArc) p.z -= d * 1.5f * rise;
  SetPosition(p);
}

void ceCollectible::Grow(float dt) {
  if (size == targetSize) return;
  // From 0 towards 7.5 with a step of 0.1 s the size grows by 1.5, then by 1.2. The faster rate
  // applies only to a hidden item on its way to zero.
  const float k = classId == kHiddenItem && targetSize == 0.0f ? kShrinkRate : kGrowRate;
  size += dt * (targetSize - size) * k;
  Resize(mainSprite, size, size);
  Resize(haloSprite, size, size);
}

void ceCollectible::PulseGlow() {
  // One pulse takes 2 s. Width follows the sine and height the cosine, so the glow wobbles instead
  // of just swelling.
  const float u = kPi * clock;
  const float s = std::sin(u), c = std::cos(u);
  if (classId == kHiddenItem) {
    // A hidden item's glow swings between 0.9 and 2.1 times its size, other classes' between 1 and
    // 3 times.
    Resize(glowSprite, 1.5f * size + 0.6f * size * s, 1.5f * size + 0.6f * size * c);
  } else {
    Resize(glowSprite, size * (s + 2.0f), size * (c + 2.0f));
  }
}

void ceCollectible::TakeClick() {
  if (!clicked) return;
  // Cleared before the class is checked, so a click on another class does not linger.
  clicked = false;
  if (classId != kHiddenItem) return;
  targetSize = 0.0f;
  cLevel* level = cGame::CurrentLevel();
  if (!level) return;
  // The item stays around while it shrinks; this keeps it from being picked and counted twice.
  SetClickable(false);
  cSoundManager::PlayEffect("sfx/event_hiddencollected", 1.0f, 0.0f, 2.0f);
  // Hidden items come in groups of four: a is the group, b the item in it.
  const int32_t a = subIndex / 4, b = subIndex % 4;
  // Sub-index 6 is item 2 of group 1 and sets "PowerUpFound12".
  const cString group = cString("PowerUpFound") + cString::FromInt(a);
  level->SetProperty(group + cString::FromInt(b), 1.0f, 0);
  // The item's own property was set just above, so the fourth find completes the group in the same
  // click. The group's sound then plays on top of the item's.
  bool groupComplete = true;
  for (int32_t i = 0; i < 4; ++i) {
    if (level->GetProperty(group + cString::FromInt(i), 0) == 0.0f) groupComplete = false;
  }
  if (groupComplete) cSoundManager::PlayEffect("sfx/gui_hiddencollected", 1.0f, 0.0f, 1.0f);
  level->ClearTutorialHint("HINT_ARROW_POWERUP");
  if (cProfile* profile = cGame::CurrentProfile()) profile->AddTrophyValue(kFoundTrophy, 1.0f);
}

void ceCollectible::Update(float stepDt, float frameDt) {
  // A removed collectible gets only the basic body update: no flight, effect or physics.
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  const float dt = stepDt;
  clock += dt;
  // Must come before the steps below, so that flight and effects never meet a target that is
  // already removed.
  if (target && target->IsRemoved()) target = nullptr;
  AdvanceEmitters(dt);
  Fly(dt);
  Grow(dt);
  RunEffect(dt);
  // Runs after Grow and the effect so that the glow follows this update's size.
  PulseGlow();
  Show(haloSprite, highlighted);
  TakeClick();
  cPhysicsEntity::Update(stepDt, frameDt);
  // Cleared after the halo has used it, so whoever highlights the collectible has to do so again
  // before each update.
  highlighted = false;
}

// --- the saved form ---

void ceCollectible::UpdateProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropState: property->SetValue(static_cast<float>(state), 0); break;
    case kPropClassID: property->SetValue(static_cast<float>(classId), 0); break;
    case kPropSubIndex: property->SetValue(static_cast<float>(subIndex), 0); break;
    case kPropFlyTime: property->SetValue(flyTime, 0); break;
    case kPropMaxFlyTime: property->SetValue(maxFlyTime, 0); break;
    case kPropSize: property->SetValue(size, 0); break;
    case kPropTargetSize: property->SetValue(targetSize, 0); break;
    case kPropEndPosition: property->SetVector3(endPosition.x, endPosition.y, endPosition.z); break;
    case kPropStartPosition: property->SetVector3(startPosition.x, startPosition.y, startPosition.z); break;
    case kPropClickable: property->SetValue(clickable ? 1.0f : 0.0f, 0); break;
    // Bodies are saved by name, since a pointer means nothing after loading; no target becomes an
    // empty text.
    case kPropTargetObjectID: property->SetText(target ? target->name : cString()); break;
    case kPropReferenceObjectID: property->SetText(reference ? reference->name : cString()); break;
    case kPropTexture: property->SetText(texture); break;
    default: cpSphere::UpdateProperty(property); break;
  }
}

void ceCollectible::CommitProperty(cProperty* property) {
  const float value = property->GetValue(0);
  // Before OnSpawn there are no sprites to set up: the values are only stored.
  const bool spawned = mainSprite != nullptr;
  switch (property->GetId()) {
    case kPropState: state = TruncToInt(value); break;
    case kPropClassID:
      classId = TruncToInt(value);
      // Goes through the full set-up so that the sprites match the class, which also resets colour
      // and sizes.
      if (spawned) SetClassID(classId);
      break;
    case kPropSubIndex:
      subIndex = TruncToInt(value);
      if (spawned) SetSubIndex(subIndex);
      break;
    // With the state, the times and both end points restored, Fly carries on in mid-flight: 0.6 s
    // of 1.2 s resumes at half time.
    case kPropFlyTime: flyTime = value; break;
    case kPropMaxFlyTime: maxFlyTime = value; break;
    case kPropSize: size = value; break;
    case kPropTargetSize: targetSize = value; break;
    case kPropEndPosition: endPosition = property->GetVector3(); break;
    case kPropStartPosition: startPosition = property->GetVector3(); break;
    case kPropClickable: SetClickable(value != 0.0f); break;
    case kPropTargetObjectID:
      // The name is looked up at once, so the body has to be in the world already. Without a world
      // the old pointer stays.
      if (cGame::CurrentWorld()) target = WorldChild(property->GetText());
      break;
    case kPropReferenceObjectID:
      if (cGame::CurrentWorld()) reference = WorldChild(property->GetText());
      break;
    case kPropTexture: SetTexture(property->GetText()); break;
    default: cpSphere::CommitProperty(property); break;
  }
}
