// The application object: root of the module tree and owner of every engine service. Init starts
// the engine in a fixed order (one running copy per user, the editor link's buffer, the console
// and its banner, the job thread, the interpreter, the file system, the user folders, the
// language, the application commands, the configuration, the display, the sound, then the game's
// own start-up); FrameStep runs one pass of the main loop; Shutdown takes everything down again.
// The game application derives from it and overrides the start-up, tear-down, update, quit
// request, command registration and command operations.
//
//   cZarvo* app = cZarvo::GetInstance();
//   app->Init();
//   while (!app->FrameStep()) { ... window messages through WindowProc ... }
//   app->Shutdown();
//
// The window procedure (WindowProc) turns the window's messages into calls on the root interface,
// quit requests and editor command lines; SendToEditor is the link's other direction.
#pragma once
#include <cstdint>

#include "base/cString.h"
#include "core/cInputReceiver.h"
#include "core/cModule.h"
#include "core/cWorker.h"

namespace platform {
struct Message;
}

class cConsole;
class cConsoleView;
class cFileSystem;
class cInterface;
class cInterpreter;
class cJobHandler;
class cRenderer;
class cSoundManager;

class cZarvo : public cModule, public cWorker {
 public:
  QV_POOLED("cZarvo")

  // Application command ids (scripts and the configuration file reach them by word).
  enum CommandId : int32_t {
    kCmdQuit = 101,
    kCmdScreenSize = 102,
    kCmdFullScreen = 103,
    kCmdReset = 104,
    kCmdHide = 105,
    kCmdShow = 106,
    kCmdSFXVolume = 107,
    kCmdMusicVolume = 108,
    kCmdCustomCursors = 109,
  };

  static constexpr int32_t kEditorBufferSize = 131072;
  static constexpr int32_t kDefaultWidth = 960;
  static constexpr int32_t kDefaultHeight = 600;
  // The largest side the drawing library and the window system take.
  static constexpr int32_t kMaxScreenSize = 16384;
  // Below the per-user folder.
  static constexpr const char* kMakerFolder = "Corvane";
  static constexpr const char* kUserFolder = "Corvane/Brindlewick";
  // Through the file system ("@" is the per-user folder); the interpreter adds ".zsc".
  static constexpr const char* kConfigScript = "@Corvane\\Brindlewick\\config";
  static constexpr const char* kConfigFile = "@Corvane\\Brindlewick\\config.zsc";

  cZarvo();
  ~cZarvo() override;

  void ExecuteCommand(cCommand* command) override;

  // The game's start-up, tear-down and per-frame update; empty here.
  virtual void OnInit() {}
  virtual void OnShutdown() {}
  virtual void Update(float dt) {}
  // Sets the quit flag; the game fades out first.
  virtual void RequestQuit();
  virtual void RegisterCommands();
  // Writes a new configuration file from the current settings; the game knows its lines.
  virtual void WriteConfig() {}

  void Init();
  void Shutdown();
  void CreateDisplay();
  void ReleaseDisplay();
  // One pass of the main loop; true when the loop ends.
  bool FrameStep();

  // The per-user application-data folder, without a trailing separator.
  static cString GetUserPath();
  // The editor tool listens on the link.
  static bool IsEditorRunning();
  // One named message to the editor tool, when it runs. Any thread; messages go one at a time.
  // A name over 63 characters or a payload over 131,008 bytes is refused with a log line.
  void SendToEditor(const cString& name, const void* data, int32_t length);

  static cZarvo* GetInstance();
  cJobHandler* GetJobHandler() const { return jobHandler; }
  cSoundManager* GetSoundManager() const { return soundManager; }
  // Where the window procedure sends the input: the root interface while the display exists.
  cInputReceiver* GetInputReceiver() const { return inputReceiver; }
  // Tests put a receiver of their own in its place.
  void SetInputReceiver(cInputReceiver* receiver) { inputReceiver = receiver; }
  cInterface* GetInterface() const { return rootInterface; }
  cConsoleView* GetConsoleView() const { return consoleView; }

