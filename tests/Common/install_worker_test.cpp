// The install worker's download half end to end: the real window and worker
// against the vendor stand-in, its installer routes and their faults.
#include "Common/install_worker.h"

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
#include <future>
#include <map>
#include <span>

#include "flow/source_selection.h"
#include "installer_service.h"
#include "mute_host.h"
#include "platform/code_page.h"
#include "platform/resources.h"
#include "support/fixture_product.h"
#include "ui/progress.h"
#include "ui/skin_store.h"
#include "ui/tab_layout.h"
#include "worker_fixture.h"

namespace window_test {
namespace {

using Pair = std::pair<std::string, std::string>;

// The worker's own events (category, action), without the download facade's.
std::vector<Pair> WorkerActions(const std::vector<Event>& events) {
  std::vector<Pair> pairs;
  for (const Event& e : events) {
    // Two categories are dropped whole, the other four by action whatever their category is. What
    // remains can be compared as one exact list, free of the measured sizes and speeds.
    if (e.category == "DownloadSpeed" || e.category == "GetSize" ||
        e.action == "TotalRequestTimes" || e.action == "DownloadRateMin" ||
        e.action == "DownloadRateMax" || e.action == "NoDownloadSpeed") {
      continue;
    }
    // Action and label become one string, joined by a space only when there is a label:
    // "3.Downloading..." with "First" gives "3.Downloading... First", while "BeginDownload001"
    // stays as it is.
    pairs.emplace_back(e.category, e.action + (e.label.empty() ? "" : " " + e.label));
  }
  return pairs;
}

// Both texts must match exactly and the category is ignored. An expected count of 0 therefore says
// nothing about the same action under another label: "3.Downloading..." is counted apart for
// "First", "AutoRetry" and "Retry".
int Count(const std::vector<Event>& events, const std::string& action, const std::string& label) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
    return e.action == action && e.label == label;
  }));
}

std::string FileBytes(const std::wstring& path) {
  return testing_support::ReadFileBytes(platform::ToNativePath(path));
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
  // Missing parent folders are made first, and tests rely on this to block a name: writing
  // InstallerPath() + "/occupied" turns the installer's own file name into a folder. A file that
  // exists already is overwritten from its start.
  std::filesystem::create_directories(
      std::filesystem::path(platform::ToNativePath(path)).parent_path());
  std::ofstream(platform::ToNativePath(path), std::ios::binary) << bytes;
}

// The shipped skin with other texts for some labels of its configuration file.
class ConfigurationLabels : public ui::SkinStore {
 public:
  // The configuration file is read once and edited in a copy held in memory, so the archive behind
  // the wrapped store stays as it is. An unknown label fails the test, but the labels after it are
  // still replaced.
  ConfigurationLabels(std::unique_ptr<ui::SkinStore> skin,
                      const std::map<std::string, std::string>& texts)
      : skin_(std::move(skin)) {
    if (!skin_->Read(kConfigure, &configure_)) ADD_FAILURE() << "no " << kConfigure;
    for (const auto& [name, text] : texts) {
      // The search text needs the name and text attributes side by side, in this order and with
      // one space between them. The first match is the one that is edited.
      const std::string label = "name=\"" + name + "\" text=\"";
      size_t at = configure_.find(label);
      if (at == std::string::npos) {
        ADD_FAILURE() << "no label " << name;
        continue;
      }
      // The position moves past the opening quote to the first character of the old value; the
      // distance to the next quote is the length to replace. An empty new text leaves text="". The
      // new text goes in unescaped, so the caller must pass what the file format accepts.
      at += label.size();
      configure_.replace(at, configure_.find('"', at) - at, text);
    }
  }
  bool Read(const std::string& name, std::string* content) const override {
    if (name != kConfigure) return skin_->Read(name, content);
    *content = configure_;
    return true;
  }
  bool Has(const std::string& name) const override { return skin_->Has(name); }

 private:
  static constexpr const char kConfigure[] = "configure/configure.xml";
  std::unique_ptr<ui::SkinStore> skin_;
  std::string configure_;
};

const std::wstring kUninstallKey =
    L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora Screen Recorder";

// The result of the read is not looked at: the text starts empty, and the tests take an empty
// string to mean that no counter was written.
std::wstring RequestLimitCounter(platform::Env& env) {
  std::wstring text;
  env.registry().ReadString(platform::Hive::kLocalMachine, kUninstallKey,
                            SourceSelection::kRequestTooMuchTimes, &text);
  return text;
}

// The status helper is public because the lambdas in the FailingDownloads table call it from
// outside the class. The protected helpers are used from test bodies, which belong to derived
// classes.
class InstallWorkerTest : public WorkerFixture {
 public:
  // The installer's route answers `status`: to the size requests of `attempts` download
  // attempts (five each), or to every request when `attempts` is 0.
  void InstallerAnswers(int status, int attempts = 0) {
    vendor_sim::Fault fault;
    fault.kind = vendor_sim::FaultKind::kStatus;
    fault.status = status;
    // Each attempt sends five size requests, so attempts = 2 covers ten requests and the third
    // attempt gets a real answer. With attempts = 0 the field keeps its default.
    if (attempts > 0) fault.times = attempts * 5;
    // The status is bound to the fixture's own installer path. A test that points the product
    // record at another route does not meet it.
    recorder_.SetFault(testing_support::FixtureExtraPath(), fault);
  }

 protected:
  // HTTPS sources count as CDN sources that may make no request per task.
  void LimitRequestsOfHttpsSources() {
    // Searching backwards from position 0 makes this a plain prefix test. An address that begins
    // with "http:" does not match, which leaves a plain HTTP source outside the request limit.
    worker_->limits.isCdnSource = [](const std::wstring& url) {
      return url.rfind(L"https", 0) == 0;
    };
    worker_->limits.requestsPerTask = 0;
  }

