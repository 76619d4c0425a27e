// The installer as real processes in an X server of the test's own: a second start
// raises the first window and leaves no trace, the names are per product and per user
// (another user's taking them silences nobody), a start after SIGKILL works, only the
// exact "debug" command line logs to the console, and the window manager's close,
// SIGTERM or SIGINT during a download end the process at once with their status; a
// whole install made with the keyboard alone; every page read through the
// accessibility bus, as a screen reader reads it; and a registry lock that another
// user's process holds delays the start's registry changes but not its window.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "platform/instance_lock.h"
#include "platform/instance_name.h"
#include "platform/paths.h"
#include "platform/registry_store.h"
#include "support/accessibility_bus.h"
#include "support/held_in_child.h"
#include "support/other_user.h"
#include "support/test_env.h"
#include "support/x_server.h"

extern char** environ;

namespace {

using testing_support::OnPath;

constexpr const char* kBoxTitle = "^MSGUIDemo$";

// The built product's facts: these tests run the installer the build made, whichever product.
std::string Fact(const std::string& key) { return testing_support::ProductFact(key); }
// The window title as a pattern of xdotool (an extended regular expression).
std::string TitlePattern() {
  std::string pattern = "^";
  for (char c : Fact("caption")) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}
std::string InstanceName(const char* prefix) { return prefix + Fact("downloader_id"); }
// Where the stand-in serves the product's installer as the download host.
std::string ExtraInstallerPath() {
  std::string url = testing_support::ProductAnswer("Extra_download_url");
  return url.rfind("{https}", 0) == 0 ? url.substr(7) : std::string();
}

// The installer started with a private home, state, runtime and temp folder and `extraEnv`;
// standard output goes to a file. With `user` it runs as that uid (gid the same number,
// no supplementary groups), which only root can ask for; the folders must be that
// user's (InstallerProcess::HandFoldersTo).
class Installer {
 public:
  Installer(const std::string& root, const std::string& argument,
            const std::vector<std::string>& extraEnv = {}, std::optional<uid_t> user = {})
      : out_(root + "/stdout.txt") {
    std::string exe = testing_support::BinaryDir() + "/bin/" + Fact("package");
    std::vector<std::string> args = {exe};
    if (!argument.empty()) args.push_back(argument);
    std::vector<std::string> env = {"HOME=" + root + "/home",
                                    "XDG_STATE_HOME=" + root + "/state",
                                    "XDG_RUNTIME_DIR=" + root + "/run",
                                    "TMPDIR=" + root + "/tmp",
                                    "PATH=/usr/bin:/bin",
                                    std::string("DISPLAY=") + getenv("DISPLAY")};
    // A sanitized build reads its options from the environment (leak checks off,
    // suppressions) in the installer as in the test.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (user) {
      pid_ = SpawnAs(*user, exe.c_str(), argv.data(), envp.data());
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Installer() { Kill(SIGTERM); }

  bool started() const { return pid_ > 0; }
  // Why it could not be started (an errno value), 0 when it was.
  int startError() const { return startError_; }

  // Sends `signal` and leaves the process to end by itself.
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // The exit code within `seconds`, -1 when it did not end normally in time.
  int WaitExit(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string Output() const { return testing_support::ReadFileBytes(out_); }

 private:
  // fork, switch to `uid`, exec. The child keeps to system calls on values prepared
  // before (the test may have threads) and sends the errno of a failed step through a
  // pipe that a successful exec closes, so the result is known when this returns.
  pid_t SpawnAs(uid_t uid, const char* exe, char* const* argv, char* const* envp) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
      startError_ = errno;
      return -1;
    }
    const gid_t gid = static_cast<gid_t>(uid);
    const char* out = out_.c_str();
    pid_t child = fork();
    if (child == 0) {
      int error = 0;
      int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || setgroups(0, nullptr) != 0 ||
          setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
        error = errno;
      } else {
        execve(exe, argv, envp);
        error = errno;
      }
      if (write(report[1], &error, sizeof error) < 0) _exit(126);
      _exit(127);
    }
    if (child < 0) startError_ = errno;
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
      got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (child > 0 && got == static_cast<ssize_t>(sizeof error)) {
      waitpid(child, nullptr, 0);
      startError_ = error;
      return -1;
    }
    return child > 0 ? child : -1;
  }

