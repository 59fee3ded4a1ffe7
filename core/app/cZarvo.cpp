#include "core/app/cZarvo.h"

#include <cmath>

#include "base/Maths.h"
#include "base/MemoryManager.h"
#include "core/cCommand.h"
#include "core/cConsole.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cJobHandler.h"
#include "core/cSoundManager.h"
#include "gui/cConsoleView.h"
#include "gui/cInterface.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/editorlink.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"

namespace {

cZarvo* gApplication = nullptr;

constexpr const char* kBannerRule = "----------------------------------------------------- ";
// The window's title as the engine asks for it; the window layer shows the product's name.
constexpr const char* kWindowTitle = "Brindlewick";
constexpr const char* kLogName = "Zarvo";

bool MachineWindowActive() {
  const platform::Window* window = platform::GetMainWindow();
  return window && !window->IsMinimised() && window->IsInFront();
}

const cZarvo::FrameSources kMachineSources = {&platform::CounterNow, &platform::CounterFrequency,
                                              &platform::TickCount, &MachineWindowActive};
cZarvo::FrameSources gSources = kMachineSources;

void ForwardConsoleLine(const char* line, int32_t length) {
  if (gApplication) gApplication->SendToEditor("consoleoutput", line, length);
}

void ForwardEditorText(const cString& messageName, const cString& text) {
  if (gApplication) gApplication->SendToEditor(messageName, text.CStr(), text.GetLength());
}

}  // namespace

cZarvo::cZarvo() {
  gApplication = this;
  cInterpreter::SetRoot(this);
}

cZarvo::~cZarvo() {
  Shutdown();
  if (gApplication == this) {
    gApplication = nullptr;
    cInterpreter::SetRoot(nullptr);
  }
}

cZarvo* cZarvo::GetInstance() { return gApplication; }

cInputReceiver* GetRootInterface() {
  return gApplication ? gApplication->GetInputReceiver() : nullptr;
}

void ShowFatalError(const cString& text) { platform::ShowFatalMessage(text.CStr()); }

void cZarvo::SetFrameSources(const FrameSources* sources) {
  gSources = sources ? *sources : kMachineSources;
}

cString cZarvo::GetUserPath() { return cString(platform::UserDataFolder().c_str()); }

bool cZarvo::IsEditorRunning() { return platform::TheEditorLink().IsRunning(); }

void cZarvo::RequestQuit() { quitRequested = true; }

void cZarvo::RegisterCommands() {
  cInterpreter* in = ::GetInterpreter();
  if (!in) return;
  in->AddCommand(this, kCmdQuit, "quit");
  in->AddCommand(this, kCmdScreenSize, "screensize 1024 768");
  in->AddCommand(this, kCmdFullScreen, "fullscreen 1");
  in->AddCommand(this, kCmdCustomCursors, "customcursors 1");
  in->AddCommand(this, kCmdReset, "reset");
  in->AddCommand(this, kCmdHide, "hide");
  in->AddCommand(this, kCmdShow, "show");
  in->AddCommand(this, kCmdSFXVolume, "SFXVolume 1");
  in->AddCommand(this, kCmdMusicVolume, "MusicVolume 1");
}

void cZarvo::ExecuteCommand(cCommand* command) {
  switch (command->GetId()) {
    case kCmdQuit: quitRequested = true; break;
    case kCmdScreenSize:
      SetScreenSize(TruncToInt(command->GetArgument(0)->GetFloat()),
                    TruncToInt(command->GetArgument(1)->GetFloat()));
      break;
    case kCmdFullScreen: windowed = command->GetArgument(0)->GetFloat() == 0.0f; break;
    case kCmdCustomCursors: SetCustomCursors(command->GetArgument(0)->GetBool()); break;
    case kCmdReset: Reset(); break;
    case kCmdHide:
      if (platform::Window* w = platform::GetMainWindow()) w->Hide();
      visible = false;
      break;
    case kCmdShow:
      if (platform::Window* w = platform::GetMainWindow()) w->Show();
      visible = true;
      break;
    case kCmdSFXVolume: {
      const float v = command->GetArgument(0)->GetFloat();
      if (soundManager) soundManager->SetSFXVolume(v);
      sfxVolume = v;
      break;
    }
    case kCmdMusicVolume: {
      const float v = command->GetArgument(0)->GetFloat();
      if (soundManager) soundManager->SetMusicVolume(v);
      musicVolume = v;
      break;
    }
    default: break;
  }
}

