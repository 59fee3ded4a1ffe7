// The level's light, weather, board and effect commands, and the light blend into the world.
#include <cmath>

#include "core/cCommand.h"
#include "core/cSoundManager.h"
#include "game/entities/ceAnimated.h"
#include "game/entities/ceCamera.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceField.h"
#include "game/entities/ceLight.h"
#include "game/shell/cGame.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "render/cRenderer.h"
#include "scene/cAnimatedObject.h"

namespace {

// These values are compared with the command's id, so they must match the numbers under which the
// commands are registered.
enum EffectCommand : int32_t {
  kSetLight = 13,
  kRain = 27,
  kTokenChance = 41,
  kInitParams = 42,
  kGenerateBoard = 43,
  kBoardInit = 44,
  kAddCrystal = 45,
  kAddToken = 46,
  kChain = 47,
  kPlayAnim = 48,
  kPlayLoopAnim = 49,
  kEndAnim = 50,
  kExplosion = 51,
  kGlow = 52,
  kBeam = 53,
  kBlast = 54,
  kLightEffect = 55,
  kSmoke = 56,
  kShake = 57,
  kMist = 58,
  kExtraLight = 59,
  kFire = 60,
  kUltraBeam = 61,
  kFadeItem = 62,
  kSfx = 63,
};

// Without a tenth argument the fog reaches as far as the default setting's.
constexpr float kDefaultFogEnd = 1000.0f;
// Used for rain in a level whose light is no brighter than the storm's: only the fog colour moves
// towards this.
constexpr ARGB kStormFog = 0xFF101010u;
constexpr float kDegrees = 0.017453292f;
constexpr int32_t kMaxCrystalLayers = 3;
// Small screens play no looping scenery.
constexpr int32_t kSmallScreenWidth = 960;

cGameWorld* CurrentWorld() {
  cGame* game = cGame::GetGame();
  return game ? game->GetWorld() : nullptr;
}

cBody* FindWorldBody(const cString& bodyName) {
  cGameWorld* world = CurrentWorld();
  return world ? world->FindBody(bodyName) : nullptr;
}

// A dynamic_cast of null gives null, so the result of a failed body search can be passed straight
// in.
cAnimatedObject* AnimatedModelOf(cBody* body) {
  auto* prop = dynamic_cast<ceStatic*>(body);
  return prop ? prop->GetAnimatedObject() : nullptr;
}

float Arg(cCommand* command, int32_t index) { return command->GetArgument(index)->GetFloat(); }
int32_t IntArg(cCommand* command, int32_t index) { return TruncToInt(Arg(command, index)); }
// Read as an integer because a float keeps only 24 significant bits, and a packed 32-bit colour
// would lose its low ones.
ARGB ColourArg(cCommand* command, int32_t index) { return static_cast<ARGB>(command->GetArgument(index)->GetInt()); }
const cString& TextArg(cCommand* command, int32_t index) { return command->GetArgument(index)->Text(); }

// t = 0 gives from and t = 1 gives to; t is not clamped.
float Mix(float from, float to, float t) { return from * (1.0f - t) + to * t; }

// The line as it was given, without the line end.
cString GivenLine(cCommand* command) {
  // Line ends are cut from the back and blanks from the front, but blanks before the line end
  // stay. Text made only of these characters gives an empty result.
  const cString& text = command->GetText();
  int32_t end = text.GetLength();
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  int32_t start = 0;
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  return text.Mid(start, end - start);
}

}  // namespace

// LerpColor is given the end colour first, while Mix takes the start first. BlendLight follows the
// same two orders, so swapping one alone would make colours and numbers run in opposite
// directions.
cLightSetting cLightSetting::Blend(const cLightSetting& from, const cLightSetting& to, float t) {
  cLightSetting s;
  s.lightColour = LerpColor(to.lightColour, from.lightColour, t);
  s.fogColour = LerpColor(to.fogColour, from.fogColour, t);
  s.ambientColour = LerpColor(to.ambientColour, from.ambientColour, t);
  s.lightIntensity = Mix(from.lightIntensity, to.lightIntensity, t);
  s.fogStart = Mix(from.fogStart, to.fogStart, t);
  s.fogEnd = Mix(from.fogEnd, to.fogEnd, t);
  for (int32_t i = 0; i < 3; ++i) s.angles[i] = Mix(from.angles[i], to.angles[i], t);
  return s;
}