  std::string out_;
  pid_t pid_ = -1;
  int startError_ = 0;
};

// An exclusive flock on the existing file `path`, held by this process (not by the
// programs it starts) until the object goes.
class HeldFlock {
 public:
  explicit HeldFlock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldFlock() {
    if (fd_ >= 0) close(fd_);
  }
  HeldFlock(const HeldFlock&) = delete;
  HeldFlock& operator=(const HeldFlock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// Ids of the visible windows with the installer's title (or `title`).
std::vector<std::string> VisibleWindows(const std::string& title = TitlePattern()) {
  std::vector<std::string> ids;
  FILE* pipe = popen(
      (std::string("xdotool search --onlyvisible --name '") + title + "' 2>/dev/null").c_str(),
      "r");
  if (!pipe) return ids;
  char line[64];
  while (fgets(line, sizeof line, pipe)) ids.emplace_back(line, strcspn(line, "\n"));
  pclose(pipe);
  return ids;
}

bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Binds the abstract `name`, listening when `listens` (the socket is left open for the
// process's life). Plain system calls only, for a forked child.
bool BindAbstract(const std::string& name, bool listens) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  size_t size = name.size();
  memcpy(addr.sun_path + 1, name.data(), size);
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
  return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0 &&
         (!listens || listen(fd, 8) == 0);
}

bool PortAnswers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

// The vendor stand-in on the ports the build's hosts name, trusted through the CA
// file the build names; its output goes to a file.
class VendorSim {
 public:
  explicit VendorSim(const std::string& root) {
    std::string exe = testing_support::BinaryDir() + "/bin/vendor-sim";
    std::string ca = testing_support::BinaryDir() + "/demo/vendor-ca.pem";
    std::filesystem::create_directories(testing_support::BinaryDir() + "/demo");
    std::vector<std::string> args = {exe, "--product", testing_support::ProductFact("dir"),
                                     "--ca-out", ca};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    log_ = root + "/vendor-sim.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~VendorSim() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }
  // False once the stand-in has ended (it could not bind its ports, say).
  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  pid_t pid_ = -1;
  std::string log_;
};

class InstallerProcess : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    static testing_support::XvfbServer xvfb;
    static bool started = xvfb.Start();
    ASSERT_TRUE(started);
    for (const char* sub : {"/home", "/state", "/tmp", "/run"}) {
      std::filesystem::create_directories(root_.path() + sub);
    }
    chmod((root_.path() + "/tmp").c_str(), 0700);
    chmod((root_.path() + "/run").c_str(), 0700);
  }
  std::vector<std::string> LogFiles() {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(root_.path() + "/tmp")) {
      // A companion installer's setup log (<installer>.install.log) is not the installer's.
      const std::string name = e.path().filename().string();
      if (e.path().extension() == ".log" && !name.ends_with(".install.log")) {
        files.push_back(e.path().string());
      }
    }
    return files;
  }
  // The test's own accessibility bus, shared by the tests that read what a screen
  // reader reads; null (the test is skipped) where dbus or at-spi is missing.
  const testing_support::SessionBus* AccessibilityBus() {
    if (!OnPath("dbus-daemon") || access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0) {
      return nullptr;
    }
    static testing_support::SessionBus bus;
    static bool started = bus.Start();
    EXPECT_TRUE(started) << "the accessibility bus";
    return &bus;
  }
  std::string InstallerLog() {
    for (const std::string& file : LogFiles()) {
      if (file.find("_Setup_") == std::string::npos) return testing_support::ReadFileBytes(file);
    }
    return "";
  }
  // Starts the vendor stand-in on the local preset's ports and waits until it listens;
  // `sim` stays null, with the test skipped or failed, where it cannot be had.
  void StartStandIn(std::unique_ptr<VendorSim>* sim) {
    if (std::string(settings::kUpdateHost) != "127.0.0.1:27801") {
      GTEST_SKIP() << "this build's hosts are not the local stand-in (the local preset's)";
    }
    if (!OnPath("curl")) GTEST_SKIP() << "curl is needed";
    for (int port : {27801, 27802, 27811}) {
      if (PortAnswers(port)) GTEST_SKIP() << "port " << port << " is taken by another stand-in";
    }
    auto started = std::make_unique<VendorSim>(root_.path());
    ASSERT_TRUE(started->started());
    // The stand-in makes its CA before it listens, which takes long on a busy machine;
    // waiting ends early only when it has ended.
    ASSERT_TRUE(WaitFor(
        [&] { return !started->Running() || (PortAnswers(27801) && PortAnswers(27811)); }, 120));
    ASSERT_TRUE(started->Running()) << "the stand-in ended: " << started->Log();
    *sim = std::move(started);
  }
  std::string Registry() {
    std::string all;
    for (auto& e : std::filesystem::recursive_directory_iterator(root_.path() + "/state")) {
      if (e.is_regular_file()) all += testing_support::ReadFileBytes(e.path().string());
    }
    return all;
  }

