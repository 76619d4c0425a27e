// CTaskManager: the task queue of one download. Every task is in the all list (in
// creation or load order; the queue owns the records) and in exactly one of the
// active list (running, attempted or finished, in the order they entered it) and
// the pending list (used as a stack: the last task added is handed out first).
//
// Only the controller thread calls these operations; the lists have no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/task.h"

class CTaskManager {
 public:
  CTaskManager() = default;
  virtual ~CTaskManager() = default;
  CTaskManager(const CTaskManager&) = delete;
  CTaskManager& operator=(const CTaskManager&) = delete;

  // Takes the last pending task, marks it TaskRunning and appends it to the active
  // list; null when nothing is pending.
  virtual Task* popTask();
  // Append to the list; 0 for a null task, else 1.
  virtual int addPending(Task* task);
  virtual int addActive(Task* task);

  // Takes ownership; a finished task goes to the active list, any other to the
  // pending list. 0 for a null task, else 1.
  int addTask(std::unique_ptr<Task> task);
  bool hasPendingTasks() const { return !pending_.empty(); }
  // Something is pending, or an active task is not finished.
  bool hasUnfinishedTasks() const;
  // Active tasks that are neither finished nor running go back to pending, in order.
  void requeueTasks();
  // Destroys every task and sets TasksCount to 0.
  void clear();

  int32_t tasksCount() const { return TasksCount; }

 protected:
  const std::vector<std::unique_ptr<Task>>& allTasks() const { return all_; }

  int32_t TasksCount = 0;  // tasks the plan was built with

 private:
  std::vector<std::unique_ptr<Task>> all_;
  std::vector<Task*> active_;
  std::vector<Task*> pending_;
};
