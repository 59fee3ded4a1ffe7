// The menu's input: what each screen does with its widgets' pointer, click, key and character
// events, name entry, player creation and deletion, the options, and the quit request.
#include <string>
#include <vector>

#include "base/Maths.h"
#include "core/app/cZarvo.h"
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
#include "gui/cInterface.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "platform/files.h"
#include "platform/window.h"
#include "render/cRenderer.h"

namespace {

constexpr uint8_t kGlyphLead = 0xFF;
constexpr uint8_t kBlank = 32;
constexpr const char* kFont1 = "menufont_01";

cString Text(const char* id) { return cInterpreter::GetText(id); }
cString Text(const cString& id) { return cInterpreter::GetText(id); }

// Glyphs that would break the lines a name is written into (profile and high-score scripts).
bool IsRefusedGlyph(int32_t glyph) {
  return glyph == 0 || glyph == 10 || glyph == 13 || glyph == 34 || glyph == 35 || glyph == 39;
}
// Tested on the typed character as well as on its glyph, because GetChar may give a character a
// different number.
bool IsRefusedCharacter(int32_t character) { return character == 34 || character == 35 || character == 39; }

// The byte offsets at which the name's glyphs start: 0xFF opens a glyph of three bytes.
std::vector<int32_t> GlyphStarts(const cString& name) {
  // Walks from the front because the second and third bytes of a long glyph can be 0xFF too, so a
  // lead byte cannot be recognised from the end. The bytes 41 FF 82 AC 42 give the starts 0, 1 and
  // 4.
  std::vector<int32_t> starts;
  const int32_t n = name.GetLength();
  for (int32_t i = 0; i < n;) {
    starts.push_back(i);
    i += static_cast<uint8_t>(name[i]) == kGlyphLead ? 3 : 1;
  }
  return starts;
}

// An empty name counts as blank, so callers that treat the two differently must test for empty
// themselves, as CheckName does.
bool IsBlank(const cString& name) {
  for (int32_t i = 0; i < name.GetLength(); ++i) {
    if (static_cast<uint8_t>(name[i]) != kBlank) return false;
  }
  return true;
}

// The widget's left edge in interface units.
float ScreenLeft(cInterfaceObject* widget) {
  float x = 0.0f;
  for (cModule* m = widget; m; m = m->GetParent()) {
    auto* w = dynamic_cast<cInterfaceObject*>(m);
    // The sum ends at the first ancestor that is not an interface object, since such a module has
    // no left edge to add.
    if (!w) break;
    x += w->GetX();
  }
  return x;
}

cGameInterface* GameInterface(cGame* game) {
  return game && game->GetWorld() ? game->GetWorld()->GetInterface() : nullptr;
}

}  // namespace

// Sorts events by kind first: characters matter only to name entry, key presses are handled here
// for a few screens, and everything else goes to OnScreenEvent. Characters and keys return early,
// so the widget code never sees them.
void cMenuInterface::OnEvent(cInterfaceObject* sender, int32_t event, int32_t id, float a, float b, void* c) {
  cGame* game = cGame::GetGame();
  // Nothing reaches the menu while the world is rebuilt behind the load screen.
  if (game && game->GetState() == cGame::kStateLoadScreen) return;
  if (event == kEventChar) {
    if (screen == kScreenEnterName) OnNameCharacter(TruncToInt(a));
    return;
  }
  if (event == kEventKeyDown) {
    const int32_t key = TruncToInt(a);
    if (key == kKeyDelete && screen == kScreenEnterName && !enteredName.IsEmpty()) {
      RemoveLastGlyph();
      CheckName();
    } else if (key == kKeyEscape || key == kKeySpace) {
      // Escape and Space both toggle between play and pause. On the name screen this branch does
      // nothing; a space typed into the name comes in as a character event instead.
      if (screen == kScreenInGame) {
        SetScreen(kScreenPause);
      } else if (screen == kScreenPause) {
        SetScreen(kScreenInGame);
      }
    } else if (key == kKeyReturn && screen == kScreenEnterName && IsNameAccepted()) {
      CreateProfile(true);
    }
    return;
  }
  OnScreenEvent(sender, event, a);
}

