// A look inside the in-game interface for tests: its widgets, particle systems, emitters and
// state by their own names.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "game/shell/cGameInterface.h"
#include "gui/cButton.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "render/cTexture.h"
#include "scene/cParticleSystem.h"
#include "scene/cSprite.h"

// Opens the in-game interface to tests in two ways: by name, through a list that pairs each widget
// with its member's name, and directly, through accessors for particle systems, emitters and
// state. The probe holds just the pointer, so it is cheap to make on the spot, as the counting
// helpers below do for each query. It neither owns nor checks the interface, which must be alive
// while the probe is used.
struct cGameInterfaceProbe {
  explicit cGameInterfaceProbe(cGameInterface* hud) : h(hud) {}
  cGameInterface* h;

  // Lets a test call the interface's public methods through the same probe.
  cGameInterface* operator->() const { return h; }

  // Every widget in construction order, named after its member ("vialBars1" for vialBars[1]).
  std::vector<std::pair<std::string, cInterfaceObject*>> Widgets() const {
    std::vector<std::pair<std::string, cInterfaceObject*>> out;
    auto one = [&out](const std::string& name, cInterfaceObject* w) { out.emplace_back(name, w); };
    // Takes an array of pointers to any widget type and converts each element to the base pointer.
    // An array of three named "vials" would give vials0, vials1 and vials2.
    auto many = [&out](const std::string& name, auto* const* ws, int32_t n) {
      for (int32_t i = 0; i < n; ++i) out.emplace_back(name + std::to_string(i), ws[i]);
    };
    const cGameInterface& g = *h;
    one("fadeOverlay", g.fadeOverlay);
    one("cinemaBarTop", g.cinemaBarTop);
    one("cinemaBarBottom", g.cinemaBarBottom);
    many("storyImages", g.storyImages, cGameInterface::kStoryImageCount);
    one("skipButton", g.skipButton);
    one("bottomBar", g.bottomBar);
    one("manaFlashBar", g.manaFlashBar);
    one("manaBar", g.manaBar);
    one("manaFrame", g.manaFrame);
    one("manaFrozenFrame", g.manaFrozenFrame);
    one("lowManaText", g.lowManaText);
    one("manaText", g.manaText);
    one("enemyManaFlashBar", g.enemyManaFlashBar);
    one("enemyManaBar", g.enemyManaBar);
    one("enemySpellBar", g.enemySpellBar);
    one("enemyManaFrame", g.enemyManaFrame);
    one("enemySpellGlow", g.enemySpellGlow);
    many("vialOrbs", g.vialOrbs, cGameInterface::kVialOrbCount);
    // The four parts of one vial are built together, so the list runs vialBars0, vials0,
    // vialLabels0, vialTexts0, then vialBars1. Four separate loops would give the same names but
    // lose the construction order.
    for (int32_t k = 0; k < cGameInterface::kVialCount; ++k) {
      one("vialBars" + std::to_string(k), g.vialBars[k]);
      one("vials" + std::to_string(k), g.vials[k]);
      one("vialLabels" + std::to_string(k), g.vialLabels[k]);
      one("vialTexts" + std::to_string(k), g.vialTexts[k]);
    }
    one("scorePanel", g.scorePanel);
    one("scoreText", g.scoreText);
    one("challengeText", g.challengeText);
    one("scrollPanel", g.scrollPanel);
    one("scrollBar", g.scrollBar);
    one("scrollText", g.scrollText);
    many("crystalIcons", g.crystalIcons, cGameInterface::kCrystalIconCount);
    one("talkPanel", g.talkPanel);
    one("talkText", g.talkText);
    one("lowManaWarning", g.lowManaWarning);
    one("trophyPanel", g.trophyPanel);
    one("progressBar", g.progressBar);
    one("progressCenter", g.progressCenter);
    many("progressCrystals", g.progressCrystals, cGameInterface::kProgressCrystalCount);
    one("progressCrystalGlow", g.progressCrystalGlow);
    one("effectsPanel", g.effectsPanel);
    // Each slot's fly image comes directly before its button, again following construction.
    for (int32_t k = 0; k < cGameInterface::kPowerUpSlotCount; ++k) {
      one("powerUpFlyImages" + std::to_string(k), g.powerUpFlyImages[k]);
      one("powerUpButtons" + std::to_string(k), g.powerUpButtons[k]);
    }
    one("targetCursor", g.targetCursor);
    one("targetArrow", g.targetArrow);
    one("statsText", g.statsText);
    one("hintTitleText", g.hintTitleText);
    one("hintBodyText", g.hintBodyText);
    return out;
  }
  // Builds the whole list anew and searches it by exact name. An unknown name records a test
  // failure without ending the test, and the caller gets null.
  cInterfaceObject* Widget(const std::string& name) const {
    for (const auto& [n, w] : Widgets()) {
      if (n == name) return w;
    }
    ADD_FAILURE() << "no widget " << name;
    return nullptr;
  }
  // Null if the widget exists but is of another type. Unlike an unknown name, that case records no
  // failure by itself.
  ciImagePanel* Panel(const std::string& name) const { return dynamic_cast<ciImagePanel*>(Widget(name)); }
  cText* Text(const std::string& name) const { return dynamic_cast<cText*>(Widget(name)); }
  cButton* Button(const std::string& name) const { return dynamic_cast<cButton*>(Widget(name)); }

