// The enemy's turn: its pushes and its twelve spells, and the spells running in its two slots.
#include "game/world/cLevel.h"

void cLevel::EnemyTurn(int32_t, int32_t) {}

void cLevel::StepEnemySpells(float) {}