// --- name entry

void cMenuInterface::RemoveLastGlyph() {
  // Cuts at the start of the last glyph, so a three-byte glyph goes as a whole. Dropping a single
  // byte would leave a lead byte without its followers, and the next glyph typed would be read as
  // part of it.
  const std::vector<int32_t> starts = GlyphStarts(enteredName);
  if (starts.empty()) return;
  enteredName = enteredName.Left(starts.back());
}

void cMenuInterface::OnNameCharacter(int32_t character) {
  if (character == kCharBackspace) {
    if (!enteredName.IsEmpty()) {
      RemoveLastGlyph();
      if (enteredName.IsEmpty()) nameOk->SetEnabled(false);
    }
  } else {
    const int32_t glyph = cInterpreter::GetChar(character);
    // The limit counts glyphs, not bytes, so a name of long glyphs may take up to three times
    // kMaxNameLength bytes.
    const bool room = static_cast<int32_t>(GlyphStarts(enteredName).size()) < kMaxNameLength;
    // 16384 is 2 to the 14th, the first number that no longer fits the two 7-bit halves stored
    // below.
    if (room && !IsRefusedGlyph(glyph) && !IsRefusedCharacter(character) && glyph > 0 && glyph < 16384) {
      if (glyph < 255) {
        enteredName += static_cast<char>(glyph);
      } else {
        // Glyph 255 takes the long form too, since as a single byte it would be read as the lead.
        // Each following byte has its top bit set and carries 7 bits: glyph 300 is stored as FF 82
        // AC, from 300 >> 7 = 2 and 300 % 128 = 44.
        enteredName += static_cast<char>(kGlyphLead);
        enteredName += static_cast<char>(0x80 + (glyph >> 7));
        enteredName += static_cast<char>(0x80 + (glyph % 128));
      }
    }
  }
  CheckName();
}

// Compares with the labels the rows show, that is the players' names and not their file names. The
// loop ends before the row for a new player, which sits at index profileRowCount, so that row's
// label is not a taken name.
bool cMenuInterface::IsNameAccepted() const {
  if (IsBlank(enteredName)) return false;
  for (int32_t i = 0; i < profileRowCount; ++i) {
    if (profileButtons[i] && cString::Equals(profileButtons[i]->GetLabel(), enteredName)) return false;
  }
  return true;
}

void cMenuInterface::CheckName() {
  // Starts by fading out whatever warning is showing; a problem found below sets the text and
  // fades it in again. An empty name gives no warning but still leaves the OK button disabled.
  nameWarning->FadeColors(0x00FF8040u, 0x00FF0000u, 0.5f);
  if (!IsBlank(enteredName)) {
    for (int32_t i = 0; i < profileRowCount; ++i) {
      if (!profileButtons[i] || !cString::Equals(profileButtons[i]->GetLabel(), enteredName)) continue;
      nameWarning->SetText(Text("GUI_EXISTS"));
      nameWarning->SetActive(true);
      nameWarning->FadeColors(0xCFFF8040u, 0xCFFF0000u, 0.5f);
    }
  } else if (!enteredName.IsEmpty()) {
    nameWarning->SetText(Text("GUI_BLANKWARNING"));
    nameWarning->SetActive(true);
    nameWarning->FadeColors(0xCFFF8040u, 0xCFFF0000u, 0.5f);
  }
  nameOk->SetEnabled(IsNameAccepted());
}

// --- players

void cMenuInterface::RefillProfileRows() {
  cGame* game = cGame::GetGame();
  ClearProfileButtons();
  if (!game) return;
  for (int32_t i = 0; i < game->GetProfileCount(); ++i) AddProfileButton(game->GetProfileAt(i));
  // A null profile stands for the row that creates a new player. It is left out once the list is
  // full, the same limit that CreateProfile checks.
  if (game->GetProfileCount() < kMaxProfileRows) AddProfileButton(nullptr);
}

