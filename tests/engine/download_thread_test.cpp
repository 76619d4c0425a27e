// One range transfer of a download worker against servers that behave and that do
// not: what reaches the file, and where DownloadedPos ends.
#include "engine/download_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine_test_support.h"
#include "faulty_file_system.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "support/deadline.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

using testserver::Behaviour;
using testserver::TestServer;

// A failed open is reported with EXPECT_TRUE because ASSERT_TRUE can't be used in a function that
// returns a value; the caller then gets a null pointer and the test runs on. `created` is not
// looked at, so the helper serves existing and new files alike.
std::unique_ptr<platform::PositionedFile> OpenTarget(const platform::FileSystem& files,
                                                     const std::string& path) {
  bool created = false;
  int error = 0;
  auto file = files.OpenForUpdate(platform::FromNativePath(path), &created, &error);
  EXPECT_TRUE(file) << path << ": " << error;
  return file;
}

constexpr int64_t MiB = 1048576;
constexpr int64_t kSize = 2 * MiB + 1000;  // task 1: 0..MiB-1, task 2 (last): MiB..kSize
// Fills every byte that no transfer has written yet, so a write outside the expected range shows
// up as a difference.
constexpr char kSentinel = '\x5a';

class RangeTransferTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter chooses HTTPS (true) or HTTP (false) for the server.
  RangeTransferTest() : server_(GetParam()), content_(TestServer::RandomBytes(kSize, 7)) {
    path_ = dir_.path() + "/target.bin";
    // The file as a resumed download would find it: full size, nothing real yet.
    std::ofstream(path_, std::ios::binary) << std::string(kSize, kSentinel);
    file_ = OpenTarget(files_, path_);
  }

  // Called again within a test, it changes how the same path answers from then on.
  void Serve(Behaviour b = Behaviour()) { server_->AddFile("/f.bin", content_, b); }

  // Task 1 (a middle task) or task 2 (the last one) of the file.
  std::unique_ptr<DownloadTask> MakeTask(int id) {
    auto t = std::make_unique<DownloadTask>();
    t->TaskId = id;
    // Task ids count from 1 in steps of one MiB: id 1 starts at 0, id 2 at 1048576.
    t->StartPos = (id - 1) * MiB;
    // The two kinds of task end differently. A middle task's EndPos is the offset of its last byte
    // (1048575), while the last task's EndPos is the file size (2098152), one past its last byte.
    t->EndPos = id == 1 ? MiB - 1 : kSize;
    t->DownloadedPos = t->StartPos;
    t->total = kSize;
    t->RemotePath = server_->Url("/f.bin");
    return t;
  }

  // Runs one attempt of `task` on a worker on this thread.
  void RunOnce(DownloadTask* task) {
    // run() is called directly instead of start(), so the attempt is over when it returns and the
    // task can be checked without waiting. Each call builds a new worker, so no connection carries
    // over between attempts.
    CDownloadThread worker(platform::NamedMutex("mutex_for_downloadthread"), file_.get(),
                           TestCurlSettings());
    worker.assign(task);
    worker.run();
  }

  // Reads through a second handle while file_ is still open, so the bytes count only once WriteAt
  // has really passed them on.
  std::string FileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The file holds the real bytes in [from, to) and untouched bytes elsewhere.
  void ExpectFile(int64_t from, int64_t to) const {
    std::string bytes = FileBytes();
    // The size must stay at kSize: a transfer may neither cut the file nor write past its end.
    ASSERT_EQ(static_cast<size_t>(kSize), bytes.size());
    std::string expected(kSize, kSentinel);
    expected.replace(from, to - from, content_, from, to - from);
    // Compared inside EXPECT_TRUE so that a failure prints the range and not two megabytes of
    // binary data. With from equal to to, the whole file must still be untouched.
    EXPECT_TRUE(bytes == expected) << "file differs in [" << from << ", " << to << ")";
  }

  // Members are destroyed in reverse order, so file_ is closed before dir_ goes; keep file_ below
  // dir_ and files_.
  testing_support::TempDir dir_;
  LoopbackServer server_;
  std::string content_;
  std::string path_;
  platform::FileSystem files_{platform::KnownFolders()};
  std::unique_ptr<platform::PositionedFile> file_;
};

