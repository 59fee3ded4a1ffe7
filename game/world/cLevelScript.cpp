// The level's script queue: the command table, the queue's synchronous pass and frame steps, the
// waits, the story skip and the hint rotation.
#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "game/entities/ceCamera.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/ciImagePanel.h"

namespace {

// Registered texts by command id; id 37 has none.
constexpr const char* kCommands[cLevel::kCommandCount] = {
    "Script null",
    "OrderSetup 0 -1 -1 -1 60 100 10 10",
    "wait 1",
    "waituntilmoney 1",
    "waituntilinteraction",
    "waitforwin",
    "waituntilmatch",
    "waituntilswitch",
    "waitforlevel 1",
    "addhint null null",
    "removehint null",
    "sethintfreq 20",
    "menumode 1",
    "setlight 0 ff000000 80808080 ffffffff 1 60 0 30 0",
    "start",
    "startmusic",
    "movie 1",
    "waitforload",
    "fade 00000000 1.0",
    "cam jump wp0 1 1 1",
    "camt jump wp0 1 1 1",
    "actor flyto actor0 wp0 0 10",
    "starttimer",
    "talk 0 GUI_NONE",
    "guitext 0 GUI_NONE 64 0 0 ffffffff ffffffff 5 0 0",
    "changemusic none 1",
    "endskip",
    "rain",
    "storyend",
    "storyload 0 gui/main/maingui_transparent",
    "storyunload 0",
    "storyunloadall",
    "storyfade 0 ffffffff 0",
    "storyresize 0 704 704 0 1",
    "storymove 0 0 0 0 1",
    "storyuvanim 0 0 0",
    "storypflow 0 glitter 15 0 0 ffffffff 0",
    nullptr,
    "storyglow 0 0 0 0 64 1 ffffffff 1 default",
    "showbriefing 0 PART_01 FFFFC080 C0FFFFFF 3 7",
    "showprogress",
    "tokenchance 0 100",
    "initparams 100",
    "generateboard",
    "boardinit 0",
    "addcrystal 0 0 1",
    "addtoken 0 0 0",
    "chain 0 0",
    "playanim item00",
    "playloopanim item00",
    "endanim item00",
    "explosion none 0 100",
    "glow none 0 5 ffffffff",
    "beam none none 0 5 ffffffff",
    "blast none none 0 5 ffffffff",
    "lighteffect none 0 5 ffffffff null",
    "smoke none 0 5",
    "shake 1 1",
    "mist none 0 100 20ffffff",
    "extralight none 0 5 ffffffff 80ffffff 5 50",
    "fire none 0 2 20ff4000",
    "ultrabeam none 0 0 ffffffff",
    "fadeitem item00 0 ffffffff 0",
    "sfx none 1 0 1",
    "setpowerups -1 -1 -1",
};

// Each value is the index of its text in kCommands, which RegisterCommands hands out as the id. A
// row inserted there shifts every later id, and these numbers have to move with it. Only the
// commands handled by ExecuteScriptCommand are listed.
enum ScriptCommand : int32_t {
  kScript = 0,
  kOrderSetup = 1,
  kWait = 2,
  kWaitUntilMoney = 3,
  kWaitUntilInteraction = 4,
  kWaitForWin = 5,
  kWaitUntilMatch = 6,
  kWaitUntilSwitch = 7,
  kWaitForLevel = 8,
  kAddHint = 9,
  kRemoveHint = 10,
  kSetHintFreq = 11,
  kMenuMode = 12,
  kWaitForLoad = 17,
  kStartTimer = 22,
  kEndSkip = 26,
};

constexpr int32_t kStoryImageCount = 8;
constexpr int32_t kStoryGlowCount = 10;

// A comma separates words just as a space does.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// All after the command word as it stands, one pair of enclosing quotes removed: a queued line
// keeps quotes of its own.
cString RawArgument(const cString& line) {
  const char* text = line.CStr();
  int32_t start = 0;
  const int32_t length = line.GetLength();
  while (start < length && IsBlank(text[start])) ++start;
  while (start < length && !IsBlank(text[start])) ++start;
  while (start < length && IsBlank(text[start])) ++start;
  int32_t end = length;
  while (end > start && IsBlank(text[end - 1])) --end;
  // Only the outermost pair goes: Script "addhint "x"" yields addhint "x". The length test keeps a
  // lone quote from counting as both ends, and an absent argument gives an empty string.
  const bool quote = end - start >= 2 && (text[start] == '"' || text[start] == '\'') &&
                     (text[end - 1] == '"' || text[end - 1] == '\'');
  if (quote) {
    ++start;
    --end;
  }
  return line.Mid(start, end - start);
}

cGameWorld* CurrentWorld() {
  cGame* game = cGame::GetGame();
  return game ? game->GetWorld() : nullptr;
}

cGameInterface* CurrentInterface() {
  cGameWorld* world = CurrentWorld();
  return world ? world->GetInterface() : nullptr;
}

}  // namespace

