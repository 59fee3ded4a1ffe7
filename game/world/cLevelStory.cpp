// The level's story, camera and interface commands: the cinematic bars, fades, the camera, the
// actors, talk lines and floating texts, music, the story images and the power-up slots.
#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceTextHolder.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cMenuInterface.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "gui/ciImagePanel.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "scene/cSprite.h"

namespace {

// The ids ExecuteStoryCommand answers to. It looks up the world and interface afresh for each
// command, does the short ones in place and hands camera, actor, text and image work to four
// helpers, which read their arguments by position. While skipProgress is not zero, talk lines,
// fades, floating texts, glows and briefings are dropped, but the commands that move the camera,
// place actors or swap images still run, so the scene ends up set as the script wants.
enum StoryCommand : int32_t {
  kStart = 14,
  kStartMusic = 15,
  kMovie = 16,
  kFade = 18,
  kCam = 19,
  kCamT = 20,
  kActor = 21,
  kTalk = 23,
  kGuiText = 24,
  kChangeMusic = 25,
  kStoryEnd = 28,
  kStoryLoad = 29,
  kStoryUnload = 30,
  kStoryUnloadAll = 31,
  kStoryFade = 32,
  kStoryResize = 33,
  kStoryMove = 34,
  kStoryUvAnim = 35,
  kStoryPFlow = 36,
  kStoryGlow = 38,
  kShowBriefing = 39,
  kShowProgress = 40,
  kSetPowerUps = 64,
};

constexpr const char* kTransparentImage = "gui/main/maingui_transparent";
constexpr ARGB kGreyArrow = 0x80C0C0C0u;
// The story images' frame: 2133 x 1200 units centred in the interface.
constexpr float kStoryLeft = 595.3125f;
constexpr float kStoryTop = 214.453125f;

// Null when there is no game or world; callers test the result, because commands can do without
// either.
cGameWorld* CurrentWorld() {
  cGame* game = cGame::GetGame();
  return game ? game->GetWorld() : nullptr;
}

cGameInterface* CurrentInterface() {
  cGameWorld* world = CurrentWorld();
  return world ? world->GetInterface() : nullptr;
}

cMenuInterface* CurrentMenu() {
  cGame* game = cGame::GetGame();
  return game ? game->GetMenu() : nullptr;
}

// With the 1600 fallback the centring terms further down cancel out: 1600 / 2 - 800 is 0.
float VirtualWidth() {
  cRenderer* renderer = GetRenderer();
  return renderer ? static_cast<float>(renderer->GetVirtualWidth()) : 1600.0f;
}

cBody* FindWorldBody(const cString& bodyName) {
  cGameWorld* world = CurrentWorld();
  return world ? world->FindBody(bodyName) : nullptr;
}

// The result of GetArgument is used directly, so each index a command reads has to exist.
float Arg(cCommand* command, int32_t index) { return command->GetArgument(index)->GetFloat(); }
// Whole numbers pass through a float and lose their fraction: 2.9 becomes 2.
int32_t IntArg(cCommand* command, int32_t index) { return TruncToInt(Arg(command, index)); }
// Colours are read as integers, not through Arg: a float holds 24 significant bits, so 0x80C0C0C1
// would come back as 0x80C0C100.
ARGB ColourArg(cCommand* command, int32_t index) { return static_cast<ARGB>(command->GetArgument(index)->GetInt()); }
const cString& TextArg(cCommand* command, int32_t index) { return command->GetArgument(index)->Text(); }

}  // namespace

