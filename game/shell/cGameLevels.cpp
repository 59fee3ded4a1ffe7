// Level loading, and level progress as the menus use it until it is built: the calls are counted.
#include <string>

#include "game/shell/cGame.h"
#include "game/world/cLevel.h"
#include "platform/files.h"

void cGame::LoadLevel(const cString& name) {
  ++levelLoads;
  lastLevelAsked = name;
  if (level) {
    level->Reset();
  } else {
    level = new cLevel;
    ownsLevel = level != nullptr;
    if (!level) return;
  }
  level->Load(name, false);
  // Off the job thread the job runs it; on it, at once. A level that names no world (a script
  // that is missing, or the menu's own test levels) keeps the world it has.
  const cString worldName = level->GetStringProperty("World");
  if (!worldName.IsEmpty()) LoadWorld(worldName, true, false);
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
