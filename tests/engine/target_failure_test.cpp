// A download whose target cannot be written says why (the folder, the name, a
// program that runs), and a complete download needs no write access to its target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/download_impl.h"
#include "engine_test_support.h"
#include "faulty_file_system.h"
#include "platform/code_page.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testing_support::ReadFileBytes;
using testserver::Behaviour;

// A program to download: one whose file is busy while it runs.
const std::string& ProgramBytes() {
  static const std::string bytes = ReadFileBytes("/bin/sleep");
  return bytes;
}

// `path` started as a program that runs for a minute; killed with the object. It
// runs once the constructor returns (posix_spawn returns after the program started).
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path) {
    EXPECT_EQ(chmod(path.c_str(), 0700), 0);
    char* const argv[] = {const_cast<char*>("setup"), const_cast<char*>("60"), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ), 0);
    int fd = open(path.c_str(), O_WRONLY);
    int error = errno;
    if (fd >= 0) close(fd);
    EXPECT_EQ(error, ETXTBSY) << "the file is busy while it runs";
  }
  ~RunningProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = 0;
};

class TargetFailureTest : public ::testing::Test {
 public:
  TargetFailureTest()
      : files_(new FaultyFileSystem),
        env_(EnvWithFiles(std::unique_ptr<platform::FileSystem>(files_))),
        server_(false),
        context_{*env_, tracker_, TestCurlSettings()},
        facade_(context_, probe_) {
    server_->AddFile("/setup", ProgramBytes());
  }

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  int Download(const std::string& path) {
    return facade_.SuperDownloadFile(platform::FromUtf8(server_->Url("/setup")),
                                     platform::FromUtf8(path));
  }
  // A download of the program into `path` stopped part-way, its plan saved.
  void DownloadPart(const std::string& path) {
    Behaviour stalling;
    stalling.stallAfterBytes = 10000;
    server_->AddFile("/setup", ProgramBytes(), stalling);
    CDownloader d(context_, server_->Url("/setup"), path, path + ".xml", 1);
    ASSERT_EQ(errSuccess, d.downloadInit("Download"));
    d.start();
    for (int i = 0; i < 4000 && d.downloadInfo().downloaded < 10000; ++i) d.waitForChange(5);
    d.stop();
    d.wait();
    server_->AddFile("/setup", ProgramBytes());
  }

  testing_support::TempDir dir_;
  FaultyFileSystem* files_;  // owned by env_
  std::unique_ptr<platform::Env> env_;
  RecordingTracker tracker_;
  FakeNetworkProbe probe_;
  LoopbackServer server_;
  EngineContext context_;
  CDownLoadImpl facade_;
};

TEST_F(TargetFailureTest, EachLocalFailureNamesItsCause) {
  struct Case {
    const char* name;
    std::function<std::string(TargetFailureTest&)> target;  // prepares it, gives its path
    DownloadFailure failure;
  } cases[] = {
      {"missing folder", [](TargetFailureTest& t) { return t.Path("missing/setup"); },
       DownloadFailure::kTargetUnusable},
      {"a file where the folder is",
       [](TargetFailureTest& t) {
         std::ofstream(t.Path("file")) << "not a folder";
         return t.Path("file/setup");
       },
       DownloadFailure::kTargetUnusable},
      {"name too long", [](TargetFailureTest& t) { return t.Path(std::string(300, 'n')); },
       DownloadFailure::kNameTooLong},
      // A resumed download over a file that runs (a leftover made into a program).
      {"busy target",
       [](TargetFailureTest& t) {
         std::string path = t.Path("busy/setup");
         std::filesystem::create_directories(t.Path("busy"));
         t.DownloadPart(path);
         std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << ProgramBytes();
         return path;
       },
       DownloadFailure::kFileBusy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.target(*this);
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<RunningProgram> running;
    if (c.failure == DownloadFailure::kFileBusy) running = std::make_unique<RunningProgram>(path);
    EXPECT_EQ(Download(path), -1);
    EXPECT_EQ(facade_.lastFailure(), c.failure) << DownloadFailureName(facade_.lastFailure());
  }
}

// kill -9 during the product's setup, then a new start: the setup still runs from the
// complete download, which is taken as it is rather than opened for writing.
TEST_F(TargetFailureTest, ACompleteTargetThatRunsIsTakenAsItIs) {
  std::string path = Path("setup");
  ASSERT_EQ(Download(path), 1);
  ASSERT_TRUE(std::filesystem::exists(path + ".xml")) << "the plan says complete";
  RunningProgram running(path);
  std::vector<std::wstring> opened;
  files_->beforeOpenForUpdate = [&opened](const std::wstring& p) { opened.push_back(p); };

  EXPECT_EQ(Download(path), 1);
  EXPECT_EQ(facade_.lastFailure(), DownloadFailure::kNone);
  EXPECT_TRUE(opened.empty()) << "nothing opened for writing";
  EXPECT_TRUE(ReadFileBytes(path) == ProgramBytes());
}

}  // namespace
}  // namespace enginetest
