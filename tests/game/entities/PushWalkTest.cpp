// The push walk on a 4 x 4 board: a token entering at one end of a line moves the line one field
// on and sends the last token one field's step beyond the board, or slides into the leading empty
// fields; it waits for tokens still moving in and for a pending match check; each settling token
// reports to the level.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/entities/EntityTestSupport.h"

namespace {

using entitytest::BoardEnv;
using entitytest::Played;

constexpr int32_t kNewKind = 6;

int32_t KindAt(int32_t r, int32_t c) { return (r + 2 * c) % 7; }

// A full board of settled tokens, no match check pending.
struct Board {
  Board() {
    env.MakeBoard(4);
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 4; ++c) env.Settle(r, c, KindAt(r, c));
    }
    env.Step(1.01f);
    env.level->SetMatchCheckPending(false);
    env.level->SyncTokenGrid();
  }
  // The grid's line of a push, entry end first.
  std::string Line(int32_t mode, int32_t line) {
    std::string out;
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t r = mode == 1 ? i : mode == 3 ? 3 - i : line;
      const int32_t c = mode == 2 ? i : mode == 4 ? 3 - i : line;
      const int32_t k = env.level->GetGridKind(r, c);
      out += k < 0 ? '.' : static_cast<char>('0' + k);
    }
    return out;
  }
  ceField* Entry(int32_t mode, int32_t line) {
    switch (mode) {
      case 1: return env.level->GetCell(0, line);
      case 2: return env.level->GetCell(line, 0);
      case 3: return env.level->GetCell(3, line);
      default: return env.level->GetCell(line, 3);
    }
  }
  // A new token popped in at the entry field of the line.
  ceToken* Push(int32_t mode, int32_t line, const std::string& tokenName = "new") {
    ceToken* t = env.Spawn(tokenName, kNewKind);
    t->SetPosition(Entry(mode, line)->GetPosition());
    t->PopIntoField(Entry(mode, line), mode, line);
    return t;
  }
  int32_t Tokens() const {
    int32_t n = 0;
    for (int32_t i = 0; i < env.world->GetChildCount(); ++i) n += env.world->GetChildAt(i)->GetType() == "TOKEN" ? 1 : 0;
    return n;
  }

  BoardEnv env;
};

class PushWalkTest : public ::testing::Test, public Board {};

