#include "support/manual_clock.h"

#include <thread>

namespace testing_support {

platform::LocalTime ManualClock::Now() {
  // A fixed day; the tick count supplies the time of day so stamps still differ.
  uint32_t t = ticks_.load();
  platform::LocalTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 15;
  now.millisecond = static_cast<int>(t % 1000);
  now.second = static_cast<int>(t / 1000 % 60);
  now.minute = static_cast<int>(t / 60000 % 60);
  now.hour = static_cast<int>(t / 3600000 % 24);
  return now;
}

void ManualClock::SleepMs(uint32_t ms) {
  ticks_ += ms;
  std::this_thread::yield();
}

}  // namespace testing_support
