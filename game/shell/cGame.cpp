#include "game/shell/cGame.h"

#include "core/cCommand.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cJobHandler.h"
#include "core/cSoundManager.h"
#include "game/entities/ceToken.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"

namespace {

constexpr uint32_t kHandOverPollMs = 10;
constexpr uint32_t kWorldSettleMs = 500;
constexpr uint32_t kStartUpPauseMs = 500;

// Sleeps in short slices so that a shutdown during a load is not held up. False when it was.
bool SleepUnlessQuitting(uint32_t ms) {
  for (uint32_t slept = 0; slept < ms; slept += kHandOverPollMs) {
    cJobHandler* jobs = cJobHandler::GetInstance();
    if (jobs && jobs->IsQuitRequested()) return false;
    platform::SleepMs(kHandOverPollMs);
  }
  return true;
}

}  // namespace

cGame::cGame() {
  SetName("Game");
  SetType("GAME");
  title = "Brindlewick";
}

cGame::~cGame() {
  DeleteTokenKinds();
  tokenKinds.byName.Free();
  tokenKinds.byKey.Free();
}

cGame* cGame::GetGame() { return dynamic_cast<cGame*>(cZarvo::GetInstance()); }

void cGame::LoadTokenKinds() {
  DeleteTokenKinds();
  std::string folder;
  std::vector<platform::FolderEntry> entries;
  if (!platform::ResolvePath(".", "data\\scripts\\tokens", folder)) return;
  if (!platform::ListFolder(folder, "*.zsc", entries)) return;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.folder || entry.name.size() < 4) continue;
    const cString kind(entry.name.substr(0, entry.name.size() - 4).c_str());
    auto* token = new ceToken;
    if (!token) continue;
    token->SetTokenClass(kind);
    token->SetName(kind);
    tokenKinds.Add(token);
  }
}

void cGame::DeleteTokenKinds() { tokenKinds.DeleteAll(); }

ceToken* cGame::GetTokenKind(int32_t index) const {
  if (index < 0 || index >= tokenKinds.GetCount()) return nullptr;
  return static_cast<ceToken*>(tokenKinds.Get(index));
}

void cGame::RegisterCommands() {
  cZarvo::RegisterCommands();
  cInterpreter* in = GetInterpreter();
  if (!in) return;
  in->AddCommand(this, kCmdLoadWorld, "LoadWorld default");
  in->AddCommand(this, kCmdLoadWorldSave, "LoadWorldSave default");
  in->AddCommand(this, kCmdSaveWorld, "SaveWorld default");
  in->AddCommand(this, kCmdLoadLevel, "LoadLevel default");
  in->AddCommand(this, kCmdLastProfile, "LastProfile null");
  in->AddCommand(this, kCmdHighScore, "HighScore null null 0");
}

void cGame::ExecuteCommand(cCommand* command) {
  switch (command->GetId()) {
    case kCmdLoadWorld: LoadWorld(command->GetArgument(0)->GetText(), true, false); break;
    case kCmdLoadWorldSave: LoadWorld(command->GetArgument(0)->GetText(), true, true); break;
    // World saves, levels, profiles and high-score tables arrive with their parts of the game.
    case kCmdSaveWorld:
    case kCmdLoadLevel:
    case kCmdLastProfile:
    case kCmdHighScore: break;
    case kCmdQuit: RequestState(kStateQuit); break;
    default: cZarvo::ExecuteCommand(command); break;
  }
}

void cGame::OnInit() {
  LoadTokenKinds();
  platform::SleepMs(kStartUpPauseMs);
  if (cInterpreter* in = GetInterpreter()) {
    in->RunScript(IsEditorRunning() ? "scripts/initeditor" : "scripts/init", nullptr);
  }
}

void cGame::OnShutdown() { DeleteTokenKinds(); }

void cGame::RequestState(int32_t wanted) {
  if (requestedState.load() == kStateQuit) {
    cZarvo::RequestQuit();
    return;
  }
  requestedState.store(wanted);
  fading.store(false);
}

void cGame::RequestQuit() { RequestState(kStateQuit); }

// Each switch takes two steps: the first starts the fade to black, the second (once it covers the
// screen) changes the state. Until the interface's faders exist the screen counts as covered at
// once.
void cGame::StepState() {
  const int32_t wanted = requestedState.load();
  if (wanted == state.load()) return;
  if (wanted == kStateWorld || wanted == kStateLoadScreen || wanted == kStateQuit) {
    if (!fading.load()) {
      fading.store(true);
      return;
    }
    state.store(wanted);
    fading.store(false);
    if (wanted == kStateQuit) cZarvo::RequestQuit();
  }
}

void cGame::Update(float dt) {
  insideUpdate.store(true);
  StepState();
  insideUpdate.store(false);
}

void cGame::LoadWorld(const cString& name, bool handOff, bool save) {
  cJobHandler* jobs = GetJobHandler();
  if (handOff && jobs && !jobs->IsJobThread()) {
    jobs->AddJob(this, save ? kCmdLoadWorldSave : kCmdLoadWorld,
                 cString(save ? "LoadWorldSave " : "LoadWorld ") + name);
    return;
  }
  cFileSystem* files = cFileSystem::GetInstance();
  cFS_File* file = files ? files->Open(cString("Worlds/") + name + ".zsc") : nullptr;
  RequestState(kStateLoadScreen);
  // The main thread must have switched to the load screen and be outside both the game's update
  // and the renderer's frame before the world may be rebuilt.
  bool go = true;
  for (;;) {
    cRenderer* renderer = GetRenderer();
    if (requestedState.load() == state.load() && !insideUpdate.load() &&
        !(renderer && renderer->IsInsideFrame())) {
      break;
    }
    if (!SleepUnlessQuitting(kHandOverPollMs)) {
      go = false;
      break;
    }
  }
  if (go) {
    if (cRenderer* renderer = GetRenderer()) {
      if (cResourceManager* resources = renderer->GetResourceManager()) resources->PurgeUnused();
    }
    if (SleepUnlessQuitting(kWorldSettleMs)) RequestState(kStateWorld);
  }
  if (file) files->Close(file);
}

void cGame::DoJob(cJob* job) {
  if (!job) return;
  if (job->GetId() == kCmdLoadWorld || job->GetId() == kCmdLoadWorldSave) {
    LoadWorld(job->GetArgument(0)->GetText(), false, job->GetId() == kCmdLoadWorldSave);
  }
}

void cGame::WriteConfig() {
  cFileSystem* files = cFileSystem::GetInstance();
  if (!files) return;
  cFS_File* file = files->Open(kConfigFile);
  file->FreeData();
  float sfx = GetSFXVolume();
  float music = GetMusicVolume();
  if (cSoundManager* sound = GetSoundManager()) {
    sfx = sound->GetSFXVolume();
    music = sound->GetMusicVolume();
  }
  file->WriteLine(cString("screensize ") + cString::FromInt(GetConfiguredWidth()) + " " +
                  cString::FromInt(GetConfiguredHeight()));
  file->WriteLine(IsWindowed() ? "fullscreen 0" : "fullscreen 1");
  file->WriteLine(HasCustomCursors() ? "customcursors 1" : "customcursors 0");
  file->WriteLine(cString("SFXVolume ") + cString::FromFloat(sfx, 0, 2));
  file->WriteLine(cString("MusicVolume ") + cString::FromFloat(music, 0, 2));
  // A failed write-back is logged by the file itself.
  files->Close(file);
}
