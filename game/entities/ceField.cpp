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
#include "scene/cSprite.h"

namespace {

cGameWorld* World() {
  cGame* game = cGame::GetGame();
  return game ? game->GetWorld() : nullptr;
}

void Play(const char* sound, float volume, float pitch) {
  if (cSoundManager* manager = cSoundManager::GetInstance()) manager->PlaySound(sound, volume, 0.0f, pitch, false);
}

}  // namespace

ceField::ceField() {
  SetType("FIELD");
  random.Seed(platform::TickCount());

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

void ceField::SetLayerCount(int32_t n) {
  if (n < 0) n = 0;
  if (n > kMaxLayers) n = kMaxLayers;
  layerCount = n;
  if (marker) marker->SetVisible(n != 0);
}

void ceField::VanishPending() {
  ceToken* t = pending;
  pending = nullptr;
  if (t) t->Vanish();
}

bool ceField::IsTokenChained() const { return token && token->IsChained(); }

void ceField::WarnChain() {
  warningTime = 1.0f;
  Play("sfx/field_chainwarning", 0.5f, 2.0f);
}

void ceField::Burst(int32_t count) {
  crystalEmitter.SetPosition(GetPosition(), 0.0f, cpeSimplePointEmitter::kInBall);
  crystalEmitter.SetVelocity(cVector3(0.0f, 0.0f, -10.0f), 15.0f, cpeSimplePointEmitter::kInBall);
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
  const float focal = 600.0f / std::tan(kPi / 8.0f);
  gameInterface->LaunchCrystalIcon(static_cast<float>(width / 2) + focal * (eye.x / eye.z),
                                   600.0f - focal * (eye.y / eye.z));
}

int32_t ceField::BreakLayer() {
  if (layerCount == 0) return 0;
  if (layerCount == 1) {
    Burst(30);
    Play("sfx/field_crystal", 0.33f, 1.0f);
    LaunchCrystalIcon();
  } else {
    Burst(20);
    Play("sfx/field_crystal", 0.3f, 1.3f);
  }
  --layerCount;
  return layerCount;
}

void ceField::Update(float stepDt, float frameDt) {
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  const float dt = stepDt;
  if (warningSign) warningSign->SetVisible(warningTime > 0.0f);
  crystalEmitter.Apply(dt);
  if (warningTime != 0.0f) {
    warningTime -= dt;
    if (warningTime < 0.0f) warningTime = 0.0f;
    // From translucent white to transparent red.
    const uint32_t o = static_cast<uint32_t>(TruncToInt(warningTime * 255.0f));
    if (warningSign) warningSign->SetColor(MakeARGB(o / 2, 0xFF, o, o));
  }
  cPhysicsEntity::Update(stepDt, frameDt);
}
