// The game's levels: the level catalogue and the actor classes found at start-up, loading and
// continuing a level, and recording the player's progress in the current profile.
#include <string>
#include <vector>

#include "core/cFileSystem.h"
#include "game/entities/ceActor.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "platform/files.h"

namespace {

// The script names (less ".zsc") of a data folder, in the order the folder lists them.
std::vector<cString> ScriptNames(const char* folderName) {
  std::vector<cString> names;
  std::string folder;
  std::vector<platform::FolderEntry> entries;
  if (!platform::ResolvePath(".", folderName, folder) || !platform::ListFolder(folder, "*.zsc", entries)) return names;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.folder || entry.name.size() < 4) continue;
    names.emplace_back(entry.name.substr(0, entry.name.size() - 4).c_str());
  }
  return names;
}

bool IsChallengeType(const cString& type) { return type == "timed" || type == "survival"; }

}  // namespace

void cGame::LoadLevelCatalogue() {
  levels.DeleteAll();
  for (const cString& name : ScriptNames("data\\scripts\\levels")) {
    auto* listed = new cLevel;
    if (!listed) continue;
    listed->Load(name, false);
    listed->SetName(name);
    levels.Add(listed);
  }
}

cLevel* cGame::GetLevelAt(int32_t index) const {
  if (index < 0 || index >= levels.GetCount()) return nullptr;
  return static_cast<cLevel*>(levels.Get(index));
}

cLevel* cGame::FindLevel(const cString& name) const {
  cSearchable* found = levels.Find(name);
  return found && cString::Equals(found->name, name) ? static_cast<cLevel*>(found) : nullptr;
}

void cGame::LoadActorClasses() {
  actorClasses.DeleteAll();
  for (const cString& name : ScriptNames("data\\scripts\\actors")) {
    auto* actor = new ceActor;
    if (!actor) continue;
    ceActor::SetActorClass(actor, name, false);
    actor->SetName(name);
    actorClasses.Add(actor);
  }
}

ceActor* cGame::FindActorClass(const cString& className) const {
  cSearchable* found = actorClasses.Find(className);
  return found && cString::Equals(found->name, className) ? static_cast<ceActor*>(found) : nullptr;
}

bool cGame::IsMenuLevelName(const cString& name) { return name == "mainmenu_01" || name == "mainmenu_01_demo"; }

const char* cGame::ProgressSuffix(const cString& type) {
  if (type == "timed") return "_level_timed";
  if (type == "survival") return "_level_survival";
  return "_level";
}

const char* cGame::ProgressFlag(const cString& type) {
  if (type == "timed") return "IsTimedChallengeInProgress";
  if (type == "survival") return "IsSurvivalChallengeInProgress";
  return "IsStoryLevelInProgress";
}

bool cGame::IsMenuLevel() const {
  return level && state.load() != kStateLoadScreen && level->GetStringProperty("Type") == "menu";
}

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
  if (IsMenuLevelName(name)) return;
  // The level just loaded is not won, whatever the one before it was.
  if (world && world->GetInterface()) world->GetInterface()->SetLevelWon(false);
  SaveLevelProgress();
}

void cGame::ContinueLevel(const cString& suffix) {
  ++levelContinues;
  lastLevelAsked = suffix;
  if (!profile) return;
  const cString saved = profile->GetFileName() + "_level" + suffix;
  if (!cFileSystem::FileExists(cString(cProfile::kFolder) + saved + ".zsc")) {
    // The flag promised a save that is not there (its write failed, or the program ended between
    // the profile's save and the level's): play the level afresh rather than whatever the level
    // object held before.
    const char* type = suffix == "_timed" ? "timed" : suffix == "_survival" ? "survival" : "";
    Log(cString("Cannot continue level. Save '") + saved + "' not found.", 2);
    profile->SetProperty(ProgressFlag(type), 0.0f, 0);
    profile->Save();
    cString fresh = profile->GetStringProperty("CurrentLevel");
    if (*type) {
      fresh = cString();
      for (int32_t i = 0; i < levels.GetCount() && fresh.IsEmpty(); ++i) {
        if (GetLevelAt(i)->GetStringProperty("Type") == type) fresh = GetLevelAt(i)->name;
      }
    }
    if (!fresh.IsEmpty()) LoadLevel(fresh);
    return;
  }
  if (level) {
    level->Reset();
  } else {
    level = new cLevel;
    ownsLevel = level != nullptr;
    if (!level) return;
  }
  level->Load(saved, true);
  LoadWorld(level->GetStringProperty("World"), true, true);
}

void cGame::SaveLevelProgress() {
  ++progressSaves;
  if (!profile || !level) return;
  const cString type = level->GetStringProperty("Type");
  const char* flag = ProgressFlag(type);
  if (!IsChallengeType(type)) {
    cString current = level->GetLevelName();
    cGameInterface* hud = world ? world->GetInterface() : nullptr;
    if (hud && hud->IsLevelWon()) {
      // After the last level the profile keeps the last level's name.
      const cString next = level->GetStringProperty("NextLevel");
      if (!(next == "end")) current = next;
    }
    profile->SetStringProperty("CurrentLevel", current);
  }
  if (!level->IsStarted()) {
    profile->SetProperty(flag, 0.0f, 0);
    profile->Save();
    return;
  }

  // The level's file is written before the profile names it: a program that ends in between
  // leaves a profile that still points to what it pointed to before.
  const cString suffix = ProgressSuffix(type);
  const cString path = cString(cProfile::kFolder) + profile->GetFileName() + suffix + ".zsc";
  cFileSystem* files = cFileSystem::GetInstance();
  cFS_File* file = files ? files->Open(path) : nullptr;
  bool inPlace = false;
  if (file && file->Exists() && !file->IsWritable()) {
    Log(cString("Cannot save level. World '") + profile->GetFileName() + suffix + "' is read only.", 2);
    files->Close(file);
    // The profile still records the level in progress: its save is the one that stays.
    inPlace = true;
  } else if (file) {
    file->FreeData();
    bool written = file->WriteLine(level->SaveScript("", false));
    written = file->Flush() && written;
    files->Close(file);
    if (written) {
      Log("Game saved.", 0);
      inPlace = true;
    } else {
      Log(cString("Cannot save level. File '") + path + "' was not written.", 2);
    }
  }
  // A save that could not be written is not offered to continue.
  profile->SetProperty(flag, inPlace ? 1.0f : 0.0f, 0);
  profile->Save();
}
