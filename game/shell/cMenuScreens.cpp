// The menu's screens: switching, the side panel's slide, and each screen's set-up.
#include <cmath>

#include "base/Maths.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceToken.h"
#include "game/shell/FormatGroupedNumber.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cFader.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"

namespace {

// Used for every panel, popup and corner button move here. SetScreen sets screenTimer to the same
// 1.0 for screen 20, so a changed move time needs that wait changed with it.
constexpr float kMoveTime = 1.0f;
// White with zero alpha, so a fade between this and kOpaque changes only the alpha and the picture
// does not darken on the way.
constexpr ARGB kClear = 0x00FFFFFFu;
constexpr ARGB kOpaque = 0xFFFFFFFFu;
// The panel's places, as offsets from the virtual width.
constexpr float kPanelOut = 112.0f;
// A larger offset puts the panel further left, so more of it shows. With a virtual width of 1600,
// out is x = 1488, narrow is 968 and wide is 456.
constexpr float kPanelNarrow = 632.0f;
constexpr float kPanelWide = 1144.0f;
constexpr float kPanelHighScores = 840.0f;
// Loaded by screen 6 and compared with the running level's name in SetScreen, so a menu level that
// is already there is not loaded again.
constexpr const char* kMenuLevel = "mainmenu_01";

cString Text(const char* id) { return cInterpreter::GetText(id); }
cString Text(const cString& id) { return cInterpreter::GetText(id); }

// While the load screen shows, the job thread rebuilds the world: the menu leaves it alone.
cGameWorld* WorldOutsideLoads(cGame* game) {
  // Null stands for no game, a load in progress or no world yet. Callers test the result and skip
  // their work on the world.
  return game && game->GetState() != cGame::kStateLoadScreen ? game->GetWorld() : nullptr;
}

// Without a renderer this is 0, and the positions computed from it still come out as finite
// numbers.
int32_t VirtualWidth() {
  cRenderer* renderer = GetRenderer();
  return renderer ? renderer->GetVirtualWidth() : 0;
}

// Lets the logo sequence pass over a brand logo whose picture is not there. No resource manager
// counts as no texture.
bool HasTexture(const char* name) {
  cResourceManager* resources = cResourceManager::Instance();
  return resources && resources->GetTexture(name, false);
}

// Null is accepted because unused slots of the player list are null. With clickThrough the widget
// also stops taking hits; texts and plain pictures are only hidden.
void Hide(cInterfaceObject* w, bool clickThrough) {
  if (!w) return;
  w->SetHidden(true);
  if (clickThrough) w->SetIgnoreHits(true);
}

// Undoes both halves of Hide with clickThrough. Clearing only the hidden flag would leave a button
// that is seen but cannot be pressed.
void ShowClickable(cInterfaceObject* w) {
  if (!w) return;
  w->SetHidden(false);
  w->SetIgnoreHits(false);
}

// Leaves the hit flag as it was, so it suits widgets that were hidden without clickThrough.
void Show(cInterfaceObject* w) {
  if (w) w->SetHidden(false);
}

// A profile value read as the integer it stands for (kinds, levels, flags, counters).
int32_t IntProperty(cProfile* profile, const char* name) { return TruncToInt(profile->GetProperty(name, 0)); }

cString TwoDigits(int32_t n) { return cString::FromInt(n, -2); }

}  // namespace

int32_t cMenuInterface::UpgradeLevel(cProfile* profile, int32_t kind) {
  // The kind's number is part of the property name: kind 3 reads "TokenLevel3".
  const int32_t next = IntProperty(profile, (cString("TokenLevel") + cString::FromInt(kind)).CStr()) + 1;
  // A stored 0 gives 1 and a stored 2 gives 3; a stored 3 would give 4 and is held at 3, and a
  // negative value ends at 1.
  return next < 1 ? 1 : next > 3 ? 3 : next;
}

int32_t cMenuInterface::UpgradeKind(cProfile* profile, const char* property) {
  const int32_t kind = IntProperty(profile, property);
  cGame* game = cGame::GetGame();
  const int32_t kinds = game ? game->GetTokenKindCount() : 0;
  // The kind must fit both the game's list and the profile's own limit. Without a game the list
  // counts as empty, so the result is -1.
  return kind >= 0 && kind < kinds && kind < cProfile::kTokenKindCount ? kind : -1;
}

