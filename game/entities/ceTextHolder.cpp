/*
 * Shows a text for a while, either as a child of the holder in the world or as a child of the game
 * interface. SetText stores the timing and look, resets the clocks and attaches the widget. Update
 * then walks through fade in, hold and fade out, and ShowFade or ShowHold set size, colour and
 * place through ShowText or ShowRise. At the end the holder marks itself removed. The widget's
 * parent decides who deletes it, so the destructor and DeleteScreenText tell the two cases apart.
 */
#include "game/entities/ceTextHolder.h"

#include <cmath>

#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "gui/cText.h"
#include "scene/cModel.h"
#include "scene/cSprite.h"

namespace {

// A world text's widget is this wide, centred on the holder.
constexpr float kWorldWidth = 128.0f;
constexpr float kWorldHeight = 32.0f;
constexpr float kWorldOffsetX = -kWorldWidth / 2.0f;
constexpr float kScreenWidth = 1600.0f;
constexpr float kScreenHeight = 64.0f;
// How far the sliding effects start (or end) beside their place, in interface units.
constexpr float kSlide = 1024.0f;
// How far below its place a rising text starts, in world units.
constexpr float kRiseDepth = 25.0f;

int32_t AlphaOf(float f) { return TruncToInt(f * 255.0f); }

cGameInterface* Interface() {
  cGame* game = cGame::GetGame();
  cGameWorld* world = game ? game->GetWorld() : nullptr;
  return world ? world->GetInterface() : nullptr;
}

}  // namespace

ceTextHolder::ceTextHolder() { SetType("TEXTHOLDER"); }

ceTextHolder::~ceTextHolder() {
  // A world text is a child of this holder and goes with it. A screen text hangs on the interface,
  // or on nothing, and must be unhooked and deleted here.
  if (text && text->GetParent() != this) {
    DetachText();
    delete text;
  }
  text = nullptr;
}

cBody* ceTextHolder::Spawn(const cString& newName) {
  auto* holder = new ceTextHolder;
  if (holder) holder->SetName(newName);
  return holder;
}

void ceTextHolder::OnSpawn() {
  if (!text) {
    text = new cText;
    if (text) {
      text->SetFont("menufont_01");
      text->SetText("");
      // The holder shows it for a while; a world save has nothing to keep of it.
      text->SetSaved(false);
    }
  }
  if (!arrow) {
    arrow = new cSprite;
    if (arrow) {
      // Transparent and without size until ShowRise gives it both.
      arrow->SetColor(0x00FFFFFFu);
      arrow->SetMaterialName(0, "SYSTEM/zblended");
      arrow->SetTextureName("gui/main/arrow", 0, 0);
      arrow->SetSize(0.0f, 0.0f);
      arrow->SetTextureRect(1.0f, 1.0f, 0.0f, 0.0f);
      AddModel(arrow);
    }
  }
  JoinGroup("TextHolders");
}

void ceTextHolder::SetFont(const cString& fontName) {
  if (text) text->SetFont(fontName);
}

void ceTextHolder::DetachText() {
  if (text && text->GetParent()) text->GetParent()->RemoveChild(text);
}

void ceTextHolder::DeleteScreenText() {
  if (!text || inWorld) return;
  DetachText();
  delete text;
  text = nullptr;
}

void ceTextHolder::SetText(bool world, int32_t newEffect, float fadeIn, float hold, float fadeOut,
                           const cVector3& where, const cString& newText, float newSize, ARGB c1, ARGB c2) {
  if (!text) return;
  DetachText();
  inWorld = world;
  effect = newEffect;
  fadeInTime = fadeIn;
  holdTime = hold;
  fadeOutTime = fadeOut;
  position = where;
  size = newSize;
  color = c1;
  color2 = c2;
  // Flag and velocity are reset on each call, so a drift or a hold without end has to be set
  // afterwards.
  endAfterHold = true;
  velocity = cVector3();
  phaseTime = 0.0f;
  clock = 0.0f;
  // The format starts at size 0 with clear colours; the updates fill in the real ones.
  text->SetFormat(cTextFormat{0.0f, 0.0f, 0.0f, cText::kAlignCentre, 0, 0, 0.0f});
  text->SetText(newText);
  phase = kFadeIn;
  cModel* glyphs = text->GetGlyphModel();
  if (inWorld) {
    text->SetYDown(false);
    text->SetBillboard(true);
    text->SetPlaceBody(false);
    text->SetSize(kWorldWidth, kWorldHeight);
    text->SetIPosition(0.0f, 0.0f);
    text->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    text->SetOffset(cVector3(kWorldOffsetX, 0.0f, 0.0f));
    if (glyphs) glyphs->SetMaterialName(0, "SYSTEM/zzblended");
    text->UpdateLayout();
    text->AttachTo(this, text->name);
    return;
  }
  cGameInterface* screen = Interface();
  if (!screen) {
    // Nowhere to show it.
    MarkRemoved();
    return;
  }
  text->SetYDown(true);
  text->SetBillboard(false);
  text->SetPlaceBody(true);
  text->SetSize(kScreenWidth, kScreenHeight);
  text->SetOffset(cVector3());
  if (glyphs) glyphs->SetMaterialName(0, "SYSTEM/blendedgui");
  text->UpdateLayout();
  text->AttachTo(screen, text->name);
}

