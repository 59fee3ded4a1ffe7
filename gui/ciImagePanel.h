// The image panel: one texture shown as a sprite over the panel's rectangle, with a colour fade
// and horizontal texture scrolling (pictures, backgrounds and icons of the screens).
//
//   ciImagePanel* p = new ciImagePanel();  p->SetImage("gui/backgrounds/menu");
//   p->FadeTo(0x00FFFFFF, 0.5f);             // fades out, then hides
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "gui/cInterfaceObject.h"

class cSprite;

class ciImagePanel : public cInterfaceObject {
 public:
  QV_POOLED("ciImagePanel")

  enum ScrollMode : int32_t { kScrollNone = 0, kScrollHorizontal = 1 };

  ciImagePanel();
  ~ciImagePanel() override;

  // Scrolling and the fade, then the widget's update.
  void Update(float stepDt, float frameDt) override;
  // The sprite takes the panel's rectangle.
  void UpdateLayout() override;

  // The texture (loaded if missing) on the sprite; the panel takes its image size. Nothing when
  // the name is the one set last.
  void SetImage(const cString& textureName);
  const cString& GetImageName() const { return imageName; }
  cSprite* SetColor(ARGB colour);
  ARGB GetColor() const;
  cSprite* GetSprite() const { return sprite; }
  // From the sprite's colour to this one; a fade towards the same colour goes on (a shorter time
  // brings its end forward). Time 0 or less sets the colour at once. The panel shows at once and
  // hides at the end of a fade to alpha 0.
  void FadeTo(ARGB colour, float time);
  bool IsFading() const { return fadeDuration != 0.0f; }
  float GetFadeDuration() const { return fadeDuration; }
  ARGB GetFadeTarget() const { return fadeTo; }
  // Mode 1 slides the texture left by speed texture widths per second.
  void SetScroll(int32_t mode, float speed) {
    scrollMode = mode;
    scrollSpeed = speed;
  }
  void ResetScroll();

 private:
  cSprite* sprite = nullptr;
  cString imageName;
  float fadeElapsed = 0.0f;
  float fadeDuration = 0.0f;
  ARGB fadeFrom = 0, fadeTo = 0;
  int32_t scrollMode = kScrollNone;
  float scrollSpeed = 0.0f;
  float scrollU = 0.0f, scrollV = 0.0f;
};
