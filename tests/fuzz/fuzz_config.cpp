// fuzz-links: qv_game_shell
// Any bytes as the configuration file, run (checked) against the game as the engine runs it:
// every high-score table holds ten entries in descending order, and the file the game writes
// from them reads back, whole, to the same tables. The world loads its lines may ask for are not
// this target's: they are left out.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/shell/cGame.h"
#include "tests/fuzz/FuzzShellSupport.h"

namespace {

class cFuzzGame : public cGame {
 public:
  void ExecuteCommand(cCommand* command) override {
    if (command->GetId() == kCmdLoadWorld || command->GetId() == kCmdLoadWorldSave) return;
    cGame::ExecuteCommand(command);
  }
};

// The tables as the file writes them.
std::string Tables(cGame& game) {
  const std::string text = game.GetConfigText().CStr();
  std::string tables;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    if (line.rfind("HighScore ", 0) == 0) tables += line + "\n";
    start = end + 2;
  }
  return tables;
}

void CheckTables(cGame& game) {
  for (int32_t t = 0; t < game.GetHighScoreTableCount(); ++t) {
    const cGame::cHighScores* table = game.GetHighScoreTable(t);
    for (int32_t r = 0; r < cGame::kHighScoreCount; ++r) {
      if (!std::isfinite(table->scores[r]) || table->scores[r] < 0.0f) std::abort();
      if (r > 0 && table->scores[r] > table->scores[r - 1]) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  fuzzshell::Scope scope;
  cInterpreter* interpreter = scope.interpreter;
  static bool registered = false;
  std::string tables;
  {
    cFuzzGame game;
    if (!registered) game.RegisterCommands();
    registered = true;
    interpreter->SetCurrentModule(nullptr);
    fuzzshell::Put("config.zsc", std::string(reinterpret_cast<const char*>(data), size));
    interpreter->RunCheckedScript(cZarvo::kConfigScript, nullptr);
    CheckTables(game);
    tables = Tables(game);
    fuzzshell::Put("config.zsc", game.GetConfigText().CStr());
  }
  {
    cFuzzGame again;
    interpreter->SetCurrentModule(nullptr);
    if (interpreter->RunCheckedScript(cZarvo::kConfigScript, nullptr).damaged) std::abort();
    CheckTables(again);
    if (Tables(again) != tables) std::abort();
  }
  interpreter->SetCurrentModule(nullptr);
  return 0;
}
