#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/logged_on_user.h"
#include "platform/paths.h"
#include "platform/percent_escape.h"
#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

// How long ShowInFileManager waits for the D-Bus call before it falls back to opening the folder.
constexpr uint32_t kFileManagerWaitMs = 5000;
// A killed child is normally gone at once; if not, ~ChildProcess reaps it later.
constexpr uint32_t kKilledChildWaitMs = 1000;

// Our environment with the identity variables of `user` in place of ours.
std::vector<std::string> EnvironmentFor(const std::optional<UserIdentity>& user) {
  static const char* kReplaced[] = {"HOME=", "USER=", "LOGNAME=", "SHELL=", "SUDO_", "PKEXEC_UID="};
  std::vector<std::string> vars;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced =
        user && std::any_of(std::begin(kReplaced), std::end(kReplaced), [&](const char* prefix) {
          return strncmp(*entry, prefix, strlen(prefix)) == 0;
        });
    if (!replaced) vars.emplace_back(*entry);
  }
  // A user the password database does not know gets none of them rather than ours.
  if (user && !user->name.empty()) {
    vars.push_back("HOME=" + user->home);
    vars.push_back("USER=" + user->name);
    vars.push_back("LOGNAME=" + user->name);
    vars.push_back("SHELL=" + user->shell);
  }
  return vars;
}

// The regular-file test is needed because a searchable folder passes X_OK too. stat follows links,
// so a link to a program counts.
bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file to exec: bare names from PATH, relative paths against our working folder.
int ResolveProgram(const std::string& program, std::string* path) {
  if (program.empty()) return ENOENT;
  if (program.find('/') == std::string::npos) {
    const char* searchPath = getenv("PATH");
    std::string dirs = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      // After the last colon find gives npos, which min turns into the length. "/usr/bin:/bin" (13
      // characters) yields 0 to 8, then 9 to 13, and start becomes 14, which ends the loop.
      size_t end = std::min(dirs.find(':', start), dirs.size());
      std::string dir = dirs.substr(start, end - start);
      // Empty and relative PATH entries are passed over, since they would mean a search in the
      // working folder.
      if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + "/" + program)) {
        *path = dir + "/" + program;
        return 0;
      }
      start = end + 1;
    }
    return ENOENT;
  }
  // Paths with a slash are not checked for existence here; a missing file shows up later as the
  // errno of stat or execve.
  if (program[0] == '/') {
    *path = program;
    return 0;
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return errno;
  *path = std::string(cwd) + "/" + program;
  return 0;
}

// Execute wherever read is allowed, so nothing becomes runnable for someone who
// could not read it before.
mode_t WithExecuteBits(mode_t mode) {
  mode &= 07777;
  return mode | S_IXUSR | ((mode & S_IRGRP) ? S_IXGRP : 0) | ((mode & S_IROTH) ? S_IXOTH : 0);
}

int AddExecuteBits(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno;
  return chmod(path.c_str(), WithExecuteBits(info.st_mode)) == 0 ? 0 : errno;
}

int AddExecuteBits(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  return fchmod(fd, WithExecuteBits(info.st_mode)) == 0 ? 0 : errno;
}

// Whether the program in `fd` is a script, whose interpreter then opens /dev/fd/<fd>.
bool IsScript(int fd) {
  char magic[2];
  ssize_t got;
  do {
    got = pread(fd, magic, sizeof magic, 0);
  } while (got < 0 && errno == EINTR);
  return got == 2 && magic[0] == '#' && magic[1] == '!';
}

// Builds the null-terminated array execve expects. The pointers lead into `strings`, which must
// stay alive and unchanged while they are used.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything the child needs, prepared before fork: after it only async-signal-safe
// calls are allowed.
struct LaunchPlan {
  std::string path;
  // Set: the program is started through this descriptor instead of `path`; kept open
  // across exec (not close-on-exec) only for a script.
  int programFd = -1;
  bool keepProgramFd = false;
  int descriptorLimit = 0;
  std::vector<std::string> argv, envp;
  std::string workingFolder;
  std::optional<UserIdentity> user;
  // Set (>= 3): put on the child's standard output / its input and error.
  int outputFd = -1;
  int nullFd = -1;
};

