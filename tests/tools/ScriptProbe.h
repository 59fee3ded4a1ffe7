// Modules that carry the properties and commands of the game's classes (tokens, actors, the
// level, the world and what it spawns), so that the data's scripts run through the real
// interpreter against them: every property or command a class lacks is reported, and the probes
// keep what the scripts set, in order, and the commands that reached them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "core/cModule.h"
#include "core/cProperty.h"
#include "tests/tools/DataBuild.h"

namespace scriptprobe {

namespace fs = std::filesystem;
using datatest::BuiltDataEnv;

inline constexpr double kPiD = 3.14159265358979323846;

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

inline const std::initializer_list<std::string> kBody = {"Position", "Direction"};

// Runs a script with the probe as the current module; the log must stay empty.
inline void RunClean(BuiltDataEnv& env, cModule* probe, const std::string& script) {
  env.log.Clear();
  probe->RunScript(script.c_str());
  for (const std::string& m : env.log.Messages()) ADD_FAILURE() << script << ": " << m;
}

inline std::vector<std::string> ScriptsIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".zsc") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());  // byte-wise, as the game orders its kinds
  return out;
}

inline bool SixHexDigits(const std::string& s) {
  return s.size() == 6 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

inline bool HasText(const std::string& id) { return !cInterpreter::GetText(id.c_str()).IsEmpty(); }

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

inline std::unique_ptr<cScriptProbe> TokenProbe(const std::string& name) {
  return std::make_unique<cScriptProbe>(
      "TOKEN", name, std::initializer_list<std::string>{"Position", "Direction", "Mass", "LinearMomentum", "AngularMomentum", "DefaultChance", "ShadowSize"},
      std::initializer_list<std::string>{"NameText", "DescText", "DescTextB", "Image", "Vial", "PowerUp", "VialLabel", "Material", "Color"});
}

inline const char* const kAnimations[][2] = {
    {"AnimStand", "1.5"},           {"AnimIdle", "1.5"},          {"AnimMeditate", "1.5"},    {"AnimWin", "1.5"},
    {"AnimDie", "1.5"},             {"AnimHurtWeak", "2.0"},      {"AnimHurtHard", "2.0"},    {"AnimPowerUpWide", "1.0"},
    {"AnimPowerUpFront", "1.0"},    {"AnimPowerUpOver", "1.0"},   {"AnimTokenLeftClose", "2.0"}, {"AnimTokenLeftFar", "3.3"},
    {"AnimTokenRightClose", "2.0"}, {"AnimTokenRightFar", "3.3"}};

inline std::unique_ptr<cScriptProbe> ActorProbe(const std::string& name) {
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

// The level's registered commands (name and default arguments), as the level registers them.
inline const char* const kLevelCommands[] = {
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

inline std::unique_ptr<cScriptProbe> LevelProbe(BuiltDataEnv& env) {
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
  // The class's commands, once per interpreter, as the level registers them.
  if (env.interpreter->IsTypeRegistered("LEVEL")) return level;
  id = 0;
  for (const char* c : kLevelCommands) {
    if (id == 37) ++id;  // the one id the level leaves unregistered
    env.interpreter->AddCommand(level.get(), id++, c);
  }
  return level;
}

// What the classes that the world script spawns carry, besides the body's own properties.
inline const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>>& EntityClasses() {
  static const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> classes = {
      {"CAMERA", {}}, {"PARTICLEHOLDER", {}}, {"LIGHT", {}}, {"GRID", {}}, {"MOUSERAYCAST", {}},
      {"COLLECTIBLE",
       {{"Save_State", "Save_ClassID", "Save_SubIndex", "Save_FlyTime", "Save_MaxFlyTime", "Save_Size", "Save_TargetSize",
         "Save_EndPosition", "Save_StartPosition", "Save_Clickable"},
        {"Save_TargetObjectID", "Save_ReferenceObjectID", "Save_Texture"}}},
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

inline std::unique_ptr<cScriptProbe> WorldProbe(BuiltDataEnv& env) {
  auto world = std::make_unique<cScriptProbe>(
      "GAMEWORLD", "GameWorld",
      std::initializer_list<std::string>{"Position", "Direction", "FogType", "FogStart", "FogEnd", "Offset", "Width", "Height",
                                         "FlyHeight", "MaxCamDistance", "MinCamDistance", "MinAngle", "MaxYaw"},
      std::initializer_list<std::string>{"FogColor", "AmbientSfx", "Ambient2Sfx"});
  if (!env.interpreter->IsTypeRegistered("GAMEWORLD")) {
    env.interpreter->AddCommand(world.get(), 2, "SpawnEntity entity class");
    env.interpreter->AddCommand(world.get(), 3, "DespawnEntity entity");
  }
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
inline bool InView(const double eye[3], const double target[3], const double p[3], double aspect) {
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
  const double t = std::tan(kPiD / 8);
  return z > 1 && std::fabs(y / z) < 0.95 * t && std::fabs(x / z) < 0.95 * t * aspect;
}

}  // namespace scriptprobe
