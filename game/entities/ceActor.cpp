/*
 * Runs a spell-casting figure: it loads the model by class, plays one action at a time and
 * surrounds it with glowing sprites, particles and sounds. OnSpawn creates the empty figure and
 * the effect rig; ApplyClass runs the class script, and CommitProperty loads model, animations and
 * materials. Each Update moves the glow, advances the action, picks an effect state, moves the
 * body and then feeds the emitters. The atomic flag ready is shared with the job thread: while it
 * is false, Update and SetAction leave the figure alone.
 */
#include "game/entities/ceActor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cCommand.h"
#include "core/cJobHandler.h"
#include "core/cProperty.h"
#include "core/cSoundManager.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceLight.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "platform/clock.h"
#include "scene/cAnimatedObject.h"
#include "scene/cSkin.h"
#include "scene/cSprite.h"

namespace {

constexpr ARGB kWhite = 0xFFFFFFFFu;
constexpr ARGB kDeathGrey = 0x000E0E0Eu;
constexpr ARGB kFrostTint = 0x808080FFu;
constexpr float kHeroinePan = -0.5f;
constexpr float kRivalPan = 0.5f;
constexpr float kActionBlend = 0.3f;
constexpr float kStandBlend = 0.4f;
// An action ends when less than this is left of its animation.
constexpr float kActionEndLeft = 0.4f;
// UpdateGlow squares the remaining time and caps it at 4, so the glitter stays at full strength
// for the first two seconds and fades over the last two.
constexpr float kFavouriteGlowTime = 4.0f;
// Shadow and glitter show while the actor's z is above this.
constexpr float kShadowHeight = -2.0f;
constexpr const char* kTransparent = "gui/main/maingui_transparent";
constexpr const char* kWingSound = "sfx/actor_wingeddemon_wings_idle";
constexpr const char* kWingBeat = "sfx/actor_wingeddemon_push";

// The animation properties in registration order: property id kPropAnimStand + i fills slot i
// (and the four token animations slot i + 4 too), its key times divided by the divisor.
struct AnimationProperty {
  const char* name;
  float divisor;
};
// Order and length have to match the ids from kPropAnimStand to kPropAnimTokenRightFar, because
// the constructor and LoadAnimations index this table without a check.
constexpr AnimationProperty kAnimations[] = {
    {"AnimStand", 1.5f},          {"AnimIdle", 1.5f},          {"AnimMeditate", 1.5f},
    {"AnimWin", 1.5f},            {"AnimDie", 1.5f},           {"AnimHurtWeak", 2.0f},
    {"AnimHurtHard", 2.0f},       {"AnimPowerUpWide", 1.0f},   {"AnimPowerUpFront", 1.0f},
    {"AnimPowerUpOver", 1.0f},    {"AnimTokenLeftClose", 2.0f}, {"AnimTokenLeftFar", 3.3f},
    {"AnimTokenRightClose", 2.0f}, {"AnimTokenRightFar", 3.3f},
};
constexpr const char* kChanceNames[] = {"ChanceRandom", "ChanceBad",    "ChanceMedium", "ChanceGood",
                                        "ChancePerfect", "ChanceTriple", "ChanceDouble"};

// The parts each of the materials 1 to 3 dresses; "clothes" depends on the class.
constexpr const char* kMaterial1Parts[] = {"eyelashes",     "hair_alpha",        "skirt",
                                           "skirt_alpha",   "hair",              "clothes_alpha",
                                           "wings_alpha",   "clothes_alpha_low", "clothes_alpha_mid",
                                           "clothes_alpha_top"};
constexpr const char* kMaterial2Parts[] = {"wand_a_metal", "eyes", "eye", "wand", "armor"};
constexpr const char* kMaterial3Parts[] = {"wand_a_crystal", "crystal"};

// One effect sprite of the rig.
struct SpriteLook {
  const char* material;
  const char* texture;
  float width, height;
  ARGB colour;
};
// By role, each for side 0 and 1.
constexpr SpriteLook kSpriteLooks[] = {
    {"SYSTEM/yblendednormal", "particles/blob_01", 5.0f, 5.0f, 0x60FF3010u},
    {"SYSTEM/zadditive", "particles/blob_01", 2.0f, 2.0f, 0x60FFC080u},
    {"SYSTEM/zadditive", "particles/glow_a", 8.0f, 5.0f, 0x60FFC080u},
    {"SYSTEM/yblendednormal", "particles/blob_01", 5.0f, 5.0f, 0x60FF3010u},
    {"SYSTEM/zadditive", "particles/glow_a", 8.0f, 5.0f, 0x60FFC080u},
};

// The nodes the wand and eye points hang on, side 0 and 1.
constexpr const char* kWandNodes[] = {"Effect_wand", "Effect_wand1"};
constexpr const char* kEyeNodes[] = {"Effect_leftEye", "Effect_rightEye"};

// A colour given without alpha, with one: the alpha is added to the 32-bit value.
ARGB Plus(ARGB colour, uint32_t alpha) { return colour + (alpha << 24); }
// from at 0, to at 1.
ARGB Blend(ARGB from, ARGB to, float factor) { return LerpColor(to, from, factor); }

cGame* Game() { return cGame::GetGame(); }
bool MenuOpen() {
  cGame* game = Game();
  return game && game->GetMenu() && game->GetMenu()->IsOpen();
}

void SetSquare(cSprite* sprite, float side) {
  // Callers pass a size on each update, so SetSize is left out when nothing has changed.
  if (sprite && (sprite->GetWidth() != side || sprite->GetHeight() != side)) sprite->SetSize(side, side);
}
void SetExtent(cSprite* sprite, float w, float h) {
  if (sprite && (sprite->GetWidth() != w || sprite->GetHeight() != h)) sprite->SetSize(w, h);
}
void SetColour(cSprite* sprite, ARGB colour) {
  if (sprite) sprite->SetColor(colour);
}

// The sprite joins the owner's models; the returned pointer is kept just for restyling. It may be
// null, which the Set helpers above accept.
cSprite* MakeSprite(cBody* owner, const char* material, const char* texture, float w, float h, ARGB colour,
                    bool billboard) {
  auto* sprite = new cSprite;
  if (!sprite) return nullptr;
  sprite->SetMaterialName(0, material);
  sprite->SetTextureName(texture, 0, 0);
  sprite->SetSize(w, h);
  sprite->SetColor(colour);
  sprite->SetBillboard(billboard);
  owner->AddModel(sprite);
  return sprite;
}

cString LowerHex(ARGB value) {
  // Eight digits and the terminator are the most a 32-bit value needs. Leading zeros are dropped,
  // so 0x0000FF00 becomes "ff00", which still reads back as the same number.
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return cString(text);
}

// The point moved by distance toward the camera (where there is one to move toward).
cVector3 TowardCamera(const cVector3& point, float distance) {
  cGameWorld* world = cGame::CurrentWorld();
  const cBody* camera = world ? world->GetCamera() : nullptr;
  if (!camera) return point;
  cVector3 toward = camera->GetWorldPosition() - point;
  toward.Normalize();
  return point + toward * distance;
}

}  // namespace