TEST_P(RangeTransferTest, MiddleTaskGetsExactlyItsBytes) {
  Serve();
  auto task = MakeTask(1);
  RunOnce(task.get());
  // A complete middle task stops at 1048575, the offset of its last byte, although 1048576 bytes
  // were written.
  EXPECT_EQ(task->EndPos, task->DownloadedPos);
  // An attempt leaves TaskAttempted even when it fetched everything; only the next run, which
  // finds nothing left to fetch, sets TaskFinished, and it does not raise RequestTimes.
  EXPECT_EQ(TaskAttempted, task->TaskStatus);
  EXPECT_EQ(1, task->RequestTimes);
  ExpectFile(0, MiB);
  auto requests = server_->Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("bytes=0-1048575", requests[0].range);
  EXPECT_EQ(
      "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/62.0.3202.75 Safari/537.36",
      requests[0].userAgent);

  RunOnce(task.get());  // complete: no request
  EXPECT_EQ(TaskFinished, task->TaskStatus);
  EXPECT_EQ(1, task->RequestTimes);
  EXPECT_EQ(1u, server_->Requests().size());
}

TEST_P(RangeTransferTest, LastTaskEndsAtTheFileSize) {
  Serve();
  auto task = MakeTask(2);
  RunOnce(task.get());
  EXPECT_EQ(kSize, task->DownloadedPos);
  ExpectFile(MiB, kSize);
  // The last task asks up to its EndPos, 2098152, one past the final byte at 2098151. HTTP lets a
  // range run past the end, and the server answers with what exists.
  EXPECT_EQ("bytes=1048576-2098152", server_->Requests()[0].range);
}

// Each faulty answer must leave the position at StartPos and the file untouched, and must be
// refused for the expected reason, which the log line proves.
TEST_P(RangeTransferTest, AnswersThatDoNotBelongAtTheOffsetWriteNothing) {
  struct Case {
    const char* name;
    Behaviour b;
    const char* logged;
  };
  Behaviour ignore, wrongTotal, star, noSlash, missing, failing, leading, trailing, gzip;
  ignore.ignoreRange = true;
  // Announces 2098153 where the task expects 2098152.
  wrongTotal.announcedTotal = kSize + 1;
  star.starTotal = true;
  noSlash.noSlash = true;
  missing.errorStatus = 404;
  failing.errorStatus = 500;
  leading.leadingBytes = 16;  // counted by Content-Length
  trailing.extraBytes = 50000;
  gzip.headers = {{"Content-Encoding", "gzip"}};
  const Case cases[] = {
      {"range ignored", ignore, "refused the answer: status 200"},
      {"wrong total", wrongTotal, " HeaderCallback error1: 2098152 != Content-Range: bytes"},
      {"star total", star, " HeaderCallback error1: 2098152 != "},
      {"no slash", noSlash, " HeaderCallback error2: "},
      {"404 page", missing, "refused the answer: status 404"},
      {"500 page", failing, "refused the answer: status 500"},
      {"bytes before the range", leading, "refused the answer: status 206"},
      {"bytes after the range", trailing, "refused the answer: status 206"},
      {"content coding", gzip, "refused the answer: status 206"},
  };
  // Both tasks are tried because their EndPos follows different rules.
  for (int id : {1, 2}) {
    for (const Case& c : cases) {
      if (id == 1 && c.b.ignoreRange) continue;  // the whole file does start at byte 0
      SCOPED_TRACE(std::string(c.name) + ", task " + std::to_string(id));
      Serve(c.b);
      // A new capture for each case keeps a line logged by an earlier case from satisfying this
      // one.
      LogCapture log;
      auto task = MakeTask(id);
      RunOnce(task.get());
      EXPECT_EQ(task->StartPos, task->DownloadedPos);
      EXPECT_EQ(TaskAttempted, task->TaskStatus);
      EXPECT_TRUE(log.Contains(c.logged));
      ExpectFile(0, 0);
    }
  }
}

