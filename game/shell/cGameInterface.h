// The in-game interface (the HUD) of a running level: one widget, covering the screen (W x 1200
// interface units), that owns everything two-dimensional drawn over the world while a level is
// played: the cinematic bars and their skip button, eight story pictures with ten glows and ten
// particle flows, the bottom bar with both sides' mana bars, the enemy's spell gauge, two potion
// vials, the score, challenge and scroll displays, flying orbs and icons, the talk box, the
// low-mana warnings, the chapter progress bar with its crystals, the achievement trophy, three
// power-up slots with the target cursor, the hint texts and a statistics text, with the particle
// systems that animate them. The world creates one, is its event handler and attaches it to the
// root interface; a layout mode (1 level start, 2 intro, 5 play, 9 level end, 0 and 8 off) lays
// it out, and the level's story commands and the board stage their effects through it.
//
//   hud->SetMode(cGameInterface::kModeLevelStart);   // 2 s later the intro, 1 s after that play
//   hud->SetCinematicMode(true, false);              // the bars slide in over 2 s
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "core/cEventHandler.h"
#include "gui/cInterfaceObject.h"
#include "scene/cParticleEffector.h"

#include "base/cArray.h"

class cButton;
class ceToken;
class ciImagePanel;
class cGameWorld;
class cLevel;
class cProfile;
class cpsFlow;
class cSprite;
class cText;

class cGameInterface : public cInterfaceObject, public cEventHandler {
 public:
  QV_POOLED("cGameInterface")

  static constexpr int32_t kModeOff = 0;
  static constexpr int32_t kModeLevelStart = 1;
  static constexpr int32_t kModeIntro = 2;
  static constexpr int32_t kModePlaying = 5;
  static constexpr int32_t kModeAfterEnd = 8;
  static constexpr int32_t kModeLevelEnd = 9;

  static constexpr int32_t kStoryImageCount = 8;
  static constexpr int32_t kStoryGlowCount = 10;
  static constexpr int32_t kStoryFlowCount = 10;
  static constexpr int32_t kPowerUpSlotCount = 3;
  static constexpr int32_t kVialCount = 2;
  static constexpr int32_t kVialOrbCount = 16;
  static constexpr int32_t kCrystalIconCount = 8;
  static constexpr int32_t kProgressCrystalCount = 20;
  static constexpr int32_t kAchievementCount = 9;

  // The story pictures stand in a 2133-unit-wide frame centred on the screen.
  static constexpr float kStoryFrameWidth = 2133.0f;
  static constexpr float kStoryFrameLeft = 595.3125f;
  static constexpr float kStoryTop = 214.453125f;

  // A glow sprite of a story scene: kind -1 none, 0 and 1 blob, 2 glow. "from" values are where
  // the running fade started, the others its targets.
  struct StoryGlow {
    int32_t kind = 0;
    cSprite* sprite = nullptr;  // a model of effectsPanel
    float fadeElapsed = 0.0f;
    float fadeTime = 0.0f;
    ARGB fromColour = 0;
    ARGB colour = 0;
    float fromSize = 0.0f;
    float size = 0.0f;
    float speed = 0.0f;
    float phase = 0.0f;
  };

  cGameInterface();
  // SetMode(0) first (the music comes back, the world pauses), then the emitters let go of their
  // systems before the widget tree (and with it every system and sprite) is deleted.
  ~cGameInterface() override;

  // ---- Modes ----
  // The set-up of the new mode; the same mode again does nothing, a mode without a set-up is only
  // stored.
  void SetMode(int32_t newMode);
  int32_t GetMode() const { return mode; }
  // Off, then the story back to none.
  void Reset();

