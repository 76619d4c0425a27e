// TaskQueue: a first-in first-out queue of closures, filled from any thread and
// emptied one task at a time by the main thread's loops (so a task that runs a
// nested loop leaves the later tasks to that loop). Thread-safe.
#pragma once

#include <deque>
#include <functional>

#include "platform/mutex.h"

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
  mutable platform::Mutex mutex_;
  platform::CondVar changed_{&mutex_};
  std::deque<std::function<void()>> tasks_ GUARDED_BY(mutex_);
};

}  // namespace ui