namespace {

}  // namespace

float cMenuInterface::PanelX(int32_t place) const { return static_cast<float>(VirtualWidth()) - static_cast<float>(place); }

// The sound plays only when the panel changes between out and shown, so a move from narrow to wide
// is silent. panelShown changes at once, when the slide starts, not when the panel arrives.
void cMenuInterface::SlidePanel(float offset) {
  // The exact float comparison works because callers pass the kPanelOut constant itself, not a
  // computed value.
  const bool out = offset == kPanelOut;
  // Has to read panelShown before the next line overwrites it.
  const bool sound = out ? panelShown : !panelShown;
  panelShown = !out;
  if (sound) {
    cSoundManager::PlayEffect("sfx/menu_panel", 1.0f, 0.5f, 1.0f);
  }
  sidePanel->MoveTo(false, kMoveTime, 0.0f, static_cast<float>(VirtualWidth()) - offset, 0, kTweenEaseOut);
}

void cMenuInterface::MoveShown(cInterfaceObject* widget, float x, float y) {
  widget->MoveTo(false, kMoveTime, 0.0f, x, y, kTweenEaseOut);
}

// Requested on entry to the first logo, the company logo, the menu start and the main menu, so the
// music does not depend on which of them is entered first. Without a sound manager or device
// nothing is played.
void cMenuInterface::PlayMenuMusic() const {
  cSoundManager* s = cSoundManager::GetInstance();
  if (s && !s->HasNoDevice()) s->PlayMusic("music/menu", 1.0f, 2, 2.0f, 0);
}

void cMenuInterface::ResetWorldCamera() const {
  if (cGameWorld* world = WorldOutsideLoads(cGame::GetGame())) world->SetBoardCameraMode(0);
}

// Works on the current profile's flags and runs on each entry to the main menu, so a change of
// player is picked up there. Without a profile the two buttons keep their state.
void cMenuInterface::SetUnlockedChallenges() {
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  if (!profile) return;
  mainButtons[kChallenge1]->SetEnabled(profile->GetProperty("IsTimedChallengeUnlocked", 0) != 0.0f);
  mainButtons[kChallenge2]->SetEnabled(profile->GetProperty("IsSurvivalChallengeUnlocked", 0) != 0.0f);
}

// The pause panel and the corner button go up out of sight, hidden at the end.
void cMenuInterface::ParkPanels() {
  // Integer halving: a width of 1600 gives x = 400, the same place the pause panel has when shown,
  // so it travels straight up.
  const int32_t vw = VirtualWidth();
  pausePanel->MoveTo(true, kMoveTime, 0.0f, static_cast<float>(vw / 2 - 400), -900, kTweenEaseOut);
  menuButton->MoveTo(true, kMoveTime, 0.0f, 32, -128, kTweenEaseOut);
}

// The overlay belongs to the level's interface. It is cleared as the backdrop starts to rise from
// nothing, by both ShowBackdrop and ShowPopup.
void cMenuInterface::FadeStoryOverlay() const {
  cGameWorld* world = WorldOutsideLoads(cGame::GetGame());
  cGameInterface* hud = world ? world->GetInterface() : nullptr;
  if (hud && hud->GetFadeOverlay()) hud->GetFadeOverlay()->FadeTo(0x00000000u, 2.0f);
}

