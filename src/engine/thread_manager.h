// CThreadManager: a fixed pool of workers kept in an idle and a busy list, both
// used last-in first-out, and the pool's write lock, the process-wide named mutex
// "mutex_for_downloadthread" (every pool of the process shares it).
//
// The pool owns its workers. Only one thread (the download controller) calls its
// operations; the lists have no lock. Destruction asks every worker to end and waits
// for all of them.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "engine/thread.h"
#include "platform/sync.h"

class CThreadManager {
 public:
  CThreadManager();
  virtual ~CThreadManager();
  CThreadManager(const CThreadManager&) = delete;
  CThreadManager& operator=(const CThreadManager&) = delete;

  // Creates and starts `count` workers (idle); returns how many (0 on failure).
  virtual int createThreads(int count);
  // Hands `task` to the last idle worker and moves it to the busy list; 0 when no
  // worker is idle.
  int dispatch(Task* task);
  // Busy workers that have gone idle return to the idle list, in order.
  void reclaimFinished();
  // Ends every idle worker. Busy workers are left alone.
  void stopAll();
  // Waits until a worker has finished a task since the last wait, at most `ms`
  // milliseconds.
  void waitForFinished(uint32_t ms) { finished_.Wait(ms); }
  bool hasBusyThreads() const { return !busy_.empty(); }
  bool hasIdleThreads() const { return !idle_.empty(); }

 protected:
  platform::TimedMutex& writeLock() const { return writeLock_; }
  // Starts `worker` and appends it to the idle list.
  void addWorker(std::unique_ptr<CThread> worker);
  // Ends every worker and waits for them; for destructors of derived pools that
  // must outlive their workers' use of shared resources.
  void endWorkers();

 private:
  platform::TimedMutex& writeLock_;
  platform::AutoResetEvent finished_;
  std::vector<std::unique_ptr<CThread>> idle_;
  std::vector<std::unique_ptr<CThread>> busy_;
};
