#include "platform/registry_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "scoped_env.h"
#include "support/deadline.h"
#include "support/held_in_child.h"
#include "support/log_capture.h"
#include "support/other_user.h"
#include "support/test_env.h"

namespace {

using platform::Hive;
using platform::RegistryStore;

constexpr Hive kHklm = Hive::kLocalMachine;
constexpr Hive kHkcu = Hive::kCurrentUser;

class RegistryStoreTest : public ::testing::Test {
 protected:
  // Builds the path the store itself uses, such as HKLM.json in the temporary folder, so a test
  // can inspect the file, damage it or change its permissions directly.
  std::string HiveFile(const char* name) const { return dir_.path() + "/" + name + ".json"; }

  // Replaces the whole HKLM file, since opening the stream truncates it. The stream is a
  // temporary, so it is flushed and closed before the next statement reads through the store.
  void WriteHiveFile(const std::string& bytes) const {
    std::ofstream(HiveFile("HKLM"), std::ios::binary) << bytes;
  }

  // Must stay declared before store_: members are initialised in declaration order, and store_
  // takes its root from this folder.
  testing_support::TempDir dir_;
  RegistryStore store_{dir_.wpath()};
};

TEST_F(RegistryStoreTest, WrittenValuesReadBackInANewStore) {
  // The empty string in the middle matters: a list that ended at the first empty entry would lose
  // the last two.
  const std::vector<std::wstring> languages = {L"Deutsch", L"", L"简体中文", L"Grüße 😀"};
  ASSERT_EQ(store_.WriteString(kHklm, L"SOFTWARE\\Velmora\\Downloader", L"GA_PC", L"下载 ü"),
            platform::kRegOk);
  ASSERT_EQ(store_.WriteMultiString(kHklm, L"SOFTWARE\\Velmora", L"Langs", languages),
            platform::kRegOk);

  // A second store object makes the reads depend on what reached the disk, not on members of the
  // store that wrote it.
  RegistryStore reopened(dir_.wpath());
  std::wstring text;
  std::vector<std::wstring> list;
  EXPECT_EQ(reopened.ReadString(kHklm, L"SOFTWARE\\Velmora\\Downloader", L"GA_PC", &text),
            platform::kRegOk);
  EXPECT_EQ(text, L"下载 ü");
  EXPECT_EQ(reopened.ReadMultiString(kHklm, L"SOFTWARE\\Velmora", L"Langs", &list),
            platform::kRegOk);
  EXPECT_EQ(list, languages);
  // The file on disk is plain JSON.
  Json::Value parsed;
  std::ifstream in(HiveFile("HKLM"));
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, nullptr));
}

TEST_F(RegistryStoreTest, KeysAndValueNamesMatchWhateverTheCaseAndKeepTheFirstSpelling) {
  ASSERT_EQ(store_.WriteString(kHkcu, L"Software\\Velmora\\Ärger", L"LangId", L"1"),
            platform::kRegOk);
  // Each part of this path and the value name differ in case from the first write, including Ä
  // against ä, so matching has to fold letters beyond ASCII. The write must replace the value, not
  // add a second one.
  ASSERT_EQ(store_.WriteString(kHkcu, L"SOFTWARE\\VELMORA\\äRGER", L"LANGID", L"2"),
            platform::kRegOk);

  std::wstring value;
  // Leading, doubled and trailing backslashes count for nothing, so this path leads to the same
  // key.
  EXPECT_EQ(store_.ReadString(kHkcu, L"\\software\\\\velmora\\ärger\\", L"langid", &value),
            platform::kRegOk);
  EXPECT_EQ(value, L"2");
  EXPECT_TRUE(store_.KeyExists(kHkcu, L"sOfTwArE\\velMORA"));
  EXPECT_EQ(store_.SubKeyNames(kHkcu, L"software\\velmora"), std::vector<std::wstring>{L"Ärger"});
  EXPECT_EQ(store_.ValueNames(kHkcu, L"SOFTWARE\\VELMORA\\ÄRGER"),
            std::vector<std::wstring>{L"LangId"});
}