// Makes a player from enteredName, which the callers have already passed through IsNameAccepted.
// The Return key asks for the level object to be reset as well; the OK button does not.
void cMenuInterface::CreateProfile(bool resetLevel) {
  cGame* game = cGame::GetGame();
  if (!game) return;
  if (game->GetProfileCount() >= kMaxProfileRows) {
    Log("Cannot create a player. The player list is full.", 2);
    return;
  }
  int32_t n = 0;
  // Each match moves on to the next number, which relies on the list running in number order: with
  // profile0, profile1 and profile3, n stops at 2 and the gap is filled.
  for (int32_t i = 0; i < game->GetProfileCount(); ++i) {
    if (game->GetProfileAt(i)->GetName() == cString("profile") + cString::FromInt(n)) ++n;
  }
  const cString name = cString("profile") + cString::FromInt(n);
  auto* listed = new cProfile;
  if (!listed) return;
  listed->Load(name);
  listed->SetStringProperty("PlayerName", enteredName);
  // Saved before it becomes current: SetProfile reads the player's name from the file.
  listed->Save();
  game->AddListedProfile(listed);
  // Rows are rebuilt from the game's list, so this has to follow AddListedProfile for the new
  // player to appear.
  RefillProfileRows();
  game->SetProfile(name);
  if (game->GetProfile()) SetWelcome(game->GetProfile());
  if (resetLevel && game->GetLevel()) game->GetLevel()->Reset();
  SetScreen(kScreenMainMenu);
}

// Works on the current profile, so the delete button's handler makes the chosen row's profile
// current before it asks for confirmation.
void cMenuInterface::DeleteCurrentProfile() {
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  if (!profile) return;
  const cString name = profile->GetName();
  const std::string folder = std::string(cZarvo::GetUserPath().CStr()) + "/" + cZarvo::kUserFolder;
  platform::RemoveFile(folder + "/" + name.CStr() + ".zsc");
  // Its level progress goes too: a new player may be given the same file name.
  std::vector<platform::FolderEntry> entries;
  // The pattern covers the story, timed and survival saves that SaveLevelProgress writes. The
  // underscore right after the name keeps other players out: "profile1_level*.zsc" does not match
  // profile10_level.zsc.
  platform::ListFolder(folder, (std::string(name.CStr()) + "_level*.zsc").c_str(), entries);
  for (const platform::FolderEntry& entry : entries) {
    if (!entry.folder) platform::RemoveFile(folder + "/" + entry.name);
  }
  game->RemoveListedProfile(name);
  // Still the current profile until another is chosen, but never saved or named again.
  profile->SetDeleted(true);
  RefillProfileRows();
  // With the current player deleted there is nobody to go back to the main menu with, so another
  // must be chosen or created first.
  choosePlayerBack->SetEnabled(false);
}

// --- options

void cMenuInterface::SetCheckImage(cButton* check, bool checked) {
  check->SetImage(checked ? "gui/menu/check_in" : "gui/menu/check_out");
  check->SetSize(64, 64);
  if (checked) {
    check->SetChecked();
  } else {
    check->ClearChecked();
  }
}

// Sets the volume from the pointer's place along a bar, on a press or on a move while that bar or
// its frame is held. In both arrays entry 0 is the effects bar and entry 1 the music bar, and the
// screen decides which array is meant.
void cMenuInterface::OnVolumeBar(cInterfaceObject* sender, int32_t event, float a, bool sfx) {
  cInterface* root = cInterface::GetInstance();
  const VolumeBar& bar = screen == kScreenPause ? pauseBars[sfx ? 0 : 1] : optionBars[sfx ? 0 : 1];
  // The press itself goes only to the pressed widget: it counts even when the release came in
  // the same frame, before the press was delivered (the root then holds no button any more).
  cInterfaceObject* pressed = event == kEventMouseDown ? sender : root ? root->GetPressedObject() : nullptr;
  if (pressed != bar.bar && pressed != bar.frame) return;
  // A move event brings x relative to the sender in a; for a press it is worked out from the mouse
  // position and the widget's left edge.
  const float x = event == kEventMouseMove ? a : (root ? root->GetMousePosition().x : 0.0f) - ScreenLeft(sender);
  // The usable stretch starts 60 units in and is 168 long: x = 60 gives 0, 144 gives 0.5 and 228
  // gives 1. Positions beyond either end are clamped.
  float v = (x - 60.0f) / 168.0f;
  v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
  cSoundManager* sound = cSoundManager::GetInstance();
  if (!sound) return;
  if (!sfx) {
    sound->SetMusicVolume(v);
    return;
  }
  sound->SetSFXVolume(v);
  // Dragging sends many moves, so the sample sound is held back by a cooldown. The test is for
  // exactly zero: whatever counts the cooldown down has to stop at 0 and not pass below it.
  if (testSoundCooldown == 0.0f) {
    sound->PlaySound("sfx/token_chainpush", 0.5f, 0.0f, 1.0f, false);
    testSoundCooldown = 0.2f;
  }
}

