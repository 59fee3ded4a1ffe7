// World saves: the world written back as its world script, what is left out, the time-stamped
// backup of the file it replaces, the files it must not touch, and a save that loads back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/cJobHandler.h"
#include "platform/clock.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/game/world/WorldTestSupport.h"

namespace {

namespace fs = std::filesystem;
using shelltest::Slurp;

// The world's folder of the test's data, and a UTC clock the test sets.
struct SaveEnv {
  SaveEnv() {
    SetClock(9);
    // The level's board is the level's to build again: a world without one.
    env.game->SetLevel(nullptr);
    env.log.Clear();
  }
  // The fixed clock is not part of this object but of the platform, so it would carry over into
  // later tests if it were not released here.
  ~SaveEnv() { platform::UnfixUtcTime(); }
  void SetClock(int second) { platform::FixUtcTime({2024, 5, 6, 7, 8, second, 0, 1}); }
  static std::string World(const std::string& name) { return "Data/Worlds/" + name; }
  static std::vector<std::string> Files() { return shelltest::NamesIn("Data/Worlds"); }
  // The type is written onto a plain body instead of going through SpawnEntity, so a body can
  // carry a type name without being made by it.
  cBody* Plain(const char* bodyName, const char* type) {
    auto* body = new cBody;
    body->SetType(type);
    body->AttachTo(env.world, bodyName);
    return body;
  }
  static std::string Block(cBody* body) {
    // The expected block wraps the body's own script, so comparisons with it check the frame, the
    // indent and the order of blocks, not the properties inside.
    return std::string("> \"") + body->name.CStr() + "\"\r\n" + body->SaveScript("\t", true).CStr() + "\t<\r\n\r\n";
  }

