// The download facade: results, give-up rules, leftovers, progress, statistics,
// servers that misbehave, and the MD5 check.
#include "engine/download_impl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "config/CConfigure.h"
#include "engine_test_support.h"
#include "platform/code_page.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testserver::Behaviour;
using testserver::TestServer;

using testing_support::ReadFileBytes;

// Keeps the reports in arrival order, so a test can check the whole sequence and not just the
// final state. The log is not emptied between downloads; a test that downloads twice clears it
// itself.
class ProgressLog : public DownloadProgressReceiver {
 public:
  void ReportProgress(int64_t downloaded, int64_t total) override {
    reports.push_back({downloaded, total});
  }
  std::vector<std::pair<int64_t, int64_t>> reports;
};

// The report limit must stay below the give-up limit: a silent source is reported after 300 ms and
// abandoned after 1200 ms, which lets the stall test see both steps within seconds. The CDN
// predicate is set here because the request-count rule applies only to URLs it accepts.
DownloadLimits ShortLimits() {
  DownloadLimits limits;
  limits.stallReportMs = 300;
  limits.stallGiveUpMs = 1200;
  limits.isCdnSource = isCdnUrl;
  return limits;
}

// The parameter selects the loopback server's scheme, with true for TLS. Member order matters: the
// context is built from the environment and tracker, and the facade from the context and probe, so
// these are declared first and outlive the facade.
class FacadeTest : public ::testing::TestWithParam<bool> {
 protected:
  FacadeTest()
      : server_(GetParam()),
        context_{env_.env(), tracker_, TestCurlSettings()},
        facade_(context_, probe_, ShortLimits()) {
    facade_.setProgressReceiver(&progress_);
  }

  std::string Path(const std::string& name) const { return env_.root().path() + "/" + name; }
  std::wstring WPath(const std::string& name) const { return platform::FromUtf8(Path(name)); }
  std::wstring Url(const std::string& path) { return platform::FromUtf8(server_->Url(path)); }
  // Returns the facade's code unchanged. The tests below expect 1 for a complete file, -1 for a
  // failed start or a cancel, -2 for a lost network, -3 for a stall and -4 for a CDN source that
  // used up its requests.
  int Download(const std::string& urlPath, const std::string& name = "f.bin") {
    return facade_.SuperDownloadFile(Url(urlPath), WPath(name));
  }

  testing_support::TestEnv env_;
  RecordingTracker tracker_;
  FakeNetworkProbe probe_;
  ProgressLog progress_;
  LoopbackServer server_;
  EngineContext context_;
  CDownLoadImpl facade_;
};

TEST_P(FacadeTest, DownloadsAndReportsProgressAndSpeed) {
  // Tasks are 1 MiB each and the last one takes the remainder, so 3 MiB + 77 bytes makes three
  // tasks. With no retries that gives the request total of "3" checked below.
  const int64_t size = 3 * MiB + 77;
  std::string content = TestServer::RandomBytes(size, 21);
  server_->AddFile("/f.bin", content);
  LogCapture log;
  EXPECT_EQ(1, Download("/f.bin"));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
  ASSERT_FALSE(progress_.reports.empty());
  int64_t last = 0;
  for (auto [downloaded, total] : progress_.reports) {
    EXPECT_EQ(size, total);
    // Equal neighbours are allowed, since a report may come when nothing new has arrived; only a
    // step backwards fails.
    EXPECT_GE(downloaded, last);
    last = downloaded;
  }
  auto speed = tracker_.Find("DownloadSpeed", "Server");
  ASSERT_EQ(1u, speed.size());
  EXPECT_NE(std::string::npos, speed[0].label.find("MB/s"));
  EXPECT_TRUE(log.Contains(" Average speed: " + speed[0].label));
  auto requests = tracker_.Find("DownloaderInfo", "TotalRequestTimes");
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("3", requests[0].label);
  EXPECT_EQ(1u, tracker_.Find("DownloaderInfo00", "DownloadRateMin").size());
  EXPECT_EQ(1u, tracker_.Find("DownloaderInfo00", "DownloadRateMax").size());
  EXPECT_TRUE(log.Contains(" Download speed range "));
  auto sizes = tracker_.Find("GetSize", "Download");
  ASSERT_EQ(1u, sizes.size());
  EXPECT_EQ("Success/Null/Null/Null/Null", sizes[0].label);
}

