// Threads and locks: one worker thread at low priority with a cooperative stop, the current-thread
// test, and a recursive mutex (Win32 critical sections are re-entrant, and the engine relies on it).
#pragma once
#include <atomic>
#include <cstdint>

namespace platform {

class RecursiveMutex {
 public:
  RecursiveMutex();
  ~RecursiveMutex();
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;
  void Lock();
  void Unlock();
  bool TryLock();

 private:
  alignas(8) unsigned char storage_[64];
};

class ScopedLock {
 public:
  explicit ScopedLock(RecursiveMutex& m) : m_(m) { m_.Lock(); }
  ~ScopedLock() { m_.Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  RecursiveMutex& m_;
};

// A thread running fn(arg). Stop() only raises the stop flag, which the thread polls; Join() waits.
// There is no kill: a thread ends by returning.
class Thread {
 public:
  using Function = void (*)(Thread& self, void* arg);
  Thread() = default;
  ~Thread();  // stops and joins
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool Start(Function fn, void* arg, bool lowPriority);
  void Stop() { stop_.store(true); }
  bool StopRequested() const { return stop_.load(); }
  void Join();
  bool Running() const { return started_; }
  bool IsCurrent() const;

 private:
  static void* Trampoline(void* self);
  Function fn_ = nullptr;
  void* arg_ = nullptr;
  bool lowPriority_ = false;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  uint64_t handle_ = 0;
};

// Identity of the calling thread, comparable for equality.
uint64_t CurrentThreadId();

// The thread that first called this (the program's main thread calls it at start-up).
void MarkMainThread();
bool IsMainThread();

}  // namespace platform