  // The runtime folder the installers are given, where their single-instance lock lies.
  std::string RuntimeFolder() const { return root_.path() + "/run"; }

  // Gives the installer's home, state, temp and runtime folders to `uid` and lets it
  // pass through the test's root, for an installer run as that user.
  void HandFoldersTo(uid_t uid) {
    ASSERT_EQ(chmod(root_.path().c_str(), 0711), 0) << strerror(errno);
    for (const char* sub : {"/home", "/state", "/tmp", "/run"}) {
      ASSERT_EQ(chown((root_.path() + sub).c_str(), uid, uid), 0) << sub << ": " << strerror(errno);
    }
  }

  testing_support::TempDir root_;
};

TEST_F(InstallerProcess, SecondStartRaisesTheFirstAndLeavesNoTrace) {
  Installer first(root_.path(), "");
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; })) << "the first window shows";
  ASSERT_TRUE(WaitFor([&] { return LogFiles().size() == 1; }));
  std::string window = VisibleWindows().front();
  ASSERT_EQ(testing_support::RunProgram({"xdotool", "windowunmap", "--sync", window}), 0);
  ASSERT_TRUE(VisibleWindows().empty());
  std::string registry = Registry();

  Installer second(root_.path(), "debug");
  EXPECT_EQ(second.WaitExit(10), 0);
  EXPECT_TRUE(WaitFor([&] { return VisibleWindows() == std::vector<std::string>{window}; }))
      << "the first window is shown again";
  EXPECT_EQ(LogFiles().size(), 1u) << "no log file of the second start";
  EXPECT_EQ(second.Output(), "test\n") << "no log line, only the debug marker";
  EXPECT_EQ(Registry(), registry);
}

TEST_F(InstallerProcess, NamesArePerProduct) {
  Installer first(root_.path(), "");
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; }));
  // Another product's installer holds its own names beside ours.
  using platform::InstanceLock;
  const std::string otherId = std::to_string(std::stoi(Fact("downloader_id")) + 1);
  auto otherWindow =
      platform::InstanceName::Claim("QX_UI_Frame_" + otherId, [](const std::string&) {});
  std::unique_ptr<InstanceLock> otherMutex;
  std::unique_ptr<InstanceLock> ourMutex;
  EXPECT_NE(otherWindow, nullptr);
  EXPECT_EQ(InstanceLock::Acquire(RuntimeFolder(), "ZKM_Downloader_" + otherId, &otherMutex),
            InstanceLock::Result::kAcquired);
  EXPECT_EQ(InstanceLock::Acquire(RuntimeFolder(), InstanceName("ZKM_Downloader_"), &ourMutex),
            InstanceLock::Result::kHeld)
      << "our product's name is taken by the running installer";
}