ceActor::ceActor() {
  SetType("ACTOR");
  random.Seed(platform::TickCount());
  RegisterProperty("ScaleFactor", kPropScaleFactor, 1.0f, kScaleFactorKey);
  RegisterStringProperty("Model", kPropModel, "", kModelKey);
  for (int32_t i = 0; i < kPropAnimTokenRightFar - kPropAnimStand + 1; ++i) {
    RegisterStringProperty(kAnimations[i].name, kPropAnimStand + i, "", 0);
  }
  RegisterStringProperty("Material0", kPropMaterial0, "", 0);
  RegisterStringProperty("Material1", kPropMaterial1, "", 0);
  RegisterStringProperty("Material2", kPropMaterial2, "", 0);
  RegisterStringProperty("Material3", kPropMaterial3, "", 0);
  RegisterProperty("Radius", kPropRadius, 1.0f, 0);
  RegisterProperty("MaxMana", kPropMaxMana, 0.0f, 0);
  RegisterProperty("OffsetY", kPropOffsetY, 0.0f, 0);
  RegisterProperty("OffsetZ", kPropOffsetZ, 0.0f, 0);
  RegisterProperty("HitOffsetY", kPropHitOffsetY, 0.0f, 0);
  RegisterProperty("HitOffsetZ", kPropHitOffsetZ, 0.0f, 0);
  RegisterProperty("StepMinSpeed", kPropStepMinSpeed, 0.0f, 0);
  RegisterProperty("StepMaxSpeed", kPropStepMaxSpeed, 0.0f, 0);
  RegisterProperty("AIDampFactor", kPropAIDampFactor, 0.0f, 0);
  for (int32_t i = 0; i < 7; ++i) RegisterProperty(kChanceNames[i], kPropChanceRandom + i, 0.0f, 0);
  RegisterStringProperty("NameText", kPropNameText, "", 0);
  RegisterStringProperty("WandColor", kPropWandColor, "", 0);
  RegisterStringProperty("WandColorBright", kPropWandColorBright, "", 0);
  RegisterProperty("FavToken", kPropFavToken, 0.0f, 0);
}

ceActor::~ceActor() {
  // A queued class change must never reach a deleted actor, nor may a running one outlive it.
  if (cJobHandler* jobs = cJobHandler::GetInstance()) jobs->WithdrawJobs(this);
}

cBody* ceActor::Spawn(const cString& newName) {
  auto* actor = new ceActor;
  if (actor) actor->SetName(newName);
  return actor;
}

void ceActor::ExecuteCommand(cCommand* command) {
  if (command && command->GetId() == kCmdSetClassName) {
    // Takes over the name without running a script, so the figure stays as it is already built.
    // Setting ready lets Update and SetAction work again.
    className = command->GetArgument(0)->GetText();
    SetHidden(false);
    ready.store(true);
    return;
  }
  cBody::ExecuteCommand(command);
}

void ceActor::DoJob(cJob* job) {
  // Passes false for deferred, so the job applies the class itself instead of queueing another
  // job.
  if (job && job->GetId() == kJobSetActorClass) SetActorClass(this, job->GetArgument(0)->GetText(), false);
}

// --- properties ---

void ceActor::UpdateProperty(cProperty* property) {
  const int32_t id = property->GetId();
  switch (id) {
    case kPropScaleFactor: property->SetValue(scaleFactor, 0); return;
    case kPropWandColor: property->SetText(LowerHex(wandColor)); return;
    case kPropWandColorBright: property->SetText(LowerHex(wandColorBright)); return;
    default: break;
  }
  // No member stands behind these ids, so the property simply keeps the value it was last given.
  if (id >= kPropAnimStand && id <= kPropHitOffsetZ) return;
  ceActive::UpdateProperty(property);
}

void ceActor::CommitProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id >= kPropAnimStand && id <= kPropAnimTokenRightFar) {
    // Before OnSpawn there is no figure to load into, so the text is not acted on here.
    if (spawned) LoadAnimations(id, property->GetText());
    return;
  }
  switch (id) {
    case kPropModel:
      if (spawned) LoadModel(property->GetText());
      return;
    case kPropMaterial0:
    case kPropMaterial1:
    case kPropMaterial2:
    case kPropMaterial3:
      if (spawned) SetMaterialProperty(id, property->GetText());
      return;
    // Just stored: LoadModel applies it, so it has to be set before "Model" to affect that load.
    case kPropScaleFactor: scaleFactor = property->GetValue(0); return;
    case kPropRadius:
      if (spawned) {
        SetRadius(property->GetValue(0));
        // Reads the radius that SetRadius has just stored; a radius of 4 gives a shadow 12 wide.
        SetSquare(shadow, 3.0f * radius);
      }
      return;
    // The wand colours apply whether or not the actor is in a world.
    case kPropWandColor: wandColor = static_cast<ARGB>(cArgument::ReadHex(property->GetText().CStr())); return;
    case kPropWandColorBright:
      wandColorBright = static_cast<ARGB>(cArgument::ReadHex(property->GetText().CStr()));
      return;
    case kPropFavToken:
      if (spawned) SetFavouriteToken(TruncToInt(property->GetValue(0)));
      return;
    default: break;
  }
  if (id >= kPropAnimStand && id <= kPropHitOffsetZ) return;  // kept for the level to read
  ceActive::CommitProperty(property);
}