void cZarvo::SetCustomCursors(bool on) {
  customCursors = on;
  // The root interface reads it every frame.
  cDisplaySettings settings = GetDisplaySettings();
  settings.customCursors = customCursors;
  SetDisplaySettings(settings);
}

int32_t cZarvo::GetMaxScreenSize() const {
  const int32_t device = renderer ? renderer->GetMaxTextureSize() : 0;
  return device > 0 && device < kMaxScreenSize ? device : kMaxScreenSize;
}

void cZarvo::SetScreenSize(int32_t newWidth, int32_t newHeight) {
  // 0 x 0 asks for the desktop's size (the largest window when windowed).
  const int32_t limit = GetMaxScreenSize();
  const bool desktop = newWidth == 0 && newHeight == 0;
  if (!desktop && (newWidth < 1 || newHeight < 1 || newWidth > limit || newHeight > limit)) {
    ::Log(cString("Screen size ") + cString::FromInt(newWidth) + " x " + cString::FromInt(newHeight) +
              " refused: sizes run from 1 to " + cString::FromInt(limit) + ".",
          2, kLogName);
    return;
  }
  width = newWidth;
  height = newHeight;
  // What the renderer reads of the width (the specular rule among them) follows at once.
  cDisplaySettings settings = GetDisplaySettings();
  settings.configuredWidth = width;
  SetDisplaySettings(settings);
  if (renderer) renderer->SetWindowSize(width, height);
}

void cZarvo::Init() {
  if (initialised) return;
  if (!resetPending) {
    // One running copy per user: a second start asks the first to show itself and ends.
    if (platform::TheInstance().Claim(platform::UserRuntimeFolder()) ==
        platform::InstanceClaim::AlreadyRunning) {
      quitRequested = true;
      return;
    }
    holdsInstance = true;
  }
  resetPending = false;

  editorBuffer = static_cast<uint8_t*>(MemoryAlloc(kEditorBufferSize, "cZarvo", __LINE__));

  console = new cConsole();
  console->Init();
  SetLogConsole(console);
  SetConsoleForwardHook(&ForwardConsoleLine);
  cResourceManager::SetEditorSendHook(&ForwardEditorText);

  ::Log(cString("Zarvo Engine [") + __DATE__ + " / " + __TIME__ + "]", 0);
  ::Log(cString("Application: ") + title, 0);
  ::Log(" ", 0);
  ::Log(" ", 0);
  ::Log(kBannerRule, 0);
  ::Log("Initializing...", 0, kLogName);

  jobHandler = new cJobHandler();
  interpreter = new cInterpreter();
  fileSystem = new cFileSystem();
  if (!fileSystem->IsInitialised()) fileSystem->Init();

  // Failures (a folder that exists already among them) do not matter here.
  const std::string userPath = platform::UserDataFolder();
  platform::MakeFolder(userPath + "/" + kMakerFolder);
  const std::string userFolder = userPath + "/" + kUserFolder;
  platform::MakeFolder(userFolder);
  Log(cString("User path: ") + userFolder.c_str(), 0);
  // A run that was killed while it wrote its files leaves temporary files behind.
  platform::SweepTemporaries(userFolder);

  interpreter->LoadLanguage();
  RegisterCommands();

  LoadConfig(true);

  CreateDisplay();
  CreateSound();

  ::Log("Initialization completed.", 0, kLogName);
  ::Log(" ", 0);
  ::Log("Initializing application...", 0, kLogName);
  OnInit();
  ::Log("Application initialized.", 0, kLogName);
  ::Log(kBannerRule, 0);
  ::Log(" ", 0);

  SendToEditor("start", nullptr, 0);

  initialised = true;
  perfPrevious = perfNow = gSources.counter();
  perfFrequency = gSources.frequency();
  tickPrevious = tickNow = gSources.ticks();

  // Only now, so that a configuration line cannot reach them through a path.
  fileSystem->AttachToParent(this);
  interpreter->AttachToParent(this);
}