  // Before Open(): the configuration file's labels `texts` (name to text) read so.
  void SetConfigurationLabels(const std::map<std::string, std::string>& texts) {
    // The replacement store is built over the same embedded archive as the shipped skin, then
    // wrapped; the toolkit takes ownership of the wrapper. Files other than the configuration file
    // are passed through.
    std::span<const unsigned char> archive =
        env().resources().Find(platform::kSkinResourceType, platform::kSkinResourceId);
    toolkit_->SetSkinStore(
        std::make_unique<ConfigurationLabels>(ui::SkinStore::FromArchive(archive), texts));
  }

  // The window is on the failure page the download failure ending leaves.
  void ExpectFailureEnding(OwnedMainWnd& window, int result) {
    // Call this once the attempt has ended. It fits a run that is the window's first, because the
    // failure event is expected with the label "First". A result of -1 is looked for as "error-1"
    // and as "-1". Each event must occur exactly once, although the run may have made four
    // attempts.
    std::vector<Event> events = WorkerEvents();
    std::string code = std::to_string(result);
    EXPECT_EQ(Count(events, "DownErrorCode", "error" + code), 1);
    EXPECT_EQ(Count(events, "DownloaderFailed", code), 1);
    EXPECT_EQ(Count(events, "8.DownFail", "First"), 1);
    EXPECT_EQ(TabPage(window, L"main_tablayout"), 0);
    EXPECT_TRUE(window.FindControl(L"text_fail_retry")->IsVisible());
    EXPECT_TRUE(window.FindControl(L"closebtn")->IsEnabled());
    EXPECT_EQ(window.closePromptKind(), MsgFinish);
    EXPECT_TRUE(handovers_.empty()) << "nothing is verified or run";
  }
};

// Milliseconds are cut to whole seconds before the bucket is chosen, so 10999 counts as 10 and
// stays in "[1~10s]", while 11000 is 11 and opens "[11~20s]". A full ten belongs to the lower
// bucket: 130000 gives "[121~130s]". Less than one second has its own text, without brackets.
TEST(DownloadTimeBucket, TenSecondBuckets) {
  const std::pair<uint32_t, const char*> cases[] = {{0, "0s"},
                                                    {999, "0s"},
                                                    {1000, "[1~10s]"},
                                                    {5000, "[1~10s]"},
                                                    {10000, "[1~10s]"},
                                                    {10999, "[1~10s]"},
                                                    {11000, "[11~20s]"},
                                                    {20000, "[11~20s]"},
                                                    {21000, "[21~30s]"},
                                                    {125000, "[121~130s]"},
                                                    {130000, "[121~130s]"}};
  for (const auto& [ms, bucket] : cases) EXPECT_EQ(DownloadTimeBucket(ms), bucket) << ms;
}

// The plain good case, and the reference for the other tests: one attempt, one handover, no box,
// and the worker's events in exactly this order.
TEST_F(InstallWorkerTest, FirstAttemptSuccessHandsTheInstallerOver) {
  auto window = Open();
  RunAttempt(*window);

  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_EQ(handovers_[0].installerPath, InstallerPath());
  EXPECT_EQ(handovers_[0].retryLabel, "First");
  EXPECT_TRUE(handovers_[0].bytes == installerBytes_) << "the installer arrived whole";
  EXPECT_EQ(handovers_[0].md5Check, 1);
  std::vector<Event> events = WorkerEvents();
  ASSERT_FALSE(events.empty());
  // The bucket depends on how fast the machine is, so it is taken from the last event and used in
  // the expected list. Its form is checked separately below, since the list comparison would
  // accept whatever text it held.
  const std::string bucket = events.back().label;
  std::vector<Pair> expected = {{"DownloaderInfo", "BeginDownload001"},
                                {"Other", "SyncGetCbsTime 0"},
                                {"Download", "3.Downloading... First"},
                                {"Download", "IsToolKit 2"},
                                {"DownloadTime", "Server " + bucket}};
  EXPECT_EQ(WorkerActions(events), expected);
  EXPECT_TRUE(bucket == "0s" || bucket.front() == '[') << bucket;
  // WorkerActions removes this category, so the comparison above would also pass if the facade
  // reported nothing. This count shows that its events do reach the same stream.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const Event& e) { return e.category == "GetSize"; }),
            1)
      << "the facade's own events come in between";
  EXPECT_TRUE(boxKinds_.empty());
  EXPECT_EQ(log_.Starting(" Speed-Test Totally Take ").size(), 1u);
  EXPECT_TRUE(log_.Has(" Download Totally Takes about " + bucket + " And Send To Server"));
  EXPECT_TRUE(log_.Has(" UrlUsed: " + Https() + testing_support::FixtureExtraPath()));
  // The frequency line belongs to failed attempts: a first attempt that succeeds must not write
  // one.
  EXPECT_TRUE(log_.Starting(" The Retry Frequency is: ").empty());
  EXPECT_EQ(window->windowState().installStarted, true);
  auto* bar = dynamic_cast<ui::Progress*>(window->FindControl(L"install_progress"));
  // The facade's last report may come just before the last bytes, so the bar ends
  // near, not always at, the end of the download's share.
  EXPECT_GT(bar->GetValue(), 0);
  // The download fills the bar to 80 at most; what follows the handover needs the rest. The
  // package-only run, which has no such steps, ends at 100.
  EXPECT_LE(bar->GetValue(), 80) << "the download's share of the bar";
}