TEST_P(FacadeTest, CompleteFileIsNotFetchedAgain) {
  std::string content = TestServer::RandomBytes(2 * MiB + 5, 22);
  server_->AddFile("/f.bin", content);
  ASSERT_EQ(1, Download("/f.bin"));
  // Requests and reports of the first run are dropped, so the checks below see the second run
  // alone.
  server_->ClearRequests();
  progress_.reports.clear();
  // The tracker still holds the first run's speed event, so the test compares counts instead of
  // expecting none: a run that transfers nothing must add no speed event.
  size_t eventsBefore = tracker_.Find("DownloadSpeed", "Server").size();

  EXPECT_EQ(1, Download("/f.bin"));
  // Only GET is counted; a HEAD request for the size is still allowed.
  EXPECT_EQ(0, server_->CountRequests("GET", "/f.bin"));
  ASSERT_FALSE(progress_.reports.empty());
  const std::pair<int64_t, int64_t> whole(2 * MiB + 5, 2 * MiB + 5);
  // Even with nothing to transfer, the receiver must end on the full size, or a progress display
  // would stay short of complete.
  EXPECT_EQ(whole, progress_.reports.back());
  EXPECT_EQ(eventsBefore, tracker_.Find("DownloadSpeed", "Server").size());
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
}

TEST_P(FacadeTest, LeftoverOfAnotherSizeIsDiscarded) {
  std::string content = TestServer::RandomBytes(MiB + 1, 23);
  server_->AddFile("/f.bin", content);
  // The leftover is longer than the new file, so if it were reused without being cut, the 'L'
  // bytes past MiB + 1 would make the comparison fail.
  std::ofstream(Path("f.bin"), std::ios::binary) << std::string(3 * MiB, 'L');
  std::ofstream(Path("f.bin.xml")) << "<TaskInfo><TasksCount>3</TasksCount></TaskInfo>";
  EXPECT_EQ(1, Download("/f.bin"));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
}

// Cuts the network once a number of bytes has arrived.
class CutNetworkAfter : public DownloadProgressReceiver {
 public:
  CutNetworkAfter(FakeNetworkProbe& probe, int64_t bytes) : probe_(probe), bytes_(bytes) {}
  void ReportProgress(int64_t downloaded, int64_t) override {
    // The flag is never set back here; a test that goes on downloading with the same probe has to
    // restore it.
    if (downloaded > bytes_) probe_.alive = false;
  }

 private:
  FakeNetworkProbe& probe_;
  int64_t bytes_;
};

