// The story's data on the real level and world: every shipped level script loaded on a cLevel,
// its world script run into a cGameWorld that is then set up (the duellists, the board, the
// queue's synchronous pass), and its queued lines run through the level's own Execute, each
// checked first against the world as it stands and the data (the bodies, texts, sounds and
// pictures it names, its board, potions and scroll); the chain of the story from its first level;
// the challenges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cInterpreter.h"
#include "core/cOggReader.h"
#include "core/cProperty.h"
#include "game/entities/ceActor.h"
#include "game/entities/ceToken.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/tools/DataBuild.h"
#include "tests/tools/ScriptProbe.h"

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kTypes = {"battle", "survival", "timed", "potion", "scroll", "challenge", "menu"};

// A fresh world (prototypes, not set up) over the built data: the seven shipped token kinds, the
// actor classes, the texts.
class LevelDataEnv : public worldtest::WorldEnv {
 public:
  LevelDataEnv() {
    fs::remove_all("Data/Scripts/tokens");
    fs::copy(datatest::BuiltRun() / "Data", "Data", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game->LoadTokenKinds();
    interpreter->LoadLanguage();
    log.Clear();
  }
  // Every warning logged since the last call, as failures.
  void ExpectQuiet(const std::string& what) {
    for (const auto& line : log.Lines())
      if (line.level >= 2) ADD_FAILURE() << what << ": " << line.moduleName << ": " << line.message;
    log.Clear();
  }
  // The world of the level the game holds, built as a load builds it: cleared, the presets, the
  // world script, then set up (which places the duellists and builds the board).
  void BuildWorld(const std::string& worldName) {
    world->Clear();
    world->ResetFog();
    world->CreateParticlePresets();
    interpreter->SetCurrentModule(world);
    interpreter->RunScript(("Worlds/" + worldName).c_str(), nullptr);
    interpreter->SetCurrentModule(nullptr);
    world->Setup();
  }
};

// Every property of the level as text, as its script left it.
std::map<std::string, std::string> Snapshot(cLevel* level) {
  std::map<std::string, std::string> out;
  cSearchableArray& properties = level->GetProperties();
  for (int32_t i = 0; i < properties.GetCount(); ++i) {
    auto* p = static_cast<cProperty*>(properties.Get(i));
    const std::string name = p->GetDisplayName().CStr();
    if (p->IsString()) {
      out[name] = level->GetStringProperty(name.c_str()).CStr();
      continue;
    }
    level->GetProperty(name.c_str(), 0);
    std::string values;
    for (int32_t k = 0; k < p->GetCount(); ++k) values += std::to_string(p->GetValue(k)) + " ";
    out[name] = values;
  }
  return out;
}

// A queued line in its words; quoted words keep their blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const size_t end = line.find_first_of(" \t", i);
      word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    out.push_back(word);
  }
  return out;
}

// Loads the level as the game does; its queue as it stands after the script.
std::vector<std::string> Load(LevelDataEnv& env, cLevel* level, const std::string& name) {
  env.log.Clear();
  level->Load(name.c_str(), false);
  env.ExpectQuiet("Scripts/Levels/" + name);
  std::vector<std::string> queue;
  for (int32_t i = 0; i < level->GetQueueLength(); ++i) queue.push_back(level->GetQueuedLine(i).CStr());
  return queue;
}

std::vector<std::string> LevelNames() { return scriptprobe::ScriptsIn(datatest::BuiltRun() / "Data/Scripts/levels"); }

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

