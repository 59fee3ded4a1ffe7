// The level in progress as a script: run by Load from a save it sets the light and the hints at
// once and queues the replays, the board's rebuild, the pending wait and the rest of the queue.
#include <cstdio>
#include <string>

#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"

namespace {

// No leading zeros are written: 0x00ffffff becomes "ffffff" and a zero colour "0". Eight digits
// and the terminator fit the buffer easily.
std::string Hex(ARGB colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", colour);
  return text;
}

std::string Float(float value) { return cString::FromFloat(value, 1, 2).CStr(); }
std::string Int(int32_t value) { return cString::FromInt(value, 1).CStr(); }

// The nine values in the order setlight reads them.
std::string LightValues(const cLightSetting& s) {
  // The blend time is not among these values; each caller writes it in front.
  return Hex(s.fogColour) + " " + Hex(s.ambientColour) + " " + Hex(s.lightColour) + " " + Float(s.lightIntensity) +
         " " + Float(s.angles[0]) + " " + Float(s.angles[1]) + " " + Float(s.angles[2]) + " " + Float(s.fogStart) + " " +
         Float(s.fogEnd);
}

void Line(std::string& out, const std::string& line) {
  out += line;
  out += "\r\n";
}

// A queued line; the format has no escape, so the line goes in as it stands.
void Queued(std::string& out, const std::string& line) { Line(out, "Script \"" + line + "\""); }

}  // namespace

// The order of the lines is the order of the restore. Lines written with Line act while the save
// is being run, those written with Queued wait in commandQueue and run one after another later.
cString cLevel::SaveScript(const cString& indent, bool recurse) {
  std::string out;
  const int32_t n = boardTokenCount;
  Line(out, "setlight 0 " + LightValues(GetPresentLight()));
  // A light change under way continues for its remaining time only: a blend of 3 seconds with 1.2
  // elapsed is saved as 1.8, starting from the present light set above.
  if (lightBlendTime != 0.0f) Queued(out, "setlight " + Float(lightBlendTime - lightBlendElapsed) + " " + LightValues(lightTo));
  for (const cString* name : endedAnimations) Queued(out, std::string("endanim ") + name->CStr());
  for (const cString* name : loopingAnimations) Queued(out, std::string("playloopanim ") + name->CStr());
  for (const cString* line : effectLines) Queued(out, line->CStr());
  // waitforload ends the synchronous pass, so the replays above run at once and the board's
  // rebuild below goes on in later frames, behind the black fade.
  for (const char* line : {"waitforload", "storyfade 0 ffffffff 0", "fade ff000000 0"}) Queued(out, line);
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const ceField* field = GetCell(r, c);
      if (field && field->GetLayerCount() > 0) {
        Queued(out, "addcrystal " + Int(r) + " " + Int(c) + " " + Int(field->GetLayerCount()));
      }
    }
  }
  for (const char* line : {"storyend", "storyfade 0 00ffffff 1", "boardinit 2", "wait 2", "fade 00000000 3"}) {
    Queued(out, line);
  }
  Queued(out, std::string("talk ") + talkTextId.CStr());
  cGame* game = cGame::GetGame();
  cGameWorld* world = game ? game->GetWorld() : nullptr;
  cGameInterface* gui = world ? world->GetInterface() : nullptr;
  if (gui) {
    Queued(out, "setpowerups " + Int(gui->GetPowerUpSlot(0)) + " " + Int(gui->GetPowerUpSlot(1)) + " " +
                    Int(gui->GetPowerUpSlot(2)));
  }
  // The chances have to stand before generateboard runs.
  for (int32_t k = 0; k < kTokenKinds; ++k) Queued(out, "tokenchance " + Int(k) + " " + Float(tokenChance[k]));
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      // Kinds come from tokenGrid, where -1 marks a cell without one.
      const int32_t kind = tokenGrid.At(r, c);
      if (kind != -1) Queued(out, "addtoken " + Int(r) + " " + Int(c) + " " + Int(kind));
    }
  }
  Queued(out, "generateboard");
  Queued(out, "wait 1.5");
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const ceField* field = GetCell(r, c);
      // Whether a token is chained is known only to the token itself, so this pass reads the
      // fields. The chain lines follow generateboard and its wait because they need tokens in
      // place.
      const ceToken* token = field ? field->GetToken() : nullptr;
      if (token && token->IsChained()) Queued(out, "chain " + Int(r) + " " + Int(c));
    }
  }
  Queued(out, "wait 1.0");
  Queued(out, "start");
  switch (waitState) {
    // StepWait counts waitValue down, so this is the time still left, not the full wait.
    case kWaitTime: Queued(out, "wait " + Float(waitValue)); break;
    case kWaitMoney: Queued(out, "waituntilmoney " + Float(waitValue)); break;
    case kWaitLevel: Queued(out, "waitforlevel " + Float(waitValue)); break;
    case kWaitInteraction: Queued(out, "waituntilinteraction"); break;
    case kWaitMatch: Queued(out, "waituntilmatch"); break;
    case kWaitWin: Queued(out, "waitforwin"); break;
    default: break;  // idle, running, and the right-button swap, which a loaded level does without
  }
  // The unfinished queue comes after the pending wait, which therefore holds it back just as it
  // did when saving.
  for (const cString* line : commandQueue) Queued(out, line->CStr());
  // Hints are not queued, so they are known again before the first queued line runs.
  for (int32_t i = 0; i < hints.GetCount(); ++i) Line(out, std::string("addhint \"") + hints.Get(i)->name.CStr() + "\"");
  Line(out, "sethintfreq " + Float(hintInterval));
  out += cModule::SaveScript(indent, recurse).CStr();
  return cString(out.c_str());
}
