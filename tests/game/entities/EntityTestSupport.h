// Test helpers for the entities: a working folder with token kind scripts and short sounds, the
// file system and interpreter, a renderer on the recording device (built-in materials, a
// 1920-unit-wide interface), a silent sound device, and the game with its world, level and
// profile. The world has its prototypes and the particle systems the entities emit into; time
// moves only as the tests step it, in the world's 0.01 s steps.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cSoundManager.h"
#include "game/entities/ceArrow.h"
#include "game/entities/ceField.h"
#include "game/entities/ceToken.h"
#include "game/shell/cGame.h"
#include "game/shell/cGameInterface.h"
#include "game/shell/cProfile.h"
#include "game/world/cGameWorld.h"
#include "game/world/cLevel.h"
#include "platform/clock.h"
#include "render/cLayer.h"
#include "render/cMaterial.h"
#include "render/cRenderer.h"
#include "render/cTexture.h"
#include "scene/cAnimatedObject.h"
#include "scene/cParticleSystem.h"
#include "scene/cSkin.h"
#include "scene/cSprite.h"
#include "tests/core/ScriptTestSupport.h"
#include "tests/render/RecordingRenderer.h"
#include "tools/common/OggEncode.h"

namespace entitytest {

// The seven kinds: name and colour.
struct Kind {
  const char* name;
  const char* color;
};
inline constexpr Kind kKinds[] = {{"a_fire", "ff5020"}, {"b_ice", "60b0ff"}, {"c_leaf", "60e040"},
                                  {"d_sun", "ffd030"},  {"e_moon", "b090ff"}, {"f_star", "ff60c0"},
                                  {"g_void", "8040a0"}};

inline const char* const kSounds[] = {"sfx/token_appear",     "sfx/token_unchain",    "sfx/token_chainpush",
                                      "sfx/token_chain",      "sfx/powerup_lightning", "sfx/field_crystal",
                                      "sfx/field_chainwarning", "sfx/field_up",       "sfx/event_hiddencollected",
                                      "sfx/gui_hiddencollected"};

// The particle systems the world gives its entities by name.
inline const char* const kParticleSystems[] = {"ps_gravityspark", "ps_fire",  "ps_chain",  "ps_crystal",
                                               "ps_smoke",        "ps_blursmoke", "ps_beam", "ps_debris",
                                               "ps_mist",         "ps_blizzard"};

struct Played {
  std::string sound;
  float volume;
  float pitch;
  float pan;
};

// The model colour: the one a fade moves and a rebuild draws.
inline ARGB ColourOf(cSprite* sprite) { return static_cast<cModel*>(sprite)->GetColor(); }
inline std::string TextureOf(cModel* model) {
  cTexture* texture = model ? model->GetTexture(0, 0) : nullptr;
  return texture ? texture->GetName().CStr() : "";
}
inline cVector3 OffsetOf(cModel* model) { return model->GetLocalMatrix().GetTranslation(); }

class BoardEnv : public recordingtest::EngineServices {
 public:
  explicit BoardEnv(int32_t configuredWidth = 0) {
    platform::FixTickCount(4242);
    cDisplaySettings settings;
    settings.configuredWidth = configuredWidth;
    SetDisplaySettings(settings);
    for (const Kind& kind : kKinds) {
      folder.Write(std::string("Scripts/tokens/") + kind.name + ".zsc",
                   std::string("sp \"Image\" \"token_") + kind.name + "\"\r\nsp \"Material\" \"SYSTEM/yblended\"\r\n"
                   "sp \"Color\" \"" + kind.color + "\"\r\nsp \"ShadowSize\" 1.2\r\n");
    }
    for (const char* sound : kSounds) WriteSound(sound);
    for (const char* model : {"props/field", "props/field_03", "props/break_brick_00"}) WriteModel(model);

    // The splash images are not there: their fatal boxes stay quiet.
    StartServices();
    sound->SetSFXVolume(1.0f);

    game = std::make_unique<cGame>();
    game->LoadTokenKinds();
    world = new cGameWorld;
    world->CreatePrototypes();
    // A staged scene: the world steps its bodies as a set-up world does.
    world->SetSetUp(true);
    for (const char* name : kParticleSystems) {
      auto* flow = new cpsFlow;
      flow->Resize(2000);
      systems.push_back(flow);
      world->AddParticleSystem(name, flow);
    }
    level = std::make_unique<cLevel>();
    profile = std::make_unique<cProfile>();
    game->SetWorld(world);
    game->SetLevel(level.get());
    game->SetProfile(profile.get());
    log.Clear();
  }
  ~BoardEnv() {
    game->SetWorld(nullptr);
    game->SetLevel(nullptr);
    game->SetProfile(nullptr);
    delete world;
    for (cParticleSystem* system : systems) delete system;
    level.reset();
    profile.reset();
    game.reset();
  }

