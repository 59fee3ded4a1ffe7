// The whole menu of the game: the logo sequence at start, the main menu, choosing and naming a
// player, options, achievements, token upgrades, difficulty, high scores, and the panels over a
// running level (pause, restart and defeat popups, the story briefing, the corner menu button).
// One full-screen widget (sort key 3010) owns every widget of every screen from the start; the
// screens only show, hide, move and re-text them. It is the handler of its own widgets.
//
//   cMenuInterface* menu = new cMenuInterface;   // black, the first logo 0.1 s later
//   root->AddObject(menu);  menu->AddProfileButton(profile);  menu->AddProfileButton(nullptr);
//   menu->SetScreen(cMenuInterface::kScreenMainMenu);
//
// Screens (the ids are fixed: the game and the level scripts use them): 1-3 brand logos, 4 the
// company logo, 6 the start of the main menu (loads the menu level), 7 main menu, 8 achievements,
// 9 token upgrade, 11 closed, 13 options, 14 choose player, 15 enter name, 16 in game, 17 pause,
// 18 restart question, 19 delete-profile question, 20 the panel's one-second slide (internal),
// 21 restart-story question, 22 difficulty, 23 level failed, 24 high scores.
//
// Construction is in this file's source; SetScreen, ShowBackdrop, ShowPopup and IsOpen in
// cMenuScreens.cpp; OnEvent and OnQuitRequest in cMenuInput.cpp; Update in cMenuUpdate.cpp.
#pragma once
#include <cstdint>

#include "base/Maths.h"
#include "base/cString.h"
#include "core/cEventHandler.h"
#include "gui/cInterfaceObject.h"

class cButton;
class cFader;
class cProfile;
class cText;
class ciImagePanel;

class cMenuInterface : public cInterfaceObject, public cEventHandler {
 public:
  QV_POOLED("cMenuInterface")

  static constexpr int32_t kSortKey = 3010;
  static constexpr int32_t kMaxProfileRows = 8;
  static constexpr int32_t kMaxNameLength = 15;

  enum Screen : int32_t {
    kScreenBrandLogo1 = 1,
    kScreenBrandLogo2 = 2,
    kScreenBrandLogo3 = 3,
    kScreenCompanyLogo = 4,
    kScreenMenuStart = 6,
    kScreenMainMenu = 7,
    kScreenAchievements = 8,
    kScreenUpgrade = 9,
    kScreenClosed = 11,
    kScreenOptions = 13,
    kScreenChoosePlayer = 14,
    kScreenEnterName = 15,
    kScreenInGame = 16,
    kScreenPause = 17,
    kScreenRestart = 18,
    kScreenDeleteProfile = 19,
    kScreenPanelSlide = 20,
    kScreenRestartStory = 21,
    kScreenDifficulty = 22,
    kScreenLevelFailed = 23,
    kScreenHighScores = 24,
  };

  // Main button index.
  enum MainButton : int32_t {
    kPlayStory = 0,
    kChallenge1 = 1,
    kOptions = 2,
    kAchievements = 3,
    kQuit = 4,
    kChangePlayer = 5,
    kChallenge2 = 6,
    kContinueStory = 7,
    kMainButtonCount = 8,
  };

  // Keyboard scan codes the menu reacts to.
  static constexpr int32_t kKeyEscape = 1;
  static constexpr int32_t kKeyReturn = 28;
  static constexpr int32_t kKeySpace = 57;
  static constexpr int32_t kKeyDelete = 211;
  static constexpr int32_t kCharBackspace = 8;

  // A volume bar: its frame, the bar that shows the level, and its label.
  struct VolumeBar {
    ciImagePanel* frame = nullptr;
    ciImagePanel* bar = nullptr;
    cText* label = nullptr;
  };
  // One column of the token-upgrade screen.
  struct UpgradeColumn {
    cButton* button = nullptr;
    ciImagePanel* token = nullptr;
    ciImagePanel* nextToken = nullptr;
    ciImagePanel* glitter = nullptr;
    ciImagePanel* powerUp = nullptr;
    ciImagePanel* vial = nullptr;
    cText* text = nullptr;
    ciImagePanel* crystalGlitter = nullptr;
  };

