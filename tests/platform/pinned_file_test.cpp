// A program opened once is read and started as the bytes it had when opened, whatever
// is renamed over its path or its folder afterwards; what someone else could have
// written or put in place is not opened.
#include "platform/pinned_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "platform/process.h"
#include "support/other_user.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using platform::PinnedFile;
using testing_support::ReadFileBytes;

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && written && chmod(path.c_str(), mode) == 0;
}

std::string ReadAll(const PinnedFile& file) {
  std::unique_ptr<platform::SequentialFile> reader = file.Reader();
  std::string bytes;
  char block[7];  // small, so that reading goes on at a position
  int64_t got;
  while ((got = reader->Read(block, sizeof block)) > 0) bytes.append(block, got);
  return got == 0 ? bytes : "<read error>";
}

class PinnedFileTest : public testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return dir_.path() + "/" + relative; }

  // Shell commands that write `who` and whether descriptor `stray` is open into the marker.
  std::string Report(const std::string& who, int stray) const {
    return "[ -e /proc/$$/fd/" + std::to_string(stray) + " ] && s=open || s=closed\necho " + who +
           " $s > '" + Path("marker") + "'\n";
  }

  testing_support::TempDir dir_;
};

// The path (or its folder) is swapped for another program after the file was opened:
// reading and starting it still give the original bytes, and the start hands on no
// descriptor of ours.
TEST_F(PinnedFileTest, WhatRunsIsWhatWasOpenedWhateverIsRenamedAfterwards) {
  enum class Swap { kFileRenamedOver, kFolderReplaced };
  struct Case {
    const char* name;
    bool script;  // else an ELF program (a copy of the shell) told what to do by its arguments
    Swap swap;
  } cases[] = {
      {"script, file renamed over", true, Swap::kFileRenamedOver},
      {"script, folder replaced", true, Swap::kFolderReplaced},
      {"ELF, file renamed over", false, Swap::kFileRenamedOver},
      {"ELF, folder replaced", false, Swap::kFolderReplaced},
  };
  // A descriptor without close-on-exec that a careless start would hand on.
  int stray = open(Path("stray").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(stray, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("folder"));
    fs::remove_all(Path("away"));
    fs::remove(Path("marker"));
    fs::create_directories(Path("folder"));
    const std::string program = Path("folder/setup");
    std::string original =
        c.script ? "#!/bin/sh\n" + Report("original", stray) : ReadFileBytes("/bin/sh");
    ASSERT_TRUE(WriteFile(program, original, 0644));  // as downloaded: not executable
    std::unique_ptr<PinnedFile> file;
    std::string problem;
    ASSERT_EQ(PinnedFile::Open(platform::FromNativePath(program), &file, &problem), 0) << problem;
    EXPECT_EQ(ReadAll(*file), original);

    std::string other = "#!/bin/sh\n" + Report("swapped", stray);
    if (c.swap == Swap::kFileRenamedOver) {
      ASSERT_TRUE(WriteFile(Path("folder/other"), other, 0755));
      fs::rename(Path("folder/other"), program);
    } else {
      fs::rename(Path("folder"), Path("away"));
      fs::create_directories(Path("folder"));
      ASSERT_TRUE(WriteFile(program, other, 0755));
    }
    EXPECT_EQ(ReadAll(*file), original);
    EXPECT_EQ(file->size(), original.size());

    platform::SpawnRequest request;
    request.application = platform::FromNativePath(program);
    request.programFd = file->fd();
    request.makeExecutable = true;
    if (!c.script) {
      request.commandLine =
          L"sh -c " + platform::QuoteArgument(platform::FromNativePath(Report("original", stray)));
    }
    platform::SystemProcesses processes;
    std::unique_ptr<platform::ChildProcess> child;
    ASSERT_EQ(processes.Spawn(request, &child), 0);
    ASSERT_EQ(child->Wait(10000), platform::ChildProcess::WaitResult::kExited);
    EXPECT_EQ(child->ExitCode(), 0);
    EXPECT_EQ(ReadFileBytes(Path("marker")), "original closed\n");
    struct stat info;
    ASSERT_EQ(fstat(file->fd(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u) << "execute where read is allowed";
  }
  close(stray);
}

// What someone else could have written, or put in place of ours, is not opened.
TEST_F(PinnedFileTest, RefusesWhatSomeoneElseCouldHaveWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    int error;
  } cases[] = {
      // The row that needs root comes last: it skips the test where it cannot run.
      {"a symbolic link to our file",
       [this](const std::string& path) {
         WriteFile(Path("real"), "#!/bin/sh\n", 0644);
         fs::create_symlink(Path("real"), path);
       },
       ELOOP},
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, EINVAL},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, EINVAL},
      {"writable by its group",
       [](const std::string& path) { WriteFile(path, "#!/bin/sh\n", 0664); }, EPERM},
      {"writable by others", [](const std::string& path) { WriteFile(path, "#!/bin/sh\n", 0602); },
       EPERM},
      {"another user's",
       [](const std::string& path) {
         WriteFile(path, "#!/bin/sh\n", 0644);
         EXPECT_EQ(chown(path.c_str(), testing_support::kOtherUid, testing_support::kOtherUid), 0);
       },
       EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && !testing_support::CanSwitchUser()) {
      GTEST_SKIP() << "only root can give a file to another uid";
    }
    fs::remove_all(Path("setup"));
    fs::remove(Path("real"));
    c.make(Path("setup"));
    std::unique_ptr<PinnedFile> file;
    std::string problem;
    EXPECT_EQ(PinnedFile::Open(platform::FromNativePath(Path("setup")), &file, &problem), c.error);
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(problem.empty());
  }
}

}  // namespace