TEST_P(FacadeTest, ResumesAnInterruptedDownloadByteExact) {
  const int64_t size = 4 * MiB + 3;
  std::string content = TestServer::RandomBytes(size, 24);
  Behaviour slow;
  // At 512 KiB/s and one second per transfer, a request brings about half a task, so a 1 MiB task
  // takes several requests.
  slow.bytesPerSecond = 512 * 1024;
  server_->AddFile("/f.bin", content, slow);
  // One worker, whose transfers end after a second: the last task (handed out first)
  // completes, so the file has its full size, and the run is cut inside the next task.
  DownloadLimits oneWorker = ShortLimits();
  oneWorker.threadCount = 1;
  // A copy, so the one-second limit applies to the first run only and the fixture's facade keeps
  // its own settings.
  EngineContext shortTransfers = context_;
  shortTransfers.curl.rangeTimeoutMs = 1000;
  CDownLoadImpl first(shortTransfers, probe_, oneWorker);
  // The last task holds 1 MiB + 3 bytes, which is 1048579. The cut comes after 1258291 bytes, so
  // about 209712 bytes of the following task have arrived by then.
  CutNetworkAfter cut(probe_, MiB + MiB / 5);
  first.setProgressReceiver(&cut);
  EXPECT_EQ(-2, first.SuperDownloadFile(Url("/f.bin"), WPath("f.bin")));
  // Without this the second run would end with -2 as well. It uses the fixture's facade, which
  // took no part in the first run, so whatever it resumes comes from the files on disk.
  probe_.alive = true;
  server_->SetBehaviour("/f.bin", Behaviour());
  server_->ClearRequests();
  EXPECT_EQ(1, Download("/f.bin"));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
  // The finished last task is not asked again; the interrupted one continues.
  bool continued = false;
  for (const auto& r : server_->Requests()) {
    if (r.method != "GET") continue;
    // Skips the six characters of "bytes="; stoll then stops at the dash, so
    // "bytes=1258291-2097151" gives 1258291.
    int64_t start = std::stoll(r.range.substr(6));
    EXPECT_LT(start, 3 * MiB) << r.range;
    // Tasks start on whole MiB, so a remainder shows a request that begins inside a task: 1258291
    // leaves 209715.
    continued = continued || start % MiB != 0;
  }
  EXPECT_TRUE(continued);
}

TEST_P(FacadeTest, StalledSourceIsReportedThenGivenUp) {
  Behaviour silent;
  silent.stallAfterBytes = 0;
  server_->AddFile("/f.bin", std::string(2 * MiB, 's'), silent);
  EXPECT_EQ(-3, Download("/f.bin"));
  // The silence lasts four times the report limit, yet it must be recorded once only.
  EXPECT_EQ(1u, tracker_.Find("DownloaderInfo00", "NoDownloadSpeed").size());
  EXPECT_TRUE(tracker_.Find("DownloadSpeed", "Server").empty());
}

TEST_P(FacadeTest, FailingCdnSourceIsGivenUpByRequestCount) {
  Behaviour failing;
  // Each connection closes before the first body byte, so attempts fail quickly and the request
  // count grows long before the stall limit is reached.
  failing.closeAfterBytes = 0;
  server_->AddFile("/dl.bin", std::string(MiB + 9, 'c'), failing);  // "dl." marks a CDN URL
  LogCapture log;
  EXPECT_EQ(-4, Download("/dl.bin", "cdn.bin"));
  EXPECT_TRUE(log.Contains(" ---cdn fail:"));
  // MiB + 9 bytes is a single task, and the limit is three requests per task, hence 3 * 1.
  EXPECT_TRUE(log.Contains(" > 3 * 1"));

  // The same source under a URL that is not a CDN's runs on until the stall time-out.
  server_->AddFile("/plain.bin", std::string(MiB + 9, 'c'), failing);
  EXPECT_EQ(-3, Download("/plain.bin", "plain.bin"));
}