// True means the id belongs here, even if the command did nothing for want of a world, interface
// or named body. False is kept for ids without a case.
bool cLevel::ExecuteStoryCommand(cCommand* command) {
  cGameWorld* world = CurrentWorld();
  cGameInterface* gui = CurrentInterface();
  switch (command->GetId()) {
    case kStart:
      EndFade();
      // kMovie hands setupRun on to SetCinematicMode, so clearing it here changes what a later
      // kMovie passes.
      setupRun = false;
      started = true;
      if (gui) gui->SetCinematicMode(false, false);
      if (!menuMode) {
        if (world) world->SetBoardCameraMode(cGameWorld::kBoardCameraStart);
        StartMusic();
      }
      return true;
    case kStartMusic:
      if (!menuMode) StartMusic();
      return true;
    case kMovie:
      // A nonzero argument enters the cut scene and clears started. Zero takes the cut scene away
      // but does not set started again; among these commands kStart does that.
      if (Arg(command, 0) != 0.0f) {
        // The story takes the screen again, with or without bars to show it.
        if (gui) gui->SetCinematicMode(true, setupRun);
        started = false;
      } else if (gui) {
        EndFade();
        gui->SetCinematicMode(false, setupRun);
      }
      return true;
    case kFade:
      if (skipProgress == 0.0f && gui && gui->GetFadeOverlay()) {
        gui->GetFadeOverlay()->FadeTo(ColourArg(command, 0), Arg(command, 1));
      }
      return true;
    case kCam: MoveCamera(command, false); return true;
    case kCamT: MoveCamera(command, true); return true;
    case kActor: ActorCommand(command); return true;
    case kTalk:
      // Returning before the assignment below keeps the previous talkTextId during a skip.
      if (skipProgress != 0.0f) return true;
      // This test must come before talkTextId is overwritten. Leaving the arrow task fades all the
      // arrows, two per board line, to grey, since StepTaskBlink stops touching them once the id
      // changes and could leave them in mid-blink.
      if (talkTextId == "TASK_ARROWS") {
        for (int32_t i = 0; i < 2 * boardTokenCount; ++i) {
          ceArrow* arrow = GetArrow(i);
          if (arrow && arrow->GetSprite()) arrow->GetSprite()->FadeToColor(kGreyArrow, 0.5f);
        }
      }
      // The id is more than text to show: StepTaskBlink compares it with the task names to choose
      // what blinks.
      talkTextId = TextArg(command, 0);
      if (gui) gui->ShowTalk(talkTextId);
      return true;
    case kGuiText:
      if (skipProgress == 0.0f) GuiText(command);
      return true;
    case kChangeMusic: {
      // Stored before the sound checks, so a later StartMusic picks the new track even if nothing
      // can play now.
      SetStringProperty("Music", TextArg(command, 0));
      cSoundManager* sound = cSoundManager::GetInstance();
      if (sound && !sound->HasNoDevice() && sound->GetMusicChannel()) {
        sound->GetMusicChannel()->PlayMusic(cString("music/") + TextArg(command, 0), 1.0f, 1, Arg(command, 1), 0);
      }
      return true;
    }
    case kStoryEnd:
      if (CurrentMenu()) CurrentMenu()->ShowBackdrop(false);
      return true;
    case kStoryLoad:
    case kStoryUnload:
    case kStoryResize:
    case kStoryMove:
    case kStoryUvAnim: StoryCommand(command); return true;
    case kStoryUnloadAll:
      if (!gui) return true;
      // Starts at 1, so image 0 keeps its picture.
      for (int32_t i = 1; i < cGameInterface::kStoryImageCount; ++i) {
        ciImagePanel* image = gui->GetStoryImage(i);
        if (!image) continue;
        image->SetImage(kTransparentImage);
        if (cResourceManager::Instance()) cResourceManager::Instance()->PurgeUnused();
      }
      return true;
    case kStoryFade: {
      // During a skip the image stays null and the fade is dropped.
      ciImagePanel* image = gui && skipProgress == 0.0f ? gui->GetStoryImage(IntArg(command, 0)) : nullptr;
      if (image) image->FadeTo(ColourArg(command, 1), Arg(command, 2));
      return true;
    }
    case kStoryPFlow:
      if (gui) {
        gui->SetStoryParticleFlow(IntArg(command, 0), TextArg(command, 1), Arg(command, 2), Arg(command, 3),
                                  Arg(command, 4), ColourArg(command, 5), IntArg(command, 6));
      }
      return true;
    case kStoryGlow:
      if (skipProgress == 0.0f && gui) {
        gui->SetStoryGlow(IntArg(command, 0), IntArg(command, 1), Arg(command, 2), Arg(command, 3), Arg(command, 4),
                          Arg(command, 5), ColourArg(command, 6), Arg(command, 7), TextArg(command, 8));
      }
      return true;
    case kShowBriefing:
      if (skipProgress == 0.0f && CurrentMenu()) {
        CurrentMenu()->ShowPopup(IntArg(command, 0), TextArg(command, 1), ColourArg(command, 2),
                                 ColourArg(command, 3), Arg(command, 4), Arg(command, 5));
      }
      return true;
    case kShowProgress:
      if (world && gui) gui->ShowProgressBar(true);
      return true;
    case kSetPowerUps: {
      if (!world || !gui) return true;
      cGame* game = cGame::GetGame();
      const int32_t kinds = game ? game->GetTokenKindCount() : 0;
      for (int32_t slot = 0; slot < cGameInterface::kPowerUpSlotCount; ++slot) {
        const int32_t kind = IntArg(command, slot);
        // Kinds outside the game's range turn into -1. With 5 kinds, 4 is kept and 5 becomes -1;
        // without a game the count is 0 and every slot gets -1.
        gui->SetPowerUpSlot(slot, kind >= 0 && kind < kinds ? kind : -1);
      }
      return true;
    }
    default: return false;
  }
}

