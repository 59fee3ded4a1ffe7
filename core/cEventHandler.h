// Receiver of widget events. Widgets call their handler with the event number and the widget's
// own user id; the menus, the in-game interface, the world and the editor implement it.
//
// Events: 0 mouse move, 1 enter, 2 leave, 3 down, 4 up, 5 click, 6 double click, 7 drag,
// 8 drop hover, 9 drop, 10 wheel, 11 key down, 12 key up, 13 character. The meaning of a, b and c
// depends on the event (button number, wheel delta, key code, dragged widget).
#pragma once
#include <cstdint>

class cInterfaceObject;

class cEventHandler {
 public:
  virtual ~cEventHandler() = default;
  virtual void OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b,
                       void* c) {}
};