// A cancel ends the request that waits for its answer and makes no further
// attempt: the leftover check's size request (the leftover stays as it was), the
// plan's, and range transfers. Every time-out is far beyond the wait for the result.
TEST_P(FacadeTest, CancelCutsWaitingRequestsShort) {
  Behaviour muteSize;
  muteSize.stallFirstRequests = 100;
  Behaviour muteRanges;
  muteRanges.stallAfterBytes = 0;
  const struct {
    const char* name;
    Behaviour behaviour;
    bool leftover;
    const char* awaited;  // the method of the request that waits
    int requests;         // requests of that method in all
  } cases[] = {{"plan", muteSize, false, "HEAD", 1},
               {"leftover", muteSize, true, "HEAD", 1},
               {"ranges", muteRanges, false, "GET", 3}};
  // Both time-outs are 120 s against a 20 s wait for the result, so a prompt end can only come
  // from the cancel.
  EngineContext patient{env_.env(), tracker_, TestCurlSettings()};
  patient.curl.requestSilenceSeconds = 120;
  patient.curl.rangeTimeoutMs = 120000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string urlPath = std::string("/") + c.name + ".bin";
    const std::string name = std::string(c.name) + ".bin";
    server_->AddFile(urlPath, std::string(3 * MiB, 'm'), c.behaviour);
    if (c.leftover) std::ofstream(Path(name), std::ios::binary) << "old bytes";
    CDownLoadImpl facade(patient, probe_, ShortLimits());
    std::future<int> result = std::async(
        std::launch::async, [&] { return facade.SuperDownloadFile(Url(urlPath), WPath(name)); });
    // Waits up to 10 s (2000 times 5 ms) until every expected request is open. In the ranges case
    // that is all three transfers, so the cancel has to end each of them.
    for (int waited = 0; waited < 2000 && server_->CountRequests(c.awaited, urlPath) < c.requests;
         ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    facade.cancel();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the waiting requests were not cut short";
      server_->Stop();  // releases the stalled answers, so that the download ends
    }
    EXPECT_EQ(-1, result.get());
    EXPECT_EQ(c.requests, server_->CountRequests(c.awaited, urlPath));
    // The ranges case also asks for the size once before its transfers, so one HEAD is right for
    // all three cases.
    EXPECT_EQ(1, server_->CountRequests("HEAD", urlPath));
    if (c.leftover) {
      EXPECT_EQ("old bytes", ReadFileBytes(Path(name)));
    } else {
      EXPECT_FALSE(std::filesystem::exists(Path(name)));
    }
  }
}

TEST_P(FacadeTest, NoNetworkEndsTheDownload) {
  server_->AddFile("/f.bin", std::string(MiB, 'n'));
  // The server would deliver the file normally, so the result depends on the probe alone.
  probe_.alive = false;
  EXPECT_EQ(-2, Download("/f.bin"));
}

TEST_P(FacadeTest, InitialisationFailures) {
  server_->AddFile("/f.bin", "abc");
  // Two different causes share one code: a URL the server does not have, and a target folder that
  // does not exist.
  EXPECT_EQ(-1, Download("/absent.bin"));
  EXPECT_EQ(-1, Download("/f.bin", "no/such/folder/f.bin"));
}