  // ---- Accessors ----
  int32_t GetPowerUpSlot(int32_t slot) const {
    return slot >= 0 && slot < kPowerUpSlotCount ? powerUpSlots[slot] : -1;
  }
  bool IsLevelWon() const { return levelWon; }
  // The end-of-level checks set it; loading a level clears it.
  void SetLevelWon(bool won) { levelWon = won; }
  float GetDisplayedMana() const { return displayedMana; }
  // Scenes staged without the frame update set the shown mana themselves.
  void SetDisplayedMana(float mana) { displayedMana = mana; }
  bool IsCinematic() const { return cinematic; }
  const cVector3& GetTargetPosition() const { return targetPosition; }
  void SetTargetPosition(const cVector3& p) { targetPosition = p; }
  void FadeScreen(ARGB colour, float time);
  // The selected slot empties and nothing stays selected.
  void ConsumeSelectedPowerUp();
  int32_t GetSelectedPowerUpSlot() const { return selectedPowerUpSlot; }
  void SetSelectedPowerUpSlot(int32_t slot) { selectedPowerUpSlot = slot; }
  float GetAnnounceCooldown() const { return announceCooldown; }
  void SetAnnounceCooldown(float seconds) { announceCooldown = seconds; }
  // The HUD's own hint title (the one shown when the pointer rests on the HUD itself).
  const cString& GetHintTitle() const { return tipLine1; }
  void SetHintTitle(const cString& title) { tipLine1 = title; }
  ciImagePanel* GetFadeOverlay() const { return fadeOverlay; }
  // Null outside 0-7.
  ciImagePanel* GetStoryImage(int32_t index) const;
  // The editor's paused view keeps the first story picture out of the way.
  void HideFirstStoryPicture();

  // ---- Story and effects ----
  void SetCinematicMode(bool on, bool instant);
  // The last id asked for while a change is pending wins.
  void ShowTalk(const cString& textId);
  // Indices outside 0-9 do nothing; texture "default" keeps the sprite's.
  void SetStoryGlow(int32_t glow, int32_t kind, float x, float y, float size, float speed, ARGB colour,
                    float fadeTime, const cString& texture);
  void FadeOutStoryGlow(int32_t glow);
  // Kinds "glitter" and "steam"; anything else, a flow outside 0-9 or a picture outside 0-7, does
  // nothing.
  void SetStoryParticleFlow(int32_t flow, const cString& kind, float rate, float x, float y, ARGB colour,
                            int32_t image);
  void ResetStory();
  void ShowProgressBar(bool show);
  // (x, y) in interface units; dropped when every orb (icon) is in flight.
  void LaunchVialOrb(float x, float y, ARGB colour, int32_t vial, float extraTime);
  void LaunchCrystalIcon(float x, float y);
  // A power-up of that kind and grade earned at (x, y); the slot taken, or -1 with every slot full.
  int32_t AnnouncePowerUp(int32_t kind, int32_t grade, float x, float y);
  void SetPowerUpSlot(int32_t slot, int32_t kind);
  // Nothing selected; the level's target mode and power-up kind back to 0.
  void CancelTargeting();

  // ---- Loading ----
  // Set by the world's clearing on the job thread and released when the load hands back: while
  // set, the frame update leaves the HUD alone, as the job thread lays it out and resets it.
  void SetFrameUpdateHeld(bool held) { frameUpdateHeld.store(held); }
  bool IsFrameUpdateHeld() const { return frameUpdateHeld.load(); }

  // "1.234.567" with the language's thousands separator; a negative value is "-" and the grouped
  // magnitude.
  static cString FormatGroupedNumber(int32_t value);

  // The frame update, in its fixed order of steps.
  void Update(float stepDt, float frameDt) override;
  // The skip button, the power-up buttons, and the widget events the world passes on.
  void OnEvent(cInterfaceObject* sender, int32_t event, int32_t userId, float a, float b, void* c) override;

  // The events the world passed on, as they came (until the events' own handling is built).
  struct Event {
    int32_t event;
    int32_t userId;
    float a;
    float b;
  };
  const cArray<Event>& GetEvents() const { return events; }

 private:
  cArray<Event> events;

  // Tests look at the widget tree and the state through this.
  friend struct cGameInterfaceProbe;

