// Mutexes the thread-safety analysis can follow: one thin wrapper over the standard
// mutexes, annotated as a capability, with a scoped lock and a condition variable.
// Members they protect carry GUARDED_BY; clang's -Wthread-safety then proves every
// access holds the lock. Same behaviour and cost as the standard types.
//
// Mutex wraps std::mutex; RecursiveMutex std::recursive_mutex, which one thread may
// take again while holding it (the analysis does not model re-entry: code that
// takes it again must go through a function that does not lock,
// EXCLUSIVE_LOCKS_REQUIRED); TimedMutex std::timed_mutex, which can also be tried
// until a deadline (TRY_ACQUIRE: the analysis knows the lock is held when it says
// true).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/thread_annotations.h"

namespace platform {

class CondVar;

template <typename Standard>
class CAPABILITY("mutex") BasicMutex {
 public:
  BasicMutex() = default;
  BasicMutex(const BasicMutex&) = delete;
  BasicMutex& operator=(const BasicMutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

  // True, and held, when the lock was taken before `deadline` (`wait`); timed
  // mutexes only.
  bool try_lock_until(std::chrono::system_clock::time_point deadline) TRY_ACQUIRE(true) {
    return mutex_.try_lock_until(deadline);
  }
  bool try_lock_for(std::chrono::milliseconds wait) TRY_ACQUIRE(true) {
    return mutex_.try_lock_for(wait);
  }

 private:
  friend class CondVar;
  Standard mutex_;
};

using Mutex = BasicMutex<std::mutex>;
using RecursiveMutex = BasicMutex<std::recursive_mutex>;
using TimedMutex = BasicMutex<std::timed_mutex>;

// Holds `Lockable` for the scope: takes it, or adopts it when the caller has just
// taken it (a timed try that succeeded).
template <typename Lockable>
class SCOPED_CAPABILITY ScopedLock {
 public:
  explicit ScopedLock(Lockable* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->lock(); }
  ScopedLock(Lockable* mutex, std::adopt_lock_t) EXCLUSIVE_LOCKS_REQUIRED(mutex) : mutex_(mutex) {}
  ~ScopedLock() RELEASE() { mutex_->unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lockable* mutex_;
};

using MutexLock = ScopedLock<Mutex>;
using RecursiveMutexLock = ScopedLock<RecursiveMutex>;
using TimedMutexLock = ScopedLock<TimedMutex>;

// A condition variable bound to one Mutex, which the caller holds around the waits
// (the analysis cannot tie the two together, so it does not check that).
class CondVar {
 public:
  explicit CondVar(Mutex* mutex) : mutex_(mutex) {}
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Until a signal; it may also return without one, so callers wait in a loop on
  // their condition.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_->mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  // False when `deadline` passed without a signal.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_->mutex_, std::adopt_lock);
    bool signalled = condition_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return signalled;
  }
  void SignalAll() { condition_.notify_all(); }

 private:
  Mutex* const mutex_;
  std::condition_variable condition_;
};

}  // namespace platform