TEST_F(InstallWorkerTest, SuccessAtTheThirdAttempt) {
  auto window = Open();
  // Ten size requests are answered with 500, which uses up two attempts of five requests each. The
  // third attempt finds the route working.
  InstallerAnswers(500, 2);
  RunAttempt(*window);

  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_TRUE(handovers_[0].bytes == installerBytes_);
  std::vector<Event> events = WorkerEvents();
  // The first attempt is reported as "First", so three attempts give two "AutoRetry" starts.
  // "IsToolKit" is sent for each attempt and comes to three.
  EXPECT_EQ(Count(events, "3.Downloading...", "AutoRetry"), 2);
  EXPECT_EQ(Count(events, "4.DownFinsh", "AutoRetry"), 1);
  EXPECT_EQ(Count(events, "IsToolKit", "2"), 3);
  // The frequency counts from 0 and is logged when an attempt has failed. Two failures write 0 and
  // 1, and the success line then carries 2.
  EXPECT_EQ(log_.Starting(" The Retry Frequency is: "),
            (std::vector<std::string>{" The Retry Frequency is: 0", " The Retry Frequency is: 1"}));
  // The comma in this message is the full-width U+FF0C; the text with an ordinary comma would not
  // be found.
  EXPECT_TRUE(log_.Has("Success\uFF0CThe Retry Frequency is: 2"));
  EXPECT_TRUE(boxKinds_.empty());
}

// One row ties a cause to the code the worker ends with and to the box the user sees. The code
// feeds ExpectFailureEnding, the kind is compared with the recorded boxes.
struct FailureCase {
  const char* name;
  std::function<void(InstallWorkerTest&)> arrange;  // after Open()
  int result;
  EnumMsgType kind;
};

class FailingDownloads : public InstallWorkerTest,
                         public testing::WithParamInterface<FailureCase> {};

// A run makes one first attempt and three automatic retries, then gives up. The counts follow from
// that: three "AutoRetry" starts, four "IsToolKit" events and the frequencies 0 to 3. The box
// appears once, at the end of the run, not once per attempt.
TEST_P(FailingDownloads, FourAttemptsEndOnTheFailurePage) {
  auto window = Open();
  GetParam().arrange(*this);
  RunAttempt(*window);

  ExpectFailureEnding(*window, GetParam().result);
  EXPECT_EQ(boxKinds_, std::vector<int>{GetParam().kind});
  std::vector<Event> events = WorkerEvents();
  EXPECT_EQ(Count(events, "3.Downloading...", "AutoRetry"), 3);
  EXPECT_EQ(Count(events, "IsToolKit", "2"), 4);
  EXPECT_EQ(Count(events, "4.DownFinsh", "AutoRetry"), 0);
  EXPECT_EQ(log_.Starting(" The Retry Frequency is: "),
            (std::vector<std::string>{" The Retry Frequency is: 0", " The Retry Frequency is: 1",
                                      " The Retry Frequency is: 2", " The Retry Frequency is: 3"}));
}

