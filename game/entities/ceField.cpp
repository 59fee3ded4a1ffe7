/*
 * Keeps one square of the board: a slab, a stack of breakable layers above it, a flat marker, a
 * warning sign and a crystal emitter. LoadModel and SetLayerCount set up the look, and Update then
 * moves everything by a height read back from the slab, so the slab's position is itself the state
 * of the movement. BreakLayer only lowers the count; the next height update hides the broken layer
 * and raises the rest of the stack. The tokens are linked from both sides, which is why the
 * destructor has to undo their links.
 */
#include "game/entities/ceField.h"

#include <cmath>

#include "core/cSoundManager.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "platform/clock.h"
#include "render/cLayer.h"
#include "render/cRenderer.h"
#include "scene/cAnimatedObject.h"
#include "scene/cSprite.h"

namespace {

// Null while there is no game; the callers test for that and then do without particles or the
// flying icon.
cGameWorld* World() {
  cGame* game = cGame::GetGame();
  return game ? game->GetWorld() : nullptr;
}

// Distance between layers along z. Towards the viewer is negative z, so each higher layer lies at
// a smaller z.
constexpr float kLayerStep = 1.5f;
constexpr float kBelowBoard = 15.0f;
constexpr float kDropHeight = -50.0f;
constexpr ARGB kLayerRest = 0xD880C0FEu;

// The first colour applies at once and replaces whatever was shown; the fade to the second takes
// 0.5.
void Grey(cAnimatedObject* object, ARGB from, ARGB to) {
  object->SetSkinsColor(from);
  object->FadeSkinsToColor(0.5f, to);
}

// A quarter turn a x pi / 2 about the board's vertical that also stands the model up.
void Turn(cAnimatedObject* object, float a) {
  cMatrix4& m = object->GetLocalMatrix();
  const float c = std::cos(a), s = std::sin(a);
  m.SetRow(0, cVector3(c, s, 0.0f));
  m.SetRow(1, cVector3(0.0f, 0.0f, -1.0f));
  m.SetRow(2, cVector3(-s, c, 0.0f));
}

// Small windows draw the layers with plain lighting.
bool SmallScreen() {
  // A width of 0 or less does not count as small, so an unset width gets the full material.
  const int32_t width = GetDisplaySettings().configuredWidth;
  return width >= 1 && width <= 960;
}

}  // namespace

ceField::ceField() {
  SetType("FIELD");
  random.Seed(platform::TickCount());

  cellModel = new cAnimatedObject;
  if (cellModel) {
    cellModel->AttachTo(this, "Cell");
    cellModel->SetPositionXYZ(0.0f, 0.0f, kBelowBoard);
    Grey(cellModel, 0xFF808080u, 0xFF888888u);
  }
  for (int32_t i = 0; i < kMaxLayers; ++i) {
    layers[i] = new cAnimatedObject;
    if (!layers[i]) continue;
    layers[i]->AttachTo(this, cString("Layer") + cString::FromInt(i));
    // Layer 0 starts at 13.5, layer 1 at 12 and so on, the same spacing PlaceAt uses. The alpha of
    // 0 below keeps them unseen until they are faded in.
    layers[i]->SetPositionXYZ(0.0f, 0.0f, kBelowBoard - kLayerStep - kLayerStep * static_cast<float>(i));
    Grey(layers[i], 0x00808080u, 0x00888888u);
  }

  marker = new cSprite;
  if (marker) {
    // Flat on the board: it does not turn to the viewer.
    marker->SetBillboard(false);
    marker->SetMaterialName(0, "SYSTEM/mblended");
    marker->SetTextureName("tokens/scroll_brick", 0, 0);
    marker->SetSize(5.0f, 5.0f);
    marker->SetColor(0x00FFFFFFu);
    marker->SetPosition(0.0f, 0.0f, 15.0f);
    AddModel(marker);
  }
  warningSign = new cSprite;
  if (warningSign) {
    warningSign->SetMaterialName(0, "SYSTEM/zblended");
    warningSign->SetTextureName("gui/gizmos/excl_sign", 0, 0);
    warningSign->SetSize(10.0f, 10.0f);
    warningSign->SetColor(0xCFFF8040u);
    warningSign->SetPosition(0.0f, 0.0f, -6.0f);
    // Upside down in v.
    warningSign->SetTextureRect(0.0f, 1.0f, 1.0f, 0.0f);
    warningSign->SetVisible(false);
    AddModel(warningSign);
  }
  if (cGameWorld* world = World()) crystalEmitter.AddSystem(world->FindParticleSystem("ps_crystal"));
  crystalEmitter.SetFrameRange(0, 3);
  collides = 0;
}

