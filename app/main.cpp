// The program: the game application over the engine's entry point.
#include "core/app/cZarvo.h"
#include "game/shell/cGame.h"

int main() {
  return RunProgram([]() -> cZarvo* { return new cGame(); });
}
