// dlfetch as a real process: killed part-way and started again, it ends with the
// byte-exact file; its result line, exit codes and digest check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include "engine/downloader.h"
#include "engine_test_support.h"
#include "support/test_env.h"

extern char** environ;

namespace enginetest {
namespace {

using testserver::Behaviour;
using testserver::TestServer;

using testing_support::ReadFileBytes;

class Child {
 public:
  // Starts dlfetch with `args`, its standard output going to `outFile` and, when
  // given, its standard error to `errFile`.
  Child(const std::vector<std::string>& args, const std::string& outFile,
        const std::string& errFile = "") {
    // dlfetch is built into the same bin/ folder as this test.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string exe = self.substr(0, self.rfind('/')) + "/dlfetch";
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!errFile.empty()) {
      posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  bool started() const { return pid_ > 0; }
  bool Running() {
    int status;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  void Signal(int signal) { kill(pid_, signal); }
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The exit code, or -1 when it did not exit within `seconds`.
  int Wait(int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        ADD_FAILURE() << "dlfetch ended by signal " << WTERMSIG(status);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

class DlfetchTest : public ::testing::Test {
 protected:
  DlfetchTest() : server_(false) {}
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  testing_support::TempDir dir_;
  LoopbackServer server_;
};

TEST_F(DlfetchTest, KilledAndRestartedEndsWithTheExactFile) {
  // 32 tasks at 1 MiB/s per connection take four waves of about a second each; the
  // first wave holds the last task, so later runs find a full-size file to resume.
  const int64_t size = 32 * MiB + 4321;
  std::string content = TestServer::RandomBytes(size, 31);
  Behaviour slow;
  slow.bytesPerSecond = MiB;
  server_->AddFile("/setup.exe", content, slow);
  const std::vector<std::string> args = {server_->Url("/setup.exe"), Path("setup.exe")};
  int killedWhileRunning = 0;
  for (int afterMs : {300, 2500, 600, 1200}) {
    Child child(args, Path("out.txt"));
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    if (child.Running()) killedWhileRunning++;
    child.Kill();
  }
  EXPECT_GE(killedWhileRunning, 3);
  server_->ClearRequests();
  Child last(args, Path("out.txt"));
  EXPECT_EQ(0, last.Wait(120));
  EXPECT_NE(std::string::npos, ReadFileBytes(Path("out.txt")).find("result: 1"));
  EXPECT_TRUE(ReadFileBytes(Path("setup.exe")) == content);
  // The last run continued the earlier ones instead of starting over.
  int64_t asked = 0;
  for (const auto& r : server_->Requests()) {
    if (r.method != "GET") continue;
    size_t dash = r.range.find('-');
    asked += std::stoll(r.range.substr(dash + 1)) - std::stoll(r.range.substr(6)) + 1;
  }
  EXPECT_LT(asked, size);
}

TEST_F(DlfetchTest, ChecksTheDigestAndReportsFailures) {
  server_->AddFile("/f.bin", "The quick brown fox");
  Child good({"--md5", "a2004f37730b9445670a738fa0fc9ee5", server_->Url("/f.bin"), Path("f.bin")},
             Path("out.txt"));
  ASSERT_TRUE(good.started());
  EXPECT_EQ(0, good.Wait(60));
  std::string out = ReadFileBytes(Path("out.txt"));
  EXPECT_NE(std::string::npos, out.find("result: 1\nmd5: match"));

  Child wrong({"--md5", "00000000000000000000000000000000", server_->Url("/f.bin"), Path("f.bin")},
              Path("out.txt"));
  EXPECT_EQ(1, wrong.Wait(60));
  EXPECT_NE(std::string::npos, ReadFileBytes(Path("out.txt")).find("md5: mismatch"));

  Child missing({server_->Url("/absent.bin"), Path("g.bin")}, Path("out.txt"), Path("err.txt"));
  EXPECT_EQ(1, missing.Wait(60));
  EXPECT_NE(std::string::npos, ReadFileBytes(Path("out.txt")).find("result: -1"));
  EXPECT_EQ("dlfetch: the server answered HTTP 404\n", ReadFileBytes(Path("err.txt")));

  Child usage({"only-one-argument"}, Path("out.txt"));
  EXPECT_EQ(2, usage.Wait(60));
  for (const char* digest : {"a2004f37730b9445670a738fa0fc9ee", "a2004f37730b9445670a738fa0fc9ee5a",
                             "g2004f37730b9445670a738fa0fc9ee5", "--log"}) {
    Child bad({"--md5", digest, server_->Url("/f.bin"), Path("h.bin")}, Path("out.txt"));
    EXPECT_EQ(2, bad.Wait(60)) << digest;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("h.bin")));
}

// Ctrl-C and a termination request stop the download as a give-up does: running
// transfers end, the plan is saved, the result is printed.
TEST_F(DlfetchTest, StopSignalsEndTheDownloadAndKeepItsPlan) {
  Behaviour slow;
  slow.bytesPerSecond = MiB;
  server_->AddFile("/f.bin", TestServer::RandomBytes(8 * MiB, 32), slow);
  for (auto [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    std::string name = "f" + std::to_string(signal) + ".bin";
    server_->ClearRequests();
    Child child({server_->Url("/f.bin"), Path(name)}, Path("out.txt"));
    // Once transfers run (a signal during the size request leaves nothing behind).
    for (int waited = 0; waited < 2000 && server_->CountRequests("GET", "/f.bin") == 0; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.Signal(signal);
    EXPECT_EQ(code, child.Wait(60));
    EXPECT_NE(std::string::npos, ReadFileBytes(Path("out.txt")).find("result: -1"));
    EXPECT_NE(std::string::npos, ReadFileBytes(Path(name + ".xml")).find("<TaskInfo>"));
  }
}

// Ctrl-C while the size request waits for an answer (30 s time-out, five attempts)
// ends that request and the program at once, with no further attempt.
TEST_F(DlfetchTest, StopSignalCutsAWaitingSizeRequestShort) {
  Behaviour mute;
  mute.stallFirstRequests = 100;
  server_->AddFile("/f.bin", std::string(MiB, 'm'), mute);
  Child child({server_->Url("/f.bin"), Path("f.bin")}, Path("out.txt"));
  ASSERT_TRUE(child.started());
  for (int waited = 0; waited < 2000 && server_->CountRequests("HEAD", "/f.bin") == 0; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  child.Signal(SIGINT);
  EXPECT_EQ(130, child.Wait(20));
  EXPECT_NE(std::string::npos, ReadFileBytes(Path("out.txt")).find("result: -1"));
  EXPECT_EQ(1, server_->CountRequests("HEAD", "/f.bin"));
  EXPECT_FALSE(std::filesystem::exists(Path("f.bin")));
}

// A file already at PATH, and what the server then does. A file of the user's (no
// resume file beside it) is refused before any request and stays as it was; a
// download of dlfetch's own continues; --allow-overwrite hands the file to the
// engine's leftover rule, which may replace or remove it.
enum class Existing { kUsersFile, kOwnDownload, kUsersFileOverwriteAllowed };
enum class Server { kStall, kCloseHalfway, kNotFound };
enum class Outcome { kUntouched, kComplete, kGone };

struct ExistingFileCase {
  Existing existing;
  Server server;
  int exitCode;  // 143: stopped by SIGTERM once a transfer waited
  Outcome outcome;
};

std::ostream& operator<<(std::ostream& out, const ExistingFileCase& c) {
  return out << "existing " << static_cast<int>(c.existing) << ", server "
             << static_cast<int>(c.server);
}

class DlfetchExistingFileTest : public DlfetchTest,
                                public ::testing::WithParamInterface<ExistingFileCase> {
 protected:
  static Behaviour ServerBehaviour(Server server) {
    Behaviour b;
    if (server == Server::kStall) b.stallAfterBytes = 0;
    if (server == Server::kCloseHalfway) b.closeAfterBytes = MiB / 2;
    if (server == Server::kNotFound) b.errorStatus = 404;
    return b;
  }

  // A download of `content` to `path` stopped part-way, as dlfetch leaves it.
  void MakeOwnDownload(const std::string& content, const std::string& path) {
    Behaviour stalling;
    stalling.stallAfterBytes = 300000;
    server_->AddFile("/earlier.bin", content, stalling);
    RecordingTracker tracker;
    std::atomic<bool> cancelled{false};
    EngineContext context{platform::Env::Default(), tracker, TestCurlSettings()};
    context.curl.cancelled = &cancelled;  // ends the stalled transfers at once
    CDownloader d(context, server_->Url("/earlier.bin"), path, path + ".xml", 10);
    ASSERT_EQ(errSuccess, d.downloadInit(""));
    d.start();
    for (int i = 0; i < 2000 && d.downloadInfo().downloaded < 3 * 300000; ++i) d.waitForChange(5);
    cancelled = true;
    d.stop();
    d.wait();
    ASSERT_EQ(3 * 300000 + 3, d.downloadInfo().downloaded);
  }
};

TEST_P(DlfetchExistingFileTest, AUsersFileSurvivesWithoutTheOption) {
  const ExistingFileCase& c = GetParam();
  const std::string content = TestServer::RandomBytes(3 * MiB + 5, 33);
  const std::string target = Path("setup.exe");
  if (c.existing == Existing::kOwnDownload) {
    MakeOwnDownload(content, target);
  } else {
    std::ofstream(target, std::ios::binary) << "notes the user keeps here\n";
  }
  const std::string before = ReadFileBytes(target);
  server_->AddFile("/setup.exe", content, ServerBehaviour(c.server));
  server_->ClearRequests();
  std::vector<std::string> args = {server_->Url("/setup.exe"), target};
  if (c.existing == Existing::kUsersFileOverwriteAllowed)
    args.insert(args.begin(), "--allow-overwrite");
  Child child(args, Path("out.txt"), Path("err.txt"));
  ASSERT_TRUE(child.started());
  if (c.exitCode == 143) {
    for (int waited = 0; waited < 2000 && server_->CountRequests("GET", "/setup.exe") == 0;
         ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    child.Signal(SIGTERM);
  }
  EXPECT_EQ(c.exitCode, child.Wait(60));
  if (c.existing == Existing::kUsersFile) {
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_NE(std::string::npos, ReadFileBytes(Path("err.txt")).find("--allow-overwrite"));
  }
  if (c.existing == Existing::kOwnDownload) {
    EXPECT_TRUE(std::filesystem::exists(target + ".xml"));
  }
  switch (c.outcome) {
    case Outcome::kUntouched:
      EXPECT_TRUE(ReadFileBytes(target) == before);
      break;
    case Outcome::kComplete:
      EXPECT_TRUE(ReadFileBytes(target) == content);
      break;
    case Outcome::kGone:
      EXPECT_FALSE(std::filesystem::exists(target));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DlfetchExistingFileTest,
    ::testing::Values(
        ExistingFileCase{Existing::kUsersFile, Server::kStall, 2, Outcome::kUntouched},
        ExistingFileCase{Existing::kUsersFile, Server::kCloseHalfway, 2, Outcome::kUntouched},
        ExistingFileCase{Existing::kUsersFile, Server::kNotFound, 2, Outcome::kUntouched},
        ExistingFileCase{Existing::kOwnDownload, Server::kStall, 143, Outcome::kUntouched},
        ExistingFileCase{Existing::kOwnDownload, Server::kCloseHalfway, 0, Outcome::kComplete},
        ExistingFileCase{Existing::kOwnDownload, Server::kNotFound, 1, Outcome::kUntouched},
        ExistingFileCase{Existing::kUsersFileOverwriteAllowed, Server::kStall, 143, Outcome::kGone},
        ExistingFileCase{Existing::kUsersFileOverwriteAllowed, Server::kCloseHalfway, 0,
                         Outcome::kComplete},
        ExistingFileCase{Existing::kUsersFileOverwriteAllowed, Server::kNotFound, 1,
                         Outcome::kUntouched}));

// A PATH.xml that dlfetch did not write: the user's notes, or a plan for a file of
// another size than the one at PATH. Without --allow-overwrite it is refused before
// any request, in one line naming it, and both files stay as they were; a plan that
// fits PATH, or one whose target is gone, is taken as dlfetch's own; with the option
// the engine takes both names over.
enum class TaskFile { kUsersNotes, kPlanOf5000Bytes };
enum class Target { kAbsent, kUsersNotes, k5000Bytes };

struct TaskFileCase {
  TaskFile taskFile;
  Target target;
  bool allowOverwrite;
  bool refused;
};

std::ostream& operator<<(std::ostream& out, const TaskFileCase& c) {
  return out << "task file " << static_cast<int>(c.taskFile) << ", target "
             << static_cast<int>(c.target) << (c.allowOverwrite ? ", --allow-overwrite" : "");
}

class DlfetchTaskFileTest : public DlfetchTest,
                            public ::testing::WithParamInterface<TaskFileCase> {};

TEST_P(DlfetchTaskFileTest, OnlyAPlanForTheTargetIsTakenAsItsResumeFile) {
  const TaskFileCase& c = GetParam();
  const std::string target = Path("notes");
  const std::string taskFile = target + ".xml";
  const std::string content = TestServer::RandomBytes(5000, 34);
  if (c.taskFile == TaskFile::kUsersNotes) {
    std::ofstream(taskFile) << "<notes><note>call the vendor</note></notes>\n";
  } else {
    // Tasks that tile 5000 bytes, as a download of 5000 bytes leaves them.
    std::ofstream(taskFile) << "<TaskInfo><TasksCount>1</TasksCount><ContentLength>5000"
                               "</ContentLength><DownloadTime>0</DownloadTime><Task><StartPos>0"
                               "</StartPos><EndPos>5000</EndPos><DownloadedPos>0</DownloadedPos>"
                               "<RemotePath>http://127.0.0.1/notes</RemotePath><LocalPath>notes"
                               "</LocalPath><TaskStatus>0</TaskStatus><TaskId>1</TaskId>"
                               "<RequestTimes>0</RequestTimes></Task></TaskInfo>\n";
  }
  if (c.target == Target::kUsersNotes) std::ofstream(target) << "notes the user keeps here\n";
  if (c.target == Target::k5000Bytes) std::ofstream(target) << std::string(5000, 'n');
  const std::string targetBefore = c.target == Target::kAbsent ? "" : ReadFileBytes(target);
  const std::string taskFileBefore = ReadFileBytes(taskFile);
  server_->AddFile("/notes", content);
  std::vector<std::string> args = {server_->Url("/notes"), target};
  if (c.allowOverwrite) args.insert(args.begin(), "--allow-overwrite");
  Child child(args, Path("out.txt"), Path("err.txt"));
  ASSERT_TRUE(child.started());
  if (c.refused) {
    EXPECT_EQ(2, child.Wait(60));
    EXPECT_EQ("dlfetch: " + taskFile + " is not the resume file of a download to " + target +
                  "; use --allow-overwrite to replace it\n",
              ReadFileBytes(Path("err.txt")));
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_TRUE(ReadFileBytes(taskFile) == taskFileBefore);
    EXPECT_EQ(c.target != Target::kAbsent, std::filesystem::exists(target));
    if (c.target != Target::kAbsent) {
      EXPECT_TRUE(ReadFileBytes(target) == targetBefore);
    }
  } else {
    EXPECT_EQ(0, child.Wait(60));
    EXPECT_TRUE(ReadFileBytes(target) == content);
    EXPECT_NE(std::string::npos, ReadFileBytes(taskFile).find("<ContentLength>5000<"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DlfetchTaskFileTest,
    ::testing::Values(TaskFileCase{TaskFile::kUsersNotes, Target::kUsersNotes, false, true},
                      TaskFileCase{TaskFile::kUsersNotes, Target::kAbsent, false, true},
                      TaskFileCase{TaskFile::kPlanOf5000Bytes, Target::kUsersNotes, false, true},
                      TaskFileCase{TaskFile::kPlanOf5000Bytes, Target::k5000Bytes, false, false},
                      TaskFileCase{TaskFile::kPlanOf5000Bytes, Target::kAbsent, false, false},
                      TaskFileCase{TaskFile::kUsersNotes, Target::kUsersNotes, true, false},
                      TaskFileCase{TaskFile::kUsersNotes, Target::kAbsent, true, false},
                      TaskFileCase{TaskFile::kPlanOf5000Bytes, Target::kUsersNotes, true, false}));

TEST(DlfetchTls, TrustsTheAuthorityItIsGiven) {
  testing_support::TempDir dir;
  LoopbackServer server(true);
  server->AddFile("/f.bin", "The quick brown fox");
  const std::string out = dir.path() + "/out.txt";
  Child untrusted({server->Url("/f.bin"), dir.path() + "/a.bin"}, out);
  EXPECT_EQ(1, untrusted.Wait(60));
  Child trusted({"--ca", SharedCa().caFile, "--md5", "a2004f37730b9445670a738fa0fc9ee5",
                 server->Url("/f.bin"), dir.path() + "/b.bin"},
                out);
  EXPECT_EQ(0, trusted.Wait(60));
  EXPECT_NE(std::string::npos, ReadFileBytes(out).find("md5: match"));
}

}  // namespace
}  // namespace enginetest
