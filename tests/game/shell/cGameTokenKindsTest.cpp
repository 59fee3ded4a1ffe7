// The game's token kind list: one token per kind script, named after its file and kept in byte
// order of the names, so that a kind's index is its place in that order.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;

TEST(cGameTokenKindsTest, EveryKindScriptGivesOneTokenInNameOrder) {
  BoardEnv env;
  env.folder.Write("Scripts/tokens/Zed.zsc", "sp \"Color\" \"123456\"\r\n");
  env.folder.Write("Scripts/tokens/notes.txt", "not a kind");
  env.game->LoadTokenKinds();
  const char* expected[] = {"Zed", "a_fire", "b_ice", "c_leaf", "d_sun", "e_moon", "f_star", "g_void"};
  ASSERT_EQ(env.game->GetTokenKindCount(), 8);
  for (int32_t i = 0; i < 8; ++i) {
    ceToken* kind = env.game->GetTokenKind(i);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->name, expected[i]);
    EXPECT_EQ(kind->GetKindName(), expected[i]);
    EXPECT_EQ(kind->GetParent(), nullptr);
    EXPECT_EQ(kind->GetModelCount(), 0);
  }
  EXPECT_EQ(env.game->GetTokenKind(0)->GetStringProperty("Color"), "123456");
  EXPECT_EQ(env.game->GetTokenKind(2)->GetStringProperty("Color"), "60b0ff");
  EXPECT_EQ(env.game->GetTokenKind(8), nullptr);
  // Read again, the list is made anew.
  env.game->LoadTokenKinds();
  EXPECT_EQ(env.game->GetTokenKindCount(), 8);
  // A spawned token takes its kind by index.
  ceToken* t = env.Spawn("t", 0);
  EXPECT_EQ(t->GetStringProperty("Color"), "123456");
}

}  // namespace
