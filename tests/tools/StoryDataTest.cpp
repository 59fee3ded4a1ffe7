// The story's data as the level and its world read it: every level script, run through the real
// interpreter on a module with the level's properties and commands, and its queued lines on the
// same module, checked line by line against what the game does with them (the world each loads,
// the bodies, texts, sounds and pictures its lines name, its board, potions and scroll); the
// chain of the story from its first level; the challenges and the menu's own levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cInterpreter.h"
#include "core/cOggReader.h"
#include "core/cProperty.h"
#include "tests/tools/DataBuild.h"
#include "tests/tools/ScriptProbe.h"

namespace {

namespace fs = std::filesystem;
using datatest::BuiltDataEnv;
using namespace scriptprobe;

const std::set<std::string> kTypes = {"battle", "survival", "timed", "potion", "scroll", "challenge", "menu"};

// What a level keeps of the previous level on the same object: everything but the properties its
// reset sets to 0 (a script that leaves a property out inherits it).
void ResetAsTheLevelDoes(cScriptProbe* level) {
  std::vector<std::string> zeroed{"TutorialLevel", "IsTimerStarted", "AutoChain", "Challenge_Level", "Challenge_LevelTimer",
                                  "Challenge_Score"};
  for (int k = 0; k < 7; ++k) {
    zeroed.push_back("Challenge_TokenLevel" + std::to_string(k));
    zeroed.push_back("Challenge_TokenUsage" + std::to_string(k));
  }
  for (const std::string& p : zeroed) level->SetProperty(p.c_str(), 0.0f);
  level->commands.clear();
}

// Every property of the probe as text: the level's view of a loaded script.
std::map<std::string, std::string> Snapshot(cScriptProbe* level) {
  std::map<std::string, std::string> out;
  cSearchableArray& properties = level->GetProperties();
  for (int32_t i = 0; i < properties.GetCount(); ++i) {
    auto* p = static_cast<cProperty*>(properties.Get(i));
    const std::string name = p->GetDisplayName().CStr();
    out[name] = p->IsString() ? std::string(level->GetStringProperty(name.c_str()).CStr())
                            : std::to_string(level->Number(name.c_str(), 0)) + " " + std::to_string(level->Number(name.c_str(), 1)) +
                                  " " + std::to_string(level->Number(name.c_str(), 2));
  }
  return out;
}

struct Loaded {
  std::map<std::string, std::string> properties;
  std::vector<std::vector<std::string>> queue;  // the queued lines, run: command word and arguments
};

// Loads a level on the probe as the level does (reset, script), then runs its queue on it; the
// log must stay empty throughout.
Loaded Load(BuiltDataEnv& env, cScriptProbe* level, const std::string& name) {
  ResetAsTheLevelDoes(level);
  RunClean(env, level, "Scripts/Levels/" + name);
  Loaded out;
  out.properties = Snapshot(level);
  std::vector<std::string> lines;
  for (const auto& c : level->commands) {
    EXPECT_EQ(c.size(), 2u) << name << ": " << c[0];
    EXPECT_EQ(c[0], "Script") << name;
    if (c.size() == 2) lines.push_back(c[1]);
  }
  level->commands.clear();
  env.log.Clear();
  for (const std::string& line : lines) level->Execute(line.c_str());
  for (const std::string& m : env.log.Messages()) ADD_FAILURE() << name << ": " << m;
  out.queue = level->commands;
  level->commands.clear();
  return out;
}

std::vector<std::string> LevelNames() { return ScriptsIn("Data/Scripts/levels"); }

// The bodies of a world after its script, by name and class.
std::map<std::string, std::string> WorldBodies(BuiltDataEnv& env, const std::string& world) {
  auto probe = WorldProbe(env);
  RunClean(env, probe.get(), "Worlds/" + world);
  std::map<std::string, std::string> out;
  for (int32_t i = 0; i < probe->GetChildCount(); ++i)
    out[probe->GetChildAt(i)->name.CStr()] = probe->GetChildAt(i)->GetType().CStr();
  return out;
}

int Channels(const std::string& path) {
  cOggReader reader;
  return reader.Open(path.c_str()) ? reader.GetChannels() : 0;
}

// A texture file's image size and its alpha at one texel, read from the file itself.
struct Picture {
  uint32_t width = 0, height = 0, textureWidth = 0;
  std::string bytes;
  bool Load(const std::string& name) {
    std::ifstream in("Data/Textures/" + name + ".ztx", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() < 16) return false;
    auto u32 = [&](size_t at) {
      return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
             uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    textureWidth = u32(0), width = u32(8), height = u32(12);
    return true;
  }
  int Alpha(uint32_t x, uint32_t y) const { return uint8_t(bytes[16 + (size_t(y) * textureWidth + x) * 4 + 3]); }
};

float Arg(const std::vector<std::string>& c, size_t i) { return i < c.size() ? std::stof(c[i]) : 0.0f; }

// One table over every level, each loaded on a fresh level and again on a level that has run
// every other level before it (the properties a level reads are its own), its queue run and its
// lines checked against its world and the data.
TEST(StoryDataTest, EveryLevelSetsWhatItReadsAndNamesOnlyWhatExists) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  const std::vector<std::string> names = LevelNames();
  ASSERT_GE(names.size(), 23u);
  auto used = LevelProbe(env);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto fresh = LevelProbe(env);
    const Loaded level = Load(env, fresh.get(), name);
    for (const std::string& other : names)
      if (other != name) Load(env, used.get(), other);
    const Loaded again = Load(env, used.get(), name);
    for (const auto& [property, value] : level.properties)
      EXPECT_EQ(again.properties.at(property), value) << property << " comes from the level before";
    const auto& p = level.properties;
    auto text = [&](const char* property) { return p.at(property); };
    auto number = [&](const char* property) { return fresh->Number(property); };

