#include "platform/diag_log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/paths.h"
#include "support/test_env.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DiagLogTest, LogFileIsTheInstallerNameWithLogSuffix) {
  EXPECT_EQ(platform::LogFilePath(L"/tmp/velmora/screenrecorder_velmora",
                                  L"screenrecorder_velmora_20261215061746123.exe"),
            L"/tmp/velmora/screenrecorder_velmora/screenrecorder_velmora_20261215061746123.log");
  EXPECT_EQ(platform::LogFilePath(L"/w/", L"a.apk"), L"/w/a.log");
}

TEST(DiagLogTest, LinesCarryTimeThreadAndTextAndReachTheFile) {
  testing_support::TempDir dir;
  const std::string file = dir.path() + "/run one/velmora_20261215.log";  // folder made on demand
  platform::ConfigureDiagnosticLog(platform::FromNativePath(file));
  LOG(INFO) << " Click install button";
  std::string workerLine;
  std::thread worker([] { LOG(INFO) << " from worker " << platform::ToUtf8(L"Größe 文件"); });
  worker.join();

  std::string text = ReadAll(file);
  std::regex line(R"((\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3})--\[Thread\]\((\d+)\)  (.*))");
  std::istringstream lines(text);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  std::smatch a, b;
  ASSERT_TRUE(std::regex_match(first, a, line)) << first;
  ASSERT_TRUE(std::regex_match(second, b, line)) << second;
  EXPECT_EQ(a[3], "Click install button");
  EXPECT_EQ(b[3], "from worker Größe 文件");
  EXPECT_NE(a[2], b[2]) << "a worker's line carries the worker's thread id";
}

TEST(DiagLogTest, TwoRunsWriteTwoFiles) {
  testing_support::TempDir dir;
  const std::wstring folder = platform::FromNativePath(dir.path());
  const std::wstring first = platform::LogFilePath(folder, L"velmora_20261215061746123.exe");
  const std::wstring second = platform::LogFilePath(folder, L"velmora_20261215061746987.exe");
  platform::ConfigureDiagnosticLog(first);
  LOG(INFO) << " run one";
  platform::ConfigureDiagnosticLog(second);
  LOG(INFO) << " run two";
  std::string one = ReadAll(platform::ToNativePath(first));
  std::string two = ReadAll(platform::ToNativePath(second));
  EXPECT_NE(one.find("run one"), std::string::npos);
  EXPECT_EQ(one.find("run two"), std::string::npos);
  EXPECT_NE(two.find("run two"), std::string::npos);
}

// The crash line goes through the default logger at the Fatal level, which keeps
// the library's defaults: standard output, no file. (Forked, so the child
// writes where the parent looks.)
TEST(DiagLogDeathTest, CrashIsReportedBeforeTheProcessEnds) {
  testing_support::TempDir dir;
  const std::string file = dir.path() + "/crash.log";
  const std::string console = dir.path() + "/stdout.txt";
  EXPECT_DEATH(
      {
        FILE* out = std::freopen(console.c_str(), "w", stdout);
        std::setvbuf(out, nullptr, _IONBF, 0);  // the handler aborts without flushing
        platform::ConfigureDiagnosticLog(platform::FromNativePath(file));
        std::raise(SIGFPE);
      },
      "");
  EXPECT_NE(ReadAll(console).find("CRASH HANDLED"), std::string::npos) << ReadAll(console);
}

}  // namespace
