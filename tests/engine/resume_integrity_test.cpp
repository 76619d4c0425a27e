// Downloads that must not end with wrong bytes or lose what they had: a full disk,
// a power loss after a plan save, a remote file that changed, a failed size request,
// a digest that did not match, a kill in the middle; and connections kept per worker.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "engine/download_impl.h"
#include "engine_test_support.h"
#include "faulty_file_system.h"
#include "platform/code_page.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testing_support::ReadFileBytes;
using testserver::Behaviour;
using testserver::TestServer;

DownloadLimits ShortLimits() {
  DownloadLimits limits;
  limits.stallReportMs = 300;
  limits.stallGiveUpMs = 1500;
  return limits;
}

CurlSettings ShortTransfers() {
  CurlSettings curl = TestCurlSettings();
  curl.rangeTimeoutMs = 1500;
  return curl;
}

class IntegrityTest : public ::testing::TestWithParam<bool> {
 protected:
  IntegrityTest()
      : files_(new FaultyFileSystem),
        env_(EnvWithFiles(std::unique_ptr<platform::FileSystem>(files_))),
        // A slowed run (sanitizer, busy machine) may leave a worker idle for seconds while
        // the controller saves its plan: connections must show the client's reuse, not
        // the server's idle limit.
        server_(GetParam(), 60),
        context_{*env_, tracker_, ShortTransfers()},
        facade_(context_, probe_, ShortLimits()) {}

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  int Download(const std::string& url, const std::string& name = "f.bin") {
    return facade_.SuperDownloadFile(platform::FromUtf8(url), platform::FromUtf8(Path(name)));
  }
  // Starts a download of `urlPath` and stops it once some bytes are in, as a kill
  // after a plan save would leave it.
  void DownloadPart(const std::string& urlPath, const std::string& name = "f.bin") {
    CDownloader d(context_, server_->Url(urlPath), Path(name), Path(name + ".xml"), 10);
    ASSERT_EQ(errSuccess, d.downloadInit("Download"));
    d.start();
    for (int i = 0; i < 2000 && d.downloadInfo().downloaded < 3 * 200000; ++i) d.waitForChange(5);
    d.stop();
    d.wait();
  }
  int RangeRequests(const std::string& path) {
    int count = 0;
    for (const auto& r : server_->Requests()) count += r.path == path && !r.range.empty();
    return count;
  }

  testing_support::TempDir dir_;
  FaultyFileSystem* files_;  // owned by env_
  std::unique_ptr<platform::Env> env_;
  RecordingTracker tracker_;
  FakeNetworkProbe probe_;
  LoopbackServer server_;
  EngineContext context_;
  CDownLoadImpl facade_;
};

TEST_P(IntegrityTest, AFullDiskFailsBeforeAnyRangeIsAsked) {
  server_->AddFile("/f.bin", TestServer::RandomBytes(3 * MiB, 1));
  files_->capacity = MiB;
  LogCapture log;
  EXPECT_EQ(-1, Download(server_->Url("/f.bin")));
  EXPECT_TRUE(
      log.Contains("No room for 3145728 bytes at " + Path("f.bin") + ": No space left on device"));
  EXPECT_EQ(0, RangeRequests("/f.bin"));
  EXPECT_FALSE(std::filesystem::exists(Path("f.bin")));  // made by this run, never written
  EXPECT_EQ(facade_.lastFailure(), DownloadFailure::kNoSpace) << "the result alone says -1";

  files_->capacity = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(1, Download(server_->Url("/f.bin")));
  EXPECT_EQ(facade_.lastFailure(), DownloadFailure::kNone) << "each download says its own";
}

// What the plan counts as finished must be on the disk when the plan is saved: at
// every save, the bytes as of the last flush (what a power loss leaves) hold every
// byte the saved plan counts.
TEST_P(IntegrityTest, SavedPlansCountOnlyFlushedBytes) {
  std::string content = TestServer::RandomBytes(3 * MiB + 5, 2);
  Behaviour slow;
  slow.bytesPerSecond = 2 * MiB;  // a few saves per task
  server_->AddFile("/f.bin", content, slow);
  int saves = 0;
  int countedButNotDurable = 0;
  files_->afterAtomicWrite = [&](const std::wstring& path) {
    CDownloadTaskManager saved(context_, "", "", platform::ToAnsi(path));
    saved.loadTaskFile();
    std::string durable = files_->Durable();
    for (const DownloadTask* t : saved.downloadTasks()) {
      int64_t counted = t->DownloadedPos - t->StartPos;
      if (counted > 0 && (static_cast<int64_t>(durable.size()) < t->StartPos + counted ||
                          durable.compare(t->StartPos, counted, content, t->StartPos, counted))) {
        countedButNotDurable++;
      }
    }
    saves++;
  };
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  files_->afterAtomicWrite = nullptr;
  EXPECT_TRUE(files_->Durable() == content);
  EXPECT_GE(saves, 4);
  EXPECT_EQ(0, countedButNotDurable);
}