// A blend time of 0 means no blend is running, and the early return also avoids dividing by it.
// Otherwise, 1.5 elapsed of 6 gives t = 0.25, so an intensity going from 2 to 4 stands at 2.5. The
// elapsed time must not pass the blend time, or the values overshoot.
cLightSetting cLevel::GetPresentLight() const {
  if (lightBlendTime == 0.0f) return lightFrom;
  return cLightSetting::Blend(lightFrom, lightTo, lightBlendElapsed / lightBlendTime);
}

// Returns true for an id handled here even when its target is missing or its arguments are out of
// range. False means only that the id is not one of these.
bool cLevel::ExecuteEffectCommand(cCommand* command) {
  switch (command->GetId()) {
    case kSetLight: SetLight(command); return true;
    // Moving the timer off zero is what starts the rain, since BlendLight takes any nonzero value
    // as raining.
    case kRain: rainTimer += 0.1f; return true;
    case kTokenChance: {
      const int32_t kind = IntArg(command, 0);
      if (kind >= 0 && kind < kTokenKinds) tokenChance[kind] = Arg(command, 1);
      return true;
    }
    case kInitParams:
      fillPercent = Arg(command, 0);
      // The grid takes its size before it is reset.
      tokenGrid.size = boardTokenCount;
      ResetTokenGrid();
      return true;
    case kGenerateBoard: {
      // The first cell stands for the whole board: if it is missing, the fields are taken as not
      // yet built and no tokens are generated.
      if (!GetCell(0, 0)) {
        Log("generateboard: the board has no fields yet.", 1);
        return true;
      }
      cGameWorld* world = CurrentWorld();
      if (!menuMode && world) world->SetBoardCameraMode(cGameWorld::kBoardCameraStart);
      GenerateBoardTokens();
      return true;
    }
    case kBoardInit:
      EndFade();
      BoardInit(IntArg(command, 0));
      return true;
    case kAddCrystal: {
      ceField* field = BoardCommandCell(command, "addcrystal");
      if (!field) return true;
      int32_t layers = IntArg(command, 2);
      layers = layers < 0 ? 0 : layers > kMaxCrystalLayers ? kMaxCrystalLayers : layers;
      field->SetLayerCount(layers);
      return true;
    }
    // Writes to the token grid without looking up a field, so unlike addcrystal it doesn't need
    // the fields to exist. Cells outside the board are ignored without a log line.
    case kAddToken: {
      const int32_t r = IntArg(command, 0);
      const int32_t c = IntArg(command, 1);
      if (r >= 0 && r < boardTokenCount && c >= 0 && c < boardTokenCount) SetGridKind(r, c, IntArg(command, 2));
      return true;
    }
    case kChain:
      // The cell is fetched only as a check; ChainToken gets the coordinates themselves.
      if (BoardCommandCell(command, "chain")) ChainToken(IntArg(command, 0), IntArg(command, 1));
      return true;
    case kPlayAnim:
    case kPlayLoopAnim:
    case kEndAnim:
    case kFadeItem: AnimationCommand(command); return true;
    case kExplosion:
    case kGlow:
    case kBeam:
    case kBlast:
    case kLightEffect:
    case kSmoke:
    case kMist:
    case kFire:
    case kUltraBeam: SpawnEffect(command); return true;
    case kShake: {
      cGameWorld* world = CurrentWorld();
      auto* camera = world ? dynamic_cast<ceCamera*>(world->GetCamera()) : nullptr;
      if (camera) camera->Shake(Arg(command, 0), Arg(command, 1));
      return true;
    }
    case kExtraLight: {
      cBody* body = FindWorldBody(TextArg(command, 0));
      auto* light = body ? dynamic_cast<ceLight*>(body->FindChildBody("ExtraLight")) : nullptr;
      if (light) {
        light->SetPosition(body->GetWorldPosition());
        // The call does not follow the argument order: argument 5 goes in before the colours,
        // which are 3 and 4.
        light->SetFlicker(IntArg(command, 1), Arg(command, 2), Arg(command, 5), ColourArg(command, 3),
                          ColourArg(command, 4), Arg(command, 6));
      }
      // Recorded even when the body or its light was not found.
      AppendLine(effectLines, GivenLine(command));
      return true;
    }
    case kSfx: {
      cSoundManager* sound = cSoundManager::GetInstance();
      // Sounds are left out while skipProgress is anything but zero.
      if (skipProgress == 0.0f && sound) {
        sound->PlaySound(cString("sfx/") + TextArg(command, 0), Arg(command, 1), Arg(command, 2), Arg(command, 3), false);
      }
      return true;
    }
    default: return false;
  }
}

