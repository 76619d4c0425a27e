/*
 * Exercises a registry-like store that keeps each hive as a JSON file in a root folder. The
 * fixture gives a test its own temporary folder and one store on it. Several tests then open more
 * stores on that folder, in the same thread, in other threads or in forked processes, and compare
 * what comes back. Those stores are given nothing in common but the folder path, so values written
 * by a child process can reach the parent only through the hive file. Failures are checked as
 * Windows-style codes, not exceptions.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "scoped_env.h"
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
bool WriteOwnValues(const std::wstring& root, int writer) {
  RegistryStore store(root);
  bool ok = true;
  for (int i = 0; i < kValuesEach; ++i) {
    std::wstring name = WriterValueName(writer, i);
    // The write stands left of && so that it still runs after an earlier one has failed.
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

}  // namespace
