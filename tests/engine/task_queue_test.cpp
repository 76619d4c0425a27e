// Worker threads, the pool's lists and the task queue's lists.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "engine/download_thread_manager.h"
#include "engine/task_manager.h"
#include "engine/thread_manager.h"
#include "engine_test_support.h"
#include "platform/sync.h"
#include "support/test_env.h"

namespace enginetest {
namespace {

// The caller owns the task until it moves it into a queue; popTask() then hands out plain
// pointers.
std::unique_ptr<Task> MakeTask(int32_t id, int32_t status = TaskWaiting) {
  auto task = std::make_unique<Task>();
  task->TaskId = id;
  task->TaskStatus = status;
  return task;
}

// Polls `done` for up to two seconds.
template <typename Pred>
bool Eventually(Pred done) {
  // `done` may run up to 2000 times here and once more below, so it must bear being repeated. That
  // last call decides the result.
  for (int i = 0; i < 2000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST(TaskQueue, HandsOutTheLastPendingTaskFirst) {
  CTaskManager queue;
  for (int id = 1; id <= 3; ++id) EXPECT_EQ(1, queue.addTask(MakeTask(id)));
  Task* first = queue.popTask();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(3, first->TaskId);
  EXPECT_EQ(TaskRunning, first->TaskStatus);
  EXPECT_EQ(2, queue.popTask()->TaskId);
  EXPECT_EQ(1, queue.popTask()->TaskId);
  EXPECT_EQ(nullptr, queue.popTask());
  // Nothing is pending any more, but running tasks still count as unfinished.
  EXPECT_TRUE(queue.hasUnfinishedTasks());  // all three run
}

TEST(TaskQueue, AttemptedTaskReturnsToTheEndOfPending) {
  CTaskManager queue;
  for (int id = 1; id <= 3; ++id) queue.addTask(MakeTask(id));
  Task* third = queue.popTask();
  Task* second = queue.popTask();
  third->TaskStatus = TaskAttempted;
  second->TaskStatus = TaskFinished;
  queue.requeueTasks();
  // The third task went back to the end of the pending list, and popTask() takes from the end, so
  // it comes out again before task 1. The finished second task does not return.
  EXPECT_EQ(third, queue.popTask());
  EXPECT_EQ(1, queue.popTask()->TaskId);
  EXPECT_EQ(nullptr, queue.popTask());
}

TEST(TaskQueue, FinishedTasksAreNeverHandedOut) {
  CTaskManager queue;
  // The status a task brings along decides: one added as finished never becomes pending.
  queue.addTask(MakeTask(1, TaskFinished));
  queue.addTask(MakeTask(2, TaskFinished));
  EXPECT_FALSE(queue.hasPendingTasks());
  EXPECT_FALSE(queue.hasUnfinishedTasks());
  EXPECT_EQ(nullptr, queue.popTask());
}

TEST(TaskQueue, RefusesNullTasksAndClears) {
  CTaskManager queue;
  EXPECT_EQ(0, queue.addTask(nullptr));
  EXPECT_EQ(0, queue.addPending(nullptr));
  EXPECT_EQ(0, queue.addActive(nullptr));
  queue.addTask(MakeTask(1));
  queue.clear();
  EXPECT_FALSE(queue.hasPendingTasks());
  EXPECT_FALSE(queue.hasUnfinishedTasks());
  EXPECT_EQ(0, queue.tasksCount());
}

class CountingThread : public CThread {
 public:
  using CThread::CThread;
  // The thread must be joined here and not in the base class: by then `ran` would be destroyed and
  // run() would no longer reach this override.
  ~CountingThread() override {
    requestExit();
    join();
  }
  int run() override {
    ran++;
    return 1;
  }
  // Atomic because the test reads it while the worker may be counting.
  std::atomic<int> ran{0};
};

TEST(WorkerThread, RunsOneTaskPerAssignAndEnds) {
  CountingThread worker(platform::NamedMutex("mutex_for_downloadthread"));
  worker.start();
  Task task;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(1, worker.assign(&task));
    // The count shows that this round's task has run, and the idle state that the worker can take
    // the next one.
    EXPECT_TRUE(Eventually([&] { return worker.state() == ThreadIdle && worker.ran == i; }));
  }
  worker.requestExit();
  worker.join();  // returns: the thread has left its loop
  EXPECT_EQ(ThreadExit, worker.state());
  EXPECT_EQ(3, worker.ran);
}

TEST(WorkerPool, DispatchesToIdleWorkersOnly) {
  CThreadManager pool;
  EXPECT_EQ(0, pool.createThreads(0));
  Task task;
  EXPECT_EQ(0, pool.dispatch(&task));

  EXPECT_EQ(2, pool.createThreads(2));
  EXPECT_EQ(1, pool.dispatch(&task));
  EXPECT_EQ(1, pool.dispatch(&task));
  // Both workers are taken. The test relies on their staying busy until reclaimFinished() is
  // called, however soon their tasks end.
  EXPECT_EQ(0, pool.dispatch(&task));
  EXPECT_TRUE(pool.hasBusyThreads());
  EXPECT_FALSE(pool.hasIdleThreads());
  // Reclaiming is part of the polled condition, since a worker may still be running at the first
  // try.
  EXPECT_TRUE(Eventually([&] {
    pool.reclaimFinished();
    return !pool.hasBusyThreads();
  }));
  EXPECT_TRUE(pool.hasIdleThreads());
  pool.stopAll();
}

TEST(DownloadPool, KeepsAnExistingFileAndCreatesAMissingOne) {
  testing_support::TempDir dir;
  platform::FileSystem files{platform::KnownFolders()};
  std::string existing = dir.path() + "/existing.bin";
  std::ofstream(existing) << "keep me";
  {
    CDownloadThreadManager pool(files, existing, CurlSettings());
    EXPECT_EQ(3, pool.createThreads(3));
    // createdTarget() tells a file this pool made from one it found.
    EXPECT_FALSE(pool.createdTarget());
    pool.stopAll();
  }
  std::ifstream in(existing);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("keep me", content);

  std::string missing = dir.path() + "/missing.bin";
  {
    CDownloadThreadManager pool(files, missing, CurlSettings());
    EXPECT_EQ(1, pool.createThreads(1));
    EXPECT_TRUE(pool.createdTarget());
  }
  // Opened at its end, so tellg() gives the size: the new file is empty.
  std::ifstream made(missing, std::ios::ate);
  EXPECT_TRUE(made.good());
  EXPECT_EQ(0, made.tellg());

  LogCapture log;
  CDownloadThreadManager nowhere(files, dir.path() + "/no/such/folder/f.bin", CurlSettings());
  // The missing folder is not created, so the target cannot be opened and none of the ten workers
  // is made.
  EXPECT_EQ(0, nowhere.createThreads(10));
  EXPECT_FALSE(nowhere.hasIdleThreads());
  EXPECT_TRUE(log.Contains("/no/such/folder/f.bin: No such file or directory"));
}

}  // namespace
}  // namespace enginetest
