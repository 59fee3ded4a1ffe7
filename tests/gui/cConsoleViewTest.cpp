// The console view: the rows it builds from the console's ring, its commands, the prompt row of
// the open console, and typed lines while a job is queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/cConsole.h"
#include "core/cJobHandler.h"
#include "core/cWorker.h"
#include "gui/cConsoleView.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using guitest::GlyphsOf;
using guitest::GuiEnv;

class ConsoleViewTest : public ::testing::Test {
 protected:
  // The view is added to the root by hand, as the interface is built without Init. The console is
  // cleared last so that lines logged during the setup do not turn up in the rows.
  void SetUp() override {
    console = cConsole::GetInstance();
    ASSERT_NE(console, nullptr);
    view = new cConsoleView();
    view->CreateModels();
    view->SetConsole(console);
    env.root->AddObject(view);
    view->UpdateLayout();  // the vertex storage, as the first Transform makes it
    console->Clear();
  }
  // The view is deleted here because env, a member, is destroyed later and takes the root
  // interface with it.
  void TearDown() override {
    console->CloseInput();
    delete view;
  }

  // The text of every row, read back from the quads' texture cells.
  std::vector<std::string> Rows() const {
    // The row comes from a quad's top edge and the character from its cell in a 16 x 16 texture
    // grid: 'A' (65) has u = 1/16 and v = 4/16, and 1 + 16 * 4 gives 65 again. Rounding absorbs
    // float error. Characters are appended in quad order, so the model must hold each row from
    // left to right.
    std::vector<std::string> rows(static_cast<size_t>(view->GetRows()));
    for (const guitest::Glyph& g : GlyphsOf(view->GetGlyphModel())) {
      const int row = static_cast<int>(std::lround(g.top / view->GetGlyphHeight()));
      const int c = static_cast<int>(std::lround(g.u * 16)) + 16 * static_cast<int>(std::lround(g.v * 16));
      rows[static_cast<size_t>(row)] += static_cast<char>(c);
    }
    return rows;
  }

  GuiEnv env;
  cConsole* console = nullptr;
  cConsoleView* view = nullptr;
};

TEST_F(ConsoleViewTest, AClosedConsoleShowsItsFourNewestLinesAtTheBottomAndStaysInactive) {
  Log("first", 0);
  Log("second", 3, "Game", "GAME");
  view->Update(0.01f, 0.01f);
  EXPECT_EQ(view->GetRows(), cConsoleView::kClosedRows);
  EXPECT_FALSE(view->IsActive());
  // With fewer lines than rows the empty rows are at the top. Level 3 adds "Warning: ", and the
  // module name and type form the prefix.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"", "", "first", "Game[GAME]: Warning: second"}));

  for (int i = 0; i < 6; ++i) Log(("line " + std::to_string(i)).c_str(), 0);
  view->Update(0.01f, 0.01f);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5"}));
}

TEST_F(ConsoleViewTest, CharactersSitInTheFixedGridWithTheTwoColours) {
  Log("Ab", 0);
  // The commands come after the line is logged but before Update, which builds the quads with the
  // new size and colours.
  view->Execute("fontsize 20 30");
  view->Execute("colors 10203040 FF00FF00");
  view->Update(0.01f, 0.01f);
  const std::vector<guitest::Glyph> g = GlyphsOf(view->GetGlyphModel());
  ASSERT_EQ(g.size(), 2u);
  // Characters advance by 0.7 of the glyph width while each quad keeps the full width: the second
  // runs from 14 to 34 and overlaps the first by 6 units.
  EXPECT_FLOAT_EQ(g[1].left, 20 * 0.7f);
  EXPECT_FLOAT_EQ(g[1].right, 20 * 0.7f + 20);
  // One line sits in the last of four rows, so it spans 90 to 120 with 30-unit rows.
  EXPECT_FLOAT_EQ(g[1].top, 30 * 3);
  EXPECT_FLOAT_EQ(g[1].bottom, 30 * 4);
  EXPECT_EQ(g[0].topColor, 0x10203040u);
  EXPECT_EQ(g[0].bottomColor, 0xFF00FF00u);
  // Two characters with two triangles each need 12 indices.
  EXPECT_EQ(view->GetGlyphModel()->GetIndexCount(0), 12);
}

// The byte is taken as signed, and C++ division rounds towards zero: -61 / 16 is -3 with remainder
// -13. Read as unsigned, 195 would give column 3, row 12, a cell inside the texture.
TEST_F(ConsoleViewTest, BytesOf128AndAboveFallOutsideTheTexture) {
  Log("\xC3", 0);
  view->Update(0.01f, 0.01f);
  const std::vector<guitest::Glyph> g = GlyphsOf(view->GetGlyphModel());
  ASSERT_EQ(g.size(), 1u);
  // 0xC3 read as -61: column -13, row -3.
  EXPECT_FLOAT_EQ(g[0].u, -13.0f / 16);
  EXPECT_FLOAT_EQ(g[0].v, -3.0f / 16);
}

