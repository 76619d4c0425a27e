// Clock: the tick counter and the local wall time.
//
// SystemClock reads the real clocks. Tests hand a ManualClock (tests/support) to
// code that waits on time so that give-up rules run in microseconds. Thread-safe.
#pragma once

#include <cstdint>

namespace platform {

// Local time broken down, with milliseconds (what GetLocalTime would give).
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds since an arbitrary point; wraps after ~49.7 days like GetTickCount.
  virtual uint32_t TickCount() = 0;
  virtual LocalTime Now() = 0;
  // Sleeps for `ms` milliseconds of this clock's time.
  virtual void SleepMs(uint32_t ms) = 0;
};

class SystemClock : public Clock {
 public:
  uint32_t TickCount() override;
  LocalTime Now() override;
  void SleepMs(uint32_t ms) override;
};

}  // namespace platform
