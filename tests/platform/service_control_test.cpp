// Service control over systemctl: the status read from "systemctl show", the unit
// names passed on, the arguments a stand-in systemctl receives, and the real one on
// this machine. Also the captured child runs it is built on.
#include "platform/service_control.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/test_env.h"

namespace {

using platform::CapturedRun;
using platform::RunForOutput;
using platform::ServiceState;

// The two properties are found in either order, and the last line may lack its newline.
// LoadState=not-found outweighs the active state, while a masked unit still counts as present. A
// missing property or an unknown active state gives kUnreadable, not a guess.
TEST(ServiceControlTest, StateFromShowOutput) {
  struct Case {
    const char* output;
    ServiceState state;
  } cases[] = {
      {"LoadState=loaded\nActiveState=active\n", ServiceState::kRunning},
      {"ActiveState=reloading\nLoadState=loaded\n", ServiceState::kRunning},
      {"LoadState=loaded\nActiveState=activating\n", ServiceState::kStarting},
      {"LoadState=loaded\nActiveState=deactivating\n", ServiceState::kStopping},
      {"LoadState=loaded\nActiveState=inactive\n", ServiceState::kStopped},
      {"LoadState=masked\nActiveState=failed", ServiceState::kStopped},
      {"LoadState=not-found\nActiveState=inactive\n", ServiceState::kNotFound},
      {"LoadState=loaded\nActiveState=dancing\n", ServiceState::kUnreadable},
      {"LoadState=loaded\n", ServiceState::kUnreadable},
      {"ActiveState=active\n", ServiceState::kUnreadable},
      {"", ServiceState::kUnreadable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ServiceStateFromShow(c.output), c.state) << c.output;
  }
}

TEST(ServiceControlTest, OnlyUnitNamesArePassedOn) {
  // The second name holds a literal backslash followed by x2d, the way systemd escapes a character
  // inside a unit name.
  for (const wchar_t* name : {L"HalvestromWinAdService", L"a-b_c.d@e:f\\x2d"}) {
    EXPECT_TRUE(platform::IsServiceName(name)) << platform::ToNativePath(name);
  }
  for (const wchar_t* name : {L"", L"x*", L"a b", L"../x", L"x;reboot", L"d\u00e9j\u00e0"}) {
    EXPECT_FALSE(platform::IsServiceName(name)) << platform::ToNativePath(name);
  }
}

// A systemctl stand-in that records its arguments, one per line, and answers `show`.
class StandInSystemctl : public testing::Test {
 protected:
  // The script appends to its log, so the arguments of successive calls collect there in order. It
  // prints the same two state lines for every command, including stop.
  StandInSystemctl() {
    std::ofstream(script_) << "#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                           << log_
                           << "'\n"
                              "echo ActiveState=deactivating\n"
                              "echo LoadState=loaded\n";
    // The owner's execute bit is needed to start the script. The stream that wrote it was a
    // temporary and is closed by now.
    chmod(script_.c_str(), 0700);
  }
  std::string Log() { return testing_support::ReadFileBytes(log_); }

