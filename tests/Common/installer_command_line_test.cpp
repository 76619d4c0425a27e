/*
 * Checks the command line a silent installer is started with, first as text and then by what a
 * real demo installer reports. The text tests compare the output of BuildInstallerCommandLine
 * character by character, and check that LongestInstallFolder agrees with the point where a line
 * stops fitting its buffer. The fixture's tests copy the demo installer into a temporary folder,
 * spawn it with such a line and read the setup log that /LOG= names. The installer writes the
 * arguments and descriptors it received there, so a quoting mistake shows up as a different
 * argument list.
 */
#include "flow/installer_command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "support/setup_log.h"
#include "support/test_env.h"

namespace {

using flow::BuildInstallerCommandLine;
using flow::InstallerCommandLineInput;
using flow::InstallerCommandLineStatus;
using platform::ChildProcess;
using platform::FromNativePath;
using platform::ToNativePath;

namespace fs = std::filesystem;

// The whole line is compared, so the leading blank, the order of the switches and the quoting all
// count. An empty tracking id is written as the word null, which keeps /sptrack from standing
// without a value.
TEST(InstallerCommandLineTest, BuildsTheSwitchesInTheirOrder) {
  const std::wstring log = L"Example Product_Setup_20260314091502.log";
  struct Case {
    InstallerCommandLineInput input;
    std::wstring expected;
  } cases[] = {
      {{L"/opt/Velmora", L"en", L"/tmp/velmora-0/", log, L""},
       L" /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Velmora/\" /LANG=en /LOG=\"/tmp/velmora-0/" +
           log + L"\" /sptrack null"},
      // No temporary folder: no log switch; a trailing separator is not doubled.
      {{L"/home/u/Velmora Studio/", L"jp", L"", log, L"Velmora_setup.exe"},
       L" /VERYSILENT /SP- /NORESTART /DIR=\"/home/u/Velmora Studio/\" /LANG=jp /sptrack "
       L"Velmora_setup.exe"},
      // A tracking id with a blank stays one argument.
      {{L"/opt/V", L"de", L"", log, L"Velmora_setup (1).exe"},
       L" /VERYSILENT /SP- /NORESTART /DIR=\"/opt/V/\" /LANG=de /sptrack \"Velmora_setup "
       L"(1).exe\""},
      // A quote in the product name cannot end the log argument.
      {{L"/opt/V", L"en", L"/tmp/", L"A\" /DIR=\"x_Setup.log", L""},
       L" /VERYSILENT /SP- /NORESTART /DIR=\"/opt/V/\" /LANG=en /LOG=\"/tmp/A\\\" "
       L"/DIR=\\\"x_Setup.log\""
       L" /sptrack null"},
  };
  for (const Case& c : cases) {
    std::wstring line;
    EXPECT_EQ(BuildInstallerCommandLine(c.input, &line), InstallerCommandLineStatus::kBuilt);
    EXPECT_EQ(line, c.expected);
  }
}

TEST(InstallerCommandLineTest, RefusesAQuoteInTheFolderAndALineOverItsBuffer) {
  std::wstring line = L"unchanged";
  // A quote in the folder is refused, while one in the log name is escaped. Here the quote would
  // close /DIR= early and begin a second /DIR= that names /etc.
  EXPECT_EQ(BuildInstallerCommandLine({L"/opt/a\" /DIR=\"/etc", L"en", L"", L"", L""}, &line),
            InstallerCommandLineStatus::kQuoteInFolder);
  // " /VERYSILENT /SP- /NORESTART /DIR=\"" is 35 characters, "/\" /LANG=en /sptrack null" 25.
  std::wstring fits = L"/" + std::wstring(1023 - 35 - 25 - 1, L'x');
  // The folder in fits has 1 + 962 = 963 characters, and 35 + 963 + 25 = 1023. The added y makes
  // 1024, one more than the line may hold.
  EXPECT_EQ(BuildInstallerCommandLine({fits + L"y", L"en", L"", L"", L""}, &line),
            InstallerCommandLineStatus::kTooLong);
  // Both refusals leave the caller's string as it was; it is written only when the result is
  // kBuilt.
  EXPECT_EQ(line, L"unchanged");
  EXPECT_EQ(BuildInstallerCommandLine({fits, L"en", L"", L"", L""}, &line),
            InstallerCommandLineStatus::kBuilt);
  // A full line is one short of the buffer size, which leaves room for the terminating null.
  EXPECT_EQ(line.size(), flow::kInstallerCommandLineBuffer - 1);
}

// The longest folder is exact: at it the line fills the buffer, one character more
// and it does not fit, whatever the other parts (escaped quotes count as they are
// written).
TEST(InstallerCommandLineTest, LongestFolderFillsTheBufferExactly) {
  const std::wstring log = L"Velmora Screen Recorder_Setup_20260314091502.log";
  struct Case {
    const char* name;
    InstallerCommandLineInput parts;
  } cases[] = {
      {"NoLog", {L"", L"en", L"", log, L""}},
      {"LogAndTrackingId", {L"", L"jp", L"/tmp/velmora-0/", log, L"Velmora_setup.exe"}},
      {"QuotesAndBlanksEscaped", {L"", L"de", L"/tmp/", L"A \"B\"_Setup.log", L"V_setup (1).exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For NoLog the answer is 1023 - 35 - 25 = 963. A log switch, a tracking id and each escaping
    // backslash take their characters off that.
    size_t longest = flow::LongestInstallFolder(c.parts);
    // The folder below is a slash and longest - 1 letters, so a result of 0 would wrap around to a
    // huge string length.
    ASSERT_GT(longest, 1u);
    // The general limit assumes the shortest other parts, with even the language code empty, so
    // the limit for given parts can equal it but not exceed it: 963 against 965 for NoLog.
    EXPECT_LE(longest, flow::LongestInstallFolderOfAnyLine());
    InstallerCommandLineInput input = c.parts;
    input.installFolder = L"/" + std::wstring(longest - 1, L'x');
    std::wstring line;
    ASSERT_EQ(BuildInstallerCommandLine(input, &line), InstallerCommandLineStatus::kBuilt);
    EXPECT_EQ(line.size(), flow::kInstallerCommandLineBuffer - 1);
    // The builder ends the folder with one separator whether or not the input has it, so this
    // longer input gives a line of the same length.
    input.installFolder += L"/";
    EXPECT_EQ(BuildInstallerCommandLine(input, &line), InstallerCommandLineStatus::kBuilt)
        << "a trailing separator is not counted";
    // Replacing that slash by a letter keeps the input's length but adds a character that counts,
    // and the line is now one too long.
    input.installFolder.back() = L'y';
    EXPECT_EQ(BuildInstallerCommandLine(input, &line), InstallerCommandLineStatus::kTooLong);
  }
  // " /VERYSILENT /SP- /NORESTART /DIR=\"" 35, "/\" /LANG=" 9, " /sptrack null" 14.
  EXPECT_EQ(flow::LongestInstallFolderOfAnyLine(), 1023u - 35 - 9 - 14);
  // The temporary folder is set, so the log switch is written and its 1100-character name alone
  // exceeds the buffer. The result must be 0, not an unsigned subtraction that wraps around.
  InstallerCommandLineInput full{L"", L"en", L"/tmp/", std::wstring(1100, L'n'), L""};
  EXPECT_EQ(flow::LongestInstallFolder(full), 0u) << "the other parts alone are too long";
}

// Each part of the time is padded to two digits, so 9:05:02 becomes 090502. The tracking id is the
// file name without its folders: the underscore in u_1 does not give setup.exe an id, and a name
// without a folder is taken whole.
TEST(InstallerCommandLineTest, LogNameAndTrackingId) {
  EXPECT_EQ(flow::SetupLogName(L"Velmora Screen Recorder", {2026, 3, 4, 9, 5, 2}),
            L"Velmora Screen Recorder_Setup_20260304090502.log");
  EXPECT_EQ(flow::TrackingIdOf(L"/home/u/Downloads/Velmora_setup_web.exe"),
            L"Velmora_setup_web.exe");
  EXPECT_EQ(flow::TrackingIdOf(L"/home/u_1/Downloads/setup.exe"), L"");
  EXPECT_EQ(flow::TrackingIdOf(L"Velmora_setup"), L"Velmora_setup");
}

// The demo product installer, run as the install worker runs it.
class InstallerRunTest : public ::testing::Test {
 protected:
  // The copy has no execute permission, so a run depends on makeExecutable in the spawn request.
  // The folder's non-ASCII letter also sends the program path through the wide string conversion.
  void SetUp() override {
    installer_ = dir_.path() + "/Dównloads/screenrecorder_velmora.exe";
    fs::create_directories(dir_.path() + "/Dównloads");
    fs::create_directories(dir_.path() + "/tmp");
    fs::copy_file(DL_DEMO_INSTALLER, installer_);
    fs::permissions(installer_, fs::perms(0644));  // as downloaded
  }
  // Spawned installers inherit this variable, so one left set would make the next test's installer
  // misbehave too.
  void TearDown() override { unsetenv("VELMORA_SETUP_TEST"); }

  // Runs the installer with `commandLine`; its exit code (-1 when it did not end).
  int Run(const std::wstring& commandLine) {
    platform::SpawnRequest request;
    request.application = FromNativePath(installer_);
    request.commandLine = commandLine;
    request.makeExecutable = true;
    std::unique_ptr<ChildProcess> child;
    // The ASSERT macros need a void function, so a failed spawn is recorded here and becomes -1 on
    // the next line.
    EXPECT_EQ(processes_.Spawn(request, &child), 0);
    if (!child || child->Wait(20000) != ChildProcess::WaitResult::kExited) return -1;
    return child->ExitCode();
  }

  // Collects the arguments in number order: once two are found, only a line starting with
  // "Argument 3: " is taken. A missing or misplaced number therefore ends the list early and the
  // comparison fails.
  static std::vector<std::string> ArgumentsIn(const std::vector<std::string>& lines) {
    std::vector<std::string> arguments;
    for (const std::string& line : lines) {
      std::string prefix = "Argument " + std::to_string(arguments.size() + 1) + ": ";
      if (line.starts_with(prefix)) arguments.push_back(line.substr(prefix.size()));
    }
    return arguments;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
  }

  testing_support::TempDir dir_;
  std::string installer_;
  platform::SystemProcesses processes_;
};

// The received folder ends in one separator more or less than the chosen one where needed:
// "/opt/trailing//" loses one, and the folder ending in a backslash gains one. That added slash
// also keeps the backslash from standing right before the closing quote, where it could escape it.
TEST_F(InstallerRunTest, InstallerReceivesExactlyTheFolderLanguageLogAndTrackingId) {
  struct Case {
    std::string folder;       // as the user chose it, under the test folder
    std::string received;     // the DIR the installer must see
    std::string productName;  // Software_name
    std::string trackingId;
  } cases[] = {
      {"/Program Files/Velmora Studio", "/Program Files/Velmora Studio/", "Velmora", ""},
      {"/Prögramme/Vélmora 録画/", "/Prögramme/Vélmora 録画/", "Velmora Screen Recorder",
       "Velmora_setup.exe"},
      {"/opt/back\\slash\\", "/opt/back\\slash\\/", "Velmora \"Pro\" 2", "Velmora_setup (1).exe"},
      {"/opt/trailing//", "/opt/trailing/", "Velmora", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    InstallerCommandLineInput input;
    input.installFolder = FromNativePath(dir_.path() + c.folder);
    input.languageCode = L"de";
    input.tempFolder = FromNativePath(dir_.path() + "/tmp/");
    input.setupLogName = flow::SetupLogName(FromNativePath(c.productName), {2026, 3, 14, 9, 15, 2});
    input.trackingId = FromNativePath(c.trackingId);
    std::wstring line;
    ASSERT_EQ(BuildInstallerCommandLine(input, &line), InstallerCommandLineStatus::kBuilt);
    ASSERT_EQ(Run(line), 0);

    std::string log = ToNativePath(input.tempFolder + input.setupLogName);
    std::vector<std::string> lines = testing_support::SetupLogLines(log);
    // /sptrack and its value are two arguments, while /DIR= and /LOG= each carry their value,
    // blanks and quotes included, in one.
    std::vector<std::string> expected = {
        "/VERYSILENT", "/SP-",        "/NORESTART", "/DIR=" + dir_.path() + c.received,
        "/LANG=de",    "/LOG=" + log, "/sptrack",   c.trackingId.empty() ? "null" : c.trackingId};
    EXPECT_EQ(ArgumentsIn(lines), expected);
    std::string product = dir_.path() + c.received + "VelmoraScreenRecorder.exe";
    EXPECT_TRUE(Has(lines, "Installed: " + fs::path(product).lexically_normal().string()));
    EXPECT_EQ(access(product.c_str(), X_OK), 0) << product;
    // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes of two whole
    // programs.
    EXPECT_TRUE(testing_support::ReadFileBytes(product) ==
                testing_support::ReadFileBytes(DL_DEMO_PRODUCT));
  }
}

// Descriptors of ours that a library might leave inheritable: the file being
// downloaded, a socket, the log.
TEST_F(InstallerRunTest, InstallerInheritsOnlyTheStandardStreams) {
  // None of the three is opened close-on-exec, so they would reach the installer unless the spawn
  // keeps them back. They must stay open until Run returns.
  int target = open((dir_.path() + "/Dównloads/part").c_str(), O_WRONLY | O_CREAT, 0644);
  int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  int logFd = open((dir_.path() + "/tmp/ours.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // A number below 3 would mean that a standard stream was closed and its place reused, and the
  // log's "0 1 2" would then prove nothing.
  ASSERT_GE(target, 3);
  ASSERT_GE(socketFd, 3);
  ASSERT_GE(logFd, 3);
  std::string log = dir_.path() + "/tmp/setup.log";
  int code = Run(L" /VERYSILENT /SP- /NORESTART /DIR=\"" + FromNativePath(dir_.path()) +
                 L"/opt/\" /LANG=en /LOG=\"" + FromNativePath(log) + L"\" /sptrack null");
  close(target);
  close(socketFd);
  close(logFd);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Has(testing_support::SetupLogLines(log), "Inherited descriptors: 0 1 2"));
}

TEST_F(InstallerRunTest, BadCommandLineEndsNonZeroWithALogLine) {
  std::string log = dir_.path() + "/tmp/setup.log";
  std::wstring folder = FromNativePath(dir_.path() + "/product");
  struct Case {
    std::wstring arguments;
    std::string problem;
  } cases[] = {
      {L" /VERYSILENT /LANG=en /sptrack null", "no installation folder (/DIR=)"},
      {L" /DIR=\"relative/dir\" /sptrack null",
       "the installation folder is not an absolute path: \"relative/dir\""},
      {L" /DIR=\"" + folder + L"\" /LANG=en extra", "unknown argument: \"extra\""},
      {L" /DIR=\"" + folder + L"\" /sptrack", "/sptrack without a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    // /LOG= is put before each bad part, so the installer has a place to report the problem. The
    // cases share one log file but each looks for its own text.
    EXPECT_EQ(Run(L" /LOG=\"" + FromNativePath(log) + L"\"" + c.arguments), 2);
    EXPECT_TRUE(Has(testing_support::SetupLogLines(log), "Bad command line: " + c.problem));
  }
  // Two of the refused lines name this folder, so its absence shows that nothing was installed
  // before the refusal.
  EXPECT_FALSE(fs::exists(dir_.path() + "/product"));
}

// The misbehaving installers the worker's failure paths are tested with.
TEST_F(InstallerRunTest, MisbehavesOnRequest) {
  std::string log = dir_.path() + "/tmp/setup.log";
  std::wstring line = L" /VERYSILENT /SP- /NORESTART /DIR=\"" + FromNativePath(dir_.path()) +
                      L"/product/\" /LANG=en /LOG=\"" + FromNativePath(log) + L"\" /sptrack null";
  struct Case {
    const char* mode;
    int exitCode;
    bool installed;
  } cases[] = {{"fail", 3, false}, {"crash", 128 + SIGABRT, false}, {"delay:200", 0, true}};
  // The order matters: the cases share one product folder, and the delayed run, the only one that
  // installs, must come last or the others would find its file. A crash is expected as 128 plus
  // the signal number, as a shell reports it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    setenv("VELMORA_SETUP_TEST", c.mode, 1);
    EXPECT_EQ(Run(line), c.exitCode);
    EXPECT_EQ(fs::exists(dir_.path() + "/product/VelmoraScreenRecorder.exe"), c.installed);
  }

  setenv("VELMORA_SETUP_TEST", "hang", 1);
  // Spawned here and not through Run, which waits 20 seconds and does not hand out the child that
  // has to be killed.
  platform::SpawnRequest request;
  request.application = FromNativePath(installer_);
  request.commandLine = line;
  request.makeExecutable = true;
  std::unique_ptr<ChildProcess> child;
  ASSERT_EQ(processes_.Spawn(request, &child), 0);
  // A wait that times out leaves the child running and may be repeated. The second wait, after
  // SIGKILL, collects it, and death by a signal also counts as kExited.
  EXPECT_EQ(child->Wait(300), ChildProcess::WaitResult::kTimedOut);
  kill(child->pid(), SIGKILL);
  EXPECT_EQ(child->Wait(10000), ChildProcess::WaitResult::kExited);
}

}  // namespace