// Clears everything that lies on the side panel, so each screen's set-up only has to show its own
// widgets. The pause panel, the popup panel, the corner button and the logos are left alone; the
// screens move or fade those themselves.
void cMenuInterface::HideScreenWidgets() {
  for (cButton* b : mainButtons) Hide(b, true);
  for (int32_t i = 0; i < kMaxProfileRows; ++i) {
    Hide(profileButtons[i], true);
    Hide(deleteButtons[i], true);
  }
  for (cInterfaceObject* w : {static_cast<cInterfaceObject*>(choosePlayerBack), static_cast<cInterfaceObject*>(nameOk),
                              static_cast<cInterfaceObject*>(nameBack), static_cast<cInterfaceObject*>(confirmYes),
                              static_cast<cInterfaceObject*>(confirmNo), static_cast<cInterfaceObject*>(optionsOk),
                              static_cast<cInterfaceObject*>(skipButton), static_cast<cInterfaceObject*>(highScoreBack),
                              static_cast<cInterfaceObject*>(highScorePlay),
                              static_cast<cInterfaceObject*>(achievementsBack),
                              static_cast<cInterfaceObject*>(fullScreenCheck),
                              static_cast<cInterfaceObject*>(desktopSizeCheck),
                              static_cast<cInterfaceObject*>(customCursorCheck)}) {
    Hide(w, true);
  }
  for (const VolumeBar& bar : optionBars) {
    Hide(bar.bar, true);
    Hide(bar.frame, true);
    Hide(bar.label, false);
  }
  for (cButton* b : difficultyButtons) Hide(b, true);
  for (ciImagePanel* t : trophies) Hide(t, true);
  for (cText* t : checkLabels) Hide(t, false);
  for (cText* t : {welcomeText, difficultyText, choosePlayerTitle, enterNameTitle, nameText, nameWarning, confirmTitle,
                   confirmText, optionsTitle, difficultyTitle, highScoreTitle, highScoreNames, highScoreValues,
                   achievementsTitle, achievementText, upgradeTitle}) {
    Hide(t, false);
  }
  Hide(nameField, false);
  for (const UpgradeColumn& col : upgradeColumns) {
    Hide(col.button, true);
    // The list mixes images and a text, and a braced list in a range-for needs one element type,
    // hence the casts to the common base.
    for (cInterfaceObject* w : {static_cast<cInterfaceObject*>(col.crystalGlitter),
                                static_cast<cInterfaceObject*>(col.powerUp), static_cast<cInterfaceObject*>(col.vial),
                                static_cast<cInterfaceObject*>(col.glitter), static_cast<cInterfaceObject*>(col.token),
                                static_cast<cInterfaceObject*>(col.nextToken), static_cast<cInterfaceObject*>(col.text)}) {
      Hide(w, false);
    }
  }
  // Ends any briefing lines left by ShowPopup. Text, timers and colours are all reset, so a later
  // line in the same slot starts from nothing and no old timer acts on it.
  for (int32_t i = 0; i < 5; ++i) {
    if (!briefingTexts[i]->GetText().IsEmpty()) {
      briefingTexts[i]->SetText("");
      briefingTexts[i]->SetFitWidth(0);
    }
    briefingTimers[i] = 0.0f;
    briefingFadeTimes[i] = 0.0f;
    briefingTexts[i]->SetColors(0, 0);
  }
}

// A request passes three stages: it may be redirected to another screen, it may be put off behind
// screen 20 while the panel slides out, and then the set-up runs. A delayed screen therefore takes
// two calls, the second made while screen is still 20.
void cMenuInterface::SetScreen(int32_t id) {
  // Asking for the current screen does not run its set-up again, so an entered name or a running
  // logo timer is not reset.
  if (id == screen) return;
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  cLevel* level = game ? game->GetLevel() : nullptr;
  const bool loading = game && game->GetState() == cGame::kStateLoadScreen;

  // With no first upgrade to offer, the level is loaded at once. The id changes before the slide,
  // so nextScreen holds the in-game screen and the second call does not load the level again.
  if (id == kScreenUpgrade && profile && UpgradeKind(profile, "UpgradeTokenA") == -1) {
    if (game) game->LoadLevel(levelName);
    id = kScreenInGame;
  }
  // The menu level is already running, so only the fades of screen 6 are needed and the main menu
  // follows directly. A level still being loaded does not count. This must come before the main
  // menu test, which may redirect the new id once more.
  if (id == kScreenMenuStart && level && level->GetLevelName() == kMenuLevel && !loading) {
    legalText->FadeColors(kClear, kClear, 3.0f);
    companyLogo->FadeTo(kClear, 3.0f);
    menuFader->FadeOut(3.0f);
    menuFader->SetActive(true);
    id = kScreenMainMenu;
  }
  // The main menu needs a player. With a row count of 0 a request for 7 becomes 15; with three
  // rows but no current profile it becomes 14.
  if (id == kScreenMainMenu) {
    if (profileRowCount == 0) {
      id = kScreenEnterName;
    } else if (!profile) {
      id = kScreenChoosePlayer;
    }
  }

  // The panel slides out for a second before these screens, except from the logo and the pause
  // panels, which it does not cover.
  const bool slides = id == kScreenMainMenu || id == kScreenAchievements || id == kScreenUpgrade ||
                      id == kScreenOptions || id == kScreenChoosePlayer || id == kScreenEnterName ||
                      id == kScreenInGame || id == kScreenDeleteProfile || id == kScreenRestartStory ||
                      id == kScreenDifficulty || id == kScreenHighScores;
  // The test against screen 20 lets the second call through; without it the slide would start over
  // each time. Going from 7 to 13 stores 13 in nextScreen and sets screen to 20, and the next
  // SetScreen(13) reaches the set-up.
  if (screen != kScreenPanelSlide && slides && screen != kScreenCompanyLogo && screen != kScreenPause &&
      screen != kScreenRestart) {
    nextScreen = id;
    screenTimer = 1.0f;
    screen = kScreenPanelSlide;
    SlidePanel(kPanelOut);
    return;
  }
  // Waits for the end of the slide so the old widgets stay on the panel while it moves out.
  // Screens entered without a slide leave the panel's widgets as they are.
  if (screen == kScreenPanelSlide) HideScreenWidgets();

  // The warning is turned off by its alpha, not by hiding it. The enter-name screen shows the
  // widget again, and it stays invisible until something gives it colour.
  nameWarning->FadeColors(0x00FF8040u, 0x00FF0000u, 0.5f);
  // Must precede the set-up, because the logo screens overwrite it with their successor. For the
  // others it equals the current screen, and a request for that is dropped at the top.
  nextScreen = id;
  SetUpScreen(id);
  screen = id;
}