  // The particle systems and their emitters.
  cpsFlow* OrbFlow() const { return h->orbFlow; }
  cpsFlow* SteamFlow() const { return h->steamFlow; }
  cpsFlow* ScrollGlowFlow() const { return h->scrollGlowFlow; }
  cpsFlow* StarsFlow() const { return h->starsFlow; }
  cpsFlow* BubbleFlow(int32_t k) const { return h->bubbleFlows[k]; }
  // The probe's const covers only its pointer, so the emitters come back writable from a const
  // method.
  cpeSimplePointEmitter& SteamEmitter(int32_t k) const { return h->steamEmitters[k]; }
  cpeSimplePointEmitter& StarsEmitter(int32_t k) const { return h->starsEmitters[k]; }
  cpeSimplePointEmitter& BubbleEmitter(int32_t k) const { return h->bubbleEmitters[k]; }
  cpeSimplePointEmitter& ScrollGlowEmitter() const { return h->scrollGlowEmitter; }
  cpeSimplePointEmitter& OrbEmitter(int32_t k) const { return h->orbEmitters[k]; }
  cpeField& StarsField() const { return h->starsField; }

  // The widget's state as the tests read it.
  ciImagePanel* Story(int32_t i) const { return h->storyImages[i]; }
  ciImagePanel* Orb(int32_t i) const { return h->vialOrbs[i]; }
  ciImagePanel* Icon(int32_t i) const { return h->crystalIcons[i]; }
  ciImagePanel* Crystal(int32_t i) const { return h->progressCrystals[i]; }
  // Writable: tests stand in for the frame update's animation of the glows.
  cGameInterface::StoryGlow& Glow(int32_t i) const { return h->storyGlows[i]; }
  cpeSimplePointEmitter& Flow(int32_t i) const { return h->storyFlowEmitters[i]; }
  float DisplayedEnemyMana() const { return h->displayedEnemyMana; }
  float VialFill(int32_t k) const { return h->vialFill[k]; }
  int32_t ShownTrophyLevel(int32_t i) const { return h->shownTrophyLevels[i]; }
  float TrophyTimer() const { return h->trophyTimer; }
  // Reads the generator's state without drawing from it, so looking does not change the numbers
  // that follow.
  uint32_t RandomState() const { return h->random.state; }
  const cVector3& FlowOffset(int32_t i) const { return h->storyFlowOffsets[i]; }
  int32_t FlowImage(int32_t i) const { return h->storyFlowImages[i]; }
  // The glow sprite's picture: a glow that was never set keeps the transparent one.
  std::string GlowTexture(int32_t i) const {
    // A glow without a sprite and a sprite without a texture both give an empty name.
    cTexture* t = h->storyGlows[i].sprite ? h->storyGlows[i].sprite->GetTexture(0, 0) : nullptr;
    return t ? t->GetName().CStr() : "";
  }
  // A mode and its timer as a switch would have left them, without the switch's set-up.
  void SetModeState(int32_t mode, float timer, int32_t next) const {
    h->mode = mode;
    h->modeTimer = timer;
    h->nextMode = next;
  }
  float ModeTimer() const { return h->modeTimer; }
  int32_t NextMode() const { return h->nextMode; }
  const cString& TalkTextId() const { return h->talkTextId; }
  float TalkFadeTimer() const { return h->talkFadeTimer; }
  float TalkTimer() const { return h->talkTimer; }
  float CrystalFlashTimer() const { return h->crystalFlashTimer; }
  int32_t CrystalFlashIndex() const { return h->crystalFlashIndex; }
};

// Vial orbs and crystal icons shown (in flight).
inline size_t OrbsInFlight(cGameInterface* hud) {
  size_t n = 0;
  // Counts by visibility alone: an orb that is not hidden counts as flying, wherever it is.
  for (int32_t i = 0; i < cGameInterface::kVialOrbCount; ++i) n += cGameInterfaceProbe(hud).Orb(i)->IsHidden() ? 0 : 1;
  return n;
}
inline size_t IconsInFlight(cGameInterface* hud) {
  size_t n = 0;
  for (int32_t i = 0; i < cGameInterface::kCrystalIconCount; ++i) n += cGameInterfaceProbe(hud).Icon(i)->IsHidden() ? 0 : 1;
  return n;
}
// A fly image leaves its construction colour when an announcement sends it to its slot.
inline bool AnyPowerUpFlew(cGameInterface* hud) {
  for (int32_t k = 0; k < cGameInterface::kPowerUpSlotCount; ++k) {
    // The comparison covers all four bytes, so a change of alpha alone counts as well. The colour
    // is not a sign of motion: an image that has landed still counts unless its colour returns to
    // 00FFFFFF.
    if (cGameInterfaceProbe(hud).Panel("powerUpFlyImages" + std::to_string(k))->GetColor() != 0x00FFFFFFu) return true;
  }
  return false;
}
// The interface's children that are not its own widgets: the screen texts of the text holders.
inline size_t ScreenTexts(cGameInterface* hud) {
  size_t own = 0;
  // Only direct children of the interface are taken off, because widgets placed inside another
  // panel are not in its child count. With 50 children of which 48 are listed widgets, 2 screen
  // texts remain. A new direct child widget must be added to the list above, or it is counted as a
  // screen text.
  for (const auto& [name, widget] : cGameInterfaceProbe(hud).Widgets()) own += widget->GetParent() == hud ? 1 : 0;
  return static_cast<size_t>(hud->GetChildCount()) - own;
}
