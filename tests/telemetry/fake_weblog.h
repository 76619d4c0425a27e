// FakeWebLog: a report service that records the hits it is asked for. The sender
// can be held at a gate (identity step or every hit) to make orders and overlaps
// deterministic. Thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/deadline.h"
#include "telemetry/iweblog.h"

namespace telemetry_test {

// Holds copies, because the pointers handed to SendUaEvent need not outlive the call. Converting
// them to std::string means none of the four may be null.
struct Hit {
  std::string category, action, label, extra;
};

class FakeWebLog final : public IWebLog {
 public:
  // A plain bool, so change it only while no other thread can be inside GetUserIdentity; uaResult
  // needs the same care.
  bool deliverIdentity = true;
  // The gates are polled without mutex_, hence atomic: a test may open or close them while the
  // sender is in a call.
  std::atomic<bool> holdIdentity{false};
  std::atomic<bool> holdHits{false};
  int uaResult = 0;

  int AddUserLog(int, int, const char*, int, int, int, const char*, const char*, int,
                 int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++userLogCalls_;
    return 0;
  }
  // Waits at the gate before taking mutex_, so a test can still read the records while the sender
  // is held. The result is 0 even when both texts are empty, so a caller has to look at the texts
  // to notice a missing identity.
  int GetUserIdentity(const char** guid, const char** userId) override {
    WaitWhile(holdIdentity);
    std::lock_guard<std::mutex> lock(mutex_);
    ++identityCalls_;
    *guid = deliverIdentity ? "GUID" : "";
    *userId = deliverIdentity ? "7" : "";
    return 0;
  }
  int Reserved2() override { return -1; }
  int Reserved3() override { return -1; }
  int Reserved4() override { return -1; }
  int Reserved5() override { return -1; }
  int QueryTools(const char**, int, int) override { return -1; }
  int QueryDownloader(const char**, int, int, int) override { return -1; }
  int ReportLog(int, const char*, const char*, const char*) override { return -1; }
  int SubmitFeedback(int, const char*, const char*, const char*, const char*,
                     const char*) override {
    return -1;
  }
  // The gate comes before the lock here too; a held hit is not yet in hits_ and does not wake
  // WaitForHits.
  int SendUaEvent(const char* tid, const char* an, const char* av, const char* category,
                  const char* action, const char* label, const char* extra) override {
    WaitWhile(holdHits);
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_FALSE(destroyed_) << "hit after the service was released";
    EXPECT_STREQ(tid, "UA-TEST-1");
    EXPECT_STREQ(an, "Downloader");
    EXPECT_STREQ(av, "1.0.3.159");
    // Counts the GA4 calls since the last UA hit: 0 means the GA4 hit is missing, 2 means two came
    // in a row. Resetting it afterwards keeps one wrong pair from failing the later ones.
    EXPECT_EQ(ga4Pending_, 1) << "each UA hit follows its GA4 hit";
    ga4Pending_ = 0;
    hits_.push_back({category, action, label, extra});
    changed_.notify_all();
    return uaResult;
  }
  int SoftDataReport(const char*) override { return -1; }
  // Does not stop at holdHits, so while a UA hit is held Ga4() can already be one entry longer
  // than Hits().
  int SendGa4Event(const char* parameters) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ga4Pending_;
    ga4_.push_back(parameters);
    return 0;
  }

  // Only sets a mark. The object stays alive, so a late hit fails the check in SendUaEvent instead
  // of touching a dead object.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    destroyed_ = true;
  }
  bool Released() {
    std::lock_guard<std::mutex> lock(mutex_);
    return destroyed_;
  }
  // Waits until `count` UA hits arrived.
  bool WaitForHits(size_t count, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested under the lock before sleeping, so hits that came earlier count as
    // well. On timeout the result is false if there are still too few.
    return changed_.wait_for(lock, wait, [&] { return hits_.size() >= count; });
  }
  std::vector<Hit> Hits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
  }
  std::vector<std::string> Ga4() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ga4_;
  }
  int UserLogCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return userLogCalls_;
  }
  int IdentityCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return identityCalls_;
  }

 private:
  // Must be called without mutex_ held, or the readers would block for as long as the gate is
  // closed. A missed deadline is a non-fatal failure, so the call then goes on.
  static void WaitWhile(const std::atomic<bool>& flag) {
    EXPECT_TRUE(testing_support::WaitUntil([&flag] { return !flag.load(); }))
        << "the sender was held past the deadline";
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Hit> hits_;
  std::vector<std::string> ga4_;
  int ga4Pending_ = 0;
  int identityCalls_ = 0;
  int userLogCalls_ = 0;
  bool destroyed_ = false;
};

}  // namespace telemetry_test