  worldtest::WorldEnv env;
};

TEST(cGameSaveTest, TheFileHoldsTheWorldsLinesThenWhatItsScriptSpawnsThenTheBlocksAndNothingElse) {
  SaveEnv s;
  cGameWorld* world = s.env.world;
  world->SetProperty("Width", 300.0f);
  // Taken before any body exists; it is the whole file for an empty world and the head of the file
  // for a full one.
  const std::string own = std::string(world->SaveScript("", false).CStr()) + "\r\n";
  fs::create_directories("Data/Worlds");
  s.env.game->SaveWorld("empty");
  EXPECT_EQ(Slurp(SaveEnv::World("empty.zsc")), own);

  // The jar gets a block but no SpawnEntity line in the file, unlike the lamp, the rock and the
  // waypoint.
  cBody* jar = s.Plain("a_jar", "JAR");
  // From here to the plain PROJECTILE body, nothing may reach the file: the bodies are left out
  // for being removed, marked unsaved, in the group Helpers, or for their name or type.
  world->SpawnEntity("b_removed", "STATIC")->MarkRemoved();
  world->SpawnEntity("c_unsaved", "STATIC")->SetSaved(false);
  world->SpawnEntity("d_helper", "LIGHT")->JoinGroup("Helpers");
  // These three share the type LIGHT with g_lamp, which is saved, so it is their names that keep
  // them out.
  world->SpawnEntity("ExplosionLight", "LIGHT");
  world->SpawnEntity("ProjectileLight", "LIGHT");
  world->SpawnEntity("ExtraLight", "LIGHT");
  for (const char* type : {"MOUSEDETECTORSPHERE", "TEXTHOLDER", "CAMERA", "PARTICLEHOLDER"}) {
    world->SpawnEntity((std::string("e_") + type).c_str(), type);
  }
  for (const char* type : {"ACTOR", "BODY", "PROJECTILE"}) s.Plain((std::string("e_") + type).c_str(), type);
  cBody* lamp = world->SpawnEntity("g_lamp", "LIGHT");
  cBody* rock = world->SpawnEntity("h_rock", "STATIC");
  rock->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  cBody* wp = world->SpawnEntity("i_wp", "WAYPOINT");
  wp->ConnectTo(lamp, false);

  s.env.game->SaveWorld("golden");
  // Spawn lines come before the first block, so when the script is run from the top, i_wp's block
  // can connect to a lamp that already exists.
  EXPECT_EQ(Slurp(SaveEnv::World("golden.zsc")),
            own + "SpawnEntity \"g_lamp\" \"LIGHT\"\r\nSpawnEntity \"h_rock\" \"STATIC\"\r\n"
                  "SpawnEntity \"i_wp\" \"WAYPOINT\"\r\n" +
                SaveEnv::Block(jar) + SaveEnv::Block(lamp) + SaveEnv::Block(rock) + SaveEnv::Block(wp));
  // The file is compared with the same script that Block() calls, so a connection missing from
  // both would go unnoticed without this check.
  EXPECT_NE(SaveEnv::Block(wp).find("ConnectTo \"g_lamp\""), std::string::npos);
  // Nothing existed before: no backups.
  EXPECT_EQ(SaveEnv::Files(), (std::vector<std::string>{"empty.zsc", "golden.zsc"}));
  EXPECT_EQ(s.env.log.Lines().size(), 0u);
}

TEST(cGameSaveTest, TheReplacedFileIsKeptUnderItsUtcStampAndAFileThatMustStayIsUntouched) {
  SaveEnv s;
  // The stamp ends at the minutes; the checks append the seconds, so a save at second 9 gives a
  // backup ending in 09.
  const std::string stamp = "#meadow20240506-0708";
  s.env.folder.Write("Worlds/meadow.zsc", "the old world\r\n");
  s.env.game->SaveWorld("meadow");
  const std::string first = Slurp(SaveEnv::World("meadow.zsc"));
  EXPECT_EQ(Slurp(SaveEnv::World(stamp + "09.zsc")), "the old world\r\n");

  // The same second again: the one backup of that second now holds the first save.
  s.env.world->SpawnEntity("rock", "STATIC");
  s.env.game->SaveWorld("meadow");
  const std::string second = Slurp(SaveEnv::World("meadow.zsc"));
  // The added rock makes the two saves differ; were they equal, the backup could not tell which of
  // them it holds.
  EXPECT_NE(second, first);
  EXPECT_EQ(Slurp(SaveEnv::World(stamp + "09.zsc")), first);
  s.SetClock(10);
  // Nothing was added since the last save, so the world file still equals second, and the later
  // checks rely on that.
  s.env.game->SaveWorld("meadow");
  EXPECT_EQ(Slurp(SaveEnv::World(stamp + "10.zsc")), second);
  EXPECT_EQ(SaveEnv::Files(), (std::vector<std::string>{stamp + "09.zsc", stamp + "10.zsc", "meadow.zsc"}));

  // A folder at the backup's name: no backup, so the world file stays as it was.
  s.SetClock(11);
  fs::create_directories(SaveEnv::World(stamp + "11.zsc"));
  // A new body makes the next save differ from second, so a file overwritten despite the failed
  // backup would be caught.
  s.env.world->SpawnEntity("stone", "STATIC");
  s.env.game->SaveWorld("meadow");
  EXPECT_TRUE(s.env.HasWarning("Cannot save world. Backup 'Worlds/" + stamp + "11.zsc' was not written; world 'meadow' is unchanged."));
  EXPECT_EQ(Slurp(SaveEnv::World("meadow.zsc")), second);

  // Read-only: the warning, no backup, the file as it was.
  s.SetClock(12);
  chmod(SaveEnv::World("meadow.zsc").c_str(), 0444);
  s.env.game->SaveWorld("meadow");
  EXPECT_TRUE(s.env.HasWarning("Cannot save world. World 'meadow' is read only."));
  EXPECT_EQ(Slurp(SaveEnv::World("meadow.zsc")), second);
  // The read-only check comes before the backup is made; the clock was moved on so that this name
  // cannot exist from an earlier save.
  EXPECT_FALSE(fs::exists(SaveEnv::World(stamp + "12.zsc")));
}

TEST(cGameSaveTest, ASavedWorldLoadsBackThroughTheGameAndSavesToTheSameBytes) {
  SaveEnv s;
  s.env.WriteModel("props/rock");
  s.env.folder.Write("Worlds/meadow.zsc",
                     "sp \"FogType\" 1\r\nsp \"FogColor\" \"ff203040\"\r\nsp \"Width\" 300\r\n"
                     "SpawnEntity \"rock\" \"STATIC\"\r\nSpawnEntity \"wp_player\" \"WAYPOINT\"\r\n"
                     "SpawnEntity \"wp_enemy\" \"WAYPOINT\"\r\nSpawnEntity \"lamp\" \"LIGHT\"\r\n"
                     "> \"rock\"\r\n\tsp \"Model\" \"props/rock\"\r\n\tsp \"Position\" 1 2 3\r\n\t<\r\n\r\n"
                     "> \"wp_player\"\r\n\tsp \"Position\" 0 30 0\r\n\tConnectTo \"wp_enemy\"\r\n\t<\r\n\r\n");
  // The loads run as jobs while the frames pass, so the handler must be there before the first
  // LoadWorld.
  cJobHandler jobs;
  s.env.game->LoadWorld("meadow", true, false);
  ASSERT_TRUE(shelltest::FramesThroughLoad(s.env.game.get()));
  s.env.game->SaveWorld("copy");
  const std::string saved = Slurp(SaveEnv::World("copy.zsc"));
  EXPECT_NE(saved.find("SpawnEntity \"rock\" \"STATIC\"\r\n"), std::string::npos);

  s.env.game->LoadWorld("copy", true, false);
  ASSERT_TRUE(shelltest::FramesThroughLoad(s.env.game.get()));
  // Equal bytes alone would not reveal a setting that the first load had already lost, so the fog
  // colour and the connection are looked up in the world itself.
  EXPECT_EQ(s.env.world->GetFogColor(), 0xFF203040u);
  EXPECT_TRUE(s.env.world->FindBody("wp_player")->IsConnectedTo(s.env.world->FindBody("wp_enemy")));
  s.env.game->SaveWorld("copy");
  EXPECT_EQ(Slurp(SaveEnv::World("copy.zsc")), saved);
  // The second save replaces the first, whose bytes move to the backup; the clock still stands at
  // second 9, hence the name.
  EXPECT_EQ(Slurp(SaveEnv::World("#copy20240506-070809.zsc")), saved);
  EXPECT_FALSE(s.env.HasWarning("Cannot"));
}

}  // namespace