// Abstract names are open to every user of the machine: another user that binds ours
// first neither silences this user's installer nor lets a second start of it through.
TEST_F(InstallerProcess, NamesTakenByAnotherUserSilenceNobody) {
  if (!testing_support::CanSwitchUser()) GTEST_SKIP() << "only root can become another user";
  using testing_support::HeldInChild;
  const std::string window = InstanceName("QX_UI_Frame_");
  const std::string mutex = InstanceName("ZKM_Downloader_");
  HeldInChild squatter(HeldInChild::As::kOtherUser,
                       [&] { return BindAbstract(window, true) && BindAbstract(mutex, false); });
  ASSERT_TRUE(squatter.held()) << "the other user took both names";

  Installer first(root_.path(), "");
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; })) << "our window shows";
  EXPECT_EQ(first.WaitExit(1), -1) << "and the installer keeps running";
  ASSERT_TRUE(WaitFor([&] {
    return InstallerLog().find(" Instance name " + InstanceName("QX_UI_Frame_") +
                               " is held by another user (uid " +
                               std::to_string(testing_support::kOtherUid) +
                               "), going on without it\n") != std::string::npos;
  })) << InstallerLog();

  // The window cannot be raised through the taken name; our own lock still stops a
  // second start, which logs it in a log file of its own.
  std::vector<std::string> firstLogs = LogFiles();
  Installer second(root_.path(), "");
  EXPECT_EQ(second.WaitExit(60), 0);
  EXPECT_EQ(VisibleWindows().size(), 1u);
  std::string secondLog;
  for (const std::string& file : LogFiles()) {
    if (std::find(firstLogs.begin(), firstLogs.end(), file) == firstLogs.end()) {
      secondLog += testing_support::ReadFileBytes(file);
    }
  }
  EXPECT_NE(secondLog.find(" Already exist instance, id is: " + Fact("downloader_id") + "\n"),
            std::string::npos)
      << secondLog;
}

// The registry's locks held by another user's process: the installer runs as another
// uid, so this test (root) is that other process. The start's registry changes each
// wait their limit and fail; the window shows all the same and the wait is logged.
// The fixture's X server has no authorization, so it takes that uid's window too.
TEST_F(InstallerProcess, RegistryLockHeldByAnotherUserIsLoggedAndTheWindowShows) {
  if (!testing_support::CanSwitchUser()) {
    GTEST_SKIP() << "only root can run the installer as another user";
  }
  const uid_t user = testing_support::kOtherUid;
  HandFoldersTo(user);
  if (HasFatalFailure()) return;
  // The store's folder and lock files as the store makes them: the user's alone.
  std::string registry = root_.path() + "/state/" + platform::kProgramFolderName;
  ASSERT_EQ(mkdir(registry.c_str(), 0700), 0) << strerror(errno);
  ASSERT_EQ(chown(registry.c_str(), user, user), 0) << strerror(errno);
  registry += "/registry";
  ASSERT_EQ(mkdir(registry.c_str(), 0700), 0) << strerror(errno);
  ASSERT_EQ(chown(registry.c_str(), user, user), 0) << strerror(errno);
  std::vector<std::string> lockFiles;
  std::vector<std::unique_ptr<HeldFlock>> locks;
  for (const char* hive : {"HKLM", "HKCU"}) {
    lockFiles.push_back(registry + "/" + hive + ".lock");
    int fd = open(lockFiles.back().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << lockFiles.back() << ": " << strerror(errno);
    bool owned = fchown(fd, user, user) == 0;
    close(fd);
    ASSERT_TRUE(owned) << strerror(errno);
    locks.push_back(std::make_unique<HeldFlock>(lockFiles.back()));
    ASSERT_TRUE(locks.back()->held()) << lockFiles.back();
  }

  Installer installer(root_.path(), "", {}, user);
  ASSERT_TRUE(installer.started()) << "as uid " << user << ": " << strerror(installer.startError());
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; }))
      << "the window shows while the locks are held";
  const std::string waited = " still held by another process after waiting " +
                             std::to_string(platform::kRegLockWait.count()) +
                             " ms, the registry access fails\n";
  auto waitLogged = [&] {
    std::string log = InstallerLog();
    return std::any_of(lockFiles.begin(), lockFiles.end(), [&](const std::string& lock) {
      return log.find(" Registry lock " + lock + waited) != std::string::npos;
    });
  };
  EXPECT_TRUE(WaitFor(waitLogged)) << InstallerLog();
  std::vector<std::string> logs = LogFiles();
  ASSERT_FALSE(logs.empty());
  struct stat info {};
  ASSERT_EQ(stat(logs.front().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, user) << "the log is the other user's installer's";
  EXPECT_EQ(installer.WaitExit(1), -1) << "and the installer keeps running";
}