void cMenuInterface::OnOptionsOk() {
  cGame* game = cGame::GetGame();
  if (!game) return;
  const bool fullScreen = fullScreenCheck->IsChecked();
  const bool desktopSize = desktopSizeCheck->IsChecked();
  // Compares the checks with the current settings; a configured width of 0 stands for the
  // desktop's size. If neither differs, the settings are written and the menu goes on without the
  // costly reset.
  if (fullScreen == !game->IsWindowed() && desktopSize == (game->GetConfiguredWidth() == 0)) {
    game->WriteConfig();
    SetScreen(kScreenMainMenu);
    return;
  }
  cRenderer* renderer = GetRenderer();
  // Desktop size is asked for as 0 by 0. Otherwise the height is 600 and the width 960 on a
  // widescreen desktop or 800 on others, also when there is no renderer to ask.
  const int32_t width = desktopSize ? 0 : renderer && renderer->IsDesktopWidescreen() ? 960 : 800;
  const int32_t height = desktopSize ? 0 : 600;
  if (cInterpreter* in = GetInterpreter()) {
    in->Execute(nullptr, (cString("fullscreen ") + (fullScreen ? "1" : "0")).CStr());
    in->Execute(nullptr, (cString("screensize ") + cString::FromInt(width) + " " + cString::FromInt(height)).CStr());
  }
  game->WriteConfig();
  // The next frame runs "reset": display, sound and the game's start-up again.
  game->SetResetPending(true);
}

// --- screens

void cMenuInterface::RestartLevel() {
  cGame* game = cGame::GetGame();
  popupPanel->MoveTo(false, 1.0f, 0.0f, static_cast<float>(GetRenderer() ? GetRenderer()->GetVirtualWidth() / 2 - 512 : -512),
                     -900, kTweenEaseOut);
  cLevel* level = game ? game->GetLevel() : nullptr;
  if (!level) return;
  level->Stop();
  // The name is held in a local because LoadLevel resets this same level object before it loads by
  // name.
  const cString name = level->GetLevelName();
  game->LoadLevel(name);
  SetScreen(kScreenInGame);
  ShowBackdrop(true);
}

void cMenuInterface::OnTrophyEnter(int32_t i) {
  cGame* game = cGame::GetGame();
  cProfile* p = game ? game->GetProfile() : nullptr;
  if (p) {
    const int32_t trophyLevel = p->GetTrophyLevel(i);
    cString line;
    // The first trophy has a text of its own for each level. The others combine a text numbered i
    // + 1 with the value reached, and add the next threshold as a second line.
    if (i == 0) {
      line = Text(cString("ACHIEVEMENT_MAIN_01_") + cString::FromInt(trophyLevel));
    } else {
      const cString m = cString::FromInt(i + 1);
      const float value = p->GetProperty(cString("TrophyValue") + cString::FromInt(i), 0);
      // These trophies have a separate text for a value of exactly 1: i = 2 then reads
      // ACHIEVEMENT_MAIN_03_1 instead of filling the number into ACHIEVEMENT_MAIN_03.
      if (i >= 2 && i <= 6 && value == 1.0f) {
        line = Text(cString("ACHIEVEMENT_MAIN_0") + m + "_1");
      } else {
        line = FillFormat(Text(cString("ACHIEVEMENT_MAIN_0") + m), FormatGroupedNumber(TruncToInt(value)));
      }
      const char* next[3] = {"ACHIEVEMENT_BRONZE", "ACHIEVEMENT_SILVER", "ACHIEVEMENT_GOLD"};
      // The level indexes both the name of the next grade and its threshold, so level 0 shows
      // bronze and level 2 gold. At level 3 nothing is left to reach and the line is omitted.
      if (trophyLevel >= 0 && trophyLevel < 3) {
        line += "\n";
        line += FillFormat(Text(next[trophyLevel]), cString::FromInt(cProfile::kTrophyThresholds[i][trophyLevel]));
      }
    }
    achievementText->SetText(line);
  }
  // Only the alpha byte changes, to full; OnScreenEvent puts it back to 0xA0 when the pointer
  // leaves. This happens even when there is no profile to describe.
  trophies[i]->SetColor((trophies[i]->GetColor() & 0x00FFFFFFu) | 0xFF000000u);
}

