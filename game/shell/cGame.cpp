#include "game/shell/cGame.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/cCommand.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cJobHandler.h"
#include "core/cSoundManager.h"
#include "game/editor/cEditor.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cLoadScreen.h"
#include "game/shell/cMenuInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/cFader.h"
#include "gui/cInterface.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"

namespace {

constexpr uint32_t kHandOverPollMs = 10;
constexpr uint32_t kWorldSettleMs = 500;
constexpr uint32_t kStartUpPauseMs = 500;
constexpr ARGB kBlack = 0xFF000000u;
// A new table asked for with a score of 0 starts with these.
constexpr float kDefaultScores[cGame::kHighScoreCount] = {250000.0f, 225000.0f, 200000.0f, 175000.0f, 150000.0f,
                                                          125000.0f, 100000.0f, 75000.0f,  50000.0f,  25000.0f};

// Sleeps in short slices so that a shutdown during a load is not held up. False when it was.
bool SleepUnlessQuitting(uint32_t ms) {
  for (uint32_t slept = 0; slept < ms; slept += kHandOverPollMs) {
    cJobHandler* jobs = cJobHandler::GetInstance();
    if (jobs && jobs->IsQuitRequested()) return false;
    platform::SleepMs(kHandOverPollMs);
  }
  return true;
}

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// A name as one token of a configuration line: bare, as the file has it, unless it would not
// read back as one token.
cString Token(const cString& text) {
  bool plain = !text.IsEmpty();
  for (int32_t i = 0; i < text.GetLength() && plain; ++i) {
    const char c = text[i];
    plain = !IsSeparator(c) && c != '"' && c != '\'';
  }
  return plain ? text : cString("\"") + text + "\"";
}

// A score as the configuration keeps it: three decimals.
float AsWritten(float score) { return cArgument::ReadFloat(cString::FromFloat(score, 0, 3).CStr()); }

// "HighScore level "player" score": the player name is written between double quotes without
// escaping, so it is read from the line as it stands, up to the last quote before the score; an
// empty name or one holding quotes then reads back too.
bool ReadQuotedHighScore(const cCommand* command, cString& player, float& score) {
  const cString rest = command->GetTextAfterFirstArgument();
  const int32_t n = rest.GetLength();
  if (n < 2 || rest[0] != '"') return false;
  int32_t close = -1;
  for (int32_t i = n - 1; i > 0 && close < 0; --i) {
    if (rest[i] == '"') close = i;
  }
  if (close < 0) return false;
  int32_t tail = close + 1;
  while (tail < n && IsSeparator(rest[tail])) ++tail;
  for (int32_t i = tail; i < n; ++i) {
    if (IsSeparator(rest[i]) || rest[i] == '\'') return false;
  }
  player = rest.Mid(1, close - 1);
  score = tail < n ? cArgument::ReadFloat(rest.CStr() + tail) : 0.0f;
  return true;
}

}  // namespace

cGame::cGame() {
  SetName("Game");
  SetType("GAME");
  title = "Brindlewick";
}

cGame::~cGame() {
  // The engine's shut-down reaches OnShutdown only while this is still a game.
  Shutdown();
  OnShutdown();
  highScores.byName.Free();
  highScores.byKey.Free();
  profiles.byName.Free();
  profiles.byKey.Free();
  tokenKinds.byName.Free();
  tokenKinds.byKey.Free();
  levels.byName.Free();
  levels.byKey.Free();
  actorClasses.byName.Free();
  actorClasses.byKey.Free();
}

cGame* cGame::GetGame() { return dynamic_cast<cGame*>(cZarvo::GetInstance()); }

void cGame::SetWorld(cGameWorld* gameWorld) {
  if (world == gameWorld) return;
  cGameWorld* former = ownsWorld ? world : nullptr;
  world = gameWorld;
  ownsWorld = false;
  // The editor must never keep a world that is gone: it lets go of the former world's bodies
  // while that world still exists.
  if (editor) editor->SetWorld(gameWorld);
  if (former) {
    RemoveChild(former);
    delete former;
  }
}

void cGame::SetLevel(cLevel* gameLevel) {
  if (level == gameLevel) return;
  if (level && ownsLevel) delete level;
  level = gameLevel;
  ownsLevel = false;
}

