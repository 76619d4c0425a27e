// The download controller: whole downloads with ten workers, resume, stop while
// transfers run, the progress record and its arithmetic.
#include "engine/downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine_test_support.h"
#include "platform/clock.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testserver::Behaviour;
using testserver::TestServer;

using testing_support::ReadFileBytes;

// Ticks move only when told; sleeping takes real time (so idle loops stay idle).
class StillClock : public platform::Clock {
 public:
  uint32_t TickCount() override { return ticks; }
  platform::LocalTime Now() override { return {}; }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::atomic<uint32_t> ticks{5000};
};

// The system's clock, counting how often its ticks are read: the controller reads
// them once per pass, so the count is the number of its wake-ups.
class CountingClock : public platform::Clock {
 public:
  uint32_t TickCount() override {
    ++reads;
    return system_.TickCount();
  }
  platform::LocalTime Now() override { return system_.Now(); }
  void SleepMs(uint32_t ms) override { system_.SleepMs(ms); }
  std::atomic<int> reads{0};

 private:
  platform::SystemClock system_;
};

class DownloaderTest : public ::testing::TestWithParam<bool> {
 protected:
  DownloaderTest() : server_(GetParam()), context_{env_.env(), tracker_, TestCurlSettings()} {}

  std::string Path(const std::string& name) const { return env_.root().path() + "/" + name; }

  std::unique_ptr<CDownloader> Make(const std::string& urlPath, int threads = 10) {
    return std::make_unique<CDownloader>(context_, server_->Url(urlPath), Path("f.bin"),
                                         Path("f.bin.xml"), threads);
  }

  // Runs a started download until the controller stops by itself.
  static void RunToEnd(CDownloader& d) {
    for (int i = 0; i < 20000 && d.state() != Stopping; ++i) d.waitForChange(5);
    ASSERT_EQ(Stopping, d.state());
    d.wait();
  }

  testing_support::TestEnv env_;
  RecordingTracker tracker_;
  LoopbackServer server_;
  EngineContext context_;
};

TEST_P(DownloaderTest, DownloadsTheWholeFileWithTenWorkers) {
  const int64_t size = 5 * MiB + 3;
  std::string content = TestServer::RandomBytes(size, 11);
  server_->AddFile("/f.bin", content);
  LogCapture log;
  auto d = Make("/f.bin");
  ASSERT_EQ(errSuccess, d->downloadInit("Download"));
  EXPECT_EQ(1, d->start());
  RunToEnd(*d);
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
  EXPECT_TRUE(d->hasActivity());
  EXPECT_TRUE(d->plan().isAllFinished());
  d->updateDownloadInfo();
  DownloadInfo info = d->downloadInfo();
  EXPECT_EQ(size + 1, info.downloaded);
  EXPECT_EQ(100.0, info.percent);
  EXPECT_EQ(5, info.requestTimes);
  EXPECT_TRUE(log.Contains(" Download will stop"));
  EXPECT_TRUE(log.Contains(" Download Stopped！"));
  EXPECT_FALSE(log.Contains("Mission Failed"));
  // The resume file holds the finished plan.
  std::string xml = ReadFileBytes(Path("f.bin.xml"));
  size_t finished = 0;
  for (size_t p = 0; (p = xml.find("<TaskStatus>1</TaskStatus>", p)) != std::string::npos; ++p) {
    finished++;
  }
  EXPECT_EQ(5u, finished);
}

TEST_P(DownloaderTest, CompletePlanHandsOutNothing) {
  const int64_t size = 3 * MiB;
  std::string content = TestServer::RandomBytes(size, 12);
  server_->AddFile("/f.bin", content);
  {
    auto first = Make("/f.bin");
    ASSERT_EQ(errSuccess, first->downloadInit("Download"));
    first->start();
    RunToEnd(*first);
  }
  server_->ClearRequests();
  auto again = Make("/f.bin");
  ASSERT_EQ(errSuccess, again->downloadInit("Download"));
  again->start();
  RunToEnd(*again);
  EXPECT_FALSE(again->hasActivity());
  EXPECT_EQ(0, server_->CountRequests("GET", "/f.bin"));
  EXPECT_TRUE(ReadFileBytes(Path("f.bin")) == content);
}

