#include "core/cJobHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/cWorker.h"
#include "platform/clock.h"
#include "tests/core/ConsoleCapture.h"

namespace {

double NowMs() {
  return static_cast<double>(platform::CounterNow()) * 1000.0 /
         static_cast<double>(platform::CounterFrequency());
}

struct JobRun {
  std::string text;
  std::string word;
  int32_t id;
  double startMs;
  double endMs;
  bool onJobThread;
  int32_t ownPending;    // this worker's pending count while its job ran
  int32_t otherPending;  // the other worker's
};

// Records every job it runs. A job whose word is "hold" keeps running until released (or until
// the handler asks to quit).
class RecordingWorker : public cWorker {
 public:
  RecordingWorker(cJobHandler*& handler, std::vector<JobRun>& runs, std::mutex& guard)
      : handler_(handler), runs_(runs), guard_(guard) {}

  void DoJob(cJob* job) override {
    JobRun run{job->GetText().CStr(), job->GetWord().CStr(), job->GetId(), NowMs(), 0,
            handler_->IsJobThread(), pendingJobs.load(), other ? other->pendingJobs.load() : -1};
    if (run.word == "hold") {
      holding = true;
      while (!released && !handler_->IsQuitRequested()) platform::SleepMs(1);
    }
    run.endMs = NowMs();
    std::lock_guard<std::mutex> hold(guard_);
    runs_.push_back(run);
  }

  cWorker* other = nullptr;
  std::atomic<bool> holding{false};
  std::atomic<bool> released{false};

 private:
  cJobHandler*& handler_;
  std::vector<JobRun>& runs_;
  std::mutex& guard_;
};

// Polls until done() holds; the limit only keeps a broken build from hanging.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 10000 && !done(); ++i) platform::SleepMs(1);
  return done();
}

class JobHandlerTest : public testing::Test {
 protected:
  void SetUp() override { handler = new cJobHandler; }
  void TearDown() override { delete handler; }

  size_t RunCount() {
    std::lock_guard<std::mutex> hold(guard);
    return runs.size();
  }

  ConsoleCapture capture;
  cJobHandler* handler = nullptr;
  std::vector<JobRun> runs;
  std::mutex guard;
};

TEST_F(JobHandlerTest, StartsItsThreadAndSaysSo) {
  EXPECT_TRUE(handler->HasThread());
  EXPECT_EQ(cJobHandler::GetInstance(), handler);
  EXPECT_FALSE(handler->IsJobThread());
  EXPECT_TRUE(ConsoleCapture::Saw("JobHandler: Initialized."));
}

TEST_F(JobHandlerTest, RunsJobsFirstInFirstOutAtMostOnePerPause) {
  RecordingWorker worker(handler, runs, guard);
  handler->AddJob(&worker, 7, "LoadWorld first");
  handler->AddJob(&worker, 8, "LoadWorld second");
  handler->AddJob(&worker, 9, "SetActorClass third");
  ASSERT_TRUE(WaitFor([&] { return RunCount() == 3; }));
  ASSERT_TRUE(WaitFor([&] { return handler->GetJobCount() == 0; }));
  EXPECT_EQ(worker.GetPendingJobs(), 0);

  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "LoadWorld first");
  EXPECT_EQ(runs[1].text, "LoadWorld second");
  EXPECT_EQ(runs[2].text, "SetActorClass third");
  EXPECT_EQ(runs[2].word, "SetActorClass");
  EXPECT_EQ(runs[0].id, 7);
  EXPECT_EQ(runs[2].id, 9);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_TRUE(runs[i].onJobThread) << i;
    if (i > 0) {
      EXPECT_GE(runs[i].startMs - runs[i - 1].endMs, 90.0) << i;
    }
  }
}

TEST_F(JobHandlerTest, PendingCountsFollowEachWorkersJobs) {
  RecordingWorker first(handler, runs, guard);
  RecordingWorker second(handler, runs, guard);
  first.other = &second;
  second.other = &first;

  handler->AddJob(&first, 1, "hold");
  handler->AddJob(&first, 2, "after");
  ASSERT_TRUE(WaitFor([&] { return first.holding.load(); }));
  // Added while a job runs: queued behind it, not started.
  handler->AddJob(&second, 3, "late");
  EXPECT_EQ(first.GetPendingJobs(), 2);
  EXPECT_EQ(second.GetPendingJobs(), 1);
  EXPECT_EQ(handler->GetJobCount(), 3);  // the running job still counts
  EXPECT_EQ(RunCount(), 0u);

  first.released = true;
  ASSERT_TRUE(WaitFor([&] { return RunCount() == 3; }));
  ASSERT_TRUE(WaitFor([&] { return handler->GetJobCount() == 0; }));
  EXPECT_EQ(runs[0].word, "hold");
  EXPECT_EQ(runs[1].word, "after");
  EXPECT_EQ(runs[2].word, "late");
  EXPECT_EQ(runs[0].ownPending, 2);
  EXPECT_EQ(runs[1].ownPending, 1);  // the first job is done, the second still counts
  EXPECT_EQ(runs[1].otherPending, 1);
  EXPECT_EQ(runs[2].ownPending, 1);
  EXPECT_EQ(runs[2].otherPending, 0);
  EXPECT_EQ(first.GetPendingJobs(), 0);
  EXPECT_EQ(second.GetPendingJobs(), 0);
}

TEST_F(JobHandlerTest, WithdrawingAWorkersJobsLeavesOthersAndWaitsForItsRunningOne) {
  RecordingWorker first(handler, runs, guard);
  RecordingWorker second(handler, runs, guard);
  handler->AddJob(&first, 1, "hold");
  handler->AddJob(&first, 2, "dropped");
  handler->AddJob(&second, 3, "kept");
  handler->AddJob(&first, 4, "dropped too");
  ASSERT_TRUE(WaitFor([&] { return first.holding.load(); }));
  // The running job is let go of from another thread a little later; the withdrawal waits for it.
  std::thread releaser([&] {
    platform::SleepMs(50);
    first.released = true;
  });
  EXPECT_EQ(handler->WithdrawJobs(&first), 2);
  EXPECT_EQ(RunCount(), 1u);  // the held job has ended by the time the call returns
  EXPECT_EQ(first.GetPendingJobs(), 0);
  EXPECT_EQ(second.GetPendingJobs(), 1);
  releaser.join();
  ASSERT_TRUE(WaitFor([&] { return RunCount() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return handler->GetJobCount() == 0; }));
  EXPECT_EQ(runs[0].word, "hold");
  EXPECT_EQ(runs[1].word, "kept");
  // Nothing queued, nothing running: nothing to withdraw or wait for.
  EXPECT_EQ(handler->WithdrawJobs(&first), 0);
}

TEST_F(JobHandlerTest, ShutdownLetsTheRunningJobEndAndStartsNoOther) {
  RecordingWorker worker(handler, runs, guard);
  handler->AddJob(&worker, 1, "hold");
  handler->AddJob(&worker, 2, "never");
  ASSERT_TRUE(WaitFor([&] { return worker.holding.load(); }));
  // The held job ends only when it sees the quit flag, which the deletion raises before joining.
  delete handler;
  handler = nullptr;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].word, "hold");
  EXPECT_EQ(worker.GetPendingJobs(), 1);  // the dropped job's count stays
  EXPECT_EQ(cJobHandler::GetInstance(), nullptr);
}

}  // namespace
