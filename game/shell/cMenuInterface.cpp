/*
 * Builds the menu's widget tree in the constructor, from the opening logos and main menu to
 * options, high scores and token upgrade. Small helpers create a widget, attach it to its parent
 * and style it; the constructor keeps the returned pointer in a member. Buttons get the menu
 * itself as handler, so their events come back to this object. The popup and pause screens have
 * panels of their own, while the other screens share one side panel and overlap there. Player rows
 * are made separately: AddProfileButton adds profiles first and the new-player row last, and
 * ClearProfileButtons must empty the list before it is rebuilt.
 */
#include "game/shell/cMenuInterface.h"

#include "core/cInterpreter.h"
#include "game/shell/cGame.h"
#include "game/shell/cProfile.h"
#include "gui/cButton.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "platform/clock.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "scene/cSprite.h"

namespace {

constexpr const char* kFont1 = "menufont_01";
constexpr const char* kFont2 = "menufont_02";
// White with alpha zero. Widgets given this colour start invisible although they are not hidden,
// and raising the alpha alone brings them up in their true colours.
constexpr ARGB kClear = 0x00FFFFFFu;
// The large backdrop needs textures of this size and a screen wider than kHiResScreenWidth.
constexpr int32_t kHiResTextureSize = 2048;
// The comparison is strict, so a screen exactly 1024 wide still gets the small backdrop.
constexpr int32_t kHiResScreenWidth = 1024;

// Text formats of the menu.
constexpr cTextFormat kTitle = {40, 48, 0, cText::kAlignCentre, 0xC0FFFFA0u, 0xC0FFFFFFu, 0};
constexpr cTextFormat kWarning = {40, 48, 0, cText::kAlignCentre, 0xC0FFC080u, 0xC0FFFFFFu, 0};
constexpr cTextFormat kHeading = {48, 64, 0, cText::kAlignCentre, 0xCFFFFFC0u, 0xCFFFC080u, 0};
constexpr cTextFormat kLabel = {40, 48, 0, cText::kAlignLeft, 0xCFFFFFFFu, 0xCFFFFFFFu, 0};
// Same as kLabel but with narrower letters, 32 for 40, for the longer texts beside the check
// boxes.
constexpr cTextFormat kSmallLabel = {32, 48, 0, cText::kAlignLeft, 0xCFFFFFFFu, 0xCFFFFFFFu, 0};
// The high-score columns copy this format and change only the alignment; the achievement text uses
// it as it stands.
constexpr cTextFormat kList = {40, 48, 0, cText::kAlignCentre, 0xC0C0C0C0u, 0xC0FFFFFFu, 0};

// Button styles.
enum Style { kMain, kPanelStyle, kChoice, kDark, kCheck };

cString Text(const char* id) { return cInterpreter::GetText(id); }

// The new text belongs to the parent once attached, and the widget tree deletes it. The returned
// pointer is for access only and must not be deleted while the text is still attached.
cText* MakeText(cInterfaceObject* parent, const char* name, const char* font, const cString& text,
                const cTextFormat& format, float x, float y, float w, float h) {
  auto* t = new cText;
  t->AttachTo(parent, name);
  t->SetFont(font);
  t->SetText(text);
  t->SetFormat(format);
  t->SetRect(x, y, w, h);
  return t;
}

// Ownership goes to the parent, as with MakeText. No size is set here, so a caller that needs a
// fixed size calls SetSize afterwards.
ciImagePanel* MakeImage(cInterfaceObject* parent, const char* name, const char* image, float x, float y, ARGB colour) {
  auto* p = new ciImagePanel;
  p->AttachTo(parent, name);
  // A null image leaves the panel without a picture. The brand logos start this way and get one
  // only if their texture is found.
  if (image) p->SetImage(image);
  p->SetIPosition(x, y);
  p->SetColor(colour);
  return p;
}

// Creates a button whose events go to handler. The image argument counts only for kMain and kDark;
// the other styles use fixed pictures and ignore it. kCheck ignores the label as well, so a check
// box needs a separate text beside it.
cButton* MakeButton(cInterfaceObject* parent, cEventHandler* handler, const char* name, Style style, const cString& label,
                    float x, float y, const char* image = nullptr) {
  auto* b = new cButton;
  b->AttachTo(parent, name);
  b->SetHandler(handler);
  switch (style) {
    case kMain:
      b->Setup(label, kFont1, 56, cButton::kLookImage, cButton::kPush, 0xFF80CFFFu, 0xFF808080u, -0.05f);
      // Without an image of its own, a main button falls back to the picture that the pause
      // buttons use too.
      b->SetImage(image ? image : "gui/menu/menu_pause_button");
      b->SetTextOffset(cVector3(0, -2, 0));
      b->SetLabelFitWidth(320);
      break;
    case kPanelStyle:
    case kChoice:
      b->Setup(label, kFont1, 48, cButton::kLookImage, cButton::kPush, 0xFF80CFFFu, 0xFF808080u, 0);
      b->SetImage(style == kChoice ? "gui/menu/menu_pause_button" : "gui/menu/menu_profilecreate_button");
      b->SetTextOffset(cVector3(0, -4, 0));
      // Only kChoice limits the label width. The two styles otherwise differ just in their
      // picture.
      if (style == kChoice) b->SetLabelFitWidth(320);
      break;
    case kDark:
      b->Setup(label, kFont1, 42, cButton::kLookImage, cButton::kPush, 0xFFFFFFFFu, 0xFF404040u, 0);
      b->SetTextOffset(cVector3(0, -4, 0));
      // kDark has no fallback picture, so callers are expected to pass one.
      if (image) b->SetImage(image);
      break;
    case kCheck:
      b->Setup("", kFont1, 48, cButton::kLookImage, cButton::kToggle, 0xFFFFFFFFu, 0xFF404040u, 0);
      b->SetImage("gui/menu/check_out");
      b->SetSize(64, 64);
      break;
  }
  b->SetIPosition(x, y);
  return b;
}

// A dark button with the popup picture and text size 48.
cButton* MakePopupButton(cInterfaceObject* parent, cEventHandler* handler, const char* name, const cString& label,
                         float x, float y, const char* image) {
  cButton* b = MakeButton(parent, handler, name, kDark, label, x, y, image);
  // Repeats the kDark setup with one change, text size 48 for 42. Handler, picture, text offset
  // and position come from MakeButton and are not set again.
  b->Setup(label, kFont1, 48, cButton::kLookImage, cButton::kPush, 0xFFFFFFFFu, 0xFF404040u, 0);
  return b;
}

// Frame, bar and label of a volume bar.
void MakeVolumeBar(cInterfaceObject* parent, cEventHandler* handler, cMenuInterface::VolumeBar& out, int32_t i,
                   float barY, float labelX, float labelY) {
  const char* frameName = i == 0 ? "SfxFrame" : "MusicFrame";
  // After the frame in name order, so that the bar is drawn over it.
  const char* barName = i == 0 ? "SfxLevel" : "MusicLevel";
  out.frame = MakeImage(parent, frameName, "gui/menu/menu_optionsbar_frame", 304, barY, 0xFFC0C0C0u);
  out.bar = MakeImage(parent, barName, "gui/menu/menu_optionsbar", 304, barY, 0xFF60FF30u);
  // Frame and bar cover the same 288 by 79 rectangle, and both take hits and report to the
  // handler. A click therefore arrives whichever of the two is on top, and the handler has to
  // accept either one.
  for (ciImagePanel* p : {out.frame, out.bar}) {
    p->SetSize(288, 79);
    p->SetIgnoreHits(false);
    p->SetHandler(handler);
  }
  out.label = MakeText(parent, i == 0 ? "SfxLabel" : "MusicLabel", kFont1, Text(i == 0 ? "GUI_SFX" : "GUI_MUSIC"),
                       kLabel, labelX, labelY, 112, 72);
}

}  // namespace

