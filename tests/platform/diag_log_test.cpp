/*
 * Exercises the diagnostic log from outside: how its path follows from the installer's name, what
 * a line looks like, and what is reported on a fatal signal. LOG names no target, so the tests
 * that write first configure the log with a file in their own temporary folder. They read that
 * file back without closing the log, so lines must have reached it by then.
 */
#include "platform/diag_log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/paths.h"
#include "support/test_env.h"

namespace {

using testing_support::ReadFileBytes;

// The fields can be partly filled after a failed parse, so they count only when valid is true.
struct LogLine {
  bool valid = false;
  std::string thread;
  std::string text;
};

// "YYYY-MM-DD hh:mm:ss,mmm--[Thread](<digits>)  <text>"
LogLine ParseLine(const std::string& line) {
  // Each # stands for one digit, and every other character must match itself.
  const std::string shape = "####-##-## ##:##:##,###--[Thread](";
  LogLine parsed;
  if (line.size() < shape.size()) return parsed;
  for (size_t i = 0; i < shape.size(); ++i) {
    bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == '#' ? !digit : line[i] != shape[i]) return parsed;
  }
  size_t close = line.find(')', shape.size());
  // A bracket that closes at once holds no thread id and is refused.
  if (close == std::string::npos || close == shape.size()) return parsed;
  parsed.thread = line.substr(shape.size(), close - shape.size());
  if (parsed.thread.find_first_not_of("0123456789") != std::string::npos) return parsed;
  // close + 1 is at most the line's length, so compare cannot throw even when the bracket ends the
  // line.
  if (line.compare(close + 1, 2, "  ") != 0) return parsed;
  parsed.text = line.substr(close + 3);
  parsed.valid = true;
  return parsed;
}

TEST(DiagLogTest, LogFileIsTheInstallerNameWithLogSuffix) {
  EXPECT_EQ(platform::LogFilePath(L"/tmp/velmora/screenrecorder_velmora",
                                  L"screenrecorder_velmora_20261215061746123.exe"),
            L"/tmp/velmora/screenrecorder_velmora/screenrecorder_velmora_20261215061746123.log");
  // A trailing slash on the folder is not doubled.
  EXPECT_EQ(platform::LogFilePath(L"/w/", L"a.apk"), L"/w/a.log");
}

TEST(DiagLogTest, LinesCarryTimeThreadAndTextAndReachTheFile) {
  testing_support::TempDir dir;
  const std::string file = dir.path() + "/run one/velmora_20261215.log";  // folder made on demand
  platform::ConfigureDiagnosticLog(platform::FromNativePath(file));
  // The message starts with a space, yet the parsed text must not: exactly two spaces may stand
  // between the bracket and the text.
  LOG(INFO) << " Click install button";
  std::thread worker([] { LOG(INFO) << " from worker " << platform::ToUtf8(L"Größe 文件"); });
  // Joining before the read fixes the order of the two lines.
  worker.join();

  std::istringstream lines(ReadFileBytes(file));
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  LogLine a = ParseLine(first), b = ParseLine(second);
  ASSERT_TRUE(a.valid) << first;
  ASSERT_TRUE(b.valid) << second;
  EXPECT_EQ(a.text, "Click install button");
  EXPECT_EQ(b.text, "from worker Größe 文件");
  EXPECT_NE(a.thread, b.thread) << "a worker's line carries the worker's thread id";
}

TEST(DiagLogTest, TwoRunsWriteTwoFiles) {
  testing_support::TempDir dir;
  const std::wstring folder = platform::FromNativePath(dir.path());
  const std::wstring first = platform::LogFilePath(folder, L"velmora_20261215061746123.exe");
  // The two names differ only in their last three digits, 123 and 987, which is enough for
  // separate files.
  const std::wstring second = platform::LogFilePath(folder, L"velmora_20261215061746987.exe");
  platform::ConfigureDiagnosticLog(first);
  LOG(INFO) << " run one";
  platform::ConfigureDiagnosticLog(second);
  LOG(INFO) << " run two";
  std::string one = ReadFileBytes(platform::ToNativePath(first));
  std::string two = ReadFileBytes(platform::ToNativePath(second));
  EXPECT_NE(one.find("run one"), std::string::npos);
  EXPECT_EQ(one.find("run two"), std::string::npos);
  EXPECT_NE(two.find("run two"), std::string::npos);
}

// The crash line goes through the default logger at the Fatal level, which keeps
// the library's defaults: standard output, no file. (Forked, so the child
// writes where the parent looks.)
TEST(DiagLogDeathTest, CrashIsReportedBeforeTheProcessEnds) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer takes fatal signals before the log's handler sees them";
#endif
  testing_support::TempDir dir;
  const std::string file = dir.path() + "/crash.log";
  const std::string console = dir.path() + "/stdout.txt";
  // EXPECT_DEATH matches only the child's standard error, and the empty pattern accepts whatever
  // is there. The crash line goes to standard output, so the child redirects that to a file which
  // the parent reads afterwards.
  EXPECT_DEATH(
      {
        FILE* out = std::freopen(console.c_str(), "w", stdout);
        std::setvbuf(out, nullptr, _IONBF, 0);  // the handler aborts without flushing
        platform::ConfigureDiagnosticLog(platform::FromNativePath(file));
        std::raise(SIGFPE);
      },
      "");
  EXPECT_NE(ReadFileBytes(console).find("CRASH HANDLED"), std::string::npos)
      << ReadFileBytes(console);
}

}  // namespace
