/*
 * Implements the clock on POSIX time calls, using the monotonic clock for ticks so that changes to
 * the wall time do not disturb measured intervals.
 */
#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace platform {

uint32_t SystemClock::TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits. Unsigned subtraction stays right across the wrap: from 4294967290 to 10
  // is 16 ms.
  return static_cast<uint32_t>(ms);
}

LocalTime SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  LocalTime now;
  // tm counts years from 1900 and months from 0.
  now.year = local.tm_year + 1900;
  now.month = local.tm_mon + 1;
  now.day = local.tm_mday;
  now.hour = local.tm_hour;
  now.minute = local.tm_min;
  now.second = local.tm_sec;
  now.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return now;
}

void SystemClock::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
