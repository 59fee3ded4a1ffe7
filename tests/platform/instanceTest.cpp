/*
 * Checks that a folder admits one running copy at a time, and that a refused claim asks the holder
 * to show itself. The request arrives a little later, so the tests poll for it, up to 500 looks 10
 * ms apart. They cover two claimants in one process, a holder in a forked child that is killed,
 * and a request that surfaces as a message from the event pump.
 */
#include "platform/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/events.h"
#include "tests/platform/platformTestSupport.h"

using namespace platform;

namespace {

// A request is a connection the first copy accepts on its next look; give it a moment to land.
bool WaitShowRequest(SingleInstance& first) {
  for (int i = 0; i < 500; ++i) {
    if (first.TakeShowRequest()) return true;
    SleepMs(10);
  }
  return false;
}

}  // namespace

TEST(SingleInstance, SecondStartIsRefusedAndAsksTheFirstToShow) {
  TempFolder t;
  const std::string folder = t / "run";  // created on demand
  SingleInstance first;
  ASSERT_EQ(first.Claim(folder), InstanceClaim::First);
  EXPECT_TRUE(first.Holds());
  EXPECT_FALSE(first.TakeShowRequest());

  SingleInstance second;
  EXPECT_EQ(second.Claim(folder), InstanceClaim::AlreadyRunning);
  EXPECT_FALSE(second.Holds());
  EXPECT_TRUE(WaitShowRequest(first));
  EXPECT_FALSE(first.TakeShowRequest()) << "one request, one show";

  first.Release();
  EXPECT_EQ(second.Claim(folder), InstanceClaim::First);
}

TEST(SingleInstance, ACopyThatDiedLeavesNothingInTheWay) {
  TempFolder t;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must never return into the test runner. It reports its claim in one byte and waits
  // to be killed, so no destructor gets to tidy up.
  if (child == 0) {
    SingleInstance crashed;
    char ok = crashed.Claim(t.path()) == InstanceClaim::First ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking for ever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 1);

  SingleInstance blocked;
  EXPECT_EQ(blocked.Claim(t.path()), InstanceClaim::AlreadyRunning) << "the lock crosses processes";
  kill(child, SIGKILL);
  // Waits until the process is really gone, since its lock lasts until then.
  waitpid(child, nullptr, 0);

  // Its lock went with it; its socket file is stale and replaced.
  SingleInstance next;
  ASSERT_EQ(next.Claim(t.path()), InstanceClaim::First);
  SingleInstance later;
  EXPECT_EQ(later.Claim(t.path()), InstanceClaim::AlreadyRunning);
  EXPECT_TRUE(WaitShowRequest(next));
}

TEST(SingleInstance, ThePumpReportsTheShowRequest) {
  TempFolder t;
  ScopedEnv socket("QUILLAVEN_EDITOR_SOCKET", (t / "none.sock").c_str());
  ClearMessages();
  // The pump looks at the shared instance, so that one has to be the holder.
  ASSERT_EQ(TheInstance().Claim(t.path()), InstanceClaim::First);
  SingleInstance second;
  ASSERT_EQ(second.Claim(t.path()), InstanceClaim::AlreadyRunning);
  bool shown = false;
  for (int i = 0; !shown && i < 500; ++i) {
    PumpEvents();
    Message m;
    while (NextMessage(m)) shown = shown || m.type == MessageType::Show;
    if (!shown) SleepMs(10);
  }
  EXPECT_TRUE(shown);
  TheInstance().Release();
}
