/*
 * Passes closures from Push to Pop under one mutex, with a condition variable that ends WaitFor
 * early. Pop hands the task out unrun, so the caller runs it with the mutex released.
 */
#include "ui/task_queue.h"

#include <chrono>

namespace ui {

void TaskQueue::Push(std::function<void()> task) {
  {
    platform::MutexLock lock(&mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.SignalAll();
}

std::function<void()> TaskQueue::Pop() {
  platform::MutexLock lock(&mutex_);
  if (tasks_.empty()) return {};
  std::function<void()> task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

void TaskQueue::WaitFor(int ms) {
  // A fixed deadline keeps repeated wakeups from stretching the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  platform::MutexLock lock(&mutex_);
  while (tasks_.empty() && changed_.WaitUntil(deadline)) {
  }
}

bool TaskQueue::Empty() const {
  platform::MutexLock lock(&mutex_);
  return tasks_.empty();
}

}  // namespace ui