void cZarvo::CreateSound() {
  soundManager = new cSoundManager();
  soundManager->SetMusicVolume(musicVolume);
  soundManager->SetSFXVolume(sfxVolume);
}

void cZarvo::CreateDisplay() {
  if (displayCreated) ReleaseDisplay();
  cDisplaySettings settings;
  settings.configuredWidth = width;
  settings.visible = visible;
  settings.customCursors = customCursors;
  SetDisplaySettings(settings);

  renderer = new cRenderer();
  renderer->InitDirect3D();
  renderer->Init(kWindowTitle, width, height, windowed);

  rootInterface = new cInterface();
  rootInterface->Init();
  rootInterface->SetMouseMax(renderer->GetScreenWidth(), renderer->GetScreenHeight());
  inputReceiver = rootInterface;

  consoleView = new cConsoleView();
  consoleView->CreateModels();
  consoleView->SetConsole(console);
  consoleView->MarkDirty();
  rootInterface->AddObject(consoleView);

  renderer->AttachToParent(this);
  rootInterface->AttachToParent(this);
  displayCreated = true;
}

void cZarvo::ReleaseDisplay() {
  if (!displayCreated) return;
  if (rootInterface) {
    if (consoleView) rootInterface->RemoveObject(consoleView);
    delete consoleView;
    consoleView = nullptr;
    rootInterface->Release();
    if (inputReceiver == rootInterface) inputReceiver = nullptr;
    RemoveChild(rootInterface);
    delete rootInterface;
    rootInterface = nullptr;
  }
  if (renderer) {
    renderer->ReleaseDevice();
    renderer->ShutdownDirect3D();
    RemoveChild(renderer);
    delete renderer;
    renderer = nullptr;
  }
  displayCreated = false;
}

void cZarvo::LoadConfig(bool writeWhenMissing) {
  if (!fileSystem || !interpreter) return;
  cFS_File* file = fileSystem->Open(kConfigFile);
  const bool present = file && (file->Exists() || file->IsUnreadable());
  fileSystem->Close(file);
  cInterpreter::ScriptCheck check;
  if (present) {
    ::Log("Config file found. Loading...", 0, kLogName);
    // A configuration that sets no size (a damaged one among them) starts at the default size,
    // not at the desktop's.
    SetScreenSize(kDefaultWidth, kDefaultHeight);
    check = interpreter->RunCheckedScript(kConfigScript, nullptr);
  }
  if (!check.found && writeWhenMissing) {
    width = kDefaultWidth;
    height = kDefaultHeight;
    WriteConfig();
  }
  ::Log("Config loaded.", 0, kLogName);
}

void cZarvo::Reset() {
  // Waiting here for the queue to empty would stop the frames that a queued world load waits
  // for; the frame step runs the reset once no job is queued.
  if (!initialised || (jobHandler && jobHandler->GetJobCount() > 0)) {
    resetPending = true;
    return;
  }
  // A "reset" in the configuration or the start-up script would start the same reset again, and
  // that one the next, for ever.
  if (resetting) {
    ::Log("Reset ignored: a reset is running already.", 2, kLogName);
    return;
  }
  resetting = true;
  OnShutdown();
  // Without a device the manager answers 0 for both: the volumes last set stay.
  if (soundManager && !soundManager->HasNoDevice()) {
    sfxVolume = soundManager->GetSFXVolume();
    musicVolume = soundManager->GetMusicVolume();
  }
  delete soundManager;
  soundManager = nullptr;
  ReleaseDisplay();
  if (!windowed) {
    // A windowed display made and released once takes the desktop out of full-screen mode
    // before the new display is made.
    windowed = true;
    CreateDisplay();
    ReleaseDisplay();
    windowed = false;
  }
  LoadConfig(false);
  CreateDisplay();
  CreateSound();
  OnInit();
  resetting = false;
}

