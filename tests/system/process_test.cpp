/*
 * Starts real child processes through platform::SystemProcesses and checks that each saw what the
 * request asked for. A helper program is copied into the test's temporary folder and spawned; it
 * leaves its arguments, folder and identity in a report file that is read back after its exit. The
 * report path travels in the environment, so it must be set before a spawn, and runs within one
 * test share that file. The desktop tests put shell scripts in place of the external tools and
 * read the arguments they recorded.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "support/signing_fixture.h"
#include "system_test_support.h"

namespace {

using platform::ChildProcess;
using platform::FromNativePath;
using platform::SpawnRequest;
using system_tests::ChildReport;

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = dir_.path() + "/report";
    setenv("DL_ARGV_DUMP", report_.c_str(), 1);
    // sudo and pkexec set these, so a test run started through them would otherwise pass the hint
    // on to every spawn with asLoggedOnUser.
    unsetenv("SUDO_UID");
    unsetenv("PKEXEC_UID");
  }
  void TearDown() override {
    unsetenv("DL_ARGV_DUMP");
    unsetenv("SUDO_UID");
  }

  // A copy of argv_dump at `relative` under the test folder, with `mode`.
  std::string InstallChild(const std::string& relative, mode_t mode = 0755) {
    std::string path = dir_.path() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    // copy_file throws if the target exists, so a test can install each relative name once.
    fs::copy_file(system_tests::ArgvDumpProgram(), path);
    // chmod ignores the umask and replaces the mode copied from the source, so 0644 really takes
    // the execute bits away.
    chmod(path.c_str(), mode);
    return path;
  }

  // Spawns and waits for the child; its report.
  ChildReport RunToEnd(const SpawnRequest& request) {
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(processes_.Spawn(request, &child), 0);
    ChildReport report;
    // EXPECT_EQ does not leave the function, so a failed spawn must return here with an empty
    // report before child is dereferenced.
    if (!child) return report;
    EXPECT_EQ(child->Wait(10000), ChildProcess::WaitResult::kExited);
    EXPECT_EQ(child->ExitCode(), 0);
    // The report is read after the exit, when it can no longer be half written.
    EXPECT_TRUE(system_tests::ReadChildReport(report_, &report, 0));
    return report;
  }

  testing_support::TempDir dir_;
  std::string report_;
  platform::SystemProcesses processes_;
};

// The installer's command line, with a folder holding blanks and non-ASCII letters,
// reaches a downloaded program (not yet executable) argument for argument.
TEST_F(ProcessTest, DownloadedInstallerGetsTheExactArguments) {
  std::string setup = InstallChild("Dównloads dir/Velmora setup", 0644);
  std::string folder = dir_.path() + "/Program Files/Velmöra Studio";
  std::string log = dir_.path() + "/tmp/Velmora_Setup_20260314091502.log";
  fs::create_directories(folder);
  SpawnRequest request;
  request.application = FromNativePath(setup);
  // The application is given separately, so this text holds arguments alone, yet argv still starts
  // with the program. Quotes in the middle of a token are dropped: /DIR="x y/" arrives as /DIR=x
  // y/.
  request.commandLine = FromNativePath(" /VERYSILENT /SP- /NORESTART /DIR=\"" + folder +
                                       "/\" /LANG=en /LOG=\"" + log + "\" /sptrack null");
  request.workingFolder = FromNativePath(folder + "/");
  request.makeExecutable = true;
  ChildReport report = RunToEnd(request);
  std::vector<std::string> expected = {
      setup,      "/VERYSILENT", "/SP-",     "/NORESTART", "/DIR=" + folder + "/",
      "/LANG=en", "/LOG=" + log, "/sptrack", "null"};
  EXPECT_EQ(report.argv, expected);
  EXPECT_EQ(report.cwd, folder);
  struct stat info;
  ASSERT_EQ(stat(setup.c_str(), &info), 0);
  // The mask removes the file type bits. 0644 has become 0755, so makeExecutable added the execute
  // bits and kept the rest.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(ProcessTest, QuotesAndBackslashesInsideArgumentsArriveIntact) {
  std::string program = InstallChild("bin/child");
  SpawnRequest request;
  // Backslashes are special only before a quote: \" gives a quote, the pair before a closing quote
  // gives one backslash, and the pair in a\\b stays two. QuoteArgument must produce text that
  // reads back by these rules.
  request.commandLine = FromNativePath(testing_support::Quote(program)) +
                        L" \"say \\\"hi\\\"\" a\\\\b \"c d\\\\\" " +
                        platform::QuoteArgument(L"x \"y\" z\\");
  ChildReport report = RunToEnd(request);
  std::vector<std::string> expected = {program, "say \"hi\"", "a\\\\b", "c d\\", "x \"y\" z\\"};
  EXPECT_EQ(report.argv, expected);
}

TEST_F(ProcessTest, ProgramFromFirstTokenAndPathSearch) {
  std::string program = InstallChild("bin/child");
  SpawnRequest request;
  request.commandLine = L"\"" + FromNativePath(program) + L"\" one";
  EXPECT_EQ(RunToEnd(request).argv, (std::vector<std::string>{program, "one"}));

  // Copied into a string because the setenv below may invalidate the pointer from getenv; the copy
  // also restores PATH afterwards.
  std::string path = getenv("PATH");
  setenv("PATH", (dir_.path() + "/bin:" + path).c_str(), 1);
  request.commandLine = L"child two";
  ChildReport report = RunToEnd(request);
  setenv("PATH", path.c_str(), 1);
  // argv[0] stays the name as typed, not the path found by the search.
  EXPECT_EQ(report.argv, (std::vector<std::string>{"child", "two"}));
}

TEST_F(ProcessTest, FailuresKeepTheSystemErrorCode) {
  std::string program = InstallChild("bin/child");
  std::string plain = InstallChild("bin/not-executable", 0644);
  struct Case {
    std::string commandLine, folder;
    int error;
  } cases[] = {
      {dir_.path() + "/bin/missing", "", ENOENT},
      {"no-such-program-anywhere", "", ENOENT},
      {plain, "", EACCES},
      {program, dir_.path() + "/no/such/folder/", ENOENT},
      {program, program, ENOTDIR},
      {"", "", ENOENT},
  };
  // Spawn returns the errno value itself. ENOENT covers a missing program as well as a missing
  // working folder, EACCES the 0644 copy, and ENOTDIR a working folder that is a regular file.
  for (const Case& c : cases) {
    SpawnRequest request;
    request.commandLine = FromNativePath(testing_support::Quote(c.commandLine));
    request.workingFolder = FromNativePath(c.folder);
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(processes_.Spawn(request, &child), c.error) << c.commandLine << " in " << c.folder;
    EXPECT_EQ(child, nullptr);
  }
}

TEST_F(ProcessTest, WaitTimesOutThenSeesTheEnd) {
  SpawnRequest request;
  request.commandLine = L"sleep 30";
  std::unique_ptr<ChildProcess> child;
  ASSERT_EQ(processes_.Spawn(request, &child), 0);
  EXPECT_EQ(child->Wait(50), ChildProcess::WaitResult::kTimedOut);
  // The timed-out Wait left the child running and the object usable, so it takes a signal to end
  // the sleep early.
  kill(child->pid(), SIGKILL);
  EXPECT_EQ(child->Wait(10000), ChildProcess::WaitResult::kExited);
  // Death by a signal is reported the way shells do it, 128 plus the signal number: 137 for
  // SIGKILL.
  EXPECT_EQ(child->ExitCode(), 128 + SIGKILL);

  request.commandLine = L"sh -c \"exit 3\"";
  ASSERT_EQ(processes_.Spawn(request, &child), 0);
  EXPECT_EQ(child->Wait(10000), ChildProcess::WaitResult::kExited);
  EXPECT_EQ(child->ExitCode(), 3);
}

// As root on a user's behalf (sudo), the child runs as that user; without the hint it
// keeps our identity.
TEST_F(ProcessTest, StartsAsTheLoggedOnUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  // The child running as uid 65534 has to reach the program and create its report in this folder.
  chmod(dir_.path().c_str(), 0777);
  std::string program = InstallChild("child");
  SpawnRequest request;
  request.commandLine = FromNativePath(program);
  request.asLoggedOnUser = true;
  ChildReport asRoot = RunToEnd(request);
  EXPECT_EQ(asRoot.uid, "0");

  // The first report belongs to root and the unprivileged child could not overwrite it.
  unlink(report_.c_str());
  setenv("SUDO_UID", "65534", 1);
  ChildReport asUser = RunToEnd(request);
  EXPECT_EQ(asUser.uid, "65534");
  EXPECT_EQ(asUser.gid, std::to_string(getpwuid(65534)->pw_gid));
  EXPECT_EQ(asUser.home, getpwuid(65534)->pw_dir);

  unlink(report_.c_str());
  // SUDO_UID is still set here, so this shows that the hint has no effect without the flag.
  request.asLoggedOnUser = false;
  EXPECT_EQ(RunToEnd(request).uid, "0");
}

TEST_F(ProcessTest, ListsRunningExecutablesByFileName) {
  std::string sleeper = dir_.path() + "/velmora probe";
  fs::copy_file("/bin/sleep", sleeper);
  SpawnRequest request;
  request.commandLine = FromNativePath(testing_support::Quote(sleeper)) + L" 30";
  std::unique_ptr<ChildProcess> child;
  ASSERT_EQ(processes_.Spawn(request, &child), 0);
  std::vector<std::wstring> names = processes_.RunningExecutableNames();
  EXPECT_NE(std::find(names.begin(), names.end(), L"velmora probe"), names.end());
  kill(child->pid(), SIGKILL);
  // Waiting for the end keeps the second listing from racing with the kill.
  child->Wait(10000);
  names = processes_.RunningExecutableNames();
  EXPECT_EQ(std::find(names.begin(), names.end(), L"velmora probe"), names.end());
}

class DesktopTest : public ProcessTest {
 protected:
  // A stand-in tool that records its arguments, one a line, then exits with `code`.
  std::wstring FakeTool(const std::string& name, int code) {
    std::string path = dir_.path() + "/" + name;
    // The script writes to a .part file and renames it, so the .args file appears complete. The
    // quoted "$@" keeps an argument with blanks on one line.
    system_tests::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + path +
                                      ".args.part\"\nmv \"" + path + ".args.part\" \"" + path +
                                      ".args\"\nexit " + std::to_string(code) + "\n");
    chmod(path.c_str(), 0755);
    return FromNativePath(path);
  }
  std::string RecordedArgs(const std::string& name) {
    std::string path = dir_.path() + "/" + name + ".args";
    // The tool may still be running when the call under test returns, so this polls for up to 500
    // times 20 ms, about 10 seconds.
    for (int i = 0; i < 500 && access(path.c_str(), F_OK) != 0; ++i) usleep(20000);
    return testing_support::ReadFileBytes(path);
  }
};

TEST_F(DesktopTest, OpensUrlsWithTheDesktopHandler) {
  platform::SystemProcesses processes({FakeTool("opener", 0), L"unused"});
  EXPECT_EQ(processes.OpenWithShell(L"https://example.com/a b?x=\"1\""), 0);
  EXPECT_EQ(RecordedArgs("opener"), "https://example.com/a b?x=\"1\"\n");
}

TEST_F(DesktopTest, ShowsFilesOverDBusElseOpensTheFolder) {
  platform::SystemProcesses shown({FakeTool("opener", 0), FakeTool("gdbus", 0)});
  EXPECT_EQ(shown.ShowInFileManager(L"/srv/My Files/ün'i.exe"), 0);
  // The path becomes a percent-encoded file URI: ü is the two UTF-8 bytes C3 BC, and the
  // apostrophe must be %27 because the list item stands in single quotes. The last line break
  // comes from an empty final argument.
  EXPECT_EQ(RecordedArgs("gdbus"),
            "call\n--session\n--dest\norg.freedesktop.FileManager1\n--object-path\n"
            "/org/freedesktop/FileManager1\n--method\norg.freedesktop.FileManager1.ShowItems\n"
            "['file:///srv/My%20Files/%C3%BCn%27i.exe']\n\n");

  // The failing gdbus2 makes the call open the parent folder instead. New tool names keep the
  // earlier recordings from being read.
  platform::SystemProcesses fallback({FakeTool("opener2", 0), FakeTool("gdbus2", 1)});
  EXPECT_EQ(fallback.ShowInFileManager(L"/srv/My Files/setup.exe"), 0);
  EXPECT_EQ(RecordedArgs("opener2"), "/srv/My Files/\n");
}

}  // namespace