  // The interface width W (an integer: W div 2 and W x 0.5 differ).
  static int32_t InterfaceWidth();
  // The left edge of the story pictures for the current width.
  static float StoryLeft();
  // The screen point, in interface units, of a world point through the world layer's view; false
  // when the point is at or behind the eye.
  static bool ScreenPointOf(const cVector3& p, float& x, float& y);
  // The game's token class of a kind; null without a game or for a kind it does not have (-1
  // included).
  static ceToken* TokenKind(int32_t kind);
  // "tokens/" + the class's power-up in lower case + "_" + the grade in two digits.
  static cString PowerUpPicture(const ceToken* token, int32_t grade);

  // Where the power-up buttons are built and where the flying pictures land.
  static constexpr float kSlotX[kPowerUpSlotCount] = {173.0f, 285.0f, 396.0f};
  static constexpr float kSlotY[kPowerUpSlotCount] = {986.0f, 990.0f, 986.0f};

  void BuildWidgets();
  void BuildParticles();
  void LayOutPlay();
  void SetUpOff(int32_t leaving);

  // ---- The frame update's steps (in the order Update runs them) ----
  void HoldEndOfLevel(float dt);                 // 2
  void AnnounceAchievements(float dt);           // 3
  void AdvanceClock(float dt);                   // 4
  void ShowFrozenMana(float dt);                 // 5
  void FlashProgressCrystals(float dt);          // 6
  void ShowTalkText(float dt);                   // 7
  void AnimateStoryGlows(float dt);              // 8
  void BlinkTask(float dt);                      // 9
  void ApplyEffectors(float dt);                 // 10
  void PlaceStoryFlows(float dt);                // 11
  void TrailVialOrbs(float dt);                  // 12
  void TrailCrystalIcons(float dt);              // 13
  void ShowPowerUpSlots(float dt);               // 14
  void ShowPlayerMana(float dt);                 // 15
  void CheckDefeat(float dt);                    // 16
  void CheckBattleVictory(float dt);             // 17
  void ShowChallenge(float dt);                  // 18
  void ShowEnemyMana(float dt);                  // 19
  void ShowPotionOrScroll(float dt);             // 20
  void SpinSteam(float dt);                      // 21
  void ShowStatistics(float dt);                 // 22
  void CountDownMode(float dt);                  // 23
  void ShowHints(float dt);                      // 24
  void LayOutPowerUpButtons(float dt);           // 25

  // ---- Widgets, in construction order ----
  ciImagePanel* fadeOverlay = nullptr;
  ciImagePanel* cinemaBarTop = nullptr;
  ciImagePanel* cinemaBarBottom = nullptr;
  ciImagePanel* storyImages[kStoryImageCount] = {};
  cButton* skipButton = nullptr;
  ciImagePanel* bottomBar = nullptr;
  ciImagePanel* manaFlashBar = nullptr;
  ciImagePanel* manaBar = nullptr;
  ciImagePanel* manaFrame = nullptr;
  ciImagePanel* manaFrozenFrame = nullptr;
  cText* lowManaText = nullptr;
  cText* manaText = nullptr;
  ciImagePanel* enemyManaFlashBar = nullptr;
  ciImagePanel* enemyManaBar = nullptr;
  ciImagePanel* enemySpellBar = nullptr;
  ciImagePanel* enemyManaFrame = nullptr;
  ciImagePanel* enemySpellGlow = nullptr;
  ciImagePanel* vialOrbs[kVialOrbCount] = {};
  ciImagePanel* vialBars[kVialCount] = {};
  ciImagePanel* vials[kVialCount] = {};
  ciImagePanel* vialLabels[kVialCount] = {};
  cText* vialTexts[kVialCount] = {};
  ciImagePanel* scorePanel = nullptr;
  cText* scoreText = nullptr;
  cText* challengeText = nullptr;
  ciImagePanel* scrollPanel = nullptr;
  ciImagePanel* scrollBar = nullptr;
  cText* scrollText = nullptr;
  ciImagePanel* crystalIcons[kCrystalIconCount] = {};
  ciImagePanel* talkPanel = nullptr;
  cText* talkText = nullptr;
  cText* lowManaWarning = nullptr;
  ciImagePanel* trophyPanel = nullptr;
  ciImagePanel* progressBar = nullptr;
  ciImagePanel* progressCenter = nullptr;
  ciImagePanel* progressCrystals[kProgressCrystalCount] = {};
  ciImagePanel* progressCrystalGlow = nullptr;
  ciImagePanel* effectsPanel = nullptr;
  ciImagePanel* powerUpFlyImages[kPowerUpSlotCount] = {};
  cButton* powerUpButtons[kPowerUpSlotCount] = {};
  ciImagePanel* targetCursor = nullptr;
  ciImagePanel* targetArrow = nullptr;
  cText* statsText = nullptr;
  cText* hintTitleText = nullptr;
  cText* hintBodyText = nullptr;

