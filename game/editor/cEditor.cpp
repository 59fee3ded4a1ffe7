#include "game/editor/cEditor.h"

#include "game/shell/cGame.h"
#include "render/cRenderer.h"

cEditor::cEditor() {
  SetName("Editor");
  SetType("EDITOR");
}

void cEditor::ClearSelection() {
  ++selectionClears;
  cGame* game = cGame::GetGame();
  cRenderer* renderer = GetRenderer();
  if (!game || game->GetState() != cGame::kStateLoadScreen || game->IsInsideUpdate() ||
      (renderer && renderer->IsInsideFrame())) {
    ++unsafeSelectionClears;
  }
}