// Both rows fail every attempt but must be told apart: a status from the server gives -1 and the
// URL box, a dead network gives -2 and the network box. The 404 is set without an attempt count,
// so that no retry gets past it.
INSTANTIATE_TEST_SUITE_P(
    Table, FailingDownloads,
    testing::Values(FailureCase{"NotFound", [](InstallWorkerTest& t) { t.InstallerAnswers(404); },
                                -1, MsgUrlFail},
                    FailureCase{"NoNetwork",
                                [](InstallWorkerTest& t) { t.network_->alive = false; }, -2,
                                MsgInternetFail}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Installer URLs of the record that misbehave.
struct BadUrlCase {
  const char* name;
  // Appended to the "{https}" placeholder to form the record's installer link.
  const char* path;
  // How long a transfer may stand still before it is given up. The rows that are not about
  // stalling use 30000, so that another cause ends the attempt first.
  uint32_t stallGiveUpMs;
  bool requestLimited;  // a CDN source allowed no request per task
  int result;
  EnumMsgType kind;
};

class BadInstallerUrls : public InstallWorkerTest,
                         public testing::WithParamInterface<BadUrlCase> {};

TEST_P(BadInstallerUrls, EndOnTheFailurePage) {
  SetProductField("Extra_download_url", std::string("{https}") + GetParam().path);
  worker_->limits.stallGiveUpMs = GetParam().stallGiveUpMs;
  // Half the limit for giving up, so the reporting limit is the lower one in each row: 30000 gives
  // 15000.
  worker_->limits.stallReportMs = GetParam().stallGiveUpMs / 2;
  if (GetParam().requestLimited) LimitRequestsOfHttpsSources();
  auto window = Open();
  RunAttempt(*window);

  ExpectFailureEnding(*window, GetParam().result);
  EXPECT_EQ(boxKinds_, std::vector<int>{GetParam().kind});
  EXPECT_EQ(log_.Starting(" The Retry Frequency is: ").size(), 4u);
  // The counter is written for result -4 alone, and once per run: four attempts end with -4, yet
  // the value is "1". For the other results nothing may be stored.
  EXPECT_EQ(RequestLimitCounter(env()), GetParam().result == -4 ? L"1" : L"");
}

// The first row gives up after half the time the route stalls, so the limit runs out while the
// route is still silent. The second uses the same route with a long limit, which leaves the
// request limit as the cause. A redirect loop ends like a refused URL, with -1.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInstallerUrls,
    testing::Values(BadUrlCase{"Stalls", WorkerFixture::kStallPath, WorkerFixture::kStallMs / 2,
                               false, -3, MsgInternetTimeout},
                    // Every range request of the stalling route is still open when the watcher
                    // counts it, so each attempt ends with -4.
                    BadUrlCase{"TooManyRequestsAndNoOtherSource", WorkerFixture::kStallPath, 30000,
                               true, -4, MsgInternetTimeout},
                    BadUrlCase{"RedirectsInALoop", WorkerFixture::kLoopPath, 30000, false, -1,
                               MsgUrlFail}),
    [](const testing::TestParamInfo<BadUrlCase>& info) { return info.param.name; });

// A wrong digest does not make the download fail. The file is handed over with md5Check 0, where a
// matching one has 1, and the decision is left to the step that takes the handover.
TEST_F(InstallWorkerTest, ADifferentFileIsHandedOverAndFailsItsDigest) {
  SetProductField("Extra_download_url", std::string("{https}") + kOtherFilePath);
  auto window = Open();
  RunAttempt(*window);

  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_EQ(handovers_[0].bytes.size(), 100000u);
  EXPECT_EQ(handovers_[0].md5Check, 0) << "the digest check downstream refuses it";
}

TEST_F(InstallWorkerTest, RequestLimitSwitchesOnceToTheOtherSource) {
  // The record's source fails with -4; the portal names the installer over plain
  // HTTP, a second candidate.
  SetProductField("Extra_download_url", std::string("{https}") + kStallPath);
  // The portal page is the way to a second candidate. Its link has the same path as the fixture's
  // installer but uses plain HTTP, so the limit set below, which looks for "https", does not apply
  // to it.
  SetProductField("Cnet_download_url", "{https}/portal/velmora.html");
  SetPortalPage("<a data-dl-url='{http}/downloads/extra/screenrecorder_velmora.exe'>x</a>");
  LimitRequestsOfHttpsSources();
  auto window = Open();
  RunAttempt(*window);

  std::string other = Http() + testing_support::FixtureExtraPath();
  EXPECT_TRUE(log_.Has(" Use New Url: " + other));
  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_TRUE(handovers_[0].bytes == installerBytes_);
  std::vector<Event> events = WorkerEvents();
  EXPECT_EQ(Count(events, "3.Downloading...", "First"), 2) << "once more for the new source";
  // Four attempts on the first source, each ending with -4, and one on the second make five.
  EXPECT_EQ(Count(events, "IsToolKit", "2"), 5);
  // The switch comes before the failure ending: a run that still has another source reports no
  // error code for the first one.
  EXPECT_EQ(Count(events, "DownErrorCode", "error-4"), 0);
  EXPECT_EQ(RequestLimitCounter(env()), L"") << "the switch succeeded";
  EXPECT_TRUE(boxKinds_.empty());
}

TEST_F(InstallWorkerTest, PackageOnlyEndsAfterTheDownload) {
  // No ".exe" at the end of the record's link: package-only mode, same bytes.
  SetProductField("Extra_download_url",
                  std::string("{https}") + testing_support::FixtureExtraPath() + "?package");
  auto window = Open();
  RunAttempt(*window);

  EXPECT_TRUE(handovers_.empty()) << "nothing is verified or run";
  // In this mode the file is looked for in the window's working folder, under the product's
  // versioned name.
  std::wstring path =
      platform::JoinPath(window->workingFolder(), L"screenrecorder_velmora_1.0.0.0.exe");
  EXPECT_TRUE(FileBytes(path) == installerBytes_);
  EXPECT_TRUE(log_.Has("APP DownloaderSucceed"));
  std::vector<Event> events = WorkerEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().category, "DownloadTime") << "no event after the download time";
  auto* bar = dynamic_cast<ui::Progress*>(window->FindControl(L"install_progress"));
  // Nothing follows the download here, so the bar goes to its end instead of stopping within the
  // download's share of 80.
  EXPECT_EQ(bar->GetValue(), 100);
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
  EXPECT_EQ(window->closePromptKind(), MsgFinish);
  EXPECT_TRUE(window->FindControl(L"closebtn")->IsEnabled());
}

struct StaleCase {
  const char* name;
  std::string digestRecord;  // "{md5}" stands for the installer's digest in upper case
  bool kept;
};

class StaleDigestRecord : public InstallWorkerTest,
                          public testing::WithParamInterface<StaleCase> {};

// The download fails (404) so that what the stale check left stays visible.
TEST_P(StaleDigestRecord, DecidesWhetherThePartialDownloadStays) {
  auto window = Open();
  InstallerAnswers(404);
  // The parameter is constant, and the digest is known only while the fixture runs, so the
  // placeholder is filled in on a copy.
  std::string record = GetParam().digestRecord;
  // Rows without the placeholder keep their text. The 5 in the replacement below is the length of
  // "{md5}".
  if (size_t at = record.find("{md5}"); at != std::string::npos) {
    std::string upper = installerMd5_;
    // std::toupper is defined for values of unsigned char and EOF only, hence the cast before the
    // call. The upper-case digest shows that the comparison does not depend on case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    record.replace(at, 5, upper);
  }
  // Three files stand for an interrupted download: the partial bytes, the plan beside them (.xml)
  // and the digest record (.db). They are written before the attempt starts, because the attempt
  // makes the stale check.
  WriteFile(InstallerPath(), "partial");
  WriteFile(InstallerPath() + L".xml", "<plan/>");
  WriteFile(InstallerPath() + L".db", record);
  RunAttempt(*window);

  EXPECT_FALSE(env().files().Exists(InstallerPath() + L".db")) << "always removed";
  // The partial file and its plan stay or go together; one without the other could not be resumed.
  EXPECT_EQ(env().files().Exists(InstallerPath()), GetParam().kept);
  EXPECT_EQ(env().files().Exists(InstallerPath() + L".xml"), GetParam().kept);
}