  // The whole widget tree; the first screen is entered 0.1 s after the first update.
  cMenuInterface();
  ~cMenuInterface() override;

  // The menu's timers, the backdrop and its wand and eyes, the volume bars, the caret, what
  // follows the end of a level, then the widgets.
  void Update(float stepDt, float frameDt) override;
  void OnEvent(cInterfaceObject* sender, int32_t event, int32_t id, float a, float b, void* c) override;

  // A row of the player list for the profile; null is the new-player row. A ninth row is refused.
  void AddProfileButton(cProfile* profile);
  // Every row goes, the new-player row too.
  void ClearProfileButtons();

  // Switches screens (the panel slides out and in through screen 20 where it moves).
  void SetScreen(int32_t id);
  int32_t GetScreen() const { return screen; }
  // true: the backdrop fades in (unless it is already rising or shown); false: it fades out and
  // the panel slides out.
  void ShowBackdrop(bool show);
  // Briefing line index (0-4) on the side panel, with the skip button.
  void ShowPopup(int32_t index, const cString& textId, ARGB colour, ARGB colour2, float showTime, float fadeTime);
  // The backdrop is not fully hidden: the actors and the in-game interface keep quiet.
  bool IsOpen() const { return backdropLevel != 0.0f; }
  // The program is asked to end: what must be kept is saved.
  void OnQuitRequest();

  // The eyes' blink draws from this generator (x = x * 69069 + 1); seeded with the tick count.
  void SetEyesSeed(uint32_t seed) { eyesRandom = seed; }

  // For the tests and the game: the state and the widgets.
  int32_t GetNextScreen() const { return nextScreen; }
  float GetScreenTimer() const { return screenTimer; }
  float GetBackdropLevel() const { return backdropLevel; }
  float GetBackdropRate() const { return backdropRate; }
  void SetBackdrop(float level, float rate) {
    backdropLevel = level;
    backdropRate = rate;
  }
  int32_t GetHighlightRank() const { return highlightRank; }
  int32_t GetProfileRowCount() const { return profileRowCount; }
  const cString& GetEnteredName() const { return enteredName; }
  const cString& GetLevelName() const { return levelName; }
  void SetLevelName(const cString& name) { levelName = name; }
  float GetUpgradeTimer() const { return upgradeTimer; }
  bool IsPanelShown() const { return panelShown; }
  cFader* GetMenuFader() const { return menuFader; }
  ciImagePanel* GetBackdrop() const { return backdrop; }
  ciImagePanel* GetWand() const { return wand; }
  ciImagePanel* GetEyes() const { return eyes; }
  ciImagePanel* GetSidePanel() const { return sidePanel; }
  ciImagePanel* GetCompanyLogo() const { return companyLogo; }
  ciImagePanel* GetBrandLogo(int32_t i) const { return brandLogos[i]; }
  cText* GetLegalText() const { return legalText; }
  cButton* GetMainButton(int32_t i) const { return mainButtons[i]; }
  cText* GetWelcomeText() const { return welcomeText; }
  cText* GetDifficultyText() const { return difficultyText; }
  // Null where there is no row.
  cButton* GetProfileButton(int32_t row) const { return row >= 0 && row < kMaxProfileRows ? profileButtons[row] : nullptr; }
  cButton* GetDeleteButton(int32_t row) const { return row >= 0 && row < kMaxProfileRows ? deleteButtons[row] : nullptr; }
  cButton* GetChoosePlayerBack() const { return choosePlayerBack; }
  cText* GetNameWarning() const { return nameWarning; }
  cText* GetNameText() const { return nameText; }
  cButton* GetNameOk() const { return nameOk; }
  cButton* GetNameBack() const { return nameBack; }
  cButton* GetPauseButton(int32_t i) const { return pauseButtons[i]; }
  ciImagePanel* GetPausePanel() const { return pausePanel; }
  const VolumeBar& GetPauseBar(int32_t i) const { return pauseBars[i]; }
  cButton* GetPopupYes() const { return popupYes; }
  cButton* GetPopupNo() const { return popupNo; }
  ciImagePanel* GetPopupPanel() const { return popupPanel; }
  cText* GetPopupTitle() const { return popupTitle; }
  cText* GetPopupText() const { return popupText; }
  cButton* GetOptionsOk() const { return optionsOk; }
  const VolumeBar& GetOptionBar(int32_t i) const { return optionBars[i]; }
  cButton* GetFullScreenCheck() const { return fullScreenCheck; }
  cButton* GetDesktopSizeCheck() const { return desktopSizeCheck; }
  cButton* GetCustomCursorCheck() const { return customCursorCheck; }
  cButton* GetConfirmYes() const { return confirmYes; }
  cButton* GetConfirmNo() const { return confirmNo; }
  cText* GetConfirmTitle() const { return confirmTitle; }
  cText* GetConfirmText() const { return confirmText; }
  cButton* GetMenuButton() const { return menuButton; }
  cText* GetBriefingText(int32_t i) const { return briefingTexts[i]; }
  float GetBriefingTimer(int32_t i) const { return briefingTimers[i]; }
  cButton* GetSkipButton() const { return skipButton; }
  cText* GetHighScoreNames() const { return highScoreNames; }
  cText* GetHighScoreValues() const { return highScoreValues; }
  cText* GetHighScoreTitle() const { return highScoreTitle; }
  cButton* GetHighScoreBack() const { return highScoreBack; }
  cButton* GetHighScorePlay() const { return highScorePlay; }
  cText* GetAchievementText() const { return achievementText; }
  cButton* GetAchievementsBack() const { return achievementsBack; }
  ciImagePanel* GetTrophy(int32_t i) const { return trophies[i]; }
  cButton* GetDifficultyButton(int32_t i) const { return difficultyButtons[i]; }
  const UpgradeColumn& GetUpgradeColumn(int32_t c) const { return upgradeColumns[c]; }

