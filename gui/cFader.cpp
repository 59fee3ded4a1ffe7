/*
 * Draws one rectangle across the interface and changes its opacity over time. FadeIn and FadeOut
 * set a speed and direction, Update moves level between 0 and 1, and UpdateLayout turns that level
 * into the corners' alpha. CreateModels must run before anything can show; the fader is inactive
 * whenever a fade-out has ended.
 */
#include "gui/cFader.h"

#include "base/Maths.h"
#include "gui/cInterface.h"
#include "render/cRenderer.h"
#include "scene/cRectangle.h"

namespace {
constexpr const char* kMaterial = "SYSTEM/blendedgui";
}  // namespace

cFader::cFader() {
  SetType("FADER");
  SetName("Fader");
}

void cFader::CreateModels() {
  if (modelsCreated) return;
  rect = new cRectangle();
  if (rect) {
    rect->SetCornerColors(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    rect->SetSize(0, 0);
    rect->SetMaterialName(0, kMaterial);
    AddModel(rect);
  }
  SetActive(false);
  cInterfaceObject::CreateModels();
}

void cFader::ReleaseModels() {
  if (!modelsCreated) return;
  if (rect) {
    RemoveModel(rect);
    delete rect;
    rect = nullptr;
  }
  modelsCreated = false;
}

// With speed 0 and level already 1, the next Update only switches the state to kFull.
void cFader::SetFull() {
  level = 1.0f;
  speed = 0.0f;
  state = kFadingIn;
  SetActive(true);
  dirty = true;
}

void cFader::FadeIn(float time) {
  SetActive(true);
  if (!(time > 0.0f)) {
    level = 1.0f;
    state = kFull;
    UpdateLayout();
    return;
  }
  speed = 1.0f / time;
  state = kFadingIn;
}

void cFader::FadeOut(float time) {
  if (!(time > 0.0f)) {
    level = 0.0f;
    state = kOff;
    SetActive(false);
    UpdateLayout();
    return;
  }
  // The speed spans the full range, so a fade starting at level 0.5 with time 2 ends after one
  // second.
  speed = 1.0f / time;
  state = kFadingOut;
  SetActive(true);
}

void cFader::Update(float stepDt, float frameDt) {
  cInterfaceObject::Update(stepDt, frameDt);
  if (state == kFadingIn) {
    level += speed * stepDt;
    if (level >= 1.0f) {
      level = 1.0f;
      state = kFull;
    }
    UpdateLayout();
  } else if (state == kFadingOut) {
    level -= speed * stepDt;
    if (level <= 0.0f) {
      level = 0.0f;
      state = kOff;
      SetActive(false);
    }
    UpdateLayout();
  }
}

void cFader::UpdateLayout() {
  if (rect) {
    // Only alpha is scaled: 0xFF000000 at level 0.5 gives 127.5, cut to 127, hence 0x7F000000.
    const ARGB c = (static_cast<ARGB>(TruncToInt(static_cast<float>(color >> 24) * level)) << 24) |
                   (color & 0x00FFFFFFu);
    rect->SetCornerColors(c, c, c, c);
    cInterface* root = cInterface::GetInstance();
    rect->SetSize(root ? root->GetVirtualWidth() : 0.0f, static_cast<float>(cRenderer::kInterfaceHeight));
    rect->Build();
  }
  cInterfaceObject::UpdateLayout();
}
