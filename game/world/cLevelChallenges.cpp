// The rules of the timed and survival challenges.
#include "game/world/cLevel.h"

void cLevel::StepChallenges(float) {}