 private:
  // Screens (cMenuScreens.cpp).
  // The level an upgrade of the kind reaches: its "TokenLevel" + 1, within 1 to 3.
  static int32_t UpgradeLevel(cProfile* profile, int32_t kind);
  // The profile's "UpgradeTokenA" or "B" as a kind of the game's list, else -1.
  static int32_t UpgradeKind(cProfile* profile, const char* property);
  void HideScreenWidgets();
  void SetUpScreen(int32_t id);
  // The side panel to x (out, narrow, wide or the high-score place), with the panel sound rule.
  void SlidePanel(float x);
  void MoveShown(cInterfaceObject* widget, float x, float y);
  void PlayMenuMusic() const;
  void ResetWorldCamera() const;
  void SetUnlockedChallenges();
  void ParkPanels();
  void FadeStoryOverlay() const;
  float PanelX(int32_t place) const;

  // Input (cMenuInput.cpp).
  void OnNameCharacter(int32_t character);
  void CheckName();
  bool IsNameAccepted() const;
  void RemoveLastGlyph();
  void CreateProfile(bool resetLevel);
  void RefillProfileRows();
  void DeleteCurrentProfile();
  void OnVolumeBar(cInterfaceObject* sender, int32_t event, float a, bool sfx);
  void OnOptionsOk();
  void SetCheckImage(cButton* check, bool checked);
  void SetWelcome(cProfile* profile);
  void RestartLevel();
  void OnTrophyEnter(int32_t trophy);
  void OnMainButton(int32_t index, int32_t event);
  void OnScreenEvent(cInterfaceObject* sender, int32_t event, float a);
  // Save and quit, or a quit request during play: the level's progress, with a won level's
  // unlocks before it and the end of the story after it.
  void SaveProgressForQuit();