// Starts a blend from the previous target, not from the light shown at this moment, so a blend
// still running is cut short. lightFrom must be copied before lightTo is overwritten. The
// arguments are the time, the fog, ambient and light colours, the intensity, three angles in
// degrees, the fog start and an optional fog end.
void cLevel::SetLight(cCommand* command) {
  lightFrom = lightTo;
  lightBlendTime = Arg(command, 0);
  lightBlendElapsed = 0.0f;
  lightTo.fogColour = ColourArg(command, 1);
  lightTo.ambientColour = ColourArg(command, 2);
  lightTo.lightColour = ColourArg(command, 3);
  lightTo.lightIntensity = Arg(command, 4);
  for (int32_t i = 0; i < 3; ++i) lightTo.angles[i] = Arg(command, 5 + i);
  lightTo.fogStart = Arg(command, 8);
  lightTo.fogEnd = command->GetArgumentCount() > 9 ? Arg(command, 9) : kDefaultFogEnd;
  if (lightBlendTime == 0.0f) {
    // With a blend time of 0, GetPresentLight returns lightFrom, so the new setting has to be
    // copied there to show at all.
    lightFrom = lightTo;
    // Nothing else may blend it in soon: no blend runs and it may not rain.
    if (CurrentWorld()) BlendLight();
  }
}

// Takes the present light, pulls it towards stormLight while it rains, and writes the result to
// the world's fog, its "light" child and the renderer's ambient scale. The stored settings stay
// untouched, so the level's own light returns when the rain ends.
void cLevel::BlendLight() {
  cLightSetting s = GetPresentLight();
  if (rainTimer != 0.0f) {
    // h is the strength of the storm: it climbs from 0 to 1 while the timer goes from 0 to 1,
    // holds until 14 and falls back to 0 at 15. A timer of 0.5 gives 0.5 and one of 14.25 gives
    // 0.75. Past 15 it would turn negative.
    const float h = rainTimer < 1.0f ? rainTimer : rainTimer > 14.0f ? 15.0f - rainTimer : 1.0f;
    // Rain may only darken. A level light of 2.0 against a storm light of 0.8 at h = 0.5 becomes
    // 1.4, but a level already as dark as the storm keeps its intensity and its light and ambient
    // colours.
    if (s.lightIntensity > stormLight.lightIntensity) {
      s.fogColour = LerpColor(stormLight.fogColour, s.fogColour, h);
      s.ambientColour = LerpColor(stormLight.ambientColour, s.ambientColour, h);
      s.lightColour = LerpColor(stormLight.lightColour, s.lightColour, h);
      s.lightIntensity = stormLight.lightIntensity * h + s.lightIntensity * (1.0f - h);
    } else {
      s.fogColour = LerpColor(kStormFog, s.fogColour, h);
    }
    // Angles and fog distances move to the storm's values in both cases.
    for (int32_t i = 0; i < 3; ++i) s.angles[i] = Mix(s.angles[i], stormLight.angles[i], h);
    s.fogStart = Mix(s.fogStart, stormLight.fogStart, h);
    s.fogEnd = Mix(s.fogEnd, stormLight.fogEnd, h);
  }
  cGameWorld* world = CurrentWorld();
  if (world) {
    world->SetFogColor(s.fogColour);
    world->SetFogStart(s.fogStart);
    world->SetFogEnd(s.fogEnd);
    auto* light = dynamic_cast<ceLight*>(world->FindChild("light"));
    if (light) {
      light->GetLightRecord()->colour = s.lightColour;
      light->GetLightRecord()->intensity = s.lightIntensity;
      const float a = s.angles[0] * kDegrees;
      const float b = s.angles[1] * kDegrees;
      const float c = s.angles[2] * kDegrees;
      const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                  cc = std::cos(c);
      // The rows are the rotation about x, then y, then z for row vectors; three zero angles give
      // the identity. Only rows 0 to 2 are written, so the light's position is kept.
      cMatrix4& m = light->GetLocalMatrix();
      m.SetRow(0, cVector3(cc * cb, sc * cb, -sb));
      m.SetRow(1, cVector3(sa * sb * cc - sc * ca, cc * ca + sa * sb * sc, cb * sa));
      m.SetRow(2, cVector3(sc * sa + ca * sb * cc, ca * sb * sc - cc * sa, cb * ca));
    }
  }
  // Done outside the world check, so the ambient scale is set even when there is no world.
  cRenderer* renderer = GetRenderer();
  if (renderer) renderer->SetAmbientScale(s.ambientColour);
}

