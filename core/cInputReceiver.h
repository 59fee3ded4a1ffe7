// What the window procedure hands to the root interface: the pointer, the buttons (0 left,
// 1 middle, 2 right), the wheel (120 per notch), typed characters and the keyboard's re-acquisition
// on activation. The root interface implements it; the application keeps the one in use.
#pragma once
#include <cstdint>

class cInputReceiver {
 public:
  virtual ~cInputReceiver() = default;
  virtual void OnMouseDown(int32_t button) = 0;
  virtual void OnMouseUp(int32_t button) = 0;
  virtual void OnMouseWheel(int32_t delta) = 0;
  virtual void OnChar(int32_t character) = 0;
  virtual void AcquireKeyboard() = 0;
  // The pointer's position in window pixels; marks it moved.
  virtual void SetPointerPixel(int32_t x, int32_t y) = 0;
};