void ceActor::LoadModel(const cString& modelName) {
  if (!animatedObject) return;
  // A second model replaces the first: a class change never stacks two figures.
  steamEmitter.SetSourceSkin(nullptr);
  burstEmitter.SetSourceSkin(nullptr);
  mistEmitter.SetSourceSkin(nullptr);
  // The emitters were detached above because clearing drops the skins they draw from.
  // AttachSkinSources then gives them the new first skin, or null when no model was named.
  animatedObject->Clear();
  if (!modelName.IsEmpty()) {
    animatedObject->LoadModel(scaleFactor, kWhite, modelName);
    // The model comes back from "Model": the figure itself is never saved.
    animatedObject->SetSaved(false);
  }
  AttachSkinSources();
}

void ceActor::AttachSkinSources() {
  cSkin* skin = animatedObject ? animatedObject->GetFirstSkin() : nullptr;
  steamEmitter.SetSourceSkin(skin);
  burstEmitter.SetSourceSkin(skin);
  mistEmitter.SetSourceSkin(skin);
}

void ceActor::LoadAnimations(int32_t id, const cString& animationName) {
  // An empty text or "0" loads nothing and leaves the slot as it was.
  if (!animatedObject || animationName.IsEmpty() || animationName == "0") return;
  // The id's distance from kPropAnimStand is the slot: "AnimTokenLeftClose" is entry 10 with
  // divisor 2.0, and its second copy goes into slot 14.
  const int32_t slot = id - kPropAnimStand;
  const float divisor = kAnimations[slot].divisor;
  // Only the standing animation loops.
  cAnimatedObject::LoadAnimation(animatedObject, slot, slot == kStand, divisor, animationName);
  // A repeated push blends to a fresh copy of the same animation.
  if (id >= kPropAnimTokenLeftClose) cAnimatedObject::LoadAnimation(animatedObject, slot + 4, false, divisor, animationName);
}

void ceActor::SetMaterialProperty(int32_t id, const cString& materialName) {
  if (!animatedObject) return;
  // Decides who dresses "clothes": Material2 for these two classes, neither material for
  // "wingeddemon", Material1 for the rest. It reads className, which therefore has to be set
  // before the class script runs.
  const bool ownClothes = className == "quillaven" || className == "witch";
  switch (id) {
    case kPropMaterial0: animatedObject->SetMaterialByName(materialName); break;
    case kPropMaterial1:
      for (const char* part : kMaterial1Parts) animatedObject->SetPartMaterial(part, materialName);
      if (!ownClothes && className != "wingeddemon") animatedObject->SetPartMaterial("clothes", materialName);
      break;
    case kPropMaterial2:
      for (const char* part : kMaterial2Parts) animatedObject->SetPartMaterial(part, materialName);
      if (ownClothes) animatedObject->SetPartMaterial("clothes", materialName);
      break;
    case kPropMaterial3:
      for (const char* part : kMaterial3Parts) animatedObject->SetPartMaterial(part, materialName);
      break;
    default: break;
  }
}

void ceActor::SetFavouriteToken(int32_t index) {
  if (!favouriteGlitter) return;
  cGame* game = Game();
  // An index outside the kind list counts as none.
  ceToken* kind = game ? game->GetTokenKind(index) : nullptr;
  if (!kind) {
    // A transparent texture is used instead of hiding the sprite, because UpdateGlow sets its
    // visibility again on each update.
    favouriteGlitter->SetTextureNameAll(kTransparent, 0);
    return;
  }
  favouriteGlitter->SetTextureNameAll(cString("tokens/") + kind->GetStringProperty("Image") + "_glitter", 0);
  favouriteGlitter->SetColor(Plus(kind->GetKindColor(), 0x40));
}

// --- class change ---

void ceActor::SetActorClass(ceActor* actor, const cString& newClass, bool deferred) {
  if (!actor) return;
  cJobHandler* jobs = cJobHandler::GetInstance();
  // Queues just when asked to, with a job handler present and from outside the job thread.
  // Otherwise the class is applied before this returns, and ApplyClass does its own hiding and
  // clearing of ready.
  if (deferred && jobs && !jobs->IsJobThread()) {
    // Hidden from here on, so that no frame draws the figure while the job thread rebuilds it.
    actor->ready.store(false);
    actor->SetHidden(true);
    jobs->AddJob(actor, kJobSetActorClass, cString("SetActorClass ") + newClass);
    return;
  }
  actor->ApplyClass(newClass);
}

void ceActor::ApplyClass(const cString& newClass) {
  ready.store(false);
  SetHidden(true);
  // Set before the script runs, because SetMaterialProperty chooses parts by class name while the
  // script's materials come in.
  className = newClass;
  idleTimer = 0.0f;
  // Also ends a win or a death, which SetAction would otherwise refuse to leave.
  action = kStand;
  actionRunning = 0;
  RunScript(cString("scripts/actors/") + newClass);
  // An actor that is not in a world stays hidden and not ready, so Update does nothing for it
  // until a class is applied, or its name is set by command, after OnSpawn.
  if (spawned) {
    if (shadow) {
      SetSquare(shadow, 3.0f * radius);
      shadow->SetVisible(true);
    }
    if (animatedObject) {
      // Read after the script, which may have just changed both offsets. This also takes back any
      // drift UpdateGlow gave a dying figure.
      animatedObject->SetPositionXYZ(0.0f, GetProperty("OffsetY"), GetProperty("OffsetZ"));
      animatedObject->Transform(localMatrix, false);
      animatedObject->PlayAnimation(kStand);
    }
    SetHidden(false);
    // Comes after the figure is placed and its animation started, so that Update on another thread
    // does not meet it half built.
    ready.store(true);
  }
  random.Seed(platform::TickCount());
}