    const std::string type = text("Type");
    EXPECT_TRUE(kTypes.count(type)) << type;
    EXPECT_TRUE(HasText(text("NameText")));
    EXPECT_TRUE(HasText(text("Description")));
    // The world, its way points, the rival.
    ASSERT_TRUE(fs::is_regular_file("Data/Worlds/" + text("World") + ".zsc")) << text("World");
    std::map<std::string, std::string> bodies = WorldBodies(env, text("World"));
    const bool duel = type == "battle" || type == "survival";
    EXPECT_TRUE(bodies.count("wp_player"));
    if (duel) {
      EXPECT_TRUE(bodies.count("wp_enemy"));
      EXPECT_TRUE(fs::is_regular_file("Data/Scripts/actors/" + text("Enemy") + ".zsc")) << text("Enemy");
    }
    // What the world's set-up adds: the camera, the effect lights, the picking ray, the board's
    // grid and the duellists.
    for (const char* made : {"Camera", "ExplosionLight", "ProjectileLight", "ExtraLight", "GameRayCast", "gamegrid"})
      bodies.emplace(made, "");
    if (bodies.count("wp_player")) bodies.emplace("player", "ACTOR");
    if (duel && bodies.count("wp_enemy")) bodies.emplace("enemy", "ACTOR");
    EXPECT_TRUE(fs::is_regular_file("Data/Audio/music/" + text("Music") + ".ogg")) << text("Music");
    EXPECT_EQ(Channels("Data/Audio/music/" + text("Music") + ".ogg"), 2) << text("Music");
    // The board: 2 to 16 cells a side, each with room for its token.
    const float n = number("BoardTokenCount");
    EXPECT_TRUE(n >= 2 && n <= 16 && n == std::floor(n)) << n;
    EXPECT_GT((number("BoardSize") - (n + 1) * number("BoardGap")) / n, 0.0f);
    EXPECT_GT(number("ManaAmount"), 0.0f);
    EXPECT_GE(number("ManaTimeRate"), 0.0f);
    EXPECT_GT(number("WarpInTime"), 0.0f);  // a refill every WarpInTime seconds
    // Potions name token kinds or none, and take a positive count of tokens to fill.
    for (const char* kind : {"SpecialTaskParam0", "SpecialTaskParam1"}) {
      const float k = number(kind);
      EXPECT_TRUE(k == -1 || (k >= 0 && k <= 6 && k == std::floor(k))) << kind << " " << k;
    }
    EXPECT_GT(number("SpecialTaskParam2"), 0.0f);
    if (type == "potion") {
      EXPECT_TRUE(number("SpecialTaskParam0") >= 0 || number("SpecialTaskParam1") >= 0);
    }
    // The level's crystal on its chapter's progress wreath: inside the picture, on a socket.
    Picture crystal, bar;
    ASSERT_TRUE(crystal.Load("gui/main/" + text("CrystalImage"))) << text("CrystalImage");
    ASSERT_TRUE(bar.Load(name >= "level_4_01" ? "gui/main/progress_bar_02" : "gui/main/progress_bar"));
    const float cx = number("CrystalX"), cy = number("CrystalY");
    if (name.rfind("level_", 0) == 0) {
      EXPECT_TRUE(cx >= 0 && cy >= 0 && cx + crystal.width <= bar.width && cy + crystal.height <= bar.height) << cx << " " << cy;
      EXPECT_GT(bar.Alpha(uint32_t(cx) + crystal.width / 2, uint32_t(cy) + crystal.height / 2), 200) << "no socket there";
    }

