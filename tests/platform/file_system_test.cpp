#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/paths.h"
#include "platform/private_folder.h"
#include "scoped_env.h"
#include "support/log_capture.h"
#include "support/other_user.h"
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

// A name at the longest the file system takes still gets its temp file beside it.
TEST_F(FileSystemTest, AtomicWriteOfTheLongestNameWorks) {
  std::string name(251, 'n');
  name += ".xml";
  EXPECT_TRUE(files_->WriteFileAtomic(Path(name), "plan"));
  std::string content;
  ASSERT_TRUE(files_->ReadFile(Path(name), &content));
  EXPECT_EQ(content, "plan");
  EXPECT_EQ(SortedListing(""), std::vector<std::wstring>{platform::FromNativePath(name)});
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

// The download target may become a program we run: no umask leaves it writable by
// others, and one an earlier run left open to them is closed.
TEST_F(FileSystemTest, FilesOpenedForUpdateAreWritableByUsAlone) {
  mode_t old = umask(002);
  bool created = false;
  int error = 0;
  EXPECT_NE(files_->OpenForUpdate(Path("fresh"), &created, &error), nullptr);
  MakeFile("earlier", "abc");
  chmod((dir_.path() + "/earlier").c_str(), 0666);
  EXPECT_NE(files_->OpenForUpdate(Path("earlier"), &created, &error), nullptr);
  umask(old);
  for (const char* name : {"fresh", "earlier"}) {
    struct stat info;
    ASSERT_EQ(stat((dir_.path() + "/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << name;
  }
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

// Each way a temp folder can be open to someone else; the refused folder gives way to
// root's private folder when we are root, else to a fresh one of the user's own.
struct RefusedTemp {
  const char* name;
  std::function<void(const std::string& temp)> spoil;  // REQUIRES: `temp` made 0700 by us
  bool needsRoot;
};

void GiveAway(const std::string& path) {
  ASSERT_EQ(lchown(path.c_str(), testing_support::kOtherUid, testing_support::kOtherUid), 0);
}

const RefusedTemp kRefusedTemps[] = {
    {"GroupMayEnter", [](const std::string& t) { chmod(t.c_str(), 0770); }, false},
    {"OthersMayEnter", [](const std::string& t) { chmod(t.c_str(), 0701); }, false},
    {"SharedLikeTmp", [](const std::string& t) { chmod(t.c_str(), 01777); }, false},
    {"LinkToAPrivateFolder",
     [](const std::string& t) {
       std::filesystem::remove(t);
       std::filesystem::create_directory(t + "-real");
       chmod((t + "-real").c_str(), 0700);
       std::filesystem::create_directory_symlink(t + "-real", t);
     },
     false},
    {"OwnedBySomeoneElse", [](const std::string& t) { GiveAway(t); }, true},
    // Ours and 0700, but the folder above it is another user's: they can rename it away.
    {"InsideSomeoneElsesFolder",
     [](const std::string& t) { GiveAway(std::filesystem::path(t).parent_path().string()); }, true},
};

class RefusedTempTest : public ::testing::TestWithParam<RefusedTemp> {
 protected:
  void SetUp() override {
    if (GetParam().needsRoot && !testing_support::CanSwitchUser()) {
      GTEST_SKIP() << "needs root to hand a folder to another uid";
    }
    folders_.userTemp = Path("users/temp/private");
    std::string temp = platform::ToNativePath(folders_.userTemp);
    ASSERT_FALSE(FileSystem(folders_).UserTempDir().empty());
    GetParam().spoil(temp);
  }
  std::wstring Path(const std::string& relative) const {
    return platform::FromNativePath(dir_.path() + "/" + relative);
  }
  static bool IsOursAndClosed(const std::wstring& folder) {
    struct stat info;
    return lstat(platform::ToNativePath(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 0777) == 0700;
  }

  testing_support::TempDir dir_;
  KnownFolders folders_;
};

TEST_P(RefusedTempTest, RootFallsBackToItsPrivateFolder) {
  folders_.rootPrivate = Path("var/cache/program");
  testing_support::LogCapture log;
  FileSystem files(folders_);
  std::wstring temp = files.UserTempDir();
  EXPECT_EQ(temp, folders_.rootPrivate);
  EXPECT_TRUE(IsOursAndClosed(temp));
  EXPECT_EQ(files.UserTempDir(), temp);
  EXPECT_EQ(log.Starting(" Temp folder is not private to this user, not used: " +
                         platform::ToNativePath(folders_.userTemp) + " (")
                .size(),
            1u);
}

TEST_P(RefusedTempTest, AUserFallsBackToAFreshFolderOfItsOwn) {
  folders_.sharedTemp = Path("shared");
  std::filesystem::create_directories(platform::ToNativePath(folders_.sharedTemp));
  chmod(platform::ToNativePath(folders_.sharedTemp).c_str(), 01777);
  FileSystem files(folders_);
  std::wstring temp = files.UserTempDir();
  std::wstring prefix = platform::JoinPath(
      folders_.sharedTemp, platform::FromNativePath(std::string(platform::kProgramFolderName) +
                                                    "-" + std::to_string(geteuid()) + "-"));
  EXPECT_TRUE(temp.starts_with(prefix)) << platform::ToNativePath(temp);
  EXPECT_TRUE(IsOursAndClosed(temp));
  EXPECT_EQ(files.UserTempDir(), temp) << "made once";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedTempTest, ::testing::ValuesIn(kRefusedTemps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSystemTest, ARefusedTempFolderWithNowhereToFallBackIsNoFolder) {
  ASSERT_FALSE(files_->UserTempDir().empty());
  chmod((dir_.path() + "/temp/private").c_str(), 0755);
  EXPECT_EQ(files_->UserTempDir(), L"");
}

// A RAM-backed temp folder sends the installer to the cache, unless someone else can
// change the cache's folders: then root's private folder takes it.
class DownloadFolderTest : public FileSystemTest {
 protected:
  struct RamTemp : FileSystem {
    using FileSystem::FileSystem;
    bool IsRamBacked(const std::wstring&) const override { return true; }
  };
  std::wstring DownloadBase(bool root) {
    KnownFolders folders;
    folders.userTemp = Path("temp/private");
    folders.userCache = Path("home/user/.cache");
    if (root) folders.rootPrivate = Path("var/cache/program");
    return RamTemp(folders).DownloadBaseDir(1);
  }
};

TEST_F(DownloadFolderTest, ACacheOnlyWeCanChangeIsUsed) {
  std::filesystem::create_directories(dir_.path() + "/home/user");
  EXPECT_EQ(DownloadBase(true), Path("home/user/.cache"));
  EXPECT_EQ(DownloadBase(false), Path("home/user/.cache"));
}

TEST_F(DownloadFolderTest, ACacheAnotherUserCanChangeIsNotUsed) {
  if (!testing_support::CanSwitchUser()) GTEST_SKIP() << "needs root to hand a folder away";
  std::filesystem::create_directories(dir_.path() + "/home/user/.cache");
  GiveAway(dir_.path() + "/home/user");
  testing_support::LogCapture log;
  EXPECT_EQ(DownloadBase(true), Path("var/cache/program"));
  EXPECT_TRUE(log.Has(" Cache folder can be changed by another user, not used: " + dir_.path() +
                      "/home/user/.cache (" + dir_.path() + "/home/user: owned by uid " +
                      std::to_string(testing_support::kOtherUid) + ")"));
  EXPECT_EQ(DownloadBase(false), Path("temp/private"))
      << "another user has no private folder of root's";
}

// A download folder that failed gives way to the next one: temp, cache, root's own.
TEST_F(DownloadFolderTest, FailedFoldersGiveWayInTheirOrder) {
  std::filesystem::create_directories(dir_.path() + "/home/user");
  for (bool root : {false, true}) {
    SCOPED_TRACE(root ? "root" : "a user");
    KnownFolders folders;
    folders.userTemp = Path("temp/private");
    folders.userCache = Path("home/user/.cache");
    if (root) folders.rootPrivate = Path("var/cache/program");
    FileSystem files(folders);
    const std::wstring temp = Path("temp/private");
    const std::wstring cache = Path("home/user/.cache");
    EXPECT_EQ(files.DownloadBaseDirBesides({}), temp);
    EXPECT_EQ(files.DownloadBaseDirBesides({temp}), cache);
    EXPECT_EQ(files.DownloadBaseDirBesides({cache}), temp);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/var/cache/program"))
        << "root's folder is made only when it is reached";
    EXPECT_EQ(files.DownloadBaseDirBesides({temp, cache}), root ? Path("var/cache/program") : L"");
  }
}

TEST_F(FileSystemTest, ExecutableDirIsTheFolderOfTheExecutable) {
  EXPECT_EQ(files_->ExecutableDir(), Path("bin"));
}

// Two products' downloaders keep their temp and cache folders apart; the state folder (and the
// registry store in it) stays the one of every downloader.
TEST_F(FileSystemTest, AProductNamesItsOwnTempAndCacheFolders) {
  testing_support::ScopedEnv env;
  env.Set("TMPDIR", "/tmp");  // shared, so passed over for our own folder
  env.Set("XDG_RUNTIME_DIR", std::nullopt);
  env.Set("XDG_CACHE_HOME", dir_.path() + "/cache");
  KnownFolders folders = FileSystem::SystemKnownFolders("other-downloader");
  EXPECT_EQ(folders.userTemp,
            platform::FromNativePath("/tmp/other-downloader-" + std::to_string(geteuid())));
  if (geteuid() == 0) {
    EXPECT_EQ(folders.rootPrivate, L"/var/cache/other-downloader");
  }
  EXPECT_TRUE(platform::ProgramStateFolder().ends_with(
      platform::FromNativePath(std::string("/") + platform::kProgramFolderName)));

  // A user whose temp folder is refused and who has no shared temp falls back to the
  // product's folder under the cache.
  folders.userTemp = Path("refused");
  std::filesystem::create_directories(platform::ToNativePath(folders.userTemp));
  chmod(platform::ToNativePath(folders.userTemp).c_str(), 0777);
  folders.sharedTemp.clear();
  folders.rootPrivate.clear();
  FileSystem files(folders);
  EXPECT_EQ(files.UserTempDir(),
            platform::FromNativePath(dir_.path() + "/cache/other-downloader"));
}

TEST_F(FileSystemTest, SystemKnownFoldersComeFromTheEnvironment) {
  testing_support::ScopedEnv env;
  std::string home = dir_.path() + "/home";
  std::filesystem::create_directories(home + "/config");
  std::ofstream(home + "/config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  std::string privateTemp = dir_.path() + "/mytmp";
  std::filesystem::create_directory(privateTemp);
  chmod(privateTemp.c_str(), 0700);
  env.Set("HOME", home);
  env.Set("XDG_CONFIG_HOME", home + "/config");
  env.Set("TMPDIR", privateTemp);

  KnownFolders folders = FileSystem::SystemKnownFolders();
  EXPECT_EQ(folders.desktop, platform::FromNativePath(home + "/Schreibtisch"));
  EXPECT_EQ(folders.userTemp, platform::FromNativePath(privateTemp));
  EXPECT_EQ(folders.programFiles,
            geteuid() == 0 ? L"/opt" : platform::FromNativePath(home + "/.local/opt"));
  EXPECT_TRUE(folders.executablePath.ends_with(L"/platform_tests")) << folders.executablePath;

  // A shared TMPDIR is passed over; without a desktop entry the desktop is ~/Desktop.
  env.Set("TMPDIR", "/tmp");
  env.Set("XDG_RUNTIME_DIR", std::nullopt);
  env.Set("XDG_CONFIG_HOME", dir_.path() + "/nowhere");
  folders = FileSystem::SystemKnownFolders();
  EXPECT_EQ(folders.userTemp,
            platform::FromNativePath("/tmp/" + std::string(platform::kProgramFolderName) + "-" +
                                     std::to_string(geteuid())));
  EXPECT_EQ(folders.rootPrivate.empty(), geteuid() != 0);
  EXPECT_EQ(folders.desktop, platform::FromNativePath(home + "/Desktop"));
}

}  // namespace
