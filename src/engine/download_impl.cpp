#include "engine/download_impl.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/diag_log.h"
#include "platform/paths.h"

namespace {

constexpr size_t kDigestBlock = 1048576;

std::string Format(const char* format, double value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return text;
}

// MD5 of the bytes `file` reads as 32 lower-case hex digits; no file gives the
// digest of no data, a read error the digest of what came before it.
std::string FileMd5(platform::SequentialFile* file) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
  if (file != nullptr) {
    std::vector<char> block(kDigestBlock);
    int64_t n;
    while ((n = file->Read(block.data(), block.size())) > 0) {
      EVP_DigestUpdate(ctx.get(), block.data(), static_cast<size_t>(n));
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// The narrow form of a wide text, or false when the local code page cannot carry it
// (a lossy path or URL would name another file or address).
bool ToNarrow(const std::wstring& wide, std::string* narrow) {
  *narrow = platform::ToAnsi(wide);
  return platform::FromAnsi(*narrow) == wide;
}

}  // namespace

DownloadFailure TargetFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return DownloadFailure::kNoSpace;
    case ENAMETOOLONG:
      return DownloadFailure::kNameTooLong;
    case ETXTBSY:
      return DownloadFailure::kFileBusy;
    default:
      // EACCES, EROFS, ENOENT, ENOTDIR, EISDIR...: the folder cannot take the file.
      return DownloadFailure::kTargetUnusable;
  }
}

const char* DownloadFailureName(DownloadFailure failure) {
  switch (failure) {
    case DownloadFailure::kNone:
      return "none";
    case DownloadFailure::kNoSpace:
      return "no space";
    case DownloadFailure::kTargetUnusable:
      return "not usable";
    case DownloadFailure::kNameTooLong:
      return "name too long";
    case DownloadFailure::kFileBusy:
      return "file busy";
  }
  return "unknown";
}

CDownLoadImpl::CDownLoadImpl(const EngineContext& context, platform::NetworkProbe& probe,
                             DownloadLimits limits)
    : context_(context), probe_(probe), limits_(limits) {
  context_.curl.cancelled = &cancelled_;
  context_.curl.failures = &requestFailures_;
}

void CDownLoadImpl::report(int64_t downloaded, int64_t total) {
  if (receiver_) receiver_->ReportProgress(downloaded, total);
}

void CDownLoadImpl::discardLeftover(const std::string& url, const std::wstring& path) {
  platform::FileSystem& files = context_.env.files();
  const std::wstring taskFile = path + L".xml";
  if (!files.Exists(path)) {
    // A plan without its file would count zeros as finished bytes.
    if (files.Exists(taskFile)) files.Remove(taskFile);
    return;
  }
  // Used for the size request alone; with empty paths it neither loads nor saves a plan.
  CDownloadTaskManager probe(context_, url, "", "");
  CURLcode code = CURLE_OK;
  int64_t remote = probe.getContentLength(&code);
  // Without a size nothing is decided: the download fails and the files stay.
  if (remote == 0) return;
  // A negative size counts as 0, which differs from the positive remote size, so such a file is
  // removed.
  int64_t local = std::max<int64_t>(0, files.FileSize(path));
  // Equal size does not prove that the file is complete: tasks write at their own offsets, so it
  // can reach full length with gaps. The plan beside it tells which bytes are present.
  if (remote == local) return;
  files.Remove(path);
  if (files.Exists(taskFile)) files.Remove(taskFile);
}

int CDownLoadImpl::SuperDownloadFile(const std::wstring& url, const std::wstring& path) {
  lastFailure_ = DownloadFailure::kNone;
  requestFailures_.Clear();
  std::string narrowUrl;
  std::string narrowPath;
  if (!ToNarrow(url, &narrowUrl) || !ToNarrow(path, &narrowPath)) {
    LOG(INFO) << " [Error]: "
              << "URL or path not representable in the local code page: " << platform::ToUtf8(path);
    return -1;
  }
  const bool cdn = limits_.isCdnSource && limits_.isCdnSource(url);
  discardLeftover(narrowUrl, path);
  CDownloader downloader(context_, narrowUrl, narrowPath, narrowPath + ".xml", limits_.threadCount);
  errorcode init = downloader.downloadInit("Download");
  if (init != errSuccess) {
    if (init == errInitFailed) lastFailure_ = TargetFailure(downloader.targetError());
    return giveUp(downloader, -1);
  }
  downloader.start();
  return watch(downloader, narrowUrl, cdn);
}

int CDownLoadImpl::giveUp(CDownloader& downloader, int result) {
  // Stop comes before wait: the controller loop ends only on a stopping state, and joining it
  // earlier could block for good.
  downloader.stop();
  downloader.wait();
  return result;
}