// Expects the redirects of SetScreen to be done. Game, profile, level and world may each be null,
// and the cases work around that. Only the in-game screen lets hits pass through the menu itself;
// every other case here makes it take them again.
void cMenuInterface::SetUpScreen(int32_t id) {
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  cLevel* level = game ? game->GetLevel() : nullptr;
  cGameWorld* world = WorldOutsideLoads(game);
  const int32_t vw = VirtualWidth();
  // With a virtual width of 1600 popupX is 288 and pauseX is 400.
  const float popupX = static_cast<float>(vw / 2 - 512);
  const float pauseX = static_cast<float>(vw / 2 - 400);

  switch (id) {
    case kScreenBrandLogo1:
      PlayMenuMusic();
      brandLogos[0]->FadeTo(kOpaque, 1.0f);
      screenTimer = 3.0f;
      // The numbers are screen ids. If brandlogo2 is missing but brandlogo3 exists, the order is
      // 1, 3, 4; if both are missing, the company logo follows directly.
      nextScreen = HasTexture("brandlogo2") ? 2 : HasTexture("brandlogo3") ? 3 : kScreenCompanyLogo;
      SetIgnoreHits(false);
      break;
    case kScreenBrandLogo2:
      brandLogos[1]->FadeTo(kOpaque, 1.0f);
      brandLogos[0]->FadeTo(kClear, 1.0f);
      screenTimer = 3.0f;
      nextScreen = HasTexture("brandlogo3") ? 3 : kScreenCompanyLogo;
      SetIgnoreHits(false);
      break;
    case kScreenBrandLogo3:
      brandLogos[2]->FadeTo(kOpaque, 1.0f);
      // Both earlier logos are faded, since the sequence can arrive here from either one.
      brandLogos[0]->FadeTo(kClear, 1.0f);
      brandLogos[1]->FadeTo(kClear, 1.0f);
      screenTimer = 3.0f;
      nextScreen = kScreenCompanyLogo;
      SetIgnoreHits(false);
      break;
    case kScreenCompanyLogo:
      PlayMenuMusic();
      // The sequence may have ended at any brand logo, so all three are faded out.
      for (ciImagePanel* logo : brandLogos) logo->FadeTo(kClear, 1.0f);
      legalText->FadeColors(0x80D0D0D0u, 0xFFA0A0A0u, 2.0f);
      companyLogo->FadeTo(kOpaque, 2.0f);
      screenTimer = 3.0f;
      nextScreen = kScreenMenuStart;
      SetIgnoreHits(false);
      break;
    case kScreenMenuStart:
      PlayMenuMusic();
      // Cleared before the load is asked for, so only this load can set it. No timer is set here,
      // because the length of the load is not known.
      menuLoadSeen = false;
      if (game) game->LoadLevel(kMenuLevel);
      popupPanel->MoveTo(false, kMoveTime, 0.0f, popupX, -900, kTweenEaseOut);
      legalText->FadeColors(kClear, kClear, 3.0f);
      companyLogo->FadeTo(kClear, 1.0f);
      menuFader->FadeOut(3.0f);
      menuFader->SetActive(true);
      ParkPanels();
      SetUnlockedChallenges();
      SetIgnoreHits(false);
      ResetWorldCamera();
      break;
    case kScreenMainMenu: {
      PlayMenuMusic();
      popupPanel->MoveTo(false, kMoveTime, 0.0f, popupX, -900, kTweenEaseOut);
      // Stops at kChallenge2, which leaves out kContinueStory. That button appears only below,
      // when there is a story to continue.
      for (int32_t i = 0; i <= kChallenge2; ++i) ShowClickable(mainButtons[i]);
      // The story counts as untouched without a profile, or at its first level with nothing in
      // progress. A player who left in the middle of level_1_01 still gets the continue button.
      const bool fresh = !profile || (profile->GetStringProperty("CurrentLevel") == "level_1_01" &&
                                      profile->GetProperty("IsStoryLevelInProgress", 0) == 0.0f);
      if (fresh) {
        mainButtons[kPlayStory]->SetLabel(Text("GUI_PLAY_STORY"));
        difficultyText->SetHidden(true);
      } else {
        ShowClickable(mainButtons[kContinueStory]);
        mainButtons[kPlayStory]->SetLabel(Text("GUI_RESTART_STORY"));
        difficultyText->SetHidden(false);
        const char* names[3] = {"GUI_PLNORMAL", "GUI_PLHARD", "GUI_PLVERYHARD"};
        const float difficulty = profile->GetProperty("Difficulty", 0);
        for (int32_t d = 0; d < 3; ++d) {
          // Small whole numbers are exact as floats, so the comparison is sound for 0, 1 and 2.
          // Any other value leaves the previous text.
          if (difficulty == static_cast<float>(d)) difficultyText->SetText(Text(names[d]));
        }
      }
      SetUnlockedChallenges();
      welcomeText->SetHidden(false);
      SlidePanel(kPanelNarrow);
      // The pause panel leads here without a slide, so the pause panel and the corner button have
      // to be moved away now.
      ParkPanels();
      SetIgnoreHits(false);
      ResetWorldCamera();
      break;
    }
    case kScreenAchievements:
      SlidePanel(kPanelWide);
      Show(achievementsTitle);
      Show(achievementText);
      ShowClickable(achievementsBack);
      for (int32_t i = 0; i < 9; ++i) {
        ShowClickable(trophies[i]);
        // A trophy not yet won keeps the "_a" picture under a black tint. From level 1 the tint is
        // white and the level picks the picture: the fifth trophy at level 2 is
        // "gui/main/trophy_05_b", and levels above 3 would use "_c" too.
        ARGB colour = 0xA0000000u;
        const char* suffix = "_a";
        const int32_t trophyLevel = profile ? profile->GetTrophyLevel(i) : 0;
        if (trophyLevel >= 1) {
          colour = 0xA0FFFFFFu;
          suffix = trophyLevel == 1 ? "_a" : trophyLevel == 2 ? "_b" : "_c";
        }
        trophies[i]->SetColor(colour);
        trophies[i]->SetImage(cString("gui/main/trophy_0") + cString::FromInt(i + 1) + suffix);
      }
      SetIgnoreHits(false);
      break;
    case kScreenUpgrade: {
      menuButton->MoveTo(false, kMoveTime, 5.0f, 32, 16, kTweenEaseOut);
      menuButton->SetHidden(false);
      if (profile) {
        const int32_t kindA = UpgradeKind(profile, "UpgradeTokenA");
        const int32_t kindB = UpgradeKind(profile, "UpgradeTokenB");
        // SetScreen has already turned away a profile without a first kind, so only the second can
        // be missing here. It decides between a one-column and a two-column layout.
        const bool one = kindB == -1;
        // Moved directly instead of through SlidePanel, which has fixed timing and another sound.
        // The offsets equal kPanelNarrow and kPanelWide and should change with them.
        sidePanel->MoveTo(false, kMoveTime, 2.0f, PanelX(one ? 632 : 1144), 0, kTweenEaseOut);
        if (!panelShown) {
          if (cSoundManager* s = cSoundManager::GetInstance()) {
            s->PlaySound("sfx/menu_panel_delayed", 1.0f, 0.5f, 1.0f, false);
          }
        }
        // Set by hand because SlidePanel was bypassed; otherwise the next slide out would be
        // silent.
        panelShown = true;
        // The title is 512 wider with two columns, the same amount by which the wide panel exceeds
        // the narrow one.
        upgradeTitle->SetRect(124, 14, one ? 488.0f : 1000.0f, 128);
        upgradeTitle->SetHidden(false);
        for (int32_t c = 0; c < (one ? 1 : 2); ++c) {
          UpgradeColumn& col = upgradeColumns[c];
          ShowClickable(col.button);
          col.button->SetEnabled(true);
          for (cInterfaceObject* w : {static_cast<cInterfaceObject*>(col.token),
                                      static_cast<cInterfaceObject*>(col.nextToken),
                                      static_cast<cInterfaceObject*>(col.vial), static_cast<cInterfaceObject*>(col.text),
                                      static_cast<cInterfaceObject*>(col.powerUp),
                                      static_cast<cInterfaceObject*>(col.crystalGlitter)}) {
            Show(w);
          }
          const int32_t kind = c == 0 ? kindA : kindB;
          ceToken* token = game ? game->GetTokenKind(kind) : nullptr;
          const int32_t tokenLevel = UpgradeLevel(profile, kind);
          // The glitter belongs to the top level only.
          col.glitter->SetHidden(tokenLevel != 3);
          if (token) {
            const cString image = token->GetStringProperty("Image");
            cString powerUp = token->GetStringProperty("PowerUp");
            // The lower-case copy is for the picture's path; the text id below uses the name as
            // the token spells it.
            cString lower = powerUp;
            lower.ToLower();
            col.token->SetImage(cString("tokens/") + image + "_" + TwoDigits(tokenLevel));
            // A stored level of 0 gives pictures 1 and 2, and a stored 1 gives 2 and 3. A stored 2
            // gives 3 for both, as there is no picture above the top level.
            col.nextToken->SetImage(cString("tokens/") + image + "_" + TwoDigits(tokenLevel + 1 < 3 ? tokenLevel + 1 : 3));
            col.glitter->SetImage(cString("tokens/") + image + "_glitter");
            col.powerUp->SetImage(cString("tokens/") + lower + "_" + TwoDigits(tokenLevel));
            col.vial->SetImage(cString("gui/story/") + token->GetStringProperty("Vial"));
            col.text->SetText(Text(powerUp + "_" + TwoDigits(tokenLevel)));
          }
          // The columns are reused, so every visit starts from the same colours: the present token
          // visible, the next one and the glitters fully transparent.
          col.powerUp->SetColor(kOpaque);
          col.vial->SetColor(kOpaque);
          col.token->SetColor(kOpaque);
          col.nextToken->SetColor(kClear);
          col.glitter->SetColor(0);
          col.crystalGlitter->SetColor(0);
        }
      }
      SetIgnoreHits(false);
      break;
    }
    case kScreenClosed:
      SlidePanel(kPanelOut);
      // Only starts the fade out. IsOpen stays true until the level has come down to 0.
      backdropRate = -0.5f;
      SetIgnoreHits(false);
      ResetWorldCamera();
      break;
    case kScreenOptions: {
      SlidePanel(kPanelNarrow);
      Show(optionsTitle);
      for (const VolumeBar& bar : optionBars) {
        Show(bar.label);
        ShowClickable(bar.bar);
        ShowClickable(bar.frame);
      }
      for (cText* t : checkLabels) Show(t);
      for (cButton* b : {fullScreenCheck, desktopSizeCheck, customCursorCheck, optionsOk}) ShowClickable(b);
      const bool fullScreen = game && !game->IsWindowed();
      // A configured width of 0 stands for the desktop's own size.
      const bool desktopSize = game && game->GetConfiguredWidth() == 0;
      const bool custom = game && game->HasCustomCursors();
      SetCheckImage(fullScreenCheck, fullScreen);
      SetCheckImage(desktopSizeCheck, desktopSize);
      SetCheckImage(customCursorCheck, custom);
      SetIgnoreHits(false);
      ResetWorldCamera();
      break;
    }
    case kScreenChoosePlayer:
      // Goes over all eight slots, as ShowClickable skips the null ones.
      for (int32_t i = 0; i < kMaxProfileRows; ++i) {
        ShowClickable(profileButtons[i]);
        ShowClickable(deleteButtons[i]);
      }
      Show(choosePlayerTitle);
      choosePlayerTitle->SetText(Text("GUI_CHOOSEPLAYER"));
      ShowClickable(choosePlayerBack);
      SlidePanel(kPanelNarrow);
      // There is no null test here, so profileRowCount must never exceed the number of filled
      // slots.
      for (int32_t i = 0; i < profileRowCount; ++i) profileButtons[i]->SetEnabled(true);
      SetIgnoreHits(false);
      ResetWorldCamera();
      break;
    case kScreenEnterName:
      ShowClickable(nameOk);
      ShowClickable(nameBack);
      for (cInterfaceObject* w : {static_cast<cInterfaceObject*>(enterNameTitle), static_cast<cInterfaceObject*>(nameText),
                                  static_cast<cInterfaceObject*>(nameWarning), static_cast<cInterfaceObject*>(nameField)}) {
        Show(w);
      }
      SlidePanel(kPanelNarrow);
      enteredName = "";
      // Typing starts from an empty name, so there is nothing to confirm yet.
      nameOk->SetEnabled(false);
      // With no rows there is nowhere to go back to: the main menu would redirect to this same
      // screen.
      nameBack->SetEnabled(profileRowCount != 0);
      SetIgnoreHits(false);
      ResetWorldCamera();
      break;
    case kScreenInGame:
      popupPanel->MoveTo(false, kMoveTime, 0.0f, popupX, -900, kTweenEaseOut);
      // The menu itself lets hits through, so the level below can be played while the corner
      // button stays on screen.
      SetIgnoreHits(true);
      pausePanel->MoveTo(true, kMoveTime, 0.0f, pauseX, -900, kTweenEaseOut);
      menuButton->MoveTo(false, kMoveTime, 5.0f, 32, 16, kTweenEaseOut);
      menuButton->SetHidden(false);
      // The world is null during a load, and then neither the pause nor the particle flows are
      // touched.
      if (world) {
        world->SetPaused(false);
        if (cGameInterface* hud = world->GetInterface()) {
          for (int32_t flow = 0; flow < 5; ++flow) hud->SetStoryParticleFlow(flow, "glitter", 0, 0, 0, 0, 0);
        }
      }
      break;
    case kScreenPause:
      popupPanel->MoveTo(false, kMoveTime, 0.0f, popupX, -900, kTweenEaseOut);
      MoveShown(pausePanel, pauseX, 240);
      SetIgnoreHits(false);
      // Undone by the in-game screen, which is the one that clears the pause here.
      if (world) world->SetPaused(true);
      break;
    case kScreenRestart:
      popupTitle->SetText(Text("GUI_RESTART"));
      popupText->SetText(Text("GUI_RESTARTSURE"));
      pausePanel->MoveTo(true, kMoveTime, 0.0f, pauseX, -900, kTweenEaseOut);
      // The popup panel also serves the level-failed screen, so both set its title and text before
      // moving it in.
      MoveShown(popupPanel, popupX, 240);
      SetIgnoreHits(false);
      break;
    // Both questions share the same buttons and texts. Code that handles the answer has to look at
    // the current screen to know which question was asked.
    case kScreenDeleteProfile:
    case kScreenRestartStory:
      SlidePanel(kPanelNarrow);
      ShowClickable(confirmYes);
      ShowClickable(confirmNo);
      Show(confirmTitle);
      Show(confirmText);
      if (id == kScreenDeleteProfile) {
        confirmTitle->SetText(Text("GUI_DELETEPROFILE"));
        if (profile) {
          confirmText->SetText(Text("GUI_DELETESURE") + " '" + profile->GetStringProperty("PlayerName") + "'?");
        }
      } else {
        confirmTitle->SetText(Text("GUI_RESTARTSTORY"));
        if (profile) confirmText->SetText(Text("GUI_RESTARTSTORYSURE"));
      }
      SetIgnoreHits(false);
      confirmYes->SetLabel(Text("GUI_YES"));
      confirmNo->SetLabel(Text("GUI_NO"));
      break;
    case kScreenDifficulty:
      SlidePanel(kPanelNarrow);
      for (cButton* b : difficultyButtons) ShowClickable(b);
      Show(difficultyTitle);
      // The third difficulty stays visible but cannot be chosen until the profile has it unlocked.
      // Without a profile it is locked.
      difficultyButtons[2]->SetEnabled(profile && profile->GetProperty("IsVeryHardUnlocked", 0) != 0.0f);
      SetIgnoreHits(false);
      break;
    case kScreenLevelFailed:
      if (level) {
        // The property is tested before it is read, so a level without a type gets the ordinary
        // failure title.
        const bool battle = level->HasStringProperty("Type") && level->GetStringProperty("Type") == "battle";
        popupTitle->SetText(Text(battle ? "GUI_DEFEAT" : "GUI_LEVELFAILED"));
      }
      popupText->SetText(Text("GUI_WTRY"));
      pausePanel->MoveTo(true, kMoveTime, 0.0f, pauseX, -900, kTweenEaseOut);
      MoveShown(popupPanel, popupX, 240);
      SetIgnoreHits(false);
      break;
    case kScreenHighScores:
      SlidePanel(kPanelHighScores);
      ShowClickable(highScoreBack);
      ShowClickable(highScorePlay);
      Show(highScoreTitle);
      Show(highScoreNames);
      Show(highScoreValues);
      // Only the two challenge levels fill the table, so levelName must be set before this screen
      // is entered. For other names the texts keep what they had.
      if (game && (levelName == "challenge_01" || levelName == "challenge_02")) {
        // "challenge_02" gives "02", which makes the text id GUI_CHALLENGE_02.
        const cString n = levelName.Right(2);
        highScoreTitle->SetText(Text(cString("GUI_CHALLENGE_") + n) + "\n\n" + Text("GUI_HIGHSCORES"));
        game->AddHighScore(levelName, "", 0.0f);
        if (cGame::cHighScores* table = game->FindHighScores(levelName)) {
          // Names and scores go into two separate texts with one line per rank in each, so the
          // rows match only while both get the same number of line breaks.
          cString names;
          cString scores;
          for (int32_t r = 0; r < cGame::kHighScoreCount; ++r) {
            // The row of highlightRank gets its own prefix: rank 2 marks the third line, and -1
            // marks none.
            const char* prefix = r == highlightRank ? "#Cg" : "#C0";
            names += cString(prefix) + table->names[r] + "\n";
            scores += cString(prefix) + FormatGroupedNumber(TruncToInt(table->scores[r])) + "\n";
          }
          highScoreNames->SetText(names);
          highScoreValues->SetText(scores);
        }
      }
      SetIgnoreHits(false);
      break;
    default:
      break;
  }
}