// One token may sit in more than one of the three slots, or may already have moved on to another
// field. Only links that still point to this field are cut, so a token's newer field is left as it
// is.
ceField::~ceField() {
  for (ceToken* t : {token, incoming, pending}) {
    if (!t) continue;
    if (t->GetField() == this) t->SetField(nullptr);
    if (t->GetTargetField() == this) t->ForgetTargetField();
  }
  crystalEmitter.ClearSystems();
}

void ceField::ExecuteCommand(cCommand* command) { cBody::ExecuteCommand(command); }

cBody* ceField::Spawn(const cString& newName) {
  auto* field = new ceField;
  if (field) field->SetName(newName);
  return field;
}

void ceField::LoadModel(const cString& modelName, float scale) {
  // Two random bits choose one of four quarter turns, so neighbouring slabs do not look alike.
  const float a = static_cast<float>((random.Step() >> 1) & 3) * kPi / 2.0f;
  const bool drops = modelName == "props/field_03";
  if (cellModel) {
    // An object holding a model is cleared before it takes another.
    cellModel->Clear();
    cellModel->LoadModel(scale, 0xFFFFFFFFu, modelName);
    cellModel->SetSaved(false);
    Grey(cellModel, 0xFF808080u, 0xFF888888u);
    Turn(cellModel, a);
  }
  for (int32_t i = 0; i < kMaxLayers; ++i) {
    cAnimatedObject* layer = layers[i];
    if (!layer) continue;
    layer->Clear();
    layer->LoadModel(scale, 0xFFFFFFFFu, "props/break_brick_00");
    layer->SetSaved(false);
    Grey(layer, 0x00808080u, 0x00888888u);
    layer->SetMaterialByName(SmallScreen() ? "SYSTEM/lighted" : "SYSTEM/n_crystal_01");
    Turn(layer, static_cast<float>((random.Step() >> 1) & 15) * kPi / 2.0f);
    // Uses the count known so far; a later SetLayerCount sets the visibility again, so the two
    // calls may come in either order.
    layer->SetHidden(i >= layerCount);
  }
  if (marker) {
    marker->SetSize(5.0f * scale, 5.0f * scale);
    cMatrix4& m = marker->GetLocalMatrix();
    // An eighth of a turn about z, 0.7071 being the sine and cosine of 45 degrees.
    m.SetRow(0, cVector3(0.7071f, -0.7071f, 0.0f));
    m.SetRow(1, cVector3(0.7071f, 0.7071f, 0.0f));
    m.SetRow(2, cVector3(0.0f, 0.0f, 1.0f));
    marker->SetVisible(layerCount != 0);
  }
  dropsIn = drops;
  if (!drops) return;
  // This field comes down from above the board instead of rising from below it.
  riseTimer = 300.0f;
  // Starts above the board with alpha 0. The blended material is needed for the fade-in to show,
  // as the slab goes from transparent to solid.
  if (cellModel) {
    cellModel->SetPositionXYZ(0.0f, 0.0f, kDropHeight);
    Grey(cellModel, 0x00808080u, 0x00888888u);
    cellModel->SetMaterialByName("SYSTEM/ablendedlighted");
  }
  for (int32_t i = 0; i < kMaxLayers; ++i) {
    if (!layers[i]) continue;
    layers[i]->SetPositionXYZ(0.0f, 0.0f, kDropHeight - kLayerStep - kLayerStep * static_cast<float>(i));
    Grey(layers[i], 0x00808080u, 0x00888888u);
  }
  if (marker) marker->SetPosition(0.0f, 0.0f, kDropHeight);
}

// Clamps to the range of the layer array, which the loops over layerCount rely on. Nothing moves
// here: UpdateHeight takes the stack to the height that fits the new count.
void ceField::SetLayerCount(int32_t n) {
  if (n < 0) n = 0;
  if (n > kMaxLayers) n = kMaxLayers;
  layerCount = n;
  for (int32_t i = 0; i < kMaxLayers; ++i) {
    if (layers[i]) layers[i]->SetHidden(n <= i);
  }
  if (marker) marker->SetVisible(n != 0);
}

