// InstallSession: one owner for the install runs of the program. It owns the
// product configuration record and the state the background threads share with
// the window and the worker, those background threads (download information,
// companion programs, cross-end check) and the install worker's thread.
//
// One attempt runs at a time: Start refuses while the previous worker has not
// ended, so nobody ever waits for a worker on the window's thread. Cancel ends a
// running attempt the engine's way (transfers end, the resume plan is saved), stops
// waiting for a running product installer (which keeps running), closes a message
// box the worker waits on as its close button would, and ends the background
// queries' requests. Stop cancels and waits for the worker with a deadline.
//
// Threads: Prepare, Start and RefreshCompanions on the window's thread; Cancel,
// Stop and the queries from any thread. The destructor cancels and joins every
// thread the session started, so what they use is never freed under them; the
// view handed to Start must outlive the session's worker (Stop or destruction).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/install_request.h"
#include "Common/install_view.h"
#include "Common/install_worker.h"
#include "config/CConfigure.h"
#include "config/label_source.h"
#include "config/system_probe.h"
#include "engine/engine_context.h"
#include "flow/install_window_state.h"
#include "platform/mutex.h"

// What the window learnt at start-up and hands to the session once.
struct InstallSessionSetup {
  platform::Env* env = nullptr;         // REQUIRES: set
  EventTracker* events = nullptr;       // REQUIRES: set
  SystemProbe* system = nullptr;        // REQUIRES: set
  const LabelSource* labels = nullptr;  // REQUIRES: set; thread-safe
  UpdateHosts hosts = UpdateHosts::FromSettings();
  CurlSettings curl;
  int downloaderId = 0;
  int languageId = 0;
  int siteId = 0;
  std::wstring softwareName;
  std::wstring extraDownloadUrl;  // the configuration label's copy
  // Folder of the log file and of a package-only download.
  std::wstring workingFolder;
  bool startBackgroundThreads = true;
  // What the worker uses; REQUIRES: set before the first Start.
  std::shared_ptr<const InstallWorkerServices> worker;
};

class InstallSession;

// A failed attempt's box, then, unless the program's end closed it, the failure page
// with its close button and the end of the run's pages; false when the end came.
bool EndOnFailurePage(const InstallSession& session, InstallView& view, EnumMsgType box);

class InstallSession {
 public:
  // The worker's entry: runs one attempt on the session given as argument.
  using ThreadEntry = unsigned (*)(void* session);

  InstallSession();
  ~InstallSession();
  InstallSession(const InstallSession&) = delete;
  InstallSession& operator=(const InstallSession&) = delete;

  // Makes the record, fills the shared state and starts the background threads.
  // REQUIRES: called once, before anything else but the destructor.
  void Prepare(InstallSessionSetup setup);

  // False (and nothing started) while the previous attempt runs or after Cancel.
  bool Start(const InstallRequest& request, InstallView& view, ThreadEntry entry);
  bool Running() const { return running_; }
  // The companion programs' information is asked for again (Try again).
  void RefreshCompanions();

  void Cancel();
  bool cancelled() const { return cancelled_; }
  // Cancel, then wait up to `deadlineMs` for the worker; true when it has ended.
  bool Stop(uint32_t deadlineMs);
  // Cancel, wait for the worker however long it takes and forget the view: what the
  // view's owner calls before the view goes.
  void EndAttempts();

  // For the worker and the window.
  const InstallSessionSetup& setup() const { return setup_; }
  const InstallRequest& request() const { return request_; }  // the latest attempt's
  InstallView& view() const { return *view_; }
  const LabelSource& labels() const { return *setup_.labels; }
  const InstallWorkerServices& workerServices() const { return *setup_.worker; }
  CConfigure& configure() { return *config_; }
  const EngineContext& engineContext() const { return *engine_; }
  InstallWindowState& state() { return state_; }
  const InstallWindowState& state() const { return state_; }

  // The running download, ended by Cancel; null when none runs.
  void SetDownload(CDownLoadImpl* download);
  // The downloaded installer's file name (built with the record's product version).
  std::wstring DownloadFileName() const;
  // The folder downloads go to: the temp folder + the working folder's name; the
  // cache folder instead when the temp folder is kept in memory or has less room than
  // the installer's rest (FileSystem::DownloadBaseDir). The worker chooses it once per
  // attempt; DownloadFolder() gives the latest choice (the temp-based one before).
  std::wstring ChooseDownloadFolder(int64_t installerBytes);
  // After the download folder in use failed (full, not usable, or nothing can be
  // started from it): the next folder of the fall-back order (temp, cache, root's
  // private folder) that this attempt has not used yet, created; it becomes
  // DownloadFolder(). Empty when none is left.
  std::wstring FallBackDownloadFolder();
  std::wstring DownloadFolder() const;
  // The installed product's language (registry) for `languageIndex`.
  void WriteProductLanguageRecord(int languageIndex);

 private:
  struct Background;
  void StartBackground(std::function<void()> job);
  void JoinBackground(bool all);
  void JoinWorker();

  InstallSessionSetup setup_;
  std::unique_ptr<EngineContext> engine_;
  std::unique_ptr<CConfigure> config_;
  InstallWindowState state_;
  std::vector<std::unique_ptr<Background>> background_;  // window's thread only

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> running_{false};
  InstallRequest request_;  // written by Start while no worker runs
  InstallView* view_ = nullptr;
  std::thread worker_;
  platform::Mutex endMutex_;  // orders the worker's end before Stop's wake-up
  platform::CondVar ended_{&endMutex_};

  platform::Mutex downloadMutex_;
  CDownLoadImpl* download_ GUARDED_BY(downloadMutex_) = nullptr;
  mutable platform::Mutex folderMutex_;
  std::wstring downloadFolder_ GUARDED_BY(folderMutex_);  // empty until chosen
  // The bases the attempt's download folders were made in, the one in use last.
  std::vector<std::wstring> usedBases_ GUARDED_BY(folderMutex_);
};