TEST_F(RegistryStoreTest, MissingAndMismatchedValuesGiveWindowsCodes) {
  ASSERT_EQ(store_.WriteString(kHklm, L"A", L"text", L"x"), platform::kRegOk);
  ASSERT_EQ(store_.WriteMultiString(kHklm, L"A", L"list", {L"x"}), platform::kRegOk);
  std::wstring text;
  std::vector<std::wstring> list;

  // A missing key, a missing value and a value that exists only in the other hive all give the
  // same code. The type mismatch further down gives a different one, because there the value was
  // found.
  EXPECT_EQ(store_.ReadString(kHklm, L"B", L"text", &text), platform::kRegNotFound);
  EXPECT_EQ(store_.ReadString(kHklm, L"A", L"other", &text), platform::kRegNotFound);
  EXPECT_EQ(store_.ReadString(kHkcu, L"A", L"text", &text), platform::kRegNotFound);
  EXPECT_EQ(store_.ReadString(kHklm, L"A", L"list", &text), platform::kRegInvalidData);
  EXPECT_EQ(store_.ReadMultiString(kHklm, L"A", L"text", &list), platform::kRegInvalidData);
  EXPECT_FALSE(store_.KeyExists(kHklm, L"A\\B"));
  EXPECT_TRUE(store_.ValueNames(kHklm, L"B").empty());
  EXPECT_TRUE(store_.SubKeyNames(kHklm, L"B").empty());
}

TEST_F(RegistryStoreTest, ValuesCanChangeType) {
  ASSERT_EQ(store_.WriteString(kHklm, L"A", L"v", L"x"), platform::kRegOk);
  // V and v are one value, so this write turns the string into a list in place.
  ASSERT_EQ(store_.WriteMultiString(kHklm, L"A", L"V", {L"y", L"z"}), platform::kRegOk);
  std::vector<std::wstring> list;
  EXPECT_EQ(store_.ReadMultiString(kHklm, L"A", L"v", &list), platform::kRegOk);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"y", L"z"}));
}

TEST_F(RegistryStoreTest, CreateAndDeleteKeysAndValues) {
  ASSERT_EQ(store_.CreateKey(kHklm, L"Root\\Empty"), platform::kRegOk);
  EXPECT_TRUE(store_.KeyExists(kHklm, L"root\\empty"));
  // The empty path stands for the root of the hive, which exists without being created.
  EXPECT_TRUE(store_.KeyExists(kHklm, L""));
  ASSERT_EQ(store_.WriteString(kHklm, L"Root\\Full\\Deep", L"a", L"1"), platform::kRegOk);
  ASSERT_EQ(store_.WriteString(kHklm, L"Root\\Full", L"b", L"2"), platform::kRegOk);
  ASSERT_EQ(store_.WriteString(kHklm, L"Root\\Full", L"c", L"3"), platform::kRegOk);
  // Deep is left out because only direct children are listed. Full is present although at first it
  // was created only as the parent of Deep.
  EXPECT_EQ(store_.SubKeyNames(kHklm, L"Root"), (std::vector<std::wstring>{L"Empty", L"Full"}));

  EXPECT_EQ(store_.DeleteValue(kHklm, L"ROOT\\FULL", L"B"), platform::kRegOk);
  EXPECT_EQ(store_.DeleteValue(kHklm, L"Root\\Full", L"b"), platform::kRegNotFound);
  EXPECT_EQ(store_.DeleteValue(kHklm, L"Root\\Missing", L"b"), platform::kRegNotFound);
  EXPECT_EQ(store_.ValueNames(kHklm, L"Root\\Full"), std::vector<std::wstring>{L"c"});

  // Deleting a key takes its whole subtree along, so Deep is gone too, while its sibling Empty
  // stays.
  EXPECT_EQ(store_.DeleteKey(kHklm, L"root\\full"), platform::kRegOk);
  EXPECT_FALSE(store_.KeyExists(kHklm, L"Root\\Full\\Deep"));
  EXPECT_EQ(store_.DeleteKey(kHklm, L"Root\\Full"), platform::kRegNotFound);
  EXPECT_EQ(store_.SubKeyNames(kHklm, L"Root"), std::vector<std::wstring>{L"Empty"});
  // A lone backslash leaves no path parts and so means the hive root, which cannot be deleted.
  EXPECT_EQ(store_.DeleteKey(kHklm, L"\\"), platform::kRegAccessDenied);
}

