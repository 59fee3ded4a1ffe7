// The menu inside the whole program on the recording device (a 960 x 600 window, 1920 units
// wide): a language table whose texts are their own ids (and "," for the thousands), a character
// table of printable ASCII and a few wider glyphs, level scripts for the level list, and helpers
// that click widgets and run frames of 0.05 s.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cButton.h"
#include "gui/cText.h"
#include "gui/ciImagePanel.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/render/ResourceTestSupport.h"

namespace menutest {

// Every text id the menu looks up.
inline const char* const kTextIds[] = {
    "GAME_LEGAL", "GUI_PLAY_STORY", "GUI_CHALLENGE_01", "GUI_OPTIONS", "GUI_ACHIEVEMENTS", "GUI_QUIT",
    "GUI_CHANGEPLAYER", "GUI_CHALLENGE_02", "GUI_CONTINUE_STORY", "GUI_WELCOMEX", "GUI_WELCOME", "GUI_PLVERYHARD",
    "GUI_PLNORMAL", "GUI_PLHARD", "GUI_CHOOSEPLAYER", "GUI_EXISTS", "GUI_BACK", "GUI_ENTERNAME", "GUI_OK",
    "GUI_RESTART", "GUI_RESTARTSURE", "GUI_YES", "GUI_NO", "GUI_PAUSED", "GUI_CONTINUEGAME", "GUI_SAVEQUIT",
    "GUI_SFX", "GUI_MUSIC", "GUI_FULLSCREEN", "GUI_HIRES", "GUI_CUSTOMC", "GUI_MENU", "GUI_SKIP", "GUI_DIFFICULTY",
    "GUI_NORMAL", "GUI_HARD", "GUI_VERYHARD", "GUI_VERYHARD_LOCK", "GUI_HIGHSCORES", "GUI_PLAY", "GUI_UPGRADETOKEN",
    "GUI_UPGRADE", "PU_FIREBALL_01", "GUI_NEWPLAYER", "GUI_RESTART_STORY", "GUI_DELETEPROFILE", "GUI_DELETESURE",
    "GUI_RESTARTSTORY", "GUI_RESTARTSTORYSURE", "GUI_DEFEAT", "GUI_LEVELFAILED", "GUI_WTRY", "GUI_BLANKWARNING",
    "GUI_CHALLENGE_01_LOCK", "GUI_CHALLENGE_02_LOCK", "PART_01", "ACHIEVEMENT_MAIN_01_0", "ACHIEVEMENT_MAIN_01_1",
    "ACHIEVEMENT_BRONZE", "ACHIEVEMENT_GOLD",
};

// Characters: printable ASCII as themselves, U+00E9 as 233, U+0101 as glyph 257 (three bytes),
// U+0100 as glyph 255 (whose last byte is 0xFF too), U+2028 as glyph 10 (a line break).
inline constexpr int32_t kCharE = 0x00E9;
inline constexpr int32_t kCharWide = 0x0101;
inline constexpr int32_t kChar255 = 0x0100;
inline constexpr int32_t kCharLineBreak = 0x2028;

inline std::string LanguageTable() {
  std::string table;
  for (const char* id : kTextIds) scripttest::AddText(table, id, id);
  scripttest::AddText(table, "THOUSANDSEPARATOR", ",");
  scripttest::AddText(table, "ACHIEVEMENT_MAIN_02", "Scored %d points");
  scripttest::AddText(table, "ACHIEVEMENT_SILVER", "Silver at %d");
  for (int i = 1; i <= 10; ++i) {
    char id[16], text[16];
    std::snprintf(id, sizeof id, "HINAMES_%02d", i);
    std::snprintf(text, sizeof text, "Name%02d", i);
    scripttest::AddText(table, id, text);
  }
  return table;
}

inline std::string CharacterTable() {
  std::string lines;
  char line[32];
  for (int c = 0x20; c < 0x7F; ++c) {
    std::snprintf(line, sizeof line, "char %04X %d\r\n", c, c);
    lines += line;
  }
  for (const auto& [code, glyph] : std::vector<std::pair<int, int>>{{kCharE, 233}, {kCharWide, 257}, {kChar255, 255}, {kCharLineBreak, 10}}) {
    std::snprintf(line, sizeof line, "char %04X %d\r\n", code, glyph);
    lines += line;
  }
  return lines;
}

// The game with its state fields in the test's hands.
class MenuGame : public cGame {
 public:
  void SetStates(int32_t now, int32_t wanted) {
    state = now;
    requestedState = wanted;
  }
};

class MenuApp {
 public:
  // profiles: player names of "profile0.zsc", ... written before the start.
  explicit MenuApp(const std::vector<std::string>& profiles = {}, const std::string& config = "") {
    app.work.Write("Scripts/init.zsc", "\r\n");
    app.work.Write("Scripts/lang7.zln", LanguageTable());
    app.work.Write("Scripts/lang7_chars.zsc", CharacterTable());
    for (const char* level : {"level_1_01", "level_1_04", "level_1_05", "level_1_20", "level_2_01", "level_2_02",
                              "challenge_01", "challenge_02", "mainmenu_01"}) {
      app.work.Write(std::string("Scripts/Levels/") + level + ".zsc", "\r\n");
    }
    for (const char* kind : {"a_dragon", "b_griffin", "c_basilisk", "d_sun", "e_moon", "f_star", "g_void"}) {
      app.work.Write(std::string("Scripts/Tokens/") + kind + ".zsc", "\r\n");
    }
    for (size_t i = 0; i < profiles.size(); ++i) {
      app.PutUser("profile" + std::to_string(i) + ".zsc", "sp \"PlayerName\" \"" + profiles[i] + "\"\r\n");
    }
    // Windowed: the recording device has no full-screen mode of that size.
    app.env.PutConfig(config.empty() ? "screensize 960 600\r\nfullscreen 0\r\n" : config);
  }

