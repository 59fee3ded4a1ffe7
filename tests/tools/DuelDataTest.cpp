// The duel's data as the game asks for it: every name the code and the scripts use has its file,
// and the token, actor, level, world and start-up scripts run through the interpreter against
// modules that carry the properties and commands of their classes, without a single complaint,
// setting what the game needs of them.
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

namespace {

namespace fs = std::filesystem;
using datatest::BuiltDataEnv;

constexpr double kPi = 3.14159265358979323846;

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
    ASSERT_TRUE(w > 0 && h > 0 && w <= 1024 && h <= 1024);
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

// A module with the property table and commands of one of the game's classes. A script run with
// it as the current module has the interpreter report every property or command the class lacks;
// the probe keeps what the script set, in order, and the commands that reached it.
class cScriptProbe : public cModule {
 public:
  cScriptProbe(const std::string& type, const std::string& moduleName, std::initializer_list<std::string> numbers,
               std::initializer_list<std::string> texts) {
    SetType(type.c_str());
    name = moduleName.c_str();
    int32_t id = 1;
    for (const std::string& p : numbers) RegisterProperty(p.c_str(), id++, 0.0f, 0);
    for (const std::string& p : texts) RegisterStringProperty(p.c_str(), id++, "", 0);
  }
  ~cScriptProbe() override {
    while (GetChildCount() > 0) {
      cModule* child = GetChildAt(0);
      RemoveChild(child);
      delete child;
    }
  }
  // The values stay as the script wrote them.
  void UpdateProperty(cProperty* property) override {
    if (property->GetId() == 0) cModule::UpdateProperty(property);
  }
  void CommitProperty(cProperty* property) override {
    committed.push_back(property->GetDisplayName().CStr());
    if (property->GetId() == 0) cModule::CommitProperty(property);
  }
  void ExecuteCommand(cCommand* command) override {
    std::vector<std::string> words{command->GetWord().CStr()};
    for (int32_t i = 0; i < command->GetArgumentCount(); ++i) words.push_back(command->GetArgument(i)->Text().CStr());
    commands.push_back(words);
    if (onCommand) onCommand(this, words);
  }
  float Number(const char* p, int32_t index = 0) { return GetProperty(p, index); }
  std::string Text(const char* p) { return GetStringProperty(p).CStr(); }
  size_t Order(const std::string& p) const {
    return size_t(std::find(committed.begin(), committed.end(), p) - committed.begin());
  }

  std::vector<std::string> committed;
  std::vector<std::vector<std::string>> commands;
  std::function<void(cScriptProbe*, const std::vector<std::string>&)> onCommand;
};

const std::initializer_list<std::string> kBody = {"Position", "Direction"};

// Runs a script with the probe as the current module; the log must stay empty.
void RunClean(BuiltDataEnv& env, cModule* probe, const std::string& script) {
  env.log.Clear();
  probe->RunScript(script.c_str());
  for (const std::string& m : env.log.Messages()) ADD_FAILURE() << script << ": " << m;
}

std::vector<std::string> ScriptsIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".zsc") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());  // byte-wise, as the game orders its kinds
  return out;
}

