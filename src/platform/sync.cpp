/*
 * Provides process-wide mutexes looked up by name and an event that lets one waiter through per
 * signal.
 */
#include "platform/sync.h"

#include <chrono>
#include <map>
#include <memory>

namespace platform {

TimedMutex& NamedMutex(const std::string& name) {
  // Deliberately never destroyed: threads may still hold these mutexes while the
  // process exits.
  static std::mutex* registryLock = new std::mutex;
  static auto* registry = new std::map<std::string, std::unique_ptr<TimedMutex>>;
  std::lock_guard<std::mutex> lock(*registryLock);
  // A new name gets a null entry, filled below under the same lock, so two first callers share one
  // mutex.
  std::unique_ptr<TimedMutex>& entry = (*registry)[name];
  if (!entry) entry = std::make_unique<TimedMutex>();
  return *entry;
}

void AutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  cv_.notify_one();
}

void AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool AutoResetEvent::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate lets an earlier Set count and ignores spurious wakeups; a timeout of 0 just
  // polls.
  if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; })) {
    return false;
  }
  set_ = false;
  return true;
}

}  // namespace platform
