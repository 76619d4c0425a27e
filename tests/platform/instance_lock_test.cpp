#include "platform/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "support/held_in_child.h"
#include "support/log_capture.h"
#include "support/test_env.h"

namespace {

using platform::InstanceLock;
using Result = platform::InstanceLock::Result;
using testing_support::HeldInChild;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

Result Acquire(const std::string& folder, const std::string& name,
               std::unique_ptr<InstanceLock>* lock) {
  return InstanceLock::Acquire(folder, name, lock);
}

TEST(InstanceLockTest, OneHolderAtATimeUntilItEnds) {
  testing_support::TempDir dir;
  std::unique_ptr<InstanceLock> first;
  std::unique_ptr<InstanceLock> other;
  ASSERT_EQ(Acquire(dir.path(), "ZKM_Downloader_159", &first), Result::kAcquired);
  EXPECT_EQ(Acquire(dir.path(), "ZKM_Downloader_159", &other), Result::kHeld);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(Acquire(dir.path(), "ZKM_Downloader_160", &other), Result::kAcquired)
      << "another product's name";
  first.reset();

  // Another process of this user, and after it has ended, nobody.
  std::string file = dir.path() + "/ZKM_Downloader_159";
  const char* path = file.c_str();
  HeldInChild holder(HeldInChild::As::kThisUser, [path] {
    int fd = open(path, O_RDWR);
    return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  });
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(Acquire(dir.path(), "ZKM_Downloader_159", &first), Result::kHeld);
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(Acquire(dir.path(), "ZKM_Downloader_159", &first), Result::kAcquired);
}

TEST(InstanceLockTest, TheFolderAndTheFileAreTheUsersAlone) {
  testing_support::TempDir dir;
  std::string made = dir.path() + "/state/velmora-downloader";
  std::string open = dir.path() + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  mode_t oldUmask = umask(0);  // the modes must come from the lock, whatever the umask
  std::unique_ptr<InstanceLock> inMade;
  std::unique_ptr<InstanceLock> inOpen;
  EXPECT_EQ(Acquire(made, "ZKM_Downloader_159", &inMade), Result::kAcquired);
  EXPECT_EQ(Acquire(open, "ZKM_Downloader_159", &inOpen), Result::kAcquired);
  umask(oldUmask);
  EXPECT_EQ(ModeOf(dir.path() + "/state"), 0700u) << "missing folders on the way";
  EXPECT_EQ(ModeOf(made), 0700u);
  EXPECT_EQ(ModeOf(made + "/ZKM_Downloader_159"), 0600u);
  EXPECT_EQ(ModeOf(open), 0700u) << "an existing folder of ours is tightened";
}

// A folder or file we cannot use is logged and is never taken for another instance.
TEST(InstanceLockTest, AFolderOrFileThatCannotBeUsedIsLoggedAsUnavailable) {
  testing_support::TempDir dir;
  std::string file = dir.path() + "/file";
  std::ofstream(file) << "x";
  std::string linked = dir.path() + "/linked";
  ASSERT_EQ(mkdir(linked.c_str(), 0700), 0);
  ASSERT_EQ(symlink((dir.path() + "/elsewhere").c_str(), (linked + "/ZKM_Downloader_159").c_str()),
            0);
  std::string foreign = dir.path() + "/foreign";
  ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
  bool canChown =
      chown(foreign.c_str(), testing_support::kOtherUid, testing_support::kOtherUid) == 0;
  struct {
    std::string folder;
    std::string line;
  } cases[] = {
      {"relative/folder", " Instance lock folder relative/folder cannot be made: "},
      {file + "/sub", " Instance lock folder " + file + "/sub cannot be made: "},
      {linked, " Instance lock " + linked + "/ZKM_Downloader_159 cannot be opened: "},
      {foreign, " Instance lock folder " + foreign + " is not private to this user, not used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    if (c.folder == foreign && !canChown) continue;  // only root can give a folder away
    testing_support::LogCapture log;
    std::unique_ptr<InstanceLock> lock;
    EXPECT_EQ(Acquire(c.folder, "ZKM_Downloader_159", &lock), Result::kUnavailable);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(log.Starting(c.line).size(), 1u) << testing::PrintToString(log.lines());
  }
  EXPECT_FALSE(std::ifstream(dir.path() + "/elsewhere").good()) << "the link was not followed";
}

TEST(InstanceLockTest, PrivateFolderIsTheRuntimeFolderOnlyWhenItIsOurs) {
  testing_support::TempDir dir;
  testing_support::ScopedEnv env;
  env.Set("XDG_STATE_HOME", dir.path() + "/state");
  env.Set("HOME", dir.path() + "/home");
  const std::string state =
      geteuid() == 0 ? "/var/lib/velmora-downloader" : dir.path() + "/state/velmora-downloader";
  std::string ours = dir.path() + "/ours";
  std::string shared = dir.path() + "/shared";
  std::string foreign = dir.path() + "/foreign";
  std::string link = dir.path() + "/link";
  ASSERT_EQ(mkdir(ours.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0750), 0);
  ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
  bool canChown =
      chown(foreign.c_str(), testing_support::kOtherUid, testing_support::kOtherUid) == 0;
  ASSERT_EQ(symlink(ours.c_str(), link.c_str()), 0);
  struct {
    std::optional<std::string> runtime;
    std::string expected;
  } cases[] = {
      {ours, ours},  {shared, state}, {foreign, state},
      {link, state}, {"ours", state}, {std::nullopt, state},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtime.value_or("(unset)"));
    if (c.runtime == foreign && !canChown) continue;  // only root can give a folder away
    env.Set("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(InstanceLock::PrivateFolder(), c.expected);
  }
}

// Another user can neither take this user's name nor open its file to hold it.
TEST(InstanceLockTest, AnotherUserCannotOpenTheNamesFile) {
  if (!testing_support::CanSwitchUser()) GTEST_SKIP() << "only root can become another user";
  testing_support::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  std::string probeFile = dir.path() + "/probe";
  std::ofstream(probeFile) << "anyone may read this";
  ASSERT_EQ(chmod(probeFile.c_str(), 0644), 0);
  std::string folder = dir.path() + "/ours";
  std::unique_ptr<InstanceLock> lock;
  ASSERT_EQ(Acquire(folder, "ZKM_Downloader_159", &lock), Result::kAcquired);
  lock.reset();
  std::string file = folder + "/ZKM_Downloader_159";
  const char* path = file.c_str();
  const char* probe = probeFile.c_str();
  // The probe shows that the other user reaches the folder above ours at all.
  HeldInChild opener(HeldInChild::As::kOtherUser, [path, probe] {
    int readable = open(probe, O_RDONLY);
    return readable >= 0 && open(path, O_RDONLY) < 0 && open(path, O_RDWR | O_CREAT, 0600) < 0;
  });
  EXPECT_TRUE(opener.held()) << "the probe was unreadable, or our name's file could be opened";
  EXPECT_EQ(opener.Release(), 0);
  EXPECT_EQ(Acquire(folder, "ZKM_Downloader_159", &lock), Result::kAcquired);
}

}  // namespace
