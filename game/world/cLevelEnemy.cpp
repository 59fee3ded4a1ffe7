// The enemy's move search, its choice and its step in the level's frame.
#include "game/world/cLevel.h"

void cLevel::ClearAIMoves() {}

void cLevel::SearchAIMoves() {}

void cLevel::StepEnemy(float) {}