void cLevel::StartMusic() {
  cSoundManager* sound = cSoundManager::GetInstance();
  if (sound) sound->PlayMusic(cString("music/") + GetStringProperty("Music"), 1.0f, 1, 2.0f, 0);
}

// Moves the camera's target when target is true, otherwise the camera itself. The named body's
// position is read once, so the camera does not follow the body if it moves later. A missing body
// or camera, or an unknown first argument, leaves everything as it was.
void cLevel::MoveCamera(cCommand* command, bool target) {
  cGameWorld* world = CurrentWorld();
  auto* camera = world ? dynamic_cast<ceCamera*>(world->GetCamera()) : nullptr;
  cBody* place = FindWorldBody(TextArg(command, 1));
  if (!camera || !place) return;
  const cVector3 p = place->GetWorldPosition();
  const cString& how = TextArg(command, 0);
  if (how == "jump") {
    // Argument 2 depends on the mode: a yes/no flag for "jump", a time for "pan".
    const bool also = Arg(command, 2) != 0.0f;
    if (target) {
      camera->SetTarget(p, also);
    } else {
      // Without the flag just the wanted position changes. With it the camera is also put there
      // and its motion stopped, so that no earlier move carries on from the new place.
      camera->SetWantedPosition(p, false);
      if (also) {
        camera->SetPosition(p);
        camera->StopMotion();
      }
    }
  } else if (how == "pan") {
    // Once the skip has blacked the screen out, pans take a second.
    const float time = skipProgress >= 1.0f ? 1.0f : Arg(command, 2);
    if (target) {
      camera->MoveTargetTo(p, time);
    } else {
      camera->MovePositionTo(p, time);
    }
  }
}

// Argument 0 picks the action and argument 1 names the actor. Argument 2 is another body, or for
// "anim" the action's name, yet it is looked up as a body in every case, so it must be present
// even for "destroy".
void cLevel::ActorCommand(cCommand* command) {
  cGameWorld* world = CurrentWorld();
  if (!world) return;
  const cString& how = TextArg(command, 0);
  cBody* named = world->FindBody(TextArg(command, 1));
  // A body of another type under the same name counts as no actor.
  ceActor* actor = named && named->GetType() == "ACTOR" ? dynamic_cast<ceActor*>(named) : nullptr;
  cBody* other = world->FindBody(TextArg(command, 2));
  if (how == "pos") {
    if (actor && other) actor->SetPosition(other->GetWorldPosition());
  } else if (how == "dir") {
    // An unknown body is passed on as null here, whereas "pos" ignores the command.
    if (actor) actor->SetFaceTarget(other);
  } else if (how == "create") {
    // Works on the newly spawned entity, not on the actor looked up above. Without a place to
    // copy, it stays where it was spawned.
    auto* created = dynamic_cast<ceActor*>(world->SpawnEntity(TextArg(command, 1), "ACTOR"));
    if (!created) return;
    ceActor::SetActorClass(created, TextArg(command, 3), false);
    if (other) created->SetPosition(other->GetWorldPosition());
  } else if (how == "destroy") {
    if (actor) actor->MarkRemoved();
  } else if (how == "anim") {
    if (!actor) return;
    const cString& action = TextArg(command, 2);
    if (action == "pu_wide") {
      actor->SetAction(ceActor::kPowerUpWide);
    } else if (action == "pu_front") {
      actor->SetAction(ceActor::kPowerUpFront);
    } else if (action == "pu_over") {
      actor->SetAction(ceActor::kPowerUpOver);
    } else if (action == "win") {
      actor->SetAction(ceActor::kWin);
    }
  }
}

