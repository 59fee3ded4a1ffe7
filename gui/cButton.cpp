/*
 * Composes a clickable widget from two panels, a text and a sprite. Setters and mouse events
 * record state, `dirty` marks it as changed, and UpdateLayout derives the children's rectangles,
 * colours and visibility from that state. Update advances the image colour fade. A radio button
 * becomes checked on the press, a toggle flips on the completed click. Each event handler changes
 * the state before it calls the base class, so whatever the base class notifies already sees the
 * new state.
 */
#include "gui/cButton.h"

#include "core/cSoundManager.h"
#include "gui/cPanel.h"
#include "gui/cText.h"
#include "render/cResourceManager.h"
#include "render/cTexture.h"
#include "scene/cSprite.h"

namespace {

constexpr const char* kMaterial = "SYSTEM/blendedgui";
constexpr const char* kHoverSound = "sfx/menu_mouseover";
constexpr float kHoverVolume = 0.45f;
constexpr const char* kClickSound = "sfx/menu_click";
constexpr float kClickVolume = 0.35f;
constexpr float kFrameWidth = 3.0f;
constexpr float kCheckInset = 3.0f;
constexpr float kCheckBorder = 1.5f;
constexpr float kLabelGap = 6.0f;

// The alpha scaled by factor / 256, truncated.
ARGB A75(ARGB c) { return ScaleAlpha(c, 192); }
// 255 / 256 is just under one, so even this lowers an opaque colour: alpha 255 becomes 254, while
// A75 makes it 191.
ARGB A100(ARGB c) { return ScaleAlpha(c, 255); }

// One label colour pair.
struct Pair {
  ARGB top, bottom;
};

}  // namespace

// All four parts are created whatever the look, which can change later through Setup; UpdateLayout
// decides which of them show.
cButton::cButton() {
  SetType("BUTTON");
  kind = "Button";
  ignoreHits = false;
  panel = new cPanel();
  if (panel) panel->AttachTo(this, "Panel");
  labelText = new cText();
  if (labelText) labelText->AttachTo(this, "Text");
  checkPanel = new cPanel();
  if (checkPanel) checkPanel->AttachTo(this, "CheckPanel");
  image = new cSprite();
  if (image) {
    image->SetMaterialName(0, kMaterial);
    AddModel(image);
  }
  dirty = true;
}

cButton::~cButton() = default;

// Leaves `checked`, `pressed`, the image and the size alone, so a second call restyles the button
// without unchecking it.
void cButton::Setup(const cString& text, const cString& font, float size, int32_t newLook,
                    int32_t newBehaviour, ARGB c, ARGB t, float spacing) {
  label = text;
  fontName = font;
  textSize = size;
  look = newLook;
  behaviour = newBehaviour;
  color = c;
  textColor = t;
  textSpacing = spacing;
  dirty = true;
}

void cButton::SetImage(const cString& textureName) {
  cResourceManager* manager = cResourceManager::Instance();
  if (image && manager) {
    cResourceGuard guard;
    if (cTexture* texture = manager->GetTexture(textureName, true)) image->SetTexture(0, texture, 0);
  }
  // A missing texture leaves an empty one: the button is then 0 x 0.
  if (image && image->GetTexture(0, 0)) {
    // The size comes from the texture the sprite now holds, not from the lookup's result, so it
    // matches what is drawn.
    const cTexture* texture = image->GetTexture(0, 0);
    SetSize(static_cast<float>(texture->GetImageWidth()), static_cast<float>(texture->GetImageHeight()));
  }
  dirty = true;
}

void cButton::SetLabel(const cString& text) {
  label = text;
  dirty = true;
}

// Changes this button alone. Unlike a press, it does not uncheck the radio siblings, so code that
// presets a radio group has to clear the others itself.
void cButton::SetChecked() {
  checked = true;
  dirty = true;
}

void cButton::ClearChecked() {
  // A radio button is checked on the press; clearing it during the hold would undo that choice.
  if (!pressed) checked = false;
  dirty = true;
}

void cButton::SetImageTint(int32_t mode) {
  imageTint = mode;
  dirty = true;
}

// Does not stop a running fade: the next Update overwrites the colour set here.
void cButton::SetImageColor(ARGB colour) {
  imageColor = colour;
  dirty = true;
}

void cButton::FadeImageColor(ARGB colour, float time, bool clearAtEnd) {
  // The negated test also sends a NaN time down this path. Zeroing the duration cancels a fade
  // that is still running.
  if (!(time > 0.0f)) {
    imageFadeDuration = imageFadeElapsed = 0.0f;
    imageColor = clearAtEnd ? 0 : colour;
    dirty = true;
    return;
  }
  // Starting from the current colour lets a new fade replace a running one without a jump. While
  // the tint table is in use this value is 0, so the fade starts from 0 and not from the table's
  // tint. `dirty` can wait: Update raises it on each step of the fade.
  imageFadeFrom = imageColor;
  imageFadeTo = colour;
  imageFadeElapsed = 0.0f;
  imageFadeDuration = time;
  imageFadeClear = clearAtEnd;
}