TEST_F(RegistryStoreTest, DamagedHiveReadsAsEmptyAndTheNextWriteRepairsIt) {
  // Where the JSON is well formed but a part has the wrong type, the hive as a whole counts as
  // damaged: key A is readable in some of these texts, yet it must not show up.
  const std::string damaged[] = {
      "{\"keys\": {\"A\": ",                            // cut short
      "",                                               // empty file
      "\xff\xfe garbage",                               // not JSON
      "[1, 2]",                                         // not a key
      "{\"keys\": {\"A\": {\"values\": {\"v\": 5}}}}",  // a value of no known type
      "{\"keys\": {\"A\": {\"values\": {\"v\": [\"x\", 1]}}}}",
      "{\"keys\": \"A\"}",
      std::string(200000, '['),  // deeper than any parser stack
  };
  for (const std::string& bytes : damaged) {
    // Cut to 40 bytes because the last entry is 200000 characters long.
    SCOPED_TRACE(bytes.substr(0, 40));
    WriteHiveFile(bytes);
    std::wstring value;
    EXPECT_EQ(store_.ReadString(kHklm, L"A", L"v", &value), platform::kRegNotFound);
    EXPECT_FALSE(store_.KeyExists(kHklm, L"A"));
    EXPECT_TRUE(store_.SubKeyNames(kHklm, L"").empty());

    ASSERT_EQ(store_.WriteString(kHklm, L"B", L"w", L"new"), platform::kRegOk);
    EXPECT_EQ(store_.ReadString(kHklm, L"B", L"w", &value), platform::kRegOk);
    EXPECT_EQ(value, L"new");
    // B alone remains, so the write started from an empty hive and carried nothing over from the
    // damaged file.
    EXPECT_EQ(store_.SubKeyNames(kHklm, L""), std::vector<std::wstring>{L"B"});
  }
}

constexpr int kWriters = 4;
constexpr int kValuesEach = 25;

// The text serves as both name and value, such as w2_7 for writer 2 and index 7. No two writers
// share a name, so a lost update shows as a missing value.
std::wstring WriterValueName(int writer, int i) {
  return L"w" + std::to_wstring(writer) + L"_" + std::to_wstring(i);
}

// Writes this writer's values through its own store; true when every write succeeded.
// The lock's wait limit is not what these tests are about: each writer may wait for
// all the others' writes, however slow the machine.
bool WriteOwnValues(const std::wstring& root, int writer) {
  RegistryStore store(root, std::chrono::minutes(10));
  bool ok = true;
  for (int i = 0; i < kValuesEach; ++i) {
    std::wstring name = WriterValueName(writer, i);
    ok = store.WriteString(kHklm, L"Shared", name, name) == platform::kRegOk && ok;
  }
  return ok;
}

void ExpectEveryWriterValue(RegistryStore& store) {
  // The count of 4 * 25 = 100 would reveal extra names, which the loops below would not notice.
  EXPECT_EQ(store.ValueNames(kHklm, L"Shared").size(), static_cast<size_t>(kWriters * kValuesEach));
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      std::wstring name = WriterValueName(w, i);
      std::wstring value;
      EXPECT_EQ(store.ReadString(kHklm, L"Shared", name, &value), platform::kRegOk) << name;
      EXPECT_EQ(value, name);
    }
  }
}

