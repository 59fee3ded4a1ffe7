// The duel's board for the challenge and weather tests: the board's duel with the stage texts,
// the stage, rain and thunder sounds, the world's two flash lights and its rain, actor classes
// like the rival under the survival enemies' names (MaxMana 150), and frames of a fixed length in
// which the level's update runs before the world's.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/ceLight.h"
#include "gui/ciImagePanel.h"
#include "scene/cParticleSystem.h"
#include "tests/game/world/BoardTestSupport.h"

namespace challengetest {

inline const char* const kSounds[] = {"sfx/token_upgrade", "sfx/ambient_rain_short", "sfx/ambient_thunder_close",
                                      "sfx/ambient_thunder_far"};

class ChallengeBoard : public boardtest::DuelBoard {
 public:
  explicit ChallengeBoard(const char* type, const std::string& levelText = "Level %d") : DuelBoard(type) {
    std::string table;
    const auto text = [&](const std::string& id, const std::string& shown) { table += id + '\0' + shown + '\0'; };
    text("GUI_LEVEL", levelText);
    for (int k = 0; k < 7; ++k) text("TOKEN_UPGRADED_0" + std::to_string(k), "kind " + std::to_string(k) + " up");
    interpreter->ReadLanguageTable(table.data(), static_cast<int32_t>(table.size()));
    for (const char* s : kSounds) WriteSound(s);
    projectileLight = static_cast<ceLight*>(world->SpawnEntity("ProjectileLight", "LIGHT"));
    explosionLight = static_cast<ceLight*>(world->SpawnEntity("ExplosionLight", "LIGHT"));
    rain.Resize(50);
    world->AddParticleSystem("ps_rainobject0", &rain);
    level->SetProperty("Challenge_Level", 1.0f, 0);
    level->SetStringProperty("Enemy", "rival");
    log.Clear();
  }

  cGameInterface* gui() const { return world->GetInterface(); }

  // The survival enemies' classes, and the way point they enter at.
  void AddEnemyClasses() {
    for (const char* actorClass : {"witch", "deathwizard"}) WriteClassLikeRival(actorClass);
    game->LoadActorClasses();
    WayPoint("wp_enemy", cVector3(30.0f, 0.0f, 0.0f));
  }
  cBody* WayPoint(const char* name, const cVector3& at) {
    cBody* wp = world->SpawnEntity(name, "WAYPOINT");
    wp->SetPosition(at);
    return wp;
  }

  // Frames of dt seconds: the level's update, then the world's.
  void Tick(int count, float dt = 0.1f) {
    for (int i = 0; i < count; ++i) {
      level->Update(dt);
      world->Update(dt, dt);
    }
  }

  // Frames of 0.1 s up to the one whose level update shows the text, which is returned before the
  // world's update moves it; null when none of them does. Texts shown before the last frame fail.
  ceTextHolder* UpdateUntilShown(const std::string& shown, int frames) {
    for (int i = 1; i <= frames; ++i) {
      level->Update(0.1f);
      if (ceTextHolder* holder = Holder(shown)) {
        EXPECT_GE(i, frames - 1) << "shown after " << i << " frames";
        return holder;
      }
      EXPECT_EQ(Holders().size(), 0u);
      world->Update(0.1f, 0.1f);
    }
    return nullptr;
  }

  // The text holders still showing, with what they show.
  std::vector<ceTextHolder*> Holders() const {
    std::vector<ceTextHolder*> out;
    for (int32_t i = 0; i < world->GetChildCount(); ++i) {
      auto* holder = dynamic_cast<ceTextHolder*>(world->GetChildAt(i));
      if (holder && holder->GetText() && !holder->IsRemoved()) out.push_back(holder);
    }
    return out;
  }
  ceTextHolder* Holder(const std::string& shown) const {
    for (ceTextHolder* holder : Holders()) {
      if (shown == holder->GetText()->GetText().CStr()) return holder;
    }
    return nullptr;
  }
  float Trophy(int index) const { return profile->GetProperty(("TrophyValue" + std::to_string(index)).c_str(), 0); }

  ceLight* projectileLight = nullptr;
  ceLight* explosionLight = nullptr;
  cpsGrains rain;
};

}  // namespace challengetest