void cLevel::RegisterCommands() {
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter) return;
  for (int32_t id = 0; id < kCommandCount; ++id) {
    // The entry without a text is skipped but keeps its number, so the ids after it stay equal to
    // their index.
    if (kCommands[id]) interpreter->AddCommand(this, id, kCommands[id]);
  }
}

// Story and effect commands get the first chance and report whether they took the command; the
// rest falls through to the script commands.
void cLevel::ExecuteCommand(cCommand* command) {
  if (ExecuteStoryCommand(command) || ExecuteEffectCommand(command)) return;
  ExecuteScriptCommand(command);
}

void cLevel::ExecuteScriptCommand(cCommand* command) {
  const cArgument* a0 = command->GetArgument(0);
  switch (command->GetId()) {
    // The raw text is queued, not the parsed arguments, so the inner line is split into words only
    // when its turn comes.
    case kScript: AppendLine(commandQueue, RawArgument(command->GetText())); break;
    case kWait:
      // During a completed skip the wait is dropped, yet setupRun is cleared either way, so a
      // timed wait always ends the synchronous pass. Unlike the other waits it does not go through
      // StartWait, which would end the skip.
      if (skipProgress < 1.0f) {
        waitState = kWaitTime;
        waitValue = a0->GetFloat();
      }
      setupRun = false;
      break;
    case kWaitUntilMoney: StartWait(kWaitMoney, a0->GetFloat()); break;
    case kWaitUntilInteraction: StartWait(kWaitInteraction, 0.0f); break;
    case kWaitForWin: StartWait(kWaitWin, 0.0f); break;
    case kWaitUntilMatch: StartWait(kWaitMatch, 0.0f); break;
    case kWaitUntilSwitch: StartWait(kWaitSwitch, 0.0f); break;
    case kWaitForLevel: StartWait(kWaitLevel, a0->GetFloat()); break;
    case kWaitForLoad: setupRun = false; break;
    case kAddHint: {
      const cString& hintName = a0->Text();
      // "null" is the default from the registered text and means no hint. A name already listed is
      // ignored, so each hint occurs once.
      if (hintName == "null" || hintName.IsEmpty() || hints.Find(hintName)) break;
      auto* entry = new cSearchable;
      if (!entry) break;
      entry->name = hintName;
      hints.Add(entry);
      // A new hint should not sit out a long interval: with 18 seconds left, the next draw comes
      // in 5.
      if (hintTimer > 5.0f) hintTimer = 5.0f;
      break;
    }
    case kRemoveHint: {
      cSearchable* entry = hints.Find(a0->Text());
      if (entry) {
        // Take the entry out of the list before freeing it, or the list would keep a dangling
        // pointer.
        hints.Remove(entry);
        delete entry;
      }
      break;
    }
    case kSetHintFreq: hintInterval = a0->GetFloat(); break;
    case kMenuMode: menuMode = a0->GetFloat() != 0.0f; break;
    case kStartTimer:
      EndFade();
      SetProperty("IsTimerStarted", 1.0f, 0);
      ClearTutorialHint("GUI_CLICKTOBUY");
      ClearTutorialHint("GUI_CLICKTOUPGRADE");
      break;
    case kEndSkip: EndFade(); break;
    default: break;  // OrderSetup and unknown ids
  }
}