void cButton::SetTextOffset(const cVector3& v) {
  textOffset = v;
  dirty = true;
}

// The width is handed to the text child; the button keeps no copy for LayoutLabel to apply again.
void cButton::SetLabelFitWidth(float width) {
  if (labelText) labelText->SetFitWidth(width);
  dirty = true;
}

// ---------------------------------------------------------------------------------------------
// Events

void cButton::PlayMenuSound(const char* name, float volume) const {
  cSoundManager::PlayEffect(name, volume, 0.0f, 1.0f);
}

void cButton::OnMouseEnter() {
  hover = true;
  PlayMenuSound(kHoverSound, kHoverVolume);
  dirty = true;
  cInterfaceObject::OnMouseEnter();
}

void cButton::OnMouseLeave() {
  hover = false;
  dirty = true;
  cInterfaceObject::OnMouseLeave();
}

void cButton::OnMouseDown(int32_t button) {
  pressed = true;
  // A checked radio (or check) button that is pressed again stays as it is, silently.
  if (!(checked && behaviour != kToggle)) PlayMenuSound(kClickSound, kClickVolume);
  // The radio buttons directly under one parent form one group. Children of another `kind` or
  // behaviour are skipped, so push and toggle buttons can share the parent.
  if (behaviour == kRadio) {
    if (cModule* parent = GetParent()) {
      for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
        auto* sibling = dynamic_cast<cButton*>(parent->GetChildAt(i));
        if (!sibling || !cString::EqualsText(sibling->kind, "Button")) continue;
        if (sibling->behaviour == kRadio && sibling->checked) {
          sibling->checked = false;
          sibling->dirty = true;
        }
      }
    }
    // Must follow the loop, which also visits this button and would clear it again.
    checked = true;
  }
  dirty = true;
  cInterfaceObject::OnMouseDown(button);
}

void cButton::OnMouseUp(int32_t button) {
  pressed = false;
  dirty = true;
  cInterfaceObject::OnMouseUp(button);
}

void cButton::OnClick(int32_t button) {
  // Flipping on the click and not on the press means a press that never becomes a click leaves the
  // toggle as it was.
  if (behaviour == kToggle) checked = !checked;
  dirty = true;
  cInterfaceObject::OnClick(button);
}

// ---------------------------------------------------------------------------------------------
// Frame

void cButton::Update(float stepDt, float frameDt) {
  // A duration other than 0 is what marks a fade as running. This comes before the base update,
  // which then finds the new colour and `dirty` in place.
  if (imageFadeDuration != 0.0f) {
    imageFadeElapsed += stepDt;
    if (imageFadeElapsed >= imageFadeDuration) {
      imageColor = imageFadeClear ? 0 : imageFadeTo;
      imageFadeDuration = imageFadeElapsed = 0.0f;
    } else {
      // The fraction stays below 1, as the end is handled above: 0.5 s into a 2 s fade gives 0.25.
      imageColor = LerpColor(imageFadeTo, imageFadeFrom, imageFadeElapsed / imageFadeDuration);
    }
    dirty = true;
  }
  cInterfaceObject::Update(stepDt, frameDt);
}

// Uses `labelText` unchecked, so callers must have tested it, as UpdateLayout does. `top` and
// `bottom` form a vertical gradient; passing the same colour twice gives a flat label.
void cButton::LayoutLabel(float x, float y, float w, float h, int32_t alignment, ARGB top,
                          ARGB bottom) {
  cText* t = labelText;
  t->SetRect(x, y, w, h);
  t->SetFont(fontName);
  t->SetText(label);
  cTextFormat format;
  format.glyphWidth = format.glyphHeight = textSize;
  format.spacing = textSpacing;
  format.alignment = alignment;
  format.color = top;
  format.color2 = bottom;
  format.lineSpacing = 0.0f;
  t->SetFormat(format);
  t->SetActive(true);
}