void cGame::SetMenu(cMenuInterface* gameMenu) {
  if (menu == gameMenu) return;
  if (menu && ownsMenu) {
    if (cInterface* root = GetInterface()) root->RemoveObject(menu);
    delete menu;
  }
  menu = gameMenu;
  ownsMenu = false;
}

void cGame::SetProfile(cProfile* gameProfile) {
  if (profile == gameProfile) return;
  DropProfile();
  profile = gameProfile;
  ownsProfile = false;
}

void cGame::DropProfile() {
  if (ownsProfile) delete profile;
  profile = nullptr;
  ownsProfile = false;
}

cProfile* cGame::GetProfileAt(int32_t index) const {
  if (index < 0 || index >= profiles.GetCount()) return nullptr;
  return static_cast<cProfile*>(profiles.Get(index));
}

void cGame::AddListedProfile(cProfile* listed) {
  if (listed) profiles.Add(listed);
}

bool cGame::RemoveListedProfile(const cString& name) {
  for (int32_t i = 0; i < profiles.GetCount(); ++i) {
    cProfile* listed = static_cast<cProfile*>(profiles.Get(i));
    if (!cString::Equals(listed->GetName(), name)) continue;
    profiles.Remove(listed);
    delete listed;
    return true;
  }
  return false;
}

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
    case kCmdSaveWorld: SaveWorld(command->GetArgument(0)->GetText()); break;
    case kCmdLoadLevel: LoadLevel(command->GetArgument(0)->GetText()); break;
    case kCmdLastProfile: {
      // Only an existing profile: the file is looked for, not read.
      const cString name = command->GetArgument(0)->GetText();
      if (cFileSystem::FileExists(cString(cProfile::kFolder) + name + ".zsc")) SetProfile(name);
      break;
    }
    case kCmdHighScore: {
      cString player = command->GetArgument(1)->GetText();
      float score = command->GetArgument(2)->GetFloat();
      ReadQuotedHighScore(command, player, score);
      AddHighScore(command->GetArgument(0)->GetText(), player, score);
      break;
    }
    case kCmdQuit: RequestState(kStateQuit); break;
    default: cZarvo::ExecuteCommand(command); break;
  }
}

void cGame::OnInit() {
  loadScreen = new cLoadScreen;

  cInterface* root = GetInterface();
  if (cFader* top = root ? root->GetTopFader() : nullptr) {
    // The root interface starts it covering: the first picture fades in.
    top->SetColor(kBlack);
    top->FadeOut(1.0f / kStartFadeRate);
  }

  world = new cGameWorld;
  ownsWorld = true;
  world->AttachToParent(this);

  menu = new cMenuInterface;
  ownsMenu = true;
  menu->SetActive(true);
  if (root) root->AddObject(menu);
  const bool editing = IsEditorRunning();
  if (editing) {
    menu->SetScreen(cMenuInterface::kScreenClosed);
    menu->SetActive(false);
  }

  editor = new cEditor;
  // Giving it the world builds its helpers.
  editor->SetWorld(world);
  editor->AttachToParent(this);
  if (root) root->SortObjects();

  SweepWorldFolder();
  LoadLevelCatalogue();
  LoadActorClasses();
  LoadTokenKinds();
  LoadProfileList();

  platform::SleepMs(kStartUpPauseMs);
  if (cInterpreter* in = GetInterpreter()) in->RunScript(editing ? "scripts/initeditor" : "scripts/init", nullptr);
}

void cGame::LoadProfileList() {
  const std::string folder = platform::UserDataFolder() + "/" + kUserFolder;
  std::vector<platform::FolderEntry> entries;
  platform::ListFolder(folder, "profile?.zsc", entries);
  for (const platform::FolderEntry& entry : entries) {
    if (entry.folder) continue;
    const cString name(entry.name.substr(0, entry.name.size() - 4).c_str());
    // The player list has eight rows.
    if (profiles.GetCount() >= kMaxProfiles) {
      Log(cString("Cannot list profile '") + name + "'. The player list holds " + cString::FromInt(kMaxProfiles) +
              " players.",
          2);
      continue;
    }
    auto* listed = new cProfile;
    if (!listed) continue;
    listed->Load(name);
    profiles.Add(listed);
    if (menu) menu->AddProfileButton(listed);
  }
  if (profiles.GetCount() < kMaxProfiles && menu) menu->AddProfileButton(nullptr);
}

