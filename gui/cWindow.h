// A framed window with a title bar: a frame panel whose outline cuts the corners, a title panel
// with the title text, and a content panel below. A double click collapses it to its title bar
// or restores it. The toolkit offers it; the game builds its screens otherwise.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "gui/cInterfaceObject.h"

class cPanel;
class cText;

class cWindow : public cInterfaceObject {
 public:
  QV_POOLED("cWindow")

  static constexpr int32_t kStyleFramed = 1;

  cWindow();

  void UpdateLayout() override;
  // Collapses to the title bar, or restores (kept inside the parent), then lays out again.
  void OnDoubleClick() override;

  void SetTitle(const cString& text, const cString& font);
  void SetTitleHeight(float h) {
    titleHeight = h;
    dirty = true;
  }
  void SetColors(ARGB frame, ARGB title) {
    frameColor = frame;
    titleColor = title;
    dirty = true;
  }
  bool IsCollapsed() const { return collapsed; }
  cPanel* GetFramePanel() const { return framePanel; }
  cPanel* GetTitlePanel() const { return titlePanel; }
  cPanel* GetContentPanel() const { return contentPanel; }
  cText* GetTitleText() const { return titleText; }

 private:
  cString title;
  cString fontName = "system";
  float titleHeight = 32.0f;
  int32_t style = kStyleFramed;
  cPanel* framePanel = nullptr;
  cPanel* contentPanel = nullptr;
  cPanel* titlePanel = nullptr;
  cText* titleText = nullptr;
  ARGB frameColor = 0xFF404860u;
  ARGB titleColor = 0xFF6070A0u;
  bool collapsed = false;
  float restoreHeight = 0.0f;
};
