// CDownloader: runs one download. It owns the plan and the worker pool and a
// controller thread of its own that hands pending tasks to idle workers (retrying
// every task until it is complete), keeps a progress record, saves the plan at the
// first progress, at every further 10 % and whenever kTimedSaveMs have passed since
// the last save with more bytes finished, and shuts the pool down when all tasks are
// finished or stop() was called. The controller only takes a snapshot of the plan at
// a save point; its PlanSaver flushes the target and writes the snapshot on a thread
// of its own (so the plan never counts bytes the disk has not got, and handing out
// tasks never waits for the disk); the saves of the shutdown wait for the disk. The
// controller sleeps on its workers between passes (a finished attempt wakes it; at
// most 20 ms otherwise).
//
// downloadInit builds the plan before it opens the target, so a failed size request
// creates and changes nothing; it saves the plan, then opens the target and gives it
// its full size at once (so the target never exists without its resume file). A plan
// whose tasks are all finished, over a target of its size, needs nothing written: the
// target is not opened at all (a running program cannot be opened for writing) and
// the download ends at once, complete.
//
// The owner constructs it (the controller thread starts at once and idles), calls
// downloadInit and start, reads state() and downloadInfo() from its own thread, calls
// stop(), and wait()s for the controller thread before reading the final record or
// destroying the object. The state is atomic; the record is copied under a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/download_task_manager.h"
#include "engine/download_thread_manager.h"
#include "engine/engine_context.h"
#include "engine/errorcode.h"
#include "engine/plan_saver.h"
#include "platform/mutex.h"
#include "platform/sync.h"

enum DownloaderState : int32_t {
  Stopping = 0,  // finish running transfers, save, end the pool and the thread
  Running = 1,   // hand out tasks until every task is finished
  Waiting = 2,   // initial; the controller idles
};

// The progress record.
struct DownloadInfo {
  uint32_t tick = 0;         // tick count of the update
  int64_t downloaded = 0;    // the plan's getDownloadedSize()
  double percent = 0;        // downloaded / size * 100, cut to two decimals
  int64_t downloadTime = 0;  // the plan's accumulated download time, ms
  int32_t requestTimes = 0;  // the plan's getRequestTimes()
};

class CDownloader {
 public:
  // A kill loses at most the bytes of about this long. Shorter costs nothing the
  // workers wait for (the saver coalesces), and a quarter second took the bench's
  // kill-and-resume traffic from 1.6x to 1.4x the file on the wire.
  static constexpr uint32_t kTimedSaveMs = 250;

  CDownloader(const EngineContext& context, std::string url, std::string localPath,
              std::string taskFilePath, int threadCount);
  // Stops and waits for the controller thread if the owner has not.
  ~CDownloader();
  CDownloader(const CDownloader&) = delete;
  CDownloader& operator=(const CDownloader&) = delete;

  // Opens the target file with the pool and builds the plan: 1, 6 (no size) or 7
  // (target file not opened). Runs on the owner's thread.
  errorcode downloadInit(const std::string& action);
  int start();
  int stop();
  // Waits for the controller thread to end.
  void wait();
  // Waits at most `ms` milliseconds, less when the controller stops by itself or ends.
  void waitForChange(uint32_t ms);
  // Refreshes the record; from the controller thread, or after it has ended.
  void updateDownloadInfo();
  // Bytes per second of a record: (downloaded / download time) * 1000, 0 without time.
  static int64_t averageSpeed(const DownloadInfo& info);

  DownloaderState state() const { return static_cast<DownloaderState>(state_.load()); }
  bool hasActivity() const { return activity_; }
  // After a failed downloadInit: whether the target found no room for the file.
  bool targetOutOfSpace() const { return pool_.outOfSpace(); }
  // After a failed downloadInit: the errno value the target's open or reservation
  // failed with; 0 when the target was not the cause.
  int targetError() const { return pool_.targetError(); }
  DownloadInfo downloadInfo() const;
  // After downloadInit its size and task count may be read at any time; anything
  // else only while the controller is not running.
  const CDownloadTaskManager& plan() const { return plan_; }

 private:
  void downloaderThread();
  void runPass(double* saveCounter);
  void shutDown();
  // Saves at the next 10 % step, or when kTimedSaveMs passed with more bytes finished.
  void saveWhenDue(double* saveCounter);
  // Starts the interval that the next timed save waits for, from the bytes finished now.
  void markSaved();
  // Hands a snapshot of the plan to the saver, waiting for the disk when `wait`; an
  // empty plan is not saved.
  void saveProgress(bool wait);
  // A target this run made and never wrote goes, with its resume file.
  void removeUnwrittenTarget();
  void signalChange() { change_.Set(); }

  EngineContext context_;
  std::string url_;
  std::string localPath_;
  std::string taskFilePath_;
  int threadCount_;
  std::atomic<int32_t> state_{Waiting};
  std::atomic<bool> activity_{false};
  // Set by downloadInit when the loaded plan was already complete: nothing to save.
  bool complete_ = false;
  mutable platform::Mutex infoMutex_;
  DownloadInfo info_ GUARDED_BY(infoMutex_);
  CDownloadTaskManager plan_;
  CDownloadThreadManager pool_;
  PlanSaver saver_;  // after the pool: it flushes the pool's target
  // The latest save: its tick and the plan's downloaded size then. Written by the
  // owner in downloadInit, then by the controller.
  uint32_t lastSaveTick_ = 0;
  int64_t lastSavedBytes_ = 0;
  platform::AutoResetEvent change_;
  std::thread thread_;
};