TEST_P(DownloaderTest, StopWaitsForRunningTransfersAndKeepsTheirProgress) {
  const int64_t size = 4 * MiB;
  std::string content = TestServer::RandomBytes(size, 13);
  Behaviour slow;
  slow.bytesPerSecond = 256 * 1024;
  slow.stallAfterBytes = 512 * 1024;
  server_->AddFile("/f.bin", content, slow);
  LogCapture log;
  auto d = Make("/f.bin");
  ASSERT_EQ(errSuccess, d->downloadInit("Download"));
  d->start();
  for (int i = 0; i < 400 && d->downloadInfo().downloaded < 4 + 100000; ++i) {
    d->waitForChange(5);
  }
  auto stopAt = std::chrono::steady_clock::now();
  d->stop();
  d->wait();
  auto took = std::chrono::steady_clock::now() - stopAt;
  EXPECT_LT(took, std::chrono::milliseconds(context_.curl.rangeTimeoutMs + 1500));
  EXPECT_TRUE(log.Contains(" Stopping Download,Mission Failed"));
  EXPECT_FALSE(d->plan().isAllFinished());

  // The saved plan resumes from the bytes that are really in the file.
  CDownloadTaskManager saved(context_, server_->Url("/f.bin"), Path("f.bin"), Path("f.bin.xml"));
  ASSERT_EQ(errSuccess, saved.loadDownloadTask("Download"));
  std::string file = ReadFileBytes(Path("f.bin"));
  int64_t progressed = 0;
  for (const DownloadTask* t : saved.downloadTasks()) {
    int64_t done = t->DownloadedPos - t->StartPos;
    progressed += done;
    EXPECT_TRUE(file.compare(t->StartPos, done, content, t->StartPos, done) == 0) << t->TaskId;
  }
  EXPECT_GT(progressed, 0);
  EXPECT_LT(progressed, size);
}