void cButton::UpdateLayout() {
  if (!panel || !checkPanel || !labelText || !image) {
    cInterfaceObject::UpdateLayout();
    return;
  }
  const float w = size[0], h = size[1];
  // The shades used below: C is the button colour, T the text colour; d is darker, dd darker
  // still, b brighter, x strongly dimmed for idle or disabled labels.
  const ARGB C75 = A75(color), C100 = A100(color);
  const ARGB Cd = AddBrightness(C75, -32), Cdd = AddBrightness(C75, -96);
  const ARGB Cb = AddBrightness(C100, 64);
  const ARGB Cx100 = A100(AddBrightness(C100, -80)), Cx75 = A75(AddBrightness(C100, -80));
  const ARGB T100 = A100(textColor), Tb = AddBrightness(T100, 64);
  const ARGB Td = AddBrightness(A75(textColor), -32);
  const ARGB Tx100 = A100(AddBrightness(T100, -80)), Tx75 = A75(AddBrightness(T100, -80));
  const bool down = pressed || checked;

  // Both panels start from nothing, so a look that does not place one leaves no rectangle or
  // points from an earlier look.
  for (cPanel* p : {panel, checkPanel}) {
    p->SetRect(0, 0, 0, 0);
    p->ClearPoints();
  }
  // Pressed or checked swaps the light and dark fill colours and sinks the border; without hover
  // both fills are a step darker.
  auto frameStyle = [&]() {
    if (hover) {
      if (down) panel->SetStyle(Cd, C75, cPanel::kBorderSunken, C100, kFrameWidth);
      else panel->SetStyle(C75, Cd, cPanel::kBorderRaised, C100, kFrameWidth);
    } else {
      if (down) panel->SetStyle(Cdd, Cd, cPanel::kBorderSunken, C100, kFrameWidth);
      else panel->SetStyle(Cd, Cdd, cPanel::kBorderRaised, C100, kFrameWidth);
    }
  };
  const ARGB plainLabel = hover ? Tb : T100;
  // The image belongs to the image look alone.
  image->SetVisible(look == kLookImage);

  if (look == kLookPanel) {
    panel->SetRect(0, 0, w, h);
    frameStyle();
    panel->SetActive(true);
    LayoutLabel((h - textSize) / 2.0f, 0, w, h, cText::kAlignCentre, plainLabel, plainLabel);
    labelText->SetIgnoreHits(true);
    checkPanel->SetActive(false);
    panel->UpdateLayout();
    labelText->UpdateLayout();
  } else if (look == kLookCheckBox) {
    panel->SetRect(0, 0, h, h);
    frameStyle();
    panel->SetActive(true);
    if (checked) {
      // The mark is inset on all sides: in a button 24 high it sits at (3, 3) and measures 18 x
      // 18.
      checkPanel->SetRect(kCheckInset, kCheckInset, h - 2 * kCheckInset, h - 2 * kCheckInset);
      checkPanel->SetStyle(T100, Tb, cPanel::kBorderRaised, T100, kCheckBorder);
      checkPanel->SetActive(true);
    } else {
      checkPanel->SetActive(false);
    }
    // The label takes what the square box leaves: at 200 x 24 it starts at x = 30 and is 170 wide.
    LayoutLabel(h + kLabelGap, 0, w - h - kLabelGap, h, cText::kAlignLeft, plainLabel, plainLabel);
    // A press on the label reaches the label.
    labelText->SetIgnoreHits(false);
    checkPanel->UpdateLayout();
    panel->UpdateLayout();
    labelText->UpdateLayout();
  } else {
    const bool disabled = !enabled;
    ARGB tint;
    // An explicit colour wins over every state, so the image then shows no hover, press or
    // disabled change; only the label still does.
    if (imageColor != 0) {
      tint = imageColor;
    } else {
      struct Row {
        ARGB disabled, hover, hoverDown, down, idle;
      };
      static constexpr Row kTints[] = {
          {0x80808080u, 0xFFD0D0D0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xE0808080u},  // any other
          {0xC0000000u, 0xFFD0D0D0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFA0A0A0u},  // 3
          {0xC0000000u, 0xFFFFFFFFu, 0xFFFFFFC0u, 0xFFFFFFC0u, 0xFFE0E0E0u},  // 4
      };
      // Modes 1 and 2 share the first row with mode 0 and differ only in the label colours below.
      // Disabled is tested first, so a disabled button ignores hover and press.
      const Row& row = kTints[imageTint == 3 ? 1 : imageTint == 4 ? 2 : 0];
      tint = disabled ? row.disabled
             : hover  ? (down ? row.hoverDown : row.hover)
                      : (down ? row.down : row.idle);
    }
    image->SetColor(tint);

    Pair labelColours;
    // The label runs from the button colour at the top to the text colour at the bottom. A
    // disabled button skips the bright pair even when checked.
    if (down && !disabled) {
      labelColours = {Cb, Tb};
    } else if (imageTint == 1) {
      labelColours = disabled ? Pair{Cx75, Tx75} : hover ? Pair{C100, T100} : Pair{Cx100, Tx100};
    } else if (imageTint == 2) {
      // Mode 2 gives a disabled label the same full colours as a hovered one; the other modes dim
      // it.
      labelColours = disabled || hover ? Pair{C100, T100} : Pair{Cd, Td};
    } else {
      labelColours = disabled ? Pair{Cx75, Tx75} : hover ? Pair{C100, T100} : Pair{Cd, Td};
    }
    // `textOffset` moves the label in this look only. With h = 64, a text size of 24 and no
    // offset, y is 32 - 12 = 20.
    LayoutLabel(textOffset.x, h / 2.0f - textSize / 2.0f + textOffset.y, w, h, cText::kAlignCentre,
                labelColours.top, labelColours.bottom);
    labelText->SetIgnoreHits(true);

    const float mx = imageMargin[0], my = imageMargin[1];
    image->SetSize(w + mx, h + my);
    // For w = 100 and a margin of 8 the sprite is 108 wide and placed at x = (100 - 4) / 2 - 1 =
    // 47.
    image->SetPosition((w - mx / 2.0f) / 2.0f - 1.0f, (h - my / 2.0f) / 2.0f - 1.0f, 0.0f);
    image->Build();
    panel->SetActive(false);
    checkPanel->SetActive(false);
    labelText->UpdateLayout();
  }
  cInterfaceObject::UpdateLayout();
}