// --- world ---

void ceActor::OnSpawn() {
  // From here on CommitProperty loads models, animations and materials; the figure they go into is
  // created next.
  spawned = 1;
  animatedObject = new cAnimatedObject;
  if (animatedObject) animatedObject->AttachToParent(this);
  BuildEffectRig();
  cPhysicsEntity::OnSpawn();
}

bool ceActor::ClassBeginsWith(const char* prefix) const {
  // Compares just the prefix's length, so "wingeddemon2" would match "wingeddemon". A shorter
  // class name fails at its terminator.
  return std::strncmp(className.CStr(), prefix, std::strlen(prefix)) == 0;
}

void ceActor::PlayClassSound(const char* suffix, float volume) const {
  // The file name is built from the class: "witch" with "_hurt" plays "sfx/actor_witch_hurt". The
  // two sides are panned to opposite halves.
  cSoundManager::PlayEffect(cString("sfx/actor_") + className + suffix, volume, IsHeroine() ? kHeroinePan : kRivalPan, 1.0f);
}

// --- actions ---

int32_t ceActor::SetAction(int32_t newAction) {
  // While its class loads on the job thread the figure is being rebuilt there: no action starts.
  if (!cGame::CurrentLevel() || !ready.load()) return action;
  // Win and death are final; a power-up gives way only to them.
  if (action == kWin || action == kDie) return action;
  // The returned value is the action in force afterwards, so a caller can tell from it whether the
  // request was taken.
  const bool toEnd = newAction == kWin || newAction == kDie;
  if (action >= kPowerUpWide && action <= kPowerUpOver && !toEnd) return action;
  // A repeat needs a different slot to blend to. Asking for push 10 while 10 is current gives its
  // copy 14, and asking for 10 again gives 10, so quick pushes alternate. A second weak hurt
  // becomes a hard one.
  if (newAction == action) {
    if (newAction == kHurtWeak) {
      newAction = kHurtHard;
    } else if (newAction >= kTokenLeftClose && newAction <= kTokenRightFar) {
      newAction += 4;
    }
    // Other repeats end here, without restarting the animation, its sound or the idle timer.
    if (newAction == action) return action;
  }
  actionRunning = 1;
  if (animatedObject) animatedObject->BlendToAnimation(newAction, kActionBlend);
  if (newAction >= kPowerUpWide && newAction <= kPowerUpOver) {
    favouriteGlowTimer = kFavouriteGlowTime;
    cGameWorld* world = cGame::CurrentWorld();
    if (animatedObject && world && world->GetInterface()) {
      // Power-ups play at double speed except during a cinematic.
      animatedObject->SetAnimationSpeed(newAction, world->GetInterface()->IsCinematic() ? 1.0f : 2.0f);
    }
  }
  if (newAction >= kTokenLeftClose && newAction < kSlotCount && animatedObject) {
    // Near pushes (even numbers) start further into their animation than far ones.
    animatedObject->SetAnimationTime(newAction, newAction % 2 == 0 ? 0.6f : 0.2f);
  }
  // Stored before StartActionEffects, which chooses its effects by this member.
  action = newAction;
  // 0 makes UpdateAction draw a new waiting time, so an action also puts off the next idle
  // movement.
  idleTimer = 0.0f;
  StartActionEffects();
  return action;
}

// Gives the action just stored its one-off sounds, lights and particles, and sets glowTarget, the
// level that UpdateGlow approaches over the following updates.
void ceActor::StartActionEffects() {
  const bool winged = ClassBeginsWith("wingeddemon");
  cLevel* level = cGame::CurrentLevel();
  switch (action) {
    case kIdle:
      glowTarget = 0.75f;
      if (winged && !MenuOpen()) cSoundManager::PlayEffect(kWingSound, 0.5f, 0.5f, 1.0f);
      break;
    case kMeditate: glowTarget = 1.2f; break;
    case kWin:
      glowTarget = 3.0f;
      // The colour is given with alpha 0, and subtracting one from the alpha byte wraps it to
      // 0xFF: 0x0080FFC0 becomes 0xFF80FFC0, fully opaque.
      FlashProjectileLight(2, wandColorBright - 0x01000000u, 14.0f, 3.0f, 100.0f);
      if (IsHeroine() && animatedObject) {
        burstEmitter.SetSourceSkin(animatedObject->GetFirstSkin());
        burstEmitter.SetStartColour(0xCFFFFFFFu);
        burstEmitter.Burst(350);
      }
      if (winged) cSoundManager::PlayEffect(kWingSound, 0.5f, 0.5f, 0.7f);
      PlayClassSound("_roar", 1.0f);
      break;
    case kDie: {
      glowTarget = 0.0f;
      float fadeTime = 6.0f;
      if (animatedObject) {
        // Sets where the fade starts. A figure that dies frozen keeps its frost tint and fades
        // from there instead of jumping to white.
        if (freezeGlow == 0.0f) animatedObject->SetSkinsColor(kWhite);
        if (level && level->IsFinalLevelWon()) {
          fadeTime = 12.0f;
          animatedObject->SetAnimationSpeed(kDie, 0.6f);
        }
        // kDeathGrey has alpha 0, so the figure dissolves as it darkens. The fade takes 6 seconds,
        // or 12 after the final win, when the animation is slowed too.
        animatedObject->FadeSkinsToColor(fadeTime, kDeathGrey);
        animatedObject->SetMaterialByName("SYSTEM/v_blendedlighted");
      }
      if (shadow) shadow->FadeToColor(kDeathGrey, 6.0f);
      PlayClassSound("_die", 1.0f);
      break;
    }
    case kHurtWeak:
    case kHurtHard: {
      glowTarget = action == kHurtWeak ? 0.9f : 0.6f;
      const bool frozen = level && (level->IsEnemyFrozen() || level->IsPlayerFrozen());
      // Hurt sounds are dropped while either side is frozen and for a second after a hard hurt.
      if (!frozen && hurtSoundHold <= 0.0f) {
        PlayClassSound(action == kHurtWeak ? "_hurt" : "_hurthard", 1.0f);
        if (winged) cSoundManager::PlayEffect(kWingBeat, 0.5f, 0.5f, 0.7f);
      }
      // Renewed even when the sound was held back, so hard hits less than a second apart keep
      // extending the silence.
      if (action == kHurtHard) hurtSoundHold = 1.0f;
      break;
    }
    case kPowerUpWide:
    case kPowerUpFront:
    case kPowerUpOver:
      glowTarget = 3.0f;
      PlayClassSound("_attack", 1.0f);
      if (winged) cSoundManager::PlayEffect(kWingSound, 0.5f, 0.5f, 0.7f);
      break;
    default:
      if (action >= kTokenLeftClose && action < kSlotCount) {
        const bool near = action % 2 == 0;
        glowTarget = near ? 1.3f : 1.4f;
        // The heroine's pushes vary between half and full volume, so that repeated ones do not
        // sound alike.
        const float volume = IsHeroine() ? 0.5f + 0.5f * random.NextFraction() : (winged ? 0.5f : 1.0f);
        PlayClassSound(near ? "_push2" : "_push", volume);
      }
      break;
  }
}