// Version and digest must both match. The first row has the right digest under an old version, the
// third the right version with another digest, and both lose the partial file. A line without the
// "###" separator counts as no match.
INSTANTIATE_TEST_SUITE_P(
    Table, StaleDigestRecord,
    testing::Values(StaleCase{"OtherVersion", "0.9.0.0###{md5}", false},
                    StaleCase{"Garbled", "garbled line without separator", false},
                    StaleCase{"OtherDigest", "1.0.0.0###0123456789abcdef0123456789abcdef", false},
                    StaleCase{"MatchingInUpperCase", "1.0.0.0###{md5}", true}),
    [](const testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

TEST_F(InstallWorkerTest, AResumeFileOfAnotherDownloadIsNotTrusted) {
  // The file is as long as the plan says, 300000 bytes, so size alone gives no reason to reject
  // it. The plan's URL is what differs from the download to be made. If the bytes were reused, the
  // result would contain runs of Z and the comparison at the end would fail.
  WriteFile(InstallerPath(), std::string(300000, 'Z'));
  WriteFile(InstallerPath() + L".xml",
            "<root><url>http://elsewhere.example/other.exe</url><size>300000</size></root>");
  auto window = Open();
  RunAttempt(*window);

  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_TRUE(handovers_[0].bytes == installerBytes_);
}

TEST_F(InstallWorkerTest, RamBackedTempFolderDownloadsIntoTheCacheFolder) {
  // Set before the window opens. Installer path and DownloadFolder() must both move to the cache
  // folder, since the window uses the latter when it deletes the download.
  ramFiles_->ramBacked = true;
  auto window = Open();
  RunAttempt(*window);

  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_EQ(handovers_[0].installerPath,
            Path("cache/screenrecorder_velmora/screenrecorder_velmora_1.0.0.0.exe"));
  EXPECT_EQ(window->DownloadFolder(), Path("cache/screenrecorder_velmora"));
}

TEST_F(InstallWorkerTest, DownloadFoldersThatCannotBeMadeEndOnTheFailurePage) {
  // A RAM-backed temp folder makes the cache folder the first choice and the temp folder the one
  // to fall back on. Both are blocked by ordinary files: one stands at the cache folder itself,
  // the other at the product's folder inside the temp folder.
  ramFiles_->ramBacked = true;
  WriteFile(Path("cache"), "a file where the cache folder should be");
  // The blocking file below works only if this is the temp folder the worker uses; otherwise the
  // test would pass or fail for another reason.
  ASSERT_EQ(env().files().UserTempDir(), Path("tmp"));
  WriteFile(Path("tmp/screenrecorder_velmora"), "a file where the download folder should be");
  auto window = Open();
  RunAttempt(*window);

  std::vector<Event> events = WorkerEvents();
  // The run ends before a download starts: the failure is reported as "Unknown" instead of with a
  // result number, and there is no "3.Downloading..." event. ExpectFailureEnding looks for a
  // number, so the page is checked by hand here.
  EXPECT_EQ(Count(events, "DownloaderFailed", "Unknown"), 1);
  EXPECT_EQ(Count(events, "8.DownFail", "First"), 1);
  EXPECT_EQ(Count(events, "3.Downloading...", "First"), 0);
  EXPECT_EQ(boxKinds_, std::vector<int>{MsgDownloadFolderError})
      << "not the installation folder's box";
  EXPECT_TRUE(handovers_.empty());
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
  EXPECT_TRUE(window->FindControl(L"text_fail_retry")->IsVisible());
  EXPECT_TRUE(window->FindControl(L"closebtn")->IsEnabled());
  EXPECT_EQ(window->closePromptKind(), MsgFinish);
}

// Both download folders full: the space box would send the user to the settings of
// the installation folder, which is not the full one and cannot be reached from here.
TEST_F(InstallWorkerTest, FullDownloadFoldersShowTheDownloadFolderText) {
  auto window = Open();
  // Unlike a folder that cannot be made, a full one is noticed once the download is under way, so
  // this run does end with a result code, -1.
  ramFiles_->full = true;
  RunAttempt(*window);

  ExpectFailureEnding(*window, -1);
  EXPECT_EQ(boxKinds_, std::vector<int>{MsgDownloadFolderError});
  ASSERT_EQ(boxTexts_.size(), 1u);
  EXPECT_NE(boxTexts_[0].find(L"The download folder cannot be used."), std::wstring::npos);
  EXPECT_EQ(boxTexts_[0].find(L"storage path"), std::wstring::npos);
  // One box would also appear if a single folder had been tried. The log line names the folder, so
  // finding it for both shows that the fallback was tried before the box.
  for (const char* folder : {"tmp", "cache"}) {
    EXPECT_FALSE(log_.Starting(" [Error]: No room for 2621440 bytes at " + root_.path() + "/" +
                               folder + "/screenrecorder_velmora/")
                     .empty())
        << folder << " was tried";
  }
}

// A download folder that cannot take the installer gives way to the next one before
// any box; when none can, the box says so in its own words.
struct FolderFaultCase {
  const char* name;
  // Runs before Open(), unlike the one in FailureCase. It takes the base fixture, whose members
  // are enough for these rows.
  std::function<void(WorkerFixture&)> arrange;
  const char* downloadedInto;  // "" for none: the attempt fails
};

class DownloadFolderFaults : public InstallWorkerTest,
                             public testing::WithParamInterface<FolderFaultCase> {};

// The open of every file under `folder` of the test's root fails with `error`.
void FailOpensUnder(WorkerFixture& f, std::vector<std::string> folders, int error) {
  // The hook is called long after this function has returned, so the list of folders is copied
  // into it. The fixture is held by reference. The hook returns an errno value to make the open
  // fail, or 0 to let it go on.
  f.ramFiles_->openFault = [&f, folders, error](const std::wstring& path) {
    for (const std::string& folder : folders) {
      // The slash keeps the match to whole folder names: "tmp" covers "tmp/x" but not a sibling
      // such as "tmp2/x".
      if (path.starts_with(f.Path(folder) + L"/")) return error;
    }
    return 0;
  };
}

TEST_P(DownloadFolderFaults, FallBackOrSayWhy) {
  ASSERT_EQ(env().files().UserTempDir(), Path("tmp"));
  GetParam().arrange(*this);
  auto window = Open();
  RunAttempt(*window);

  std::string into = GetParam().downloadedInto;
  // An empty expectation means that no folder is usable: the run must end on the failure page with
  // the folder box, and the handover checks below do not apply.
  if (into.empty()) {
    ExpectFailureEnding(*window, -1);
    EXPECT_EQ(boxKinds_, std::vector<int>{MsgDownloadFolderError});
    ASSERT_EQ(boxTexts_.size(), 1u);
    EXPECT_NE(boxTexts_[0].find(L"The download folder cannot be used."), std::wstring::npos);
    return;
  }
  EXPECT_TRUE(boxKinds_.empty());
  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_EQ(handovers_[0].installerPath,
            Path(into + "/screenrecorder_velmora/screenrecorder_velmora_1.0.0.0.exe"));
  EXPECT_TRUE(handovers_[0].bytes == installerBytes_);
  EXPECT_EQ(window->DownloadFolder(), Path(into + "/screenrecorder_velmora"))
      << "what a later box's delete removes";
  // The next folder is tried within the same attempt. If the change of folder used up a retry, an
  // "AutoRetry" start would be counted here.
  EXPECT_EQ(Count(WorkerEvents(), "3.Downloading...", "AutoRetry"), 0) << "no attempt lost";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFolderFaults,
    testing::Values(
        FolderFaultCase{"TempFolderCannotBeMade",
                        [](WorkerFixture& f) {
                          WriteFile(f.Path("tmp/screenrecorder_velmora"), "a file in its place");
                        },
                        "cache"},
        // The installer's name is taken by a folder in the temp folder.
        FolderFaultCase{"TargetCannotBeWritten",
                        [](WorkerFixture& f) { WriteFile(f.InstallerPath() + L"/occupied", "x"); },
                        "cache"},
        FolderFaultCase{"TempFolderNotWritable",
                        [](WorkerFixture& f) { FailOpensUnder(f, {"tmp"}, EACCES); }, "cache"},
        FolderFaultCase{"TempFolderReadOnly",
                        [](WorkerFixture& f) { FailOpensUnder(f, {"tmp"}, EROFS); }, "cache"},
        FolderFaultCase{"NameTooLongInTemp",
                        [](WorkerFixture& f) { FailOpensUnder(f, {"tmp"}, ENAMETOOLONG); },
                        "cache"},
        FolderFaultCase{"TempFolderFull",
                        [](WorkerFixture& f) { FailOpensUnder(f, {"tmp"}, ENOSPC); }, "cache"},
        FolderFaultCase{"CacheFullAfterARamBackedTemp",
                        [](WorkerFixture& f) {
                          // With the temp folder in RAM the cache folder comes first. When that
                          // one is full the worker goes back to the temp folder, so being
                          // RAM-backed lowers its rank but does not rule it out.
                          f.ramFiles_->ramBacked = true;
                          FailOpensUnder(f, {"cache"}, ENOSPC);
                        },
                        "tmp"},
        FolderFaultCase{"NoFolderWritable",
                        [](WorkerFixture& f) {
                          FailOpensUnder(f, {"tmp", "cache"}, EACCES);
                        },
                        ""},
        FolderFaultCase{"NamesTooLongEverywhere",
                        [](WorkerFixture& f) {
                          FailOpensUnder(f, {"tmp", "cache"}, ENAMETOOLONG);
                        },
                        ""}),
    [](const testing::TestParamInfo<FolderFaultCase>& info) { return info.param.name; });

// kill -9 during the product's setup, then a new start: the installer whose plan says
// complete still runs, and a file that runs cannot be opened for writing. It is
// handed over as it is.
TEST_F(InstallWorkerTest, ACompleteInstallerThatStillRunsIsHandedOverAgain) {
  // The served installer is the sleep program, so the downloaded file can really be started and
  // kept running.
  ServeInstaller("/bin/sleep");
  {
    auto window = Open();
    RunAttempt(*window);
  }
  ASSERT_EQ(handovers_.size(), 1u);
  ASSERT_EQ(handovers_[0].md5Check, 1) << "the digest record keeps the file for the next start";
  std::string installer = platform::ToNativePath(InstallerPath());
  // The file is executed directly below, so it needs the permission to run.
  ASSERT_EQ(chmod(installer.c_str(), 0700), 0);
  pid_t running = 0;
  // As the copied sleep program reads it, "60" is the number of seconds to run, long enough to
  // cover the second attempt. The casts are needed because posix_spawn takes pointers to non-const
  // characters.
  char* const argv[] = {const_cast<char*>("setup"), const_cast<char*>("60"), nullptr};
  ASSERT_EQ(posix_spawn(&running, installer.c_str(), nullptr, nullptr, argv, environ), 0);
  // posix_spawn returns once the program runs: its file is now busy.
  int busy = open(installer.c_str(), O_WRONLY);
  // Saved at once, because a later call such as close may change errno.
  int error = errno;
  if (busy >= 0) close(busy);
  // These two checks confirm the situation the test is about: if the file could be opened for
  // writing, the second attempt would prove nothing.
  EXPECT_EQ(busy, -1);
  EXPECT_EQ(error, ETXTBSY);

  auto again = Open();
  RunAttempt(*again);
  // The child is killed and reaped before the checks that follow, so an assertion that leaves the
  // test early does not leave the process behind.
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);

  EXPECT_TRUE(boxKinds_.empty()) << "not \"Failed to connect to the server\"";
  // The record of handovers runs across both windows: the first start gave one, the second adds
  // the other.
  ASSERT_EQ(handovers_.size(), 2u);
  EXPECT_EQ(handovers_[1].installerPath, InstallerPath());
  EXPECT_TRUE(handovers_[1].bytes == installerBytes_);
  EXPECT_TRUE(log_.Has(" The plan is complete, the target is taken as it is"));
}

// An installer failure shows the failure page before the worker's box: Try again
// can be clicked before the worker has ended. The worker is held in the
// verification here, with the failure page and its tab shown.
TEST_F(InstallWorkerTest, TryAgainBeforeTheAttemptEndedIsIgnored) {
  std::promise<void> entered;
  std::promise<void> release;
  // The hook is stored in a copyable function object, and a plain future can only be moved; the
  // shared future can be copied into it.
  std::shared_future<void> released = release.get_future().share();
  worker_->verifyAndRun = [&entered, released](InstallHandover&) {
    // A promise can be set once, and a second call would throw. The hook must therefore run a
    // single time, which agrees with the one started worker checked at the end.
    entered.set_value();
    released.wait();
  };
  auto window = Open();
  std::future<void> held = entered.get_future();
  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"install_btn"));
  // Waiting for zero seconds only asks whether the worker has arrived. A blocking wait here would
  // stop the window's thread, which has to keep serving the window meanwhile.
  ASSERT_TRUE(RunWindowUntil(
      [&] { return held.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  window->ShowFailurePage();
  dynamic_cast<ui::TabLayout*>(window->FindControl(L"main_tablayout"))->SelectItem(0);

  EXPECT_TRUE(ui::WindowDriver(*window).Click(L"start_app"));
  EXPECT_TRUE(log_.Has(" Try again ignored, the previous attempt has not ended"));
  // The worker stays blocked in the hook until this line, so the wait for its end has to come
  // after it.
  release.set_value();
  ASSERT_TRUE(WaitUntilTheWorkerEnded(*window));
  EXPECT_EQ(workersStarted_, 1) << "no second attempt while the first ran";
  // An ignored click must leave no trace: a flag set here would mark a later attempt as a retry.
  EXPECT_FALSE(window->retryFlag());
}

TEST_F(InstallWorkerTest, QuitWhileTheWorkerWaitsOnItsBoxClosesTheBox) {
  auto window = Open();
  InstallerAnswers(404);
  // Registered before the click, since the box opens while the test is waiting for the worker
  // below. The kind is noted before Quit(), which closes the box.
  WhenIdle([&] {
    MessageBoxWnd* box = OpenBox();
    ASSERT_NE(box, nullptr);
    boxKinds_.push_back(box->kind());
    window->Quit();
  });
  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"install_btn"));
  ASSERT_TRUE(WaitUntilTheWorkerEnded(*window)) << "the box was closed for the worker";

  EXPECT_EQ(boxKinds_, std::vector<int>{MsgUrlFail});
  EXPECT_TRUE(toolkit_->QuitRequested());
  EXPECT_FALSE(window->native()->IsShown());
  // Once the window has quit, a request for a box is answered as cancelled, so a worker that still
  // asks is not left waiting for a user.
  EXPECT_EQ(window->ShowMessageBox(MsgUrlFail), ui::kIdCancel) << "no box after the end";
}

