// Time for the engine: a monotonic high-resolution counter, a wrapping millisecond tick count,
// sleeping, and calendar time. Stands in for the performance counter, GetTickCount, Sleep and the
// system time.
#pragma once
#include <cstdint>

namespace platform {

// Monotonic counter and its frequency in counts per second.
int64_t CounterNow();
int64_t CounterFrequency();

// Milliseconds since an arbitrary start, wrapping at 2^32 as the Windows tick count does.
uint32_t TickCount();

// Tests: TickCount answers `ms` until UnfixTickCount, so that generators seeded from it repeat.
// The counter and the calendar are not affected.
void FixTickCount(uint32_t ms);
void UnfixTickCount();

// The seed of a game's generator: the number in QUILLAVEN_SEED (decimal, or hexadecimal with 0x)
// when it is set and reads whole, otherwise the tick count.
uint32_t RandomSeed();

void SleepMs(uint32_t ms);

struct CalendarTime {
  int year, month, day;        // month 1..12, day 1..31
  int hour, minute, second;
  int millisecond;
  int weekday;                 // 0 = Sunday
};
CalendarTime LocalTime();
CalendarTime UtcTime();

// Tests: UtcTime answers `time` until UnfixUtcTime, so that time-stamped file names repeat.
void FixUtcTime(const CalendarTime& time);
void UnfixUtcTime();

}  // namespace platform