TEST_P(IntegrityTest, TheTargetHasItsFullSizeFromTheStart) {
  Behaviour slow;
  slow.stallAfterBytes = 200000;
  server_->AddFile("/f.bin", TestServer::RandomBytes(3 * MiB + 5, 3), slow);
  DownloadPart("/f.bin");
  EXPECT_EQ(3 * MiB + 5, static_cast<int64_t>(std::filesystem::file_size(Path("f.bin"))));
  // A resumed run keeps what the first one got.
  server_->AddFile("/f.bin", TestServer::RandomBytes(3 * MiB + 5, 3));
  server_->ClearRequests();
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == TestServer::RandomBytes(3 * MiB + 5, 3));
  for (const auto& r : server_->Requests()) {
    EXPECT_TRUE(r.range.empty() || r.range.find("=0-") == std::string::npos) << r.range;
  }
}

// A kill at any moment leaves a target the engine made with its plan beside it (a
// target without one is not the engine's to continue).
TEST_P(IntegrityTest, ThePlanIsSavedBeforeTheTargetIsMade) {
  server_->AddFile("/f.bin", TestServer::RandomBytes(2 * MiB, 10));
  std::vector<bool> planBeside;
  files_->beforeOpenForUpdate = [&](const std::wstring& path) {
    planBeside.push_back(files_->Exists(path + L".xml"));
  };
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  EXPECT_EQ(std::vector<bool>{true}, planBeside);
}

TEST_P(IntegrityTest, AChangedRemoteFileIsFetchedAnew) {
  const std::string before = TestServer::RandomBytes(3 * MiB, 4);
  const std::string after = TestServer::RandomBytes(3 * MiB, 5);
  Behaviour stalling;
  stalling.stallAfterBytes = 200000;
  stalling.headers = {{"ETag", "\"first\""}};
  server_->AddFile("/f.bin", before, stalling);
  DownloadPart("/f.bin");
  Behaviour changed;
  changed.headers = {{"ETag", "\"second\""}};
  server_->AddFile("/f.bin", after, changed);
  LogCapture log;
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == after);
  EXPECT_TRUE(log.Contains("The remote file changed"));
}

TEST_P(IntegrityTest, AFailedSizeRequestLeavesTheTargetAndItsPlanAlone) {
  std::ofstream(Path("f.bin"), std::ios::binary) << "earlier bytes";
  std::ofstream(Path("f.bin.xml"), std::ios::binary) << "<TaskInfo>earlier plan</TaskInfo>";
  const std::string nobody = std::string(GetParam() ? "https" : "http") + "://127.0.0.1:1/f.bin";
  EXPECT_EQ(-1, Download(nobody));
  EXPECT_EQ("earlier bytes", ReadFileBytes(Path("f.bin")));
  EXPECT_EQ("<TaskInfo>earlier plan</TaskInfo>", ReadFileBytes(Path("f.bin.xml")));
}