TEST(PushWalkLineTest, AFullLineMovesOnAndItsLastTokenLeavesTheBoard) {
  const struct {
    int32_t mode, line;
    const char* before;
    const char* after;
    bool farEnd;
    cVector3 beyond;  // one field's step past the last field
  } cases[] = {
      {1, 2, "4560", "6456", false, {40, 20, 0}},
      {2, 1, "1350", "6135", false, {10, 40, 0}},
      {3, 2, "0654", "6065", true, {-10, 20, 0}},
      {4, 1, "0531", "6053", true, {10, -10, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Board board;
    BoardEnv& env = board.env;
    auto Line = [&](int32_t mode, int32_t line) { return board.Line(mode, line); };
    auto Entry = [&](int32_t mode, int32_t line) { return board.Entry(mode, line); };
    EXPECT_EQ(Line(c.mode, c.line), c.before);
    env.level->SetLastPushFromFarEnd(!c.farEnd);
    ceField* last = c.mode == 1 ? env.level->GetCell(3, c.line) : c.mode == 2 ? env.level->GetCell(c.line, 3)
                  : c.mode == 3 ? env.level->GetCell(0, c.line) : env.level->GetCell(c.line, 0);
    ceToken* leaving = last->GetToken();
    const int32_t tokens = board.Tokens();
    ceToken* t = board.Push(c.mode, c.line);
    // The near end's pushes slide in from the pop's own frame; the far end's pop up first, with
    // a burst.
    env.Step(0.01f);
    EXPECT_EQ(t->GetState(), c.farEnd ? ceToken::kEntering : ceToken::kIntoField);
    env.Step(0.33f);
    EXPECT_EQ(t->GetState(), c.farEnd ? ceToken::kEntering : ceToken::kIntoField);
    env.level->SyncTokenGrid();
    EXPECT_EQ(env.Live("ps_gravityspark"), c.farEnd ? 50 : 0);
    EXPECT_EQ(Line(c.mode, c.line), c.farEnd ? c.before : "....");
    env.StepUntil([&] { return t->GetState() == ceToken::kSettled; }, 100);
    env.Step(0.01f);
    EXPECT_EQ(t->GetField(), Entry(c.mode, c.line));
    EXPECT_EQ(Line(c.mode, c.line), c.after);
    EXPECT_TRUE(env.level->IsMatchCheckPending());
    EXPECT_EQ(env.level->IsLastPushFromFarEnd(), c.farEnd);
    EXPECT_EQ(leaving->GetState(), ceToken::kVanishing);
    EXPECT_NEAR(leaving->GetPosition().x, c.beyond.x, 1e-3);
    EXPECT_NEAR(leaving->GetPosition().y, c.beyond.y, 1e-3);
    // Gone 0.35 s + 0.5 s after it began to move.
    const cString leavingName = leaving->name;
    env.Step(0.47f);
    EXPECT_EQ(board.Tokens(), tokens + 1);
    env.Step(0.03f);
    EXPECT_EQ(board.Tokens(), tokens);
    EXPECT_EQ(env.world->FindBody(leavingName), nullptr);
  }
}

TEST_F(PushWalkTest, AGapAtTheEntryTakesTheTokenAndNothingLeaves) {
  // Row 1 with its first two fields empty: the token slides to the farther one.
  for (int32_t c : {0, 1}) env.level->GetCell(1, c)->GetToken()->Vanish();
  env.Step(0.61f);
  const int32_t tokens = Tokens();
  env.level->SetMatchCheckPending(false);
  EXPECT_EQ(Line(2, 1), "..50");
  ceToken* t = Push(2, 1);
  env.Step(0.01f);
  EXPECT_EQ(t->GetState(), ceToken::kIntoField);
  EXPECT_EQ(t->GetTargetField(), env.level->GetCell(1, 1));
  EXPECT_EQ(env.level->GetCell(1, 1)->GetIncoming(), t);
  env.Step(0.4f);
  EXPECT_EQ(t->GetField(), env.level->GetCell(1, 1));
  EXPECT_EQ(Line(2, 1), ".650");
  EXPECT_NEAR(t->GetPosition().y, 10.0f, 1e-4);
  env.Step(1.0f);
  EXPECT_EQ(Tokens(), tokens + 1);
  EXPECT_EQ(env.level->GetCell(1, 2)->GetToken()->GetState(), ceToken::kSettled);
}

TEST_F(PushWalkTest, APushWaitsForTokensMovingInAndForAPendingMatchCheck) {
  ceToken* first = Push(2, 2, "first");
  env.Step(0.01f);
  ceToken* second = Push(2, 2, "second");
  env.Step(0.2f);
  EXPECT_EQ(first->GetState(), ceToken::kIntoField);
  EXPECT_EQ(second->GetState(), ceToken::kEntering);
  // The first push settles and asks for a match check: the second still waits.
  env.Step(0.3f);
  EXPECT_EQ(first->GetState(), ceToken::kSettled);
  EXPECT_TRUE(env.level->IsMatchCheckPending());
  env.Step(0.5f);
  EXPECT_EQ(second->GetState(), ceToken::kEntering);
  EXPECT_EQ(Line(2, 2), "6246");
  env.level->SetMatchCheckPending(false);
  env.Step(0.01f);
  EXPECT_EQ(second->GetState(), ceToken::kIntoField);
  EXPECT_EQ(first->GetState(), ceToken::kIntoField);
  env.Step(0.4f);
  EXPECT_EQ(Line(2, 2), "6624");
}

TEST_F(PushWalkTest, AChainedTokenThatIsPushedLosesItsChain) {
  ceToken* chained = env.level->GetCell(0, 1)->GetToken();
  chained->SetChained(true);
  env.Step(0.1f);
  env.StopSounds();
  Push(1, 1);
  env.Step(0.02f);
  EXPECT_FALSE(chained->IsChained());
  EXPECT_EQ(env.Live("ps_chain"), 20);
  EXPECT_EQ(env.profile->GetProperty("TrophyValue5", 0), 1.0f);
  bool heard = false;
  for (const Played& p : env.Playing()) heard |= p.sound == "sfx/token_unchain" && p.volume == 0.5f;
  EXPECT_TRUE(heard);
}

TEST_F(PushWalkTest, AnAppearingTokenInTheLastFieldStaysUntilItHasSettled) {
  ceField* last = env.level->GetCell(3, 3);
  ceToken* old = last->GetToken();
  old->Vanish();
  env.Step(0.6f);
  ceToken* late = env.Spawn("late", 2);
  late->SetPosition(last->GetPosition());
  late->SetField(last);
  last->SetToken(late);
  late->Appear(1.0f);
  env.Step(0.01f);
  ceToken* t = Push(2, 3);
  env.Step(0.5f);
  // Its field names the token that came from the left; it is still appearing, at its place.
  EXPECT_EQ(last->GetToken()->GetKindIndex(), KindAt(3, 2));
  EXPECT_EQ(late->GetState(), ceToken::kAppearing);
  EXPECT_EQ(t->GetState(), ceToken::kSettled);
  env.StepUntil([&] { return late->GetState() != ceToken::kAppearing; }, 200);
  env.Step(0.02f);
  EXPECT_EQ(late->GetState(), ceToken::kVanishing);
  EXPECT_EQ(last->GetToken()->GetKindIndex(), KindAt(3, 2));
}

}  // namespace
