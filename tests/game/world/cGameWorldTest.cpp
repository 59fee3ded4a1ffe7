// The world as the entities see it: the fixed physics step, the frame time in the first step
// only, one confirmed removal deleted per step, and the physics world of the bodies that join it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "scene/cPhysicsWorld.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/world/WorldTestSupport.h"

namespace {

using entitytest::BoardEnv;
using worldtest::cStepProbe;

TEST(cGameWorldTest, BodiesSeeWholeStepsWithTheFrameTimeOnlyInTheFirst) {
  BoardEnv env;
  auto* probe = new cStepProbe;
  probe->AttachTo(env.world, "probe");
  env.world->Update(0.025f, 0.025f);
  const std::vector<std::pair<float, float>> twoSteps = {{0.01f, 0.025f}, {0.01f, 0.0f}};
  EXPECT_EQ(probe->steps, twoSteps);
  probe->steps.clear();
  // Half a step left over, and another small frame: no whole step, the frame time alone.
  env.world->Update(0.001f, 0.001f);
  const std::vector<std::pair<float, float>> noStep = {{0.0f, 0.001f}};
  EXPECT_EQ(probe->steps, noStep);
}

TEST(cGameWorldTest, EachStepDeletesOneConfirmedRemoval) {
  BoardEnv env;
  for (const char* name : {"a", "b", "c"}) env.world->SpawnEntity(name, "ARROW")->MarkRemoved();
  env.world->Update(0.02f, 0.02f);
  EXPECT_EQ(env.world->GetChildCount(), 1);
  env.world->Update(0.01f, 0.01f);
  EXPECT_EQ(env.world->GetChildCount(), 0);
  // Without a frame time the removal is never confirmed.
  env.world->SpawnEntity("d", "ARROW")->MarkRemoved();
  env.world->Update(0.05f, 0.0f);
  EXPECT_EQ(env.world->GetChildCount(), 1);
}

TEST(cGameWorldTest, FieldsEnterThePhysicsWorldAndLeaveItWhenDeleted) {
  BoardEnv env;
  auto* field = static_cast<cPhysicsEntity*>(env.world->SpawnEntity("f", "FIELD"));
  auto* token = static_cast<cPhysicsEntity*>(env.world->SpawnEntity("t", "TOKEN"));
  cPhysicsWorld* physics = env.world->GetPhysicsWorld();
  EXPECT_TRUE(physics->Contains(field));
  EXPECT_FALSE(physics->Contains(token));
  EXPECT_FALSE(field->Collides());
  env.world->DeleteBody(field);
  EXPECT_EQ(physics->GetEntityCount(), 0);
  EXPECT_TRUE(env.world->IsEntityListChanged());
}

}  // namespace