// Gives each existing field a delay before it rises, in a pattern chosen by mode. Any mode other
// than 1 to 3 uses the diagonal pattern and is stored as 0.
void cLevel::BoardInit(int32_t mode) {
  const int32_t n = boardTokenCount;
  const float half = static_cast<float>(n) / 2.0f;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      ceField* field = GetCell(r, c);
      if (!field) continue;
      // Rows and columns are counted from the far end: on a board of 8, row 0 becomes 7.
      const float fr = static_cast<float>(n - 1 - r);
      const float fc = static_cast<float>(n - 1 - c);
      float delay = 0.0f;
      if (mode == 1) {
        // The delay is longest in the middle and shortest in the corners. On a board of 8, a
        // centre field gets 4 - 0.5 * 0.5 * 0.5 = 3.875 and a corner 4 - 0.5 * 3.5 * 3.5 = -2.125.
        delay = 4.0f - 0.5f * std::fabs(half - fr - 0.5f) * std::fabs(half - fc - 0.5f);
      } else if (mode == 2) {
        delay = 0.5f;
      } else if (mode == 3) {
        delay = random.NextFloatRange(0.5f, 3.5f);
      } else {
        // The wave runs along the diagonal. On a board of 8 the last cell waits the full 3.5,
        // while cell 0, 0 has d = 2.8 and gets 3.5 - 7.84 = -4.34.
        const float d = 0.2f * fc + 0.2f * fr;
        delay = 3.5f - d * d;
      }
      field->riseTimer = delay;
      field->lowered = false;
    }
  }
  boardIntroMode = mode >= 1 && mode <= 3 ? mode : 0;
}

// Returns null without a log line for a cell outside the board, and with one for a cell inside it
// that has no field yet. Callers need only test the result.
ceField* cLevel::BoardCommandCell(cCommand* command, const char* what) {
  const int32_t r = IntArg(command, 0);
  const int32_t c = IntArg(command, 1);
  if (r < 0 || r >= boardTokenCount || c < 0 || c >= boardTokenCount) return nullptr;
  ceField* field = GetCell(r, c);
  if (!field) Log(cString(what) + ": the board has no fields yet.", 1);
  return field;
}

// Commands whose body is missing or has no animated model change nothing and are not recorded.
void cLevel::AnimationCommand(cCommand* command) {
  cBody* body = FindWorldBody(TextArg(command, 0));
  cAnimatedObject* model = AnimatedModelOf(body);
  if (!model) return;
  switch (command->GetId()) {
    case kPlayAnim: model->PlayAnimation(0); break;
    case kPlayLoopAnim: {
      const int32_t width = GetDisplaySettings().configuredWidth;
      // A width of exactly 960 still counts as small, while a width of 0 or less does not.
      // Returning here also keeps the name out of loopingAnimations.
      if (width > 0 && width <= kSmallScreenWidth) return;
      model->PlayAnimation(1);
      AppendLine(loopingAnimations, TextArg(command, 0));
      break;
    }
    case kEndAnim: {
      // Ending needs the body itself to be a ceAnimated; having a model is enough for the other
      // commands.
      auto* animated = dynamic_cast<ceAnimated*>(body);
      if (!animated) return;
      animated->EndAnimation();
      AppendLine(endedAnimations, TextArg(command, 0));
      break;
    }
    case kFadeItem: {
      const float time = Arg(command, 1);
      const ARGB colour = ColourArg(command, 2);
      if (time != 0.0f) {
        model->FadeSkinsToColor(time, colour);
      } else {
        model->SetSkinsColor(colour);
      }
      // A loaded level shows the final colour at once.
      AppendLine(effectLines, cString("fadeitem ") + TextArg(command, 0) + " 0 " + TextArg(command, 2));
      if (Arg(command, 3) != 0.0f) model->SetMaterialByName("SYSTEM/xblendedlighted");
      break;
    }
    default: break;
  }
}

