// Processes: starting programs, waiting for them, handing files to the desktop and
// listing what runs.
//
// Command lines are Windows-style single strings; SplitCommandLine turns them into
// argv with the Windows C runtime's rules, so a child sees exactly the arguments its
// command line was built with. The first token is the program name (quotes group,
// backslashes are literal); every later token follows the quote/backslash rules.
//
// A child inherits our standard streams and no other descriptor (but a script started
// through SpawnRequest::programFd, which keeps that one).
//
// Failures are errno values (0 on success), kept as the system gave them so callers
// can report them as decimal codes. ChildProcess owns one child; Processes and the
// free functions are thread-safe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

// `argument` quoted (when needed) so that SplitCommandLine gives it back unchanged
// as a non-first token.
std::wstring QuoteArgument(const std::wstring& argument);
// The same, always in double quotes.
std::wstring QuotedArgument(const std::wstring& argument);

struct SpawnRequest {
  // The program; empty: the first token of the command line. A name without '/' is
  // searched in PATH (never in a working folder); a relative path is taken from our
  // working folder, not the child's.
  std::wstring application;
  std::wstring commandLine;
  // The child's working folder; empty: ours.
  std::wstring workingFolder;
  // Set (>= 3): the program is this open file (a PinnedFile's) and is started through
  // it, whatever its path names by now; `application` is then only the name it is
  // started as. A script keeps exactly this descriptor open across the start, as its
  // interpreter reads it from /dev/fd/<n>.
  int programFd = -1;
  // Adds the execute bit (where the read bit is) before the start: for a program we
  // downloaded ourselves.
  bool makeExecutable = false;
  // When we run as root for a user (SUDO_UID, else PKEXEC_UID), the child gets that
  // user's ids, groups and HOME/USER/LOGNAME/SHELL; otherwise a plain start.
  bool asLoggedOnUser = false;
};

// One started child. Not thread-safe; one owner waits for it.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid);
  // A child nobody waited for is reaped in the background, so it leaves no zombie.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  enum class WaitResult { kExited, kTimedOut, kFailed };

  pid_t pid() const { return pid_; }
  // Waits at most `timeoutMs` for the child to end.
  WaitResult Wait(uint32_t timeoutMs);
  // After kExited: the exit status, or 128 + the signal that ended it.
  int ExitCode() const { return exitCode_; }

 private:
  pid_t pid_;
  bool reaped_ = false;
  int exitCode_ = -1;
};

class Processes {
 public:
  virtual ~Processes() = default;

  // Starts the program; 0 and the child on success, else the errno of the first step
  // that failed (finding or marking the program, the working folder, the user switch,
  // exec).
  virtual int Spawn(const SpawnRequest& request, std::unique_ptr<ChildProcess>* child) = 0;
  // Opens a URL or file with the desktop's default handler, as the logged-on user.
  // 0 when the handler was started.
  virtual int OpenWithShell(const std::wstring& target) = 0;
  // Shows `path` selected in the file manager (FileManager1.ShowItems over D-Bus),
  // else opens its folder. 0 when either was started.
  virtual int ShowInFileManager(const std::wstring& path) = 0;
  // The executable file name (no folder) of every running process we can see.
  virtual std::vector<std::wstring> RunningExecutableNames() = 0;
};

// The helper programs the desktop operations run.
struct DesktopTools {
  std::wstring opener = L"xdg-open";
  std::wstring dbusCall = L"gdbus";
};

class SystemProcesses : public Processes {
 public:
  explicit SystemProcesses(DesktopTools tools = {});

  int Spawn(const SpawnRequest& request, std::unique_ptr<ChildProcess>* child) override;
  int OpenWithShell(const std::wstring& target) override;
  int ShowInFileManager(const std::wstring& path) override;
  std::vector<std::wstring> RunningExecutableNames() override;

 private:
  DesktopTools tools_;
};

// What RunForOutput saw of a child that ended.
struct CapturedRun {
  // The exit status, or 128 + the signal that ended the child.
  int exitCode = -1;
  // Standard output, its first kMaxCapturedOutput bytes.
  std::string output;
};

inline constexpr size_t kMaxCapturedOutput = 64 * 1024;

// Runs `argv` directly (no shell; argv[0] without '/' is searched in PATH) with
// standard input and error on /dev/null and standard output captured, and waits at
// most `timeoutMs`. 0 when the child ended in time (`run` filled); ETIMEDOUT when it
// was still running: it has been killed (SIGKILL) and reaped, and `run->output` holds
// what it wrote until then; else the errno of the start (ENOENT: no such program).
// The child inherits no descriptor but its three standard streams.
int RunForOutput(const std::vector<std::string>& argv, uint32_t timeoutMs, CapturedRun* run);

// "file://" URI of an absolute path, every byte outside [A-Za-z0-9/._~-] percent-encoded.
std::wstring FileUri(const std::wstring& path);

}  // namespace platform
