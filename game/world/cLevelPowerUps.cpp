// The player's running power-up: its steps, its hits and its end.
#include "game/world/cLevel.h"

void cLevel::StepPowerUp(float) {}
