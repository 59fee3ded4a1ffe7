// World saves: the world written back as the world script that LoadWorld runs, with the file it
// replaces kept under a time-stamped name.
#include <string>

#include "core/cFileSystem.h"
#include "game/shell/cGame.h"
#include "game/world/cGameWorld.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace {

// Made by the world itself, by the level or by the interface, never by the world's script.
constexpr const char* kUnsavedClasses[] = {"MOUSEDETECTORSPHERE", "TEXTHOLDER", "ACTOR",     "BODY",
                                           "PARTICLEHOLDER",      "CAMERA",     "PROJECTILE"};
constexpr const char* kEffectLights[] = {"ExplosionLight", "ProjectileLight", "ExtraLight"};

bool IsSaved(const cBody* body) {
  if (!body || body->IsRemoved() || !body->GetSaved() || body->IsInGroup("Helpers")) return false;
  for (const char* light : kEffectLights) {
    if (body->name == light) return false;
  }
  for (const char* type : kUnsavedClasses) {
    if (body->GetType() == type) return false;
  }
  return true;
}

// A jar's block finds a jar that something else created: the script never spawns one.
bool IsSpawned(const cBody* body) { return IsSaved(body) && !(body->GetType() == "JAR"); }

}  // namespace

cString cGame::GetWorldSaveText() const {
  if (!world) return cString();
  platform::ScopedLock guard(world->GetLock());
  std::string text = std::string(world->SaveScript("", false).CStr()) + "\r\n";
  const int32_t count = world->GetChildCount();
  for (int32_t i = 0; i < count; ++i) {
    const auto* body = dynamic_cast<const cBody*>(world->GetChildAt(i));
    if (!IsSpawned(body)) continue;
    text += std::string("SpawnEntity \"") + body->name.CStr() + "\" \"" + body->GetType().CStr() + "\"\r\n";
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* body = dynamic_cast<cBody*>(world->GetChildAt(i));
    if (!IsSaved(body)) continue;
    text += std::string("> \"") + body->name.CStr() + "\"\r\n";
    text += std::string(body->SaveScript("\t", true).CStr()) + "\t<\r\n\r\n";
  }
  return cString(text.c_str());
}

void cGame::SaveWorld(const cString& name) {
  cFileSystem* files = cFileSystem::GetInstance();
  if (!files || !world) return;
  // Nothing spawns or goes while the world is written.
  platform::ScopedLock guard(world->GetLock());
  const cString path = cString("Worlds/") + name + ".zsc";
  cFS_File* file = files->Open(path);
  if (!file) return;
  if (file->Exists()) {
    if (!file->IsWritable()) {
      Log(cString("Cannot save world. World '") + name + "' is read only.", 2);
      files->Close(file);
      return;
    }
    // Two saves within a second share the backup's name: the later one keeps the same file.
    const cString backupPath = cString("Worlds/#") + name + cFileSystem::UtcStamp() + ".zsc";
    cFS_File* backup = files->Open(backupPath);
    bool kept = backup != nullptr;
    if (backup) {
      backup->FreeData();
      if (file->GetSize() > 0) kept = backup->WriteFrom(file);
      kept = backup->Flush() && kept;
      files->Close(backup);
    }
    if (!kept) {
      Log(cString("Cannot save world. Backup '") + backupPath + "' was not written; world '" + name + "' is unchanged.",
          2);
      files->Close(file);
      return;
    }
  }
  file->FreeData();
  const cString text = GetWorldSaveText();
  bool written = text.GetLength() > 0 && file->Write(text.GetLength(), text.CStr());
  written = files->Close(file) && written;
  if (!written) Log(cString("Cannot save world. File '") + path + "' was not written.", 2);
}

void cGame::SweepWorldFolder() {
  // A run that ended while it wrote a world or a backup leaves its temporary file behind.
  std::string folder;
  if (platform::ResolvePath("Data", "Worlds", folder) && platform::IsFolder(folder)) platform::SweepTemporaries(folder);
}