  // Frame update (cMenuUpdate.cpp).
  void UpdateBackdrop(float dt);
  void UpdateWandAndEyes(float dt);
  void UpdateVolumeBars();
  void OnLevelEnd();
  // A won level whose next level is in the game's list: the challenges its name unlocks; true.
  // False (nothing changed) when there is no such next level.
  bool ApplyWinUnlocks();
  // The story is finished: very hard unlocked, the story back at its first level.
  void EndStory();

  cFader* menuFader = nullptr;
  ciImagePanel* backdrop = nullptr;
  ciImagePanel* wand = nullptr;
  ciImagePanel* eyes = nullptr;
  float wandClock = 0.0f;
  float eyesTimer = 0.0f;
  uint32_t eyesRandom = 0;
  ciImagePanel* sidePanel = nullptr;
  ciImagePanel* companyLogo = nullptr;
  ciImagePanel* brandLogos[3] = {};
  cText* legalText = nullptr;
  cButton* mainButtons[kMainButtonCount] = {};
  cText* welcomeText = nullptr;
  cText* difficultyText = nullptr;
  float backdropLevel = 0.0f;
  float backdropRate = 0.0f;
  int32_t highlightRank = -1;
  int32_t screen = 0;
  int32_t nextScreen = 0;
  float screenTimer = 0.0f;
  float caretClock = 0.0f;
  int32_t profileRowCount = 0;
  // The row after the last profile is the new-player row.
  cButton* profileButtons[kMaxProfileRows] = {};
  cButton* deleteButtons[kMaxProfileRows] = {};
  cButton* choosePlayerBack = nullptr;
  cText* choosePlayerTitle = nullptr;
  cText* nameWarning = nullptr;
  cText* enterNameTitle = nullptr;
  cText* nameText = nullptr;
  ciImagePanel* nameField = nullptr;
  // In the engine's glyph encoding: a glyph of 255 or more is 0xFF and two bytes of 0x80 + 7 bits.
  cString enteredName;
  cButton* nameOk = nullptr;
  cButton* nameBack = nullptr;
  cString profileNames[kMaxProfileRows];
  cButton* pauseButtons[3] = {};
  ciImagePanel* pausePanel = nullptr;
  cText* pauseTitle = nullptr;
  VolumeBar pauseBars[2];
  cButton* popupYes = nullptr;
  cButton* popupNo = nullptr;
  ciImagePanel* popupPanel = nullptr;
  cText* popupTitle = nullptr;
  cText* popupText = nullptr;
  cButton* optionsOk = nullptr;
  cText* optionsTitle = nullptr;
  VolumeBar optionBars[2];
  cButton* fullScreenCheck = nullptr;
  cButton* desktopSizeCheck = nullptr;
  cButton* customCursorCheck = nullptr;
  cText* checkLabels[3] = {};
  cButton* confirmYes = nullptr;
  cButton* confirmNo = nullptr;
  cText* confirmTitle = nullptr;
  cText* confirmText = nullptr;
  cButton* menuButton = nullptr;
  cText* briefingTexts[5] = {};
  float briefingTimers[5] = {};
  float briefingFadeTimes[5] = {};
  cButton* skipButton = nullptr;
  cText* highScoreTitle = nullptr;
  cText* highScoreNames = nullptr;
  cText* highScoreValues = nullptr;
  cButton* highScoreBack = nullptr;
  cButton* highScorePlay = nullptr;
  cText* achievementsTitle = nullptr;
  cText* achievementText = nullptr;
  cButton* achievementsBack = nullptr;
  ciImagePanel* trophies[9] = {};
  cText* difficultyTitle = nullptr;
  cButton* difficultyButtons[4] = {};
  cText* upgradeTitle = nullptr;
  UpgradeColumn upgradeColumns[2];
  float upgradeTimer = 0.0f;
  bool panelShown = false;
  cString levelName;
  float testSoundCooldown = 0.0f;
  // Screen 6 arms the main menu's timer once a load has gone through the load screen and back.
  bool menuLoadSeen = false;
};
