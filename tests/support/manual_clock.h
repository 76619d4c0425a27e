// ManualClock: a Clock that moves only when told to (or when someone sleeps on it),
// so waits and give-up rules run instantly in tests. Thread-safe.
#pragma once

#include <atomic>

#include "platform/clock.h"

namespace testing_support {

class ManualClock : public platform::Clock {
 public:
  explicit ManualClock(uint32_t startTicks = 1000) : ticks_(startTicks) {}
  uint32_t TickCount() override { return ticks_.load(); }
  platform::LocalTime Now() override;
  // Sleeping advances the clock by the time slept and yields the thread.
  void SleepMs(uint32_t ms) override;
  void Advance(uint32_t ms) { ticks_ += ms; }

 private:
  std::atomic<uint32_t> ticks_;
};

}  // namespace testing_support