// --- update ---

void ceActor::Update(float stepDt, float frameDt) {
  if (!ready.load()) return;
  // Once removed, the actor gets just the basic body update: no steering, actions or effects.
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  favouriteGlowTimer = std::fmax(favouriteGlowTimer - stepDt, 0.0f);
  hurtSoundHold = std::fmax(hurtSoundHold - stepDt, 0.0f);
  effectClock += stepDt;
  if (faceTarget) {
    const cPhysicsEntity* target = dynamic_cast<const cPhysicsEntity*>(faceTarget);
    const cVector3 there = target ? target->GetPhysicsPosition() : faceTarget->GetPosition();
    cVector3 d = there - position;
    // Height is ignored, so the actor turns toward its target without tilting. With a faceTarget
    // set, a target direction given from outside lasts only until the next update.
    d.z = 0.0f;
    d.Normalize();
    targetDirection = d;
  }
  // Runs before UpdateAction, so a glow target set there is first followed on the next update.
  UpdateGlow(stepDt);
  UpdateAction(stepDt);

  bool steers = false;
  const EffectState state = DecideEffectState(steers);
  if (!cGame::CurrentLevel()) {
    // Without a level the actor neither steers nor moves; its animation goes on.
    ceActive::Update(0.0f, frameDt);
  } else if (steers || action == kDie) {
    // A dying actor gets its full step even while frozen, so that its death animation can reach
    // the end and remove it.
    ceActive::Update(stepDt, frameDt);
  } else {
    // Frozen: with both steps 0 the body does not steer and the animation stands still.
    // UpdateEffects below still gets the real steps, so the mist goes on.
    ceActive::Update(0.0f, 0.0f);
  }
  UpdateEffects(stepDt, frameDt, state);
}

void ceActor::UpdateAction(float stepDt) {
  // Without a figure the value is -1, which counts as finished, so a running action ends on the
  // next update.
  const float left = animatedObject ? animatedObject->GetAnimationTimeLeft() : -1.0f;
  if (actionRunning) {
    if (left < kActionEndLeft) {
      // Death marks the actor as removed once. A win leaves actionRunning set, which keeps the
      // figure from blending back to standing. Any other action just ends.
      if (action == kDie) {
        if (!removed) MarkRemoved();
      } else if (action != kWin) {
        actionRunning = 0;
      }
    }
  } else if (animatedObject) {
    if (animatedObject->GetAnimation() != kStand) animatedObject->BlendToAnimation(kStand, kStandBlend);
    // The action keeps its number until the blend to standing is over, so the same push asked for
    // during the blend still gets its second copy.
    if (!animatedObject->IsBlending() && action != kStand && action != kDie) {
      action = kStand;
      glowTarget = 0.85f;
    }
  }
  // A wing beat each time the playing animation comes within a second of its end.
  if (ClassBeginsWith("wingeddemon") && left < 1.0f && lastTimeLeft >= 1.0f && !MenuOpen()) {
    cSoundManager::PlayEffect(kWingBeat, 0.5f, 0.5f, 1.0f);
  }
  lastTimeLeft = left;
  // A timer of exactly 0 means that no wait has been drawn yet; the new one lies between 3 and 10
  // seconds.
  if (idleTimer == 0.0f) idleTimer = 3.0f + 7.0f * random.NextFraction();
  idleTimer -= stepDt;
  if (idleTimer <= 0.0f) {
    idleTimer = 0.0f;
    // The heroine meditates in about 35 of 100 cases; a rival always idles. SetAction may still
    // refuse, for example after a win.
    SetAction(IsHeroine() && random.NextFraction() < 0.35f ? kMeditate : kIdle);
  }
}