// For waits that depend on the player or the level's state. Such a wait ends a running story skip,
// since the player has to see the board again.
void cLevel::StartWait(int32_t state, float value) {
  EndFade();
  waitState = state;
  waitValue = value;
  setupRun = false;
}

// Needs a non-empty queue. The line leaves the queue before it runs because it may append lines
// itself, and it is freed only afterwards because Execute still reads it.
void cLevel::RunQueuedLine() {
  cString* line = commandQueue[0];
  commandQueue.RemoveFirst();
  Execute(*line);
  cString::Delete(line);
}

// Runs queued lines at once, without waiting for frames, until a command clears setupRun or starts
// a wait. The lines left over are taken up by UpdateScript.
void cLevel::RunSynchronousPass() {
  setupRun = true;
  waitState = kWaitRunning;
  int32_t ran = 0;
  while (commandQueue.GetCount() > 0 && setupRun && waitState == kWaitRunning && RunLineWithinLimit(ran)) {
  }
  setupRun = false;
}

void cLevel::UpdateScript(float dt) {
  cGameInterface* gui = CurrentInterface();
  if (!gui) return;
  const int32_t mode = gui->GetMode();
  // The script stands still in other modes, such as while another screen is open, unless menuMode
  // is set. At the level's end it goes on only while it is busy.
  const bool open = mode == cGameInterface::kModePlaying || (mode == cGameInterface::kModeLevelEnd && IsScriptBusy()) ||
                    menuMode;
  if (!open) return;
  StepHints(dt);
  if (timerStarted) {
    // A challenge counts the time played upwards; the other types count down and stop at 0.
    levelTimer += GetStringProperty("Type") == "challenge" ? dt : -dt;
    if (levelTimer < 0.0f) levelTimer = 0.0f;
  }
  // The range test relies on the order of the wait states, with kWaitTime first and kWaitLevel
  // last. A wait that ends here lets the next line run in the following frame, not in this one.
  if (waitState >= kWaitTime && waitState <= kWaitLevel) {
    StepWait(dt);
  } else if (waitState == kWaitRunning) {
    int32_t ran = 0;
    while (waitState == kWaitRunning && commandQueue.GetCount() > 0 && RunLineWithinLimit(ran)) {
    }
  }
}

bool cLevel::RunLineWithinLimit(int32_t& ran) {
  // A line that queues itself again (a script file that runs its own level script) would hold
  // the frame for ever: past the limit the rest waits for the next frames.
  if (ran == kQueueLinesPerFrame) {
    // Logged once, however many frames reach the limit.
    if (!queueRunawayLogged) Log("The script queue ran 4096 lines at once: the rest runs in later frames.", 2);
    queueRunawayLogged = true;
    return false;
  }
  RunQueuedLine();
  ++ran;
  return true;
}

void cLevel::StepWait(float dt) {
  cGameInterface* gui = CurrentInterface();
  const bool levelEnd = gui && gui->GetMode() == cGameInterface::kModeLevelEnd;
  if (waitState == kWaitTime) {
    // A wait of 0 or less (a save writes two decimals) ends here too.
    if (waitValue != 0.0f) waitValue -= dt;
    // A completed skip cuts a timed wait short, and so does the level's end outside a cinematic.
    if (skipProgress >= 1.0f || (levelEnd && !gui->IsCinematic())) waitValue = 0.0f;
    if (waitValue <= 0.0f) {
      waitValue = 0.0f;
      waitState = kWaitRunning;
    }
    return;
  }
  // Repeated each frame of the wait, so a skip begun while waiting is ended too; with no skip
  // running the call does nothing.
  EndFade();
  bool ends = false;
  switch (waitState) {
    case kWaitMoney:
      // Nothing registers the amount: a wait for it would never end.
      if (!HasProperty("LevelMoney")) {
        if (!moneyMissingLogged) Log("Property 'LevelMoney' not found: the wait for money ends.", 1);
        moneyMissingLogged = true;
        ends = true;
      } else {
        ends = GetProperty("LevelMoney", 0) >= waitValue;
      }
      break;
    case kWaitInteraction:
    case kWaitSwitch:
    // Here only the level's end releases these three, so that a script cannot hang on input that
    // will no longer come.
    case kWaitMatch: ends = levelEnd; break;
    case kWaitWin: ends = gui && gui->IsLevelWon(); break;
    case kWaitLevel: ends = GetProperty("Challenge_Level", 0) >= waitValue; break;
    default: break;
  }
  if (ends) waitState = kWaitRunning;
}

