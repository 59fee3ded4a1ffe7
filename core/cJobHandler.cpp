#include "core/cJobHandler.h"

#include "core/cConsole.h"
#include "core/cWorker.h"
#include "platform/clock.h"
#include "platform/dialog.h"

namespace {

cJobHandler* g_jobHandler = nullptr;

// The pause after each look at the queue is slept in slices, so that a shutdown does not wait
// for a whole pause; the spacing between jobs stays at least the full pause.
constexpr int32_t kPauseSliceMs = 10;

}  // namespace

void cJob::Init(cWorker* worker, int32_t id, const cString& text) {
  worker_ = worker;
  Set(false, "Job", id, text);
}

void cJob::Execute() {
  if (worker_) worker_->DoJob(this);
}

cJobHandler::cJobHandler() {
  queue_.grow = 16;
  g_jobHandler = this;
  threadStarted_ = thread_.Start(ThreadLoop, this, true);
  if (!threadStarted_) {
    platform::ShowFatalMessage("JobHandler: Unable to create the JobHandler thread.");
    return;
  }
  Log("JobHandler: Initialized.", 0);
}

cJobHandler::~cJobHandler() {
  // A running job finishes; the loop sees the flag after it and ends without starting another.
  RequestQuit();
  thread_.Stop();
  thread_.Join();
  // Jobs still queued are dropped unrun; their workers' pending counts stay as they are.
  {
    platform::ScopedLock hold(lock_);
    for (int32_t i = 0; i < queue_.count; ++i) delete queue_[i];
    queue_.Free();
    jobCount_.store(0);
  }
  if (g_jobHandler == this) g_jobHandler = nullptr;
}

cJobHandler* cJobHandler::GetInstance() { return g_jobHandler; }

void cJobHandler::AddJob(cWorker* worker, int32_t id, const cString& text) {
  cJob* job = new cJob;
  if (!job) {
    Log(cString("JobHandler: Cannot queue job '") + text + "'. Out of memory.", 4);
    return;
  }
  platform::ScopedLock hold(lock_);
  if (worker) worker->pendingJobs.fetch_add(1);
  job->Init(worker, id, text);
  if (queue_.Add(job) < 0) {
    if (worker) worker->pendingJobs.fetch_sub(1);
    delete job;
    Log(cString("JobHandler: Cannot queue job '") + text + "'. Out of memory.", 4);
    return;
  }
  jobCount_.store(queue_.count);
}

int32_t cJobHandler::WithdrawJobs(cWorker* worker) {
  if (!worker) return 0;
  int32_t withdrawn = 0;
  {
    platform::ScopedLock hold(lock_);
    for (int32_t i = queue_.count - 1; i >= 0; --i) {
      cJob* job = queue_[i];
      if (job == running_ || job->GetWorker() != worker) continue;
      queue_.RemoveAt(i);
      worker->pendingJobs.fetch_sub(1);
      delete job;
      ++withdrawn;
    }
    jobCount_.store(queue_.count);
  }
  if (IsJobThread()) return withdrawn;
  // The thread still touches the worker after DoJob (its pending count), under the lock.
  for (;;) {
    {
      platform::ScopedLock hold(lock_);
      if (!running_ || running_->GetWorker() != worker) break;
    }
    platform::SleepMs(1);
  }
  return withdrawn;
}

void cJobHandler::WaitIfBusy() {
  if (GetJobCount() > 0) platform::SleepMs(static_cast<uint32_t>(mainWaitMs_));
}

bool cJobHandler::IsJobThread() const { return threadStarted_ && thread_.IsCurrent(); }

bool cJobHandler::TakeAndRunOne() {
  cJob* job = nullptr;
  {
    platform::ScopedLock hold(lock_);
    if (queue_.count > 0) job = queue_[0];
    running_ = job;
  }
  if (!job) return false;
  // The job stays first in the queue while it runs, so the queue counts it as pending.
  job->Execute();
  {
    platform::ScopedLock hold(lock_);
    if (cWorker* worker = job->GetWorker()) worker->pendingJobs.fetch_sub(1);
    queue_.RemoveFirst();
    jobCount_.store(queue_.count);
    running_ = nullptr;
  }
  delete job;
  return true;
}

void cJobHandler::ThreadLoop(platform::Thread& self, void* arg) {
  cJobHandler* handler = static_cast<cJobHandler*>(arg);
  while (!handler->IsQuitRequested() && !self.StopRequested()) {
    handler->TakeAndRunOne();
    for (int32_t slept = 0; slept < handler->threadSleepMs_; slept += kPauseSliceMs) {
      if (handler->IsQuitRequested() || self.StopRequested()) return;
      platform::SleepMs(kPauseSliceMs);
    }
  }
}