  bool IsInitialised() const { return initialised; }
  bool IsQuitRequested() const { return quitRequested; }
  bool IsDisplayCreated() const { return displayCreated; }
  bool IsVisible() const { return visible; }
  bool IsWindowed() const { return windowed; }
  bool HasCustomCursors() const { return customCursors; }
  int32_t GetConfiguredWidth() const { return width; }
  int32_t GetConfiguredHeight() const { return height; }
  // Sides of "screensize" above this are refused: the device's largest texture, at most
  // kMaxScreenSize.
  int32_t GetMaxScreenSize() const;
  float GetSFXVolume() const { return sfxVolume; }
  float GetMusicVolume() const { return musicVolume; }
  // The volumes the sound manager starts from, and the ones written while it has no device.
  void SetStoredVolumes(float sfx, float music) {
    sfxVolume = sfx;
    musicVolume = music;
  }
  // The game's own mouse pointer (on) or the system cursor; the root interface follows.
  void SetCustomCursors(bool on);
  const cString& GetTitle() const { return title; }
  // The options screen sets it; the next frame with no job queued runs "reset".
  void SetResetPending(bool pending) { resetPending = pending; }
  bool IsResetPending() const { return resetPending; }

  // Where the frame step reads its clock and the window's state. Tests give their own.
  struct FrameSources {
    int64_t (*counter)();
    int64_t (*frequency)();
    uint32_t (*ticks)();
    // The main window is shown, not minimised and in front.
    bool (*windowActive)();
  };
  // Null restores the machine's.
  static void SetFrameSources(const FrameSources* sources);

 protected:
  cString title = "Zarvo";

 private:
  // The "reset" command: tears the game, the sound and the display down and builds them again
  // from the re-read configuration.
  void Reset();
  // Runs the configuration script, checked, when it exists, from the default size; otherwise (and
  // when it is there but cannot be read), on the first start, takes the default size and has the
  // game write a new file.
  void LoadConfig(bool writeWhenMissing);
  // "screensize": 1 to GetMaxScreenSize() on each side, or 0 x 0; anything else is refused with a
  // log line and the old size kept.
  void SetScreenSize(int32_t newWidth, int32_t newHeight);
  void CreateSound();

  bool initialised = false;
  bool quitRequested = false;
  bool displayCreated = false;
  cRenderer* renderer = nullptr;
  cFileSystem* fileSystem = nullptr;
  cConsole* console = nullptr;
  cJobHandler* jobHandler = nullptr;
  cInterface* rootInterface = nullptr;
  cInterpreter* interpreter = nullptr;
  cConsoleView* consoleView = nullptr;
  cInputReceiver* inputReceiver = nullptr;
  int64_t perfPrevious = 0, perfNow = 0;
  uint32_t tickPrevious = 0, tickNow = 0;
  bool useTickCount = false;
  int64_t perfFrequency = 0;
  cSoundManager* soundManager = nullptr;
  bool visible = true;
  uint8_t* editorBuffer = nullptr;
  float sfxVolume = 1.0f;
  float musicVolume = 0.6f;
  bool windowed = false;
  int32_t width = 0, height = 0;
  bool customCursors = true;
  bool resetPending = false;
  bool resetting = false;  // a reset is running its scripts
  bool holdsInstance = false;
};

// The root interface of the application (null without one).
cInputReceiver* GetRootInterface();

// The fatal message box: caption "Fatal Error!", an OK button, no owner; the program goes on.
void ShowFatalError(const cString& text);

// The program's main loop over the application that createApplication constructs (its constructor
// registers the singleton): start-up, window messages and frames until the quit flag, shut-down.
// Answers the program's exit code.
int RunProgram(cZarvo* (*createApplication)());

// The window procedure. Answers true when the message goes on to the system's default handling,
// false when it was consumed (a refused screen-saver request among them).
bool WindowProc(const platform::Message& message);
