// A text shown for a while: floating in the world at a point (facing the camera, laid out upwards)
// or lying on the screen inside the in-game interface. SetText starts it: it fades in with one of
// seven effects, holds, and fades out with the matching exit, then the holder removes itself.
//
//   holder->SetText(false, 4, 0.5f, 2.0f, 0.5f, cVector3(600, 300, 0), "GUI_READY", 64,
//                   0xFFFFFFFF, 0xFFC0C0C0);   // slides in from the left, holds 2 s, slides out
//
// Effects: 0 plain, 1 alpha fade, 2 shrinks from double size, 3 grows while rising over a bobbing
// arrow (in the world), 4 slides in from the left, 5 from the right, 6 grows from nothing. The
// holder owns its text widget wherever it lies.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "scene/cBody.h"

class cSprite;
class cText;

class ceTextHolder : public cBody {
 public:
  QV_POOLED("ceTextHolder")

  enum Phase : int32_t { kIdle = 0, kFadeIn = 1, kHold = 2, kFadeOut = 3 };
  enum Effect : int32_t {
    kPlain = 0,
    kAlphaFade = 1,
    kShrink = 2,
    kRise = 3,
    kFromLeft = 4,
    kFromRight = 5,
    kGrow = 6,
  };

  ceTextHolder();
  // A screen text is taken out of the in-game interface and deleted; a world text goes with the
  // holder's other children.
  ~ceTextHolder() override;

  // The text widget and the arrow; joins "TextHolders".
  void OnSpawn() override;
  // The phases; a removed holder only confirms its removal.
  void Update(float stepDt, float frameDt) override;
  cBody* Spawn(const cString& newName) override;

  // Replaces what is shown and starts over at the fade-in. position is in world units, or in
  // interface units (x and y) on the screen; times in seconds. Without an in-game interface a
  // screen text cannot be shown: the holder removes itself.
  void SetText(bool inWorld, int32_t effect, float fadeInTime, float holdTime, float fadeOutTime,
               const cVector3& position, const cString& text, float size, ARGB color, ARGB color2);
  void SetFont(const cString& fontName);
  // Per second.
  void SetVelocity(const cVector3& v) { velocity = v; }
  // Off: the hold never ends.
  void EndAfterHold(bool on) { endAfterHold = on; }
  cSprite* GetArrow() const { return arrow; }
  cText* GetText() const { return text; }
  int32_t GetPhase() const { return phase; }
  float GetPhaseTime() const { return phaseTime; }
  int32_t GetEffect() const { return effect; }
  float GetFadeInTime() const { return fadeInTime; }
  float GetHoldTime() const { return holdTime; }
  float GetFadeOutTime() const { return fadeOutTime; }
  bool IsInWorld() const { return inWorld; }
  // As SetText gave them.
  float GetSize() const { return size; }
  ARGB GetColor() const { return color; }
  ARGB GetColor2() const { return color2; }
  // Where SetText placed the text, and its drift per second.
  const cVector3& GetTextPosition() const { return position; }
  const cVector3& GetVelocity() const { return velocity; }

 private:
  // Takes the text out of the holder or the interface, without deleting it.
  void DetachText();
  void DeleteScreenText();
  // The text at glyph size s in the colours, centred, at its place: the world holder moves
  // itself, a screen text takes the position (x shifted by slide).
  void ShowText(float s, ARGB c1, ARGB c2, float slide);
  // Effect 3 in the world: the body lowered, the text lifted and the arrow bobbing; f is the
  // phase's 0-to-1 progress (1 while holding) and a the alpha.
  void ShowRise(float s, ARGB c1, ARGB c2, float f, int32_t a);
  // One frame of a fade with f rising from 0 to 1 (fading in) or falling to 0 (fading out).
  void ShowFade(float f, bool fadingIn);
  void ShowHold();

  cSprite* arrow = nullptr;
  cText* text = nullptr;
  int32_t phase = kIdle;
  int32_t effect = kPlain;
  float fadeInTime = 0.0f;
  float holdTime = 0.0f;
  float fadeOutTime = 0.0f;
  bool endAfterHold = true;
  bool inWorld = false;
  ARGB color = 0;
  ARGB color2 = 0;
  float size = 0.0f;
  cVector3 position;
  cVector3 velocity;
  float phaseTime = 0.0f;
  float clock = 0.0f;  // seconds since the text was set
};
