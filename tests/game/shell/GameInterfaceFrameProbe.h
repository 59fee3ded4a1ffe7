// The in-game interface's members that its frame and its events work on, for the tests.
#pragma once
#include "game/shell/cGameInterface.h"
#include "gui/cButton.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"

// The HUD's members the frame and the events work on.
struct cGameInterfaceFrameProbe {
  // Set by aggregate initialisation and used without a null check. The probe does not own the
  // interface, which must outlive it and any reference taken from it.
  cGameInterface* hud;
  // Returned by reference, as are the other numbers and flags here. A test can set the interface's
  // state directly before a frame and read it back afterwards.
  int32_t& mode() { return hud->mode; }
  float& clock() { return hud->clock; }
  float& modeTimer() { return hud->modeTimer; }
  float& announceCooldown() { return hud->announceCooldown; }
  float& displayedMana() { return hud->displayedMana; }
  float& displayedEnemyMana() { return hud->displayedEnemyMana; }
  float& displayedEnemySpell() { return hud->displayedEnemySpell; }
  float& displayedChallengeScore() { return hud->displayedChallengeScore; }
  // Points at the first element of the interface's own array, so writes go through to it. The
  // caller must keep the index in range.
  float* vialFill() { return hud->vialFill; }
  float& displayedScroll() { return hud->displayedScroll; }
  float& trophyTimer() { return hud->trophyTimer; }
  bool& frozen() { return hud->manaFrozenShown; }
  int32_t* slots() { return hud->powerUpSlots; }
  int32_t& selected() { return hud->selectedPowerUpSlot; }
  // Widgets come back as plain pointers: a test can change the widget, but not which one the
  // interface holds.
  ciImagePanel* manaBar() { return hud->manaBar; }
  ciImagePanel* manaFlashBar() { return hud->manaFlashBar; }
  ciImagePanel* enemyManaBar() { return hud->enemyManaBar; }
  ciImagePanel* enemyManaFlashBar() { return hud->enemyManaFlashBar; }
  ciImagePanel* enemySpellBar() { return hud->enemySpellBar; }
  ciImagePanel* enemySpellGlow() { return hud->enemySpellGlow; }
  cText* lowManaText() { return hud->lowManaText; }
  cText* lowManaWarning() { return hud->lowManaWarning; }
  cText* manaText() { return hud->manaText; }
  cText* scoreText() { return hud->scoreText; }
  cText* challengeText() { return hud->challengeText; }
  cButton* skipButton() { return hud->skipButton; }
  cButton* powerUpButton(int k) { return hud->powerUpButtons[k]; }
  ciImagePanel* targetCursor() { return hud->targetCursor; }
  // The slots' flights, the target arrow and the hint lines.
  ciImagePanel* flyImage(int k) { return hud->powerUpFlyImages[k]; }
  // The slots' trails share one array with other emitters and start at index 8, so slot 0 uses
  // emitter 8 and slot 2 emitter 10.
  cpeSimplePointEmitter& slotTrail(int k) { return hud->orbEmitters[8 + k]; }
  ciImagePanel* targetArrow() { return hud->targetArrow; }
  cText* hintTitleText() { return hud->hintTitleText; }
  cText* hintBodyText() { return hud->hintBodyText; }
  float& hintDelay() { return hud->hintDelay; }
  float& hintHoverTime() { return hud->hintHoverTime; }
  // The end of a level.
  ciImagePanel* bottomBar() { return hud->bottomBar; }
  ciImagePanel* talkPanel() { return hud->talkPanel; }
  ciImagePanel* progressBar() { return hud->progressBar; }
};