TEST_P(FacadeTest, MisbehavingServersEndByteExactOrFailCleanly) {
  const int64_t size = 3 * MiB + 100;
  std::string content = TestServer::RandomBytes(size, 25);
  struct Case {
    const char* name;
    Behaviour b;
    int result;
  };
  // Each variant changes a single property of the answer, so a failing case points to one kind of
  // misbehaviour.
  Behaviour ignore, wrongTotal, star, noSlash, more, before, gzip, cut;
  ignore.ignoreRange = true;
  wrongTotal.announcedTotal = size - 1;
  star.starTotal = true;
  noSlash.noSlash = true;
  more.extraBytes = 300000;
  before.leadingBytes = 16;
  gzip.headers = {{"Content-Encoding", "gzip"}};
  // This one still makes progress with every answer: a 1 MiB task arrives as 400000, 400000 and
  // 248576 bytes, so the download completes while the other variants end in a stall.
  cut.closeAfterBytes = 400000;
  const Case cases[] = {
      {"range ignored", ignore, -3}, {"wrong total", wrongTotal, -3}, {"star total", star, -3},
      {"no slash", noSlash, -3},     {"more bytes", more, -3},        {"bytes before", before, -3},
      {"content coding", gzip, -3},  {"closed part-way", cut, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case name needs a space: without one, find returns npos and replace throws.
    std::string name = std::string(c.name).replace(std::string(c.name).find(' '), 1, "_");
    std::string path = "/" + name + ".bin";
    server_->AddFile(path, content, c.b);
    EXPECT_EQ(c.result, Download(path, name));
    std::string file = ReadFileBytes(Path(name));
    if (c.result == 1) {
      EXPECT_TRUE(file == content);
    } else {
      // Whatever is in the file is the right bytes at the right place, never more.
      EXPECT_LE(file.size(), content.size());
      for (size_t i = 0; i < file.size(); ++i) {
        // Zero bytes are accepted because tasks do not finish in file order, so a range that was
        // never written can read as zeros ahead of one that was.
        if (file[i] != '\0' && file[i] != content[i]) {
          ADD_FAILURE() << "byte " << i << " is foreign";
          break;
        }
      }
    }
  }
}

TEST_P(FacadeTest, UrlsLongerThan260BytesWork) {
  std::string content = TestServer::RandomBytes(MiB / 3, 26);
  server_->AddFile("/f.bin", content);
  // The query only lengthens the URL; the server still finds the file under its plain path.
  std::wstring url = Url("/f.bin") + L"?token=" + std::wstring(400, L'k');
  EXPECT_EQ(1, facade_.SuperDownloadFile(url, WPath("long.bin")));
  EXPECT_TRUE(ReadFileBytes(Path("long.bin")) == content);
}

INSTANTIATE_TEST_SUITE_P(Schemes, FacadeTest, ::testing::Bool(), SchemeName);

// Needs no server, since checkMD5 works on local files; the facade runs with its default limits.
class Md5Test : public ::testing::Test {
 protected:
  Md5Test() : context_{env_.env(), tracker_, CurlSettings()}, facade_(context_, probe_) {}
  std::wstring Path(const std::string& name) const {
    return platform::FromUtf8(env_.root().path() + "/" + name);
  }

  testing_support::TestEnv env_;
  RecordingTracker tracker_;
  FakeNetworkProbe probe_;
  EngineContext context_;
  CDownLoadImpl facade_;
};

TEST_F(Md5Test, MatchesLowerCaseDigestsAndRecordsThem) {
  std::ofstream(env_.root().path() + "/setup.exe", std::ios::binary) << "The quick brown fox";
  const std::wstring right = L"a2004f37730b9445670a738fa0fc9ee5";
  const std::wstring upper = L"A2004F37730B9445670A738FA0FC9EE5";
  const std::wstring wrong = L"00000000000000000000000000000000";
  LogCapture log;
  // Either of the two digests may match, so the right one is tried in each position. The
  // upper-case form is refused because the comparison is exact and the computed digest is
  // lower-case.
  EXPECT_EQ(1, facade_.checkMD5(Path("setup.exe"), right, wrong, L"8.1.2"));
  EXPECT_EQ(1, facade_.checkMD5(Path("setup.exe"), wrong, right, L"8.1.2"));
  EXPECT_EQ(0, facade_.checkMD5(Path("setup.exe"), upper, wrong, L"8.1.2"));
  EXPECT_EQ(0, facade_.checkMD5(Path("setup.exe"), wrong, L"", L"8.1.2"));
  // The record holds the computed digest even though the last check failed, and four calls leave
  // one entry: each call replaces the file instead of appending.
  EXPECT_EQ("8.1.2###a2004f37730b9445670a738fa0fc9ee5",
            ReadFileBytes(env_.root().path() + "/setup.exe.db"));
  EXPECT_TRUE(log.Contains(" MD5 of file " + env_.root().path() +
                           "/setup.exe is a2004f37730b9445670a738fa0fc9ee5"));
}

// A missing file is digested as zero bytes, which gives MD5's well-known empty-input value. The
// check fails, but the record is still written.
TEST_F(Md5Test, MissingFileHasTheDigestOfNothing) {
  EXPECT_EQ(0, facade_.checkMD5(Path("gone.exe"), L"x", L"y", L"1.0"));
  EXPECT_EQ("1.0###d41d8cd98f00b204e9800998ecf8427e",
            ReadFileBytes(env_.root().path() + "/gone.exe.db"));
}

TEST_F(Md5Test, LargeFileIsDigestedInBlocks) {
  // The odd size means no even block size divides it, so the last read is a short one and must be
  // digested at its real length.
  std::string content = TestServer::RandomBytes(3 * MiB + 17, 27);
  std::ofstream(env_.root().path() + "/big.bin", std::ios::binary) << content;
  EXPECT_EQ(1, facade_.checkMD5(Path("big.bin"), Md5Hex(content), L"", L"v"));
}

}  // namespace
}  // namespace enginetest