bool SixHexDigits(const std::string& s) {
  return s.size() == 6 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

bool HasText(const std::string& id) { return !cInterpreter::GetText(id.c_str()).IsEmpty(); }

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::unique_ptr<cScriptProbe> TokenProbe(const std::string& name) {
  return std::make_unique<cScriptProbe>(
      "TOKEN", name, std::initializer_list<std::string>{"Position", "Direction", "Mass", "LinearMomentum", "AngularMomentum", "DefaultChance", "ShadowSize"},
      std::initializer_list<std::string>{"NameText", "DescText", "DescTextB", "Image", "Vial", "PowerUp", "VialLabel", "Material", "Color"});
}

TEST(DuelDataTest, TokenScriptsGiveTheSevenKindsInPowerUpOrder) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  env.manager->CreateBuiltIns(0);
  const std::vector<std::string> kinds = ScriptsIn("Data/Scripts/tokens");
  const char* images[] = {"token_dragon", "token_griffin", "token_basilisk", "token_sun", "token_moon", "token_star", "token_void"};
  const char* powerUps[] = {"PU_FIREBALL", "PU_BLIZZARD", "PU_LIGHTNING", "PU_SUNBEAM", "PU_FREEZE", "PU_COLOR", "PU_VORTEX"};
  ASSERT_EQ(kinds.size(), 7u);
  for (size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k]);
    auto token = TokenProbe(kinds[k]);
    RunClean(env, token.get(), "scripts/tokens/" + kinds[k]);
    const std::string image = token->Text("Image"), powerUp = token->Text("PowerUp");
    EXPECT_EQ(image, images[k]);
    EXPECT_EQ(powerUp, powerUps[k]);
    EXPECT_TRUE(SixHexDigits(token->Text("Color"))) << token->Text("Color");
    // Without a material the token's picture is not drawn.
    EXPECT_TRUE(env.manager->FindMaterial(token->Text("Material").c_str())) << token->Text("Material");
    // A factor of the token's size.
    EXPECT_GT(token->Number("ShadowSize"), 0.5f);
    EXPECT_LT(token->Number("ShadowSize"), 3.0f);
    EXPECT_GT(token->Number("DefaultChance"), 0.0f);
    for (const char* grade : {"_01", "_02", "_03", "_glitter"})
      EXPECT_TRUE(fs::is_regular_file("Data/Textures/tokens/" + image + grade + ".ztx")) << grade;
    for (const char* grade : {"_01", "_02", "_03"})
      EXPECT_TRUE(fs::is_regular_file("Data/Textures/tokens/" + Lower(powerUp) + grade + ".ztx")) << grade;
    for (const char* id : {"NameText", "DescText", "DescTextB", "PowerUp"}) EXPECT_TRUE(HasText(token->Text(id))) << id;
  }
}

const char* const kAnimations[][2] = {
    {"AnimStand", "1.5"},           {"AnimIdle", "1.5"},          {"AnimMeditate", "1.5"},    {"AnimWin", "1.5"},
    {"AnimDie", "1.5"},             {"AnimHurtWeak", "2.0"},      {"AnimHurtHard", "2.0"},    {"AnimPowerUpWide", "1.0"},
    {"AnimPowerUpFront", "1.0"},    {"AnimPowerUpOver", "1.0"},   {"AnimTokenLeftClose", "2.0"}, {"AnimTokenLeftFar", "3.3"},
    {"AnimTokenRightClose", "2.0"}, {"AnimTokenRightFar", "3.3"}};

std::unique_ptr<cScriptProbe> ActorProbe(const std::string& name) {
  std::vector<std::string> texts;
  for (const auto& a : kAnimations) texts.push_back(a[0]);
  for (const char* t : {"Model", "Material0", "Material1", "Material2", "Material3", "NameText", "WandColor", "WandColorBright"})
    texts.push_back(t);
  auto probe = std::make_unique<cScriptProbe>(
      "ACTOR", name,
      std::initializer_list<std::string>{"Position", "Direction", "Mass", "LinearMomentum", "AngularMomentum", "Acceleration",
                                         "DirectionFactor", "ActiveMode", "TargetDirection", "TargetSpeed", "ScaleFactor", "Radius",
                                         "MaxMana", "OffsetY", "OffsetZ", "HitOffsetY", "HitOffsetZ", "StepMinSpeed", "StepMaxSpeed",
                                         "AIDampFactor", "ChanceRandom", "ChanceBad", "ChanceMedium", "ChanceGood", "ChancePerfect",
                                         "ChanceTriple", "ChanceDouble", "FavToken"},
      std::initializer_list<std::string>{});
  int32_t id = 100;
  for (const std::string& t : texts) probe->RegisterStringProperty(t.c_str(), id++, "", 0);
  return probe;
}

