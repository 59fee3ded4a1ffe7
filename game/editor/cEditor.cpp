#include "game/editor/cEditor.h"

cEditor::cEditor() {
  SetName("Editor");
  SetType("EDITOR");
}