// Jumps to the given colours and fades back to the resting ones in 0.3. Only layers still in the
// stack are touched.
void ceField::Flash(ARGB slab, ARGB layer) {
  if (cellModel) {
    cellModel->SetSkinsColor(slab);
    cellModel->FadeSkinsToColor(0.3f, 0xFFFEFEFEu);
  }
  for (int32_t i = 0; i < layerCount; ++i) {
    if (!layers[i]) continue;
    layers[i]->SetSkinsColor(layer);
    layers[i]->FadeSkinsToColor(0.3f, kLayerRest);
  }
}

void ceField::FlashDim() { Flash(0xFF606060u, 0xD8808080u); }

void ceField::FlashRed() { Flash(0xFFFF6050u, 0xD8FF6050u); }

void ceField::FadeLayers(float time, ARGB colour) {
  for (cAnimatedObject* layer : layers) {
    if (layer) layer->FadeSkinsToColor(time, colour);
  }
}

// Moves slab, marker and stack as one. With z = 4.5 the first three layers lie at 3, 1.5 and 0.
void ceField::PlaceAt(float z) {
  if (cellModel) cellModel->SetPositionXYZ(0.0f, 0.0f, z);
  for (int32_t i = 0; i < kMaxLayers; ++i) {
    if (layers[i]) layers[i]->SetPositionXYZ(0.0f, 0.0f, z - kLayerStep - kLayerStep * static_cast<float>(i));
  }
  if (marker) marker->SetPosition(0.0f, 0.0f, z);
}

// z grows away from the viewer: a field rises from 15 to the top of its layer stack (1.5 a layer,
// the top layer at 0); one that drops in comes from -50.
void ceField::UpdateHeight(float dt) {
  // The height is not stored anywhere else, so without a slab it is taken as 0 on each update.
  float z = cellModel ? cellModel->GetPosition().z : 0.0f;
  const float rest = kLayerStep * static_cast<float>(layerCount);
  if (lowered) {
    // While lowered, the timer first holds the field where it is; when it runs out, the fades and
    // the sound start once, and the descent begins with the next update.
    if (riseTimer > 0.0f) {
      riseTimer -= dt;
      if (riseTimer <= 0.0f) {
        riseTimer = 0.0f;
        if (cellModel) cellModel->FadeSkinsToColor(1.5f, dropsIn ? 0x00808080u : 0xFF808080u);
        if (marker) marker->FadeToColor(0x00FFFFFFu, 1.5f);
        FadeLayers(1.5f, 0x80808080u);
        if (!dropsIn) cSoundManager::PlayEffect("sfx/field_up", 0.25f, 0.0f, 1.05f);
      }
      return;
    }
    // A field that dropped in leaves upwards, covering a share dt of the remaining way to -80 on
    // each update. The others sink at 12 per unit of time and stop at 15: from 4.5 that takes
    // 0.875.
    z = dropsIn ? z + dt * (-80.0f - z) : std::fmin(z + 12.0f * dt, kBelowBoard);
    PlaceAt(z);
    return;
  }
  // Still waiting to appear: the layers are held at their faint starting colour on each update,
  // which overrides any fade begun meanwhile. The lasting fade-in starts when the timer runs out.
  if (riseTimer > 0.0f) {
    for (int32_t i = 0; i < kMaxLayers; ++i) {
      if (!layers[i]) continue;
      layers[i]->SetPositionXYZ(0.0f, 0.0f, z - kLayerStep - kLayerStep * static_cast<float>(i));
      layers[i]->SetSkinsColor(dropsIn ? 0x00808080u : 0x80808080u);
      layers[i]->SetActive(true);
    }
    riseTimer -= dt;
    if (riseTimer <= 0.0f) {
      riseTimer = 0.0f;
      if (cellModel) cellModel->FadeSkinsToColor(1.5f, 0xFFFEFEFEu);
      if (marker) marker->FadeToColor(0xFFFFFFFFu, 1.5f);
      FadeLayers(dropsIn ? 4.5f : 1.5f, kLayerRest);
      if (!dropsIn) cSoundManager::PlayEffect("sfx/field_up", 0.25f, 0.0f, 1.05f);
    }
    return;
  }
  if (dropsIn) {
    // Closes the gap by a share of what is left, so it slows down as it nears its resting height.
    z += 3.0f * dt * (rest - z);
  } else {
    // Holds on each update once the field has arrived, so a change of darkLayers or blink shows
    // within 0.2; darkLayers wins over blink. After a layer breaks, rest drops by 1.5 and the
    // field rises again for 0.125.
    if (rest >= z) FadeLayers(0.2f, darkLayers ? 0xD8404040u : (blink ? 0xFFC0E0FFu : kLayerRest));
    z = std::fmax(z - 12.0f * dt, rest);
  }
  PlaceAt(z);
  // Hides layers that BreakLayer has taken off the count. Those already hidden are skipped, so the
  // marker's fade starts only once, when layer 0 goes.
  for (int32_t i = layerCount; i < kMaxLayers; ++i) {
    if (!layers[i] || layers[i]->IsHidden()) continue;
    layers[i]->SetHidden(true);
    if (i == 0 && marker) marker->FadeToColor(0x00FFFFFFu, 1.0f);
  }
}

