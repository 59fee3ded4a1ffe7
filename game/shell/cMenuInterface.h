// The menu as the game application and the actors use it so far: a widget of the root interface
// (sort key 3010, the handler of its own widgets) that keeps the screen it was switched to, the
// rows of its player list and whether it is open (its backdrop shown, which keeps the actors' idle
// wing sounds quiet), and on a quit request saves the current profile. Until the menu screens are
// built it shows nothing and is open only when set so. A game without a menu counts as closed.
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "core/cEventHandler.h"
#include "gui/cInterfaceObject.h"

class cProfile;

class cMenuInterface : public cInterfaceObject, public cEventHandler {
 public:
  QV_POOLED("cMenuInterface")

  static constexpr int32_t kSortKey = 3010;
  // The screen with the menu closed: its side panel out of sight.
  static constexpr int32_t kScreenClosed = 11;
  static constexpr int32_t kMaxProfileRows = 8;

  cMenuInterface();

  void SetScreen(int32_t screen) { currentScreen = screen; }
  int32_t GetScreen() const { return currentScreen; }
  // A row of the player list for the profile; null is the row that makes a new player.
  void AddProfileButton(cProfile* profile);
  int32_t GetProfileRowCount() const { return profileRows.GetCount(); }
  cProfile* GetProfileRow(int32_t row) const { return profileRows[row]; }
  // Whether the menu covers the game (the actors keep quiet while it does); closed until set.
  bool IsOpen() const { return open; }
  void SetOpen(bool on) { open = on; }
  // The program is asked to end: the current profile is saved.
  void OnQuitRequest();

 private:
  int32_t currentScreen = 0;
  bool open = false;
  cArray<cProfile*> profileRows;
};