TEST_F(InstallWorkerTest, QuitDuringADownloadSavesItsPlanAndTheNextStartResumes) {
  SetProductField("Extra_download_url", std::string("{https}") + kHeldPath);
  {
    auto window = Open();
    ASSERT_TRUE(ui::WindowDriver(*window).Click(L"install_btn"));
    auto* bar = dynamic_cast<ui::Progress*>(window->FindControl(L"install_progress"));
    // Quitting waits until the bar has moved: without received bytes there would be no progress
    // worth a plan, and nothing to resume.
    ASSERT_TRUE(RunWindowUntil([&] { return bar->GetValue() > 0; })) << "some bytes came";
    window->Quit();
    ASSERT_TRUE(WaitUntilTheWorkerEnded(*window));
  }
  EXPECT_TRUE(boxKinds_.empty());
  EXPECT_EQ(Count(events_.events(), "8.DownFail", "First"), 0) << "a quit is no failure";
  EXPECT_EQ(Count(events_.events(), "3.Downloading...", "AutoRetry"), 0) << "nor a retry";
  EXPECT_TRUE(log_.Has(" Install attempt cancelled, the download stopped with its plan saved"));
  EXPECT_TRUE(env().files().Exists(InstallerPath() + L".xml")) << "the plan stays";

  // The route holds back its ranges until this call. The second start downloads from the same
  // route and could not finish without it.
  ReleaseHeldRanges();
  auto again = Open();
  RunAttempt(*again);
  EXPECT_TRUE(log_.Has(" Load tasks from file success!")) << "the saved plan was taken up";
  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_TRUE(handovers_[0].bytes == installerBytes_);
}