// The first match wins, so the order of the tests is their priority. For the heroine, enemy spell
// 13 comes before her own freeze and leaves her steering; for a rival, the freeze is tested first.
ceActor::EffectState ceActor::DecideEffectState(bool& steers) {
  steers = false;
  cLevel* level = cGame::CurrentLevel();
  if (!level) return kEffectNone;
  if (IsHeroine()) {
    steers = true;
    if (level->IsEnemySpellActive(13)) return kEffectFireSteam;
    if (level->IsEnemyFrozen() && level->IsPowerUpRunning()) return kEffectPowerUpMist;
    if (level->IsPlayerFrozen()) {
      steers = false;
      return kEffectFrozen;
    }
    // Also the normal state: with nothing to thaw, ThawBy leaves freezeGlow at 0.
    return kEffectThawing;
  }
  if (level->IsEnemyFrozen()) return kEffectFrozen;
  steers = true;
  // Spell 9 shows its burst just while the enemy's mana is below its maximum.
  if (level->IsEnemySpellActive(9) && GetProperty("MaxMana") > level->GetEnemyMana()) {
    return kEffectSpellBurst9;
  }
  if (level->IsEnemySpellActive(13)) return kEffectSpellBurst13;
  return kEffectThawing;
}

// --- the rig ---

void ceActor::BuildEffectRig() {
  shadow = MakeSprite(this, "SYSTEM/blended", "particles/blob_01", 20.0f, 20.0f, 0x80000000u, false);
  if (shadow) shadow->SetPosition(0.0f, 0.0f, -0.1f);
  favouriteGlitter = MakeSprite(this, "SYSTEM/xadditive", kTransparent, 15.0f, 15.0f, 0x80FFFFFFu, false);
  if (favouriteGlitter) favouriteGlitter->SetPosition(0.0f, 0.0f, -0.2f);
  for (int32_t side = 0; side < 2; ++side) {
    // Roles come in pairs, one sprite for each side. Role 4 on side 1 fills index 5 and takes its
    // look from entry 2.
    for (int32_t role = 0; role < kEffectSpriteCount; role += 2) {
      const SpriteLook& look = kSpriteLooks[role / 2];
      effectSprites[role + side] =
          MakeSprite(this, look.material, look.texture, look.width, look.height, look.colour, true);
    }
  }
  cGameWorld* world = cGame::CurrentWorld();
  cParticleSystem* glitter = world ? world->FindParticleSystem("ps_glitter") : nullptr;
  for (cpeSimplePointEmitter& wand : wandEmitters) {
    wand.AddSystem(glitter);
    wand.SetVelocity(cVector3(0.0f, 0.0f, -3.0f), 2.5f, cpeSimplePointEmitter::kInBall);
  }
  steamEmitter.AddSystem(world ? world->FindParticleSystem("ps_steam") : nullptr);
  steamEmitter.SetVelocity(cVector3(0.0f, 0.0f, -6.0f), 2.0f, cpeSimplePointEmitter::kInBall);
  burstEmitter.AddSystem(glitter);
  burstEmitter.SetVelocity(cVector3(0.0f, 0.0f, -4.0f), 8.0f, cpeSimplePointEmitter::kInBall);
  mistEmitter.AddSystem(world ? world->FindParticleSystem("ps_mist") : nullptr);
  mistEmitter.SetVelocity(cVector3(0.0f, 0.0f, -1.0f), 1.5f, cpeSimplePointEmitter::kInCircle);
}