cMenuInterface::cMenuInterface() {
  SetType("MENUINTERFACE");
  SetName("MenuInterface");
  kind = "MenuInterface";
  SetKey(kSortKey);
  ignoreHits = false;
  eyesRandom = platform::TickCount();
  // Converted once to the handler type and passed to the widgets below. They are children of this
  // menu, so the handler lives as long as the tree does.
  cEventHandler* self = this;
  SetHandler(self);

  cRenderer* renderer = GetRenderer();
  // Without a renderer the width counts as 0. The widgets are still made, so the member pointers
  // are valid, but the positions derived from the width are then meaningless.
  const int32_t vw = renderer ? renderer->GetVirtualWidth() : 0;
  const float fvw = static_cast<float>(vw);
  SetRect(0, 0, fvw, 1200);

  legalText = MakeText(this, "LegalText", kFont1, Text("GAME_LEGAL"),
                       {40, 48, 0.03f, cText::kAlignCentre, kClear, kClear, 0}, 0, 1152, fvw, 256);

  const bool hiRes = renderer && renderer->GetMaxTextureSize() >= kHiResTextureSize &&
                     renderer->GetScreenWidth() > kHiResScreenWidth;
  // Centres a picture 2133 wide. On a virtual width of 1600, x is (1600 - 2133) / 2 = -266.5, so
  // both sides are cut off equally.
  backdrop = MakeImage(this, "Backdrop", hiRes ? "gui/menu/menu_bg" : "gui/menu/menu_bg_lowres",
                       (fvw - 2133.0f) * 0.5f, 0, kClear);
  backdrop->SetSize(2133, 1200);
  // Wand and eyes are children of the backdrop, not of the menu, so their positions count from its
  // corner and they stay in place on the picture at any screen width.
  wand = MakeImage(backdrop, "Wand", "gui/menu/menu_wand", 442.96875f, 0, kClear);
  wand->SetSize(300, 300);
  eyes = MakeImage(backdrop, "Eyes", "gui/menu/menu_eyes", 357.421875f, 241.40625f, kClear);
  eyes->SetSize(75, 75);
  // Only the left 112 units of the panel lie on the screen at first: on a width of 1600 it starts
  // at x 1488 and runs off the right edge. Its children are placed relative to it and move with
  // it.
  sidePanel = MakeImage(this, "SidePanel", "gui/menu/menu_panel", fvw - 112, 0, kClear);
  sidePanel->SetSize(1200, 1200);
  companyLogo = MakeImage(this, "LogoCompany", "gui/menu/company_logo_01", static_cast<float>(vw / 2 - 256), 344, kClear);
  for (int32_t i = 0; i < 3; ++i) {
    const char* names[3] = {"Logo0", "Logo1", "Logo2"};
    // Centred for the width of 1600 that is set below once a texture is found. The panel exists
    // even without a texture, so brandLogos never holds null.
    brandLogos[i] = MakeImage(this, names[i], nullptr, static_cast<float>(vw / 2 - 800), 0, kClear);
  }
  // Children draw in name order: "Backdrop" first, then this fader, the logos and the legal line
  // over it (they show while the menu is still black), the panels and "SidePanel" last.
  menuFader = new cFader;
  menuFader->AttachTo(this, "Fader");
  menuFader->SetColor(0xFF000000u);
  menuFader->FadeIn(0.0f);
  menuFader->SetActive(true);

  // The company logo comes first unless the loop below finds a brand logo.
  nextScreen = kScreenCompanyLogo;
  screenTimer = 0.1f;
  if (cResourceManager* resources = cResourceManager::Instance()) {
    const char* logos[3] = {"brandlogo3", "brandlogo2", "brandlogo1"};
    for (int32_t k = 0; k < 3; ++k) {
      // The search runs from the last logo to the first, so the lowest one found decides
      // nextScreen. If brandlogo3 and brandlogo1 exist but brandlogo2 does not, nextScreen becomes
      // 3 and then 1. Reversing the order would start with the last logo and skip the earlier
      // ones.
      const int32_t logo = 2 - k;
      if (!resources->GetTexture(logos[k], false)) continue;
      nextScreen = logo + 1;
      brandLogos[logo]->SetImage(logos[k]);
      brandLogos[logo]->SetSize(1600, 1200);
    }
  }

  // Main menu.
  struct MainRow {
    const char* name;
    const char* textId;
    float x, y;
  };
  // The rows are in index order, not screen order: ContinueStory is the last entry but stands at y
  // 288, above PlayStory at 384. Constants such as kChallenge1 and kChangePlayer index this table,
  // so a row can't be moved without changing them.
  const MainRow mains[kMainButtonCount] = {
      {"PlayStory", "GUI_PLAY_STORY", 148, 384},   {"Challenge1", "GUI_CHALLENGE_01", 148, 480},
      {"Options", "GUI_OPTIONS", 148, 672},        {"Achievements", "GUI_ACHIEVEMENTS", 148, 768},
      {"Quit", "GUI_QUIT", 148, 864},              {"ChangePlayer", "GUI_CHANGEPLAYER", 164, 104},
      {"Challenge2", "GUI_CHALLENGE_02", 148, 576}, {"ContinueStory", "GUI_CONTINUE_STORY", 148, 288},
  };
  for (int32_t i = 0; i < kMainButtonCount; ++i) {
    cButton* b = MakeButton(sidePanel, self, mains[i].name, kMain, Text(mains[i].textId), mains[i].x, mains[i].y,
                            i == kChangePlayer ? "gui/menu/menu_profile_button" : nullptr);
    if (i == kChallenge1 || i == kChallenge2) b->SetEnabled(false);
    if (i == kChangePlayer) {
      // The second Setup replaces the kMain colours with red ones. The offset follows it because
      // this button's label sits 6 units up, not 2.
      b->Setup(Text(mains[i].textId), kFont1, 56, cButton::kLookImage, cButton::kPush, 0xFF802020u, 0xFFFF2020u, -0.05f);
      b->SetTextOffset(cVector3(0, -6, 0));
      b->SetImageTint(0);
    }
    mainButtons[i] = b;
  }
  for (cButton* b : mainButtons) b->SetIgnoreHits(true);
  welcomeText = MakeText(sidePanel, "WelcomeText", kFont2, Text("GUI_WELCOME"), kTitle, 124, 14, 488, 128);
  welcomeText->SetHidden(true);
  // SetWelcome writes to welcomeText and reads the profile unchecked, so it has to come after the
  // text is made and only with a profile. Otherwise the general greeting stays.
  if (cGame* game = cGame::GetGame(); game && game->GetProfile()) SetWelcome(game->GetProfile());
  difficultyText = MakeText(sidePanel, "DifficultyText", kFont2, Text("GUI_PLVERYHARD"), kTitle, 124, 208, 488, 128);

  // Choose player.
  choosePlayerTitle = MakeText(sidePanel, "ChoosePlayerTitle", kFont2, Text("GUI_CHOOSEPLAYER"), kTitle, 124, 14, 488, 128);
  nameWarning = MakeText(sidePanel, "NameWarning", kFont2, Text("GUI_EXISTS"), kWarning, 124, 720, 488, 128);
  nameWarning->SetActive(false);
  choosePlayerBack = MakeButton(sidePanel, self, "ChoosePlayerBack", kPanelStyle, Text("GUI_BACK"), 248, 1012);

  // Enter name.
  enterNameTitle = MakeText(sidePanel, "EnterNameTitle", kFont2, Text("GUI_ENTERNAME"), kTitle, 120, 14, 488, 128);
  nameField = MakeImage(sidePanel, "NameField", "gui/menu/menu_text", 156, 112, 0xFFFFFFFFu);
  // The name sorts after "NameField", so the typed name is drawn over the field picture.
  nameText = MakeText(sidePanel, "NameText", kFont2, "", {40, 48, 0, cText::kAlignCentre, 0xFF000000u, 0xFF000000u, 0},
                      120, 128, 488, 128);
  nameText->SetFitWidth(280);
  nameOk = MakeButton(sidePanel, self, "NameOk", kPanelStyle, Text("GUI_OK"), 136, 1012);
  nameBack = MakeButton(sidePanel, self, "NameBack", kPanelStyle, Text("GUI_BACK"), 376, 1012);

  // Confirm screens.
  confirmTitle = MakeText(sidePanel, "ConfirmTitle", kFont1, Text("GUI_RESTART"), kTitle, 124, 14, 488, 128);
  confirmText = MakeText(sidePanel, "ConfirmText", kFont1, Text("GUI_RESTARTSURE"), kWarning, 124, 128, 488, 256);
  confirmYes = MakeButton(sidePanel, self, "ConfirmYes", kPanelStyle, Text("GUI_YES"), 128, 384);
  confirmNo = MakeButton(sidePanel, self, "ConfirmNo", kPanelStyle, Text("GUI_NO"), 376, 384);

  // Popup.
  popupPanel = MakeImage(this, "PopupPanel", "gui/menu/menu_popup_panel", static_cast<float>(vw / 2 - 512), -900,
                         0xE0FFFFFFu);
  popupPanel->SetHidden(true);
  popupTitle = MakeText(popupPanel, "Title", kFont1, Text("GUI_RESTART"), kHeading, 32, 80, 960, 72);
  popupText = MakeText(popupPanel, "Text", kFont1, Text("GUI_RESTARTSURE"), kWarning, 256, 192, 512, 256);
  popupYes = MakeButton(popupPanel, self, "Yes", kDark, Text("GUI_YES"), 200, 320, "gui/menu/menu_popup_button");
  popupNo = MakeButton(popupPanel, self, "No", kDark, Text("GUI_NO"), 512, 320, "gui/menu/menu_popup_button");

  // Pause.
  pausePanel = MakeImage(this, "PausePanel", "gui/menu/menu_pause_panel", static_cast<float>(vw / 2 - 400), -900,
                         0xE0FFFFFFu);
  pausePanel->SetHidden(true);
  pauseTitle = MakeText(pausePanel, "Title", kFont1, Text("GUI_PAUSED"), kHeading, 0, 112, 800, 72);
  const char* pauseIds[3] = {"GUI_CONTINUEGAME", "GUI_RESTART", "GUI_SAVEQUIT"};
  const char* pauseNames[3] = {"Continue", "Restart", "SaveQuit"};
  for (int32_t i = 0; i < 3; ++i) {
    // The buttons stand 80 apart, at y 400, 480 and 560. The index is the only link between
    // caption, name and pauseButtons entry, so the two arrays above must keep the same order.
    pauseButtons[i] = MakeButton(pausePanel, self, pauseNames[i], kDark, Text(pauseIds[i]), 176,
                                 400.0f + 80.0f * static_cast<float>(i), "gui/menu/menu_pause_button");
  }
  for (int32_t i = 0; i < 2; ++i) {
    const float fi = static_cast<float>(i);
    // Gives bars at y 208 and 304, each with its label 12 units lower. The options screen builds
    // the same pair higher up, at 144 and 240.
    MakeVolumeBar(pausePanel, self, pauseBars[i], i, 208 + 96 * fi, 200, 220 + 96 * fi);
  }

  // Options.
  optionsTitle = MakeText(sidePanel, "OptionsTitle", kFont1, Text("GUI_OPTIONS"), kTitle, 120, 14, 488, 128);
  optionsOk = MakePopupButton(sidePanel, self, "OptionsOk", Text("GUI_OK"), 224, 1012, "gui/menu/menu_popup_button");
  optionsOk->SetTextOffset(cVector3(0, -6, 0));
  for (int32_t i = 0; i < 2; ++i) {
    const float fi = static_cast<float>(i);
    MakeVolumeBar(sidePanel, self, optionBars[i], i, 144 + 96 * fi, 184, 156 + 96 * fi);
  }
  struct CheckRow {
    const char* name;
    const char* labelName;
    const char* textId;
    float y;
  };
  const CheckRow checks[3] = {{"FullScreenCheck", "FullScreenLabel", "GUI_FULLSCREEN", 348},
                              {"DesktopSizeCheck", "DesktopSizeLabel", "GUI_HIRES", 408},
                              {"CustomCursorCheck", "CustomCursorLabel", "GUI_CUSTOMC", 468}};
  // The check boxes are separate members, not an array, so the loop stores through their
  // addresses. This list must stay in the order of the table above, or a box would end up beside
  // the wrong label.
  cButton** checkButtons[3] = {&fullScreenCheck, &desktopSizeCheck, &customCursorCheck};
  for (int32_t i = 0; i < 3; ++i) {
    *checkButtons[i] = MakeButton(sidePanel, self, checks[i].name, kCheck, "", 180, checks[i].y);
    checkLabels[i] = MakeText(sidePanel, checks[i].labelName, kFont1, Text(checks[i].textId), kSmallLabel, 261,
                              checks[i].y + 2, 400, 72);
  }

  // Attached to the menu itself, not to the side panel, so it doesn't move with the panel. It
  // starts above the top edge, at y -128.
  menuButton = MakePopupButton(this, self, "MenuButton", Text("GUI_MENU"), 32, -128, "gui/menu/menu_popup_button");

  // Briefing.
  for (int32_t i = 0; i < 5; ++i) {
    const char* names[5] = {"Briefing0", "Briefing1", "Briefing2", "Briefing3", "Briefing4"};
    // The first text is the heading at y 14. The others follow 208 apart, at 144, 352, 560 and
    // 768. All start empty and with fully transparent colours.
    const float y = i == 0 ? 14.0f : 144.0f + 208.0f * static_cast<float>(i - 1);
    briefingTexts[i] = MakeText(sidePanel, names[i], kFont1, "", {40, 48, 0, cText::kAlignCentre, 0, 0, 0}, 124, y, 488, 1024);
  }
  skipButton = MakeButton(sidePanel, self, "SkipButton", kDark, Text("GUI_SKIP"), 240, 1012,
                          "gui/menu/menu_popup_button_dir");
  // Raises the text size from kDark's 42 to 48, as MakePopupButton does. The offset after it moves
  // the caption 16 units left of its usual place.
  skipButton->Setup(Text("GUI_SKIP"), kFont1, 48, cButton::kLookImage, cButton::kPush, 0xFFFFFFFFu, 0xFF404040u, 0);
  skipButton->SetTextOffset(cVector3(-16, -6, 0));

  // Difficulty.
  difficultyTitle = MakeText(sidePanel, "DifficultyTitle", kFont1, Text("GUI_DIFFICULTY"), kTitle, 124, 14, 488, 128);
  difficultyButtons[0] = MakeButton(sidePanel, self, "Normal", kChoice, Text("GUI_NORMAL"), 148, 192);
  difficultyButtons[1] = MakeButton(sidePanel, self, "Hard", kChoice, Text("GUI_HARD"), 148, 288);
  difficultyButtons[2] = MakeButton(sidePanel, self, "VeryHard", kChoice, Text("GUI_VERYHARD"), 148, 384);
  difficultyButtons[2]->SetEnabled(false);
  // The last entry is the back button, not a difficulty, so code that maps an index to a
  // difficulty must stop at 2.
  difficultyButtons[3] = MakeButton(sidePanel, self, "DifficultyBack", kPanelStyle, Text("GUI_BACK"), 248, 1012);

  // High scores.
  highScoreTitle = MakeText(sidePanel, "HighScoreTitle", kFont1,
                            Text("GUI_CHALLENGE_01") + "\n\n" + Text("GUI_HIGHSCORES"), kTitle, 124, 14, 696, 128);
  highScoreBack = MakeButton(sidePanel, self, "HighScoreBack", kPanelStyle, Text("GUI_BACK"), 352, 1012);
  highScorePlay = MakeButton(sidePanel, self, "HighScorePlay", kDark, Text("GUI_PLAY"), 344, 820,
                             "gui/menu/menu_popup_button_dir");
  highScorePlay->Setup(Text("GUI_PLAY"), kFont1, 48, cButton::kLookImage, cButton::kPush, 0xFF80CFFFu, 0xFF808080u, 0);
  highScorePlay->SetTextOffset(cVector3(-16, -6, 0));
  cTextFormat listLeft = kList;
  listLeft.alignment = cText::kAlignLeft;
  cTextFormat listRight = kList;
  listRight.alignment = cText::kAlignRight;
  // Names and values are two texts at the same height with the same letter size, so line n of one
  // stands beside line n of the other. Names start at x 156 and values end at 92 + 696 = 788.
  highScoreNames = MakeText(sidePanel, "HighScoreNames", kFont1, " ", listLeft, 156, 192, 488, 128);
  highScoreValues = MakeText(sidePanel, "HighScoreValues", kFont1, " ", listRight, 92, 192, 696, 128);

  // Achievements.
  achievementsTitle = MakeText(sidePanel, "AchievementsTitle", kFont1, Text("GUI_ACHIEVEMENTS"), kTitle, 124, 14, 1000, 128);
  achievementsBack = MakeButton(sidePanel, self, "AchievementsBack", kPanelStyle, Text("GUI_BACK"), 496, 1012);
  for (int32_t i = 0; i < 9; ++i) {
    // Trophies 0, 1 and 3 trade places in the three-by-three grid.
    const int32_t k = i == 0 ? 3 : i == 1 ? 0 : i == 3 ? 1 : i;
    const cString image = cString("gui/main/trophy_0") + cString::FromInt(i + 1) + "_a";
    const cString name = cString("Trophy") + cString::FromInt(i);
    trophies[i] = MakeImage(sidePanel, name.CStr(), image.CStr(), 144.0f + 352.0f * static_cast<float>(k % 3),
                            64.0f + 264.0f * static_cast<float>(k / 3), 0xA0000000u);
    trophies[i]->SetIgnoreHits(false);
    trophies[i]->SetHandler(self);
    trophies[i]->SetHidden(true);
  }
  achievementText = MakeText(sidePanel, "AchievementText", kFont1, "", kList, 124, 864, 1000, 128);

  // Token upgrade.
  upgradeTitle = MakeText(sidePanel, "UpgradeTitle", kFont1, Text("GUI_UPGRADETOKEN"), kTitle, 124, 14, 488, 128);
  upgradeColumns[0].button = MakeButton(sidePanel, self, "Upgrade0", kChoice, Text("GUI_UPGRADE"), 148, 208);
  upgradeColumns[1].button = MakeButton(sidePanel, self, "Upgrade1", kChoice, Text("GUI_UPGRADE"), 660, 192);
  for (int32_t c = 0; c < 2; ++c) {
    UpgradeColumn& col = upgradeColumns[c];
    // The second column is the first one shifted right by 512.
    const float x0 = 512.0f * static_cast<float>(c);
    // Named so that the name order, which is the drawing order, is the order of making.
    auto part = [c](int32_t k, const char* what) {
      // Gives names such as "Upgrade0_1Token". The part number must stay a single digit, because
      // "Upgrade0_10" would sort before "Upgrade0_2" and change the drawing order. The string is a
      // temporary at each call below, so its CStr() pointer is good only until that statement
      // ends.
      return cString("Upgrade") + cString::FromInt(c) + "_" + cString::FromInt(k) + what;
    };
    col.token = MakeImage(sidePanel, part(1, "Token").CStr(), "tokens/token_dragon_01", 304 + x0, 64, 0xFFFFFFFFu);
    // Lies exactly over the current token, and both glitter pictures share the same spot. What is
    // seen there depends on the drawing order and on which of them are shown.
    col.nextToken = MakeImage(sidePanel, part(2, "Next").CStr(), "tokens/token_dragon_02", 304 + x0, 64, 0xFFFFFFFFu);
    col.glitter = MakeImage(sidePanel, part(3, "Glitter").CStr(), "tokens/token_dragon_glitter", 304 + x0, 64, 0xFFFFFFFFu);
    col.powerUp = MakeImage(sidePanel, part(4, "PowerUp").CStr(), "tokens/token_dragon_glitter", 304 + x0, 652, 0xFFFFFFFFu);
    col.vial = MakeImage(sidePanel, part(5, "Vial").CStr(), "gui/story/vial_dragon", 152 + x0, 748, 0xFFFFFFFFu);
    col.text = MakeText(sidePanel, part(6, "Text").CStr(), kFont1, Text("PU_FIREBALL_01"),
                        {40, 48, 0, cText::kAlignCentre, 0xCFFFFFFFu, 0xCFCFCFCFu, 0}, 124 + x0, 300, 488, 128);
    col.crystalGlitter = MakeImage(sidePanel, part(7, "Crystal").CStr(), "tokens/glitter_crystal_01", 304 + x0, 64, 0xFFFFFFFFu);
    for (ciImagePanel* p : {col.glitter, col.crystalGlitter}) {
      // The material belongs to the sprite, so a panel without one is passed over and keeps its
      // look.
      if (cSprite* sprite = p->GetSprite()) sprite->SetMaterialName(0, "SYSTEM/zadditivegui");
    }
    // The casts are needed because the list mixes image panels and a text, and a braced list in a
    // range-based for must have one element type. These parts are for show only; just the column's
    // button takes clicks.
    for (cInterfaceObject* w : {static_cast<cInterfaceObject*>(col.token), static_cast<cInterfaceObject*>(col.nextToken),
                                static_cast<cInterfaceObject*>(col.glitter), static_cast<cInterfaceObject*>(col.powerUp),
                                static_cast<cInterfaceObject*>(col.vial), static_cast<cInterfaceObject*>(col.text),
                                static_cast<cInterfaceObject*>(col.crystalGlitter)}) {
      w->SetIgnoreHits(true);
    }
  }
  upgradeTimer = 0.0f;
  // Stays last, when the widget members it can work on have all been set.
  HideScreenWidgets();
}