TEST_F(InstallWorkerTest, CompanionInformationThatNeverArrivesCostsTenWaits) {
  std::vector<uint32_t> sleeps;
  // The hook records each wait instead of sleeping, so twenty waits of a second cost the test no
  // time.
  worker_->sleepMs = [&sleeps](uint32_t ms) { sleeps.push_back(ms); };
  auto window = Open();
  {
    // The names are shared with other threads, so they are set under their mutex, and the lock is
    // released before the attempt starts.
    platform::MutexLock lock(&window->windowState().companionMutex);
    window->windowState().companionNames = {L"Companion A", L"Companion B"};
  }
  RunAttempt(*window);

  // Ten waits of 1000 ms for each of the two companions.
  EXPECT_EQ(sleeps, std::vector<uint32_t>(20, 1000));
  // Each line gives the companion's index out of two and the try out of three, both counted from
  // 0. Two companions with three tries each make six lines.
  EXPECT_EQ(
      log_.Starting(" SubProgram no url: "),
      (std::vector<std::string>{" SubProgram no url: 0/2, 0/3", " SubProgram no url: 0/2, 1/3",
                                " SubProgram no url: 0/2, 2/3", " SubProgram no url: 1/2, 0/3",
                                " SubProgram no url: 1/2, 1/3", " SubProgram no url: 1/2, 2/3"}));
  std::vector<Event> events = WorkerEvents();
  // With companions present the product's own download is reported as "0", where the tests without
  // companions see "2". The companions' tries are reported as "1", six in all.
  EXPECT_EQ(Count(events, "IsToolKit", "0"), 1);
  EXPECT_EQ(Count(events, "IsToolKit", "1"), 6);
  ASSERT_EQ(handovers_.size(), 1u) << "the product is installed without them";
}

