// Task: the record every queued task begins with (status and 1-based id), and the
// status values. The status is written by the worker that holds the task and read
// by the controller, hence atomic.
#pragma once

#include <atomic>
#include <cstdint>

enum TaskStatus : int32_t {
  TaskWaiting = 0,    // not handed out since the plan was built or loaded
  TaskFinished = 1,   // all bytes of the task are in the file
  TaskAttempted = 2,  // one transfer attempt made; re-examined at the next hand-out
  TaskRunning = 3,    // handed to a worker
};

struct Task {
  virtual ~Task() = default;
  std::atomic<int32_t> TaskStatus{TaskWaiting};
  int32_t TaskId = 0;
};