TEST_F(InstallerProcess, StartAfterSigkillWorks) {
  {
    Installer first(root_.path(), "");
    ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; }));
    first.Kill(SIGKILL);
  }
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().empty(); }));
  Installer again(root_.path(), "");
  EXPECT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; })) << "nothing stale blocks it";
  EXPECT_EQ(again.WaitExit(1), -1) << "it keeps running";
}

TEST_F(InstallerProcess, OnlyTheExactDebugWordLogsToTheConsole) {
  struct {
    const char* argument;
    bool console;
  } cases[] = {{"debug", true}, {"Debug", false}, {" debug", false}, {"", false}};
  for (const auto& c : cases) {
    Installer installer(root_.path(), c.argument);
    ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; })) << c.argument;
    std::string out = installer.Output();
    EXPECT_EQ(out.rfind("test\n", 0) == 0, c.console) << "'" << c.argument << "'";
    EXPECT_EQ(out.find("--[Thread](") != std::string::npos, c.console) << "'" << c.argument << "'";
    installer.Kill(SIGTERM);
    ASSERT_TRUE(WaitFor([] { return VisibleWindows().empty(); }));
  }
}

// Keys typed into whatever window has the focus; true when xdotool sent them all.
bool Keys(const std::string& window, const std::vector<std::string>& keys) {
  if (testing_support::RunProgram({"xdotool", "windowfocus", "--sync", window}) != 0) return false;
  std::vector<std::string> args = {"xdotool", "key", "--delay", "20"};
  args.insert(args.end(), keys.begin(), keys.end());
  return testing_support::RunProgram(args) == 0;
}

std::vector<std::string> Times(int n, const std::string& key) {
  return std::vector<std::string>(static_cast<size_t>(n), key);
}

// The demo product shows a window with the product's name; it is ended so that the
// next test finds the X server empty.
void EndProduct() {
  for (const std::string& id : VisibleWindows()) {
    FILE* pipe = popen(("xdotool getwindowpid " + id + " 2>/dev/null").c_str(), "r");
    if (!pipe) continue;
    char line[32] = {};
    bool read = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    if (read && atoi(line) > 0) kill(atoi(line), SIGTERM);
  }
  WaitFor([] { return VisibleWindows().empty(); });
}

std::string SimRequests() {
  FILE* pipe = popen("curl -sf http://127.0.0.1:27801/__sim/requests", "r");
  if (!pipe) return "";
  std::string all;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, n);
  pclose(pipe);
  return all;
}