void cGame::OnShutdown() {
  // What others handed in stays theirs, but the game lets go of it like of its own.
  if (level && ownsLevel) delete level;
  level = nullptr;
  ownsLevel = false;
  DropProfile();
  highScores.DeleteAll();
  levels.DeleteAll();
  profiles.DeleteAll();
  DeleteTokenKinds();
  actorClasses.DeleteAll();
  if (menu && ownsMenu) {
    if (cInterface* root = GetInterface()) root->RemoveObject(menu);
    delete menu;
  }
  menu = nullptr;
  ownsMenu = false;
  if (editor) {
    RemoveChild(editor);
    delete editor;
    editor = nullptr;
  }
  if (world && ownsWorld) {
    RemoveChild(world);
    delete world;
  }
  world = nullptr;
  ownsWorld = false;
  if (loadScreen) {
    cLoadScreen::Delete(loadScreen);
    loadScreen = nullptr;
  }
}

void cGame::RequestState(int32_t wanted) {
  if (requestedState.load() == kStateQuit) {
    cZarvo::RequestQuit();
    return;
  }
  requestedState.store(wanted);
  fading.store(false);
  if (wanted == kStateQuit && menu) menu->SetScreen(cMenuInterface::kScreenClosed);
}

void cGame::RequestQuit() {
  if (menu) menu->OnQuitRequest();
  RequestState(kStateQuit);
}

float cGame::GetFadeRate() const { return world && world->IsEditing() ? kEditingFadeRate : kFadeRate; }

// Each switch takes two steps: the first starts the fade to black, the second (once it covers the
// screen) changes the state and starts the fade back. Without the faders the screen counts as
// covered at once.
void cGame::StepState() {
  const int32_t wanted = requestedState.load();
  const int32_t now = state.load();
  if (wanted == now) return;
  cInterface* root = GetInterface();
  if (wanted == kStateWorld || wanted == kStateLoadScreen) {
    cFader* fader = root ? root->GetMiddleFader() : nullptr;
    if (!fading.load()) {
      if (fader) {
        fader->SetColor(kBlack);
        // The first load follows in the next frame, without a fade.
        if (now != kStateInitial) fader->FadeIn(1.0f / GetFadeRate());
      }
      fading.store(true);
      return;
    }
    if (fader && fader->GetState() == cFader::kFadingIn) return;
    state.store(wanted);
    fading.store(false);
    if (fader) fader->FadeOut(1.0f / GetFadeRate());
    if (loadScreen) {
      if (wanted == kStateLoadScreen) {
        loadScreen->PickToken();
        loadScreen->Show(true);
      } else {
        loadScreen->Show(false);
      }
    }
    return;
  }
  if (wanted == kStateQuit) {
    cFader* fader = root ? root->GetTopFader() : nullptr;
    if (!fading.load()) {
      if (fader) {
        fader->SetColor(kBlack);
        fader->FadeIn(1.0f / kQuitFadeRate);
      }
      fading.store(true);
      return;
    }
    if (fader && fader->GetState() == cFader::kFadingIn) return;
    state.store(kStateQuit);
    fading.store(false);
    cZarvo::RequestQuit();
  }
}

void cGame::Update(float dt) {
  insideUpdate.store(true);
  StepState();
  const int32_t now = state.load();
  if (now == kStateWorld) {
    if (editor) editor->Update(dt);
    if (world && level && !world->IsPaused()) level->Update(dt);
    if (world) {
      world->Update(dt, dt);
      world->Transform(cMatrix4(), true);
    }
  } else if (now == kStateLoadScreen) {
    if (loadScreen) loadScreen->Update(dt);
  }
  fpsTime += dt;
  fpsFrames += 1.0f;
  insideUpdate.store(false);
  if (fpsTime > 1.0f) {
    fps = fpsFrames / fpsTime;
    fpsTime = 0.0f;
    fpsFrames = 0.0f;
  }
}

