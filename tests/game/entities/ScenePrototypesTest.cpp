// The scene's entity classes follow the entity pattern: each prototype carries its tag and its
// class's properties with their ids and defaults, holds no models, and its spawns answer the body
// commands for their tag.
#include <gtest/gtest.h>

#include <string>

#include "core/cProperty.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;

// The text pointer decides how a row is checked: non-null compares text and ignores number, null
// compares number. An empty text default therefore has to be written as "", not as null.
struct PropertyRow {
  const char* tag;
  const char* name;
  int32_t id;
  const char* text;  // a text property's default; null for a number
  float number;
};

TEST(ScenePrototypesTest, EachPrototypeCarriesItsTagAndItsClassesProperties) {
  BoardEnv env;
  // Ids belong to a class and are not unique across the table: 26 is "Save_State" on COLLECTIBLE,
  // "MaxPlaySpeed" on ANIMATED and "Size" on GRID. "Mass" keeps 23 in its three rows, but only
  // CAMERA starts it at 1.
  const PropertyRow rows[] = {
      {"COLLECTIBLE", "Save_State", 26, nullptr, 0},
      {"COLLECTIBLE", "Save_ClassID", 27, nullptr, 0},
      // The field's own start: no sub-index.
      {"COLLECTIBLE", "Save_SubIndex", 28, nullptr, -1},
      {"COLLECTIBLE", "Save_FlyTime", 29, nullptr, 0},
      {"COLLECTIBLE", "Save_MaxFlyTime", 30, nullptr, 0},
      {"COLLECTIBLE", "Save_Size", 31, nullptr, 0},
      {"COLLECTIBLE", "Save_TargetSize", 32, nullptr, 0},
      {"COLLECTIBLE", "Save_EndPosition", 33, nullptr, 0},
      {"COLLECTIBLE", "Save_StartPosition", 34, nullptr, 0},
      {"COLLECTIBLE", "Save_Clickable", 35, nullptr, 0},
      {"COLLECTIBLE", "Save_TargetObjectID", 36, "", 0},
      {"COLLECTIBLE", "Save_ReferenceObjectID", 37, "", 0},
      {"COLLECTIBLE", "Save_Texture", 38, "", 0},
      {"CAMERA", "Mass", 23, nullptr, 1},
      {"LIGHT", "Position", 1, nullptr, 0},
      {"WAYPOINT", "IsSeedPlace", 23, nullptr, 0},
      {"WAYPOINT", "JarWaypointID", 26, nullptr, 0},
      {"STATIC", "Model", 23, "", 0},
      {"ANIMATED", "Model", 23, "", 0},
      {"ANIMATED", "Animation", 24, "", 0},
      {"ANIMATED", "MinPlaySpeed", 25, nullptr, 1},
      {"ANIMATED", "MaxPlaySpeed", 26, nullptr, 1},
      {"FOLIAGECONTROL", "Color", 29, "FFFFFFFF", 0},
      {"GRID", "Size", 26, nullptr, 0},
      {"GRID", "Spacing", 27, nullptr, 0},
      {"GRID", "HighlightEvery", 28, nullptr, 0},
      {"GRID", "Color", 29, "", 0},
      {"GRID", "ColorHighlight", 30, "", 0},
      {"MOUSERAYCAST", "Mass", 23, nullptr, 0},
      {"MOUSEDETECTORSPHERE", "Mass", 23, nullptr, 0},
      {"PARTICLEHOLDER", "Direction", 2, nullptr, 0},
      {"TEXTHOLDER", "Position", 1, nullptr, 0},
  };
  for (const PropertyRow& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + row.name);
    cBody* prototype = env.world->GetPrototype(row.tag);
    // A missing prototype ends the whole test, later rows included, since the lines below use the
    // pointer.
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetType(), row.tag);
    EXPECT_EQ(prototype->name, row.tag);
    EXPECT_EQ(prototype->GetModelCount(), 0);
    const cProperty* property = prototype->FindProperty(row.name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetId(), row.id);
    // The kind is checked before the value, so a number property that became text fails here and
    // not just through a strange default.
    EXPECT_EQ(property->IsString(), row.text != nullptr);
    if (row.text) {
      EXPECT_EQ(prototype->GetStringProperty(row.name), row.text);
    } else {
      EXPECT_EQ(prototype->GetProperty(row.name, 0), row.number);
    }
  }
}

TEST(ScenePrototypesTest, SpawnsConnectAndJoinTheirGroups) {
  BoardEnv env;
  struct Row {
    const char* tag;
    const char* group;  // null: none of its own
  };
  // A null group only skips the membership check; it does not claim that the body is in no group.
  const Row rows[] = {
      {"CAMERA", "PhysicsEntities"},       {"PARTICLEHOLDER", "ParticleHolders"}, {"LIGHT", nullptr},
      {"GRID", "Helpers"},                 {"STATIC", nullptr},                  {"ANIMATED", nullptr},
      {"MOUSERAYCAST", "Helpers"},         {"WAYPOINT", "WayPoints"},            {"COLLECTIBLE", "Collectibles"},
      {"FOLIAGECONTROL", "FoliageControls"}, {"MOUSEDETECTORSPHERE", "MouseDetectorSpheres"},
      {"TEXTHOLDER", "TextHolders"},
  };
  // The anchor exists before the loop because "ConnectTo" finds its target by name. It is a
  // WAYPOINT itself, and the "a_" prefix keeps the spawned names apart from it.
  cBody* anchor = env.world->SpawnEntity("anchor", "WAYPOINT");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    cBody* body = env.world->SpawnEntity((std::string("a_") + row.tag).c_str(), row.tag);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), row.tag);
    if (row.group) {
      EXPECT_TRUE(body->IsInGroup(row.group));
    }
    // Messages from the spawn are dropped first, so an empty log afterwards speaks for the
    // "ConnectTo" command alone.
    env.log.Clear();
    body->Execute("ConnectTo \"anchor\"");
    EXPECT_TRUE(body->IsConnectedTo(anchor));
    EXPECT_TRUE(env.log.Lines().empty());
  }
  // The world steps and saves them all.
  env.Step(0.5f);
  // Nothing is compared here. The point is that one step and one full save get through with the
  // twelve spawned classes and the anchor alive together, connections included.
  env.world->SaveScript("", true);
}

}  // namespace
