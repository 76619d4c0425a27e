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
