#include "gui/cMousePointer.h"

#include <cmath>

#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cRadialPoly.h"
#include "scene/cSprite.h"

namespace {

constexpr const char* kMaterial = "SYSTEM/blendedgui";
constexpr float kDegree = 3.14159265f / 180.0f;
// The cursor image's corner, relative to the widget (which sits 10 units right of and below the
// pointer): the image's tip (5, 12) of 32, scaled 1.3, lands on the pointer.
constexpr float kCursorAnchorX = -16.0f;
constexpr float kCursorAnchorY = -26.0f;
// The arrow's outline, tip first, its turn, and its extents.
constexpr float kOutline[4][2] = {{0.0f, 1.0f}, {-0.75f, -1.0f}, {0.0f, -0.5f}, {0.75f, -1.0f}};
constexpr float kTurn = -60.0f * kDegree;
constexpr float kArrowSize = 24.0f;
constexpr float kArrowEdge = 6.0f;
constexpr float kGlowRing = 40.0f;
constexpr float kGlowSize = 30.0f;
constexpr float kPointerOffset = 10.0f;

}  // namespace

cMousePointer::cMousePointer() {
  SetType("MOUSEPOINTER");
  SetName("MousePointer");
  SetKey(kSortKey);
  ignoreHits = true;
}

void cMousePointer::CreateModels() {
  if (modelsCreated) return;
  cursor = new cSprite();
  if (cursor) {
    cursor->SetMaterialName(0, kMaterial);
    cursor->SetVisible(false);
    AddModel(cursor);
  }
  for (cRadialPoly** poly : {&arrow, &glow}) {
    *poly = new cRadialPoly();
    if (!*poly) continue;
    (*poly)->SetMaterialName(0, kMaterial);
    (*poly)->SetYDown(true);
    AddModel(*poly);
  }
  cInterfaceObject::CreateModels();
  dirty = true;
}

void cMousePointer::SetImage(const cString& textureName) {
  mode = kModeImage;
  cResourceManager* manager = cResourceManager::Instance();
  if (cursor && manager) {
    cResourceGuard guard;
    if (cTexture* texture = manager->GetTexture(textureName, true)) cursor->SetTexture(0, texture, 0);
  }
  if (cursor && cursor->GetTexture(0, 0)) {
    // A missing file leaves an empty texture: the cursor is then 0 x 0.
    const cTexture* texture = cursor->GetTexture(0, 0);
    cursor->SetSize(kImageScale * static_cast<float>(texture->GetImageWidth()),
                    kImageScale * static_cast<float>(texture->GetImageHeight()));
    cursor->SetCornerAnchor(true);
    cursor->SetPosition(kCursorAnchorX, kCursorAnchorY, 0.0f);
  }
  dirty = true;
}

void cMousePointer::UpdateLayout() {
  if (arrow && glow) {
    // The radial polygon turns its points by half a turn plus the ring's angle: the arrow's ring
    // carries the turn, the glow's outline is turned beforehand, so both lie the same way.
    const float c = std::cos(kTurn), s = std::sin(kTurn);
    arrow->SetPointCount(4);
    glow->SetPointCount(4);
    for (int i = 0; i < 4; ++i) {
      const float x = kOutline[i][0], y = kOutline[i][1];
      arrow->SetPointDirection(i, cVector3(x, y, 0));
      const float scale = kGlowSize / kGlowRing;
      glow->SetPointDirection(i, cVector3((x * c - y * s) * scale, (x * s + y * c) * scale, 0));
    }
    arrow->SetRing(0, kArrowSize, kTurn, 0xC0FFFFFFu);
    arrow->SetRing(1, kArrowEdge, 0.0f, 0x00FFFFFFu);
    arrow->SetCenterColor((color & 0x00FFFFFFu) | 0x40000000u);
    glow->SetRing(0, kGlowRing, 0.0f, 0x00FFFFFFu);
    glow->SetCenterColor((color & 0x00FFFFFFu) | 0x60000000u);
    // The tip: the outline's first point turned by half a turn and the turn, y down.
    const float a = 3.14159265f + kTurn;
    const float tipX = -std::sin(a) * kArrowSize, tipY = std::cos(a) * kArrowSize;
    for (cRadialPoly* poly : {arrow, glow}) {
      poly->SetPosition(-kPointerOffset - tipX, -kPointerOffset - tipY, 0.0f);
      poly->Build();
      poly->SetVisible(mode == kModeArrow);
    }
  }
  if (cursor) cursor->SetVisible(mode == kModeImage);
  cInterfaceObject::UpdateLayout();
}
