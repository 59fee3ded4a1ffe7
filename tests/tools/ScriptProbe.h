// A module that carries the properties and commands of one of the game's classes (the actors, the
// game's start-up script), so that data scripts run through the real interpreter against it in
// tests that do not link the game: every property or command the class lacks is reported, and the
// probe keeps what the script set, in order, and the commands that reached it. Helpers the data
// tests share: the scripts of a folder in the game's order, texts, and whether the board camera
// sees a point.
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