TEST_F(InstallWorkerTest, AFailedDownloadEndsWithoutItsCompanions) {
  std::vector<uint32_t> sleeps;
  worker_->sleepMs = [&sleeps](uint32_t ms) { sleeps.push_back(ms); };
  auto window = Open();
  {
    platform::MutexLock lock(&window->windowState().companionMutex);
    window->windowState().companionNames = {L"Companion A", L"Companion B"};
  }
  // The same two companions as in the test above, but the product's download fails. The twenty
  // waits must not happen, since there is no installed product for them to join.
  InstallerAnswers(404);
  RunAttempt(*window);

  ExpectFailureEnding(*window, -1);
  EXPECT_TRUE(sleeps.empty()) << "no wait for their information";
  EXPECT_TRUE(log_.Starting(" SubProgram").empty()) << "no attempt at them";
}

// Every address of a run on one host that takes connections and never answers: the
// update service, the portal page, the 64-bit check and the installer. Each request
// ends at its connect limit (no handshake is ever answered), and the run reaches
// its failure page after a fixed number of them. Their number times the production
// limit of one request stays within three minutes of the click, also with the
// requests this run has no cause for.
TEST_F(InstallWorkerTest, AMuteHostEndsTheRunWithinThreeMinutesOfRequests) {
  testserver::MuteHost mute;
  ASSERT_TRUE(mute.Start());
  const std::string base = "https://" + mute.HostPort();
  SetConfigurationLabels({{"Download_url", ""},
                          {"Extra_download_url", base + "/velmora/screenrecorder_velmora_64.exe"},
                          {"Cnet_download_url", base + "/portal/velmora.html"}});
  // Makes the run include the 64-bit check, which is one of the connections counted below.
  system_.wow64 = true;
  // Set before Open(), so that the window is built with these hosts and the short connect limit.
  adjustServices_ = [&mute](MainWindowServices& services) {
    services.hosts = UpdateHosts{mute.HostPort(), mute.HostPort()};
    services.curl.requestConnectTimeoutMs = 100;  // nothing can answer in time or not
  };
  auto window = Open();
  RunAttempt(*window);

  ExpectFailureEnding(*window, -1);
  EXPECT_EQ(boxKinds_, std::vector<int>{MsgUrlFail});
  EXPECT_TRUE(log_.Has(" UrlUsed: " + base + "/velmora/screenrecorder_velmora_64.exe"));
  // The query, the portal page, the 64-bit check, and five size requests in each of
  // four attempts.
  const int requests = 1 + 1 + 1 + 4 * 5;
  EXPECT_EQ(mute.Connections(), requests);
  // Not here: the leftover check of each attempt (a configuration from the file
  // clears the leftover) and the check of a portal URL (the page came from the host).
  const int mostRequests = requests + 4 + 1;
  // The production defaults, not the 100 ms set above for speed. Raising a default can therefore
  // fail this test.
  const CurlSettings production;
  const int64_t requestMs =
      production.requestConnectTimeoutMs + 1000 * production.requestSilenceSeconds;
  const int64_t pausesMs = 4 * 5 * 100;  // after each failed size request
  // With 23 requests here and 5 more possible, 28 have to fit. The pauses take 2000 ms of the
  // 180000, which leaves 178000, or at most 6357 ms per request for connecting and silence
  // together. One more request per attempt, or a longer limit, must be checked against this sum.
  EXPECT_LE(mostRequests * requestMs + pausesMs, 180000);
}

TEST_F(InstallWorkerTest, ConfigurationFromTheFileClearsAnOlderDownloadFirst) {
  // With the query refused, the configuration comes from the file, which is the case that clears
  // an older download.
  recorder_.SetFault("/queryDownloader", vendor_sim::Answer(500, ""));
  network_->alive = false;  // the file's hosts are not this stand-in's
  auto window = Open();
  WriteFile(InstallerPath(), "OLD partial bytes");
  WriteFile(InstallerPath() + L".xml", "<plan/>");
  RunAttempt(*window);

  EXPECT_TRUE(log_.Has(" Configure Load From File, clearAppData Before Download! "));
  // Only the old first bytes must be gone. Whether the failed attempt left a new file is not the
  // question here.
  EXPECT_NE(FileBytes(InstallerPath()).rfind("OLD", 0), 0u);
  // The file's download host is not this stand-in: the download fails one way or another.
  EXPECT_EQ(boxKinds_.size(), 1u);
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
}

TEST_F(InstallWorkerTest, TryAgainAfterAFailureStartsANewWorker) {
  auto window = Open();
  // Four attempts of five size requests use up the 404 exactly in the first run, so the run
  // started by Try again gets the real installer.
  InstallerAnswers(404, 4);
  RunAttempt(*window);
  ASSERT_EQ(boxKinds_, std::vector<int>{MsgUrlFail});
  ASSERT_TRUE(handovers_.empty());
  // From here on the events are those of the second run alone.
  events_.clear();

  RunAttempt(*window, L"start_app");
  ASSERT_EQ(handovers_.size(), 1u);
  // A run the user starts again is labelled "Retry", which is distinct from "AutoRetry" for the
  // attempts the worker repeats by itself.
  EXPECT_EQ(handovers_[0].retryLabel, "Retry");
  EXPECT_TRUE(handovers_[0].bytes == installerBytes_);
  std::vector<Event> events = WorkerEvents();
  EXPECT_EQ(Count(events, "3.Downloading...", "Retry"), 1);
}

}  // namespace
}  // namespace window_test