// The slot is emptied before the token is told to vanish, so anything that looks at pending during
// that call finds none.
void ceField::VanishPending() {
  ceToken* t = pending;
  pending = nullptr;
  if (t) t->Vanish();
}

bool ceField::IsTokenChained() const { return token && token->IsChained(); }

// Only starts the countdown; Update shows the sign and fades it. A second warning during the first
// starts it over.
void ceField::WarnChain() {
  warningTime = 1.0f;
  cSoundManager::PlayEffect("sfx/field_chainwarning", 0.5f, 0.0f, 2.0f);
}

void ceField::Burst(int32_t count) {
  crystalEmitter.SetPosition(GetPosition(), 0.0f, cpeSimplePointEmitter::kInBall);
  crystalEmitter.SetVelocity(cVector3(0.0f, 0.0f, -10.0f), 15.0f, cpeSimplePointEmitter::kInBall);
  // Both greys have alpha 0, so adding 0xC0000000 sets the alpha without overflow.
  crystalEmitter.SetStartColour(LerpColor(0x00FFFFFFu, 0x00808080u, random.NextFraction()) + 0xC0000000u);
  crystalEmitter.Burst(count);
}

// The field's point on the interface, seen through the world layer's view; a point at or behind
// the eye has none.
void ceField::LaunchCrystalIcon() {
  cGameWorld* world = World();
  cGameInterface* gameInterface = world ? world->GetInterface() : nullptr;
  cLayer* layer = world ? world->GetLayer() : nullptr;
  if (!gameInterface || !layer) return;
  const cVector3 eye = layer->GetView().TransformPoint(GetPosition());
  if (!(eye.z > 0.0f)) return;
  const cRenderer* renderer = GetRenderer();
  const int32_t width = renderer ? renderer->GetVirtualWidth() : 0;
  // Focal length in interface units for a 45 degree view, 600 being half the height. A point on
  // the upper edge has y / z = tan(22.5 degrees), and so lands at 600 - 600 = 0.
  const float focal = 600.0f / std::tan(kPi / 8.0f);
  gameInterface->LaunchCrystalIcon(static_cast<float>(width / 2) + focal * (eye.x / eye.z),
                                   600.0f - focal * (eye.y / eye.z));
}

// Returns the layers left. A result of 0 means either that the last layer has just broken or that
// there was none, so a caller who must tell them apart has to check the count first. Only the last
// layer sends the crystal icon to the interface.
int32_t ceField::BreakLayer() {
  if (layerCount == 0) return 0;
  if (layerCount == 1) {
    Burst(30);
    cSoundManager::PlayEffect("sfx/field_crystal", 0.33f, 0.0f, 1.0f);
    LaunchCrystalIcon();
  } else {
    Burst(20);
    cSoundManager::PlayEffect("sfx/field_crystal", 0.3f, 0.0f, 1.3f);
  }
  --layerCount;
  return layerCount;
}

void ceField::Update(float stepDt, float frameDt) {
  // A removed field skips its own timers, emitter and movement and runs only the base update.
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  const float dt = stepDt;
  // Tested before the countdown, so the sign is hidden on the update after the time runs out; by
  // then its alpha has already reached 0.
  if (warningSign) warningSign->SetVisible(warningTime > 0.0f);
  crystalEmitter.Apply(dt);
  if (warningTime != 0.0f) {
    warningTime -= dt;
    if (warningTime < 0.0f) warningTime = 0.0f;
    // From translucent white to transparent red.
    const uint32_t o = static_cast<uint32_t>(TruncToInt(warningTime * 255.0f));
    // Half way through, o is 127, which gives alpha 63 and a light red of 255, 127, 127.
    if (warningSign) warningSign->SetColor(MakeARGB(o / 2, 0xFF, o, o));
  }
  UpdateHeight(dt);
  cPhysicsEntity::Update(stepDt, frameDt);
}