void cMenuInterface::OnMainButton(int32_t index, int32_t event) {
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  if (index == kChallenge1 || index == kChallenge2) {
    if (!profile) return;
    const bool timed = index == kChallenge1;
    const char* unlock = timed ? "IsTimedChallengeUnlocked" : "IsSurvivalChallengeUnlocked";
    cButton* b = mainButtons[index];
    // While the pointer is over a locked challenge, its label and colours are replaced by the
    // locked ones. Leaving restores the normal look without asking for the lock, which is harmless
    // for a button that never changed.
    if (event == kEventMouseEnter && profile->GetProperty(unlock, 0) == 0.0f) {
      b->Setup(Text(timed ? "GUI_CHALLENGE_01_LOCK" : "GUI_CHALLENGE_02_LOCK"), kFont1, 56, cButton::kLookImage,
               cButton::kPush, 0xFFFF8080u, 0xFFFF0000u, -0.05f);
      b->SetImageTint(2);
    } else if (event == kEventMouseLeave) {
      b->Setup(Text(timed ? "GUI_CHALLENGE_01" : "GUI_CHALLENGE_02"), kFont1, 56, cButton::kLookImage, cButton::kPush,
               0xFF80CFFFu, 0xFF808080u, -0.05f);
      b->SetImageTint(0);
    } else if (event == kEventClick) {
      highlightRank = -1;
      levelName = timed ? "challenge_01" : "challenge_02";
      SetScreen(kScreenHighScores);
    }
    return;
  }
  if (event != kEventClick) return;
  switch (index) {
    case kPlayStory:
      if (!profile) return;
      // A new story would replace existing progress, so the player is asked first if a level is in
      // progress or the profile has moved past level_1_01. Otherwise the difficulty screen comes
      // at once.
      if (profile->GetProperty("IsStoryLevelInProgress", 0) != 0.0f ||
          !(profile->GetStringProperty("CurrentLevel") == "level_1_01")) {
        SetScreen(kScreenRestartStory);
      } else {
        SetScreen(kScreenDifficulty);
      }
      break;
    case kContinueStory:
      if (!profile) return;
      // With no level under way, the next one starts by way of the upgrade screen, which gets its
      // name through levelName. A level under way is resumed directly.
      if (profile->GetProperty("IsStoryLevelInProgress", 0) == 0.0f) {
        levelName = profile->GetStringProperty("CurrentLevel");
        SetScreen(kScreenUpgrade);
      } else {
        // The empty suffix selects the story save. If that file is missing, ContinueLevel loads
        // the profile's current level afresh, so the in-game screen follows in either case.
        game->ContinueLevel("");
        SetScreen(kScreenInGame);
      }
      break;
    case kOptions: SetScreen(kScreenOptions); break;
    case kAchievements: SetScreen(kScreenAchievements); break;
    case kChangePlayer: SetScreen(kScreenChoosePlayer); break;
    case kQuit:
      if (game) game->RequestState(cGame::kStateQuit);
      break;
    default: break;
  }
}