// One table over every level, each loaded on a fresh level and again on a level that has loaded
// every other level before it (the properties a level reads are its own), its world built and set
// up, and its queue run line by line on the level, each line checked against the world as it
// stands and the data first.
TEST(LevelDataTest, EveryLevelRunsOnItsWorldSettingWhatItReadsAndNamingOnlyWhatExists) {
  LevelDataEnv env;
  const std::vector<std::string> names = LevelNames();
  ASSERT_GE(names.size(), 23u);
  auto used = std::make_unique<cLevel>();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto fresh = std::make_unique<cLevel>();
    cLevel* level = fresh.get();
    const std::vector<std::string> queue = Load(env, level, name);
    const std::map<std::string, std::string> properties = Snapshot(level);
    for (const std::string& other : names)
      if (other != name) Load(env, used.get(), other);
    Load(env, used.get(), name);
    for (const auto& [property, value] : Snapshot(used.get()))
      EXPECT_EQ(properties.at(property), value) << property << " comes from the level before";
    auto text = [&](const char* property) { return std::string(level->GetStringProperty(property).CStr()); };
    auto number = [&](const char* property) { return level->GetProperty(property, 0); };

    const std::string type = text("Type");
    EXPECT_TRUE(kTypes.count(type)) << type;
    EXPECT_TRUE(scriptprobe::HasText(text("NameText")));
    EXPECT_TRUE(scriptprobe::HasText(text("Description")));
    const bool duel = type == "battle" || type == "survival";
    if (duel) {
      EXPECT_TRUE(fs::is_regular_file("Data/Scripts/actors/" + text("Enemy") + ".zsc")) << text("Enemy");
    }
    EXPECT_EQ(Channels("Data/Audio/music/" + text("Music") + ".ogg"), 2) << text("Music");
    // The board: 2 to 16 cells a side, each with room for its token.
    const float n = number("BoardTokenCount");
    EXPECT_TRUE(n >= 2 && n <= 16 && n == std::floor(n)) << n;
    EXPECT_GT(level->GetTileSize(), 0.0f);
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

    // The world, set up: both duellists at their way points.
    ASSERT_TRUE(fs::is_regular_file("Data/Worlds/" + text("World") + ".zsc")) << text("World");
    env.game->SetLevel(level);
    env.BuildWorld(text("World"));
    env.ExpectQuiet("Worlds/" + text("World") + " set up");
    cBody* wpPlayer = env.world->FindBody("wp_player");
    cBody* wpEnemy = env.world->FindBody("wp_enemy");
    ASSERT_NE(wpPlayer, nullptr);
    ceActor* player = env.world->GetPlayerActor();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(std::string(player->GetClassName().CStr()), "quillaven");
    EXPECT_EQ(player->GetPosition(), wpPlayer->GetPosition());
    if (duel) {
      ASSERT_NE(wpEnemy, nullptr);
      ceActor* enemy = env.world->GetEnemyActor();
      ASSERT_NE(enemy, nullptr);
      EXPECT_EQ(std::string(enemy->GetClassName().CStr()), text("Enemy"));
      EXPECT_EQ(enemy->GetPosition(), wpEnemy->GetPosition());
    }

    // The queue, line by line: those the synchronous pass ran, then the rest through Execute.
    const size_t ran = queue.size() - size_t(level->GetQueueLength());
    std::vector<std::string> words;
    int layers = 0, doubleLayers = 0;
    auto body = [&](const std::string& what) {
      EXPECT_NE(env.world->FindBody(what.c_str()), nullptr) << "no body '" << what << "'";
    };
    for (size_t i = 0; i < queue.size(); ++i) {
      const std::vector<std::string> c = Words(queue[i]);
      SCOPED_TRACE(queue[i]);
      ASSERT_FALSE(c.empty());
      const std::string& w = c[0];
      words.push_back(w);
      if (w == "setlight") {
        EXPECT_EQ(c.size(), 11u) << "setlight wants all ten values";
      }
      if (w == "wait") {
        EXPECT_GT(Arg(c, 1), 0.0f) << "a wait of 0 is never counted down";
      }
      EXPECT_NE(w, "waituntilmoney") << "no level has money";
      if (w == "talk" || w == "addhint") {
        EXPECT_TRUE(scriptprobe::HasText(c.at(1))) << c.at(1);
      }
      if (w == "showbriefing" || w == "guitext") {
        EXPECT_TRUE(scriptprobe::HasText(c.at(2))) << c.at(2);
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
      if (i >= ran) {
        level->Execute(queue[i].c_str());
        env.ExpectQuiet(queue[i]);
      }
    }
    // The set-up pass gave the board's draw its chances.
    bool anyChance = false;
    for (int32_t k = 0; k < cLevel::kTokenKinds; ++k) anyChance = anyChance || level->GetTokenChance(k) > 0.0f;
    EXPECT_TRUE(anyChance) << "no token kind can be drawn";
    auto at = [&](const std::string& w) { return size_t(std::find(words.begin(), words.end(), w) - words.begin()); };
    auto last = [&](const std::string& w) { return size_t(words.rend() - std::find(words.rbegin(), words.rend(), w)) - 1; };
    ASSERT_LT(at("start"), words.size());
    // Light, chances and the board's size run in the set-up pass, before it stops at waitforload;
    // the board is laid out and filled in frames, before play starts.
    for (const char* setup : {"setlight", "tokenchance", "initparams"}) {
      EXPECT_LT(at(setup), ran) << setup << " is left for the frames";
    }
    EXPECT_LT(at("waitforload"), at("boardinit"));
    EXPECT_LT(at("boardinit"), at("generateboard"));
    EXPECT_LT(at("generateboard"), at("start"));
    if (type == "menu") {
      EXPECT_EQ(words.front(), "menumode");
      env.game->SetLevel(env.level.get());
      continue;
    }
    EXPECT_LT(at("waitforwin"), words.size());
    if (type == "scroll") {
      EXPECT_GT(layers, 0) << "a scroll level without covered fields never ends";
      body(text("CrystalWP"));
    }
    if (name.rfind("level_", 0) == 0) {
      // A story level lifts the menu's backdrop after its briefing, before play, and speaks again
      // once it is won.
      EXPECT_LT(at("showbriefing"), at("storyend"));
      EXPECT_LT(at("storyend"), at("start"));
      EXPECT_GT(words.size(), last("waitforwin") + 1) << "no story after the win";
    }
    if (name == "level_1_03") {
      EXPECT_GT(doubleLayers, 0);
    }
    env.game->SetLevel(env.level.get());
  }
  env.world->Clear();
}

