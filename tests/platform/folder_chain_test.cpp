#include "platform/folder_chain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/other_user.h"
#include "support/test_env.h"

namespace {

using testing_support::kOtherUid;

// Each case builds a small tree under a private root, then checks one path of it.
struct ChainCase {
  const char* name;
  std::function<void(const std::string& root)> build;
  const char* checked;  // below the root
  bool isPrivate;
  const char* culprit;  // below the root: the part the refusal names
  bool needsRoot;       // hands something to another uid
};

void Folder(const std::string& path, mode_t mode) {
  std::filesystem::create_directories(path);
  chmod(path.c_str(), mode);
}

void GiveAway(const std::string& path) { ASSERT_EQ(lchown(path.c_str(), kOtherUid, kOtherUid), 0); }

const ChainCase kCases[] = {
    {"OwnFolders", [](const std::string& r) { Folder(r + "/a/b", 0700); }, "a/b", true, "", false},
    {"OwnFile",
     [](const std::string& r) {
       Folder(r + "/a", 0755);
       std::ofstream(r + "/a/f") << "x";
       chmod((r + "/a/f").c_str(), 0644);
     },
     "a/f", true, "", false},
    {"GroupWritableFolderAbove",
     [](const std::string& r) {
       Folder(r + "/a/b", 0700);
       chmod((r + "/a").c_str(), 0770);
     },
     "a/b", false, "a", false},
    {"WorldWritableLastFolder", [](const std::string& r) { Folder(r + "/a", 0777); }, "a", false,
     "a", false},
    {"StickyFolderAboveOurEntry",
     [](const std::string& r) {
       Folder(r + "/shared", 01777);
       Folder(r + "/shared/ours", 0700);
     },
     "shared/ours", true, "", false},
    {"StickyLastFolder", [](const std::string& r) { Folder(r + "/shared", 01777); }, "shared",
     false, "shared", false},
    {"OtherUsersFolderAbove",
     [](const std::string& r) {
       Folder(r + "/home/user/cache", 0700);
       GiveAway(r + "/home/user");
     },
     "home/user/cache", false, "home/user", true},
    {"OtherUsersEntryInStickyFolder",
     [](const std::string& r) {
       Folder(r + "/shared", 01777);
       Folder(r + "/shared/theirs/ours", 0700);
       GiveAway(r + "/shared/theirs");
     },
     "shared/theirs/ours", false, "shared/theirs", true},
    {"OtherUsersFile",
     [](const std::string& r) {
       std::ofstream(r + "/f") << "x";
       GiveAway(r + "/f");
     },
     "f", false, "f", true},
    {"OurLinkToOurFolder",
     [](const std::string& r) {
       Folder(r + "/real", 0700);
       std::filesystem::create_directory_symlink(r + "/real", r + "/link");
     },
     "link", true, "", false},
    {"OurLinkIntoAnOpenFolder",
     [](const std::string& r) {
       Folder(r + "/open/inner", 0700);
       chmod((r + "/open").c_str(), 0777);
       std::filesystem::create_directory_symlink("open/inner", r + "/link");
     },
     "link", false, "open", false},
    {"OtherUsersLink",
     [](const std::string& r) {
       Folder(r + "/real", 0700);
       std::filesystem::create_directory_symlink(r + "/real", r + "/link");
       GiveAway(r + "/link");
     },
     "link", false, "link", true},
    {"DotDotLeavesThroughTheRealParent",
     [](const std::string& r) {
       Folder(r + "/open/inner", 0700);
       chmod((r + "/open").c_str(), 0777);
       Folder(r + "/safe", 0700);
       std::filesystem::create_directory_symlink(r + "/open/inner", r + "/safe/link");
     },
     "safe/link/../inner", false, "open", false},
    {"Missing", [](const std::string&) {}, "missing", false, "missing", false},
};

class FolderChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(FolderChainTest, OnlyRootAndUsMayChangeThePath) {
  const ChainCase& c = GetParam();
  if (c.needsRoot && !testing_support::CanSwitchUser()) {
    GTEST_SKIP() << "needs root to hand a file to another uid";
  }
  testing_support::TempDir dir;
  std::string root = dir.path();
  c.build(root);
  std::string problem;
  EXPECT_EQ(platform::IsPrivateChain(root + "/" + c.checked, &problem), c.isPrivate) << problem;
  if (!c.isPrivate) {
    EXPECT_EQ(problem.rfind(root + "/" + c.culprit + ": ", 0), 0u) << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderChainTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FolderChain, ARelativePathIsRefused) {
  std::string problem;
  EXPECT_FALSE(platform::IsPrivateChain("tmp/x", &problem));
  EXPECT_NE(problem.find("not an absolute path"), std::string::npos);
}

// Each user trusts root and itself: another user's folder is private to that user,
// not to root.
TEST(FolderChain, EachUserTrustsRootAndItselfOnly) {
  if (!testing_support::CanSwitchUser()) GTEST_SKIP() << "needs root to become another uid";
  testing_support::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::string theirs = dir.path() + "/theirs";
  Folder(theirs, 0700);
  GiveAway(theirs);
  EXPECT_FALSE(platform::IsPrivateChain(theirs));
  EXPECT_EQ(
      testing_support::RunAsOtherUser([&] { return platform::IsPrivateChain(theirs) ? 1 : 0; }), 1);
}

}  // namespace
