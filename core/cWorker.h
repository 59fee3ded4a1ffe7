// Receiver of queued jobs. The job handler raises pendingJobs when it queues a job for the worker
// and lowers it once DoJob has returned, so a worker can tell whether work of its own is pending.
#pragma once
#include <atomic>
#include <cstdint>

class cJob;

class cWorker {
 public:
  virtual ~cWorker() = default;
  virtual void DoJob(cJob* job) {}

  int32_t GetPendingJobs() const { return pendingJobs.load(); }

  // Changed by the job handler under its lock, read by the worker's own thread without it.
  std::atomic<int32_t> pendingJobs{0};
};