TEST(DuelDataTest, ActorScriptsLoadTheirModelAnimationsAndMaterialsInOrder) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  env.manager->CreateBuiltIns(0);
  const std::vector<std::string> actors = ScriptsIn("Data/Scripts/actors");
  ASSERT_EQ(actors, (std::vector<std::string>{"quillaven", "witch"}));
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
    for (const char* part : {"hair", "clothes", "eyes", "wand", "wand_a_crystal"}) EXPECT_TRUE(parts.count(part)) << part;
    EXPECT_GT(actor->Number("MaxMana"), 125.0f);  // survival stages take 125 off
    EXPECT_GT(actor->Number("StepMinSpeed"), 0.0f);
    EXPECT_GE(actor->Number("StepMaxSpeed"), actor->Number("StepMinSpeed"));
    EXPECT_GT(actor->Number("Radius"), 0.0f);
    EXPECT_TRUE(SixHexDigits(actor->Text("WandColor"))) << actor->Text("WandColor");
    EXPECT_TRUE(SixHexDigits(actor->Text("WandColorBright"))) << actor->Text("WandColorBright");
    const float fav = actor->Number("FavToken");
    EXPECT_TRUE(fav >= 0 && fav <= 6 && fav == std::floor(fav)) << fav;
    EXPECT_TRUE(HasText(actor->Text("NameText")));
  }
}

// The level's registered commands (name and default arguments), as the level registers them.
const char* const kLevelCommands[] = {
    "Script null", "OrderSetup 0 -1 -1 -1 60 100 10 10", "wait 1", "waituntilmoney 1", "waituntilinteraction", "waitforwin",
    "waituntilmatch", "waituntilswitch", "waitforlevel 1", "addhint null null", "removehint null", "sethintfreq 20",
    "menumode 1", "setlight 0 ff000000 80808080 ffffffff 1 60 0 30 0", "start", "startmusic", "movie 1", "waitforload",
    "fade 00000000 1.0", "cam jump wp0 1 1 1", "camt jump wp0 1 1 1", "actor flyto actor0 wp0 0 10", "starttimer",
    "talk 0 GUI_NONE", "guitext 0 GUI_NONE 64 0 0 ffffffff ffffffff 5 0 0", "changemusic none 1", "endskip", "rain",
    "storyend", "storyload 0 gui/main/maingui_transparent", "storyunload 0", "storyunloadall", "storyfade 0 ffffffff 0",
    "storyresize 0 704 704 0 1", "storymove 0 0 0 0 1", "storyuvanim 0 0 0", "storypflow 0 glitter 15 0 0 ffffffff 0",
    "storyglow 0 0 0 0 64 1 ffffffff 1 default", "showbriefing 0 PART_01 FFFFC080 C0FFFFFF 3 7", "showprogress",
    "tokenchance 0 100", "initparams 100", "generateboard", "boardinit 0", "addcrystal 0 0 1", "addtoken 0 0 0", "chain 0 0",
    "playanim item00", "playloopanim item00", "endanim item00", "explosion none 0 100", "glow none 0 5 ffffffff",
    "beam none none 0 5 ffffffff", "blast none none 0 5 ffffffff", "lighteffect none 0 5 ffffffff null", "smoke none 0 5",
    "shake 1 1", "mist none 0 100 20ffffff", "extralight none 0 5 ffffffff 80ffffff 5 50", "fire none 0 2 20ff4000",
    "ultrabeam none 0 0 ffffffff", "fadeitem item00 0 ffffffff 0", "sfx none 1 0 1", "setpowerups -1 -1 -1"};

