// Synchronisation objects with the semantics of the named Windows objects the
// program uses inside one process.
//
// NamedMutex("mutex_for_downloadthread") returns the same timed mutex (annotated,
// platform/mutex.h) for the same name for the life of the process (a process-wide registry; entries
// are never freed). AutoResetEvent releases one waiter per Set and resets itself. Both are
// thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/mutex.h"

namespace platform {

TimedMutex& NamedMutex(const std::string& name);

class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  void Set();
  void Reset();
  // True when the event was set within `timeoutMs` (and it is now reset again).
  bool Wait(uint32_t timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_;
};

}  // namespace platform