void ceTextHolder::ShowText(float s, ARGB c1, ARGB c2, float slide) {
  text->SetFormat(cTextFormat{s, s, 0.0f, cText::kAlignCentre, c1, c2, 0.0f});
  // A smaller text stays centred on the full-size one.
  const float shrink = (size - s) / 2.0f;
  // World text has y up and screen text y down, hence the opposite signs: size 40 shown at 30
  // shifts by 5. The slide counts only on screen, so in the world the sideways effects merely
  // fade.
  if (inWorld) {
    SetPosition(position);
    text->SetOffset(cVector3(kWorldOffsetX, -shrink, 0.0f));
  } else {
    text->SetIPosition(position.x + slide, position.y);
    text->SetOffset(cVector3(0.0f, shrink, 0.0f));
  }
}

// The z offset shrinks with the square of 1 - f: 25 at f = 0, 6.25 at 0.5, none at 1. Meanwhile
// the text's y offset grows to 3.5 times its size, and it bobs by one unit either way with a
// period of 2 on the clock.
void ceTextHolder::ShowRise(float s, ARGB c1, ARGB c2, float f, int32_t a) {
  text->SetFormat(cTextFormat{s, s, 0.0f, cText::kAlignCentre, c1, c2, 0.0f});
  const float below = 1.0f - f;
  SetPosition(position + cVector3(0.0f, 0.0f, kRiseDepth * below * below));
  const float bob = std::sin(kPi * clock);
  text->SetOffset(cVector3(kWorldOffsetX, size * 3.5f * f - (size - s) / 2.0f + 2.0f - bob, 0.0f));
  if (arrow) {
    arrow->SetColor(WithAlpha(0x00FFFFFFu, a));
    const float extent = 0.1f * bob - 0.1f;
    arrow->SetVerticalExtent(extent, extent);
    arrow->SetSize(s, s);
  }
}

// f is 1 for fully shown and 0 for gone, whichever way the fade runs. The slide follows the square
// of what is missing: half shown is 256 units away, not 512.
void ceTextHolder::ShowFade(float f, bool fadingIn) {
  const int32_t a = AlphaOf(f);
  const ARGB c1 = ScaleAlpha(color, a), c2 = ScaleAlpha(color2, a);
  const float away = kSlide * (1.0f - f) * (1.0f - f);
  switch (effect) {
    case kAlphaFade: ShowText(size, c1, c2, 0.0f); break;
    // Starts at double size and, fading out, grows back towards it.
    case kShrink: ShowText(size * (2.0f - f), c1, c2, 0.0f); break;
    case kRise:
      if (inWorld) {
        ShowRise(size * f, c1, c2, f, a);
      } else {
        ShowText(size * f, c1, c2, 0.0f);
      }
      break;
    // In from the left, out to the right.
    case kFromLeft: ShowText(size, c1, c2, fadingIn ? -away : away); break;
    case kFromRight: ShowText(size, c1, c2, fadingIn ? away : -away); break;
    case kGrow: ShowText(fadingIn ? size * f : size, c1, c2, 0.0f); break;
    // An effect not listed shows in full colour without a fade.
    default: ShowText(size, color, color2, 0.0f); break;
  }
}

void ceTextHolder::ShowHold() {
  if (effect == kRise && inWorld) {
    ShowRise(size, color, color2, 1.0f, 255);
  } else {
    ShowText(size, color, color2, 0.0f);
  }
}

void ceTextHolder::Update(float stepDt, float frameDt) {
  if (removed) {
    cBody::Update(stepDt, frameDt);
    return;
  }
  const float dt = stepDt;
  phaseTime += dt;
  clock += dt;
  position += velocity * dt;
  bool holdStartsOver = false;
  // The phases are separate ifs, so one update can pass through several, and the time left over
  // carries on: 0.6 into a fade of 0.5 starts the hold at 0.1. A fade of length 0 is passed at
  // once, so the division by its length is never reached.
  if (phase == kFadeIn) {
    if (phaseTime >= fadeInTime) {
      phaseTime -= fadeInTime;
      phase = kHold;
    } else if (text) {
      ShowFade(phaseTime / fadeInTime, true);
    }
  }
  if (phase == kHold) {
    if (endAfterHold && phaseTime >= holdTime) {
      phaseTime -= holdTime;
      phase = kFadeOut;
    } else {
      if (text) ShowHold();
      // True only for a hold without end, as the branch above takes the others. The phase time
      // then returns to 0 after the base update, so a hold allowed to end later still has up to a
      // full holdTime to run.
      holdStartsOver = phaseTime >= holdTime;
    }
  }
  if (phase == kFadeOut) {
    if (phaseTime >= fadeOutTime) {
      phase = kIdle;
      DeleteScreenText();
      MarkRemoved();
    } else if (text) {
      ShowFade((fadeOutTime - phaseTime) / fadeOutTime, false);
    }
  }
  cBody::Update(stepDt, frameDt);
  if (holdStartsOver) phaseTime = 0.0f;
}