TEST_F(RegistryStoreTest, ProcessesWritingOneHiveAtOnceLoseNothing) {
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child at once, without the exit handlers and buffered output it copied from
    // the test process. Its status is the only result the parent sees.
    if (pid == 0) _exit(WriteOwnValues(dir_.wpath(), w) ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectEveryWriterValue(store_);
}

TEST_F(RegistryStoreTest, ThreadsWritingOneHiveAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int w = 0; w < kWriters; ++w) {
    // The writer number is captured by value because the loop changes w while the threads run.
    // Adding the negated result counts each failed writer once.
    threads.emplace_back([&, w] { failed += !WriteOwnValues(dir_.wpath(), w); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed, 0);
  ExpectEveryWriterValue(store_);
}

// Reads and writes of a hive this user may not touch give kRegAccessDenied. As root the
// check runs in a child that has given up root; otherwise permissions are taken away.
TEST_F(RegistryStoreTest, HiveWithoutPermissionGivesAccessDenied) {
  ASSERT_EQ(store_.WriteString(kHklm, L"A", L"v", L"x"), platform::kRegOk);
  // Checks reading and writing an existing hive, then writing HKCU, which this test has not
  // created, so that the last case depends on the folder's permissions and not on those of a file.
  auto check = [this]() {
    std::wstring value;
    return store_.ReadString(kHklm, L"A", L"v", &value) == platform::kRegAccessDenied &&
           store_.WriteString(kHklm, L"A", L"v", L"y") == platform::kRegAccessDenied &&
           store_.WriteString(kHkcu, L"A", L"v", L"y") == platform::kRegAccessDenied;
  };
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(HiveFile("HKLM").c_str(), 0), 0);
    // Mode 0500 lets the folder be entered and listed but stops files from being created or
    // replaced in it. Write permission comes back after the check so that its entries can be
    // removed again.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
    EXPECT_TRUE(check());
    chmod(dir_.path().c_str(), 0700);
    return;
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group has to go first: once setuid has given up root, the process may no longer change
    // its group.
    bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::wstring value;
  // The parent is still root and can read the hive; x shows that the refused write of y left the
  // value alone.
  EXPECT_EQ(store_.ReadString(kHklm, L"A", L"v", &value), platform::kRegOk);
  EXPECT_EQ(value, L"x");
}

TEST(RegistryStoreRootTest, SystemRootFolderFollowsTheUser) {
  testing_support::ScopedEnv env;
  env.Set("XDG_STATE_HOME", "/home/u/state");
  env.Set("HOME", "/home/u");
  std::wstring root = RegistryStore::SystemRootFolder();
  // For root the folder is fixed and neither variable plays a part, so the remaining cases apply
  // to ordinary users only.
  if (geteuid() == 0) {
    EXPECT_EQ(root, L"/var/lib/velmora-downloader/registry");
    return;
  }
  EXPECT_EQ(root, L"/home/u/state/velmora-downloader/registry");
  // A relative path is ignored, and the folder falls back to .local/state under HOME.
  env.Set("XDG_STATE_HOME", "relative/state");
  EXPECT_EQ(RegistryStore::SystemRootFolder(), L"/home/u/.local/state/velmora-downloader/registry");
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// How the first write of this run finds the store's root.
struct RootCase {
  const char* name;
  bool leftOpen;  // made by an earlier version: folder 0755, hive and lock 0644
};

void PrintTo(const RootCase& c, std::ostream* out) { *out << c.name; }

// A store whose root lies in a folder open to all, so that only the store's own
// modes keep other users out.
class StoreInOpenFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chmod(parent_.path().c_str(), 0755), 0);
    std::ofstream(probe_) << "anyone may read this";
    ASSERT_EQ(chmod(probe_.c_str(), 0644), 0);
    // The modes must come from the store, whatever the umask.
    oldUmask_ = umask(0);
  }
  void TearDown() override { umask(oldUmask_); }

  // The root as an earlier version left it: folder 0755, hive and lock 0644.
  void LeaveRootOpen() {
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    std::ofstream(hive_) << R"({"keys": {"A": {"values": {"v": "old"}}}})";
    std::ofstream(lock_).flush();
    ASSERT_EQ(chmod(hive_.c_str(), 0644), 0);
    ASSERT_EQ(chmod(lock_.c_str(), 0644), 0);
  }

  testing_support::TempDir parent_;
  std::string probe_ = parent_.path() + "/probe";
  std::string root_ = parent_.path() + "/registry";
  std::string hive_ = root_ + "/HKLM.json";
  std::string lock_ = root_ + "/HKLM.lock";
  RegistryStore store_{platform::FromNativePath(root_)};
  mode_t oldUmask_ = 0;
};

class RegistryStorePrivacyTest : public StoreInOpenFolder,
                                 public testing::WithParamInterface<RootCase> {
 protected:
  void SetUp() override {
    StoreInOpenFolder::SetUp();
    if (GetParam().leftOpen) LeaveRootOpen();
  }
};

TEST_P(RegistryStorePrivacyTest, AWriteLeavesTheFolderAndItsFilesToTheOwnerAlone) {
  ASSERT_EQ(store_.WriteString(kHklm, L"A", L"v", L"new"), platform::kRegOk);
  EXPECT_EQ(ModeOf(root_), 0700u);
  EXPECT_EQ(ModeOf(hive_), 0600u);
  EXPECT_EQ(ModeOf(lock_), 0600u);
}

