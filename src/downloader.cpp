/*
 * Drives one download on a controller thread that runs from the constructor until shutDown()
 * returns. The caller uses downloadInit() and then start(); while the state is Running, runPass()
 * hands the plan's tasks to idle workers and puts unfinished ones back. When no work is left, or
 * stop() is called, the state becomes Stopping and the thread drains the workers, saves the plan
 * and ends. Other threads see progress as the snapshot info_, copied under infoMutex_.
 */
#include "engine/downloader.h"

#include <cmath>

#include "platform/diag_log.h"

CDownloader::CDownloader(const EngineContext& context, std::string url, std::string localPath,
                         std::string taskFilePath, int threadCount)
    : context_(context),
      url_(std::move(url)),
      localPath_(std::move(localPath)),
      taskFilePath_(std::move(taskFilePath)),
      threadCount_(threadCount),
      plan_(context, url_, localPath_, taskFilePath_),
      pool_(localPath_, context.curl) {
  info_.tick = context_.env.clock().TickCount();
  // Started last, because the loop uses the plan, the pool and info_.
  thread_ = std::thread([this] { downloaderThread(); });
}

CDownloader::~CDownloader() {
  if (thread_.joinable()) {
    stop();
    wait();
  }
}

errorcode CDownloader::downloadInit(const std::string& action) {
  if (pool_.createThreads(threadCount_) == 0) return errInitFailed;
  errorcode result = plan_.loadDownloadTask(action);
  if (result != errSuccess) {
    LOG(INFO) << " [Error]: "
              << "error to loadDownloadTask";
    return result;
  }
  activity_ = false;
  return errSuccess;
}

int CDownloader::start() {
  state_ = Running;
  return 1;
}

int CDownloader::stop() {
  state_ = Stopping;
  return 1;
}

void CDownloader::wait() {
  if (thread_.joinable()) thread_.join();
}

void CDownloader::waitForChange(uint32_t ms) { change_.Wait(ms); }

DownloadInfo CDownloader::downloadInfo() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return info_;
}

int64_t CDownloader::averageSpeed(const DownloadInfo& info) {
  // Before any time has been counted the speed is 0, which avoids a division by zero.
  if (info.downloadTime == 0) return 0;
  return info.downloaded / info.downloadTime * 1000;
}

void CDownloader::updateDownloadInfo() {
  uint32_t now = context_.env.clock().TickCount();
  int64_t downloaded = plan_.getDownloadedSize();
  std::lock_guard<std::mutex> lock(infoMutex_);
  if (now == info_.tick) return;
  DownloadInfo next;
  next.tick = now;
  next.downloaded = downloaded;
  // Only the time since the last snapshot is added, so a resumed plan goes on from the time in its
  // task file.
  next.downloadTime = plan_.addDownloadTime(static_cast<int32_t>(now - info_.tick));
  int64_t size = plan_.contentLength();
  // Cut, not rounded, to two decimals: 1 of 3 bytes gives 3333.33, then 3333, then 33.33.
  next.percent = size == 0 ? 0.0 : std::trunc(downloaded * 1.0 / size * 10000) / 100;
  next.requestTimes = plan_.getRequestTimes();
  info_ = next;
}

void CDownloader::downloaderThread() {
  double saveCounter = 0.0;
  for (;;) {
    int32_t state = state_.load();
    if (state == Waiting) {
      context_.env.clock().SleepMs(1);
    } else if (state == Running) {
      runPass(&saveCounter);
    } else {
      shutDown();
      return;
    }
  }
}

void CDownloader::runPass(double* saveCounter) {
  // Saves about once per ten percent. Resuming at 25 percent, 2.5 exceeds 0, 1 and 2, so three
  // passes save, and the next save comes above 30.
  if (downloadInfo().percent / 10 > *saveCounter) {
    *saveCounter += 1;
    plan_.saveTaskFile();
  }
  if (plan_.hasUnfinishedTasks() || pool_.hasBusyThreads()) {
    activity_ = true;
    // Ended workers are reclaimed first, so that their tasks can be requeued and dispatched again
    // within this same pass.
    pool_.reclaimFinished();
    plan_.requeueTasks();
    updateDownloadInfo();
    while (plan_.hasPendingTasks() && pool_.hasIdleThreads()) pool_.dispatch(plan_.popTask());
    context_.env.clock().SleepMs(1);
    return;
  }
  state_ = Stopping;
  signalChange();
  context_.env.clock().SleepMs(100);
  LOG(INFO) << " Download will stop";
}

void CDownloader::shutDown() {
  // Nothing is dispatched here, so the busy workers run out; their unfinished tasks go back to the
  // plan.
  while (pool_.hasBusyThreads()) {
    pool_.reclaimFinished();
    plan_.requeueTasks();
    updateDownloadInfo();
  }
  if (!plan_.isAllFinished()) {
    LOG(INFO) << " Stopping Download,"
              << "Mission Failed";
    plan_.saveTaskFile();
  }
  pool_.stopAll();
  // Taken after the workers have stopped, so the snapshot and the plan saved below hold the final
  // positions.
  updateDownloadInfo();
  LOG(INFO) << " Stopping Download,"
            << "Update DownloadInfo";
  plan_.saveTaskFile();
  LOG(INFO) << " Download Stopped！";
  signalChange();
}
