// libcurl loaded at the first request, and held back while the installer's window starts.
// Each case runs in a fresh process (the library is loaded once per process).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/curl_handle.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Outcome { kAsExpected = 0, kDidNotWait = 1, kNoHandle = 2, kWrongEnd = 3 };

// Holds the loading, asks for a handle on another thread and, when `release`, releases
// it after a while; exits with the Outcome. Without a release the hold lasts 2 s.
[[noreturn]] void AskWhileHeld(bool release) {
  const auto limit = release ? std::chrono::seconds(60) : std::chrono::seconds(2);
  platform::HoldCurlLoading(limit);
  const Clock::time_point start = Clock::now();
  std::atomic<bool> done{false};
  bool made = false;
  std::thread asker([&] {
    made = platform::NewCurlHandle() != nullptr;
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const bool waited = !done;
  if (release) platform::ReleaseCurlLoading();
  asker.join();
  const Clock::duration took = Clock::now() - start;
  const bool endedRight = release ? took < limit : took >= limit;
  _exit(!waited ? kDidNotWait : !made ? kNoHandle : !endedRight ? kWrongEnd : kAsExpected);
}

TEST(CurlLoadingDeathTest, AHeldLoadWaitsForTheReleaseOrItsLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AskWhileHeld(true), testing::ExitedWithCode(kAsExpected), "") << "released";
  EXPECT_EXIT(AskWhileHeld(false), testing::ExitedWithCode(kAsExpected), "") << "at the limit";
}

TEST(CurlLoading, ALoadNobodyHoldsGivesWorkingHandles) {
  platform::CurlHandle handle = platform::NewCurlHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(platform::CurlSetOption(handle.get(), CURLOPT_URL, "http://127.0.0.1:9/"), CURLE_OK);
  EXPECT_EQ(platform::CurlSetOption(handle.get(), static_cast<CURLoption>(1), 1L),
            CURLE_UNKNOWN_OPTION)
      << "the library's own answer, not a stand-in's";
  platform::CurlHeaderList list = platform::AppendHeader(nullptr, "A: b");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->data, "A: b");
}

}  // namespace
