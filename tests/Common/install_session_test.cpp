// The install session's attempts against a recording view and entries of the
// test's own: one attempt at a time, cancel, stop with a deadline.
#include "Common/install_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "support/deadline.h"

namespace {

// Upper bound in milliseconds for waits that are expected to end much sooner: a worker that hangs
// costs 30 seconds and a failed expectation instead of a stuck test run.
constexpr uint32_t kHangGuardMs = 30000;

// A view whose message box waits until the box is closed.
class BoxView : public InstallView {
 public:
  void ProgressReport(int64_t, int64_t) override {}
  void SetDownloadStage(int) override {}
  // Runs on the worker's thread. closed_ is never reset, so a close that comes before the box
  // opens is not lost: the predicate is already true and the call returns at once.
  int ShowMessageBox(EnumMsgType) override {
    std::unique_lock<std::mutex> lock(mutex_);
    boxOpen_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return closed_; });
    return 2;
  }
  void CloseMessageBox() override {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  void ShowFailurePage() override {}
  void StopSlideTimer() override {}
  void SwitchAuxTimer(bool) override {}
  void ShowProgressValue(int) override {}
  void PrepareStartShortcutText() override {}
  void EnableCloseButton() override {}
  void EndRunPages() override {}
  void ShowFinishPage() override {}
  void SetAdviceLink(std::wstring) override {}

  bool WaitForOpenBox() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                             [this] { return boxOpen_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool boxOpen_ = false;
  bool closed_ = false;
};

// What the entries below wait for; set by the test.
std::promise<void>* gRelease = nullptr;

// A promise hands out its future only once and a second get_future() throws, so at most one
// attempt per test may use this entry.
unsigned WaitsForRelease(void*) {
  gRelease->get_future().wait();
  return 0;
}

unsigned AsksTheView(void* session) {
  static_cast<InstallSession*>(session)->view().ShowMessageBox(MsgUrlFail);
  return 0;
}

unsigned EndsAtOnce(void*) { return 0; }

class InstallSessionTest : public testing::Test {
 protected:
  void SetUp() override { gRelease = &release_; }
  void TearDown() override { gRelease = nullptr; }

  // Waits (with a guard against a hang) until the session's worker has ended.
  bool Ended() {
    return testing_support::WaitUntil([&] { return !session_.Running(); },
                                      std::chrono::milliseconds(kHangGuardMs));
  }

  // Members are destroyed in reverse order, so session_ goes first, while the view and the promise
  // its worker may use still exist.
  std::promise<void> release_;
  BoxView view_;
  InstallSession session_;
};

TEST_F(InstallSessionTest, ANewAttemptStartsOnlyAfterThePreviousOneEnded) {
  ASSERT_TRUE(session_.Start(InstallRequest{}, view_, &WaitsForRelease));
  InstallRequest retry;
  retry.retry = true;
  EXPECT_FALSE(session_.Start(retry, view_, &EndsAtOnce)) << "the first one still runs";
  // The refused request differs only in retry, so a flag still false shows that Start left the
  // stored request alone.
  EXPECT_FALSE(session_.request().retry) << "the running attempt keeps its request";

  release_.set_value();
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(session_.Start(retry, view_, &EndsAtOnce));
  EXPECT_TRUE(session_.request().retry);
  EXPECT_TRUE(session_.Stop(kHangGuardMs));
}

TEST_F(InstallSessionTest, CancelClosesTheBoxTheWorkerWaitsOn) {
  ASSERT_TRUE(session_.Start(InstallRequest{}, view_, &AsksTheView));
  // Without this wait Stop could close the box before the worker asks for it, and the test would
  // pass without a worker ever blocked there.
  ASSERT_TRUE(view_.WaitForOpenBox());

  EXPECT_TRUE(session_.Stop(kHangGuardMs)) << "the worker ended once its box was closed";
  EXPECT_TRUE(session_.cancelled());
  // The worker has already ended here, so only the cancel can be the reason for the refusal.
  EXPECT_FALSE(session_.Start(InstallRequest{}, view_, &EndsAtOnce))
      << "nothing starts after a cancel";
}

TEST_F(InstallSessionTest, StopReportsAWorkerThatOutlivesTheDeadline) {
  ASSERT_TRUE(session_.Start(InstallRequest{}, view_, &WaitsForRelease));

  EXPECT_FALSE(session_.Stop(1)) << "it waits for the release, not for the cancel";
  EXPECT_TRUE(session_.Running());
  release_.set_value();
  // Stop may be called again after a missed deadline; it returns true once the released worker has
  // ended.
  EXPECT_TRUE(session_.Stop(kHangGuardMs));
  EXPECT_FALSE(session_.Running());
}

}  // namespace
