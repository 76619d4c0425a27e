// The download-information query against the vendor stand-in: address forms, the
// element cut, the timing event, the background and companion threads' bodies, and
// the install worker's loading step racing the background answer.
#include "flow/download_info_query.h"

#include <gtest/gtest.h>

#include <thread>

#include "config_fixture.h"
#include "config/configure_file_labels.h"

namespace config_test {
namespace {

constexpr const char kQueryPath[] = "/queryDownloader";

class DownloadInfoQueryTest : public ConfigTest {
 protected:
  // Builds the labels from the shipped layout file, which the install load falls back to when the
  // service gives no usable answer.
  std::unique_ptr<ConfigureFileLabels> ShippedLabels() {
    return ConfigureFileLabels::FromXml(ShippedConfigureXml());
  }
};

TEST_F(DownloadInfoQueryTest, AddressFormsReachTheRightHostAndScheme) {
  struct Case {
    bool marker;
    int site;
    bool wow64;
    const char* scheme;
    bool regional;
    const char* query;
    const char* logLine;
  };
  // The marker forces plain HTTP and the primary host even for site 93; without it, site 93 goes
  // to the regional host over HTTPS. The log says "cn" for the marker or site 93 and "com"
  // otherwise. A WOW64 system adds package_type=2 to the query.
  const Case cases[] = {
      {true, 10, false, "http", false, "LanguageId=1033&SoftWareID=159&SiteID=10",
       " GetDownloaderInfo(Sync, cn) return 0"},
      {true, 93, false, "http", false, "LanguageId=1033&SoftWareID=159&SiteID=93",
       " GetDownloaderInfo(Sync, cn) return 0"},
      {false, 93, false, "https", true, "LanguageId=1033&SoftWareID=159&SiteID=93",
       " GetDownloaderInfo(Sync, cn) return 0"},
      {false, 10, false, "https", false, "LanguageId=1033&SoftWareID=159&SiteID=10",
       " GetDownloaderInfo(Sync, com) return 0"},
      {false, 10, true, "https", false, "LanguageId=1033&SoftWareID=159&SiteID=10&package_type=2",
       " GetDownloaderInfo(Sync, com) return 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + std::string(c.marker ? " with marker" : ""));
    sim_.recorder().Clear();
    system_.localConfigFile = c.marker;
    system_.wow64 = c.wow64;
    UpdateHosts hosts = c.marker ? sim_.HttpHosts() : sim_.HttpsHosts();
    CConfigure config(159, 1033, c.site, Services(hosts));
    // The argument only shows in the log and in the timing event here: true gives the "Sync"
    // wording, false the "Async" one. The result is 1 when a complete element was stored.
    EXPECT_EQ(config.getDownloadInfoXml(true), 1);
    vendor_sim::RecordedRequest request = sim_.OnlyRequest(kQueryPath);
    EXPECT_EQ(request.scheme, c.scheme);
    EXPECT_EQ(request.Header("Host"), c.regional ? hosts.regional : hosts.primary);
    EXPECT_EQ(request.query, c.query);
    EXPECT_TRUE(log_.Has(c.logLine));
  }
  EXPECT_TRUE(log_.Has(" GetDownloaderInfo(Sync)..."));
}

TEST_F(DownloadInfoQueryTest, StoresExactlyTheElementAndSendsTheTimingEvent) {
  // The body has text on both sides of the element and a second closing tag in the tail, so the
  // test fails if the cut runs to the last closing tag instead of the first one after the opening
  // tag.
  sim_.recorder().SetFault(kQueryPath, vendor_sim::Answer(200,
                                                          "head <b>x</b><Downloader><Md5>m</Md5>"
                                                          "</Downloader> tail</Downloader>"));
  std::unique_ptr<CConfigure> config = MakeConfig();
  EXPECT_EQ(config->getDownloadInfoXml(false), 1);
  EXPECT_EQ(config->downloadInfoXml, "<Downloader><Md5>m</Md5></Downloader>");
  ASSERT_EQ(events_.events().size(), 1u);
  Event event = events_.events()[0];
  EXPECT_EQ(event.category, "Other");
  EXPECT_EQ(event.action, "AsyncGetCbsTime");
  EXPECT_EQ(event.label, "0");
  EXPECT_FALSE(event.sendNow);
}

TEST_F(DownloadInfoQueryTest, ABodyWithoutACompleteElementKeepsTheStoredOne) {
  std::unique_ptr<CConfigure> config = MakeConfig();
  // A good answer is stored first, so the loop can show that an unusable one neither replaces nor
  // clears it.
  ASSERT_EQ(config->getDownloadInfoXml(true), 1);
  std::optional<std::string> stored = config->downloadInfoXml;
  // The third body is built with an explicit length because it starts with NUL bytes. Built from
  // the bare literal it would be an empty string and merely repeat the last case.
  const std::string bodies[] = {
      "<Downloader><Md5>m</Md5>",   // no closing tag
      "</Downloader><Downloader>",  // closing tag only before the opening one
      std::string("\0\0<Down", 7),
      "",
  };
  for (const std::string& body : bodies) {
    sim_.recorder().SetFault(kQueryPath, vendor_sim::Answer(200, body));
    EXPECT_EQ(config->getDownloadInfoXml(true), 0);
    EXPECT_EQ(config->downloadInfoXml, stored);
  }
  // The element is empty but has both tags, and that is enough to count as complete.
  sim_.recorder().SetFault(kQueryPath, vendor_sim::Answer(500, "<Downloader></Downloader>"));
  EXPECT_EQ(config->getDownloadInfoXml(true), 1) << "only the element decides, not the status";
}

TEST_F(DownloadInfoQueryTest, UnreachableServiceGivesZeroAndTheTransferCode) {
  // Both hosts name a closed local port, so whichever one is picked, the connection is refused and
  // libcurl returns 7.
  CConfigure config(159, 1033, 10, Services(UpdateHosts{"127.0.0.1:1", "localhost:1"}));
  EXPECT_EQ(config.getDownloadInfoXml(true), 0);
  EXPECT_TRUE(log_.Has(" GetDownloaderInfo(Sync, com) return 7"));
}

// A clock that moves 2.5 seconds each time it is read.
class SteppingClock : public platform::Clock {
 public:
  // The addition returns the new value, so the first read gives 2500 and the second 5000. Being
  // atomic, it hands a different value to each reader even across threads.
  uint32_t TickCount() override { return ticks_ += 2500; }
  platform::LocalTime Now() override { return {}; }
  // Sleeping neither waits nor moves the time, so only the reads count.
  void SleepMs(uint32_t) override {}

 private:
  std::atomic<uint32_t> ticks_{0};
};

TEST_F(DownloadInfoQueryTest, TimingEventCountsWholeSeconds) {
  platform::EnvParts parts = platform::Env::SystemParts();
  // Only the clock is replaced; the other parts remain those of the system.
  parts.clock = std::make_unique<SteppingClock>();
  platform::Env env(std::move(parts));
  const EngineContext engine{env, events_, sim_.Curl()};
  ConfigureServices services = Services(sim_.HttpsHosts());
  // The services carry a pointer to the engine, which links the query to the stepping clock and
  // must stay valid as long as the configuration uses it.
  services.engine = &engine;
  CConfigure config(159, 1033, 10, services);
  config.getDownloadInfoXml(true);
  ASSERT_EQ(events_.events().size(), 1u);
  EXPECT_EQ(events_.events()[0].action, "SyncGetCbsTime");
  // Two reads lie 2500 ms apart, and the fraction is dropped: 2500 / 1000 gives 2. An additional
  // clock read between them would make the difference 5000 and the label "5".
  EXPECT_EQ(events_.events()[0].label, "2");
}

TEST_F(DownloadInfoQueryTest, BackgroundAnswerIsParsedBeforeTheClick) {
  std::unique_ptr<CConfigure> config = MakeConfig();
  InstallWindowState window;
  // The thread's body is called directly on the test's thread, so the results can be checked
  // without a lock or a join.
  EXPECT_EQ(AsyncGetCbsInfo(*config, window), 0);
  // State 2 means the record is loaded; it stays at 1 while nothing has been parsed into it.
  EXPECT_EQ(config->loadState, 2);
  EXPECT_EQ(config->loadSource, UpdateService);
  EXPECT_EQ(config->Software_name, L"Velmora Screen Recorder");
  EXPECT_EQ(config->remoteUrls.size(), 1u) << "the stand-in's Download_url is a CDN URL";
  EXPECT_EQ(env_.clock().TickCount(), 2000u) << "it waited a second first";
}

TEST_F(DownloadInfoQueryTest, BackgroundAnswerAfterTheClickIsAbandoned) {
  std::unique_ptr<CConfigure> config = MakeConfig();
  InstallWindowState window;
  // This stands for a click that comes before the answer is used. The request is still sent, but
  // its answer is neither stored nor parsed.
  window.installStarted = true;
  AsyncGetCbsInfo(*config, window);
  EXPECT_EQ(sim_.recorder().To(kQueryPath).size(), 1u);
  EXPECT_TRUE(log_.Has(" GetDownloaderInfo(Async) abandon"));
  EXPECT_EQ(config->loadState, 1);
  EXPECT_FALSE(config->downloadInfoXml.has_value()) << "an abandoned answer is not stored";
}

TEST_F(DownloadInfoQueryTest, InstallLoadUsesTheServiceThenTheFile) {
  std::unique_ptr<ConfigureFileLabels> labels = ShippedLabels();
  ASSERT_NE(labels, nullptr);
  {
    std::unique_ptr<CConfigure> config = MakeConfig();
    InstallWindowState window;
    // The load returns 2 whether the service or the file supplied the data, so loadSource has to
    // be checked to tell them apart. The load also sets installStarted itself, which is what makes
    // a later background answer give way.
    EXPECT_EQ(LoadConfigureForInstall(*config, window, *labels), 2);
    EXPECT_TRUE(window.installStarted);
    EXPECT_EQ(config->loadSource, UpdateService);
    EXPECT_TRUE(log_.Has(" Configure Load From XML! "));
  }
  // Without a closing tag the query finds no element, and the load turns to the labels of the
  // layout file.
  sim_.recorder().SetFault(kQueryPath, vendor_sim::Answer(200, "<Downloader><Md5>"));
  std::unique_ptr<CConfigure> config = MakeConfig();
  InstallWindowState window;
  EXPECT_EQ(LoadConfigureForInstall(*config, window, *labels), 2);
  EXPECT_EQ(config->loadSource, LayoutFile);
  EXPECT_TRUE(log_.Has(" Configure Load From File! "));
}

TEST_F(DownloadInfoQueryTest, InstallLoadReusesABackgroundAnswer) {
  std::unique_ptr<ConfigureFileLabels> labels = ShippedLabels();
  ASSERT_NE(labels, nullptr);
  std::unique_ptr<CConfigure> config = MakeConfig();
  InstallWindowState window;
  AsyncGetCbsInfo(*config, window);
  // Dropping the background thread's request means that a query found afterwards can only come
  // from the load.
  sim_.recorder().Clear();
  EXPECT_EQ(LoadConfigureForInstall(*config, window, *labels), 2);
  EXPECT_TRUE(sim_.recorder().To(kQueryPath).empty()) << "no second query";
  EXPECT_EQ(config->loadSource, UpdateService);
}

// The background answer and the worker's load race; whichever order they take, the
// record ends loaded from one source, and an answer after the click changes nothing.
TEST_F(DownloadInfoQueryTest, BackgroundParseAndWorkerLoadRaceCleanly) {
  std::unique_ptr<ConfigureFileLabels> labels = ShippedLabels();
  ASSERT_NE(labels, nullptr);
  // Each round starts with a fresh record and window, since a record that is already loaded would
  // leave nothing to race for.
  for (int round = 0; round < 20; ++round) {
    std::unique_ptr<CConfigure> config = MakeConfig();
    InstallWindowState window;
    // Both threads hold references to this round's objects, so they have to be joined before the
    // round ends.
    std::thread background([&] { AsyncGetCbsInfo(*config, window); });
    // The reader checks that state 2 is never visible under the lock before the fields are filled.
    // That holds only if the parser sets the state and the fields while holding the same mutex.
    std::thread reader([&] {
      for (int i = 0; i < 50; ++i) {
        platform::RecursiveMutexLock lock(&config->mutex);
        if (config->loadState == 2) {
          EXPECT_FALSE(config->Software_name.empty());
        }
      }
    });
    // The test's own thread plays the install worker.
    EXPECT_EQ(LoadConfigureForInstall(*config, window, *labels), 2);
    // The list is copied after the load but before the background thread is joined. Comparing it
    // again after the join reveals an answer that was parsed too late.
    std::vector<std::wstring> urlsAfterLoad;
    {
      platform::RecursiveMutexLock lock(&config->mutex);
      urlsAfterLoad = config->remoteUrls;
    }
    background.join();
    reader.join();
    EXPECT_EQ(config->loadState, 2);
    EXPECT_EQ(config->remoteUrls, urlsAfterLoad) << "nothing parsed after the worker's load";
    // A single URL also shows that the two loads did not both add to the list.
    EXPECT_EQ(config->remoteUrls.size(), 1u);
  }
}

// Adds a window with a working folder and two companion names. The URLs and paths are lists in the
// same order as the names, and all three are accessed under companionMutex.
class CompanionTest : public DownloadInfoQueryTest {
 protected:
  void SetUp() override {
    window_.workingFolder = L"/work/folder";
    platform::MutexLock lock(&window_.companionMutex);
    window_.companionNames = {L"Companion A", L"Companion B"};
  }
  // Returns a copy taken under the lock, so the caller can compare it without holding the mutex.
  std::vector<std::wstring> Urls() {
    platform::MutexLock lock(&window_.companionMutex);
    return window_.companionUrls;
  }
  std::vector<std::wstring> Paths() {
    platform::MutexLock lock(&window_.companionMutex);
    return window_.companionPaths;
  }

  InstallWindowState window_;
};

TEST_F(CompanionTest, ToolkitDownloaderFillsBothCompanions) {
  system_.wow64 = true;
  // The arguments are the site ID and then the software ID. 278 is one of the downloaders that
  // come with companions.
  std::unique_ptr<CConfigure> config = MakeConfig(10, 278);
  EXPECT_EQ(GetSubProgramInfo(*config, window_), 0);
  std::vector<vendor_sim::RecordedRequest> requests = sim_.recorder().To(kQueryPath);
  ASSERT_EQ(requests.size(), 2u);
  // The companion queries use SiteID=1 although the configuration was made for site 10, while
  // package_type=2 still follows the WOW64 flag.
  EXPECT_EQ(requests[0].query, "LanguageId=1033&SoftWareID=303&SiteID=1&package_type=2");
  EXPECT_EQ(requests[1].query, "LanguageId=1033&SoftWareID=305&SiteID=1&package_type=2");
  EXPECT_EQ(requests[0].scheme, "https");
  EXPECT_EQ(requests[0].Header("Host"), sim_.HttpsHosts().primary);
  std::vector<std::wstring> urls = Urls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_TRUE(urls[0].ends_with(L"/downloads/companion/companion_303.exe"));
  // A path is the working folder joined with the last segment of the companion's URL.
  EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"/work/folder/companion_303.exe",
                                                L"/work/folder/companion_305.exe"}));
  // Attempts are numbered from 0, so the first of three is logged as 0/3.
  EXPECT_TRUE(log_.Has(" GetSubProgram1 begin: 0/3"));
  EXPECT_TRUE(log_.Has(" GetSubProgram2 ok: 17"));  // "companion_305.exe"

