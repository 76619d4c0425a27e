/*
 * Checks the named mutexes and the auto-reset event across threads. A name has to lead every
 * caller to the same mutex object, and one set of the event has to let exactly one wait through.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

using platform::AutoResetEvent;
using platform::NamedMutex;

TEST(NamedMutexTest, OneMutexPerNameForTheWholeProcess) {
  std::vector<platform::TimedMutex*> found(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < found.size(); ++i) {
    // Each thread writes only its own element, and all are joined before the results are read, so
    // the vector needs no lock.
    threads.emplace_back([&found, i] { found[i] = &NamedMutex("mutex_for_downloadthread"); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::set<platform::TimedMutex*>(found.begin(), found.end()).size(), 1u);
  EXPECT_NE(found[0], &NamedMutex("UserLogMutex"));
}

TEST(NamedMutexTest, TimedWaitGivesUpWhileAnotherThreadHoldsIt) {
  platform::TimedMutex& mutex = NamedMutex("sync_test_held");
  platform::TimedMutexLock held(&mutex);
  // Starts as true so that the check passes only if the attempt ran and gave up.
  bool acquired = true;
  std::thread other(
      [&] { acquired = NamedMutex("sync_test_held").try_lock_for(std::chrono::milliseconds(20)); });
  other.join();
  EXPECT_FALSE(acquired);
}

TEST(AutoResetEventTest, EachSetReleasesOneWaitAndResetsItself) {
  AutoResetEvent event;
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();  // setting a set event changes nothing
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(10));

  AutoResetEvent initiallySet(true);
  EXPECT_TRUE(initiallySet.Wait(0));
  AutoResetEvent reset(true);
  reset.Reset();
  EXPECT_FALSE(reset.Wait(0));
}

TEST(AutoResetEventTest, SetWakesABlockedWaiter) {
  AutoResetEvent event;
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event.Wait(60000); });
  // This may run before the waiter has begun to wait. The event then stays set until that wait
  // consumes it, so either order passes.
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST(AutoResetEventTest, OneSetReleasesOnlyOneOfTwoWaiters) {
  AutoResetEvent event;
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  // The waiter that gets nothing must run into its limit of 300 and add 0.
  for (int i = 0; i < 2; ++i) waiters.emplace_back([&] { released += event.Wait(300); });
  event.Set();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(released, 1);
}

}  // namespace
