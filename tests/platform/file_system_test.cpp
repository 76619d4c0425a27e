/*
 * Runs the file system wrapper against real files below a fresh temporary folder for each test.
 * The fixture hands it made-up known folders inside that folder, so tests of the private temp
 * folder and the executable's folder do not depend on the machine. Paths go in as wide text, while
 * the tests prepare and inspect the disk through native paths. The last test instead sets
 * environment variables and checks the known folders derived from them.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "scoped_env.h"
#include "support/test_env.h"

namespace {

using platform::FileSystem;
using platform::KnownFolders;

class FileSystemTest : public ::testing::Test {
 protected:
  // Neither temp/private nor bin is created here: the temp folder is left for UserTempDir to make,
  // and ExecutableDir is derived from the path alone.
  FileSystemTest() {
    KnownFolders folders;
    folders.userTemp = Path("temp/private");
    folders.executablePath = Path("bin/velmora-downloader");
    files_ = std::make_unique<FileSystem>(folders);
  }

  std::wstring Path(const std::string& relative) const {
    return platform::FromNativePath(dir_.path() + "/" + relative);
  }
  // Parent folders must already exist. The stream is a temporary, so the file is closed and its
  // bytes written before this returns.
  void MakeFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(dir_.path() + "/" + relative, std::ios::binary) << bytes;
  }
  // Sorting keeps the comparisons independent of the order in which the folder is read.
  std::vector<std::wstring> SortedListing(const std::string& relative) const {
    std::vector<std::wstring> names = files_->ListFolder(Path(relative));
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before files_ because the constructor builds its paths from it, and so destroyed
  // after files_.
  testing_support::TempDir dir_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(FileSystemTest, CreatesFoldersWithTheirParents) {
  EXPECT_TRUE(files_->CreateDirectories(Path("a/b/Ünïcode 下载")));
  EXPECT_TRUE(files_->IsDirectory(Path("a/b/Ünïcode 下载")));
  EXPECT_TRUE(files_->CreateDirectories(Path("a/b")));  // already there
  MakeFile("plain", "x");
  // A plain file in the way counts as failure, both as the target itself and as a parent.
  EXPECT_FALSE(files_->CreateDirectories(Path("plain")));
  EXPECT_FALSE(files_->CreateDirectories(Path("plain/sub")));
  EXPECT_FALSE(files_->CreateDirectories(L""));
}

TEST_F(FileSystemTest, ExistenceAndSize) {
  MakeFile("five", "12345");
  files_->CreateDirectories(Path("folder"));
  EXPECT_TRUE(files_->Exists(Path("five")));
  EXPECT_FALSE(files_->IsDirectory(Path("five")));
  EXPECT_EQ(files_->FileSize(Path("five")), 5);
  EXPECT_TRUE(files_->Exists(Path("folder")));
  // Folders and missing paths both give -1, so the size alone does not tell them apart.
  EXPECT_EQ(files_->FileSize(Path("folder")), -1);
  EXPECT_FALSE(files_->Exists(Path("missing")));
  EXPECT_EQ(files_->FileSize(Path("missing")), -1);
}

TEST_F(FileSystemTest, RemovesFilesAndEmptyFoldersOnly) {
  MakeFile("file", "x");
  files_->CreateDirectories(Path("empty"));
  files_->CreateDirectories(Path("full"));
  MakeFile("full/inner", "x");

  EXPECT_TRUE(files_->Remove(Path("file")));
  EXPECT_FALSE(files_->Exists(Path("file")));
  EXPECT_TRUE(files_->Remove(Path("empty")));
  EXPECT_FALSE(files_->Exists(Path("empty")));
  // Removing something that is not there counts as success, since the path is gone either way.
  EXPECT_TRUE(files_->Remove(Path("never-there")));
  EXPECT_FALSE(files_->Remove(Path("full")));
  EXPECT_TRUE(files_->Exists(Path("full/inner")));
}

TEST_F(FileSystemTest, LongPathFoldsDotsAndResolvesLinks) {
  // The temporary folder may itself lie behind a link, so its resolved form is the base for the
  // expected paths.
  std::wstring root = files_->LongPath(dir_.wpath());
  files_->CreateDirectories(Path("real/sub"));
  std::filesystem::create_directory_symlink(dir_.path() + "/real", dir_.path() + "/link");

  // Nothing named x exists, so dots are folded and the trailing slash is dropped for missing paths
  // too.
  EXPECT_EQ(files_->LongPath(Path("x/./y/../z/")), root + L"/x/z");
  EXPECT_EQ(files_->LongPath(Path("link/sub/../new")), root + L"/real/new");
  EXPECT_EQ(files_->LongPath(L""), L"");

  // The working directory is shared by the whole process, so it is put back after the relative
  // path is checked.
  std::string saved = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.path());
  EXPECT_EQ(files_->LongPath(L"real/./sub"), root + L"/real/sub");
  std::filesystem::current_path(saved);
}

TEST_F(FileSystemTest, FreeBytesLooksAtTheNearestExistingFolder) {
  EXPECT_GT(files_->FreeBytes(dir_.wpath()), 0);
  // None of these folders exist, so the answer comes from the test's temporary folder above them.
  EXPECT_GT(files_->FreeBytes(Path("not/yet/made/setup.exe")), 0);
  MakeFile("file", "x");
  EXPECT_GT(files_->FreeBytes(Path("file/below-a-file")), 0);
  EXPECT_EQ(files_->FreeBytes(L""), -1);
}

TEST_F(FileSystemTest, ListsEntriesOfAFolder) {
  MakeFile("a.txt", "x");
  MakeFile("b.bin", "x");
  files_->CreateDirectories(Path("c"));
  EXPECT_EQ(SortedListing(""), (std::vector<std::wstring>{L"a.txt", L"b.bin", L"c"}));
  EXPECT_TRUE(files_->ListFolder(Path("missing")).empty());
}

TEST_F(FileSystemTest, AtomicWriteReplacesTheWholeFileAndLeavesNothingBehind) {
  // The length 8 keeps the NUL in the middle and counts the final FF byte.
  const std::string binary("bin\0ary\xff", 8);
  // The long text is written first so that any remainder of it would show after the 8-byte one
  // replaces it.
  ASSERT_TRUE(files_->WriteFileAtomic(Path("data"), std::string(100000, 'a')));
  ASSERT_TRUE(files_->WriteFileAtomic(Path("data"), binary));
  std::string read;
  ASSERT_TRUE(files_->ReadFile(Path("data"), &read));
  EXPECT_EQ(read, binary);
  // The listing would also show a helper file left over from the write.
  EXPECT_EQ(SortedListing(""), std::vector<std::wstring>{L"data"});

  ASSERT_TRUE(files_->WriteFileAtomic(Path("empty"), ""));
  ASSERT_TRUE(files_->ReadFile(Path("empty"), &read));
  EXPECT_EQ(read, "");
}

TEST_F(FileSystemTest, FailedWritesAndReadsKeepWhatWasThere) {
  files_->CreateDirectories(Path("busy"));
  MakeFile("busy/inner", "keep");
  // A folder cannot be replaced by a file, so the write fails late; its contents stay and no
  // helper file remains.
  EXPECT_FALSE(files_->WriteFileAtomic(Path("busy"), "new"));
  EXPECT_TRUE(files_->Exists(Path("busy/inner")));
  EXPECT_EQ(SortedListing(""), std::vector<std::wstring>{L"busy"});
  EXPECT_FALSE(files_->WriteFileAtomic(Path("no/such/folder/file"), "x"));

  std::string read = "unchanged";
  EXPECT_FALSE(files_->ReadFile(Path("missing"), &read));
  EXPECT_FALSE(files_->ReadFile(Path("busy"), &read));
  // A failed read leaves the caller's string untouched, for a missing file and for a folder alike.
  EXPECT_EQ(read, "unchanged");
}

TEST_F(FileSystemTest, AppendsCreateTheFileAndKeepEarlierLines) {
  EXPECT_TRUE(files_->AppendFile(Path("log.txt"), "one\n"));
  EXPECT_TRUE(files_->AppendFile(Path("log.txt"), "two\n"));
  std::string content;
  ASSERT_TRUE(files_->ReadFile(Path("log.txt"), &content));
  EXPECT_EQ(content, "one\ntwo\n");
  // Appending creates the file but not its parent folder.
  EXPECT_FALSE(files_->AppendFile(Path("no/such/folder/log.txt"), "x"));
  files_->CreateDirectories(Path("folder"));
  EXPECT_FALSE(files_->AppendFile(Path("folder"), "x"));
}

TEST_F(FileSystemTest, PrivateTempFolderIsCreatedOwnerOnly) {
  std::wstring temp = files_->UserTempDir();
  ASSERT_EQ(temp, Path("temp/private"));
  struct stat info;
  ASSERT_EQ(stat(platform::ToNativePath(temp).c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, geteuid());
  // A second call must accept the folder that the first one made.
  EXPECT_EQ(files_->UserTempDir(), temp);
}

TEST_F(FileSystemTest, TempFolderOthersCanReachIsRefused) {
  std::string native = dir_.path() + "/temp/private";
  ASSERT_FALSE(files_->UserTempDir().empty());
  // One bit for group or others is enough for a refusal: 0701 grants others only the search bit.
  for (mode_t mode : {0770, 0701, 0755, 01777}) {
    ASSERT_EQ(chmod(native.c_str(), mode), 0);
    EXPECT_EQ(files_->UserTempDir(), L"") << std::oct << mode;
  }
  // A refusal is not remembered; the folder is accepted again once its mode is back to 0700.
  ASSERT_EQ(chmod(native.c_str(), 0700), 0);
  EXPECT_FALSE(files_->UserTempDir().empty());

  std::filesystem::remove(native);
  files_->CreateDirectories(Path("elsewhere"));
  chmod((dir_.path() + "/elsewhere").c_str(), 0700);
  // The link's target has the right owner and mode, so it is the link itself that is refused.
  std::filesystem::create_directory_symlink(dir_.path() + "/elsewhere", native);
  EXPECT_EQ(files_->UserTempDir(), L"");
}

TEST_F(FileSystemTest, TempFolderOwnedBySomeoneElseIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  std::string native = dir_.path() + "/temp/private";
  ASSERT_FALSE(files_->UserTempDir().empty());
  // The mode stays 0700, so the owner is the only reason for the refusal.
  ASSERT_EQ(chown(native.c_str(), 65534, 65534), 0);
  EXPECT_EQ(files_->UserTempDir(), L"");
}

TEST_F(FileSystemTest, ExecutableDirIsTheFolderOfTheExecutable) {
  EXPECT_EQ(files_->ExecutableDir(), Path("bin"));
}

TEST_F(FileSystemTest, SystemKnownFoldersComeFromTheEnvironment) {
  testing_support::ScopedEnv env;
  std::string home = dir_.path() + "/home";
  std::filesystem::create_directories(home + "/config");
  std::ofstream(home + "/config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  std::string privateTemp = dir_.path() + "/mytmp";
  std::filesystem::create_directory(privateTemp);
  // The mode is set explicitly because create_directory follows the umask, and a wider folder
  // would be passed over as TMPDIR.
  chmod(privateTemp.c_str(), 0700);
  env.Set("HOME", home);
  env.Set("XDG_CONFIG_HOME", home + "/config");
  env.Set("TMPDIR", privateTemp);

  KnownFolders folders = FileSystem::SystemKnownFolders();
  EXPECT_EQ(folders.desktop, platform::FromNativePath(home + "/Schreibtisch"));
  EXPECT_EQ(folders.userTemp, platform::FromNativePath(privateTemp));
  // Root installs below /opt, other users below their own home.
  EXPECT_EQ(folders.programFiles,
            geteuid() == 0 ? L"/opt" : platform::FromNativePath(home + "/.local/opt"));
  EXPECT_TRUE(folders.executablePath.ends_with(L"/platform_tests")) << folders.executablePath;

  // A shared TMPDIR is passed over; without a desktop entry the desktop is ~/Desktop.
  env.Set("TMPDIR", "/tmp");
  // Unset so that a runtime folder of the session running the tests cannot affect the result.
  env.Set("XDG_RUNTIME_DIR", std::nullopt);
  env.Set("XDG_CONFIG_HOME", dir_.path() + "/nowhere");
  folders = FileSystem::SystemKnownFolders();
  EXPECT_EQ(folders.userTemp, L"/tmp/velmora-" + std::to_wstring(geteuid()));
  EXPECT_EQ(folders.desktop, platform::FromNativePath(home + "/Desktop"));
}

}  // namespace
