/*
 * The worker's loop acts on state_ alone; the event merely ends its sleep, so a leftover wake-up
 * just causes another look at the state.
 */
#include "engine/thread.h"

#include <limits>

CThread::CThread(platform::TimedMutex& writeLock) : writeLock_(writeLock) {}

CThread::~CThread() {
  requestExit();
  join();
}

void CThread::start() {
  thread_ = std::thread([this] { loop(); });
}

int CThread::assign(Task* task) {
  // Stored before the state, so a worker that reads ThreadRun also sees this task.
  task_ = task;
  state_.store(ThreadRun);
  wake_.Set();
  return 1;
}

void CThread::requestExit() {
  state_.store(ThreadExit);
  wake_.Set();
}

void CThread::join() {
  if (thread_.joinable()) thread_.join();
}

int CThread::run() { return 1; }

void CThread::loop() {
  for (;;) {
    int32_t state = state_.load();
    if (state == ThreadIdle) {
      wake_.Wait(std::numeric_limits<uint32_t>::max());
    } else if (state == ThreadExit) {
      return;
    } else {
      run();
      int32_t running = ThreadRun;
      // A plain store here would overwrite a ThreadExit that arrived during run(), and join()
      // would then wait forever.
      state_.compare_exchange_strong(running, ThreadIdle);
      if (idleSignal_) idleSignal_->Set();
    }
  }
}
