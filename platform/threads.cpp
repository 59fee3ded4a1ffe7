/*
 * Builds the lock and the worker thread on pthreads. Start stores the function and its argument in
 * the object and launches Trampoline, which lowers the priority if asked and calls the function;
 * Stop raises a flag for that function to poll, and Join waits for it and makes the object ready
 * for another Start.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>

namespace platform {

// The header reserves plain bytes so that it need not include pthread.h; a platform with a larger
// mutex fails to compile here.
static_assert(sizeof(pthread_mutex_t) <= 64, "mutex storage too small");

RecursiveMutex::RecursiveMutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The recursive type lets the owning thread lock again without deadlock; each successful lock
  // needs its own Unlock.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (storage_) pthread_mutex_t, &attr);
  pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void RecursiveMutex::Lock() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void RecursiveMutex::Unlock() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_)); }
// Also succeeds when the calling thread already holds the mutex, adding one more level to unlock.
bool RecursiveMutex::TryLock() { return pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(storage_)) == 0; }

Thread::~Thread() {
  // The request must precede the wait, or Join could block on a function that was never told to
  // end.
  Stop();
  Join();
}

// pthread_create takes a plain function pointer, so the object travels as the argument and must
// outlive the run.
void* Thread::Trampoline(void* p) {
  Thread* self = static_cast<Thread*>(p);
  if (self->lowPriority_) {
    // Below normal: a nice value a little above the process's own.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), getpriority(PRIO_PROCESS, 0) + 2);
  }
  self->fn_(*self, self->arg_);
  return nullptr;
}

bool Thread::Start(Function fn, void* arg, bool lowPriority) {
  // started_ stays true after the function returns, until Join clears it, so a finished thread
  // must be joined before it can start again.
  if (started_) return false;
  fn_ = fn;
  arg_ = arg;
  lowPriority_ = lowPriority;
  // Everything the new thread reads is set before it is created; clearing the flag keeps an
  // earlier Stop from ending the new run at once.
  stop_.store(false);
  pthread_t t;
  if (pthread_create(&t, nullptr, &Thread::Trampoline, this) != 0) return false;
  handle_ = uint64_t(t);
  started_ = true;
  return true;
}

void Thread::Join() {
  if (!started_) return;
  if (IsCurrent()) return;  // a thread cannot join itself
  pthread_join(pthread_t(handle_), nullptr);
  started_ = false;
}

bool Thread::IsCurrent() const { return started_ && pthread_equal(pthread_t(handle_), pthread_self()); }

uint64_t CurrentThreadId() { return uint64_t(pthread_self()); }

// Zero means no thread has been marked yet, and IsMainThread then answers true for every caller.
static std::atomic<uint64_t> gMainThread{0};
void MarkMainThread() { gMainThread.store(CurrentThreadId()); }
bool IsMainThread() {
  uint64_t m = gMainThread.load();
  return m == 0 || m == CurrentThreadId();
}

}  // namespace platform