    // The queue, line by line.
    std::vector<std::string> words;
    std::set<int> chances;
    std::set<std::string> created;
    int layers = 0, doubleLayers = 0;
    auto body = [&](const std::string& what) {
      EXPECT_TRUE(bodies.count(what) || created.count(what)) << "no body '" << what << "'";
    };
    for (const auto& c : level.queue) {
      const std::string& w = c[0];
      words.push_back(w);
      if (w == "setlight") {
        EXPECT_EQ(c.size(), 11u) << "setlight wants all ten values";
      }
      if (w == "tokenchance" && Arg(c, 1) >= 0 && Arg(c, 1) <= 6 && Arg(c, 2) > 0) chances.insert(int(Arg(c, 1)));
      if (w == "wait") {
        EXPECT_GT(Arg(c, 1), 0.0f) << "a wait of 0 is never counted down";
      }
      EXPECT_NE(w, "waituntilmoney") << "no level has money";
      if (w == "talk" || w == "addhint") {
        EXPECT_TRUE(HasText(c.at(1))) << c.at(1);
      }
      if (w == "showbriefing" || w == "guitext") {
        EXPECT_TRUE(HasText(c.at(2))) << c.at(2);
      }
      if (w == "guitext" && Arg(c, 1) == 2) {
        EXPECT_NE(std::string(cInterpreter::GetText(c.at(2).c_str()).CStr()).find('\n'), std::string::npos)
            << c.at(2) << ": a two-line text";
      }
      if (w == "changemusic") {
        EXPECT_EQ(Channels("Data/Audio/music/" + c.at(1) + ".ogg"), 2) << c.at(1);
      }
      if (w == "sfx") {
        EXPECT_TRUE(fs::is_regular_file("Data/Audio/sfx/" + c.at(1) + ".ogg")) << c.at(1);
      }
      if (w == "cam" || w == "camt") body(c.at(2));
      if (w == "actor") {
        if (c.at(1) == "create") {
          EXPECT_TRUE(fs::is_regular_file("Data/Scripts/actors/" + c.at(4) + ".zsc")) << c.at(4);
          created.insert(c.at(2));
          body(c.at(3));
        } else {
          body(c.at(2));
          if (c.at(1) == "pos" || c.at(1) == "dir") body(c.at(3));
        }
      }
      for (const char* named : {"playanim", "playloopanim", "endanim", "fadeitem", "explosion", "glow", "lighteffect", "smoke",
                                "mist", "extralight", "fire", "ultrabeam", "beam", "blast"})
        if (w == named) body(c.at(1));
      if (w == "beam" || w == "blast") body(c.at(2));
      if (w == "addcrystal") {
        EXPECT_TRUE(Arg(c, 1) >= 0 && Arg(c, 1) < n && Arg(c, 2) >= 0 && Arg(c, 2) < n) << "a cell off the board";
        layers += Arg(c, 3) >= 1;
        doubleLayers += Arg(c, 3) >= 2;
      }
    }
    EXPECT_FALSE(chances.empty()) << "no token kind can be drawn";
    auto at = [&](const std::string& w) { return size_t(std::find(words.begin(), words.end(), w) - words.begin()); };
    auto last = [&](const std::string& w) { return size_t(words.rend() - std::find(words.rbegin(), words.rend(), w)) - 1; };
    ASSERT_LT(at("start"), words.size());
    // Light, chances and the board's size run in the set-up pass, before it stops at waitforload;
    // the board is laid out and filled in frames, before play starts.
    for (const char* setup : {"setlight", "tokenchance", "initparams"}) {
      EXPECT_LT(at(setup), at("waitforload")) << setup;
    }
    EXPECT_LT(at("waitforload"), at("boardinit"));
    EXPECT_LT(at("boardinit"), at("generateboard"));
    EXPECT_LT(at("generateboard"), at("start"));
    if (type == "menu") {
      EXPECT_EQ(words.front(), "menumode");
      continue;
    }
    ASSERT_LT(at("waitforwin"), words.size());
    if (type == "scroll") {
      EXPECT_GT(layers, 0) << "a scroll level without covered fields never ends";
      body(text("CrystalWP"));
    }
    if (name.rfind("level_", 0) != 0) continue;
    // A story level lifts the menu's backdrop after its briefing, before play, and speaks again
    // once it is won.
    EXPECT_LT(at("showbriefing"), at("storyend"));
    EXPECT_LT(at("storyend"), at("start"));
    EXPECT_GT(words.size(), last("waitforwin") + 1) << "no story after the win";
    if (name == "level_1_03") {
      EXPECT_GT(doubleLayers, 0);
    }
  }
}

