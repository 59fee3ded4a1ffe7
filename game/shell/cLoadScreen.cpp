/*
 * Builds, turns and tears down the load screen's pictures. The constructor hangs two sprites in a
 * hidden layer of its own and a blur-material rectangle in the root interface; a part whose owner
 * is absent is left out, so the later methods test their pointers before use. Show switches the
 * layer and the flag that Update obeys. Update advances one shared angle and writes both sprites'
 * matrices from it. PickToken steps the seed and changes the token's texture and the glow's
 * colour; called before Show, it replaces the first table entry that the constructor put in.
 */
#include "game/shell/cLoadScreen.h"

#include <cmath>

#include "gui/cInterface.h"
#include "platform/clock.h"
#include "render/cLayer.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "render/cmatBlur.h"
#include "scene/cRectangle.h"
#include "scene/cSprite.h"

namespace {

constexpr const char* kBlurName = "GAME/Blur";
constexpr const char* kSpriteMaterial = "SYSTEM/blendedgui";
constexpr const char* kGlowTexture = "tokens/token_glow";

// A texture that cannot be found or loaded leaves the sprite's texture as it was.
void GiveTexture(cSprite* sprite, const char* textureName) {
  cResourceManager* manager = cResourceManager::Instance();
  if (!sprite || !manager) return;
  cTexture* texture = manager->GetTexture(textureName, true);
  if (!texture || texture->GetWidth() <= 0) return;
  cResourceGuard guard;
  sprite->SetTexture(0, texture, 0);
  sprite->MarkDirty();
}

// A centred sprite for a layer whose y axis points down. Not a billboard: the load screen turns
// it through its own matrix.
cSprite* MakeSprite(float size, const char* textureName) {
  auto* sprite = new cSprite;
  if (!sprite) return nullptr;
  sprite->SetBillboard(false);
  sprite->SetYDown(true);
  sprite->SetSize(size, size);
  sprite->SetColor(0xFFFFFFFFu);
  sprite->SetMaterialName(0, kSpriteMaterial);
  GiveTexture(sprite, textureName);
  sprite->Build();
  return sprite;
}

// Rotation by angle about the view axis (row vectors), translated to (x, y, 0).
void Place(cSprite* sprite, float angle, float x, float y) {
  if (!sprite) return;
  cMatrix4& m = sprite->GetLocalMatrix();
  const float c = std::cos(angle), s = std::sin(angle);
  m.SetIdentity();
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  m.SetTranslation(cVector3(x, y, 0.0f));
}

}  // namespace

// PickToken uses both halves of an entry together: the texture for the token sprite, the ARGB
// colour (alpha in the top byte) for the glow. Its index arithmetic yields 0 to 6, so a different
// number of entries needs that line changed too.
const cLoadScreen::Token cLoadScreen::kTokens[kTokenCount] = {
    {"tokens/token_dragon_03", 0x60FF4000u},   {"tokens/token_griffin_03", 0x60FFFF80u},
    {"tokens/token_basilisk_03", 0x6040FF40u}, {"tokens/token_sun_03", 0x80FFCF20u},
    {"tokens/token_moon_03", 0xC04020FFu},     {"tokens/token_star_03", 0x80CF40FFu},
    {"tokens/token_void_03", 0xB08080A0u},
};

cLoadScreen::cLoadScreen() {
  seed = platform::TickCount();
  cRenderer* renderer = GetRenderer();
  if (!renderer) return;
  const float vw = static_cast<float>(renderer->GetVirtualWidth());

  layer = new cLayer;
  if (layer) {
    layer->SetKey(kLayerKey);
    renderer->AddLayer(layer);
    layer->SetVisible(false);
    layer->SetClearColor(0xFF000000u);
    layer->EnableObjectUpdates(true);
    // Hierarchy mode draws without back-face culling.
    layer->SetHierarchyMode(true);
    layer->SetOrthographic(vw);
  }

  cResourceManager* manager = renderer->GetResourceManager();
  if (manager) {
    auto* blur = new cmatBlur;
    if (blur) {
      manager->AddMaterial(blur, kBlurName);
      blur->Init();
      // Without the target the layer draws into the back buffer only.
      if (layer) layer->SetTarget(blur->FindLocalTexture("rt"));
    }
  }

  if (cInterface* root = cInterface::GetInstance()) {
    rectangle = new cRectangle;
    if (rectangle) {
      rectangle->SetSize(vw, static_cast<float>(cRenderer::kInterfaceHeight));
      rectangle->SetCornerColors(kRectangleColor, kRectangleColor, kRectangleColor, kRectangleColor);
      rectangle->SetMaterialName(0, kBlurName);
      rectangle->Build();
      root->AddModel(rectangle);
    }
  }

  tokenSprite = MakeSprite(kTokenSize, kTokens[0].texture);
  glowSprite = MakeSprite(kGlowSize, kGlowTexture);
  // In this order the layer draws them: the token, then its glow over it.
  if (layer && tokenSprite) layer->AddModel(tokenSprite);
  if (layer && glowSprite) layer->AddModel(glowSprite);
  angle = 0.0f;
}

// Sprites leave the layer, and the layer the renderer, before anything is deleted, so no list is
// left pointing at a freed object. The rectangle is not deleted here because the root interface
// keeps it.
cLoadScreen::~cLoadScreen() {
  if (layer) {
    if (tokenSprite) layer->RemoveModel(tokenSprite);
    if (glowSprite) layer->RemoveModel(glowSprite);
    if (cRenderer* renderer = GetRenderer()) renderer->RemoveLayer(layer);
  }
  delete tokenSprite;
  delete glowSprite;
  delete layer;
}

void cLoadScreen::Delete(cLoadScreen* screen) { delete screen; }

void cLoadScreen::Show(bool on) {
  shown = on;
  if (layer) layer->SetVisible(on);
}

void cLoadScreen::Update(float dt) {
  if (!shown) return;
  angle += kTurnRate * dt;
  cRenderer* renderer = GetRenderer();
  const float vw = renderer ? static_cast<float>(renderer->GetVirtualWidth()) : 0.0f;
  // Half the difference in width moves the picture with the screen's centre: at vw 1600, (1600 -
  // 2133) * 0.5 + 950 = 683.5.
  const float x = (vw - kWideWidth) * 0.5f + kPictureX;
  Place(tokenSprite, angle, x, kPictureY);
  Place(glowSprite, kGlowTurn * angle, x, kPictureY);
}

void cLoadScreen::PickToken() {
  // The unsigned product wraps at 32 bits by design. The lowest bit of such a sequence merely
  // alternates, so the index drops it: seed 1 becomes 69070, halved 34535, mod 70 is 25, index 2.
  // The same picture may come twice running.
  seed = seed * 69069u + 1u;
  tokenIndex = static_cast<int32_t>(((seed >> 1) % 70u) / 10u);
  GiveTexture(tokenSprite, kTokens[tokenIndex].texture);
  if (glowSprite) glowSprite->SetColor(kTokens[tokenIndex].glow);
}