// The strings free themselves; the widget base deletes the tree.
cMenuInterface::~cMenuInterface() = default;

// Appends one row to the player list, or the new-player row when profile is null. The new-player
// row fills a slot without raising profileRowCount, so it must be added last: a further call finds
// that slot taken, logs and changes nothing.
void cMenuInterface::AddProfileButton(cProfile* profile) {
  const int32_t n = profileRowCount;
  // The new-player row takes the slot after the last profile's row, so eight rows at most.
  if (n >= kMaxProfileRows || profileButtons[n]) {
    Log(cString("Cannot add a row to the player list. It holds ") + cString::FromInt(kMaxProfileRows) + " rows.", 2);
    return;
  }
  const float fn = static_cast<float>(n);
  cButton* row = nullptr;
  const cString name = cString("ProfileRow") + cString::FromInt(n);
  if (profile) {
    // The profile's own name is kept beside the row because the label shows the PlayerName
    // property, which can be a different string.
    profileNames[n] = profile->GetName();
    row = MakeButton(sidePanel, this, name.CStr(), kMain, profile->GetStringProperty("PlayerName"), 148, 128 + 72 * fn);
    row->SetLabelFitWidth(320);
  } else {
    // Placed half a row lower to set it apart. After two profiles at y 128 and 200 it stands at
    // 128 + 144 + 36 = 308.
    row = MakeButton(sidePanel, this, name.CStr(), kMain, Text("GUI_NEWPLAYER"), 164, 128 + 72 * fn + 36,
                     "gui/menu/menu_profile_button");
    row->Setup(Text("GUI_NEWPLAYER"), kFont1, 56, cButton::kLookImage, cButton::kPush, 0xFF802020u, 0xFFFF2020u, -0.05f);
    row->SetLabelFitWidth(280);
  }
  row->SetTextOffset(cVector3(-2, -6, 0));
  row->SetHidden(true);
  row->SetIgnoreHits(true);
  profileButtons[n] = row;
  // The new-player row ends here: it has no delete button, its deleteButtons entry stays unset and
  // the count still gives the number of profiles.
  if (!profile) return;
  cButton* del = new cButton;
  // A child of the row, so it is placed relative to it and is deleted along with it.
  del->AttachTo(row, "Delete");
  del->Setup(" ", kFont1, 40, cButton::kLookImage, cButton::kPush, 0xFFFFFFFFu, 0xFFFFFFFFu, -0.05f);
  del->SetImageTint(1);
  del->SetImage("gui/menu/menu_delete_button");
  del->SetIPosition(384, 6);
  del->SetHandler(this);
  del->SetHidden(true);
  // Hidden and deaf to clicks like the row itself, so whoever shows the list has to switch on both
  // buttons.
  del->SetIgnoreHits(true);
  deleteButtons[n] = del;
  profileRowCount = n + 1;
}

