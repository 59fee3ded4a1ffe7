// The game application: the one application object of the program. It names the application
// "Game" (class id "GAME", so the application's commands are "GAME" commands), carries the
// product's title, registers the game's commands, writes the configuration file and hands world
// loads to the job thread. The world, the level, the profiles and the screens join it as their
// parts of the game are built.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/cString.h"
#include "core/app/cZarvo.h"

class cGame : public cZarvo {
 public:
  QV_POOLED("cGame")

  enum CommandId : int32_t {
    kCmdLoadWorld = 0,
    kCmdLoadWorldSave = 1,
    kCmdSaveWorld = 2,
    kCmdLoadLevel = 3,
    kCmdLastProfile = 4,
    kCmdHighScore = 5,
  };

  // Screen states.
  static constexpr int32_t kStateInitial = 0;
  static constexpr int32_t kStateWorld = 1;
  static constexpr int32_t kStateLoadScreen = 3;
  static constexpr int32_t kStateQuit = 4;

  cGame();
  ~cGame() override;

  void ExecuteCommand(cCommand* command) override;
  void OnInit() override;
  void OnShutdown() override;
  void Update(float dt) override;
  void RequestQuit() override;
  void RegisterCommands() override;
  void WriteConfig() override;
  void DoJob(cJob* job) override;

  // Asks for a screen state; the state machine in Update switches to it.
  void RequestState(int32_t wanted);
  // Queues the load of "Worlds/" + name + ".zsc" on the job thread (handOff), or runs it there.
  void LoadWorld(const cString& name, bool handOff, bool save);

  int32_t GetState() const { return state.load(); }
  int32_t GetRequestedState() const { return requestedState.load(); }

 private:
  void StepState();

  // The job thread writes requestedState and reads the rest while it waits for the hand-over.
  std::atomic<int32_t> state{kStateInitial};
  std::atomic<int32_t> requestedState{kStateInitial};
  std::atomic<bool> fading{false};
  std::atomic<bool> insideUpdate{false};
};
