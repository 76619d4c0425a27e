#include "engine/downloader.h"

#include <cmath>

#include "platform/code_page.h"
#include "platform/diag_log.h"

namespace {

// Longest rest of the controller between two passes.
constexpr uint32_t kRestMs = 20;

}  // namespace

CDownloader::CDownloader(const EngineContext& context, std::string url, std::string localPath,
                         std::string taskFilePath, int threadCount)
    : context_(context),
      url_(std::move(url)),
      localPath_(std::move(localPath)),
      taskFilePath_(std::move(taskFilePath)),
      threadCount_(threadCount),
      plan_(context, url_, localPath_, taskFilePath_),
      pool_(context.env.files(), localPath_, context.curl),
      saver_(context.env.files(), platform::FromAnsi(taskFilePath_),
             [this] { return pool_.syncTarget(); }) {
  info_.tick = context_.env.clock().TickCount();
  thread_ = std::thread([this] { downloaderThread(); });
}

CDownloader::~CDownloader() {
  if (thread_.joinable()) {
    stop();
    wait();
  }
}

// The plan comes first: nothing is created at the target before the size is known.
errorcode CDownloader::downloadInit(const std::string& action) {
  errorcode result = plan_.loadDownloadTask(action);
  if (result != errSuccess) {
    LOG(INFO) << " [Error]: "
              << "error to loadDownloadTask";
    return result;
  }
  if (plan_.tasksCount() > 0 && plan_.isAllFinished() &&
      context_.env.files().FileSize(platform::FromAnsi(localPath_)) == plan_.contentLength()) {
    LOG(INFO) << " The plan is complete, the target is taken as it is";
    complete_ = true;
    activity_ = false;
    return errSuccess;
  }
  // The plan is on disk before the target exists: a target the engine made always
  // has its resume file beside it, even after a kill during the reservation.
  plan_.saveTaskFile();
  markSaved();
  if (pool_.createThreads(threadCount_) == 0) return errInitFailed;
  // The whole size now: a full disk fails here, not after thousands of requests, and
  // a leftover of a killed run keeps the remote size.
  if (!pool_.reserveTarget(plan_.contentLength())) return errInitFailed;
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
  platform::MutexLock lock(&infoMutex_);
  return info_;
}

int64_t CDownloader::averageSpeed(const DownloadInfo& info) {
  if (info.downloadTime == 0) return 0;
  return info.downloaded / info.downloadTime * 1000;
}

void CDownloader::updateDownloadInfo() {
  uint32_t now = context_.env.clock().TickCount();
  int64_t downloaded = plan_.getDownloadedSize();
  platform::MutexLock lock(&infoMutex_);
  if (now == info_.tick) return;
  DownloadInfo next;
  next.tick = now;
  next.downloaded = downloaded;
  next.downloadTime = plan_.addDownloadTime(static_cast<int32_t>(now - info_.tick));
  int64_t size = plan_.contentLength();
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

void CDownloader::saveProgress(bool wait) {
  if (plan_.tasksCount() == 0) return;  // initialisation failed: keep what is on disk
  if (complete_) return;                // the saved plan says it all; no target to flush
  markSaved();
  // Taken now, the snapshot counts only bytes already written; the saver makes them
  // durable before the snapshot replaces the resume file.
  std::string snapshot = plan_.planText();
  if (wait) {
    saver_.saveAndWait(std::move(snapshot));
  } else {
    saver_.save(std::move(snapshot));
  }
}

void CDownloader::markSaved() {
  lastSaveTick_ = context_.env.clock().TickCount();
  lastSavedBytes_ = plan_.getDownloadedSize();
}

void CDownloader::saveWhenDue(double* saveCounter) {
  bool step = downloadInfo().percent / 10 > *saveCounter;
  if (step) *saveCounter += 1;
  bool timed = context_.env.clock().TickCount() - lastSaveTick_ >= kTimedSaveMs &&
               plan_.getDownloadedSize() > lastSavedBytes_;
  if (step || timed) saveProgress(false);
}

void CDownloader::removeUnwrittenTarget() {
  if (!pool_.createdTarget() || plan_.hasDownloadedBytes()) return;
  pool_.removeTarget();
  if (plan_.taskFileExists()) context_.env.files().Remove(platform::FromAnsi(taskFilePath_));
}

void CDownloader::runPass(double* saveCounter) {
  saveWhenDue(saveCounter);
  if (plan_.hasUnfinishedTasks() || pool_.hasBusyThreads()) {
    activity_ = true;
    pool_.reclaimFinished();
    plan_.requeueTasks();
    updateDownloadInfo();
    while (plan_.hasPendingTasks() && pool_.hasIdleThreads()) pool_.dispatch(plan_.popTask());
    // A finished attempt wakes the controller at once; otherwise it rests, waking
    // often enough to keep the progress record fresh.
    pool_.waitForFinished(kRestMs);
    return;
  }
  state_ = Stopping;
  signalChange();
  // The saver flushes the last bytes during the pause, so the final save finds the
  // disk nearly done.
  saveProgress(false);
  context_.env.clock().SleepMs(100);
  LOG(INFO) << " Download will stop";
}

void CDownloader::shutDown() {
  while (pool_.hasBusyThreads()) {
    pool_.reclaimFinished();
    plan_.requeueTasks();
    updateDownloadInfo();
    pool_.waitForFinished(kRestMs);
  }
  if (!plan_.isAllFinished()) {
    LOG(INFO) << " Stopping Download,"
              << "Mission Failed";
    // Not waited for: the save below, after the workers stop, waits for both.
    saveProgress(false);
  }
  pool_.stopAll();
  updateDownloadInfo();
  LOG(INFO) << " Stopping Download,"
            << "Update DownloadInfo";
  saveProgress(true);
  saver_.finish();
  removeUnwrittenTarget();
  LOG(INFO) << " Download Stopped！";
  signalChange();
}