TEST_P(RangeTransferTest, WholeFileAnswerIsUsedOnlyFromByteZero) {
  Behaviour b;
  b.ignoreRange = true;
  Serve(b);
  auto task = MakeTask(1);
  RunOnce(task.get());
  // The server sends all 2098152 bytes, but the task takes the first 1048576 and leaves the rest
  // of the file alone.
  EXPECT_EQ(task->EndPos, task->DownloadedPos);
  ExpectFile(0, MiB);
}

TEST_P(RangeTransferTest, InterruptedTransfersResumeWhereTheyStopped) {
  // In each case -1 marks the fault that is not used.
  struct Case {
    const char* name;
    int64_t closeAfter, stallAfter;
  } cases[] = {{"closed", 300000, -1}, {"stalled", -1, 200000}, {"one byte short", MiB - 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Behaviour b;
    b.closeAfterBytes = c.closeAfter;
    b.stallAfterBytes = c.stallAfter;
    Serve(b);
    auto task = MakeTask(1);
    RunOnce(task.get());
    // Picks the fault in use, since the other is -1. For "one byte short", 1048575 bytes arrive,
    // but that position would equal EndPos and look complete, so 1048574 is expected; "closed"
    // simply gives 300000.
    int64_t reached = std::max(c.closeAfter, c.stallAfter);
    // The last byte of the task is not in the file yet, so the task is not complete.
    EXPECT_EQ(std::min(reached, MiB - 2), task->DownloadedPos);
    EXPECT_EQ(TaskAttempted, task->TaskStatus);
    Serve();
    // The same task goes to a new worker, so DownloadedPos alone carries the progress over.
    RunOnce(task.get());
    EXPECT_EQ(task->EndPos, task->DownloadedPos);
    ExpectFile(0, MiB);
    // Puts the sentinel back, so the next case can't pass on bytes this one left behind.
    ASSERT_EQ(MiB, file_->WriteAt(std::string(MiB, kSentinel).data(), MiB, 0));
  }
}

// One worker across several attempts: a connection that served well serves the next
// task; one whose attempt failed is not used again, and the task rests before it
// can be retried, longer after each failure in a row.
TEST_P(RangeTransferTest, KeepsAGoodConnectionAndDropsAFailedOne) {
  Serve();
  CDownloadThread worker(platform::NamedMutex("mutex_for_downloadthread"), file_.get(),
                         TestCurlSettings());
  worker.start();
  // Returns how long the worker took to become idle again, which includes any rest after a
  // failure. It relies on assign() having left ThreadIdle before the first check.
  auto attempt = [&](DownloadTask* task) {
    auto started = std::chrono::steady_clock::now();
    worker.assign(task);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return worker.state() == ThreadIdle; }))
        << "the attempt did not end";
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started)
        .count();
  };
  auto first = MakeTask(1);
  auto second = MakeTask(2);
  attempt(first.get());
  attempt(second.get());
  ExpectFile(0, kSize);

  Behaviour failing;
  failing.errorStatus = 500;
  Serve(failing);
  auto again = MakeTask(1);
  // Only lower bounds are checked, so a slow machine can't fail them: at least 100 ms after the
  // first failure and 200 ms after the second.
  EXPECT_GE(attempt(again.get()), 100);
  EXPECT_GE(attempt(again.get()), 200);
  EXPECT_EQ(2, again->failures);
  Serve();
  attempt(again.get());
  EXPECT_EQ(again->EndPos, again->DownloadedPos);
  // One success clears the count of failures in a row.
  EXPECT_EQ(0, again->failures);

  auto requests = server_->Requests();
  // Two good answers, two with status 500 and one good again. The assertion also guards the
  // indexing below.
  ASSERT_EQ(5u, requests.size());
  EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);  // kept
  EXPECT_EQ(requests[1].remotePort, requests[2].remotePort);  // kept: it had served well
  EXPECT_NE(requests[2].remotePort, requests[3].remotePort);  // the failed one dropped
  EXPECT_NE(requests[3].remotePort, requests[4].remotePort);
}

