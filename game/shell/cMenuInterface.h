// The menu screens as the actors use them: whether the menu is open (its backdrop shown), which
// keeps their idle wing sounds quiet. Until the menu screens of the game shell are built, that is
// all it holds: the flag as it is set. A game without a menu interface counts as closed.
#pragma once
#include "base/cSortable.h"

class cMenuInterface {
 public:
  QV_POOLED("cMenuInterface")

  bool IsOpen() const { return open; }
  void SetOpen(bool on) { open = on; }

 private:
  bool open = false;
};
