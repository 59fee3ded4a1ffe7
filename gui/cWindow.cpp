/*
 * Builds a window from four child widgets, created once in the constructor and restyled on each
 * framed layout. The setters only store values and raise dirty; UpdateLayout turns size, title
 * height and colours into the children's rectangles, styles and text. A double click changes the
 * height and runs that layout directly.
 */
#include "gui/cWindow.h"

#include "gui/cPanel.h"
#include "gui/cText.h"

namespace {
constexpr float kFrameWidth = 2.0f;
constexpr float kInset = 4.0f;
}  // namespace

cWindow::cWindow() {
  SetType("WINDOW");
  SetName("Window");
  ignoreHits = false;
  draggable = true;
  framePanel = new cPanel();
  if (framePanel) framePanel->AttachTo(this, "Frame");
  contentPanel = new cPanel();
  if (contentPanel) contentPanel->AttachTo(this, "Content");
  titlePanel = new cPanel();
  if (titlePanel) titlePanel->AttachTo(this, "Title");
  titleText = new cText();
  if (titleText) titleText->AttachTo(this, "TitleText");
  dirty = true;
}

void cWindow::SetTitle(const cString& text, const cString& font) {
  title = text;
  fontName = font;
  dirty = true;
}

void cWindow::UpdateLayout() {
  if (style == kStyleFramed && framePanel && contentPanel && titlePanel && titleText) {
    const float w = size[0], h = size[1], c = titleHeight / 2.0f;
    // Eight points: every corner cut by half the title height.
    const float outline[8][2] = {{c, 0}, {w - c, 0}, {w, c},     {w, h - c},
                                 {w - c, h}, {c, h}, {0, h - c}, {0, c}};
    framePanel->SetRect(0, 0, w, h);
    for (int i = 0; i < 8; ++i) framePanel->SetPoint(i, outline[i][0], outline[i][1], 0);
    // Keeps the frame's RGB at three quarters of its alpha: 0xFF404860 gives 255 * 3 / 4 = 191, so
    // 0xBF404860.
    const ARGB frameFill = ((frameColor >> 24) * 3 / 4 << 24) | (frameColor & 0x00FFFFFFu);
    framePanel->SetStyle(frameFill, frameFill, cPanel::kBorderSunkenReversed, frameColor, kFrameWidth);
    titlePanel->SetRect(c, kInset, w - 2 * c, titleHeight - 2 * kInset);
    titlePanel->SetStyle(titleColor, frameFill, cPanel::kBorderRaised, frameColor, kFrameWidth);
    titleText->SetRect(c, 0, w - 2 * c, titleHeight);
    titleText->SetFont(fontName);
    cTextFormat format;
    format.glyphWidth = format.glyphHeight = titleHeight * 0.5f;
    format.alignment = cText::kAlignCentre;
    titleText->SetFormat(format);
    // Glyphs are half the bar high, so a quarter-bar offset centres one line: 8 + 16 + 8 for a
    // height of 32.
    titleText->SetOffset(cVector3(0, titleHeight * 0.25f, 0));
    titleText->SetText(title);
    // Stops where the lower corner cuts begin: h = 200 with a title of 32 leaves 200 - 32 - 16 =
    // 152, ending at 184.
    contentPanel->SetRect(kInset, titleHeight, w - 2 * kInset, h - titleHeight - c);
    contentPanel->SetStyle(frameFill, frameFill, cPanel::kBorderSunken, frameColor, kFrameWidth);
    framePanel->UpdateLayout();
    titlePanel->UpdateLayout();
    titleText->UpdateLayout();
    contentPanel->UpdateLayout();
  }
  cInterfaceObject::UpdateLayout();
}

void cWindow::OnDoubleClick() {
  if (!collapsed) {
    // Saved before SetSize replaces the height; the restore branch has no other source for it.
    restoreHeight = size[1];
    SetSize(size[0], titleHeight);
    if (contentPanel) contentPanel->SetHidden(true);
    collapsed = true;
  } else {
    SetSize(size[0], restoreHeight);
    if (contentPanel) contentPanel->SetHidden(false);
    collapsed = false;
    // The zero drag comes after the full height is back, so the window is kept inside its parent
    // at its restored size.
    OnDrag(0, 0);
  }
  UpdateLayout();
  cInterfaceObject::OnDoubleClick();
}
