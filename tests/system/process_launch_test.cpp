#include "system/process_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "platform/paths.h"
#include "support/other_user.h"
#include "system_test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::FromNativePath;

// Keeps events in memory in the order they arrive, so a test can compare the whole list or clear
// it between cases.
class RecordingTracker : public EventTracker {
 public:
  using Event = std::tuple<std::string, std::string, std::string, bool>;
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool sendNow) override {
    events.emplace_back(category, action, label, sendNow);
  }
  std::vector<Event> events;
};

class StartTargetMainExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = env_.root().path() + "/report";
    setenv("DL_ARGV_DUMP", report_.c_str(), 1);
    unsetenv("SUDO_UID");
    unsetenv("PKEXEC_UID");
    unsetenv("SUDO_GID");
  }
  void TearDown() override { unsetenv("DL_ARGV_DUMP"); }

  // The mode is set after the copy, since copy_file carries over the source's permissions; 0644
  // makes a file that exists but cannot be executed.
  std::string InstallProduct(const std::string& relative, mode_t mode = 0755) {
    std::string path = env_.root().path() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(system_tests::ArgvDumpProgram(), path);
    chmod(path.c_str(), mode);
    return path;
  }
  static std::wstring Quoted(const std::string& path) {
    return L"\"" + FromNativePath(path) + L"\"";
  }

  testing_support::TestEnv env_;
  // Needs env_ built first, so the declaration order matters.
  system_tests::LogCapture log_{env_.root()};
  RecordingTracker events_;
  std::string report_;
};

TEST_F(StartTargetMainExeTest, DirectStartRunsInTheProductFolder) {
  std::string product = InstallProduct("Program Files/Velmöra Studio/velmora");
  EXPECT_EQ(FuntionImpl::StartTargetMainExe(env_.env(), events_, Quoted(product), 1), 0);
  system_tests::ChildReport report;
  ASSERT_TRUE(system_tests::ReadChildReport(report_, &report));
  // Flag 1 makes the product's folder the working folder; flag 0, in the next test, keeps that of
  // the test process.
  EXPECT_EQ(report.cwd, env_.root().path() + "/Program Files/Velmöra Studio");
  EXPECT_EQ(report.argv, std::vector<std::string>{product});
  EXPECT_TRUE(events_.events.empty());
}

TEST_F(StartTargetMainExeTest, ShellStartRunsTheProductAsTheUser) {
  std::string product = InstallProduct("Program Files/Velmora/velmora");
  EXPECT_EQ(FuntionImpl::StartTargetMainExe(env_.env(), events_, Quoted(product), 0), 0);
  system_tests::ChildReport report;
  ASSERT_TRUE(system_tests::ReadChildReport(report_, &report));
  EXPECT_EQ(report.argv, std::vector<std::string>{product});
  EXPECT_EQ(report.cwd, fs::current_path().string());
  EXPECT_TRUE(events_.events.empty());
}

TEST_F(StartTargetMainExeTest, FailuresAreLoggedAndReported) {
  std::string missing = env_.root().path() + "/Program Files/Velmora/velmora";
  std::string notExecutable = InstallProduct("opt/Velmora/velmora", 0644);
  // With flag 0 the log tells a missing file (failed1) from one that cannot be executed (failed2);
  // flag 1 logs failed3 for both. The number is the errno value, 2 for ENOENT or 13 for EACCES,
  // and doubles as the event label.
  struct Case {
    std::string path;
    int adminFlag;
    std::string logLine, label;
  } cases[] = {
      {missing, 0, " CreateProcess failed1 (2)", "2"},
      {missing, 1, "CreateProcess failed3 (2)", "2"},
      {notExecutable, 0, " CreateProcess failed2 (13)", "13"},
      {notExecutable, 1, "CreateProcess failed3 (13)", "13"},
  };
  for (const Case& c : cases) {
    events_.events.clear();
    EXPECT_EQ(FuntionImpl::StartTargetMainExe(env_.env(), events_, Quoted(c.path), c.adminFlag),
              -1);
    std::vector<RecordingTracker::Event> expected = {{"Other", "StartWindowError", c.label, false}};
    EXPECT_EQ(events_.events, expected);
    // The log is not cleared between cases; the search still proves something because each case
    // expects a different line.
    EXPECT_NE(log_.Text().find(") " + c.logLine + "\n"), std::string::npos) << c.logLine;
  }
  EXPECT_FALSE(fs::exists(report_));
}