// A size request that fails while a download resumes says nothing about the file:
// the plan and its bytes stay, and the run that gets a size fetches only what is
// missing. Requests of the path are numbered from the resumed run's first, the
// leftover check's; the plan check's five attempts follow it.
TEST_P(IntegrityTest, AFailedSizeRequestOfAResumeKeepsThePlanAndItsBytes) {
  const struct {
    const char* name;
    std::vector<int> failing;  // requests answered 503
    std::vector<int> results;  // of the runs, until one succeeds
  } cases[] = {
      {"once, at the plan check", {1}, {1}},
      {"at every attempt of the plan check", {1, 2, 3, 4, 5}, {-1, 1}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string urlPath = "/blip" + std::to_string(i) + ".bin";
    const std::string name = "blip" + std::to_string(i) + ".bin";
    const std::string content = TestServer::RandomBytes(3 * MiB + 5, 11 + i);
    Behaviour stalling;
    stalling.stallAfterBytes = 200000;
    server_->AddFile(urlPath, content, stalling);
    DownloadPart(urlPath, name);
    CDownloadTaskManager saved(context_, "", "", Path(name + ".xml"));
    saved.loadTaskFile();
    ASSERT_EQ(3u, saved.downloadTasks().size());
    ASSERT_TRUE(saved.hasDownloadedBytes());

    Behaviour blip;
    blip.errorRequests = cases[i].failing;
    server_->SetBehaviour(urlPath, blip);
    server_->ClearRequests();
    LogCapture log;
    std::vector<int> results;
    while (results.size() < cases[i].results.size())
      results.push_back(Download(server_->Url(urlPath), name));
    EXPECT_EQ(cases[i].results, results);
    EXPECT_TRUE(ReadFileBytes(Path(name)) == content);
    EXPECT_FALSE(log.Contains(" taskinfo file error"));
    for (const auto& r : server_->Requests()) {
      if (r.range.empty()) continue;
      int64_t first = std::stoll(r.range.substr(r.range.find('=') + 1));
      const DownloadTask* task = saved.downloadTasks()[std::min<int64_t>(first / MiB, 2)];
      EXPECT_GE(first, task->DownloadedPos.load()) << r.range << ": a byte on disk asked again";
    }
  }
}

TEST_P(IntegrityTest, ATargetThisRunMadeAndNeverWroteIsRemoved) {
  Behaviour refusing;
  refusing.starTotal = true;  // the size comes, no range is usable
  server_->AddFile("/f.bin", std::string(2 * MiB, 'r'), refusing);
  EXPECT_EQ(-3, Download(server_->Url("/f.bin")));
  EXPECT_FALSE(std::filesystem::exists(Path("f.bin")));
  EXPECT_FALSE(std::filesystem::exists(Path("f.bin.xml")));
}

TEST_P(IntegrityTest, APlanWithoutItsTargetIsNotTrusted) {
  std::string content = TestServer::RandomBytes(2 * MiB + 1, 6);
  server_->AddFile("/f.bin", content);
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  std::filesystem::remove(Path("f.bin"));  // its plan says "all finished"
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
}

TEST_P(IntegrityTest, ADigestMismatchMakesTheNextRunDownloadAgain) {
  std::string content = TestServer::RandomBytes(2 * MiB + 1, 7);
  server_->AddFile("/f.bin", content);
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  {
    std::fstream damage(Path("f.bin"), std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(MiB + 3);
    damage.put(static_cast<char>(~content[MiB + 3]));
  }
  const std::wstring right = Md5Hex(content);
  EXPECT_EQ(0, facade_.checkMD5(platform::FromUtf8(Path("f.bin")), right, right, L"v"));
  server_->ClearRequests();
  ASSERT_EQ(1, Download(server_->Url("/f.bin")));
  EXPECT_EQ(2, RangeRequests("/f.bin"));
  EXPECT_EQ(1, facade_.checkMD5(platform::FromUtf8(Path("f.bin")), right, right, L"v"));
}

TEST_P(IntegrityTest, EachWorkerKeepsItsConnection) {
  std::string content = TestServer::RandomBytes(30 * MiB, 8);
  server_->AddFile("/f.bin", content);
  // The usual time-outs: 30 MiB cannot meet the fixture's short ones under a sanitizer.
  EngineContext roomy{*env_, tracker_, TestCurlSettings()};
  CDownLoadImpl facade(roomy, probe_);
  ASSERT_EQ(1, facade.SuperDownloadFile(platform::FromUtf8(server_->Url("/f.bin")),
                                        platform::FromUtf8(Path("f.bin"))));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
  std::set<int> connections;
  for (const auto& r : server_->Requests()) {
    if (!r.range.empty()) connections.insert(r.remotePort);
  }
  EXPECT_EQ(30, RangeRequests("/f.bin"));
  EXPECT_LE(connections.size(), 10u);
}

TEST_P(IntegrityTest, UnreadableBytesDoNotMatchTheirDigest) {
  std::string content = TestServer::RandomBytes(3 * MiB, 9);
  std::ofstream(Path("f.bin"), std::ios::binary) << content;
  files_->failReads = true;
  const std::wstring right = Md5Hex(content);
  EXPECT_EQ(0, facade_.checkMD5(platform::FromUtf8(Path("f.bin")), right, right, L"v"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, IntegrityTest, ::testing::Bool(), SchemeName);

}  // namespace
}  // namespace enginetest