  // Frames of 0.01 s, as the world steps.
  void Step(float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / cGameWorld::kPhysicsStep));
    for (int i = 0; i < frames; ++i) world->Update(cGameWorld::kPhysicsStep, cGameWorld::kPhysicsStep);
  }

  // A one-triangle model in the text form the model loader converts.
  void WriteModel(const std::string& modelName) {
    folder.Write("Models/" + modelName + ".z3dt",
                 "*MESH slab\r\n*PARENT Scene_Root\r\n*NEUTRALPOS 0.0000 0.0000 0.0000\r\n"
                 "*NEUTRALROT 0.0000 0.0000 0.0000\r\n*VERTICES 3\r\n0.0000 0.0000 0.0000\r\n"
                 "1.0000 0.0000 0.0000\r\n0.0000 0.0000 1.0000\r\n*NORMALS\r\n0.0000 1.0000 0.0000\r\n"
                 "0.0000 1.0000 0.0000\r\n0.0000 1.0000 0.0000\r\n*UVS\r\n0.0000 0.0000\r\n"
                 "1.0000 0.0000\r\n0.0000 1.0000\r\n*INDICES 1\r\n0 2 1\r\n*CLUSTER stone\r\n"
                 "*TEXTURE Textures/props/field_stone.ztx\r\n0\r\n");
  }

  // Steps frame by frame until done() holds; the frames it took, or -1 after maxFrames.
  template <class Done>
  int StepUntil(Done done, int maxFrames) {
    for (int i = 1; i <= maxFrames; ++i) {
      world->Update(cGameWorld::kPhysicsStep, cGameWorld::kPhysicsStep);
      if (done()) return i;
    }
    return -1;
  }

  // n x n fields 10 units apart, rows along x and columns along y, entered into the level.
  void MakeBoard(int32_t n) {
    level->SetProperty("BoardTokenCount", static_cast<float>(n), 0);
    for (int32_t r = 0; r < n; ++r) {
      for (int32_t c = 0; c < n; ++c) {
        auto* f = static_cast<ceField*>(world->SpawnEntity(("f" + std::to_string(r) + std::to_string(c)).c_str(), "FIELD"));
        f->SetPositionXYZ(10.0f * r, 10.0f * c, 0.0f);
        level->SetCell(r, c, f);
      }
    }
  }
  ceToken* Spawn(const std::string& tokenName, int32_t kind) {
    auto* t = static_cast<ceToken*>(world->SpawnEntity(tokenName.c_str(), "TOKEN"));
    t->SetTokenClassByIndex(kind);
    return t;
  }
  // A token of that kind that has appeared and settled on the cell.
  ceToken* Settle(int32_t row, int32_t column, int32_t kind) {
    ceField* f = level->GetCell(row, column);
    ceToken* t = Spawn("t" + std::to_string(row) + std::to_string(column), kind);
    t->SetPosition(f->GetPosition());
    f->SetToken(t);
    t->SetField(f);
    t->Appear(0.0f);
    return t;
  }
  // The grid's kinds of one line as text, "." for -1.
  std::string Row(int32_t row) const {
    std::string out;
    for (int32_t c = 0; c < level->GetBoardTokenCount(); ++c) {
      const int32_t k = level->GetGridKind(row, c);
      out += k < 0 ? '.' : static_cast<char>('0' + k);
    }
    return out;
  }

  // Sounds now playing on the effect channels.
  std::vector<Played> Playing() const {
    std::vector<Played> out;
    for (int32_t i = 1; i < cSoundManager::kChannelCount; ++i) {
      cSoundChannel* channel = sound->GetChannel(i);
      if (channel && channel->IsPlaying() && channel->GetSound()) {
        out.push_back({channel->GetSound()->name.CStr(), channel->GetVolume(), channel->GetPitch(), channel->GetPan()});
      }
    }
    return out;
  }
  void StopSounds() {
    for (int32_t i = 1; i < cSoundManager::kChannelCount; ++i) sound->GetChannel(i)->Stop();
  }
  int Live(const char* system) const {
    cParticleSystem* s = world->FindParticleSystem(system);
    if (!s) return -1;
    int n = 0;
    for (int32_t i = 0; i < s->GetCapacity(); ++i) n += s->GetParticle(i).alive;
    return n;
  }

  std::unique_ptr<cGame> game;
  cGameWorld* world = nullptr;
  std::unique_ptr<cLevel> level;
  std::unique_ptr<cProfile> profile;
  std::vector<cParticleSystem*> systems;

  // A tenth of a second of a quiet tone, as "Audio/" + name + ".ogg".
  void WriteSound(const std::string& name) {
    std::string bytes;
    oggencode::EncodeVorbis(
        1, 44100, 0.1f, 1, 2205, [](size_t i, int) { return static_cast<float>(0.3 * std::sin(0.06 * double(i))); },
        [&](const unsigned char* data, size_t count) { bytes.append(reinterpret_cast<const char*>(data), count); });
    folder.Write("Audio/" + name + ".ogg", bytes);
  }
};

}  // namespace entitytest
