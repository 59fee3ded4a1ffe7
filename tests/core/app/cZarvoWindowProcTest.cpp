/*
 * Sends hand-made platform messages to WindowProc and checks what comes out: calls on the input
 * receiver, console lines, the return value, the quit request and the system cursor's show count.
 * The fixture tests share an application that was not initialised, a recording receiver set as its
 * root and a console capture. The last test needs more, so it initialises an application in its
 * own environment, sends editor lines to it as commands and holds a job in its queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/cZarvo.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/window.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/core/ConsoleCapture.h"

namespace {

// Turns each receiver call into a short text, so a test can compare the whole sequence, with its
// order and arguments, in one step. A call that was not expected shows up as an extra entry.
class RecordingReceiver : public cInputReceiver {
 public:
  std::vector<std::string> calls;
  void OnMouseDown(int32_t b) override { calls.push_back("down " + std::to_string(b)); }
  void OnMouseUp(int32_t b) override { calls.push_back("up " + std::to_string(b)); }
  void OnMouseWheel(int32_t d) override { calls.push_back("wheel " + std::to_string(d)); }
  void OnChar(int32_t c) override { calls.push_back("char " + std::to_string(c)); }
  void AcquireKeyboard() override { calls.push_back("acquire"); }
  void SetPointerPixel(int32_t x, int32_t y) override {
    calls.push_back("pointer " + std::to_string(x) + " " + std::to_string(y));
  }
};

platform::Message Make(platform::MessageType type) {
  platform::Message m;
  m.type = type;
  return m;
}

// An application that has not started: the window procedure runs before start-up too.
class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.SetInputReceiver(&root);
    WindowProc(Make(platform::MessageType::MouseLeave));  // the pointer starts outside
    // The MouseLeave above has already delivered "up 2" to the receiver, so both records are
    // emptied before the test body starts.
    root.calls.clear();
    ConsoleCapture::Lines().clear();
  }
  // Members are destroyed in reverse order: the application goes first, while the receiver it was
  // given and the console capture still exist.
  ConsoleCapture capture;
  RecordingReceiver root;
  FakeApp app;
};

TEST_F(WindowProcTest, MessagesReachTheRootInterfaceAsTheTableSays) {
  using T = platform::MessageType;
  struct Case {
    const char* what;
    platform::Message message;
    std::vector<std::string> calls;
    // The expected return value. It is checked apart from the calls, because a message can reach
    // the receiver and still be answered with false, as backspace is.
    bool passedOn;
  };
  auto with = [](T type, auto set) {
    platform::Message m = Make(type);
    set(m);
    return m;
  };
  // In the row beyond 16 bits the delta is -120 * 400 = -48000. It must be clamped to -32768;
  // plain truncation to 16 bits would wrap it to +17536 and turn the wheel the other way.
  const Case cases[] = {
      {"left down", with(T::MouseDown, [](auto& m) { m.button = 0; }), {"down 0"}, true},
      {"middle up", with(T::MouseUp, [](auto& m) { m.button = 1; }), {"up 1"}, true},
      {"right down", with(T::MouseDown, [](auto& m) { m.button = 2; }), {"down 2"}, true},
      // The pointer leaving stands for a right release, whatever button was held.
      {"leave", Make(T::MouseLeave), {"up 2"}, true},
      {"wheel towards the user", with(T::MouseWheel, [](auto& m) { m.delta = -120; }),
       {"wheel -120"}, true},
      {"wheel away, two notches", with(T::MouseWheel, [](auto& m) { m.delta = 240; }),
       {"wheel 240"}, true},
      // The delta travels in 16 signed bits.
      {"wheel beyond 16 bits", with(T::MouseWheel, [](auto& m) { m.delta = -120 * 400; }),
       {"wheel -32768"}, true},
      {"backspace", with(T::Char, [](auto& m) { m.ch = 8; }), {"char 8"}, false},
      {"move", with(T::MouseMove, [](auto& m) { m.x = 12; m.y = 34; }), {"pointer 12 34"}, true},
      {"activate", with(T::Activate, [](auto& m) { m.active = false; }), {"acquire"}, false},
      {"screen saver", Make(T::PowerRequest), {}, false},
  };
  for (const Case& c : cases) {
    root.calls.clear();
    EXPECT_EQ(WindowProc(c.message), c.passedOn) << c.what;
    EXPECT_EQ(root.calls, c.calls) << c.what;
  }
}

TEST_F(WindowProcTest, SystemMessagesLogTheirLineAndPowerRequestsAreRefused) {
  using T = platform::MessageType;
  const struct {
    T type;
    const char* line;
    bool passedOn;
  } cases[] = {
      {T::PowerRequest, "System: Power...", false},
      {T::Activate, "System: Activate...", false},
      {T::Restore, "System: Restore...", true},
      {T::Show, "System: Query Open...", true},
  };
  for (const auto& c : cases) {
    ConsoleCapture::Lines().clear();
    EXPECT_EQ(WindowProc(Make(c.type)), c.passedOn) << c.line;
    // The whole list is compared, so a message that logs a second line fails as well.
    EXPECT_EQ(ConsoleCapture::Lines(), std::vector<std::string>{c.line});
  }
  EXPECT_FALSE(app.IsQuitRequested());
}

TEST_F(WindowProcTest, CloseAsksTheApplicationToQuitAndWorksWithoutAnInterface) {
  app.SetInputReceiver(nullptr);
  WindowProc(Make(platform::MessageType::MouseDown));  // nothing to deliver to: nothing happens
  EXPECT_FALSE(WindowProc(Make(platform::MessageType::Close)));
  EXPECT_TRUE(ConsoleCapture::Saw("System: Close..."));
  EXPECT_TRUE(app.IsQuitRequested());
}

TEST_F(WindowProcTest, SystemCursorHidesWhileThePointerIsOverTheWindow) {
  platform::SetHeadlessVideo(true);
  platform::WindowDesc desc;
  desc.width = 64;
  desc.height = 48;
  desc.visible = true;
  platform::Window* window = platform::Window::Create(desc);
  ASSERT_NE(window, nullptr);
  // ShowCursor answers with the counter after its change, so raising it and taking one off gives
  // the current value, and the second call undoes the change. With the counter at 0 the first call
  // gives 1 and the result is 0.
  auto count = [] {
    const int c = platform::ShowCursor(true);
    platform::ShowCursor(false);
    return c - 1;
  };
  const int start = count();
  ASSERT_GE(start, 0);

  WindowProc(Make(platform::MessageType::MouseMove));
  EXPECT_LT(count(), 0);
  WindowProc(Make(platform::MessageType::MouseMove));  // already tracked: not hidden deeper
  // At -2, a single show on leaving would still leave the cursor hidden.
  EXPECT_EQ(count(), -1);
  WindowProc(Make(platform::MessageType::MouseLeave));
  EXPECT_GE(count(), 0);

  delete window;
}

TEST(WindowProcEditorLine, ControlCharactersRefuseALineAndNothingRunsWhileAJobIsQueued) {
  AppEnvironment env;
  FakeApp* app = new FakeApp();
  app->Init();
  ASSERT_TRUE(app->IsInitialised());

  platform::Message line = Make(platform::MessageType::EditorLine);
  // The explicit length keeps the NUL and what follows it: 15 bytes of "echo first-line", the NUL
  // and 11 bytes of "echo hidden" make 27. Without it the string would end at the NUL and hold no
  // control character.
  for (const std::string& text : {std::string("echo first-line\0echo hidden", 27), std::string("echo bell\a")}) {
    line.text = text;
    WindowProc(line);
    EXPECT_TRUE(AppEnvironment::ConsoleSaw("Editor line of " + std::to_string(text.size()) +
                                           " bytes refused: it holds a control character."));
  }
  EXPECT_FALSE(AppEnvironment::ConsoleSaw("first-line"));
  EXPECT_FALSE(AppEnvironment::ConsoleSaw("bell"));
  // A tab is a control character too, but it separates arguments, so the line must run.
  line.text = "echo\ttabbed";
  WindowProc(line);
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("tabbed"));
  platform::Message skipped = Make(platform::MessageType::EditorLineSkipped);
  // Here the text carries the length of the skipped line, not the line itself: 131073 is one byte
  // over the limit.
  skipped.text = "131073";
  WindowProc(skipped);
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("Editor line of 131073 bytes skipped: a line holds at most 131072 bytes."));

  // Keeps its job unfinished until the test sets the flag, which is atomic because the job runs
  // while the test thread goes on.
  struct Held : cWorker {
    std::atomic<bool> release{false};
    void DoJob(cJob*) override {
      while (!release) platform::SleepMs(5);
    }
  } worker;
  app->GetJobHandler()->AddJob(&worker, 0, "Hold");
  line.text = "echo while-queued";
  WindowProc(line);
  worker.release = true;
  // Waits at most 1000 * 5 ms, about five seconds, so a job that does not finish fails the test
  // instead of hanging it.
  for (int i = 0; i < 1000 && app->GetJobHandler()->GetJobCount() > 0; ++i) platform::SleepMs(5);
  line.text = "echo after-queue";
  WindowProc(line);
  // Checked after the queue has drained and a later line has run, so a line that was merely
  // postponed would be caught too.
  EXPECT_FALSE(AppEnvironment::ConsoleSaw("while-queued"));
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("after-queue"));
  delete app;
}

}  // namespace