TEST_P(DownloaderTest, InitReportsMissingSizeAndUnopenableTarget) {
  auto noSize = Make("/absent.bin");
  EXPECT_EQ(errGetSizeFailed, noSize->downloadInit("Download"));
  noSize->stop();
  noSize->wait();

  server_->AddFile("/f.bin", "abc");
  CDownloader noFolder(context_, server_->Url("/f.bin"), Path("missing/f.bin"),
                       Path("missing/f.bin.xml"), 10);
  EXPECT_EQ(errInitFailed, noFolder.downloadInit("Download"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, DownloaderTest, ::testing::Bool(), SchemeName);

TEST(DownloaderRecord, AverageSpeedDividesFirst) {
  struct Case {
    int64_t downloaded, time, speed;
  } cases[] = {{2500, 1000, 2000}, {999, 1000, 0}, {5000, 0, 0}, {10 * MiB, 2000, 5242000}};
  for (const Case& c : cases) {
    DownloadInfo info;
    info.downloaded = c.downloaded;
    info.downloadTime = c.time;
    EXPECT_EQ(c.speed, CDownloader::averageSpeed(info)) << c.downloaded << "/" << c.time;
  }
}

// The system's Env with `clock` in place of its own.
std::unique_ptr<platform::Env> EnvWithClock(std::unique_ptr<platform::Clock> clock) {
  platform::EnvParts parts = platform::Env::SystemParts();
  parts.clock = std::move(clock);
  return std::make_unique<platform::Env>(std::move(parts));
}

TEST(DownloaderRecord, UpdatesCountTimeOnlyWhenTheTickMoves) {
  LoopbackServer server(false);
  server->AddFile("/f.bin", std::string(300, 'a'));
  testing_support::TempDir dir;
  auto clock = std::make_unique<StillClock>();
  StillClock* ticks = clock.get();
  auto env = EnvWithClock(std::move(clock));
  RecordingTracker tracker;
  EngineContext context{*env, tracker, TestCurlSettings()};
  CDownloader d(context, server->Url("/f.bin"), dir.path() + "/f.bin", dir.path() + "/f.xml", 1);
  ASSERT_EQ(errSuccess, d.downloadInit(""));
  EXPECT_EQ(5000u, d.downloadInfo().tick);

  d.updateDownloadInfo();  // same millisecond: nothing changes
  EXPECT_EQ(0, d.downloadInfo().downloadTime);
  EXPECT_EQ(0, d.downloadInfo().downloaded);

  ticks->ticks += 40;
  d.updateDownloadInfo();
  DownloadInfo info = d.downloadInfo();
  EXPECT_EQ(5040u, info.tick);
  EXPECT_EQ(40, info.downloadTime);
  EXPECT_EQ(1, info.downloaded);  // one task, nothing fetched
  EXPECT_DOUBLE_EQ(0.33, info.percent);
  d.updateDownloadInfo();
  EXPECT_EQ(40, d.downloadInfo().downloadTime);
}

// While every worker waits for bytes that do not come, the controller rests on its
// workers: over a quiet second it wakes only for its bounded wait (about every
// 20 ms, so the progress record stays fresh), not once a millisecond.
TEST(DownloaderRest, ControllerWakesRarelyWhileItsWorkersWait) {
  LoopbackServer server(false);
  Behaviour mute;
  mute.stallAfterBytes = 0;
  server->AddFile("/f.bin", std::string(12 * MiB, 'q'), mute);
  testing_support::TempDir dir;
  auto clock = std::make_unique<CountingClock>();
  CountingClock* ticks = clock.get();
  auto env = EnvWithClock(std::move(clock));
  RecordingTracker tracker;
  EngineContext context{*env, tracker, TestCurlSettings()};
  CDownloader d(context, server->Url("/f.bin"), dir.path() + "/f.bin", dir.path() + "/f.xml", 10);
  ASSERT_EQ(errSuccess, d.downloadInit(""));
  d.start();
  for (int i = 0; i < 2000 && server->CountRequests("GET", "/f.bin") < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(10, server->CountRequests("GET", "/f.bin"));
  ticks->reads = 0;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int wakes = ticks->reads;
  server->Stop();  // the waiting transfers end
  d.stop();
  d.wait();
  EXPECT_GE(wakes, 10) << "the controller's wait is bounded";
  EXPECT_LE(wakes, 100) << "the controller rests while nothing happens";
}

// How many bytes of the file at `path` were written, for content without zero bytes
// (a byte not yet written reads as zero).
int64_t WrittenBytes(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  return static_cast<int64_t>(bytes.size()) - std::count(bytes.begin(), bytes.end(), '\0');
}

// Bytes the resume file at `path` counts as downloaded.
int64_t SavedBytes(const EngineContext& context, const std::string& path) {
  CDownloadTaskManager saved(context, "", "", path);
  saved.loadTaskFile();
  int64_t sum = 0;
  for (const DownloadTask* t : saved.downloadTasks()) sum += t->DownloadedPos - t->StartPos;
  return sum;
}

// Between the 10 % steps the plan is saved once the save interval has passed with more
// bytes finished, so a kill loses only what arrived since. Ticks move only when told; the
// bytes arrive in real time, slowly, each answer stalling after 512 KiB until the range
// times out, so the next 10 % step (3.2 MiB) is more than ten seconds away even for a
// sanitizer's slow run, and no step save can stand in for the timed one.
TEST(DownloaderSaves, AnIntervalWithProgressSavesThePlan) {
  LoopbackServer server(false);
  std::string content = TestServer::RandomBytes(32 * MiB, 41);
  std::replace(content.begin(), content.end(), '\0', 'z');
  Behaviour slow;
  slow.bytesPerSecond = 256 * 1024;
  slow.stallAfterBytes = 512 * 1024;
  server->AddFile("/f.bin", content, slow);
  testing_support::TempDir dir;
  const std::string target = dir.path() + "/f.bin";
  const std::string plan = target + ".xml";
  auto clock = std::make_unique<StillClock>();
  StillClock* ticks = clock.get();
  auto env = EnvWithClock(std::move(clock));
  RecordingTracker tracker;
  std::atomic<bool> cancelled{false};
  EngineContext context{*env, tracker, TestCurlSettings()};
  context.curl.cancelled = &cancelled;  // ends the slow transfer at the end
  CDownloader d(context, server->Url("/f.bin"), target, plan, 1);
  ASSERT_EQ(errSuccess, d.downloadInit(""));
  d.start();
  // Waits until the target holds more than `bytes`; how many it then holds.
  auto writtenBeyond = [&](int64_t bytes) {
    int64_t written = 0;
    for (int i = 0; i < 2000 && (written = WrittenBytes(target)) <= bytes; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return written;
  };
  // Waits until the resume file counts more than `bytes`; what it then counts.
  auto savedBeyond = [&](int64_t bytes) {
    int64_t saved = 0;
    for (int i = 0; i < 2000 && (saved = SavedBytes(context, plan)) <= bytes; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return saved;
  };

  int64_t before = writtenBeyond(32 * 1024);
  EXPECT_EQ(0, SavedBytes(context, plan)) << "no save while the clock stands";
  ticks->ticks += 1;  // the first progress: a 10 % step save
  int64_t first = savedBeyond(0);
  EXPECT_GE(first, before);

  writtenBeyond(first + 32 * 1024);
  const uint32_t half = CDownloader::kTimedSaveMs / 2;
  ticks->ticks += half;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(first, SavedBytes(context, plan)) << "half the interval is not yet due";

  int64_t atTheInterval = writtenBeyond(first);
  ticks->ticks += CDownloader::kTimedSaveMs - half;  // the interval since the first save
  int64_t timed = savedBeyond(first);
  EXPECT_GE(timed, atTheInterval) << "the save counts every byte written before it was due";
  EXPECT_LT(timed, static_cast<int64_t>(content.size()) / 10);

  cancelled = true;
  d.stop();
  d.wait();
}

}  // namespace
}  // namespace enginetest