void cLevel::GuiText(cCommand* command) {
  cGameWorld* world = CurrentWorld();
  if (!world) return;
  const int32_t kind = IntArg(command, 0);
  // Checked before anything is spawned; it also means the default case below stands for kind 4
  // alone.
  if (kind < 0 || kind > 4) return;
  const cString text = cInterpreter::GetText(TextArg(command, 1));
  const float size = Arg(command, 2);
  const float dx = Arg(command, 3);
  const float dy = Arg(command, 4);
  const ARGB colour = ColourArg(command, 5);
  const ARGB colour2 = ColourArg(command, 6);
  const float hold = Arg(command, 7);
  // Zero selects the menu font. Kinds 3 and 4 pass false instead and ignore this argument.
  const bool menuFont = IntArg(command, 8) == 0;
  const float vw = VirtualWidth();
  // Script positions assume a 1600 wide screen and are shifted to stay centred on others: dx 800
  // gives x 800 at width 1600 and 960 at width 1920. A dy of 0 lies at 600.
  const cVector3 base(vw / 2.0f + dx - 800.0f, dy + 600.0f, 0.0f);
  // Each call spawns its own text holder, with one second of fade on either side of the hold time.
  auto show = [&](const cString& shown, int32_t effect, const cVector3& at, float drift, bool font) {
    auto* holder = dynamic_cast<ceTextHolder*>(world->SpawnEntity("Text", "TEXTHOLDER"));
    if (!holder) return;
    holder->SetText(false, effect, 1.0f, hold, 1.0f, at, shown, size, colour, colour2);
    if (font) holder->SetFont("menufont_01");
    if (drift != 0.0f) holder->SetVelocity(cVector3(drift, 0.0f, 0.0f));
  };
  switch (kind) {
    case 0: show(text, ceTextHolder::kFromLeft, base, 8.0f, menuFont); break;
    case 1: show(text, ceTextHolder::kFromRight, base, -8.0f, menuFont); break;
    case 2: {
      // Two lines drifting toward each other; a text without a line break is all second line.
      const char* raw = text.CStr();
      int32_t split = -1;
      for (int32_t i = 0; raw[i]; ++i) {
        if (raw[i] == '\n') {
          split = i;
          break;
        }
      }
      // The first line break alone splits the text: "AB\nCD" has split 2 and gives "AB" and "CD".
      // Further breaks stay in the second line.
      const cString first = split < 0 ? cString() : text.Left(split);
      const cString second = split < 0 ? text : text.MidToEnd(split + 1);
      // Half the way a line drifts during its life of hold plus two seconds of fades, at speed 8.
      // With hold 3 this is 20: the first line goes from -20 to +20, the second the other way, and
      // they are level halfway through.
      const float apart = (hold + 2.0f) * 4.0f;
      show(first, ceTextHolder::kFromLeft, base + cVector3(-apart, -size / 2.0f, 0.0f), 8.0f, menuFont);
      show(second, ceTextHolder::kFromRight, base + cVector3(apart, size / 2.0f, 0.0f), -8.0f, menuFont);
      break;
    }
    case 3: {
      // A nonzero argument 9 places the text relative to the story images: both coordinates are
      // the frame's corner plus 352, as 566.453125 is kStoryTop + 352, with x also less 800.
      const cVector3 at = Arg(command, 9) != 0.0f
                              ? cVector3((vw - 2133.0f) * 0.5f + kStoryLeft + dx - 800.0f + 352.0f, dy + 566.453125f, 0.0f)
                              : base;
      show(text, ceTextHolder::kAlphaFade, at, 0.0f, false);
      break;
    }
    default: show(text, ceTextHolder::kShrink, base, 0.0f, false); break;
  }
}

// Argument 0 is the image's index for all these commands; an index without an image is ignored.
void cLevel::StoryCommand(cCommand* command) {
  cGameInterface* gui = CurrentInterface();
  ciImagePanel* image = gui ? gui->GetStoryImage(IntArg(command, 0)) : nullptr;
  if (!image) return;
  switch (command->GetId()) {
    case kStoryLoad: image->SetImage(TextArg(command, 1)); break;
    case kStoryUnload:
      // The panel stays and shows a transparent picture, so a later load can fill it again. The
      // purge follows, once the panel has let go of the old picture.
      image->SetImage(kTransparentImage);
      if (cResourceManager::Instance()) cResourceManager::Instance()->PurgeUnused();
      break;
    case kStoryResize: image->SizeTo(IntArg(command, 4), Arg(command, 1), Arg(command, 2), Arg(command, 3)); break;
    case kStoryMove:
      // Positions count from the frame's corner. At width 2133, x 0 lands at 595.3125; at width
      // 2333 it shifts right by 100 to stay centred.
      image->MoveTo(false, Arg(command, 3), 0.0f, (VirtualWidth() - 2133.0f) * 0.5f + kStoryLeft + Arg(command, 1),
                    Arg(command, 2) + kStoryTop, IntArg(command, 4));
      break;
    case kStoryUvAnim: {
      const int32_t mode = IntArg(command, 1);
      image->SetScroll(mode, Arg(command, 2));
      // Mode 0 also clears the scroll reached so far, and the material goes back from the wrapping
      // one to the plain one.
      if (mode == 0) image->ResetScroll();
      if (image->GetSprite()) image->GetSprite()->SetMaterialNameAll(mode != 0 ? "SYSTEM/blendedguiwrap" : "SYSTEM/blendedgui");
      break;
    }
    default: break;
  }
}
