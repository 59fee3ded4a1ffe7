// The job thread. Long work (loading a world or a world save, setting an actor's class) is queued
// here as a command line with the worker that carries it out; one low-priority thread takes the
// jobs first in, first out, at most one per 100 ms, and calls cWorker::DoJob on each. The main
// thread only queues and polls the count.
//
//   jobHandler->AddJob(this, 0, cString("LoadWorld ") + name);   // DoJob(job) runs later
//
// Shutdown is cooperative: deleting the handler raises the quit flag and joins the thread, so a
// running job finishes first and no further job starts. Long jobs poll IsQuitRequested().
#pragma once
#include <atomic>
#include <cstdint>

#include "base/cArray.h"
#include "base/cSortable.h"
#include "base/cString.h"
#include "core/cCommand.h"
#include "platform/threads.h"

class cWorker;

// A queued job: a command line of type "Job", parsed, with the worker that runs it.
class cJob : public cCommand {
 public:
  QV_POOLED("cJobHandler")

  cJob() = default;
  ~cJob() override = default;

  void Init(cWorker* worker, int32_t id, const cString& text);
  // The worker's DoJob with this job, when there is a worker.
  void Execute();
  cWorker* GetWorker() const { return worker_; }

 private:
  cWorker* worker_ = nullptr;
};

class cJobHandler {
 public:
  static constexpr int32_t kThreadSleepMs = 100;
  static constexpr int32_t kMainWaitMs = 20;

  cJobHandler();  // starts the job thread
  ~cJobHandler();  // stops and joins it; queued jobs are dropped without running
  cJobHandler(const cJobHandler&) = delete;
  cJobHandler& operator=(const cJobHandler&) = delete;

  QV_POOLED("cJobHandler")

  void AddJob(cWorker* worker, int32_t id, const cString& text);
  // For a worker that goes away: its queued jobs leave the queue unrun and are deleted, and its
  // pending count drops by as many. A job of the worker that is running is not stopped; off the
  // job thread the call returns only once it has ended (on the job thread it may be the caller's
  // own job, so it returns at once). Answers the number of jobs withdrawn.
  int32_t WithdrawJobs(cWorker* worker);
  int32_t GetJobCount() const { return jobCount_.load(); }
  // Called once per frame by the main thread: sleeps a little while jobs are queued.
  void WaitIfBusy();
  bool IsJobThread() const;
  bool HasThread() const { return threadStarted_; }

  // Raised by the shutdown; the thread ends after its current job and pause.
  void RequestQuit() { quit_.store(true); }
  bool IsQuitRequested() const { return quit_.load(); }

  // The handler the application created (null before and after).
  static cJobHandler* GetInstance();

 private:
  static void ThreadLoop(platform::Thread& self, void* arg);
  bool TakeAndRunOne();

  std::atomic<bool> quit_{false};
  cArray<cJob*> queue_;  // oldest first
  cJob* running_ = nullptr;  // the first job while the thread runs it
  std::atomic<int32_t> jobCount_{0};  // the queue's count, readable without the lock
  platform::Thread thread_;
  bool threadStarted_ = false;
  platform::RecursiveMutex lock_;  // the queue and the workers' pending counts
  int32_t threadSleepMs_ = kThreadSleepMs;
  int32_t mainWaitMs_ = kMainWaitMs;
};