TEST_F(ConsoleViewTest, BlinkDelayHasAFloorAndTheCursorShowsInTheFirstHalfOfThePeriod) {
  // A delay of 0 is raised to the floor, so the blink period cannot be zero.
  view->Execute("blinkdelay 0");
  EXPECT_FLOAT_EQ(view->GetBlinkDelay(), cConsoleView::kMinBlinkDelay);
  view->Execute("blinkdelay 1");
  console->SetOpen(true);
  for (char ch : std::string("sp x")) console->OnChar(ch);
  struct Step {
    // Time adds up over the steps with a period of 1 second: 0.2, 0.6, 1.1, 2.1 and 5.6 fall at
    // 0.2, 0.6, 0.1, 0.1 and 0.6 of a period. The last two steps check that a frame as long as a
    // period or longer still wraps correctly.
    float dt;
    bool underscore;
  } steps[] = {{0.2f, true}, {0.4f, false}, {0.5f, true}, {1.0f, true}, {3.5f, false}};
  cInterpreter* in = GetInterpreter();
  const std::string prompt = std::string(in->GetCurrentModuleName().CStr()) + "[" +
                             in->GetCurrentModuleType().CStr() + "]>sp x";
  for (const Step& s : steps) {
    view->Update(s.dt, s.dt);
    EXPECT_TRUE(view->IsActive());
    ASSERT_EQ(view->GetRows(), cConsoleView::kOpenRows);
    EXPECT_EQ(Rows().back(), prompt + (s.underscore ? "_" : "")) << s.dt;
  }
}

TEST_F(ConsoleViewTest, RowsStayWithinTheVertexStorage) {
  const std::string wide(300, 'w');
  for (int i = 0; i < 20; ++i) Log(wide.c_str(), 0);
  console->SetOpen(true);
  view->Update(0.01f, 0.01f);
  // Rows are cut to 259 characters, and only whole rows within 2048 characters are drawn.
  const std::vector<std::string> rows = Rows();
  // Seven rows use 7 * 259 = 1813 characters; an eighth would make 2072, over the limit of 2048.
  for (int r = 0; r < 7; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)].size(), 259u) << r;
  for (int r = 7; r < 16; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)], "") << r;
  // The short prompt row still fits.
  ASSERT_FALSE(rows[16].empty());
  // Four vertices per character; the prompt has to fit in the 235 characters the seven rows leave
  // free.
  EXPECT_EQ(view->GetGlyphModel()->GetVertexCount(), (7 * 259 + static_cast<int>(rows[16].size())) * 4);
}

TEST_F(ConsoleViewTest, RowsAreCopiedWhileAnotherThreadLogs) {
  std::atomic<bool> done{false};
  std::thread logger([&] {
    for (int i = 0; i < 5000; ++i) Log(("job line " + std::to_string(i)).c_str(), 0);
    done.store(true);
  });
  int frames = 0;
  // Runs until the logger has finished and for at least ten frames, so some rows are read even if
  // the thread ends early.
  for (; !done.load() || frames < 10; ++frames) {
    view->Update(0.001f, 0.001f);
    for (const std::string& row : Rows()) {
      if (!row.empty()) {
        // A row copied while the logger was writing it could start with something else. Empty rows
        // are allowed because the console starts out cleared.
        ASSERT_EQ(row.rfind("job line ", 0), 0u) << row;
      }
    }
  }
  // Joined before the last Update so that the newest line is certain to be in the console.
  logger.join();
  view->Update(0.001f, 0.001f);
  EXPECT_EQ(Rows().back(), "job line 4999");
}

// Holds the job thread inside one job until released.
class HeldWorker : public cWorker {
 public:
  // Runs on the job thread and returns only after the test sets release, which keeps the job count
  // above zero for as long as the test needs.
  void DoJob(cJob*) override {
    started.store(true);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Atomic because the job thread and the test thread both use them.
  std::atomic<bool> started{false}, release{false};
};

TEST_F(ConsoleViewTest, EnterWithAJobQueuedRunsTheLineInTheFirstFrameWithAnEmptyQueue) {
  cJobHandler jobs;
  HeldWorker worker;
  jobs.AddJob(&worker, 0, "Hold");
  console->SetOpen(true);
  for (char ch : std::string("echo later")) console->OnChar(ch);
  const auto before = std::chrono::steady_clock::now();
  // 13 is the carriage return that Enter sends.
  console->OnChar(13);
  // The main thread does not wait for the job.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  // The line is parked and the input row already emptied, so typing could go on while the job
  // runs.
  EXPECT_EQ(console->GetPendingLineCount(), 1);
  EXPECT_STREQ(console->GetInputLine().CStr(), "");
  // A frame with the job still queued must leave the parked line alone.
  view->Update(0.01f, 0.01f);
  EXPECT_EQ(env.log.Count("later"), 0);

  // Once released, the job is waited for until the queue is empty; only then may Update run the
  // line, and by then the worker is no longer in use.
  worker.release.store(true);
  while (jobs.GetJobCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  view->Update(0.01f, 0.01f);
  EXPECT_EQ(console->GetPendingLineCount(), 0);
  // Logged looks for a part of a message, so the module prefix before the prompt sign does not
  // matter.
  EXPECT_TRUE(env.Logged(">echo later"));
  EXPECT_EQ(env.log.Count("later"), 1);
}

}  // namespace