// The shipped skin's chain on the ready page: minimise, close, Install, the licence
// check box, the licence link, the settings button; the settings panel below adds
// the language combo, the path edit, the browse button and the improvement check box.
TEST_F(InstallerProcess, InstallsWithTheKeyboardAlone) {
  std::unique_ptr<VendorSim> sim;
  StartStandIn(&sim);
  if (!sim) return;
  const std::string dest = root_.path() + "/home/dest";
  std::filesystem::create_directories(dest);

  const testing_support::SessionBus* bus = AccessibilityBus();
  if (!bus) GTEST_SKIP() << "dbus-daemon and at-spi2-core are needed";
  Installer installer(root_.path(), "", {"DBUS_SESSION_BUS_ADDRESS=" + bus->address()});
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; }));
  const std::string window = VisibleWindows().front();
  // Space unticks and ticks the licence box again (each sends its event); Return on
  // the settings button opens the panel, whose edit takes the folder.
  ASSERT_TRUE(Keys(window, Times(4, "Tab")));
  ASSERT_TRUE(Keys(window, {"space", "space", "Tab", "Tab", "Return", "Tab", "Tab", "ctrl+a"}));
  ASSERT_EQ(testing_support::RunProgram({"xdotool", "type", "--delay", "5", dest}), 0);
  std::vector<std::string> backToInstall = Times(6, "shift+Tab");
  backToInstall.insert(backToInstall.begin(), "Tab");
  backToInstall.push_back("KP_Enter");
  ASSERT_TRUE(Keys(window, backToInstall));
  ASSERT_TRUE(WaitFor(
      [&] { return InstallerLog().find(" Install Totally Take ") != std::string::npos; }, 60))
      << "the run ended";
  EXPECT_NE(InstallerLog().find("/DIR=\"" + dest + "/"), std::string::npos) << "the typed folder";
  EXPECT_TRUE(std::filesystem::exists(dest + "/" + Fact("software_name")));

  // The log line comes from the worker before the window has switched pages; a user
  // presses Return on the page they see, so the test waits until it is shown.
  ASSERT_TRUE(WaitFor(
      [] {
        return testing_support::FindAccessible(testing_support::ReadAccessibles(Fact("package")),
                                               "push button", "Start") != nullptr;
      },
      60))
      << "the finish page";
  // Nothing has the focus on the finish page: Return presses its start button, which
  // starts the product and ends the installer.
  ASSERT_TRUE(Keys(window, {"Return"}));
  EXPECT_EQ(installer.WaitExit(30), 0);
  EXPECT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; })) << "the product's window";
  EndProduct();
  std::string requests = SimRequests();
  EXPECT_NE(requests.find("DisagreeTermsService"), std::string::npos);
  EXPECT_NE(requests.find("AgreeProxy"), std::string::npos);
}

// The close button's question opens on "No": Return keeps the installer; Shift+Tab
// then Return answers "Yes" and ends it.
TEST_F(InstallerProcess, CancelQuestionIsAnsweredWithTheKeyboard) {
  Installer installer(root_.path(), "");
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; }));
  const std::string window = VisibleWindows().front();
  auto question = [] {
    WaitFor([] { return VisibleWindows(kBoxTitle).size() == 1; });
    std::vector<std::string> boxes = VisibleWindows(kBoxTitle);
    return boxes.empty() ? std::string() : boxes.front();
  };
  ASSERT_TRUE(Keys(window, {"Tab", "Tab", "Return"}));
  std::string box = question();
  ASSERT_FALSE(box.empty()) << "the close button asked";
  ASSERT_TRUE(Keys(box, {"Escape", "Return"}));
  EXPECT_TRUE(WaitFor([] { return VisibleWindows(kBoxTitle).empty(); })) << "No closed the box";
  EXPECT_EQ(installer.WaitExit(1), -1) << "and kept the installer";

  ASSERT_TRUE(Keys(window, {"Return"})) << "the close button kept the focus";
  box = question();
  ASSERT_FALSE(box.empty());
  ASSERT_TRUE(Keys(box, {"shift+Tab", "Return"}));
  EXPECT_EQ(installer.WaitExit(30), 0);
}

