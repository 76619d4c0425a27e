// TaskQueue: a first-in first-out queue of closures, filled from any thread and
// emptied one task at a time by the main thread's loops (so a task that runs a
// nested loop leaves the later tasks to that loop). Thread-safe.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace ui {

class TaskQueue {
 public:
  void Push(std::function<void()> task);
  // The oldest task, or an empty function when there is none.
  std::function<void()> Pop();
  // Waits until a task is queued or `ms` milliseconds have passed.
  void WaitFor(int ms);
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
};

}  // namespace ui
