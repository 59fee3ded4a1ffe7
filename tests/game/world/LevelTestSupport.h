// Test helpers for the level: the board's environment (game, world with its prototypes and in-game
// interface, level, profile, recording renderer, silent sound) with a per-user folder of its own
// for saves, level scripts written as the game ships them (CR LF), a language table, and frames of
// the level's update. Lines that run can mark themselves with "echo mark_...".
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/entities/ceAnimated.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cLevel.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace leveltest {

inline std::string Fixture(const std::string& relative) {
  std::ifstream in(std::string(QV_FIXTURES) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LevelEnv : public entitytest::BoardEnv {
 public:
  LevelEnv() {
    const char* old = std::getenv("XDG_DATA_HOME");
    hadUserFolder = old != nullptr;
    if (old) oldUserFolder = old;
    userFolder = (std::filesystem::current_path() / "user").string();
    std::filesystem::create_directories(userFolder + "/Corvane/Brindlewick");
    setenv("XDG_DATA_HOME", userFolder.c_str(), 1);
    WriteModel("props/field_02");
    gui()->SetMode(cGameInterface::kModePlaying);
    level->SeedRandom(12345u);
  }
  ~LevelEnv() {
    if (hadUserFolder) {
      setenv("XDG_DATA_HOME", oldUserFolder.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

  cGameInterface* gui() const { return world->GetInterface(); }

  // An animated prop "item00" (two bones, an animation of its own) at (1, 2, 3).
  ceAnimated* AddProp() {
    folder.Write("Models/props/twobones.z3dt", Fixture("scene/twobones.z3dt"));
    folder.Write("Models/props/walk.zant", "*BONE lower\r\n*LOCALPOS 0 -1 2 3\r\n*LOCALPOS 30 5 0 0\r\n");
    auto* item = static_cast<ceAnimated*>(world->SpawnEntity("item00", "ANIMATED"));
    item->Execute("sp \"Model\" \"props/twobones\"");
    item->Execute("sp \"Animation\" \"props/walk\"");
    item->SetPositionXYZ(1.0f, 2.0f, 3.0f);
    world->Transform(cMatrix4(), false);
    return item;
  }

  // "Scripts/Levels/" + name + ".zsc", one line each, CR LF.
  void WriteLevel(const std::string& name, const std::vector<std::string>& lines) {
    folder.Write("Scripts/Levels/" + name + ".zsc", Join(lines));
  }
  // The level progress file that Load (from a save) runs.
  void WriteSave(const std::string& name, const std::string& text) {
    std::ofstream out(userFolder + "/Corvane/Brindlewick/" + name + ".zsc", std::ios::binary);
    out << text;
  }
  static std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
  // Pairs of text id and text.
  void Texts(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string bytes;
    for (const auto& [id, text] : texts) bytes += id + '\0' + text + '\0';
    interpreter->ReadLanguageTable(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // The marks of the echo lines that ran since the last call.
  std::vector<std::string> Marks() {
    std::vector<std::string> out;
    for (const std::string& message : log.Messages()) {
      if (message.rfind("mark_", 0) == 0) out.push_back(message);
    }
    log.Clear();
    return out;
  }
  // The queue's lines as Script lines.
  static std::vector<std::string> Queue(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back("Script \"" + line + "\"");
    return out;
  }
  // Loads a level of those queued lines and builds its board (the synchronous pass).
  void Start(const std::vector<std::string>& queued, const std::vector<std::string>& immediate = {}) {
    std::vector<std::string> lines = immediate;
    for (const std::string& line : Queue(queued)) lines.push_back(line);
    WriteLevel("level_t", lines);
    level->Load("level_t", false);
    level->SeedRandom(12345u);
    level->BuildBoard();
  }
  int Warnings() const {
    int n = 0;
    for (const scripttest::Line& line : log.Lines()) n += line.level >= 2 ? 1 : 0;
    return n;
  }

  std::string userFolder;
  std::string oldUserFolder;
  bool hadUserFolder = false;
};

}  // namespace leveltest