void cMenuInterface::ShowBackdrop(bool show) {
  if (show) {
    // Starts only from a fully hidden backdrop that is not already rising, so repeated calls
    // neither restart the rise nor fade the overlay again.
    if (backdropRate <= 0.0f && backdropLevel <= 0.0f) {
      backdropRate = 0.5f;
      FadeStoryOverlay();
    }
    return;
  }
  // A fade out already under way keeps its rate. The slide is asked for in any case, but is silent
  // when the panel is already out.
  if (backdropRate >= 0.0f) backdropRate = -0.5f;
  SlidePanel(kPanelOut);
}

// Works over the current screen without changing it. Each line has its own text and timers, so
// several can stand on the panel together, and the panel sound comes only with the first.
void cMenuInterface::ShowPopup(int32_t index, const cString& textId, ARGB colour, ARGB colour2, float showTime,
                               float fadeTime) {
  if (backdropRate <= 0.0f && backdropLevel <= 0.0f) {
    backdropRate = 0.5f;
    FadeStoryOverlay();
  }
  SlidePanel(kPanelNarrow);
  // An index outside 0 to 4 sets no line, though the backdrop, the panel and the skip button still
  // appear.
  if (index >= 0 && index < 5) {
    briefingTexts[index]->SetText(Text(textId));
    briefingTexts[index]->SetHidden(false);
    // HideScreenWidgets leaves unused lines at colour 0, so after it a line fades in from nothing.
    briefingTexts[index]->FadeColors(colour, colour2, 1.0f);
    briefingTimers[index] = showTime;
    briefingFadeTimes[index] = fadeTime;
  }
  ShowClickable(skipButton);
}