// Root started for a user starts the product as that user whatever the admin flag says,
// including a uid the password database does not know.
TEST_F(StartTargetMainExeTest, RootStartsTheProductAsTheUserItRunsFor) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  chmod(env_.root().path().c_str(), 0777);
  std::string product = InstallProduct("opt/Velmora/velmora");
  struct Case {
    const char* variable;
    uid_t uid;
    int adminFlag;
  } cases[] = {{"SUDO_UID", 65534, 1},
               {"SUDO_UID", 65534, 0},
               {"PKEXEC_UID", testing_support::kOtherUid, 1}};
  for (const Case& c : cases) {
    unlink(report_.c_str());
    setenv(c.variable, std::to_string(c.uid).c_str(), 1);
    EXPECT_EQ(FuntionImpl::StartTargetMainExe(env_.env(), events_, Quoted(product), c.adminFlag),
              0);
    unsetenv(c.variable);
    system_tests::ChildReport report;
    ASSERT_TRUE(system_tests::ReadChildReport(report_, &report)) << c.variable;
    EXPECT_EQ(report.uid, std::to_string(c.uid)) << c.variable << " " << c.adminFlag;
  }
}

// Root on its own starts nothing another user could have swapped in, with either flag.
TEST_F(StartTargetMainExeTest, RootRefusesAProductAnotherUserCanChange) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another uid";
  std::string product = InstallProduct("home/user/Velmora/velmora");
  ASSERT_EQ(chown((env_.root().path() + "/home/user").c_str(), testing_support::kOtherUid,
                  testing_support::kOtherUid),
            0);
  for (auto [adminFlag, line] :
       {std::pair{1, "CreateProcess failed3 (13)"}, std::pair{0, " CreateProcess failed2 (13)"}}) {
    events_.events.clear();
    EXPECT_EQ(FuntionImpl::StartTargetMainExe(env_.env(), events_, Quoted(product), adminFlag), -1);
    std::vector<RecordingTracker::Event> expected = {{"Other", "StartWindowError", "13", false}};
    EXPECT_EQ(events_.events, expected);
    EXPECT_NE(log_.Text().find(") " + std::string(line) + "\n"), std::string::npos) << line;
  }
  EXPECT_NE(log_.Text().find(" Product not started with root's rights, another user can change "
                             "it: " +
                             env_.root().path() + "/home/user: owned by uid " +
                             std::to_string(testing_support::kOtherUid)),
            std::string::npos);
  EXPECT_FALSE(fs::exists(report_));
}

class FindFileInFolderTest : public ::testing::Test {
 protected:
  void Touch(const std::string& relative) {
    fs::path path = env_.root().path() + "/tree/" + relative;
    fs::create_directories(path.parent_path());
    system_tests::WriteFile(path.string(), "");
  }
  std::wstring Find(const std::wstring& name) {
    return FuntionImpl::findFileInFolder(env_.env(), env_.RootPath("tree/"), name);
  }
  testing_support::TestEnv env_;
};

TEST_F(FindFileInFolderTest, FindsTwoLevelsDownButNotInTheFolderItself) {
  Touch("velmora");
  Touch("a/b/velmora");
  Touch("c/readme");
  EXPECT_EQ(Find(L"velmora"), env_.RootPath("tree/a/b/velmora"));
  EXPECT_EQ(Find(L"other"), L"");
}

// A linked folder leads outside the tree, or into it for ever: neither is searched.
TEST_F(FindFileInFolderTest, LinkedFoldersAreNotFollowed) {
  Touch("a/readme");
  fs::create_directories(env_.root().path() + "/outside");
  system_tests::WriteFile(env_.root().path() + "/outside/velmora", "");
  fs::create_directory_symlink(env_.root().path() + "/outside", env_.root().path() + "/tree/a/out");
  fs::create_directory_symlink(env_.root().path() + "/tree", env_.root().path() + "/tree/a/loop");
  EXPECT_EQ(Find(L"velmora"), L"");
  Touch("a/b/velmora");
  EXPECT_EQ(Find(L"velmora"), env_.RootPath("tree/a/b/velmora"));
}

TEST_F(FindFileInFolderTest, FirstSubtreeInListingOrderWins) {
  // The subtree listed first holds a deep match, the later one a shallow match.
  fs::create_directories(env_.root().path() + "/tree/one");
  fs::create_directories(env_.root().path() + "/tree/two");
  // The listing order is not assumed: the test asks which folder comes first before it places the
  // matches.
  std::vector<std::wstring> listed = env_.env().files().ListFolder(env_.RootPath("tree/"));
  ASSERT_EQ(listed.size(), 2u);
  std::string first = platform::ToNativePath(listed[0]), second = platform::ToNativePath(listed[1]);
  Touch(first + "/x/y/velmora");
  Touch(second + "/velmora");
  EXPECT_EQ(Find(L"velmora"), env_.RootPath("tree/" + first + "/x/y/velmora"));
  // Folders match by name as well as files.
  EXPECT_EQ(Find(L"y"), env_.RootPath("tree/" + first + "/x/y"));
}

}  // namespace
