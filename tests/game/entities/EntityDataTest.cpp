// The demo data's tokens and world bodies on their real classes: every token kind script on a
// spawned token (its properties, its pictures at every grade, its material), and every body a
// world script spawns, run with its lines on the class the world clones it from: props with their
// models and animations, lights, way points, grass patches and the hidden treasures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/cInterpreter.h"
#include "game/entities/ceAnimated.h"
#include "game/entities/ceCollectible.h"
#include "game/entities/ceStatic.h"
#include "game/entities/ceToken.h"
#include "scene/cAnimationTrack.h"
#include "render/cRenderer.h"
#include "render/cResourceManager.h"
#include "tests/game/entities/ActorTestSupport.h"
#include "tests/game/shell/HudTestSupport.h"
#include "tests/tools/DataBuild.h"
#include "tests/tools/ScriptProbe.h"

namespace {

namespace fs = std::filesystem;

// The actors' environment with the built data in place of its fixtures: the game's kind list
// holds the seven shipped token kinds, and the texts are loaded.
class DataEnv : public entitytest::ActorEnv {
 public:
  DataEnv() {
    fs::remove_all("Data/Scripts/tokens");
    fs::copy(datatest::BuiltRun() / "Data", "Data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The interface asked for the arrow before the data was there: let go of the empty texture.
    cGameInterfaceProbe(world->GetInterface()).Panel("targetArrow")->SetImage("gui/main/maingui_transparent");
    renderer->GetResourceManager()->PurgeUnused();
    game->LoadTokenKinds();
    interpreter->LoadLanguage();
    log.Clear();
  }
  void ExpectQuiet(const std::string& what) {
    for (const auto& line : log.Lines()) ADD_FAILURE() << what << ": " << line.moduleName << ": " << line.message;
    log.Clear();
  }
};

bool SixHexDigits(const std::string& s) {
  return s.size() == 6 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The sprite's picture is a loaded texture of that name.
void ExpectPicture(cModel* sprite, const std::string& texture) {
  ASSERT_NE(sprite, nullptr) << texture;
  cTexture* t = sprite->GetTexture(0, 0);
  ASSERT_NE(t, nullptr) << texture;
  EXPECT_EQ(std::string(t->GetName().CStr()), texture);
  EXPECT_GT(t->GetWidth(), 0) << texture << " has no file";
}

std::string Text(cModule* m, const char* property) { return m->GetStringProperty(property).CStr(); }

TEST(EntityDataTest, EveryTokenKindDressesARealTokenInPowerUpOrder) {
  DataEnv env;
  const char* images[] = {"token_dragon", "token_griffin", "token_basilisk", "token_sun", "token_moon", "token_star", "token_void"};
  const char* powerUps[] = {"PU_FIREBALL", "PU_BLIZZARD", "PU_LIGHTNING", "PU_SUNBEAM", "PU_FREEZE", "PU_COLOR", "PU_VORTEX"};
  ASSERT_EQ(env.game->GetTokenKindCount(), 7);
  for (int32_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    ceToken* token = env.Spawn("t" + std::to_string(k), k);
    ASSERT_NE(token, nullptr);
    env.ExpectQuiet("kind " + std::to_string(k));
    const std::string image = Text(token, "Image"), powerUp = Text(token, "PowerUp");
    EXPECT_EQ(image, images[k]);
    EXPECT_EQ(powerUp, powerUps[k]);
    EXPECT_TRUE(SixHexDigits(Text(token, "Color"))) << Text(token, "Color");
    EXPECT_NE(token->GetKindColor() & 0x00FFFFFFu, 0u);
    // Without its material the token picture is not drawn.
    cMaterial* material = token->GetTokenSprite()->GetMaterial(0);
    ASSERT_NE(material, nullptr) << Text(token, "Material");
    EXPECT_EQ(std::string(material->GetName().CStr()), Text(token, "Material"));
    // A factor of the token's size.
    EXPECT_GT(token->GetProperty("ShadowSize"), 0.5f);
    EXPECT_LT(token->GetProperty("ShadowSize"), 3.0f);
    EXPECT_GT(token->GetProperty("DefaultChance"), 0.0f);
    // Each grade's picture, the glitter and the sprites every token shows.
    for (int32_t grade = 0; grade <= 3; ++grade) {
      token->SetLevel(grade);
      ExpectPicture(token->GetTokenSprite(), "tokens/" + image + (grade == 0 ? "_01" : grade == 1 ? "_02" : "_03"));
    }
    ExpectPicture(token->GetGlitterSprite(), "tokens/" + image + "_glitter");
    ExpectPicture(token->GetShadowSprite(), "tokens/token_shadow_circle");
    ExpectPicture(token->GetGlowSprite(), "tokens/token_glow");
    ExpectPicture(token->GetArrowSprite(), "tokens/token_arrow");
    ExpectPicture(token->GetChainSprite(), "tokens/chain_token");
    std::string lower = powerUp;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* grade : {"_01", "_02", "_03"})
      EXPECT_TRUE(fs::is_regular_file("Data/Textures/tokens/" + lower + grade + ".ztx")) << grade;
    for (const char* id : {"NameText", "DescText", "DescTextB", "PowerUp"})
      EXPECT_FALSE(cInterpreter::GetText(token->GetStringProperty(id)).IsEmpty()) << id;
    // The potion of the token upgrade screen and the label of the in-game vial.
    EXPECT_TRUE(fs::is_regular_file("Data/Textures/gui/story/" + Text(token, "Vial") + ".ztx")) << Text(token, "Vial");
    EXPECT_TRUE(fs::is_regular_file("Data/Textures/gui/main/" + Text(token, "VialLabel") + ".ztx")) << Text(token, "VialLabel");
    env.ExpectQuiet("pictures of kind " + std::to_string(k));
  }
}

// Every model node keyed for the animation slot.
bool Keyed(cAnimatedObject* object, int32_t slot) {
  for (int32_t i = 0; i < object->GetNodeCount(); ++i) {
    cAnimationTrack* track = object->GetNode(i)->FindTrack(slot);
    if (!track || track->GetKeyCount() == 0) return false;
  }
  return object->GetNodeCount() > 0;
}

// Where the board camera stands and looks before and after "start" (and at the potion, scroll and
// timed levels after it), on screens from 4:3 to 16:10: narrower screens pull it back by f.
struct Framing {
  double eye[3], target[3];
};
std::vector<Framing> BoardFramings(double aspect, bool duel) {
  const double f = (std::max(1.0, 1920.0 / (1200.0 * aspect)) - 1) * 0.5 + 1;
  std::vector<Framing> out{{{0, 110, -75}, {0, 0, -20}}};
  if (duel) {
    out.push_back({{0, 82.5 * f, -87.5 * f}, {0, 3, 0}});
  } else {
    out.push_back({{12, 62.5, -92.5}, {14, 5, 0}});
  }
  return out;
}

// The board of the level: its corner of (u, v) both negative holds the heroine's arrows, the
// opposite corner faces the enemy; board coordinates are the world turned back by 3 pi / 4. Feet
// and head in every framing of the board camera; the heroine also in the framing of the levels
// without a rival.
void ExpectOnItsSideInView(cBody* waypoint, bool player) {
  const cVector3 at = waypoint->GetPosition();
  const double x = at.x, y = at.y, z = at.z;
  const double c = std::cos(3 * scriptprobe::kPiD / 4), s = std::sin(3 * scriptprobe::kPiD / 4);
  const double u = x * c + y * s, v = -x * s + y * c;
  const double side = player ? -1 : 1;
  EXPECT_GT(u * side, 25.0);
  EXPECT_GT(v * side, 25.0);
  for (double aspect : {4.0 / 3.0, 1.6}) {
    for (bool duel : {true, false}) {
      if (!duel && !player) continue;
      for (const Framing& cam : BoardFramings(aspect, duel)) {
        for (double height : {0.0, -22.0}) {
          const double p[3] = {x, y, z + height};
          EXPECT_TRUE(scriptprobe::InView(cam.eye, cam.target, p, aspect))
              << "aspect " << aspect << " height " << height << " eye y " << cam.eye[1];
        }
      }
    }
  }
}

TEST(EntityDataTest, EveryWorldScriptSpawnsRealBodiesThatTakeAllTheirLines) {
  const std::vector<std::string> worlds = scriptprobe::ScriptsIn(datatest::BuiltRun() / "Data/Worlds");
  ASSERT_EQ(worlds, (std::vector<std::string>{"ember_01", "meadow_01", "menu_01", "moor_01", "peaks_01"}));
  std::set<int32_t> treasureGroups;
  for (const std::string& name : worlds) {
    SCOPED_TRACE(name);
    DataEnv env;
    env.interpreter->SetCurrentModule(env.world);
    env.world->RunScript(("Worlds/" + name).c_str());
    env.ExpectQuiet(name);
    std::map<std::string, int> classes;
    std::map<int32_t, int> treasures;  // group (sub-index / 4) -> members
    int drops = 0;
    for (int32_t i = 0; i < env.world->GetChildCount(); ++i) {
      auto* body = dynamic_cast<cBody*>(env.world->GetChildAt(i));
      if (!body || body == env.camera) continue;
      const std::string bodyName = body->name.CStr(), type = body->GetType().CStr();
      SCOPED_TRACE(bodyName);
      ++classes[type];
      if (type == "STATIC" || type == "ANIMATED") {
        // The prop shows its model, every part with its picture.
        cAnimatedObject* object = static_cast<ceStatic*>(body)->GetAnimatedObject();
        ASSERT_NE(object, nullptr);
        ASSERT_GT(object->GetNodeCount(), 0) << Text(body, "Model");
        for (int32_t n = 0; n < object->GetNodeCount(); ++n) {
          cBone* node = object->GetNode(n);
          if (node->GetModelCount() == 0) continue;
          cModel* skin = node->GetModel(0);
          for (int32_t s = 0; s < skin->GetSubMeshCount(); ++s) {
            cTexture* t = skin->GetTexture(s, 0);
            EXPECT_TRUE(t && t->GetWidth() > 0) << skin->GetSubMeshName(s).CStr();
          }
        }
      }
      if (type == "ANIMATED") {
        // "Animation" before "Model": slot 0 the named one, slot 1 the model's own loop.
        cAnimatedObject* object = static_cast<ceAnimated*>(body)->GetAnimatedObject();
        EXPECT_TRUE(Keyed(object, 0)) << Text(body, "Animation");
        EXPECT_TRUE(Keyed(object, 1)) << Text(body, "Model");
        cAnimationTrack* loop = object->GetNode(0)->FindTrack(1);
        EXPECT_TRUE(loop && loop->IsLooping());
      }
      if (bodyName.rfind("wp_drop_", 0) == 0) {
        // The world drops onto "wp_drop_" and two digits, 00 to 39.
        EXPECT_EQ(type, "WAYPOINT");
        ASSERT_EQ(bodyName.size(), 10u);
        EXPECT_LT(std::stoi(bodyName.substr(8)), 40);
        ++drops;
      }
      if (type == "COLLECTIBLE") {
        // A hidden treasure, clickable; the fourth of a group of four plays the find.
        auto* item = static_cast<ceCollectible*>(body);
        EXPECT_EQ(item->GetClassID(), ceCollectible::kHiddenItem);
        EXPECT_TRUE(item->IsClickable());
        const int32_t index = item->GetSubIndex();
        ASSERT_TRUE(index >= 0 && index < 40) << index;
        ++treasures[index / 4];
      }
    }
    for (const auto& [group, count] : treasures) {
      EXPECT_EQ(count, 4) << "treasure group " << group;
      EXPECT_TRUE(treasureGroups.insert(group).second) << "treasure group " << group << " in two worlds";
    }
    EXPECT_GE(classes["FOLIAGECONTROL"], 1);
    EXPECT_GE(drops, 1);
    EXPECT_GE(classes["STATIC"], 1);
    cBody* light = env.world->FindBody("light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(std::string(light->GetType().CStr()), "LIGHT");
    EXPECT_NE(env.world->FindBody("wp_player"), nullptr);
    EXPECT_NE(env.world->FindBody("wp_enemy"), nullptr);
    EXPECT_EQ(env.world->GetProperty("FogType"), 1.0f);
    for (const char* sound : {"AmbientSfx", "Ambient2Sfx"})
      EXPECT_TRUE(fs::is_regular_file("Data/Audio/" + Text(env.world, sound) + ".ogg")) << sound;
    // Banners follow their floating poles: each "flag" N an animated pole with a "flagmodel" N.
    for (int i = 1; i <= 3; ++i) {
      cBody* flag = env.world->FindBody(("flag" + std::to_string(i)).c_str());
      cBody* banner = env.world->FindBody(("flagmodel" + std::to_string(i)).c_str());
      EXPECT_EQ(flag != nullptr, banner != nullptr) << i;
      if (!flag || !banner) continue;
      EXPECT_EQ(std::string(flag->GetType().CStr()), "ANIMATED");
      EXPECT_EQ(std::string(banner->GetType().CStr()), "STATIC");
    }
    if (cBody* lava = env.world->FindBody("lavaeff")) {
      EXPECT_FALSE(Text(lava, "Model").empty());
    }
    if (name == "menu_01") continue;  // framed by the menu's camera; no duel there
    for (const bool player : {true, false}) {
      SCOPED_TRACE(player ? "wp_player" : "wp_enemy");
      cBody* waypoint = env.world->FindBody(player ? "wp_player" : "wp_enemy");
      ASSERT_NE(waypoint, nullptr);
      ExpectOnItsSideInView(waypoint, player);
    }
  }
  // Treasures in four worlds.
  EXPECT_EQ(treasureGroups.size(), 4u);
}

}  // namespace