  // ---- Particle systems (models of the widgets that carry them), emitters and the field ----
  cpsFlow* orbFlow = nullptr;
  cpsFlow* steamFlow = nullptr;
  cpsFlow* scrollGlowFlow = nullptr;
  cpsFlow* starsFlow = nullptr;
  cpsFlow* bubbleFlows[kVialCount] = {};
  cpeSimplePointEmitter orbEmitters[kVialOrbCount];
  cpeSimplePointEmitter steamEmitters[2];
  cpeSimplePointEmitter starsEmitters[2];
  cpeSimplePointEmitter scrollGlowEmitter;
  cpeSimplePointEmitter bubbleEmitters[kVialCount];
  cpeSimplePointEmitter storyFlowEmitters[kStoryFlowCount];
  cpeField starsField;

  // ---- State ----
  int32_t mode = kModeOff;
  int32_t nextMode = kModeOff;
  float modeTimer = 0.0f;  // seconds to nextMode; 0 none
  float clock = 0.0f;      // seconds since construction
  float hintDelay = 0.0f;
  float hintHoverTime = 0.0f;
  StoryGlow storyGlows[kStoryGlowCount];
  cVector3 storyFlowOffsets[kStoryFlowCount];
  int32_t storyFlowImages[kStoryFlowCount] = {};
  bool manaFrozenShown = false;
  float displayedMana = 0.0f;
  float displayedEnemyMana = 0.0f;
  float displayedEnemySpell = 0.0f;
  float vialFill[kVialCount] = {};
  float displayedScroll = 0.0f;
  float displayedChallengeScore = 0.0f;
  cString talkTextId;
  float talkFadeTimer = 0.0f;
  float talkTimer = 0.0f;
  float taskBlinkTimer = 0.0f;
  int32_t powerUpSlots[kPowerUpSlotCount] = {-1, -1, -1};
  int32_t selectedPowerUpSlot = -1;
  cVector3 targetPosition;  // (0, 0, 0) until the level's hover sets it
  float trophyTimer = 0.0f;
  int32_t shownTrophyLevels[kAchievementCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  float crystalFlashTimer = 0.0f;
  int32_t crystalFlashIndex = 0;
  float announceCooldown = 0.0f;  // seconds
  cRandom random;
  bool cinematic = false;
  bool levelWon = false;
  std::atomic<bool> frameUpdateHeld{false};

  // ---- The frame update and the events ----
  // The frame's tests read the bars and the slots through this.
  friend struct cGameInterfaceFrameProbe;
  // The survival enemy's end (step 18) and the statistics text (step 22).
  void EndSurvivalEnemy(float dt);
  // The potion and scroll levels' completion, once their displays have moved (step 20).
  void CheckTaskCompletion(float dt);
  void ShowStatisticsText(float dt);
  // A click while playing: the skip button, or a power-up slot's button.
  void OnPlayClick(cInterfaceObject* sender);
  // The selected slot's targeting cancelled: nothing selected, the level back to no target.
  void CancelSelection(cLevel* level);
  // ---- end of the frame update and the events ----
};