// Handles widget events according to the screen on show. Profile is taken from the game, so a
// profile that is not null also means a game that is not null; some branches below test only the
// profile.
void cMenuInterface::OnScreenEvent(cInterfaceObject* sender, int32_t event, float a) {
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  const bool click = event == kEventClick;
  const bool barEvent = event == kEventMouseMove || event == kEventMouseDown;
  switch (screen) {
    case kScreenMainMenu:
      for (int32_t i = 0; i < kMainButtonCount; ++i) {
        if (sender == mainButtons[i]) OnMainButton(i, event);
      }
      break;
    case kScreenAchievements:
      for (int32_t i = 0; i < 9; ++i) {
        if (sender != trophies[i]) continue;
        if (event == kEventMouseLeave) {
          achievementText->SetText("");
          trophies[i]->SetColor((trophies[i]->GetColor() & 0x00FFFFFFu) | 0xA0000000u);
        } else if (event == kEventMouseEnter) {
          OnTrophyEnter(i);
        }
      }
      if (click && sender == achievementsBack) SetScreen(kScreenMainMenu);
      break;
    case kScreenUpgrade: {
      if (!click) break;
      if (sender == menuButton) {
        SetScreen(kScreenMenuStart);
        break;
      }
      const int32_t c = sender == upgradeColumns[0].button ? 0 : sender == upgradeColumns[1].button ? 1 : -1;
      if (c < 0) break;
      UpgradeColumn& chosen = upgradeColumns[c];
      UpgradeColumn& other = upgradeColumns[1 - c];
      // Both buttons go dead at the first choice, so a second click cannot take the other upgrade
      // as well while the fades run.
      upgradeColumns[0].button->SetEnabled(false);
      upgradeColumns[1].button->SetEnabled(false);
      other.vial->FadeTo(0x60FFFFFFu, 2.0f);
      other.token->FadeTo(0x80FFFFFFu, 2.0f);
      other.powerUp->FadeTo(0x80FFFFFFu, 2.0f);
      chosen.token->FadeTo(0x00FFFFFFu, 2.0f);
      chosen.nextToken->FadeTo(0xFFFFFFFFu, 2.0f);
      cSoundManager::PlayEffect("sfx/token_upgrade", 0.8f, 0.0f, 1.0f);
      if (profile) {
        const int32_t kind = UpgradeKind(profile, c == 0 ? "UpgradeTokenA" : "UpgradeTokenB");
        if (kind >= 0) {
          const int32_t level = UpgradeLevel(profile, kind);
          ceToken* token = game->GetTokenKind(kind);
          if (level == 3 && token) {
            // The subtraction takes one from the alpha byte and wraps: 0xFF80CF40 becomes
            // 0xFE80CF40, while a colour written without alpha, 0x0080CF40, becomes 0xFF80CF40.
            const ARGB colour = static_cast<ARGB>(cArgument::ReadHex(token->GetStringProperty("Color").CStr())) - 0x01000000u;
            chosen.crystalGlitter->FadeTo(colour, 2.0f);
            chosen.glitter->FadeTo(colour, 1.0f);
          }
          profile->SetProperty(cString("TokenLevel") + cString::FromInt(kind), static_cast<float>(level), 0);
        }
        // Both offers are cleared before ChooseImproveTokens runs, and one save afterwards records
        // the new token level together with the result.
        profile->SetProperty("UpgradeTokenA", -1.0f, 0);
        profile->SetProperty("UpgradeTokenB", -1.0f, 0);
        profile->ChooseImproveTokens();
        profile->Save();
      }
      upgradeTimer = 3.0f;
      break;
    }
    case kScreenOptions:
    case kScreenPause: {
      const VolumeBar* bars = screen == kScreenPause ? pauseBars : optionBars;
      if (barEvent) {
        for (int32_t i = 0; i < 2; ++i) {
          if (sender == bars[i].bar || sender == bars[i].frame) OnVolumeBar(sender, event, a, i == 0);
        }
      }
      if (!click) break;
      if (screen == kScreenOptions) {
        if (sender == optionsOk) {
          OnOptionsOk();
        } else if (sender == fullScreenCheck || sender == desktopSizeCheck) {
          // The check's state is read here, not flipped; only the picture is brought into line
          // with it.
          SetCheckImage(static_cast<cButton*>(sender), static_cast<cButton*>(sender)->IsChecked());
        } else if (sender == customCursorCheck) {
          const bool on = customCursorCheck->IsChecked();
          SetCheckImage(customCursorCheck, on);
          if (game) game->SetCustomCursors(on);
          if (on) {
            // ShowCursor returns a running count, as the Windows function does, and the cursor
            // shows while it is 0 or more. One call moves it by one, so the loop repeats until the
            // sign changes: from 1 it takes two calls, returning 0 and -1.
            while (platform::ShowCursor(false) >= 0) {
            }
          } else {
            while (platform::ShowCursor(true) < 0) {
            }
          }
        }
        break;
      }
      if (sender == pauseButtons[0]) {
        if (game) game->WriteConfig();
        SetScreen(kScreenInGame);
      } else if (sender == pauseButtons[1]) {
        SetScreen(kScreenRestart);
      } else if (sender == pauseButtons[2]) {
        if (!game) break;
        game->WriteConfig();
        // Progress is saved before the screen and the interface's mode change, because the save
        // asks that interface whether the level is won.
        SaveProgressForQuit();
        SetScreen(kScreenMenuStart);
        if (cGameInterface* hud = GameInterface(game)) hud->SetMode(0);
      } else if (sender == menuButton) {
        SetScreen(kScreenInGame);
      }
      break;
    }
    case kScreenChoosePlayer:
      if (!click) break;
      if (sender == choosePlayerBack) {
        SetScreen(kScreenMainMenu);
        break;
      }
      if (sender == profileButtons[profileRowCount] && profileRowCount < kMaxProfileRows) {
        SetScreen(kScreenEnterName);
        break;
      }
      for (int32_t j = 0; j < profileRowCount && game; ++j) {
        if (sender == profileButtons[j]) {
          const cString name = profileNames[j];
          game->SetProfile(name);
          if (game->GetProfile()) SetWelcome(game->GetProfile());
          SetScreen(kScreenMainMenu);
          return;
        }
        if (sender == deleteButtons[j]) {
          const cString name = profileNames[j];
          // DeleteCurrentProfile has no argument, so the choice is passed on by making this
          // profile current. It stays current if the player then answers no; that branch only
          // changes the screen.
          game->SetProfile(name);
          SetScreen(kScreenDeleteProfile);
          return;
        }
      }
      break;
    case kScreenEnterName:
      if (!click) break;
      if (sender == nameOk && IsNameAccepted()) {
        CreateProfile(false);
      } else if (sender == nameBack) {
        SetScreen(kScreenChoosePlayer);
      }
      break;
    case kScreenInGame:
      if (!click) break;
      if (sender == menuButton) {
        SetScreen(kScreenPause);
      } else if (sender == skipButton && game && game->GetLevel()) {
        game->GetLevel()->SkipStory();
        if (!game->GetLevel()->IsFinalLevelWon()) {
          SlidePanel(112.0f);
          ShowBackdrop(false);
          backdropRate = -1.0f;
        }
      }
      break;
    case kScreenRestart:
    case kScreenLevelFailed:
      if (!click) break;
      if (sender == popupYes) {
        RestartLevel();
      } else if (sender == popupNo) {
        // Both screens share the popup: refusing a restart returns to the pause screen, refusing
        // after a failed level goes to the menu.
        SetScreen(screen == kScreenRestart ? kScreenPause : kScreenMenuStart);
      }
      break;
    case kScreenDeleteProfile:
      if (!click) break;
      if (sender == confirmYes) {
        DeleteCurrentProfile();
        SetScreen(kScreenChoosePlayer);
      } else if (sender == confirmNo) {
        SetScreen(kScreenChoosePlayer);
      }
      break;
    case kScreenRestartStory:
      if (!click) break;
      if (sender == confirmYes) {
        SetScreen(kScreenDifficulty);
      } else if (sender == confirmNo) {
        SetScreen(kScreenMainMenu);
      }
      break;
    case kScreenDifficulty: {
      cButton* veryHard = difficultyButtons[2];
      if (sender == veryHard && event == kEventMouseEnter && profile &&
          profile->GetProperty("IsVeryHardUnlocked", 0) == 0.0f) {
        veryHard->Setup(Text("GUI_VERYHARD_LOCK"), kFont1, 48, cButton::kLookImage, cButton::kPush, 0xFFFF8080u,
                        0xFFFF0000u, -0.05f);
        veryHard->SetImageTint(2);
      } else if (sender == veryHard && event == kEventMouseLeave) {
        veryHard->Setup(Text("GUI_VERYHARD"), kFont1, 48, cButton::kLookImage, cButton::kPush, 0xFF80CFFFu, 0xFF808080u,
                        0);
        veryHard->SetImageTint(0);
      }
      if (!click) break;
      for (int32_t d = 0; d < 3; ++d) {
        if (sender != difficultyButtons[d]) continue;
        if (profile) {
          // The first three buttons store their index, 0 to 2, as the difficulty. Starting over
          // also takes back every token level and both pending upgrade offers, so nothing from the
          // previous story carries into the new one.
          profile->SetProperty("Difficulty", static_cast<float>(d), 0);
          profile->SetProperty("UpgradeTokenA", -1.0f, 0);
          profile->SetProperty("UpgradeTokenB", -1.0f, 0);
          for (int32_t k = 0; k < cProfile::kTokenKindCount; ++k) {
            profile->SetProperty(cString("TokenLevel") + cString::FromInt(k), 0.0f, 0);
          }
        }
        levelName = "level_1_01";
        SetScreen(kScreenUpgrade);
        return;
      }
      if (sender == difficultyButtons[3]) SetScreen(kScreenMainMenu);
      break;
    }
    case kScreenHighScores:
      if (!click || !game) break;
      if (sender == highScorePlay) {
        // OnMainButton left the chosen challenge in levelName. The suffixes passed below are added
        // after "_level", which gives the names SaveLevelProgress uses, such as
        // profile1_level_timed.zsc.
        const bool timed = levelName == "challenge_01";
        if (!timed && !(levelName == "challenge_02")) break;
        const char* flag = timed ? "IsTimedChallengeInProgress" : "IsSurvivalChallengeInProgress";
        if (!profile || profile->GetProperty(flag, 0) == 0.0f) {
          game->LoadLevel(levelName);
        } else {
          game->ContinueLevel(timed ? "_timed" : "_survival");
        }
        SetScreen(kScreenInGame);
      } else if (sender == highScoreBack) {
        SetScreen(kScreenMainMenu);
      }
      break;
    default: break;
  }
}

