// InstallWorker: the download half of one install attempt, run by
// InstallUIMainWnd::InstallThreadFunc on the session's worker thread. It loads the product
// configuration, chooses the download folder and source, throws away a stale
// partial download, downloads the installer (four attempts, one switch to another
// source after a request-limit failure) and, once it is there, the companion
// programs of the toolkit downloaders, reports the download time, and then ends on
// the failure page, ends a package-only download, or hands the installer to
// `verifyAndRun`.
//
// The worker talks only to its session (record, shared state, request, services)
// and the session's view; a message box blocks the worker until the user answers
// or the session closes it. Once the session is cancelled the worker ends without
// an ending of its own. The session must outlive Run(); one worker runs at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/install_handover.h"
#include "config/system_probe.h"
#include "engine/download_impl.h"
#include "platform/env.h"
#include "telemetry/event_tracker.h"

class InstallSession;
class InstallView;
struct InstallRequest;

struct InstallWorkerServices {
  platform::Env* env = nullptr;       // REQUIRES: set
  EventTracker* events = nullptr;     // REQUIRES: set
  SystemProbe* system = nullptr;      // REQUIRES: set
  DownloadLimits limits;              // the facade's; isCdnSource empty: isCdnUrl
  std::function<void()> detectProxy;  // writes the proxy settings to the log; may be empty
  // The companion wait's one-second pause; the Env's clock when empty.
  std::function<void(uint32_t ms)> sleepMs;
  // The verification and run of a downloaded installer in install mode; it ends the
  // attempt. REQUIRES: set.
  std::function<void(InstallHandover&)> verifyAndRun;
};

// The ten-second bucket the download time is reported in: "0s" under a second,
// else "[1~10s]", "[11~20s]", ... (a whole number of tens belongs to the bucket it
// ends).
std::string DownloadTimeBucket(uint32_t elapsedMs);

class InstallWorker {
 public:
  explicit InstallWorker(InstallSession& session);
  ~InstallWorker();

  void Run();

 private:
  struct RecordCopy;

  // A. Start and configuration.
  void StartAndLoad();
  // B. False (after the failure ending) when the download folder cannot be created.
  bool PrepareDownloadFolder();
  void EndWithFolderFailure();
  // C. Source, advice link, timing line, proxy log.
  void ChooseSource();
  // D. Installer path, stale digest record, timers, progress receiver, clean-up.
  void PreparePaths();
  void DiscardStaleDownload();
  void ClearDownloadOfAFileConfiguration();
  // E. Up to four attempts at the chosen URL; the last result.
  int DownloadWithRetries();
  // F. One attempt at another source after a request-limit failure; the result.
  int DownloadFromAnotherSource(int result);
  // One attempt; a download folder that is full or cannot be used gives way to the
  // next one (install mode) before the attempt counts as failed.
  int DownloadIntoAUsableFolder();
  // False when no download folder is left.
  bool MoveToNextDownloadFolder();
  // G. The companion programs; their results change nothing.
  void DownloadCompanions();
  bool WaitForCompanion(size_t index);
  void DownloadCompanion(size_t index, size_t count);
  // H.
  void ReportDownloadTime();
  // I.
  void Dispatch(int result);
  void EndWithDownloadFailure(int result);
  void EndPackageOnly();

  void TrackToolkitState();
  bool HasCompanions();
  void Track(const char* category, const char* action, const std::string& label = "");

  InstallSession& session_;
  InstallView& view_;
  const InstallRequest& request_;
  const InstallWorkerServices& services_;
  platform::Env& env_;
  std::unique_ptr<CDownLoadImpl> download_;
  std::unique_ptr<RecordCopy> record_;
  std::unique_ptr<DownloadProgressReceiver> progress_;
  std::string retryLabel_;
  uint32_t startTick_ = 0;
  uint32_t downloadStartTick_ = 0;
  uint32_t downloadEndTick_ = 0;
  std::wstring downloadFolder_;
  std::wstring url_;
  std::wstring installerPath_;
  bool cdn_ = false;
  DownloadFailure lastFailure_ = DownloadFailure::kNone;  // the product download's
};
