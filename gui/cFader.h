// The fader: one colour over the whole interface whose opacity rises or falls over time. The root
// interface owns three of them for screen transitions ("TopFader" above everything, "MiddleFader"
// above ordinary widgets, "BottomFader" below them); the game shell drives them.
//
//   fader->SetFull();  fader->FadeOut(2.0f);   // black clearing in two seconds
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "gui/cInterfaceObject.h"

class cRectangle;

class cFader : public cInterfaceObject {
 public:
  QV_POOLED("cFader")

  enum State : int32_t { kFadingIn = 0, kFadingOut = 1, kOff = 2, kFull = 3 };

  cFader();

  // The widget's update, then the level; while it changes the layout follows at once.
  void Update(float stepDt, float frameDt) override;
  // The rectangle over the whole interface; the fader starts inactive.
  void CreateModels() override;
  void ReleaseModels() override;
  // The rectangle's corners take the colour at the level's opacity.
  void UpdateLayout() override;

  // Level 1 at once; the next update moves it to full.
  void SetFull();
  // To full, or to off (inactive), over time seconds; 0 or less reaches the end at once.
  void FadeIn(float time);
  void FadeOut(float time);
  void ResetColor() { color = 0xFF000000u; }
  void SetColor(ARGB colour) {
    color = colour;
    dirty = true;
  }
  ARGB GetColor() const { return color; }
  int32_t GetState() const { return state; }
  float GetLevel() const { return level; }
  float GetSpeed() const { return speed; }
  cRectangle* GetRectangle() const { return rect; }

 private:
  ARGB color = 0xFF000000u;
  float level = 0.0f;
  float speed = 1.0f;
  int32_t state = kOff;
  cRectangle* rect = nullptr;
};