void cGame::LoadWorld(const cString& name, bool handOff, bool save) {
  cJobHandler* jobs = cJobHandler::GetInstance();
  if (handOff && jobs && !jobs->IsJobThread()) {
    jobs->AddJob(this, save ? kCmdLoadWorldSave : kCmdLoadWorld,
                 cString(save ? "LoadWorldSave " : "LoadWorld ") + name);
    return;
  }
  // The hand-over needs the main thread's frames: without a job thread it would wait for ever.
  if (!jobs) {
    Log(cString("Cannot load world '") + name + "'. There is no job thread.", 2);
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
  // After a quit the main thread reaches state 4 instead: nothing more is built.
  if (go && state.load() == kStateQuit) go = false;
  if (go) go = BuildWorld(name, file && file->Exists());
  if (go) {
    if (cRenderer* renderer = GetRenderer()) {
      if (cResourceManager* resources = renderer->GetResourceManager()) resources->PurgeUnused();
    }
    if (SleepUnlessQuitting(kWorldSettleMs)) RequestState(kStateWorld);
  }
  if (world && world->GetInterface()) world->GetInterface()->SetFrameUpdateHeld(false);
  if (file) files->Close(file);
}

bool cGame::BuildWorld(const cString& name, bool scriptExists) {
  if (!world) return true;
  if (!world->ArePrototypesCreated()) world->CreatePrototypes();
  if (editor) editor->ClearSelection();
  world->Clear();
  // Clear stops waiting for the frames when the job thread is asked to quit.
  if (cJobHandler* jobs = cJobHandler::GetInstance(); jobs && jobs->IsQuitRequested()) return false;
  world->ResetFog();
  world->CreateParticlePresets();
  if (cInterpreter* in = GetInterpreter()) {
    in->SetCurrentModule(world);
    if (scriptExists) in->RunScript(cString("Worlds/") + name, nullptr);
    in->SetCurrentModule(this);
  }
  world->Setup();
  return true;
}

void cGame::DoJob(cJob* job) {
  if (!job) return;
  if (job->GetId() == kCmdLoadWorld || job->GetId() == kCmdLoadWorldSave) {
    LoadWorld(job->GetArgument(0)->GetText(), false, job->GetId() == kCmdLoadWorldSave);
  }
}

// --- configuration and high scores

cString cGame::GetConfigText() const {
  // Without a sound device the manager answers 0 for both: the volumes last set are written.
  float sfx = GetSFXVolume();
  float music = GetMusicVolume();
  if (cSoundManager* sound = GetSoundManager(); sound && !sound->HasNoDevice()) {
    sfx = sound->GetSFXVolume();
    music = sound->GetMusicVolume();
  }
  std::string text;
  auto line = [&text](const cString& l) {
    text += l.CStr();
    text += "\r\n";
  };
  line(cString("screensize ") + cString::FromInt(GetConfiguredWidth()) + " " + cString::FromInt(GetConfiguredHeight()));
  line(IsWindowed() ? "fullscreen 0" : "fullscreen 1");
  line(HasCustomCursors() ? "customcursors 1" : "customcursors 0");
  for (int32_t t = 0; t < highScores.GetCount(); ++t) {
    const auto* table = static_cast<const cHighScores*>(highScores.Get(t));
    for (int32_t r = 0; r < kHighScoreCount; ++r) {
      line(cString("HighScore ") + Token(table->name) + " \"" + table->names[r] + "\" " +
           cString::FromFloat(table->scores[r], 0, 3));
    }
  }
  line(cString("SFXVolume ") + cString::FromFloat(sfx, 0, 2));
  line(cString("MusicVolume ") + cString::FromFloat(music, 0, 2));
  // A deleted player is no one to come back to.
  if (profile && !profile->IsDeleted()) line(cString("LastProfile ") + Token(profile->GetFileName()));
  return cString(text.c_str());
}

void cGame::WriteConfig() {
  cFileSystem* files = cFileSystem::GetInstance();
  if (!files) return;
  float sfx = GetSFXVolume();
  float music = GetMusicVolume();
  if (cSoundManager* sound = GetSoundManager(); sound && !sound->HasNoDevice()) {
    sfx = sound->GetSFXVolume();
    music = sound->GetMusicVolume();
  }
  const cString text = GetConfigText();
  cFS_File* file = files->Open(kConfigFile);
  if (!file) {
    Log(cString("Cannot write the configuration. File '") + kConfigFile + "' was not written.", 2);
    return;
  }
  file->FreeData();
  bool written = file->Write(text.GetLength(), text.CStr());
  written = files->Close(file) && written;
  if (!written) Log(cString("Cannot write the configuration. File '") + kConfigFile + "' was not written.", 2);
  if (profile) {
    profile->SetProperty("SFXVolume", sfx, 0);
    profile->SetProperty("MusicVolume", music, 0);
    profile->SetProperty("CustomCursors", HasCustomCursors() ? 1.0f : 0.0f, 0);
    profile->Save();
  }
}

void cGame::SetProfile(const cString& name) {
  Log(cString("Setting profile to '") + name + "'.", 0);
  DropProfile();
  profile = new cProfile;
  if (!profile) return;
  ownsProfile = true;
  profile->Load(name);

  const float sfx = profile->GetProperty("SFXVolume", 0);
  const float music = profile->GetProperty("MusicVolume", 0);
  // Kept also with a sound manager: what a manager without a device, or the next one, starts from.
  SetStoredVolumes(sfx, music);
  if (cSoundManager* sound = GetSoundManager()) {
    sound->SetSFXVolume(sfx);
    sound->SetMusicVolume(music);
  }

  // Before there is a window the cursor's count is kept and applied when the display comes up.
  const bool custom = profile->GetProperty("CustomCursors", 0) != 0.0f;
  if (custom && !HasCustomCursors()) {
    SetCustomCursors(true);
    while (platform::ShowCursor(false) >= 0) {
    }
  } else if (!custom && HasCustomCursors()) {
    SetCustomCursors(false);
    while (platform::ShowCursor(true) < 0) {
    }
  }
  WriteConfig();
}

cGame::cHighScores* cGame::FindHighScores(const cString& levelName) const {
  cSearchable* found = highScores.Find(levelName);
  return found && cString::Equals(found->name, levelName) ? static_cast<cHighScores*>(found) : nullptr;
}

cGame::cHighScores* cGame::GetHighScoreTable(int32_t index) const {
  if (index < 0 || index >= highScores.GetCount()) return nullptr;
  return static_cast<cHighScores*>(highScores.Get(index));
}

int32_t cGame::AddHighScore(const cString& levelName, const cString& playerName, float score) {
  // The score as the file writes it (three decimals), so that a table read back is the one
  // written. One below 0 or beyond the float range changes nothing: the empty places (0) would
  // stand above it, and a table of nothing but empty places would read back as the defaults.
  if (!std::isfinite(score)) return kNotEntered;
  const float kept = AsWritten(score);
  if (!(kept >= 0.0f)) return kNotEntered;
  cHighScores* table = FindHighScores(levelName);
  if (!table) {
    table = new cHighScores;
    if (!table) return kNotEntered;
    for (int32_t r = 0; r < kHighScoreCount; ++r) {
      char id[16];
      FormatText(id, "HINAMES_%02d", static_cast<int>(r + 1));
      table->names[r] = cInterpreter::GetText(id);
      table->scores[r] = kept == 0.0f ? kDefaultScores[r] : 0.0f;
    }
    table->name = levelName;
    highScores.Add(table);
  }
  // A score of 0 only makes sure the table exists.
  if (kept == 0.0f) return kNotEntered;
  int32_t rank = 0;
  while (rank < kHighScoreCount && table->scores[rank] >= kept && table->scores[rank] != 0.0f) ++rank;
  if (rank == kHighScoreCount) return kNotEntered;
  for (int32_t r = kHighScoreCount - 1; r > rank; --r) {
    table->names[r] = table->names[r - 1];
    table->scores[r] = table->scores[r - 1];
  }
  table->names[rank] = playerName;
  table->scores[rank] = kept;
  return rank;
}

int32_t cGame::SubmitHighScore(float score) {
  if (!level || !profile) return kNotEntered;
  return AddHighScore(level->GetLevelName(), profile->GetStringProperty("PlayerName"), score);
}
