/*
 * Bounds waits with the steady clock, so changes to the system time cannot stretch or cut them. A
 * thread's body sets a flag when it returns, and the join polls that flag before it touches the
 * real thread.
 */
#include "support/deadline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               const std::function<void()>& step) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (step) {
      step();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

BoundedThread::BoundedThread(std::string what, std::function<void()> body)
    : what_(std::move(what)), thread_([this, body = std::move(body)] {
        body();
        finished_ = true;
      }) {}

BoundedThread::~BoundedThread() {
  if (thread_.joinable()) Join();
}

void BoundedThread::Join(const std::function<void()>& step) {
  if (!WaitUntil([this] { return finished_.load(); }, kDeadline, step)) {
    ADD_FAILURE() << what_ << " still running after " << kDeadline.count() << " s";
    // abort() skips the usual flushing at exit, so buffered output, the failure text included, is
    // written first.
    std::fflush(nullptr);
    std::abort();
  }
  thread_.join();
}

}  // namespace testing_support
