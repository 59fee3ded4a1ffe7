// Test helpers for the duellists: the board's environment with the fixture figure (two bones, the
// four effect nodes, five named parts), its standing and action animations, the class scripts
// "quillaven" and "rival" (and copies of the rival under other class names), the particle systems
// of the rig, a camera body, and the class sounds where a test asks for them.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/entities/ceActor.h"
#include "game/entities/ceCamera.h"
#include "scene/cBone.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace entitytest {

inline std::string ReadEntityFixture(const std::string& file) {
  std::ifstream in(std::string(QV_FIXTURES) + "/entities/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const char* const kActorSuffixes[] = {"_roar", "_die", "_hurt", "_hurthard", "_attack", "_push2", "_push"};

class ActorEnv : public BoardEnv {
 public:
  explicit ActorEnv(int32_t configuredWidth = 0) : BoardEnv(configuredWidth) {
    // Each test converts the text forms afresh: the conversion deletes them.
    for (const char* file : {"duellist.z3dt", "duellist_stand.zant", "duellist_act.zant"}) {
      folder.Write(std::string("Models/actors/") + file, ReadEntityFixture(file));
    }
    for (const char* actorClass : {"quillaven", "rival"}) {
      folder.Write(std::string("Scripts/actors/") + actorClass + ".zsc", ReadEntityFixture(std::string(actorClass) + ".zsc"));
    }
    for (const char* name : {"ps_glitter", "ps_steam", "ps_mist"}) {
      auto* flow = new cpsFlow;
      flow->Resize(2000);
      systems.push_back(flow);
      world->AddParticleSystem(name, flow);
    }
    // Seen from, never stepped: the eye stays where it is put.
    camera = new ceCamera;
    camera->SetPositionXYZ(0.0f, -100.0f, -20.0f);
    camera->Transform(cMatrix4(), false);
    world->SetCamera(camera);
    log.Clear();
  }
  ~ActorEnv() {
    world->SetCamera(nullptr);
    delete camera;
  }

  // The rival's script under another class name.
  void WriteClassLikeRival(const std::string& actorClass) {
    folder.Write("Scripts/actors/" + actorClass + ".zsc", ReadEntityFixture("rival.zsc"));
  }
  void WriteClassSounds(const std::string& actorClass) {
    for (const char* suffix : kActorSuffixes) WriteSound("sfx/actor_" + actorClass + suffix);
  }

  // Spawned into the world and given its class at once.
  ceActor* SpawnActor(const std::string& actorName, const std::string& actorClass) {
    auto* actor = static_cast<ceActor*>(world->SpawnEntity(actorName.c_str(), "ACTOR"));
    if (actor) ceActor::SetActorClass(actor, actorClass.c_str(), false);
    return actor;
  }

  ceCamera* camera = nullptr;
};

// The first skin of the actor's figure.
inline cSkin* FigureSkin(ceActor* actor) {
  return actor->GetAnimatedObject() ? actor->GetAnimatedObject()->GetFirstSkin() : nullptr;
}
// The material on a named part of the figure, or "".
inline std::string PartMaterial(ceActor* actor, const char* part) {
  cSkin* skin = FigureSkin(actor);
  const int32_t index = skin ? skin->FindSubMesh(part) : -1;
  cMaterial* material = index >= 0 ? skin->GetMaterial(index) : nullptr;
  return material ? material->GetName().CStr() : "";
}
// The spine's track of an animation slot (the fixture animates the spine alone).
inline cAnimationTrack* SpineTrack(ceActor* actor, int32_t slot) {
  cAnimatedObject* object = actor->GetAnimatedObject();
  cBone* spine = object ? object->FindNode("spine") : nullptr;
  return spine ? spine->FindTrack(slot) : nullptr;
}

}  // namespace entitytest