void ceActor::UpdateGlow(float stepDt) {
  // The shadow and the glitter lie under the actor while it stands on the ground.
  const bool grounded = position.z > kShadowHeight;
  // Up is negative z here: at z = -3 the actor is off the ground, and shadow and glitter are
  // hidden.
  if (shadow) {
    shadow->SetPosition(0.0f, 0.0f, -0.1f);
    shadow->SetVisible(grounded);
  }
  if (favouriteGlitter) {
    favouriteGlitter->SetVisible(grounded);
    // g runs from 0 to 4, which takes the alpha from 96 to 4 * 0.25 * 159 + 96 = 255 and the
    // sprite's side from 15 to 19.
    const float g = std::fmin(favouriteGlowTimer * favouriteGlowTimer, 4.0f);
    cMatrix4::RotateZ(favouriteGlitter->GetLocalMatrix(), (g * kPi / 4.0f + kPi / 8.0f) * stepDt);
    const uint32_t alpha = static_cast<uint32_t>(TruncToInt(g * 0.25f * 159.0f + 96.0f));
    // Replaces just the alpha, so the token colour chosen in SetFavouriteToken stays.
    favouriteGlitter->SetColor((favouriteGlitter->GetColor() & 0x00FFFFFFu) | (alpha << 24));
    SetSquare(favouriteGlitter, g + 15.0f);
  }

  // A win or a power-up (target 3) and the fall to nothing climb slowly; the rest follow quickly.
  const float d = glowTarget - glow;
  if (glowTarget == 0.0f || glowTarget >= 2.0f) {
    glow += d * stepDt * 0.25f;
  } else {
    // Each step covers a share of the remaining distance, so the glow slows as it gets near. From
    // 0.75 toward 1.4, a step of 0.02 s adds 0.65 * 0.02 * 3.3, about 0.043.
    glow += d * stepDt * (d < 0.0f ? 1.5f : 3.3f);
  }
  const float c = effectClock;
  // Three sines of different pace make an irregular flicker. It is absent up to a glow of 0.75 and
  // at most 0.25 * 2.25 = 0.56 at a glow of 3. The member glow itself stays smooth.
  const float g = glow + 0.25f * std::sin(kPi * c) * std::sin(3.0f * kPi * c) * std::sin(1.7f * kPi * c) *
                             std::fmax(glow - 0.75f, 0.0f);
  shownGlow = g;

  const bool dying = action == kDie;
  for (int32_t side = 0; side < 2; ++side) {
    ARGB core, hot, halo, eye;
    // At g = 1 both branches give hot and halo the bright wand colour with alpha 0x30, so those
    // two do not jump when the glow crosses it.
    if (g >= 1.0f) {
      core = Blend(Plus(wandColor, 0x20), Plus(wandColorBright, 0x60), g - 1.0f);
      hot = Blend(Plus(wandColorBright, 0x30), 0xA0FFFFFFu, g - 1.0f);
      halo = Blend(Plus(wandColorBright, 0x30), 0x90FFFFFFu, g - 1.0f);
      eye = Plus(wandColor, 0x50);
    } else {
      if (!dying) {
        core = Blend(0x20000000u, Plus(wandColor, 0x30), g);
      } else if (g < 0.5f) {
        // A dying wand first darkens and then vanishes. At g = 0.5 this formula and the one below
        // both give 0xC0000000, and at 0.25 the colour is fully transparent.
        core = Blend(0x00000000u, 0xC0000000u, (g - 0.25f) * 4.0f);
      } else {
        core = Blend(0xC0000000u, Plus(wandColor, 0x30), g - 0.5f);
      }
      hot = Blend(0x30000000u, Plus(wandColorBright, 0x30), g);
      halo = hot;
      eye = dying ? Blend(0x00000000u, wandColor - 0x01000000u, g) : Plus(wandColor, 0x50);
    }
    SetColour(effectSprites[kWandCore + side], core);
    SetColour(effectSprites[kHotSpot + side], hot);
    SetColour(effectSprites[kHalo + side], halo);
    SetColour(effectSprites[kEyeGlow + side], eye);
    SetColour(effectSprites[kEyeHalo + side], Plus(wandColor, 0x40));
    // The dying core keeps its side of 6 below g = 1, so the dark spot fades by alpha while the
    // sprites scaled by g shrink.
    SetSquare(effectSprites[kWandCore + side], dying && g < 1.0f ? 6.0f : 6.0f * g);
    SetSquare(effectSprites[kHotSpot + side], 2.0f * g);
    SetExtent(effectSprites[kHalo + side], 7.0f * g, 4.0f * g);
    SetSquare(effectSprites[kEyeGlow + side], 3.0f);
    SetExtent(effectSprites[kEyeHalo + side], 3.0f * g, 2.0f * g);
  }

  if (!dying) {
    // Clears any earlier steam. ShowEffectState runs later in the same update and raises the rate
    // again for kEffectFireSteam, so this order has to stay.
    steamEmitter.SetRate(0.0f);
    return;
  }
  cLevel* level = cGame::CurrentLevel();
  if (level && level->IsFinalLevelWon()) {
    // The last rival drifts away instead of steaming.
    if (animatedObject) {
      animatedObject->SetPosition(animatedObject->GetPosition() + cVector3(0.0f, 2.2f, -0.4f) * stepDt);
    }
    steamEmitter.SetRate(0.0f);
    return;
  }
  // No negative rates: the steam stops once the glow has sunk below 0.2.
  steamEmitter.SetRate(std::fmax(std::fmin((g - 0.2f) * 300.0f, 250.0f), 0.0f));
  const float r1 = random.NextFraction();
  const float r2 = random.NextFraction();
  // One random number varies the brightness, the other the alpha. At g = 1 the brightness shift
  // lies between -256 and 128, at g = 0.5 between -256 and -64, so the steam darkens as the glow
  // sinks.
  const ARGB tinted = AddBrightness(wandColorBright - 0x01000000u, TruncToInt(r1 * g * 384.0f - 256.0f));
  steamEmitter.SetStartColour(ScaleAlpha(tinted, TruncToInt(r2 * std::fmin((g + 0.1f) * 192.0f, 56.0f))));
}

void ceActor::TintSkins(float share) {
  if (animatedObject) animatedObject->SetSkinsColor(Blend(kWhite, kFrostTint, share));
}

void ceActor::ThawBy(float stepDt) {
  // A tint set here would disturb the fade that death has started on the skins.
  if (action == kDie) return;
  freezeGlow -= stepDt;
  if (freezeGlow >= 0.0f) {
    TintSkins(freezeGlow);
  } else {
    // Set to exactly 0, because the start of a freeze and the start of a death are both decided by
    // comparing with 0.
    freezeGlow = 0.0f;
  }
}

void ceActor::ShowEffectState(float stepDt, EffectState state) {
  // Picks one of two colours anew on each update, so particles of both colours mix. firstShare is
  // the chance of the first.
  auto either = [this](ARGB a, ARGB b, float firstShare) { return random.NextFraction() < firstShare ? a : b; };
  bool mist = false;
  bool bursts = false;
  switch (state) {
    case kEffectFireSteam:
      steamEmitter.SetRate(250.0f);
      steamEmitter.SetStartColour(either(0x30FF8080u, 0x40C00000u, 0.5f));
      ThawBy(stepDt);
      break;
    case kEffectPowerUpMist:
      mist = true;
      mistEmitter.SetRate(10.0f);
      mistEmitter.SetStartColour(either(0x50B0C0FFu, 0x50FFFFFFu, 0.5f));
      ThawBy(stepDt);
      break;
    case kEffectFrozen:
      // freezeGlow is 0 just until the first step that adds time, so the light flashes at the
      // start of a freeze and not throughout it.
      if (freezeGlow == 0.0f) {
        PlaceProjectileLight(GetWorldPosition());
        FlashProjectileLight(2, 0xFF8080FFu, 3.0f, 4.0f, 20.0f);
      }
      // Reaches the full tint after one second; ThawBy takes it back at the same pace.
      freezeGlow = std::fmin(freezeGlow + stepDt, 1.0f);
      mist = true;
      mistEmitter.SetRate(10.0f);
      mistEmitter.SetStartColour(either(0x30FFFFFFu, 0x507070FFu, 0.5f));
      // A dying actor keeps its death colours.
      if (action != kDie) TintSkins(freezeGlow);
      break;
    case kEffectThawing: ThawBy(stepDt); break;
    case kEffectSpellBurst9:
    case kEffectSpellBurst13: {
      ThawBy(stepDt);
      const bool green = state == kEffectSpellBurst9;
      bursts = mist = true;
      burstEmitter.SetRate(450.0f);
      burstEmitter.SetStartColour(green ? either(0xCF00FF00u, 0xCF80FFC0u, 0.7f) : either(0xCFC00000u, 0xCFFF4020u, 0.5f));
      mistEmitter.SetRate(15.0f);
      mistEmitter.SetStartColour(green ? either(0x30FFFFFFu, 0x5070FF70u, 0.5f) : either(0x30FF7070u, 0x50FF0000u, 0.5f));
      break;
    }
    case kEffectNone: break;
  }
  // Emitters keep their last rate, so a state that does not use mist or bursts has to stop them.
  // Steam is not reset here because UpdateGlow has already set it for this update.
  if (!mist) mistEmitter.SetRate(0.0f);
  if (!bursts) burstEmitter.SetRate(0.0f);
}

