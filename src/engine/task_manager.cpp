/*
 * Passes raw task pointers between a pending stack and an active list while all_ keeps the records
 * alive. A task leaves through popTask, its status changes while it is active, and requeueTasks
 * puts it back on the stack if it was attempted but not finished.
 */
#include "engine/task_manager.h"

#include <algorithm>

Task* CTaskManager::popTask() {
  if (pending_.empty()) return nullptr;
  Task* task = pending_.back();
  pending_.pop_back();
  task->TaskStatus = TaskRunning;
  active_.push_back(task);
  return task;
}

int CTaskManager::addPending(Task* task) {
  if (!task) return 0;
  pending_.push_back(task);
  return 1;
}

int CTaskManager::addActive(Task* task) {
  if (!task) return 0;
  active_.push_back(task);
  return 1;
}

int CTaskManager::addTask(std::unique_ptr<Task> task) {
  if (!task) return 0;
  // Taken before the move, which leaves `task` null.
  Task* raw = task.get();
  all_.push_back(std::move(task));
  return raw->TaskStatus == TaskFinished ? addActive(raw) : addPending(raw);
}

bool CTaskManager::hasUnfinishedTasks() const {
  return !pending_.empty() || std::any_of(active_.begin(), active_.end(), [](const Task* t) {
    return t->TaskStatus != TaskFinished;
  });
}

void CTaskManager::requeueTasks() {
  std::vector<Task*> kept;
  for (Task* task : active_) {
    // Read once, because a worker may change the status between the two comparisons.
    int32_t status = task->TaskStatus;
    if (status == TaskFinished || status == TaskRunning) {
      kept.push_back(task);
    } else {
      pending_.push_back(task);
    }
  }
  active_ = std::move(kept);
}

void CTaskManager::clear() {
  active_.clear();
  pending_.clear();
  all_.clear();
  TasksCount = 0;
}