// The installer read as a screen reader reads it, through an accessibility bus of the
// test's own: the ready page's Install button, licence check box and link, each with
// its click, which does what the user's click does; the cancel question as a dialog
// saying its text, with its buttons; the running page's progress value (the download
// slowed by the stand-in to last some seconds); and the finish page's text.
TEST_F(InstallerProcess, ScreenReaderReadsEveryPage) {
  using testing_support::AccessibleNode;
  using testing_support::DoAccessibleAction;
  using testing_support::FindAccessible;
  const testing_support::SessionBus* bus = AccessibilityBus();
  if (!bus) GTEST_SKIP() << "dbus-daemon and at-spi2-core are needed";
  std::unique_ptr<VendorSim> sim;
  StartStandIn(&sim);
  if (!sim) return;
  const auto size = std::filesystem::file_size(DL_DEMO_INSTALLER);
  ASSERT_EQ(testing_support::RunProgram(
                {"curl", "-sf", "-o", "/dev/null", "-d", "",
                 "http://127.0.0.1:27801/__sim/fault?path=" + ExtraInstallerPath() +
                     "&kind=rate&bytes=" + std::to_string(size / 8 + 1)}),
            0);

  Installer installer(root_.path(), "", {"DBUS_SESSION_BUS_ADDRESS=" + bus->address()});
  const std::string app = Fact("package");
  std::vector<AccessibleNode> tree;
  auto readUntil = [&](const std::function<bool()>& seen) {
    return WaitFor(
        [&] {
          tree = testing_support::ReadAccessibles(app);
          return seen();
        },
        120);
  };
  auto find = [&](const std::string& role, const std::string& name) {
    return FindAccessible(tree, role, name);
  };
  auto dump = [&] { return testing_support::DumpAccessibles(tree); };

  ASSERT_TRUE(readUntil([&] { return find("push button", "Install"); })) << dump();
  std::cout << "The ready page:\n" << dump();
  const AccessibleNode* install = find("push button", "Install");
  EXPECT_TRUE(install->Acts("click"));
  EXPECT_TRUE(install->Has("enabled") && install->Has("focusable") && install->Has("showing"));
  EXPECT_GT(install->width, 0);
  const AccessibleNode* box = find("check box", "license_checkbox");
  ASSERT_NE(box, nullptr) << dump();
  EXPECT_TRUE(box->Has("checked") && box->Acts("click"));
  const AccessibleNode* link = find("link", "Velmora License Agreement");
  ASSERT_NE(link, nullptr) << dump();
  EXPECT_TRUE(link->Acts("click"));
  EXPECT_NE(find("push button", "Close"), nullptr) << "an icon-only button says its tool tip";

  // The box's click is the user's: the box clears and Install is disabled, and back.
  for (bool checked : {false, true}) {
    ASSERT_TRUE(DoAccessibleAction(app, "check box", "license_checkbox", "click"));
    EXPECT_TRUE(readUntil([&] {
      box = find("check box", "license_checkbox");
      install = find("push button", "Install");
      return box && install && box->Has("checked") == checked && install->Has("enabled") == checked;
    })) << dump();
  }

  ASSERT_TRUE(DoAccessibleAction(app, "push button", "Close", "click"));
  ASSERT_TRUE(readUntil([&] { return find("dialog", "MSGUIDemo"); })) << dump();
  std::cout << "The cancel question over the ready page:\n" << dump();
  EXPECT_EQ(find("dialog", "MSGUIDemo")->description, "Are you sure to cancel installation?");
  EXPECT_NE(find("push button", "Yes"), nullptr);
  ASSERT_NE(find("push button", "No"), nullptr);
  EXPECT_TRUE(find("push button", "No")->Has("focused")) << "the answer that keeps the work";
  EXPECT_FALSE(find("push button", "Install")->Has("enabled")) << "the window under the box";
  ASSERT_TRUE(DoAccessibleAction(app, "push button", "No", "click"));
  ASSERT_TRUE(readUntil([&] { return !find("dialog", "MSGUIDemo"); })) << dump();

  ASSERT_TRUE(DoAccessibleAction(app, "push button", "Install", "click"));
  const AccessibleNode* bar = nullptr;
  ASSERT_TRUE(readUntil([&] {
    bar = find("progress bar", "install_progress");
    return bar && bar->hasValue && bar->value > 0;
  })) << dump();
  std::cout << "The running page:\n" << dump();
  EXPECT_EQ(bar->maximum, 100);
  EXPECT_EQ(find("push button", "Install"), nullptr) << "the ready page is gone";

  const std::string finished =
      Fact("software_name") + " has been installed successfully on your computer!";
  ASSERT_TRUE(readUntil([&] { return find("label", finished); })) << dump();
  std::cout << "The finish page:\n" << dump();
  EXPECT_EQ(find("progress bar", "install_progress"), nullptr) << "the running page is gone";
  EXPECT_NE(find("push button", "Start"), nullptr);
}

struct EndCase {
  const char* name;
  int signal;  // 0: the window manager's close request
  int exitCode;
};

void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class EndDuringADownload : public InstallerProcess, public testing::WithParamInterface<EndCase> {};