// Only the standard streams pass to the child, whatever a library opened without
// close-on-exec (sockets, log files, the file being downloaded). The error pipe is
// close-on-exec already and stays usable until exec.
void CloseDescriptorsOnExec(int descriptorLimit) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < descriptorLimit; ++fd)
    fcntl(fd, F_SETFD, FD_CLOEXEC);  // kernels before 5.11
}

[[noreturn]] void RunChild(LaunchPlan& plan, char** argv, char** envp, int errorPipe) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  CloseDescriptorsOnExec(plan.descriptorLimit);
  bool ok = true;
  if (plan.nullFd >= 0) ok = dup2(plan.nullFd, 0) == 0 && dup2(plan.nullFd, 2) == 2;
  if (ok && plan.outputFd >= 0) ok = dup2(plan.outputFd, 1) == 1;
  if (plan.user) {
    ok = setgroups(plan.user->groups.size(), plan.user->groups.data()) == 0 &&
         setgid(plan.user->gid) == 0 && setuid(plan.user->uid) == 0;
  }
  if (ok && !plan.workingFolder.empty()) ok = chdir(plan.workingFolder.c_str()) == 0;
  if (ok && plan.keepProgramFd) ok = fcntl(plan.programFd, F_SETFD, 0) == 0;
  if (ok && plan.programFd >= 0) {
    execveat(plan.programFd, "", argv, envp, AT_EMPTY_PATH);
  } else if (ok) {
    execve(plan.path.c_str(), argv, envp);
  }
  int error = errno;
  ssize_t ignored = write(errorPipe, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Returns once the start is decided. A successful execve closes the write end, so the read gets 0
// bytes; a failed step delivers a whole int, which becomes the result, and `pid` stays unset.
int Launch(LaunchPlan& plan, pid_t* pid) {
  // Both arrays are built before fork, because allocating memory in the child is not allowed.
  std::vector<char*> argv = PointersTo(plan.argv);
  std::vector<char*> envp = PointersTo(plan.envp);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  pid_t child = fork();
  if (child < 0) {
    int error = errno;
    close(fds[0]);
    close(fds[1]);
    return error;
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(plan, argv.data(), envp.data(), fds[1]);
  }
  // Our copy of the write end must be closed, or the read below would never see the end of the
  // pipe.
  close(fds[1]);
  int childError = 0;
  ssize_t got;
  do {
    got = read(fds[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(fds[0]);
  if (got == static_cast<ssize_t>(sizeof childError)) {
    // This child is already exiting and gets no ChildProcess, so it is reaped here.
    waitpid(child, nullptr, 0);
    return childError;
  }
  *pid = child;
  return 0;
}

// The file the child starts, marked executable when asked.
int PlanProgram(const SpawnRequest& request, const std::wstring& program, LaunchPlan* plan) {
  if (request.programFd < 0) {
    if (int error = ResolveProgram(ToNativePath(program), &plan->path)) return error;
    return request.makeExecutable ? AddExecuteBits(plan->path) : 0;
  }
  // Below 3 a standard stream would be put over it in the child.
  if (request.programFd <= 2) return EBADF;
  plan->programFd = request.programFd;
  plan->path = ToNativePath(program);
  plan->keepProgramFd = IsScript(plan->programFd);
  return request.makeExecutable ? AddExecuteBits(plan->programFd) : 0;
}

int DescriptorLimit() { return static_cast<int>(std::min<long>(sysconf(_SC_OPEN_MAX), INT_MAX)); }

// A close-on-exec descriptor that closes itself.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() { reset(); }
  // Two owners would close the same number twice, and by then it may belong to another file.
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Moves the descriptor to 3 or above, so that putting it on a standard stream of a
  // child (dup2) can neither overwrite another one nor keep close-on-exec. False on failure.
  bool LiftAboveStandardStreams() {
    if (fd_ < 0) return false;
    // A new descriptor can land on 0 to 2 when our own process runs with a standard stream closed.
    if (fd_ > 2) return true;
    int lifted = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    close(fd_);
    fd_ = lifted;
    return fd_ >= 0;
  }

 private:
  int fd_;
};

using SteadyClock = std::chrono::steady_clock;

// Rounds toward zero: with less than a millisecond left it gives 0, which callers treat as
// expired, as they do negative values.
int64_t MillisecondsUntil(SteadyClock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
      .count();
}

// Reads `fd` to its end, keeping the first kMaxCapturedOutput bytes. False when the
// deadline came first.
bool ReadToEnd(int fd, SteadyClock::time_point deadline, std::string* output) {
  char buffer[4096];
  for (;;) {
    int64_t left = MillisecondsUntil(deadline);
    if (left <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    int ready = poll(&entry, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (ready < 0 && errno != EINTR) return true;
    // A timeout or a signal leads back to the top, where the remaining time is worked out afresh.
    if (ready <= 0) continue;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The end comes when no process holds the write end any more, so a grandchild that inherited
    // it can delay this past the child's own exit.
    if (got <= 0) return true;
    // With 65000 bytes kept, room is 536 and a 4096-byte read adds just those. Later reads add
    // nothing but still drain the pipe, so the child does not block on a full one.
    size_t room = kMaxCapturedOutput - std::min(output->size(), kMaxCapturedOutput);
    output->append(buffer, std::min(static_cast<size_t>(got), room));
  }
}

std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Makes a single read of at most 4096 bytes; a file that cannot be opened or read looks the same
// as an empty one.
std::string ReadSmallFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[4096];
  ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  return got > 0 ? std::string(buffer, got) : "";
}

// The process's executable, else (another user's process) the name it was started as.
std::wstring ExecutableNameOf(const std::string& procDir) {
  char target[PATH_MAX];
  // readlink writes no terminator, so the returned length marks the end of the path.
  ssize_t length = readlink((procDir + "/exe").c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string path(target, length);
    // Linux adds this suffix when the executable has been removed from disk, as an update does:
    // "/opt/app (deleted)" gives "app".
    const std::string kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
      path.resize(path.size() - kDeleted.size());
    }
    return BaseName(FromNativePath(path));
  }
  // Arguments are separated by NUL, and the first is the program. Kernel threads have an empty
  // command line and so give an empty name.
  std::string cmdline = ReadSmallFile(procDir + "/cmdline");
  return BaseName(FromNativePath(cmdline.substr(0, cmdline.find('\0'))));
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid) : pid_(pid) {}

ChildProcess::~ChildProcess() {
  // After reaping, the system may give the pid to another child, which must not be collected here.
  if (reaped_) return;
  // The detached thread outlives this object, so it takes a copy of the pid instead of `this`.
  pid_t pid = pid_;
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Alternates a non-blocking waitpid with a sleep until the child ends or time runs out. It can be
// called again after a timeout; after an exit it returns at once with the stored code.
ChildProcess::WaitResult ChildProcess::Wait(uint32_t timeoutMs) {
  if (reaped_) return WaitResult::kExited;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  WaitResult result;
  for (;;) {
    int status = 0;
    // Checked before the deadline, so a child that has already ended gives kExited even with a
    // timeout of 0.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      // An exit with status 3 gives 3; an end by SIGKILL (9) gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      result = WaitResult::kExited;
      break;
    }
    if (done < 0 && errno != EINTR) {
      result = WaitResult::kFailed;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result = WaitResult::kTimedOut;
      break;
    }
    if (pidfd >= 0) {
      // A pidfd becomes readable when its process ends; the waitpid in the next round then
      // collects the status.
      pollfd entry{pidfd, POLLIN, 0};
      poll(&entry, 1, static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)));
    } else {  // kernels before 5.3
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return result;
}

SystemProcesses::SystemProcesses(DesktopTools tools) : tools_(std::move(tools)) {}

int SystemProcesses::Spawn(const SpawnRequest& request, std::unique_ptr<ChildProcess>* child) {
  std::vector<std::wstring> tokens = SplitCommandLine(request.commandLine);
  std::wstring program = request.application;
  if (program.empty() && !tokens.empty()) program = tokens[0];
  LaunchPlan plan;
  if (int error = PlanProgram(request, program, &plan)) return error;
  plan.argv.push_back(tokens.empty() || tokens[0].empty() ? plan.path : ToNativePath(tokens[0]));
  for (size_t i = 1; i < tokens.size(); ++i) plan.argv.push_back(ToNativePath(tokens[i]));
  plan.workingFolder = ToNativePath(request.workingFolder);
  if (request.asLoggedOnUser) plan.user = LoggedOnUser();
  plan.envp = EnvironmentFor(plan.user);
  plan.descriptorLimit = DescriptorLimit();
  pid_t pid = 0;
  if (int error = Launch(plan, &pid)) return error;
  *child = std::make_unique<ChildProcess>(pid);
  return 0;
}

// Does not wait for the opener: `child` goes out of scope here and its destructor reaps it in the
// background.
int SystemProcesses::OpenWithShell(const std::wstring& target) {
  SpawnRequest request;
  request.commandLine = QuoteArgument(tools_.opener) + L" " + QuoteArgument(target);
  request.asLoggedOnUser = true;
  std::unique_ptr<ChildProcess> child;
  return Spawn(request, &child);
}

int SystemProcesses::ShowInFileManager(const std::wstring& path) {
  // The URI is percent-encoded, so it cannot end the quoted GVariant string early.
  SpawnRequest request;
  request.commandLine = QuoteArgument(tools_.dbusCall) +
                        L" call --session --dest org.freedesktop.FileManager1"
                        L" --object-path /org/freedesktop/FileManager1"
                        L" --method org.freedesktop.FileManager1.ShowItems " +
                        QuoteArgument(L"['" + FileUri(path) + L"']") + L" \"\"";
  request.asLoggedOnUser = true;
  std::unique_ptr<ChildProcess> child;
  if (Spawn(request, &child) == 0 &&
      child->Wait(kFileManagerWaitMs) == ChildProcess::WaitResult::kExited &&
      child->ExitCode() == 0) {
    return 0;
  }
  size_t slash = path.rfind(L'/');
  // The slash is kept so that "/a.txt" opens "/" and not an empty path.
  return OpenWithShell(slash == std::wstring::npos ? L"." : path.substr(0, slash + 1));
}

std::vector<std::wstring> SystemProcesses::RunningExecutableNames() {
  std::vector<std::wstring> names;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return names;
  while (dirent* entry = readdir(proc)) {
    const char* name = entry->d_name;
    // Process folders in /proc have names made of digits; entries such as "self" are passed over.
    if (!std::all_of(name, name + strlen(name), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::wstring exe = ExecutableNameOf(std::string("/proc/") + name);
    // The name is empty when the process ended after it was listed. Several processes of one
    // program give repeated names.
    if (!exe.empty()) names.push_back(exe);
  }
  closedir(proc);
  return names;
}

int RunForOutput(const std::vector<std::string>& argv, uint32_t timeoutMs, CapturedRun* run) {
  // Taken first, so that finding and starting the program count against the time limit too.
  const SteadyClock::time_point deadline =
      SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  LaunchPlan plan;
  if (argv.empty()) return ENOENT;
  if (int error = ResolveProgram(argv[0], &plan.path)) return error;
  plan.argv = argv;
  plan.envp = EnvironmentFor(std::nullopt);
  plan.descriptorLimit = DescriptorLimit();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  OwnedFd reader(fds[0]), writer(fds[1]), null(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!reader.LiftAboveStandardStreams() || !writer.LiftAboveStandardStreams() ||
      !null.LiftAboveStandardStreams()) {
    return errno;
  }
  plan.outputFd = writer.get();
  plan.nullFd = null.get();
  pid_t pid = 0;
  if (int error = Launch(plan, &pid)) return error;
  // While our copy of the write end is open, the pipe has no end and ReadToEnd would run until the
  // deadline.
  writer.reset();
  null.reset();
  ChildProcess child(pid);
  run->output.clear();
  bool ended = ReadToEnd(reader.get(), deadline, &run->output);
  int64_t left = MillisecondsUntil(deadline);
  // A child can close its output and keep running, so the rest of the time goes to waiting for its
  // exit.
  if (ended && left > 0) {
    ChildProcess::WaitResult waited = child.Wait(static_cast<uint32_t>(left));
    if (waited == ChildProcess::WaitResult::kFailed) return ECHILD;
    if (waited == ChildProcess::WaitResult::kExited) {
      run->exitCode = child.ExitCode();
      return 0;
    }
  }
  kill(pid, SIGKILL);
  child.Wait(kKilledChildWaitMs);
  return ETIMEDOUT;
}

std::wstring FileUri(const std::wstring& path) {
  // The escaped text is pure ASCII, so widening it character by character is exact.
  const std::string escaped = PercentEscape(ToNativePath(path), "/");
  return L"file://" + std::wstring(escaped.begin(), escaped.end());
}

}  // namespace platform
