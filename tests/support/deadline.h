// Bounded waits for tests: a regression that hangs fails with an assertion long before
// ctest's limit instead of by its time-out. The deadline leaves room for
// ThreadSanitizer on two busy cores.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

inline constexpr std::chrono::seconds kDeadline{30};

// Runs `step` (a 1 ms sleep when empty) until `done` holds. False when `limit`
// passed first.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kDeadline,
               const std::function<void()>& step = {});

// A thread a test waits for with a deadline. Join() runs `step` until the body has
// returned; a body still running at the deadline fails the test and ends the process
// there, since the body uses the test's locals and can be neither left nor joined.
// The destructor joins too. Owned and joined by the thread that made it.
class BoundedThread {
 public:
  BoundedThread(std::string what, std::function<void()> body);
  ~BoundedThread();
  BoundedThread(const BoundedThread&) = delete;
  BoundedThread& operator=(const BoundedThread&) = delete;

  void Join(const std::function<void()>& step = {});

 private:
  std::string what_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace testing_support