std::unique_ptr<cScriptProbe> LevelProbe(BuiltDataEnv& env) {
  std::vector<std::string> numbers{"SpecialTaskParam0", "SpecialTaskParam1", "SpecialTaskParam2", "DayTime", "TutorialLevel",
                                   "Challenge_Level", "Challenge_LevelTimer", "Challenge_Score", "IsTimerStarted", "BoardSize",
                                   "BoardGap", "BoardTokenCount", "BoardCenter", "WarpInTime", "ManaAmount", "ManaTimeRate",
                                   "AutoChain", "CrystalX", "CrystalY", "Save_ThunderTimer", "Save_RainTimer", "Save_FreezeTimer",
                                   "Save_Mana", "Save_EnemyMana", "Save_EnemySpell", "Save_ScrollUnderInitial", "Save_ScrollUnder",
                                   "Save_PotionLevel0", "Save_PotionLevel1"};
  for (int k = 0; k < 7; ++k) {
    numbers.push_back("Challenge_TokenLevel" + std::to_string(k));
    numbers.push_back("Challenge_TokenUsage" + std::to_string(k));
  }
  auto level = std::make_unique<cScriptProbe>(
      "LEVEL", "Level", std::initializer_list<std::string>{},
      std::initializer_list<std::string>{"World", "NameText", "Description", "Type", "Music", "OriginalName", "NextLevel", "Enemy",
                                         "CrystalImage", "CrystalWP"});
  int32_t id = 100;
  for (const std::string& n : numbers) level->RegisterProperty(n.c_str(), id++, 0.0f, 0);
  id = 0;
  for (const char* c : kLevelCommands) {
    if (id == 37) ++id;  // the one id the level leaves unregistered
    env.interpreter->AddCommand(level.get(), id++, c);
  }
  return level;
}

TEST(DuelDataTest, LevelScriptSetsUpABattleAndQueuesItsScriptInTheOrderTheLevelNeeds) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  auto level = LevelProbe(env);
  RunClean(env, level.get(), "Scripts/Levels/level_1_01");
  EXPECT_EQ(level->Text("Type"), "battle");
  EXPECT_EQ(level->Text("World"), "meadow_01");
  EXPECT_EQ(level->Text("Enemy"), "witch");
  EXPECT_EQ(level->Text("NextLevel"), "end");
  EXPECT_TRUE(fs::is_regular_file("Data/Worlds/" + level->Text("World") + ".zsc"));
  EXPECT_TRUE(fs::is_regular_file("Data/Scripts/actors/" + level->Text("Enemy") + ".zsc"));
  EXPECT_TRUE(fs::is_regular_file("Data/Audio/music/" + level->Text("Music") + ".ogg"));
  EXPECT_TRUE(HasText(level->Text("NameText")));
  EXPECT_TRUE(HasText(level->Text("Description")));
  EXPECT_GT(level->Number("ManaAmount"), 0.0f);
  const int n = int(level->Number("BoardTokenCount"));
  EXPECT_TRUE(n >= 2 && n <= 16) << n;
  // Each queued line runs in the level: no command it does not have.
  std::vector<std::string> queue;
  for (const auto& c : level->commands) {
    ASSERT_EQ(c.size(), 2u) << c[0];
    ASSERT_EQ(c[0], "Script");
    queue.push_back(c[1]);
  }
  level->commands.clear();
  env.log.Clear();
  for (const std::string& line : queue) level->Execute(line.c_str());
  for (const std::string& m : env.log.Messages()) ADD_FAILURE() << m;
  std::vector<std::string> words;
  std::set<int> kinds;
  for (const auto& c : level->commands) {
    words.push_back(c[0]);
    if (c[0] == "tokenchance") kinds.insert(std::stoi(c[1]));
    if (c[0] == "setlight") {
      EXPECT_EQ(c.size(), 11u) << "setlight wants its fog end too";
    }
  }
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
  auto at = [&](const std::string& w) { return size_t(std::find(words.begin(), words.end(), w) - words.begin()); };
  // Light, chances and the board's size run in the set-up pass, before it stops at waitforload;
  // the intro, the tokens and play follow in frames, and the wait for the win comes last.
  for (const char* setup : {"setlight", "tokenchance", "initparams"}) EXPECT_LT(at(setup), at("waitforload")) << setup;
  EXPECT_LT(at("waitforload"), at("boardinit"));
  EXPECT_LT(at("boardinit"), at("generateboard"));
  EXPECT_LT(at("generateboard"), at("start"));
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back(), "waitforwin");
}