void cLevel::StepHints(float dt) {
  hintTimer -= dt;
  if (hintTimer > 0.0f) return;
  const int32_t count = hints.GetCount();
  // The timer stays at or below 0 while the list is empty, so a hint added later is shown at the
  // next step.
  if (count == 0) {
    hintText = cString();
    return;
  }
  const int32_t index = count == 1 ? 0 : static_cast<int32_t>(random.NextInt(static_cast<uint32_t>(count)));
  const cString text = cInterpreter::GetText(hints.Get(index)->name);
  // Drawing the text already on screen counts as a miss and is tried again after a second. With a
  // single hint this repeats every second and the text simply stays.
  if (text == hintText) {
    hintTimer = 1.0f;
  } else {
    hintText = text;
    hintTimer = hintInterval;
  }
}

void cLevel::SkipStory() {
  ++skipStoryCount;
  // Further calls during a running skip are only counted, so the fades do not start over.
  if (skipProgress != 0.0f) return;
  cGameWorld* world = CurrentWorld();
  cGameInterface* gui = world ? world->GetInterface() : nullptr;
  if (!started) {
    if (gui && gui->GetFadeOverlay()) gui->GetFadeOverlay()->FadeTo(0xFF000000u, 1.0f);
    // A small value above 0 marks the skip as running; the waits are dropped only once it reaches
    // 1.
    skipProgress += 0.01f;
  }
  if (!gui) return;
  for (int32_t i = 0; i < kStoryImageCount; ++i) {
    ciImagePanel* image = gui->GetStoryImage(i);
    if (!image) continue;
    if (i > 0) {
      image->FadeTo(0, 0.5f);
    } else if (!IsFinalLevelWon()) {
      image->FadeTo(0, 1.0f);
    }
  }
  for (int32_t i = 0; i < kStoryGlowCount; ++i) gui->FadeOutStoryGlow(i);
}

// Does nothing unless a skip is running, so callers need not check. The fade is executed directly
// instead of being queued, since it must not wait behind the lines still in the queue.
void cLevel::EndFade() {
  if (skipProgress == 0.0f) return;
  cGameWorld* world = CurrentWorld();
  auto* camera = world ? dynamic_cast<ceCamera*>(world->GetCamera()) : nullptr;
  if (camera) camera->FinishMoves();
  skipProgress = 0.0f;
  Execute("fade 00000000 1.0");
}

// The list owns its copy, which RunQueuedLine or ClearLines frees later. A copy the list could not
// take is freed here.
void cLevel::AppendLine(cArray<cString*>& lines, const cString& line) {
  auto* copy = new cString(line);
  if (copy && lines.Add(copy) < 0) cString::Delete(copy);
}

void cLevel::ClearLines(cArray<cString*>& lines) {
  for (int32_t i = lines.GetCount() - 1; i >= 0; --i) cString::Delete(lines[i]);
  lines.Free();
}

void cLevel::ClearHints() {
  // Counting down keeps the remaining indices valid while entries are removed.
  for (int32_t i = hints.GetCount() - 1; i >= 0; --i) {
    cSearchable* entry = hints.Get(i);
    hints.Remove(entry);
    delete entry;
  }
}