// The bytes of the download that the saved plans of `root` count as written.
int64_t SavedProgress(const std::string& root) {
  int64_t progress = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".xml") continue;
    std::string plan = testing_support::ReadFileBytes(e.path().string());
    if (plan.find("<TaskInfo>") == std::string::npos) continue;
    static const std::string kTag = "<DownloadedPos>";
    for (size_t at = plan.find(kTag); at != std::string::npos; at = plan.find(kTag, at + 1)) {
      progress += std::atoll(plan.c_str() + at + kTag.size());
    }
  }
  return progress;
}

// The first byte that the first range request in `log` asks for; -1 before there is one.
int64_t FirstRangeStart(const std::string& log) {
  static const std::string kLine = " Request Range: (";
  size_t at = log.find(kLine);
  size_t range = at == std::string::npos ? at : log.find(") ", at);
  if (range == std::string::npos || log.find('\n', range) == std::string::npos) return -1;
  return std::atoll(log.c_str() + range + 2);
}

// The installer's download is slowed by the stand-in (32 KiB a second); once a plan
// with progress is saved, the end comes with its status, the window goes, and the
// next start finds nothing in its way and resumes the download past what was saved
// before the end.
TEST_P(EndDuringADownload, EndsTheProcessWithItsStatusAndTheNextStartResumes) {
  std::unique_ptr<VendorSim> sim;
  StartStandIn(&sim);
  if (!sim) return;
  ASSERT_EQ(testing_support::RunProgram({"curl", "-sf", "-o", "/dev/null", "-d", "",
                                         "http://127.0.0.1:27801/__sim/fault?path=" +
                                             ExtraInstallerPath() + "&kind=rate&bytes=32768"}),
            0);

  Installer installer(root_.path(), "");
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; }));
  std::string window = VisibleWindows().front();
  ASSERT_EQ(testing_support::RunProgram(
                {"xdotool", "mousemove", "--window", window, "325", "246", "click", "1"}),
            0);
  ASSERT_TRUE(WaitFor([&] { return SavedProgress(root_.path()) > 0; }))
      << "a plan with progress was saved";

  if (GetParam().signal != 0) {
    installer.Signal(GetParam().signal);
  } else {
    ASSERT_TRUE(testing_support::AskToClose(window));
  }
  EXPECT_EQ(installer.WaitExit(30), GetParam().exitCode);
  EXPECT_TRUE(VisibleWindows().empty());
  std::string log = InstallerLog();
  EXPECT_EQ(
      log.find(" Signal " + std::to_string(GetParam().signal) + " received") != std::string::npos,
      GetParam().signal != 0);
  EXPECT_NE(log.find(" Install attempt cancelled"), std::string::npos)
      << "the worker ended before the process";

  int64_t saved = SavedProgress(root_.path());
  EXPECT_GT(saved, 0);

  std::vector<std::string> earlierLogs = LogFiles();
  Installer again(root_.path(), "");
  ASSERT_TRUE(WaitFor([] { return VisibleWindows().size() == 1; })) << "nothing stale blocks it";
  ASSERT_EQ(testing_support::RunProgram({"xdotool", "mousemove", "--window",
                                         VisibleWindows().front(), "325", "246", "click", "1"}),
            0);
  auto againLog = [&] {
    for (const std::string& file : LogFiles()) {
      bool earlier = std::find(earlierLogs.begin(), earlierLogs.end(), file) != earlierLogs.end();
      if (!earlier && file.find("_Setup_") == std::string::npos) {
        return testing_support::ReadFileBytes(file);
      }
    }
    return std::string();
  };
  ASSERT_TRUE(WaitFor([&] { return FirstRangeStart(againLog()) >= 0; }))
      << "the next start's download:\n"
      << againLog();
  EXPECT_GE(FirstRangeStart(againLog()), saved)
      << "the next start asks only for what the saved plan lacks";
}

INSTANTIATE_TEST_SUITE_P(Table, EndDuringADownload,
                         testing::Values(EndCase{"WindowManagerClose", 0, 0},
                                         EndCase{"Term", SIGTERM, 143},
                                         EndCase{"Interrupt", SIGINT, 130}),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return info.param.name;
                         });

}  // namespace
