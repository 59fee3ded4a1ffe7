/*
 * Shows one texture on a sprite that follows the panel's size. SetImage takes the size from the
 * texture, UpdateLayout passes it to the sprite, and Update advances scrolling and the fade by
 * stepDt. A nonzero fadeDuration is what marks a fade as running, so FadeTo and Update clear it to
 * end one.
 */
#include "gui/ciImagePanel.h"

#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cSprite.h"

namespace {
constexpr const char* kMaterial = "SYSTEM/blendedgui";
}  // namespace

ciImagePanel::ciImagePanel() {
  SetType("IMAGEPANEL");
  sprite = new cSprite();
  if (sprite) {
    sprite->SetMaterialName(0, kMaterial);
    AddModel(sprite);
  }
  dirty = true;
}

ciImagePanel::~ciImagePanel() = default;

void ciImagePanel::SetImage(const cString& textureName) {
  // A repeated name leaves the panel alone, so a size set since the last call survives.
  if (cString::Equals(textureName, imageName)) return;
  cResourceManager* manager = cResourceManager::Instance();
  if (sprite && manager) {
    cResourceGuard guard;
    if (cTexture* texture = manager->GetTexture(textureName, true)) sprite->SetTexture(0, texture, 0);
  }
  if (sprite && sprite->GetTexture(0, 0)) {
    // A missing file leaves an empty texture: the panel is then 0 x 0.
    const cTexture* texture = sprite->GetTexture(0, 0);
    SetSize(static_cast<float>(texture->GetImageWidth()), static_cast<float>(texture->GetImageHeight()));
  }
  imageName = textureName;
}

// Leaves a running fade in place, whose next Update replaces this colour.
cSprite* ciImagePanel::SetColor(ARGB colour) {
  if (sprite) sprite->SetColor(colour);
  return sprite;
}

ARGB ciImagePanel::GetColor() const { return sprite ? sprite->GetColor() : 0; }

void ciImagePanel::FadeTo(ARGB colour, float time) {
  if (!(time > 0.0f)) {
    fadeDuration = fadeElapsed = 0.0f;
    SetColor(colour);
    fadeFrom = fadeTo = colour;
    hidden = 0;
    return;
  }
  const bool running = fadeDuration != 0.0f;
  if ((!running && colour != GetColor()) || (running && fadeTo != colour)) {
    fadeElapsed = 0.0f;
    fadeDuration = time;
    // Starting from the colour on show lets a fade be redirected midway without a jump.
    fadeFrom = GetColor();
    fadeTo = colour;
    hidden = 0;
  }
  // Only ever shortens: 1.5 s into a 2 s fade, a time of 0.5 sets the duration to 0.5 and clamps
  // elapsed to it, so the next Update finishes the fade.
  if (fadeDuration != 0.0f && time < fadeDuration) {
    fadeDuration = time;
    if (fadeElapsed > fadeDuration) fadeElapsed = fadeDuration;
  }
}

// Mode and speed stay as they are, so active scrolling resumes from zero.
void ciImagePanel::ResetScroll() {
  scrollU = scrollV = 0.0f;
  if (sprite) sprite->SetTextureRect(0, 0, 1, 1);
}

void ciImagePanel::Update(float stepDt, float frameDt) {
  if (sprite && scrollMode == kScrollHorizontal) {
    scrollU -= scrollSpeed * stepDt;
    sprite->SetTextureRect(scrollU, scrollV, scrollU + 1.0f, scrollV + 1.0f);
  }
  if (fadeDuration != 0.0f) {
    fadeElapsed += stepDt;
    if (fadeElapsed >= fadeDuration) {
      // The fade ends on its target exactly.
      SetColor(fadeTo);
      fadeDuration = fadeElapsed = 0.0f;
      if ((fadeTo >> 24) == 0) hidden = 1;
    } else {
      const ARGB c = LerpColor(fadeTo, fadeFrom, fadeElapsed / fadeDuration);
      if (c != GetColor()) SetColor(c);
    }
  }
  cInterfaceObject::Update(stepDt, frameDt);
}

void ciImagePanel::UpdateLayout() {
  if (sprite) {
    sprite->SetSize(size[0], size[1]);
    // Half the size, less one unit on each axis: a 64 x 32 panel puts the sprite at (31, 15).
    sprite->SetPosition(size[0] / 2.0f - 1.0f, size[1] / 2.0f - 1.0f, 0.0f);
    sprite->Build();
  }
  cInterfaceObject::UpdateLayout();
}
