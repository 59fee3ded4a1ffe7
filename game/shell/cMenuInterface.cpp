#include "game/shell/cMenuInterface.h"

#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"

cMenuInterface::cMenuInterface() {
  SetType("MENUINTERFACE");
  SetName("MenuInterface");
  SetKey(kSortKey);
  SetHandler(this);
}

void cMenuInterface::AddProfileButton(cProfile* profile) { profileRows.Add(profile); }

void cMenuInterface::OnQuitRequest() {
  cGame* game = cGame::GetGame();
  if (game && game->GetProfile()) game->GetProfile()->Save();
}
