/*
 * Turns the system's monotonic and wall clocks into counter, tick and calendar values. The tick
 * count can be pinned through a pair of atomics and UTC through a mutex-guarded struct; the
 * counter and local time ignore both pins.
 */
#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::atomic<bool> gTickFixed{false};
std::atomic<uint32_t> gFixedTick{0};
std::mutex gUtcMutex;
bool gUtcFixed = false;
CalendarTime gFixedUtc{};
}  // namespace

int64_t CounterNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t CounterFrequency() { return 1000000000; }

uint32_t TickCount() {
  if (gTickFixed.load(std::memory_order_acquire)) return gFixedTick.load(std::memory_order_relaxed);
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The 64-bit sum is cut to 32 bits, so 4294968 s gives 704.
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void FixTickCount(uint32_t ms) {
  // The value goes in before the flag's release store, so a TickCount that sees the flag set here
  // also sees the value.
  gFixedTick.store(ms, std::memory_order_relaxed);
  gTickFixed.store(true, std::memory_order_release);
}

void UnfixTickCount() { gTickFixed.store(false, std::memory_order_release); }

uint32_t RandomSeed() {
  const char* text = std::getenv("QUILLAVEN_SEED");
  if (text && *text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    // Trailing text or a value over 32 bits falls back to the tick count: "12x" is refused, not
    // read as 12.
    if (end && *end == '\0' && value <= 0xFFFFFFFFull) return uint32_t(value);
  }
  return TickCount();
}

void SleepMs(uint32_t ms) {
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  // An interrupted nanosleep leaves the unslept time in ts, so the next turn waits only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

static CalendarTime FromTm(const tm& t, long usec) {
  // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
  return CalendarTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                      t.tm_min,         t.tm_sec,     int(usec / 1000), t.tm_wday};
}

// The current time broken down by localtime_r or gmtime_r.
static CalendarTime Now(tm* (*breakDown)(const time_t*, tm*)) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm t;
  breakDown(&tv.tv_sec, &t);
  return FromTm(t, tv.tv_usec);
}

CalendarTime LocalTime() { return Now(localtime_r); }

CalendarTime UtcTime() {
  {
    std::lock_guard<std::mutex> hold(gUtcMutex);
    if (gUtcFixed) return gFixedUtc;
  }
  return Now(gmtime_r);
}

void FixUtcTime(const CalendarTime& time) {
  std::lock_guard<std::mutex> hold(gUtcMutex);
  gFixedUtc = time;
  gUtcFixed = true;
}

void UnfixUtcTime() {
  std::lock_guard<std::mutex> hold(gUtcMutex);
  gUtcFixed = false;
}

}  // namespace platform