INSTANTIATE_TEST_SUITE_P(Schemes, RangeTransferTest, ::testing::Bool(), SchemeName);

TEST(RangeTransferDisk, ShortWriteAdvancesOnlyByTheBytesWritten) {
  LoopbackServer server(false);
  std::string content = TestServer::RandomBytes(MiB, 3);
  server->AddFile("/f.bin", content);
  testing_support::TempDir dir;
  const std::string path = dir.path() + "/f.bin";
  FaultyFileSystem full;
  full.capacity = 70000;
  auto file = OpenTarget(full, path);
  auto task = std::make_unique<DownloadTask>();
  task->TaskId = 1;
  // The only task is also the last one, so its EndPos is the file size.
  task->EndPos = task->total = MiB;
  task->RemotePath = server->Url("/f.bin");
  LogCapture log;
  {
    CDownloadThread worker(platform::NamedMutex("mutex_for_downloadthread"), file.get(),
                           TestCurlSettings());
    worker.assign(task.get());
    worker.run();
  }
  // The position follows what the disk accepted, 70000 bytes, not what the server sent.
  EXPECT_EQ(70000, task->DownloadedPos);
  EXPECT_TRUE(content.substr(0, 70000) == testing_support::ReadFileBytes(path)) << "file differs";
  EXPECT_TRUE(log.Contains(" Write Error. Task id："));
}

TEST(RangeTransferDisk, OffsetsBeyond4GiBLandInPlace) {
  LoopbackServer server(false);
  const int64_t size = 6LL * 1024 * MiB + 12345;
  // The content is computed from the offset, so the test never holds 6 GiB in memory.
  server->AddGeneratedFile("/huge.bin", size);
  testing_support::TempDir dir;
  std::string path = dir.path() + "/huge.bin";
  platform::FileSystem files{platform::KnownFolders()};
  auto file = OpenTarget(files, path);  // sparse: only the task's bytes take room
  DownloadTask task;
  task.TaskId = 5121;
  // This is 5368709120; cut to 32 bits it would become 1073741824, and the bytes would land at 1
  // GiB.
  task.StartPos = task.DownloadedPos = 5120 * MiB;  // past every 32-bit offset
  task.EndPos = task.StartPos + MiB - 1;
  task.total = size;
  task.RemotePath = server->Url("/huge.bin");
  {
    CDownloadThread worker(platform::NamedMutex("mutex_for_downloadthread"), file.get(),
                           TestCurlSettings());
    worker.assign(&task);
    worker.run();
  }
  EXPECT_EQ(task.EndPos, task.DownloadedPos);
  // The new file ends right after the task's last byte, at 5369757696, so a shortened offset would
  // also show in the size.
  EXPECT_EQ(static_cast<uintmax_t>(task.EndPos + 1), std::filesystem::file_size(path));
  std::string bytes(MiB, '\0');
  std::ifstream in(path, std::ios::binary);
  in.seekg(task.StartPos);
  ASSERT_TRUE(in.read(bytes.data(), MiB));
  for (int64_t i = 0; i < MiB; ++i) {
    // Stops at the first wrong byte and names its offset in the whole file.
    if (bytes[i] != TestServer::GeneratedByte(task.StartPos + i)) {
      FAIL() << "byte " << task.StartPos + i << " differs";
    }
  }
}

}  // namespace
}  // namespace enginetest
