// The game application: the one application object of the program, named "Game" (class id
// "GAME", so the application's commands are "GAME" commands) with the product's title. It owns
// the world, the menu, the load screen, the editor module and the current profile; it keeps the
// catalogues of levels, actor classes, token kinds, profiles and high-score tables; it registers
// the game's commands; it records the player's progress and saves worlds;
// and it runs a small state machine of screen states (0 initial, 1 in the world, 3 load screen,
// 4 quitting) with black fades between them, while the job thread rebuilds worlds.
//
//   cGame* game = cGame::GetGame();
//   game->RequestState(cGame::kStateLoadScreen);   // Update fades to black, then switches
//   game->SetProfile("profile1");                  // loads it and writes the configuration
//   int32_t rank = game->AddHighScore("level_1_01", "Ann", 120000.0f);   // 0 to 9, 10 if not
//
// The configuration file ("config.zsc" in the per-user folder) holds the screen settings, the
// high-score tables, the volumes and the last profile as lines of commands; the engine runs it at
// start-up, and the game writes it whole whenever the player changes.
//
// A token kind (0 to 6 on the board) is an index into the list of token classes: one token per
// script in "data\scripts\tokens", named after its kind and kept in byte order of the names.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/cSearchableArray.h"
#include "base/cString.h"
#include "core/app/cZarvo.h"

