// The demo data's duellists as the game loads them: every actor class script runs into a spawned
// actor without a warning, fills all eighteen animation slots, dresses its parts, shows its glows
// at the four effect nodes, and plays every action to its end with its class's sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/entities/ActorTestSupport.h"
#include "tests/tools/DataBuild.h"

namespace {

namespace fs = std::filesystem;
using entitytest::ActorEnv;

// The built models, actor scripts and actor sounds, copied into the environment's data folder.
void CopyActorData(const fs::path& data) {
  const fs::path built = datatest::BuiltRun() / "Data";
  for (const char* folder : {"Models/actors", "Scripts/actors"}) {
    fs::create_directories(data / folder);
    fs::copy(built / folder, data / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  fs::create_directories(data / "Audio/sfx");
  for (const auto& entry : fs::directory_iterator(built / "Audio/sfx")) {
    if (entry.path().filename().string().rfind("actor_", 0) == 0) {
      fs::copy_file(entry.path(), data / "Audio/sfx" / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
}

bool HasSlot(cAnimatedObject* figure, int32_t slot) {
  for (int32_t i = 0; i < figure->GetNodeCount(); ++i) {
    if (figure->GetNode(i)->HasTrack(slot)) return true;
  }
  return false;
}

// The parts (sub-meshes of the figure's skins) that carry the material.
int PartsWith(cAnimatedObject* figure, const std::string& material) {
  int n = 0;
  for (int32_t i = 0; i < figure->GetNodeCount(); ++i) {
    cBone* node = figure->GetNode(i);
    if (node->GetModelCount() == 0) continue;
    cModel* skin = node->GetModel(0);
    for (int32_t m = 0; m < skin->GetSubMeshCount(); ++m) {
      cMaterial* on = skin->GetMaterial(m);
      n += on && on->GetName() == material.c_str() ? 1 : 0;
    }
  }
  return n;
}

TEST(ActorDataTest, EveryActorClassLoadsWholeAndPlaysEachActionQuietly) {
  ActorEnv env;
  CopyActorData(fs::current_path() / "Data");
  std::vector<std::string> classes;
  for (const auto& entry : fs::directory_iterator(datatest::BuiltRun() / "Data/Scripts/actors")) {
    classes.push_back(entry.path().stem().string());
  }
  std::sort(classes.begin(), classes.end());
  ASSERT_EQ(classes.size(), 11u);
  for (const std::string& actorClass : classes) {
    SCOPED_TRACE(actorClass);
    env.log.Clear();
    ceActor* actor = env.SpawnActor("actor", actorClass);
    ASSERT_TRUE(actor->IsReady());
    cAnimatedObject* figure = actor->GetAnimatedObject();
    ASSERT_GT(figure->GetNodeCount(), 0);
    for (int32_t slot = 0; slot < ceActor::kSlotCount; ++slot) EXPECT_TRUE(HasSlot(figure, slot)) << slot;
    for (const char* material : {"Material1", "Material2", "Material3"}) {
      EXPECT_GT(PartsWith(figure, actor->GetStringProperty(material).CStr()), 0) << material;
    }
    env.Step(0.02f);
    for (int32_t i = 0; i < ceActor::kEffectSpriteCount; ++i) EXPECT_TRUE(actor->GetEffectSprite(i)->IsVisible()) << i;
    EXPECT_NE(actor->GetWandPosition(false), actor->GetWandPosition(true));
    // Each action to its end and back to standing; the win holds, the death ends it all.
    for (int32_t action : {10, 11, 12, 13, 14, 15, 16, 17, 5, 6, 1, 2, 7, 8, 9}) {
      SCOPED_TRACE(action);
      actor->SetAction(action);
      EXPECT_GT(env.StepUntil([&] { return actor->GetAction() == ceActor::kStand; }, 1000), 0);
    }
    actor->SetAction(ceActor::kWin);
    env.Step(3.0f);
    EXPECT_EQ(actor->GetAction(), ceActor::kWin);
    env.world->DeleteBody(actor);
    actor = env.SpawnActor("actor", actorClass);
    actor->SetAction(ceActor::kDie);
    EXPECT_GT(env.StepUntil([&] { return !env.world->FindBody("actor"); }, 1000), 0);
    EXPECT_TRUE(env.log.Messages().empty()) << env.log.Messages().front();
  }
}

}  // namespace