// Finds the bodies first, then creates the collectible, sets it up by kind and places it. A
// missing body therefore leaves no half-made effect in the world.
void cLevel::SpawnEffect(cCommand* command) {
  struct Kind {
    const char* name;
    int32_t classId;
  };
  const int32_t id = command->GetId();
  // The last entry catches every id not tested before it, so a new effect command needs its own
  // test here or it would spawn as an ultrabeam.
  const Kind kind = id == kBlast         ? Kind{"blast", ceCollectible::kProjectile}
                    : id == kExplosion   ? Kind{"explosion", ceCollectible::kExplosion}
                    : id == kGlow        ? Kind{"glow", ceCollectible::kGlow}
                    : id == kBeam        ? Kind{"beam", ceCollectible::kBeam}
                    : id == kLightEffect ? Kind{"lighteffect", ceCollectible::kLightEffect}
                    : id == kSmoke       ? Kind{"smoke", ceCollectible::kSmoke}
                    : id == kMist        ? Kind{"mist", ceCollectible::kMist}
                    : id == kFire        ? Kind{"fire", ceCollectible::kFire}
                                         : Kind{"ultrabeam", ceCollectible::kUltraBeam};
  // Lasting effects come back with a loaded level.
  if (id == kMist || id == kFire) AppendLine(effectLines, GivenLine(command));
  cGameWorld* world = CurrentWorld();
  cBody* body = FindWorldBody(TextArg(command, 0));
  if (!world || !body) return;
  cBody* second = nullptr;
  cBody* place = body;
  // Beam and blast name a second body in argument 1, so their later arguments sit one place
  // further on than those of the other effects.
  if (id == kBeam || id == kBlast) {
    second = world->FindBody(TextArg(command, 1));
    if (!second) return;
  }
  if (id == kLightEffect && TextArg(command, 4) != "null") {
    cAnimatedObject* model = AnimatedModelOf(body);
    cBone* node = model ? model->FindNode(TextArg(command, 4)) : nullptr;
    // With "null", an unknown bone or no model, the effect stays at the body itself.
    if (node) place = node;
  }
  auto* effect = dynamic_cast<ceCollectible*>(world->SpawnEntity(kind.name, "COLLECTIBLE"));
  if (!effect) return;
  effect->SetClassID(kind.classId);
  switch (id) {
    case kExplosion:
    case kSmoke:
      effect->SetSubIndex(IntArg(command, 1));
      effect->SetParam(Arg(command, 2));
      break;
    case kBeam:
      effect->SetSubIndex(IntArg(command, 2));
      effect->SetColor(ColourArg(command, 4));
      effect->SetParam(Arg(command, 3));
      effect->SetTarget(second);
      break;
    case kBlast:
      effect->SetColor(ColourArg(command, 4));
      effect->SetSubIndex(IntArg(command, 2) + 10);
      effect->SetParam(1.0f);
      break;
    case kLightEffect:
      // The effect is given a reference only when a bone was found. The index, colour and
      // parameter are then set as for the plain effects.
      if (place != body) effect->SetReference(place);
      [[fallthrough]];
    default:  // glow, mist, fire, ultrabeam
      effect->SetSubIndex(IntArg(command, 1));
      effect->SetColor(ColourArg(command, 3));
      effect->SetParam(Arg(command, 2));
      break;
  }
  effect->SetPosition(place->GetWorldPosition());
  if (id == kBlast) {
    // second can't be null here, as a blast without it has already returned.
    effect->Launch(second->GetWorldPosition(), body->GetWorldPosition(), nullptr, Arg(command, 3), ceCollectible::kStraight);
  }
}

void cLevel::StopWeatherChannel() {
  // The channel belongs to the sound manager; the level only lets go of the rain.
  if (weatherChannel) weatherChannel->Stop();
  // Cleared so that a second call does nothing.
  weatherChannel = nullptr;
}