// Deletes the rows and empties the slots for a new list. Pointers to these buttons held elsewhere
// are dead afterwards. The strings in profileNames stay, so only entries below profileRowCount
// count.
void cMenuInterface::ClearProfileButtons() {
  if (cInterface* root = cInterface::GetInstance()) root->ResetPointerObjects();
  // Runs over all slots, not just profileRowCount, because the new-player row isn't counted. With
  // two profiles the count is 2 but slots 0, 1 and 2 are in use.
  for (int32_t i = 0; i < kMaxProfileRows; ++i) {
    if (!profileButtons[i]) continue;
    // The interface root has to drop its references before the button is freed, or it could go on
    // using a deleted object.
    if (cInterface* root = cInterface::GetInstance()) root->ForgetObject(profileButtons[i]);
    // Detached before the delete so that the side panel doesn't keep the freed row among its
    // children and delete it again later.
    sidePanel->RemoveChild(profileButtons[i]);
    delete profileButtons[i];
    profileButtons[i] = nullptr;
    // The delete button went with its parent row, so only the pointer is cleared; deleting it here
    // would free it twice.
    deleteButtons[i] = nullptr;
  }
  profileRowCount = 0;
}

// The profile must not be null. The text is built once from the current PlayerName, so a change of
// player or name needs another call.
void cMenuInterface::SetWelcome(cProfile* profile) {
  welcomeText->SetText(Text("GUI_WELCOMEX") + " #o4#O4" + profile->GetStringProperty("PlayerName") + "#o0#O0!");
}