void cZarvo::Shutdown() {
  if (!initialised) {
    if (holdsInstance) platform::TheInstance().Release();
    holdsInstance = false;
    return;
  }
  RemoveChild(fileSystem);
  fileSystem->SetParent(nullptr);
  RemoveChild(interpreter);
  interpreter->SetParent(nullptr);

  delete jobHandler;
  jobHandler = nullptr;
  OnShutdown();
  delete soundManager;
  soundManager = nullptr;
  ReleaseDisplay();
  delete interpreter;
  interpreter = nullptr;

  SetConsoleForwardHook(nullptr);
  console->Shutdown();
  delete console;
  console = nullptr;

  fileSystem->Shutdown();
  delete fileSystem;
  fileSystem = nullptr;

  MemoryFree(editorBuffer);
  editorBuffer = nullptr;
  platform::TheEditorLink().Disconnect();
  if (holdsInstance) platform::TheInstance().Release();
  holdsInstance = false;
  initialised = false;
}

void cZarvo::SendToEditor(const cString& name, const void* data, int32_t length) {
  if (!editorBuffer) return;
  if (length < 0) length = 0;
  const platform::EditorSendResult result =
      platform::TheEditorLink().Send(name.CStr(), data, static_cast<size_t>(length));
  switch (result) {
    case platform::EditorSendResult::NameTooLong:
      ::Log(cString("Editor message '") + name + "' not sent: the name is longer than " +
                cString::FromInt(static_cast<int32_t>(platform::kEditorMaxName)) + " characters.",
            2, kLogName);
      break;
    case platform::EditorSendResult::TooLarge:
      ::Log(cString("Editor message '") + name + "' not sent: " + cString::FromInt(length) +
                " bytes exceed the link's " +
                cString::FromInt(static_cast<int32_t>(platform::kEditorMaxPayload)) + ".",
            2, kLogName);
      break;
    default: break;  // a tool that is not running (or went away) is not reported
  }
  if (const size_t lost = platform::TheEditorLink().TakeDroppedCount()) {
    ::Log(cString("Editor link: ") + cString::FromInt(static_cast<int32_t>(lost < INT32_MAX ? lost : INT32_MAX)) +
              " messages were dropped while the tool did not read.",
          2, kLogName);
  }
}

bool cZarvo::FrameStep() {
  perfNow = gSources.counter();
  tickNow = gSources.ticks();

  float dt;
  if (useTickCount) {
    dt = static_cast<float>(static_cast<uint32_t>(tickNow - tickPrevious)) * 0.001f;
  } else if (perfFrequency > 0) {
    dt = static_cast<float>(static_cast<double>(perfNow - perfPrevious) /
                            static_cast<double>(perfFrequency));
  } else {
    dt = 0.0f;
  }
  if (dt < 0.0f) {
    // The counter ran backwards once: trust the tick count from now on.
    dt = 0.0f;
    useTickCount = true;
  }
  const bool windowActive = gSources.windowActive();
  if (!windowActive) dt = 0.0f;
  // The mixer keeps quiet while another window is in front.
  platform::SetAudioForeground(windowActive);

  // A reset waits for an empty job queue; until then the frames go on, so that a queued world
  // load can reach the state it waits for.
  if (resetPending && !(jobHandler && jobHandler->GetJobCount() > 0)) {
    Execute("reset");
    resetPending = false;
    return false;  // the clock keeps its readings: the next step spans the reset
  }

  if (initialised) {
    if (renderer && renderer->HasBackBuffer()) Update(dt);
    if (renderer) renderer->RenderFrame(dt);
    if (renderer && renderer->HasBackBuffer() && jobHandler) jobHandler->WaitIfBusy();
    if (soundManager && !soundManager->HasNoDevice()) soundManager->Update(dt);
  }

  perfPrevious = perfNow;
  tickPrevious = tickNow;
  return quitRequested;
}
