// CThread: a worker that sleeps on its own auto-reset event until one task is
// handed to it (assign), runs it on its own thread (run), and sleeps again.
//
// The state is the one field both sides write: the owner stores ThreadRun and
// ThreadExit, the worker ThreadIdle once run() has returned. A ThreadExit stored
// while a task runs is kept, so the worker then ends. The task and the write lock
// are not owned. Destruction ends the thread and waits for it (a running task is
// finished first).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/task.h"
#include "platform/sync.h"

enum ThreadState : int32_t {
  ThreadExit = 0,  // leave the loop; the thread ends
  ThreadRun = 1,   // a task was handed over
  ThreadIdle = 2,  // asleep on the wake event
};

class CThread {
 public:
  explicit CThread(platform::TimedMutex& writeLock);
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts the thread, which goes to sleep at once.
  void start();
  // Hands over `task` and wakes the worker. Always 1.
  int assign(Task* task);
  // Asks the worker to end and wakes it (also out of a rest()).
  void requestExit();
  // `signal` (not owned) is set each time the worker goes idle after a task, so
  // that the owner can wait for finished work instead of polling. Before start().
  void signalWhenIdle(platform::AutoResetEvent* signal) { idleSignal_ = signal; }
  // Waits for the thread to end. REQUIRES: requestExit() was called.
  void join();
  ThreadState state() const { return static_cast<ThreadState>(state_.load()); }

  // Carries out the current task; the base version does nothing. Returns 1.
  virtual int run();

 protected:
  Task* task() const { return task_; }
  platform::TimedMutex& writeLock() const RETURN_CAPABILITY(writeLock_) { return writeLock_; }
  // Pauses the running task for `ms` milliseconds, less when asked to end.
  void rest(uint32_t ms) { wake_.Wait(ms); }

 private:
  void loop();

  std::atomic<int32_t> state_{ThreadIdle};
  Task* task_ = nullptr;  // written before the state is set to ThreadRun
  platform::TimedMutex& writeLock_;
  platform::AutoResetEvent wake_;
  platform::AutoResetEvent* idleSignal_ = nullptr;
  std::thread thread_;
};