void cMenuInterface::SaveProgressForQuit() {
  cGame* game = cGame::GetGame();
  if (!game) return;
  cGameInterface* hud = GameInterface(game);
  const bool won = hud && hud->IsLevelWon();
  // A won level's unlocks come with its progress, also when the player leaves before the end
  // of the level has been shown.
  const bool storyGoesOn = won && ApplyWinUnlocks();
  // Saves the profile as well, so the unlocks applied just above reach the file with it. For a won
  // story level it also moves CurrentLevel on to the next level, unless that is "end".
  game->SaveLevelProgress();
  if (won && !storyGoesOn && game->GetLevel()) EndStory();
}

void cMenuInterface::OnQuitRequest() {
  cGame* game = cGame::GetGame();
  cProfile* profile = game ? game->GetProfile() : nullptr;
  if (!profile) return;
  // On these two screens the current profile may be one that has just been deleted, so nothing is
  // saved from them.
  if (screen == kScreenChoosePlayer || screen == kScreenEnterName) return;
  // During play the level's progress is saved, provided the pause screen's button for leaving is
  // enabled; that path saves the profile too. On other screens, or with the button disabled, only
  // the profile is written.
  if ((screen == kScreenInGame || screen == kScreenPause) && pauseButtons[2]->IsEnabled()) {
    SaveProgressForQuit();
    return;
  }
  profile->Save();
}
