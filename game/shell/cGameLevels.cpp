// Level loading and progress as the menus use them until the levels are built: the current
// level takes the name asked for, and the calls are counted.
#include <string>

#include "game/shell/cGame.h"
#include "game/world/cLevel.h"
#include "platform/files.h"

void cGame::LoadLevel(const cString& name) {
  ++levelLoads;
  lastLevelAsked = name;
  Log(cString("Loading level '") + name + "'.", 0);
  if (level) level->SetLevelName(name);
}

void cGame::ContinueLevel(const cString& suffix) {
  ++levelContinues;
  lastLevelAsked = suffix;
}

void cGame::SaveLevelProgress() { ++progressSaves; }

bool cGame::HasLevel(const cString& name) const {
  if (name.IsEmpty()) return false;
  std::string path;
  const std::string file = std::string("data\\scripts\\levels\\") + name.CStr() + ".zsc";
  return platform::ResolvePath(".", file.c_str(), path) && platform::IsFile(path);
}
