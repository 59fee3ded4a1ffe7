#include <gtest/gtest.h>

#include "tests/game/entities/ActorTestSupport.h"

namespace {
using entitytest::ActorEnv;

TEST(ceActorTest, Smoke) {
  ActorEnv env;
  ceActor* a = env.SpawnActor("player", "quillaven");
  for (auto& m : env.log.Messages()) ADD_FAILURE() << m;
  ASSERT_TRUE(a->IsReady());
  cAnimatedObject* o = a->GetAnimatedObject();
  EXPECT_EQ(o->GetNodeCount(), 7);
  for (int s = 0; s < 18; ++s) EXPECT_TRUE(entitytest::SpineTrack(a, s)) << s;
  EXPECT_EQ(entitytest::PartMaterial(a, "clothes"), "SYSTEM/lightedbright");
  env.Step(0.5f);
  EXPECT_NE(a->GetWandPosition(false), cVector3());
  printf("wand %f %f %f\n", a->GetWandPosition(false).x, a->GetWandPosition(false).y, a->GetWandPosition(false).z);
  printf("left %f\n", o->GetAnimationTimeLeft());
  for (auto& m : env.log.Messages()) ADD_FAILURE() << m;
}
}  // namespace
