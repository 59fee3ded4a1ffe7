// The duel's data as the game asks for it: every name the code and the scripts use has its file,
// and the actor and start-up scripts run through the interpreter against modules that carry the
// properties and commands of their classes, without a single complaint, setting what the game
// needs of them in the order it needs it. (Token kinds and world scripts run on their real
// classes: tests/game/entities/EntityDataTest.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "core/cModule.h"
#include "core/cProperty.h"
#include "render/cResourceManager.h"
#include "tests/tools/DataBuild.h"
#include "tests/tools/ModelText.h"
#include "tests/tools/ScriptProbe.h"

namespace {

namespace fs = std::filesystem;
using datatest::BuiltDataEnv;
using namespace scriptprobe;


struct Name {
  std::string kind, name;
};

std::vector<Name> ListedNames() {
  std::ifstream in(std::string(QV_FIXTURES) + "/tools/data_names.txt");
  std::vector<Name> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    Name n;
    if (ls >> n.kind >> n.name && n.kind[0] != '#') out.push_back(n);
  }
  return out;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(DuelDataTest, EveryListedTextureAndModelHasItsFile) {
  const fs::path& run = datatest::BuiltRun();
  const std::vector<Name> names = ListedNames();
  ASSERT_GT(names.size(), 100u);
  for (const Name& n : names) {
    SCOPED_TRACE(n.kind + " " + n.name);
    if (n.kind == "model") {
      EXPECT_TRUE(fs::is_regular_file(run / ("Data/Models/" + n.name + ".z3dt")));
      continue;
    }
    if (n.kind != "texture" && n.kind != "sheet") continue;  // sounds: SoundMakerTest
    const std::string b = Slurp(run / ("Data/Textures/" + n.name + ".ztx"));
    ASSERT_GE(b.size(), 16u) << "missing";
    const uint32_t w = U32(b, 0), h = U32(b, 4);
    // The menu's large backdrop is made for devices with 2048-texel textures; all else fits 1024.
    ASSERT_TRUE(w > 0 && h > 0 && w <= 2048 && h <= 2048);
    if (n.name != "gui/menu/menu_bg") {
      ASSERT_TRUE(w <= 1024 && h <= 1024);
    }
    ASSERT_EQ(b.size(), 16 + size_t(w) * h * 4);
    if (n.kind != "sheet") continue;
    // Frames 0-3 of a 2 x 2 sheet: each quarter holds a picture of its own.
    ASSERT_EQ(w, h);
    ASSERT_EQ(w % 2, 0u);
    for (uint32_t cell = 0; cell < 4; ++cell) {
      int opaque = 0;
      for (uint32_t y = (cell / 2) * h / 2; y < (cell / 2 + 1) * h / 2; ++y)
        for (uint32_t x = (cell % 2) * w / 2; x < (cell % 2 + 1) * w / 2; ++x) opaque += uint8_t(b[16 + (y * w + x) * 4 + 3]) > 128;
      EXPECT_GT(opaque, 16) << "frame " << cell << " is empty";
    }
  }
}

TEST(DuelDataTest, EveryScriptHasCrLfLineEnds) {
  const fs::path& run = datatest::BuiltRun();
  int scripts = 0;
  for (const char* folder : {"Data/Scripts", "Data/Worlds"}) {
    for (const auto& e : fs::recursive_directory_iterator(run / folder)) {
      if (e.path().extension() != ".zsc" || e.path().filename() == "lang7_chars.zsc") continue;
      std::vector<std::string> problems;
      modeltext::Lines(Slurp(e.path()), problems);
      EXPECT_TRUE(problems.empty()) << e.path() << ": " << (problems.empty() ? "" : problems[0]);
      ++scripts;
    }
  }
  EXPECT_GE(scripts, 13);
}

// The parts of a model that each of the materials 1 to 3 goes on, for the class (the actor's
// Material1 goes on "clothes" unless the class is quillaven, wingeddemon or witch; Material2 on
// "clothes" for quillaven and witch).
std::vector<std::string> MaterialParts(int material, const std::string& actorClass) {
  const bool ownClothes = actorClass == "quillaven" || actorClass == "witch";
  if (material == 1) {
    std::vector<std::string> parts{"eyelashes", "hair_alpha", "skirt", "skirt_alpha", "hair", "clothes_alpha", "wings_alpha",
                                   "clothes_alpha_low", "clothes_alpha_mid", "clothes_alpha_top"};
    if (!ownClothes && actorClass != "wingeddemon") parts.push_back("clothes");
    return parts;
  }
  if (material == 2) {
    std::vector<std::string> parts{"wand_a_metal", "eyes", "eye", "wand", "armor"};
    if (ownClothes) parts.push_back("clothes");
    return parts;
  }
  return {"wand_a_crystal", "crystal"};
}

TEST(DuelDataTest, ActorScriptsLoadTheirModelAnimationsAndMaterialsInOrder) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  env.manager->CreateBuiltIns(0);
  const std::vector<std::string> actors = ScriptsIn("Data/Scripts/actors");
  // The heroine and the ten rivals: the witch, and the three kinds with their captains and lords
  // that the story and the survival challenge bring on.
  ASSERT_EQ(actors, (std::vector<std::string>{"darkmage", "darkmage_chief", "darkmage_med", "deathwizard", "deathwizard_chief",
                                              "deathwizard_med", "quillaven", "wingeddemon", "wingeddemon_chief",
                                              "wingeddemon_med", "witch"}));
  for (const std::string& name : actors) {
    SCOPED_TRACE(name);
    auto actor = ActorProbe(name);
    RunClean(env, actor.get(), "scripts/actors/" + name);
    // The scale applies to the model only when it is set first.
    ASSERT_LT(actor->Order("ScaleFactor"), actor->Order("Model"));
    const std::string modelName = actor->Text("Model");
    const modeltext::Model model = modeltext::ReadModel(modeltext::ReadFile("Data/Models/" + modelName + ".z3dt"));
    ASSERT_FALSE(model.nodes.empty()) << modelName;
    std::set<std::string> parts;
    for (const auto& n : model.nodes)
      for (const auto& c : n.clusters) parts.insert(c.name);
    // The glows and sparkles hang on these nodes; without them the rig stays dark.
    for (const char* node : {"Effect_wand", "Effect_wand1", "Effect_leftEye", "Effect_rightEye"}) EXPECT_TRUE(model.Find(node)) << node;
    // Every animation belongs to this model, is loaded after it, and lasts past the point where
    // the game starts it (0.6 s into near pushes, 0.2 s into far ones) by the 0.4 s blend back.
    for (const auto& a : kAnimations) {
      SCOPED_TRACE(a[0]);
      EXPECT_GT(actor->Order(a[0]), actor->Order("Model"));
      const modeltext::Animation anim = modeltext::ReadAnimation(modeltext::ReadFile("Data/Models/" + actor->Text(a[0]) + ".zant"));
      ASSERT_EQ(anim.tracks.size(), model.nodes.size());
      for (size_t i = 0; i < anim.tracks.size(); ++i) ASSERT_EQ(anim.tracks[i].name, model.nodes[i].name);
      const std::string slot = a[0];
      const double start = slot.find("Close") != std::string::npos ? 0.6 : slot.find("Far") != std::string::npos ? 0.2 : 0.0;
      EXPECT_GT(anim.lastFrame / 15.0 / std::stod(a[1]), start + 0.4);
    }
    for (const char* m : {"Material0", "Material1", "Material2", "Material3"}) {
      EXPECT_GT(actor->Order(m), actor->Order("Model")) << m;
      EXPECT_TRUE(env.manager->FindMaterial(actor->Text(m).c_str())) << m << " " << actor->Text(m);
    }
    // Each of the materials 1 to 3 finds a part of the figure to dress.
    for (int m = 1; m <= 3; ++m) {
      const std::vector<std::string> wanted = MaterialParts(m, name);
      EXPECT_TRUE(std::any_of(wanted.begin(), wanted.end(), [&](const std::string& p) { return parts.count(p) > 0; }))
          << "no part for Material" << m;
    }
    if (name.rfind("wingeddemon", 0) == 0) {
      EXPECT_TRUE(parts.count("wings_alpha"));
    }
    EXPECT_GT(actor->Number("MaxMana"), 125.0f);  // survival stages take 125 off
    EXPECT_GT(actor->Number("StepMinSpeed"), 0.0f);
    EXPECT_GE(actor->Number("StepMaxSpeed"), actor->Number("StepMinSpeed"));
    EXPECT_GT(actor->Number("Radius"), 0.0f);
    EXPECT_TRUE(SixHexDigits(actor->Text("WandColor"))) << actor->Text("WandColor");
    EXPECT_TRUE(SixHexDigits(actor->Text("WandColorBright"))) << actor->Text("WandColorBright");
    const float fav = actor->Number("FavToken");
    EXPECT_TRUE(fav >= 0 && fav <= 6 && fav == std::floor(fav)) << fav;
    EXPECT_TRUE(HasText(actor->Text("NameText")));
    // The class's voice: "sfx/actor_" + class + the suffix of each action.
    for (const char* suffix : {"roar", "die", "hurt", "hurthard", "attack", "push2", "push"})
      EXPECT_TRUE(fs::is_regular_file("Data/Audio/sfx/actor_" + name + "_" + suffix + ".ogg")) << suffix;
  }
  // Every winged demon beats its wings with the one wing sound.
  EXPECT_TRUE(fs::is_regular_file("Data/Audio/sfx/actor_wingeddemon_wings_idle.ogg"));
}

// The program opens on the logos and the main menu over its own level.
TEST(DuelDataTest, InitScriptLoadsTheMainMenu) {
  BuiltDataEnv env;
  cScriptProbe game("GAME", "Game", {}, {});
  env.interpreter->AddCommand(&game, 3, "LoadLevel default");
  RunClean(env, &game, "scripts/init");
  ASSERT_EQ(game.commands.size(), 1u);
  EXPECT_EQ(game.commands[0], (std::vector<std::string>{"LoadLevel", "mainmenu_01"}));
  EXPECT_TRUE(fs::is_regular_file("Data/Scripts/levels/mainmenu_01.zsc"));
}

}  // namespace
