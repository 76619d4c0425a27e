#include "platform/mutex.h"

struct Counter {
  platform::Mutex guard;
  int value GUARDED_BY(guard) = 0;
};

int Read(Counter& counter) {
#ifdef DL_TAKE_LOCK
  platform::MutexLock lock(&counter.guard);
#endif
  return counter.value;
}

// A timed lock counts as held only on the branch where the try succeeded.
struct TimedCounter {
  platform::TimedMutex guard;
  int value GUARDED_BY(guard) = 0;
};

int TryRead(TimedCounter& counter) {
  if (!counter.guard.try_lock_for(std::chrono::milliseconds(1))) {
#ifdef DL_READ_AFTER_FAILED_TRY
    return counter.value;
#else
    return -1;
#endif
  }
  platform::TimedMutexLock lock(&counter.guard, std::adopt_lock);
  return counter.value;
}