  // Must come before script_ and log_, whose initialisers use its path. All three are ready when
  // the constructor body writes the script.
  testing_support::TempDir dir_;
  std::string script_ = dir_.path() + "/systemctl";
  std::string log_ = dir_.path() + "/args";
};

TEST_F(StandInSystemctl, AsksForTheUnitAndStopsItWithoutWaiting) {
  // The last option, 300, comes back below as the wait hint of the status.
  platform::SystemServiceControl control({script_, 5000, 300});
  platform::ServiceStatus status = control.QueryStatus(L"HalvestromWinAdService");
  EXPECT_EQ(status.state, ServiceState::kStopping);
  EXPECT_EQ(status.waitHintMs, 300u);
  EXPECT_TRUE(control.RequestStop(L"HalvestromWinAdService"));
  // The unit name gains the .service suffix and follows "--", which ends the options, so it cannot
  // be read as one. With --no-block, systemctl queues the stop and returns without waiting for it.
  EXPECT_EQ(Log(),
            "show\n--property=LoadState,ActiveState\n--\nHalvestromWinAdService.service\n"
            "stop\n--no-block\n--no-ask-password\n--\nHalvestromWinAdService.service\n");
  std::string before = Log();
  EXPECT_EQ(control.QueryStatus(L"x;touch y").state, ServiceState::kNotFound);
  EXPECT_FALSE(control.RequestStop(L"*"));
  EXPECT_EQ(Log(), before) << "refused names never reach systemctl";
}

TEST(ServiceControlTest, MissingSystemctlMeansNotFound) {
  platform::SystemServiceControl control({"/nonexistent/systemctl", 5000, 500});
  EXPECT_EQ(control.QueryStatus(L"HalvestromWinAdService").state, ServiceState::kNotFound);
  EXPECT_FALSE(control.RequestStop(L"HalvestromWinAdService"));
}

// Whatever this machine has (systemd, systemctl without systemd, no systemctl), an
// unknown service is never reported as present, and the time limit bounds the answer.
TEST(ServiceControlTest, UnknownServiceOnThisMachine) {
  platform::SystemServiceControl control({"systemctl", 3000, 500});
  // The process id makes it unlikely that a unit of this name exists.
  std::wstring name = L"VelmoraNoSuchService" + std::to_wstring(getpid());
  ServiceState state = control.QueryStatus(name).state;
  // kUnreadable is accepted because a systemctl without a running systemd may give no usable
  // answer.
  EXPECT_TRUE(state == ServiceState::kNotFound || state == ServiceState::kUnreadable)
      << static_cast<int>(state);
}

TEST(CapturedRunTest, ArgumentsArriveVerbatimAndOnlyStandardOutputIsKept) {
  CapturedRun run;
  // The sh after the script becomes $0, so "$@" starts at "a b". $HOME and ;x must come back
  // unexpanded, which shows that no extra shell handles the arguments. The call returns 0 although
  // the child exits with 3: its return value reports on the run, and the child's code goes into
  // exitCode.
  ASSERT_EQ(RunForOutput({"sh", "-c", "printf '%s|' \"$@\"; echo oops >&2; exit 3", "sh", "a b",
                          "$HOME", ";x", "\"q\""},
                         5000, &run),
            0);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.output, "a b|$HOME|;x|\"q\"|");
}

TEST(CapturedRunTest, ChildGetsNullInputAndNoOtherDescriptor) {
  int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leaked, 0);
  CapturedRun run;
  // An inherited copy of the leaked descriptor would appear as one more number in the listing made
  // by ls.
  int error = RunForOutput(
      {"sh", "-c", "readlink /proc/self/fd/0 /proc/self/fd/2; ls /proc/self/fd"}, 5000, &run);
  // Closed before the assertion, which would otherwise leave the test early with the descriptor
  // still open.
  close(leaked);
  ASSERT_EQ(error, 0);
  // ls's own listing handle is the 3.
  EXPECT_EQ(run.output, "/dev/null\n/dev/null\n0\n1\n2\n3\n");
}

TEST(CapturedRunTest, ChildOverTheLimitIsKilledAndReaped) {
  CapturedRun run;
  // exec keeps the process id, so the number the shell prints is also that of the sleep that gets
  // killed. Output captured before the limit is still delivered along with ETIMEDOUT.
  ASSERT_EQ(RunForOutput({"sh", "-c", "echo $$; exec sleep 30"}, 300, &run), ETIMEDOUT);
  pid_t pid = static_cast<pid_t>(std::stol(run.output));
  // Signal 0 only probes for the process. A killed child that nobody had waited for would still be
  // found, so ESRCH proves the reaping too.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH) << "killed and reaped";
}

TEST(CapturedRunTest, MissingProgram) {
  CapturedRun run;
  EXPECT_EQ(RunForOutput({"velmora-no-such-program"}, 1000, &run), ENOENT);
  // An empty argument list names no program and gives the same error as a missing one.
  EXPECT_EQ(RunForOutput({}, 1000, &run), ENOENT);
}

}  // namespace
