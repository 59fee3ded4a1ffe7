// fuzz-links: qv_game_shell
// Bytes as a player's profile and the configuration, then as the menu's events: typed
// characters, keys, clicks, pointer entries and leaves on any of its widgets by index, frames
// of some length, screens asked for, load screens and level ends. Nothing may crash; the name
// being typed stays a valid name; every profile file the menu leaves reads back to itself.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "tests/fuzz/FuzzShellSupport.h"

namespace {

class cFuzzGame : public cGame {
 public:
  void ExecuteCommand(cCommand* command) override {
    if (command->GetId() == kCmdLoadWorld || command->GetId() == kCmdLoadWorldSave) return;
    cGame::ExecuteCommand(command);
  }
  void SetStateNow(int32_t now) {
    state = now;
    requestedState = now;
  }
};

std::string Hex4(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(code));
  return text;
}

void Widgets(cModule* module, std::vector<cInterfaceObject*>& out) {
  for (int32_t i = 0; i < module->GetChildCount(); ++i) {
    if (auto* w = dynamic_cast<cInterfaceObject*>(module->GetChildAt(i))) {
      out.push_back(w);
      Widgets(w, out);
    }
  }
}

// A name holds whole glyphs, at most fifteen, none that would break a script line.
void CheckName(const cString& name) {
  int32_t glyphs = 0;
  for (int32_t i = 0; i < name.GetLength(); ++glyphs) {
    const uint8_t b = static_cast<uint8_t>(name[i]);
    if (b == 0xFF) {
      if (i + 3 > name.GetLength()) std::abort();
      i += 3;
      continue;
    }
    if (b == 10 || b == 13 || b == '"' || b == '#' || b == '\'') std::abort();
    ++i;
  }
  if (glyphs > cMenuInterface::kMaxNameLength) std::abort();
}

void CheckProfiles() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fuzzshell::UserFolder(), ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("profile", 0) != 0 || file.size() != 12 || file.substr(8) != ".zsc") continue;
    const std::string name = file.substr(0, 8);
    cProfile first;
    first.Load(name.c_str());
    const std::string text = first.GetSaveText().CStr();
    if (!first.Save()) continue;
    cProfile second;
    second.Load(name.c_str());
    if (text != second.GetSaveText().CStr()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 14)) return 0;
  fuzzshell::Scope scope;
  cInterpreter* interpreter = scope.interpreter;
  // Two lengths, then the profile's bytes, the configuration's and the events.
  const size_t profileSize = data[0] * 4u < size - 2 ? data[0] * 4u : size - 2;
  const size_t configSize = data[1] * 4u < size - 2 - profileSize ? data[1] * 4u : size - 2 - profileSize;
  const uint8_t* p = data + 2;
  fuzzshell::Put("profile0.zsc", std::string(reinterpret_cast<const char*>(p), profileSize));
  fuzzshell::Put("config.zsc", std::string(reinterpret_cast<const char*>(p + profileSize), configSize));
  const uint8_t* events = p + profileSize + configSize;
  const size_t eventCount = (size - 2 - profileSize - configSize) / 3;
  {
    static bool registered = false;
    cFuzzGame game;
    if (!registered) {
      game.RegisterCommands();
      // Printable ASCII as itself, and glyphs a name must never hold or that take three bytes.
      for (int c = 0x20; c < 0x7F; ++c) interpreter->Execute(nullptr, ("char " + Hex4(c) + " " + std::to_string(c)).c_str());
      for (const auto& [code, glyph] : {std::pair<int, int>{0x100, 255}, {0x101, 257}, {0x2028, 10}, {0x2029, 13}, {0x3000, 1023}}) {
        interpreter->Execute(nullptr, ("char " + Hex4(code) + " " + std::to_string(glyph)).c_str());
      }
    }
    registered = true;
    interpreter->SetCurrentModule(nullptr);
    interpreter->RunCheckedScript(cZarvo::kConfigScript, nullptr);
    cGameWorld world;
    game.SetWorld(&world);
    cLevel level;
    level.RegisterStringProperty("Type", -1, "battle", 0);
    level.RegisterStringProperty("NextLevel", -1, "level_1_02", 0);
    level.RegisterProperty("Challenge_Score", -1, 0.0f, 0);
    level.SetLevelName("level_1_01");
    game.SetLevel(&level);
    auto* listed = new cProfile;
    listed->Load("profile0");
    game.AddListedProfile(listed);
    game.SetProfile("profile0");
    cMenuInterface menu;
    game.SetMenu(&menu);
    menu.AddProfileButton(listed);
    menu.AddProfileButton(nullptr);
    std::vector<cInterfaceObject*> widgets;
    for (size_t e = 0; e < eventCount; ++e) {
      const uint8_t op = events[3 * e], a = events[3 * e + 1], b = events[3 * e + 2];
      // Rows come and go: the widgets are listed anew each time.
      widgets.clear();
      widgets.push_back(&menu);
      Widgets(&menu, widgets);
      cInterfaceObject* widget = widgets[(a * 256u + b) % widgets.size()];
      switch (op % 10) {
        case 0: menu.OnEvent(&menu, cInterfaceObject::kEventChar, -1, static_cast<float>(a | (b << 8)), 0, nullptr); break;
        case 1: menu.OnEvent(&menu, cInterfaceObject::kEventKeyDown, -1, static_cast<float>(a), 0, nullptr); break;
        case 2:
        case 3: menu.OnEvent(widget, cInterfaceObject::kEventClick, -1, 0, 0, nullptr); break;
        case 4: menu.OnEvent(widget, b & 1 ? cInterfaceObject::kEventMouseEnter : cInterfaceObject::kEventMouseLeave, -1, 0, 0, nullptr); break;
        case 5: menu.OnEvent(widget, b & 1 ? cInterfaceObject::kEventMouseMove : cInterfaceObject::kEventMouseDown, -1, a, b, nullptr); break;
        case 6: menu.Update(static_cast<float>(a) / 50.0f, static_cast<float>(a) / 50.0f); break;
        case 7: menu.SetScreen(a % 26); break;
        case 8: game.SetStateNow(a & 1 ? cGame::kStateLoadScreen : cGame::kStateWorld); break;
        case 9:
          if (cGameInterface* hud = world.GetInterface()) {
            hud->SetLevelWon(b & 1);
            hud->SetMode(8);
          }
          level.SetLevelName(a & 1 ? "level_1_05" : "challenge_01");
          level.SetStringProperty("Type", a & 2 ? "timed" : "battle");
          break;
      }
      CheckName(menu.GetEnteredName());
    }
    menu.OnQuitRequest();
    game.SetMenu(nullptr);
    game.SetLevel(nullptr);
    game.SetWorld(nullptr);
    game.OnShutdown();
  }
  CheckProfiles();
  interpreter->SetCurrentModule(nullptr);
  return 0;
}
