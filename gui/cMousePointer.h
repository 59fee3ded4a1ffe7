// The drawn mouse pointer: an image cursor (1.3 times its texture's size, its tip where the
// pointer is) or, until an image is set, a fallback arrow of two radial polygons. The root
// interface places it at the pointer plus (10, 10) on every move, shows it while the
// application's custom-cursor setting is on, and swaps its image on presses and releases.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "gui/cInterfaceObject.h"

class cRadialPoly;
class cSprite;

class cMousePointer : public cInterfaceObject {
 public:
  QV_POOLED("cMousePointer")

  static constexpr int32_t kSortKey = 4000;
  static constexpr float kImageScale = 1.3f;
  enum Mode : int32_t { kModeArrow = 0, kModeImage = 1 };

  cMousePointer();

  // The cursor sprite and the arrow's two polygons, in that order.
  void CreateModels() override;
  // The fallback arrow, and which of arrow and image shows.
  void UpdateLayout() override;

  // The texture (loaded if missing) on the cursor, which takes 1.3 times its image size.
  void SetImage(const cString& textureName);
  int32_t GetMode() const { return mode; }
  void SetColor(ARGB colour) {
    color = colour;
    dirty = true;
  }
  cSprite* GetCursor() const { return cursor; }
  cRadialPoly* GetArrow() const { return arrow; }
  cRadialPoly* GetGlow() const { return glow; }

 private:
  cRadialPoly* arrow = nullptr;
  cRadialPoly* glow = nullptr;
  ARGB color = 0xFF0000FFu;
  int32_t mode = kModeArrow;
  cSprite* cursor = nullptr;
};