TEST_P(RegistryStorePrivacyTest, AnotherUserCanNeitherOpenTheHiveNorTheLock) {
  if (!testing_support::CanSwitchUser()) GTEST_SKIP() << "only root can become another user";
  ASSERT_EQ(store_.WriteString(kHklm, L"A", L"v", L"new"), platform::kRegOk);
  const char* probe = probe_.c_str();
  const char* paths[] = {root_.c_str(), hive_.c_str(), lock_.c_str()};
  // Bit 0: the probe beside the root could not be read (the check would prove
  // nothing); bits 1-3: the root, the hive, the lock could be opened.
  int opened = testing_support::RunAsOtherUser([&] {
    int result = 0;
    int fd = open(probe, O_RDONLY | O_CLOEXEC);
    if (fd < 0) result |= 1;
    close(fd);
    for (int i = 0; i < 3; ++i) {
      fd = open(paths[i], O_RDONLY | O_CLOEXEC);
      if (fd >= 0) result |= 2 << i;
      close(fd);
    }
    return result;
  });
  EXPECT_EQ(opened, 0) << "1: the probe unread, 2: the root, 4: the hive, 8: the lock opened";
}

INSTANTIATE_TEST_SUITE_P(Roots, RegistryStorePrivacyTest,
                         testing::Values(RootCase{"Fresh", false}, RootCase{"LeftOpen", true}),
                         [](const testing::TestParamInfo<RootCase>& info) {
                           return info.param.name;
                         });

// Who holds the hive's lock while this process writes.
struct HolderCase {
  const char* name;
  bool otherUser;  // another user, through a descriptor it opened while the lock was 0644
};

void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }

class RegistryLockHolderTest : public StoreInOpenFolder,
                               public testing::WithParamInterface<HolderCase> {
 protected:
  void SetUp() override {
    StoreInOpenFolder::SetUp();
    LeaveRootOpen();
  }
  const HolderCase& Holder() const { return GetParam(); }
};

// A holder that never lets go costs one bounded wait: the write fails with the status
// callers treat as a failed access, the wait is logged, reads go on, and once the
// holder has gone writes work again.
TEST_P(RegistryLockHolderTest, AWriteGivesUpAfterTheLimitAndReadsGoOn) {
  if (Holder().otherUser && !testing_support::CanSwitchUser()) {
    GTEST_SKIP() << "only root can become another user";
  }
  using testing_support::HeldInChild;
  const char* lock = lock_.c_str();
  HeldInChild holder(Holder().otherUser ? HeldInChild::As::kOtherUser : HeldInChild::As::kThisUser,
                     [lock] {
                       int fd = open(lock, O_RDONLY | O_CLOEXEC);
                       return fd >= 0 && flock(fd, LOCK_EX) == 0;
                     });
  ASSERT_TRUE(holder.held()) << "the holder took the lock";

  testing_support::LogCapture log;
  long status = platform::kRegOk;
  std::chrono::steady_clock::duration waited{};
  testing_support::BoundedThread writer("the write under a held lock", [&] {
    auto start = std::chrono::steady_clock::now();
    status = store_.WriteString(kHklm, L"A", L"v", L"new");
    waited = std::chrono::steady_clock::now() - start;
  });
  writer.Join();
  std::wstring value;
  long readStatus = store_.ReadString(kHklm, L"A", L"v", &value);
  EXPECT_EQ(holder.Release(), 0);

  EXPECT_EQ(status, platform::kRegWriteFault);
  EXPECT_GE(waited, platform::kRegLockWait);
  EXPECT_TRUE(log.Has(" Registry lock " + lock_ +
                      " still held by another process after waiting 2000 ms, the registry "
                      "access fails"))
      << testing::PrintToString(log.lines());
  EXPECT_EQ(readStatus, platform::kRegOk) << "reads take no lock";
  EXPECT_EQ(value, L"old");
  EXPECT_EQ(ModeOf(lock_), 0600u) << "tightened even while it was held";
  ASSERT_EQ(store_.WriteString(kHklm, L"A", L"v", L"new"), platform::kRegOk);
  EXPECT_EQ(store_.ReadString(kHklm, L"A", L"v", &value), platform::kRegOk);
  EXPECT_EQ(value, L"new");
}

INSTANTIATE_TEST_SUITE_P(Holders, RegistryLockHolderTest,
                         testing::Values(HolderCase{"ThisUsersProcess", false},
                                         HolderCase{"AnotherUsersOldDescriptor", true}),
                         [](const testing::TestParamInfo<HolderCase>& info) {
                           return info.param.name;
                         });

}  // namespace
