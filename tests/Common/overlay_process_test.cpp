// The overlay hint window as a real process in an X server of the suite's own
// (overlay-preview, which opens it as the start button does): it starts the demo
// product; it ends its process with status 0 the overlay duration after the product
// started, the close event printed just before; a program that cannot be started
// gets the system message box, and closing it ends the process at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"
#include "support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::ReadFileBytes;

bool WaitFor(const std::function<bool()>& condition, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Ids of the visible windows of overlay-preview (the overlay and its message box).
std::vector<std::string> PreviewWindows() {
  std::vector<std::string> ids;
  FILE* pipe = popen("xdotool search --onlyvisible --class overlay-preview 2>/dev/null", "r");
  if (!pipe) return ids;
  char line[64];
  while (fgets(line, sizeof line, pipe)) ids.emplace_back(line, strcspn(line, "\n"));
  pclose(pipe);
  return ids;
}

class OverlayProcess : public testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::OnPath("Xvfb") || !testing_support::OnPath("xdotool")) {
      GTEST_SKIP() << "Xvfb and xdotool are needed";
    }
    static testing_support::XvfbServer xvfb;
    static bool started = xvfb.Start();
    ASSERT_TRUE(started);
  }

  // Runs overlay-preview to its end with its standard output (and the product's) in
  // out_; its exit status.
  int RunPreview(int duration, const std::string& program) {
    std::string tool = testing_support::BinaryDir() + "/bin/overlay-preview";
    return testing_support::RunProgram(
        {"sh", "-c",
         "VELMORA_PRODUCT_CLOSE_AFTER_MS=300 exec \"$0\" --duration \"$1\" \"$2\" >\"$3\"", tool,
         std::to_string(duration), program, out_});
  }

  testing_support::TempDir root_;
  std::string out_ = root_.path() + "/out.txt";
};

TEST_F(OverlayProcess, StartsTheDemoProduct) {
  ASSERT_EQ(RunPreview(1, DL_DEMO_PRODUCT), 0);
  std::string out = ReadFileBytes(out_);
  EXPECT_NE(out.find("event: CrashRate/Close/ now\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("StartWindowError"), std::string::npos) << out;
  EXPECT_TRUE(
      WaitFor([&] { return ReadFileBytes(out_).find("window shown") != std::string::npos; }, 20))
      << "the demo product showed its window: " << ReadFileBytes(out_);
}

// The product here notes the time it started (wall clock, in nanoseconds).
TEST_F(OverlayProcess, EndsTheDurationAfterTheProductStarted) {
  std::string product = root_.path() + "/product.sh";
  std::string stamp = root_.path() + "/started";
  std::ofstream(product) << "#!/bin/sh\ndate +%s%N >\"$0.started\"\n";
  ASSERT_EQ(chmod(product.c_str(), 0755), 0);
  ASSERT_EQ(RunPreview(2, product), 0);
  auto ended = std::chrono::system_clock::now().time_since_epoch();
  std::string started = ReadFileBytes(product + ".started");
  ASSERT_FALSE(started.empty()) << "the product was started";
  auto waited = ended - std::chrono::nanoseconds(std::stoll(started));
  // Less the moment between the start and the product's first command.
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  EXPECT_LT(waited, std::chrono::seconds(15));
  EXPECT_NE(ReadFileBytes(out_).find("event: CrashRate/Close/ now\n"), std::string::npos);
}

TEST_F(OverlayProcess, ProgramThatCannotStartShowsTheHintFirst) {
  bool answered = false;
  std::thread user([&answered] {
    // The overlay and the message box over it; Return answers the box.
    if (WaitFor([] { return PreviewWindows().size() >= 2; }, 20)) {
      answered = testing_support::RunProgram({"xdotool", "key", "Return"}) == 0;
    }
  });
  Clock::time_point begin = Clock::now();
  int status = RunPreview(60, root_.path() + "/missing/VelmoraScreenRecorder.exe");
  auto elapsed = Clock::now() - begin;
  user.join();
  EXPECT_TRUE(answered) << "a message box showed over the overlay";
  EXPECT_EQ(status, 0);
  EXPECT_LT(elapsed, std::chrono::seconds(30)) << "no overlay wait after a failed start";
  std::string out = ReadFileBytes(out_);
  EXPECT_NE(out.find("event: Other/StartWindowError/2\nevent: CrashRate/Close/ now\n"),
            std::string::npos)
      << out;
}

}  // namespace