  void Start() {
    app.Start();
    game = app.game;
    menu = game->GetMenu();
    ASSERT_NE(menu, nullptr);
    menu->SetEyesSeed(1);
  }

  // A current level of that name and type, with its next level.
  cLevel* Level(const std::string& name, const std::string& type = "battle", const std::string& next = "") {
    level = std::make_unique<cLevel>();
    level->SetStringProperty("Type", type.c_str());
    level->SetStringProperty("NextLevel", next.c_str());
    level->SetProperty("Challenge_Score", 0.0f, 0);
    level->SetLevelName(name.c_str());
    game->SetLevel(level.get());
    return level.get();
  }

  void Frames(int count) { app.Frames(count, 0.05); }
  // Enters the screen by SetScreen and lets a pass through screen 20 run out.
  void Enter(int32_t id) {
    menu->SetScreen(id);
    Frames(22);
  }
  void Click(cInterfaceObject* widget) { menu->OnEvent(widget, cInterfaceObject::kEventClick, -1, 0, 0, nullptr); }
  void Event(cInterfaceObject* widget, int32_t event) { menu->OnEvent(widget, event, -1, 0, 0, nullptr); }
  void Key(int32_t code) { menu->OnEvent(menu, cInterfaceObject::kEventKeyDown, -1, static_cast<float>(code), 0, nullptr); }
  void Char(int32_t code) { menu->OnEvent(menu, cInterfaceObject::kEventChar, -1, static_cast<float>(code), 0, nullptr); }
  void Type(const std::string& text) {
    for (unsigned char c : text) Char(c);
  }

  cGameInterface* Hud() const { return game->GetWorld() ? game->GetWorld()->GetInterface() : nullptr; }

  // Goes after the game, which may still point at it.
  std::unique_ptr<cLevel> level;
  shelltest::GameApp<MenuGame> app;
  MenuGame* game = nullptr;
  cMenuInterface* menu = nullptr;
};

inline bool Shown(const cInterfaceObject* w) { return w && !w->IsHidden(); }
inline bool Clickable(const cInterfaceObject* w) { return w && !w->IsHidden() && !w->IsIgnoringHits(); }

}  // namespace menutest