int CDownLoadImpl::watch(CDownloader& downloader, const std::string& url, bool cdn) {
  uint32_t lastTick = context_.env.clock().TickCount();
  int64_t lastBytes = 0;
  bool stallReported = false;
  // Start values that the first measured rate replaces: a rate below 102400 lowers the minimum,
  // and one above 0 raises the maximum.
  double minRate = 102400.0;
  double maxRate = 0.0;
  const int64_t size = downloader.plan().contentLength();
  const int32_t tasks = downloader.plan().tasksCount();
  for (;;) {
    if (cancelled_) return giveUp(downloader, -1);
    if (!probe_.IsNetworkAlive(url)) return giveUp(downloader, -2);
    DownloadInfo info = downloader.downloadInfo();
    // The first snapshot's tick can be older than lastTick. In signed arithmetic 1000 - 1200 gives
    // -200; as an unsigned 32-bit number it would be over four billion milliseconds and look like
    // a stall.
    int64_t elapsed = static_cast<int64_t>(info.tick) - static_cast<int64_t>(lastTick);
    if (info.downloaded > lastBytes) {
      if (elapsed > 0) {
        // Megabytes per second: 5242880 new bytes in 500 ms give 5 / 0.5 = 10.
        double rate = ((info.downloaded - lastBytes) / 1024.0 / 1024.0) / (elapsed / 1000.0);
        maxRate = std::max(maxRate, rate);
        minRate = std::min(minRate, rate);
      }
      lastBytes = info.downloaded;
      // The tick moves only together with new bytes, so elapsed otherwise measures how long no
      // byte has arrived.
      lastTick = info.tick;
    } else if (info.downloaded == lastBytes) {
      // The flag is not cleared when bytes flow again, so the event is sent at most once per
      // download.
      if (elapsed >= limits_.stallReportMs && !stallReported) {
        stallReported = true;
        context_.events.TrackEvent("DownloaderInfo00", "NoDownloadSpeed", "", false);
      }
      if (elapsed >= limits_.stallGiveUpMs) return giveUp(downloader, -3);
    }
    // With 20 tasks and 3 requests per task, 60 requests are still accepted and the 61st ends the
    // download.
    if (cdn && info.requestTimes > limits_.requestsPerTask * tasks) {
      LOG(INFO) << " ---cdn fail:" << info.requestTimes << " > 3 * " << tasks;
      return giveUp(downloader, -4);
    }
    if (downloader.state() == Stopping) {
      // Stopping is set before the controller has drained its workers. Once it has been joined,
      // this thread can refresh the snapshot itself and pick up bytes counted since the last one.
      downloader.wait();
      downloader.updateDownloadInfo();
      info = downloader.downloadInfo();
      if (info.downloaded < size) return -1;
      // No pass found work to do, as with a plan already finished, so there is no speed to report.
      if (!downloader.hasActivity()) {
        report(size, size);
        return 1;
      }
      reportStatistics(info, cdn, minRate, maxRate);
      return 1;
    }
    report(info.downloaded, size);
    downloader.waitForChange(limits_.paceMs);
  }
}

void CDownLoadImpl::reportStatistics(const DownloadInfo& info, bool cdn, double minRate,
                                     double maxRate) {
  // Bytes per second become megabytes, cut to two decimals; the format then rounds to one, so
  // 2.987 becomes 2.98 and prints as 3.0.
  double average = std::trunc(CDownloader::averageSpeed(info) / 1048576.0 * 100) / 100;
  std::string averageText = Format("%.1fMB/s", average);
  LOG(INFO) << " Average speed: " << averageText;
  EventTracker& events = context_.events;
  events.TrackEvent("DownloadSpeed", cdn ? "CDN" : "Server", averageText, false);
  events.TrackEvent("DownloaderInfo", "TotalRequestTimes", std::to_string(info.requestTimes),
                    false);
  std::string minText = Format("%.1f MB/s", minRate);
  std::string maxText = Format("%.1f MB/s", maxRate);
  events.TrackEvent("DownloaderInfo00", "DownloadRateMin", minText, false);
  events.TrackEvent("DownloaderInfo00", "DownloadRateMax", maxText, false);
  LOG(INFO) << " Download speed range " << minText << " - " << maxText;
}

int CDownLoadImpl::checkMD5(const std::wstring& path, const std::wstring& expected,
                            const std::wstring& alternative, const std::wstring& label) {
  std::unique_ptr<platform::SequentialFile> file = context_.env.files().OpenForReading(path);
  return checkDigest(path, FileMd5(file.get()), expected, alternative, label);
}

int CDownLoadImpl::checkMD5(const platform::PinnedFile& file, const std::wstring& expected,
                            const std::wstring& alternative, const std::wstring& label) {
  return checkDigest(file.path(), FileMd5(file.Reader().get()), expected, alternative, label);
}

int CDownLoadImpl::checkDigest(const std::wstring& path, const std::string& md5,
                               const std::wstring& expected, const std::wstring& alternative,
                               const std::wstring& label) {
  platform::FileSystem& files = context_.env.files();
  std::wstring digest = platform::FromAnsi(md5);
  LOG(INFO) << " MD5 of file " << platform::ToUtf8(path) << " is " << platform::ToUtf8(digest);
  files.WriteFileAtomic(path + L".db", platform::ToAnsi(label) + "###" + platform::ToAnsi(digest));
  if (digest == expected || digest == alternative) return 1;
  // Its plan says "finished" over wrong bytes: the next run must fetch them again.
  if (files.Exists(path + L".xml")) files.Remove(path + L".xml");
  return 0;
}