  sim_.recorder().Clear();
  GetSubProgramInfo(*config, window_);
  EXPECT_TRUE(sim_.recorder().To(kQueryPath).empty()) << "complete lists are not asked again";
}

TEST_F(CompanionTest, UnusableAnswersCountAsFailedAttempts) {
  const std::string longName = std::string(246, 'c') + ".exe";
  const struct {
    std::string answer;
    std::string refused;  // how the refusal's log line shows the name; empty: no such line
  } cases[] = {
      {"<Downloader><Download_url>https://h/downloads/</Download_url></Downloader>", ""},
      {"<Downloader><Download_url>https://h/downloads/..</Download_url></Downloader>", ".."},
      {"<Downloader><Download_url>https://h/downloads/.</Download_url></Downloader>", "."},
      {"<Downloader><Download_url>https://h/x\\..\\..\\c.exe</Download_url></Downloader>",
       "x\\..\\..\\c.exe"},
      {"<Downloader><Download_url>https://h/c\t.exe</Download_url></Downloader>", "c\\x09.exe"},
      // Its setup log would add ".install.log" to a name of 250 bytes.
      {"<Downloader><Download_url>https://h/" + longName + "</Download_url></Downloader>",
       longName},
      {"<Downloader><Md5>m</Md5></Downloader>", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    sim_.recorder().Clear();
    sim_.recorder().SetFault(kQueryPath, vendor_sim::Answer(200, c.answer));
    std::unique_ptr<CConfigure> config = MakeConfig(10, 277);
    GetSubProgramInfo(*config, window_);
    EXPECT_EQ(sim_.recorder().To(kQueryPath).size(), 6u) << "three attempts per companion";
    EXPECT_EQ(Urls(), (std::vector<std::wstring>{L"", L""}));
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"", L""}));
    if (!c.refused.empty()) {
      EXPECT_TRUE(
          log_.Has(" GetSubProgram2 refused, the Download_url's file name cannot name a "
                   "file: \"" +
                   c.refused + "\""));
    }
  }
}

TEST_F(CompanionTest, OtherDownloadersAskNothing) {
  std::unique_ptr<CConfigure> config = MakeConfig(10, 159);
  GetSubProgramInfo(*config, window_);
  EXPECT_TRUE(sim_.recorder().All().empty());
  // The lists have no slots at all here, unlike after failed attempts, which leave two empty
  // strings.
  EXPECT_TRUE(Urls().empty());
}

}  // namespace
}  // namespace config_test