// What the classes that the world script spawns carry, besides the body's own properties.
const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>>& EntityClasses() {
  static const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> classes = {
      {"CAMERA", {}}, {"PARTICLEHOLDER", {}}, {"LIGHT", {}}, {"GRID", {}}, {"MOUSERAYCAST", {}}, {"COLLECTIBLE", {}},
      {"MOUSEDETECTORSPHERE", {}}, {"TEXTHOLDER", {}}, {"FIELD", {}}, {"TOKEN", {}}, {"ARROW", {}}, {"ACTOR", {}},
      {"STATIC", {{}, {"Model"}}},
      {"ANIMATED", {{"MinPlaySpeed", "MaxPlaySpeed"}, {"Model", "Animation"}}},
      {"WAYPOINT", {{"IsSeedPlace", "IsBugStart", "IsHidden", "JarWaypointID"}, {}}},
      {"FOLIAGECONTROL",
       {{"Shape", "ShapeParam0", "ShapeParam1", "Count", "Slot", "MinSize", "MaxSize", "Function", "FunctionParam0",
         "FunctionParam1", "FunctionParam2"},
        {"Color"}}}};
  return classes;
}

std::unique_ptr<cScriptProbe> WorldProbe(BuiltDataEnv& env) {
  auto world = std::make_unique<cScriptProbe>(
      "GAMEWORLD", "GameWorld",
      std::initializer_list<std::string>{"Position", "Direction", "FogType", "FogStart", "FogEnd", "Offset", "Width", "Height",
                                         "FlyHeight", "MaxCamDistance", "MinCamDistance", "MinAngle", "MaxYaw"},
      std::initializer_list<std::string>{"FogColor", "AmbientSfx", "Ambient2Sfx"});
  env.interpreter->AddCommand(world.get(), 2, "SpawnEntity entity class");
  env.interpreter->AddCommand(world.get(), 3, "DespawnEntity entity");
  world->onCommand = [](cScriptProbe* w, const std::vector<std::string>& c) {
    if (c[0] != "SpawnEntity") return;
    auto found = EntityClasses().find(c.size() > 2 ? c[2] : "");
    if (found == EntityClasses().end()) {
      w->Log(("Cannot spawn entity. Body class '" + (c.size() > 2 ? c[2] : "") + "' not found.").c_str(), 3);
      return;
    }
    auto* body = new cScriptProbe(c[2], c[1], kBody, {});
    int32_t id = 50;
    for (const std::string& p : found->second.first) body->RegisterProperty(p.c_str(), id++, 0.0f, 0);
    for (const std::string& p : found->second.second) body->RegisterStringProperty(p.c_str(), id++, "", 0);
    body->AttachTo(w, c[1].c_str());
  };
  return world;
}

// Where a camera at eye looking at target (up is -z) shows a point, as fractions of the half
// height and half width of the view (inside when both lie within -1..1), or nothing behind it.
bool InView(const double eye[3], const double target[3], const double p[3], double aspect) {
  double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double& v : f) v /= fl;
  const double up[3] = {0, 0, -1};
  double r[3] = {up[1] * f[2] - up[2] * f[1], up[2] * f[0] - up[0] * f[2], up[0] * f[1] - up[1] * f[0]};
  const double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  for (double& v : r) v /= rl;
  const double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  const double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
  const double z = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
  const double x = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
  const double y = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
  const double t = std::tan(kPi / 8);
  return z > 1 && std::fabs(y / z) < 0.95 * t && std::fabs(x / z) < 0.95 * t * aspect;
}