// The story, from its first level on: ascending, each level once, as the list says.
TEST(StoryDataTest, TheStoryRunsFromItsFirstLevelToTheEnd) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  struct Step {
    const char* level;
    const char* type;
    const char* enemy;
  };
  const Step story[] = {{"level_1_01", "battle", "witch"},
                        {"level_1_02", "potion", ""},
                        {"level_1_03", "scroll", ""},
                        {"level_1_04", "battle", "witch"},
                        {"level_1_05", "battle", "witch"},
                        {"level_1_20", "battle", "witch"},
                        {"level_2_01", "battle", "deathwizard"},
                        {"level_2_05", "potion", ""},
                        {"level_2_20", "battle", "deathwizard_med"},
                        {"level_3_01", "potion", ""},
                        {"level_3_04", "battle", "wingeddemon"},
                        {"level_3_07", "scroll", ""},
                        {"level_3_20", "battle", "wingeddemon_med"},
                        {"level_3_21", "potion", ""},
                        {"level_4_01", "battle", "darkmage"},
                        {"level_4_03", "battle", "darkmage_med"},
                        {"level_4_05", "battle", "wingeddemon_chief"},
                        {"level_4_09", "battle", "deathwizard_chief"},
                        {"level_4_10", "battle", "darkmage_chief"}};
  const std::vector<std::string> all = LevelNames();
  auto level = LevelProbe(env);
  std::string name = "level_1_01";
  std::set<std::string> seen;
  size_t step = 0;
  while (name != "end") {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::binary_search(all.begin(), all.end(), name)) << "NextLevel names no level: the story would end";
    ASSERT_TRUE(seen.insert(name).second) << "visited twice";
    ASSERT_LT(step, std::size(story));
    EXPECT_EQ(name, story[step].level);
    const Loaded l = Load(env, level.get(), name);
    EXPECT_EQ(l.properties.at("Type"), story[step].type);
    if (std::string(story[step].enemy) != "") {
      EXPECT_EQ(l.properties.at("Enemy"), story[step].enemy);
    }
    const std::string next = l.properties.at("NextLevel");
    if (next != "end") {
      EXPECT_GT(next, name) << "the story goes back";
    }
    name = next;
    ++step;
  }
  EXPECT_EQ(step, std::size(story));
}

// The two challenges: a timed one whose mana can be filled, a survival one that starts with the
// death wizard; both with every token kind at a grade the slot pictures have.
TEST(StoryDataTest, TheChallengesAreTimedAndSurvival) {
  BuiltDataEnv env;
  env.interpreter->LoadLanguage();
  env.manager->CreateBuiltIns(0);
  auto level = LevelProbe(env);
  const std::vector<std::string> kinds = ScriptsIn("Data/Scripts/tokens");
  for (const auto& [name, type] : {std::pair<std::string, std::string>{"challenge_01", "timed"}, {"challenge_02", "survival"}}) {
    SCOPED_TRACE(name);
    const Loaded l = Load(env, level.get(), name);
    EXPECT_EQ(l.properties.at("Type"), type);
    // A stage is raised when the mana passes ManaAmount - 4, after starting at half of it.
    if (type == "timed") {
      EXPECT_GE(level->Number("ManaAmount"), 8.0f);
    }
    if (type == "survival") {
      EXPECT_EQ(l.properties.at("Enemy"), "deathwizard");
    }
    for (size_t k = 0; k < kinds.size(); ++k) {
      const float grade = level->Number(("Challenge_TokenLevel" + std::to_string(k)).c_str());
      EXPECT_TRUE(grade >= 0 && grade <= 3 && grade == std::floor(grade)) << k << " " << grade;
      auto token = TokenProbe(kinds[k]);
      RunClean(env, token.get(), "scripts/tokens/" + kinds[k]);
      // Grades 0 to 3: the slot pictures "tokens/" + power-up + "_" + two digits.
      for (int g = 0; g <= 3; ++g)
        EXPECT_TRUE(fs::is_regular_file("Data/Textures/tokens/" + Lower(token->Text("PowerUp")) + "_0" + std::to_string(g) + ".ztx"))
            << token->Text("PowerUp") << " " << g;
    }
  }
}

}  // namespace