class cEditor;
class cGameWorld;
class cLevel;
class cLoadScreen;
class cMenuInterface;
class cProfile;
class ceActor;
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

  // Screen states; there is no state 2, and requests for anything but 1, 3 and 4 do nothing.
  static constexpr int32_t kStateInitial = 0;
  static constexpr int32_t kStateWorld = 1;
  static constexpr int32_t kStateLoadScreen = 3;
  static constexpr int32_t kStateQuit = 4;

  // Fader rates in levels per second: a 0.7 s fade between the world and the load screen, almost
  // none while the world is edited, a 1 s fade out to quit, the start-up fade in over 2 s.
  static constexpr float kFadeRate = 1.4285714f;
  static constexpr float kEditingFadeRate = 100.0f;
  static constexpr float kQuitFadeRate = 1.0f;
  static constexpr float kStartFadeRate = 0.5f;
  static constexpr int32_t kHighScoreCount = 10;
  // The rank AddHighScore answers for a score it did not enter.
  static constexpr int32_t kNotEntered = 10;
  static constexpr int32_t kMaxProfiles = 8;

  // One level's high-score table, named after the level: ten entries, rank 1 first, the scores
  // in descending order.
  class cHighScores : public cSearchable {
   public:
    QV_POOLED("cGame")
    cString names[kHighScoreCount];
    float scores[kHighScoreCount] = {};
  };

  cGame();
  ~cGame() override;

  void ExecuteCommand(cCommand* command) override;
  // The load screen, the start-up fade, the world, the menu, the editor, the token kinds, the
  // profile list, half a second's pause and the start-up script.
  void OnInit() override;
  // The current profile, the catalogues, the menu, the editor, the world and the load screen.
  void OnShutdown() override;
  // The state machine, then what the state runs; the frame rate about once a second.
  void Update(float dt) override;
  // The menu saves what must be kept, then the fade out to quit.
  void RequestQuit() override;
  void RegisterCommands() override;
  // The configuration file from the current settings, then the written volumes and cursor setting
  // into the current profile, which is saved.
  void WriteConfig() override;
  void DoJob(cJob* job) override;

  // The one way to ask for a screen state. After a quit request every request ends the program
  // at the end of the frame.
  void RequestState(int32_t wanted);
  // Queues the load of "Worlds/" + name + ".zsc" on the job thread (handOff), or runs it there:
  // the world is cleared, given its presets, filled by the script (when the file exists) and set
  // up while the main thread shows the load screen. A quit during the load ends it, asking for
  // no state.
  void LoadWorld(const cString& name, bool handOff, bool save);
  // The level (made on the first call) loads its script, then its world loads: queued for the job
  // thread, or at once on it; then, unless it is a menu level, the progress is recorded.
  void LoadLevel(const cString& name);
  // The level the current profile saved under "_level" + suffix ("" the story, "_timed",
  // "_survival") and its world. A save that is gone clears the profile's flag and loads the level
  // afresh instead: the story's current level, or the catalogue's first level of the challenge's
  // type. Nothing without a profile.
  void ContinueLevel(const cString& suffix);
  // Into the current profile: the story's current level, the in-progress flag of the level's kind
  // and, once play has started, the level's save in the profile's progress file. Nothing without
  // a profile or a level.
  void SaveLevelProgress();
  // A level exists, the load screen is not shown and the level's "Type" is "menu".
  bool IsMenuLevel() const;
  // "mainmenu_01" and "mainmenu_01_demo": no progress is ever recorded for them.
  static bool IsMenuLevelName(const cString& name);
  // The progress file's kind suffix ("_level", "_level_timed", "_level_survival") and the profile
  // flag of a level of that "Type".
  static const char* ProgressSuffix(const cString& type);
  static const char* ProgressFlag(const cString& type);
  // Writes the world as the world script "Worlds/" + name + ".zsc" that LoadWorld runs, keeping
  // the file it replaces as "Worlds/#" + name + UTC stamp + ".zsc"; under the world's lock.
  void SaveWorld(const cString& name);
  // The world file's text as SaveWorld writes it; empty without a world.
  cString GetWorldSaveText() const;

  // Makes the profile of that file name current (a missing file is made with the defaults), sets
  // the volumes and the cursor from it and writes the configuration.
  void SetProfile(const cString& name);
  // Enters a score into the level's table (made when missing; a score of 0 asks only for the
  // table, which then starts with the default scores; one below 0 or beyond the float range does
  // nothing). Answers the rank 0 to 9, or kNotEntered.
  int32_t AddHighScore(const cString& levelName, const cString& playerName, float score);
  // AddHighScore for the current level and the current profile's player; kNotEntered without
  // either.
  int32_t SubmitHighScore(float score);
  cHighScores* FindHighScores(const cString& levelName) const;
  int32_t GetHighScoreTableCount() const { return highScores.GetCount(); }
  cHighScores* GetHighScoreTable(int32_t index) const;
  // The configuration file's text as WriteConfig writes it.
  cString GetConfigText() const;

  // The application object when it is the game, else null.
  static cGame* GetGame();
  // The application's world, level and profile; null without a game or without them.
  static cGameWorld* CurrentWorld() {
    cGame* game = GetGame();
    return game ? game->world : nullptr;
  }
  static cLevel* CurrentLevel() {
    cGame* game = GetGame();
    return game ? game->level : nullptr;
  }
  static cProfile* CurrentProfile() {
    cGame* game = GetGame();
    return game ? game->profile : nullptr;
  }
  // Each may be null.
  cGameWorld* GetWorld() const { return world; }
  cLevel* GetLevel() const { return level; }
  cProfile* GetProfile() const { return profile; }
  cMenuInterface* GetMenu() const { return menu; }
  cLoadScreen* GetLoadScreen() const { return loadScreen; }
  cEditor* GetEditor() const { return editor; }
  // Hand the game an object it does not own (its owner deletes it); one the game made is deleted
  // first, and the editor is given the new world. OnShutdown lets go of all of them. Without a
  // menu the menu counts as closed.
  void SetWorld(cGameWorld* gameWorld);
  // A level handed in replaces the one LoadLevel made (which is deleted) and stays its owner's.
  void SetLevel(cLevel* gameLevel);
  void SetProfile(cProfile* gameProfile);
  void SetMenu(cMenuInterface* gameMenu);

  // The player list: one profile per "profile?.zsc" of the per-user folder found at start-up.
  int32_t GetProfileCount() const { return profiles.GetCount(); }
  cProfile* GetProfileAt(int32_t index) const;
  // A new player joins the list, which owns it.
  void AddListedProfile(cProfile* listed);
  // The listed profile of that file name leaves the list and is deleted; false when none is.
  bool RemoveListedProfile(const cString& name);

  // What the menu asked of the levels: LoadLevel, ContinueLevel and SaveLevelProgress calls, and
  // the last level name (or continue suffix) asked for.
  int32_t GetLevelLoadCount() const { return levelLoads; }
  int32_t GetLevelContinueCount() const { return levelContinues; }
  int32_t GetProgressSaveCount() const { return progressSaves; }
  const cString& GetLastLevelAsked() const { return lastLevelAsked; }

  // The level catalogue: one level per "data\scripts\levels\*.zsc", loaded from its script and
  // named after it, in byte order of the names; the menu finds levels here.
  void LoadLevelCatalogue();
  int32_t GetLevelCount() const { return levels.GetCount(); }
  cLevel* GetLevelAt(int32_t index) const;
  // Null when no level of exactly that name is catalogued.
  cLevel* FindLevel(const cString& name) const;
  bool HasLevel(const cString& name) const { return FindLevel(name) != nullptr; }
  // The actor classes: one actor per "data\scripts\actors\*.zsc", its class applied at once.
  void LoadActorClasses();
  int32_t GetActorClassCount() const { return actorClasses.GetCount(); }
  // Null when no actor carries exactly that class.
  ceActor* FindActorClass(const cString& className) const;

  // The token kind list: one ceToken per "data\scripts\tokens\*.zsc", made anew.
  void LoadTokenKinds();
  void DeleteTokenKinds();
  int32_t GetTokenKindCount() const { return tokenKinds.GetCount(); }
  // Null outside the list.
  ceToken* GetTokenKind(int32_t index) const;

  int32_t GetState() const { return state.load(); }
  int32_t GetRequestedState() const { return requestedState.load(); }
  bool IsFading() const { return fading.load(); }
  bool IsInsideUpdate() const { return insideUpdate.load(); }
  // Frames per second, sampled about once a second; 0 until then.
  float GetFPS() const { return fps; }

 protected:
  // Run at the start of every Update.
  void StepState();
  // The world load's steps between the hand-over and the purge. False when a quit stopped it.
  bool BuildWorld(const cString& name, bool scriptExists);
  // The rate of the fades between the world and the load screen.
  float GetFadeRate() const;
  // One profile object per profile file, and a row of the menu's player list for each.
  void LoadProfileList();
  // The current profile goes (when the game made it).
  void DropProfile();
  // Dead writers' temporary files in the data's world folder go.
  void SweepWorldFolder();

  // The job thread writes requestedState and fading and reads the rest while it waits for the
  // hand-over.
  std::atomic<int32_t> state{kStateInitial};
  std::atomic<int32_t> requestedState{kStateInitial};
  std::atomic<bool> fading{false};
  std::atomic<bool> insideUpdate{false};
  float fpsTime = 0.0f;
  float fpsFrames = 0.0f;
  float fps = 0.0f;

  cGameWorld* world = nullptr;
  cMenuInterface* menu = nullptr;
  cLoadScreen* loadScreen = nullptr;
  cEditor* editor = nullptr;
  cLevel* level = nullptr;
  cProfile* profile = nullptr;
  bool ownsMenu = false;
  bool ownsWorld = false;
  bool ownsLevel = false;
  bool ownsProfile = false;
  int32_t levelLoads = 0;
  int32_t levelContinues = 0;
  int32_t progressSaves = 0;
  cString lastLevelAsked;
  cSearchableArray highScores;  // of cHighScores*, owned, sorted by level name
  cSearchableArray profiles;    // of cProfile*, owned, sorted by file name
  cSearchableArray tokenKinds;  // of ceToken*, owned, sorted by name
  cSearchableArray levels;      // of cLevel*, owned, sorted by name
  cSearchableArray actorClasses;  // of ceActor*, owned, sorted by class name
};