TEST(DuelDataTest, WorldScriptSpawnsItsSceneWithTheDuellistsOnTheirSidesInView) {
  BuiltDataEnv env;
  auto world = WorldProbe(env);
  RunClean(env, world.get(), "Worlds/meadow_01");
  EXPECT_EQ(world->Number("FogType"), 1.0f);
  for (const char* sound : {"AmbientSfx", "Ambient2Sfx"})
    EXPECT_TRUE(fs::is_regular_file("Data/Audio/" + world->Text(sound) + ".ogg")) << sound;
  std::map<std::string, cScriptProbe*> bodies;
  int foliage = 0, drops = 0;
  for (int32_t i = 0; i < world->GetChildCount(); ++i) {
    auto* body = static_cast<cScriptProbe*>(world->GetChildAt(i));
    const std::string name = body->name.CStr(), type = body->GetType().CStr();
    SCOPED_TRACE(name);
    bodies[name] = body;
    foliage += type == "FOLIAGECONTROL";
    if (name.rfind("wp_drop_", 0) == 0) {
      // The world drops onto "wp_drop_" and two digits, 00 to 39.
      EXPECT_EQ(type, "WAYPOINT");
      ASSERT_EQ(name.size(), 10u);
      EXPECT_LT(std::stoi(name.substr(8)), 40);
      ++drops;
    }
    if (type == "STATIC" || type == "ANIMATED") {
      EXPECT_TRUE(fs::is_regular_file("Data/Models/" + body->Text("Model") + ".z3dt")) << body->Text("Model");
    }
    if (type == "ANIMATED") {
      // "Animation" before "Model" puts the model's own animation into slot 1 and the named one
      // into slot 0.
      EXPECT_LT(body->Order("Animation"), body->Order("Model"));
      for (const std::string& a : {body->Text("Model"), body->Text("Animation")})
        EXPECT_TRUE(fs::is_regular_file("Data/Models/" + a + ".zant")) << a;
    }
  }
  EXPECT_GE(foliage, 1);
  EXPECT_GE(drops, 1);
  ASSERT_TRUE(bodies.count("light"));
  EXPECT_EQ(std::string(bodies["light"]->GetType().CStr()), "LIGHT");
  ASSERT_TRUE(bodies.count("wp_player") && bodies.count("wp_enemy"));
  // The board of the level: its corner of (u, v) both negative holds the heroine's arrows, the
  // opposite corner faces the enemy; board coordinates are the world turned back by 3 pi / 4.
  for (const char* wp : {"wp_player", "wp_enemy"}) {
    SCOPED_TRACE(wp);
    const double x = bodies[wp]->Number("Position", 0), y = bodies[wp]->Number("Position", 1),
                 z = bodies[wp]->Number("Position", 2);
    const double c = std::cos(3 * kPi / 4), s = std::sin(3 * kPi / 4);
    const double u = x * c + y * s, v = -x * s + y * c;
    const double side = std::string(wp) == "wp_player" ? -1 : 1;
    EXPECT_GT(u * side, 25.0);
    EXPECT_GT(v * side, 25.0);
    // Feet and head in both framings of the board camera (before and after "start"), on
    // screens from 4:3 to 16:10; narrower screens pull the camera back by f.
    for (double aspect : {4.0 / 3.0, 1.6}) {
      const double f = (std::max(1.0, 1920.0 / (1200.0 * aspect)) - 1) * 0.5 + 1;
      const double eyes[2][3] = {{0, 110, -75}, {0, 82.5 * f, -87.5 * f}};
      const double targets[2][3] = {{0, 0, -20}, {0, 3, 0}};
      for (int cam = 0; cam < 2; ++cam) {
        for (double height : {0.0, -22.0}) {
          const double p[3] = {x, y, z + height};
          EXPECT_TRUE(InView(eyes[cam], targets[cam], p, aspect)) << "camera " << cam << " aspect " << aspect << " height " << height;
        }
      }
    }
  }
}

TEST(DuelDataTest, InitScriptLoadsTheFirstLevel) {
  BuiltDataEnv env;
  cScriptProbe game("GAME", "Game", {}, {});
  env.interpreter->AddCommand(&game, 3, "LoadLevel default");
  RunClean(env, &game, "scripts/init");
  ASSERT_EQ(game.commands.size(), 1u);
  EXPECT_EQ(game.commands[0], (std::vector<std::string>{"LoadLevel", "level_1_01"}));
  EXPECT_TRUE(fs::is_regular_file("Data/Scripts/levels/level_1_01.zsc"));
}

}  // namespace
