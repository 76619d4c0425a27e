// CDownLoadImpl: the download engine as the installer sees it. SuperDownloadFile
// downloads one URL into one file and returns when the file is complete or the
// download has been given up; checkMD5 verifies a file and records its digest.
//
// Around the controller it adds what ends a download: a network check, a stall
// time-out, a request-count limit for CDN sources, the decision whether a leftover
// file may be resumed, progress reports, and speed statistics for analytics. The
// limits are injected (defaults: the production values). The facade keeps nothing
// between calls; the Env, tracker, probe and receiver are not owned. Calls run on the
// caller's thread; one call at a time per object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/download_progress_receiver.h"
#include "engine/downloader.h"
#include "engine/engine_context.h"
#include "platform/network_probe.h"
#include "platform/pinned_file.h"

// Why the last SuperDownloadFile failed, where the result alone does not say:
// kNoSpace, no room for the file on its disk; kTargetUnusable, the target file could
// not be opened or made (its folder missing or not writable, for one); kNameTooLong,
// its path is longer than the file system takes; kFileBusy, it is a program that runs
// now (a resumed download cannot write into it). Each is a fault of the target's
// place, not of the source.
enum class DownloadFailure { kNone, kNoSpace, kTargetUnusable, kNameTooLong, kFileBusy };

// The failure of a target whose open or reservation failed with `error` (an errno value).
DownloadFailure TargetFailure(int error);
// A short name for the log ("no space", "not usable", "name too long", "file busy").
const char* DownloadFailureName(DownloadFailure failure);

struct DownloadLimits {
  int threadCount = 10;
  uint32_t stallReportMs = 3000;   // "NoDownloadSpeed" after this long without a byte
  uint32_t stallGiveUpMs = 30000;  // give up (-3) after this long without a byte
  int32_t requestsPerTask = 3;     // CDN sources give up (-4) above this many per task
  uint32_t paceMs = 5;             // longest wait between two looks at the progress
  // Which sources count as CDN sources (the installer hands in the configuration's
  // isCdnUrl); none when empty.
  std::function<bool(const std::wstring& url)> isCdnSource;
};

class CDownLoadImpl {
 public:
  CDownLoadImpl(const EngineContext& context, platform::NetworkProbe& probe,
                DownloadLimits limits = DownloadLimits());

  // Ends a running SuperDownloadFile as a give-up does (result -1): the running
  // size request and range transfers end within about a second and no further
  // attempt starts. Callable from any thread and from a signal handler. Later calls
  // end at once.
  void cancel() { cancelled_ = true; }
  // Who hears about progress (downloaded, total); null for nobody.
  void setProgressReceiver(DownloadProgressReceiver* receiver) { receiver_ = receiver; }

  // 1 complete; -1 initialisation failed or ended incomplete; -2 no network; -3 no
  // byte for the stall time-out; -4 a CDN source needed too many requests. The
  // target's folder must exist; the file and its resume file (path + ".xml") stay.
  int SuperDownloadFile(const std::wstring& url, const std::wstring& path);
  // The reason of the last SuperDownloadFile's failure; kNone after a success or a
  // failure of another kind.
  DownloadFailure lastFailure() const { return lastFailure_; }
  // The latest request of the last SuperDownloadFile that failed, whatever the
  // result; a default RequestFailure when none did. Read after the call returned.
  RequestFailure lastRequestFailure() const { return requestFailures_.Latest(); }
  // 1 when the file's MD5 (32 lower-case hex digits) equals `expected` or
  // `alternative` exactly, else 0. Writes label + "###" + digest to path + ".db".
  // A mismatch removes the resume file, so the next download fetches every byte.
  int checkMD5(const std::wstring& path, const std::wstring& expected,
               const std::wstring& alternative, const std::wstring& label);
  // The same for the bytes of an opened file, whatever its path names now; the log
  // line and the digest record are those of its path.
  int checkMD5(const platform::PinnedFile& file, const std::wstring& expected,
               const std::wstring& alternative, const std::wstring& label);

 private:
  // Deletes a leftover target (and its resume file) whose size is not the remote one;
  // keeps both when the size is not known. A resume file without its target goes.
  void discardLeftover(const std::string& url, const std::wstring& path);
  // Watches a started download until it ends or is given up; the result.
  int watch(CDownloader& downloader, const std::string& url, bool cdn);
  // Stops the controller, waits for it and returns `result`.
  static int giveUp(CDownloader& downloader, int result);
  // The digest's log line, record and comparison.
  int checkDigest(const std::wstring& path, const std::string& md5, const std::wstring& expected,
                  const std::wstring& alternative, const std::wstring& label);
  void reportStatistics(const DownloadInfo& info, bool cdn, double minRate, double maxRate);
  void report(int64_t downloaded, int64_t total);

  EngineContext context_;
  platform::NetworkProbe& probe_;
  DownloadLimits limits_;
  DownloadProgressReceiver* receiver_ = nullptr;
  std::atomic<bool> cancelled_{false};
  DownloadFailure lastFailure_ = DownloadFailure::kNone;
  RequestFailureRecord requestFailures_;
};