// The story, from its first level on: ascending, each level once, as the list says.
TEST(LevelDataTest, TheStoryRunsFromItsFirstLevelToTheEnd) {
  LevelDataEnv env;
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
  cLevel* level = env.level.get();
  std::string name = "level_1_01";
  std::set<std::string> seen;
  size_t step = 0;
  while (name != "end") {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::binary_search(all.begin(), all.end(), name)) << "NextLevel names no level: the story would end";
    ASSERT_TRUE(seen.insert(name).second) << "visited twice";
    ASSERT_LT(step, std::size(story));
    EXPECT_EQ(name, story[step].level);
    Load(env, level, name);
    EXPECT_EQ(std::string(level->GetStringProperty("Type").CStr()), story[step].type);
    if (std::string(story[step].enemy) != "") {
      EXPECT_EQ(std::string(level->GetStringProperty("Enemy").CStr()), story[step].enemy);
    }
    const std::string next = level->GetStringProperty("NextLevel").CStr();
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
TEST(LevelDataTest, TheChallengesAreTimedAndSurvival) {
  LevelDataEnv env;
  cLevel* level = env.level.get();
  for (const auto& [name, type] : {std::pair<std::string, std::string>{"challenge_01", "timed"}, {"challenge_02", "survival"}}) {
    SCOPED_TRACE(name);
    Load(env, level, name);
    EXPECT_EQ(std::string(level->GetStringProperty("Type").CStr()), type);
    // A stage is raised when the mana passes ManaAmount - 4, after starting at half of it.
    if (type == "timed") {
      EXPECT_GE(level->GetProperty("ManaAmount", 0), 8.0f);
    }
    if (type == "survival") {
      EXPECT_EQ(std::string(level->GetStringProperty("Enemy").CStr()), "deathwizard");
    }
    ASSERT_EQ(env.game->GetTokenKindCount(), 7);
    for (int32_t k = 0; k < 7; ++k) {
      const float grade = level->GetProperty(("Challenge_TokenLevel" + std::to_string(k)).c_str(), 0);
      EXPECT_TRUE(grade >= 0 && grade <= 3 && grade == std::floor(grade)) << k << " " << grade;
      auto* token = static_cast<ceToken*>(env.world->SpawnEntity(("t" + std::to_string(k)).c_str(), "TOKEN"));
      ASSERT_NE(token, nullptr);
      token->SetTokenClassByIndex(k);
      const std::string powerUp = scriptprobe::Lower(token->GetStringProperty("PowerUp").CStr());
      // Grades 0 to 3: the slot pictures "tokens/" + power-up + "_" + two digits.
      for (int g = 0; g <= 3; ++g)
        EXPECT_TRUE(fs::is_regular_file("Data/Textures/tokens/" + powerUp + "_0" + std::to_string(g) + ".ztx")) << powerUp << " " << g;
      env.world->DeleteBody(token);
    }
  }
}

}  // namespace