void ceActor::PlaceRigPoints() {
  cMatrix4 parentMatrix;
  if (auto* parent = dynamic_cast<cBody*>(GetParent())) parentMatrix = parent->GetWorldMatrix();
  // The body has just moved, so its world matrix is renewed before node positions are read and the
  // inverse is built from it.
  Transform(parentMatrix, false);
  cMatrix4 toActor;
  // The sprites are models of the actor, so points found in world space have to be brought back
  // into its own space.
  cMatrix4::InvertRigid(worldMatrix, toActor);
  const bool winning = action == kWin;
  // How far the wand sprites are pulled from their node toward the camera.
  const float wandDistance = IsHeroine() ? 0.75f
                             : ClassBeginsWith("wingeddemon") || ClassBeginsWith("darkmage") ? 1.75f
                                                                                              : 1.1f;
  auto place = [&](int32_t sprite, const cVector3& local, bool shown) {
    cSprite* s = effectSprites[sprite];
    if (!s) return;
    if (shown) s->SetPosition(local.x, local.y, local.z);
    s->SetVisible(shown);
  };
  for (int32_t side = 0; side < 2; ++side) {
    // A figure may lack one of the nodes. That side's sprites are then hidden and its emitter
    // stops.
    auto* node = animatedObject ? dynamic_cast<cBody*>(animatedObject->FindDescendant(kWandNodes[side])) : nullptr;
    cVector3 local;
    if (node) {
      const cVector3 point = TowardCamera(node->GetWorldPosition(), wandDistance);
      wandPositions[side] = point;
      local = toActor.TransformPoint(point);
      cpeSimplePointEmitter& wand = wandEmitters[side];
      wand.SetPosition(point, 0.3f, cpeSimplePointEmitter::kInBall);
      wand.SetStartColour(Plus(wandColorBright, 0xC0));
      // Nothing is emitted up to a glow of 0.8. At 0.85 the rate is 0.05 * 125 = 6.25; a winner at
      // 3 would reach 440 and is held at 250.
      wand.SetRate(std::fmin(winning ? 250.0f : 200.0f, std::fmax(glow - 0.8f, 0.0f) * (winning ? 200.0f : 125.0f)));
      if (winning) PlaceProjectileLight(point);
    } else {
      wandEmitters[side].SetRate(0.0f);
    }
    for (int32_t role : {kWandCore, kHotSpot, kHalo}) place(role + side, local, node != nullptr);
  }
  for (int32_t side = 0; side < 2; ++side) {
    auto* node = animatedObject ? dynamic_cast<cBody*>(animatedObject->FindDescendant(kEyeNodes[side])) : nullptr;
    cVector3 local;
    if (node) {
      const cVector3 point = TowardCamera(node->GetWorldPosition(), 0.1f);
      local = toActor.TransformPoint(point);
      // The points share one light and move it in turn, so it ends at the last node found, the
      // right eye if the figure has one.
      if (winning) PlaceProjectileLight(point);
    }
    for (int32_t role : {kEyeGlow, kEyeHalo}) place(role + side, local, node != nullptr);
  }
}

void ceActor::UpdateEffects(float stepDt, float frameDt, EffectState state) {
  effectState = state;
  ShowEffectState(stepDt, state);
  // A frame time of 0 skips the node search, and the sprites and wand emitters keep their last
  // places.
  if (frameDt != 0.0f) PlaceRigPoints();
  // Steam, bursts and mist rise from the first skin's vertices; a figure without any gives them
  // the actor's place instead.
  cSkin* skin = animatedObject ? animatedObject->GetFirstSkin() : nullptr;
  const cVector3 origin = skin && skin->GetVertexCount() > 0 ? cVector3() : GetWorldPosition();
  steamEmitter.SetPosition(origin, 0.3f, cpeSimplePointEmitter::kInBall);
  burstEmitter.SetPosition(origin, 0.5f, cpeSimplePointEmitter::kInBall);
  mistEmitter.SetPosition(origin, 1.0f, cpeSimplePointEmitter::kInCircle);
  // Comes last, because Apply works with the rates, colours and positions set above.
  for (cpeSimplePointEmitter& wand : wandEmitters) wand.Apply(stepDt);
  steamEmitter.Apply(stepDt);
  burstEmitter.Apply(stepDt);
  mistEmitter.Apply(stepDt);
}

// --- the world's projectile light ---

void ceActor::PlaceProjectileLight(const cVector3& where) {
  cGameWorld* world = cGame::CurrentWorld();
  // There is one such light for the whole world, so the latest caller decides where it stands.
  // Without a world or the light nothing happens.
  if (cBody* light = world ? world->FindBody("ProjectileLight") : nullptr) light->SetPosition(where);
}

void ceActor::FlashProjectileLight(int32_t envelope, ARGB colour, float time, float intensity, float range) {
  cGameWorld* world = cGame::CurrentWorld();
  // The cast gives null for a missing world, a missing body or a body that is not a light, so one
  // test covers these cases.
  auto* light = dynamic_cast<ceLight*>(world ? world->FindBody("ProjectileLight") : nullptr);
  if (light) light->Flash(envelope, colour, time, intensity, range);
}
