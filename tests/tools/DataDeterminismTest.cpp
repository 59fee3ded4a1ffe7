// The same sources give the same bytes: a build into a fresh folder is identical, file by file, to
// the one the other tests read.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "tests/tools/DataBuild.h"

namespace {

namespace fs = std::filesystem;

// Reads two build folders into maps from relative path to whole file content and compares them.
// Keys relative to each root let the same file match although the folders differ. Directories are
// skipped, so an empty one goes unnoticed.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[fs::relative(e.path(), root).string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

TEST(DataDeterminismTest, TwoBuildsGiveIdenticalBytes) {
  datatest::TempFolder fresh;
  ASSERT_TRUE(datatest::BuildAll(fresh.Path()));
  const auto a = Contents(fresh.Path()), b = Contents(datatest::BuiltRun());
  ASSERT_FALSE(a.empty());
  // With equal counts, finding each name of a in b proves the same set of names; without this
  // check a file only in b would slip through.
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    ASSERT_NE(it, b.end()) << name;
    // Compared as a bool so that a failure prints the name, not both files' raw bytes.
    EXPECT_TRUE(bytes == it->second) << name << " differs between builds";
    EXPECT_EQ(name.find(".part"), std::string::npos) << "temporary file left: " << name;
  }
  // Two builds that both lack a file would still match, so some outputs are required by name.
  for (const char* expected : {"Data/Scripts/lang7.zln", "Data/Scripts/lang7_chars.zsc", "Data/Textures/Fonts/system.ztx",
                               "Data/FontMetrics/menufont_02.zfm", "Data/Audio/music/menu.ogg", "branding/splash3.jpg",
                               "Data/Models/actors/witch.z3dt", "Data/Models/actors/witch_stand.zant",
                               "Data/Worlds/meadow_01.zsc", "Data/Scripts/levels/level_1_01.zsc"})
    EXPECT_TRUE(a.count(expected)) << expected;
}

}  // namespace
