// The load screen: what the player sees while the job thread rebuilds the world. A token picture
// turns near the middle of a black screen with a coloured glow turning the other way behind it.
// Its layer (sort key 192) draws into the render target of the blur material "GAME/Blur", and a
// full-screen rectangle that the root interface keeps shows the blurred picture over it. The game
// makes one at start-up, picks a token and shows it on entering the load state, hides it on
// entering the world and deletes it at shut-down.
//
//   cLoadScreen* screen = new cLoadScreen;   // after the renderer and the root interface
//   screen->PickToken(); screen->Show(true);
//   screen->Update(dt);                      // every frame of the load state
//   cLoadScreen::Delete(screen);
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cSortable.h"

class cLayer;
class cRectangle;
class cSprite;

class cLoadScreen {
 public:
  QV_POOLED("cLoadScreen")

  static constexpr int32_t kLayerKey = 192;
  static constexpr int32_t kTokenCount = 7;
  // Radians per second of the token; the glow turns at -0.75 times its angle.
  static constexpr float kTurnRate = 2.0f;
  static constexpr float kGlowTurn = -0.75f;
  static constexpr float kTokenSize = 192.0f;
  static constexpr float kGlowSize = 256.0f;
  static constexpr ARGB kRectangleColor = 0xCFFFFFFFu;
  // The picture sits at x = (vw - 2133) x 0.5 + 950, y = 560: at 950 on a 16:9 screen.
  static constexpr float kWideWidth = 2133.0f;
  static constexpr float kPictureX = 950.0f;
  static constexpr float kPictureY = 560.0f;

  struct Token {
    const char* texture;
    ARGB glow;
  };
  static const Token kTokens[kTokenCount];

  // The layer (hidden), the blur, the rectangle and the two sprites; the seed from the tick count.
  // Without a renderer there is nothing to draw into: only the record is made.
  cLoadScreen();
  // Takes the sprites out of the layer and the layer out of the renderer, and deletes them.
  static void Delete(cLoadScreen* screen);

  // The layer is visible while shown.
  void Show(bool on);
  // Turns the sprites while shown; nothing at all while hidden.
  void Update(float dt);
  // The next picture from the seed: index ((seed >> 1) mod 70) div 10.
  void PickToken();

  bool IsShown() const { return shown; }
  float GetAngle() const { return angle; }
  uint32_t GetSeed() const { return seed; }
  void SetSeed(uint32_t value) { seed = value; }
  // The last picked picture, -1 before the first pick.
  int32_t GetTokenIndex() const { return tokenIndex; }
  cLayer* GetLayer() const { return layer; }
  cSprite* GetTokenSprite() const { return tokenSprite; }
  cSprite* GetGlowSprite() const { return glowSprite; }
  // The rectangle in the root interface; it stays there after the load screen is gone.
  cRectangle* GetRectangle() const { return rectangle; }

 private:
  ~cLoadScreen();
  cLoadScreen(const cLoadScreen&) = delete;
  cLoadScreen& operator=(const cLoadScreen&) = delete;

  cLayer* layer = nullptr;
  bool shown = false;
  uint32_t seed = 0;
  cSprite* tokenSprite = nullptr;
  cSprite* glowSprite = nullptr;
  float angle = 0.0f;
  int32_t tokenIndex = -1;
  cRectangle* rectangle = nullptr;
};
