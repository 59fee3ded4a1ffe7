// The game application: the one application object of the program. It names the application
// "Game" (class id "GAME", so the application's commands are "GAME" commands), carries the
// product's title, registers the game's commands, writes the configuration file and hands world
// loads to the job thread. At start-up it reads the token kinds: one token per script in
// "data\scripts\tokens", named after its kind and kept sorted by name, so that a kind's index in
// that list is the token kind the board works with. The world, the level, the profile and the menu
// interface it hands to the entities are given to it by whoever makes them, until the game makes
// them itself; the screens join it as their parts of the game are built.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "core/app/cZarvo.h"

class cGameWorld;
class cLevel;
class cMenuInterface;
class cProfile;
class ceToken;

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

  // The application object when it is the game, else null.
  static cGame* GetGame();
  // Each may be null. Not owned: whoever sets them deletes them.
  cGameWorld* GetWorld() const { return world; }
  cLevel* GetLevel() const { return level; }
  cProfile* GetProfile() const { return profile; }
  void SetWorld(cGameWorld* gameWorld) { world = gameWorld; }
  void SetLevel(cLevel* gameLevel) { level = gameLevel; }
  void SetProfile(cProfile* gameProfile) { profile = gameProfile; }
  // May be null (no menu counts as closed). Not owned.
  cMenuInterface* GetMenuInterface() const { return menuInterface; }
  void SetMenuInterface(cMenuInterface* menu) { menuInterface = menu; }

  // The token kind list: one ceToken per "data\scripts\tokens\*.zsc", made anew.
  void LoadTokenKinds();
  void DeleteTokenKinds();
  int32_t GetTokenKindCount() const { return tokenKinds.GetCount(); }
  // Null outside the list.
  ceToken* GetTokenKind(int32_t index) const;

  int32_t GetState() const { return state.load(); }
  int32_t GetRequestedState() const { return requestedState.load(); }

 private:
  void StepState();

  // The job thread writes requestedState and reads the rest while it waits for the hand-over.
  std::atomic<int32_t> state{kStateInitial};
  std::atomic<int32_t> requestedState{kStateInitial};
  std::atomic<bool> fading{false};
  std::atomic<bool> insideUpdate{false};

  cGameWorld* world = nullptr;
  cLevel* level = nullptr;
  cProfile* profile = nullptr;
  cMenuInterface* menuInterface = nullptr;
  cSearchableArray tokenKinds;  // of ceToken*, owned, sorted by name
};
