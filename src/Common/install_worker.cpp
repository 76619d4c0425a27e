#include "Common/install_worker.h"

#include <algorithm>
#include <cstdio>

#include "Common/install_session.h"
#include "Common/install_ui_mainwnd.h"
#include "flow/digest_record.h"
#include "flow/download_info_query.h"
#include "flow/source_choice.h"
#include "flow/source_selection.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/paths.h"

namespace {

constexpr int kAttempts = 4;
// Ten waits of 1000 ms give a companion's URL roughly ten seconds to appear before its download is
// tried regardless.
constexpr int kCompanionWaits = 10;
constexpr uint32_t kCompanionWaitMs = 1000;
constexpr int kCompanionAttempts = 3;

// Tells the view how far the current download has come.
class ViewProgress : public DownloadProgressReceiver {
 public:
  explicit ViewProgress(InstallView& view) : view_(view) {}
  void ReportProgress(int64_t downloaded, int64_t total) override {
    view_.ProgressReport(downloaded, total);
  }

 private:
  InstallView& view_;
};

// The first `limit` bytes of a file (fewer when it is shorter or a read fails);
// false when it cannot be opened.
bool ReadHead(const platform::FileSystem& files, const std::wstring& path, size_t limit,
              std::string* bytes) {
  std::unique_ptr<platform::SequentialFile> file = files.OpenForReading(path);
  if (!file) return false;
  bytes->assign(limit, '\0');
  size_t filled = 0;
  // A read may deliver fewer bytes than asked for, so reading goes on until the limit, the end or
  // an error. An empty file therefore gives an empty string and still true.
  while (filled < limit) {
    int64_t n = file->Read(bytes->data() + filled, limit - filled);
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  bytes->resize(filled);
  return true;
}

void RemoveIfPresent(const platform::FileSystem& files, const std::wstring& path) {
  if (files.Exists(path)) files.Remove(path);
}

// Index and attempt are printed zero-based: the first try of the second of two companions reads
// "1/2, 0/3".
std::string Counters(size_t index, size_t count, int attempt) {
  return std::to_string(index) + "/" + std::to_string(count) + ", " + std::to_string(attempt) +
         "/" + std::to_string(kCompanionAttempts);
}

// A failure of the folder the download is written to, not of the source.
bool IsLocalFailure(DownloadFailure failure) { return failure != DownloadFailure::kNone; }

// The download folder is never the installation folder, and the settings cannot be
// reached from the failure page: a local failure has its own text, not the space or
// path box of the installation folder.
EnumMsgType FailureBoxKind(int result, DownloadFailure failure) {
  if (IsLocalFailure(failure)) return MsgDownloadFolderError;
  if (result == -2) return MsgInternetFail;
  if (result == -3 || result == -4) return MsgInternetTimeout;
  return MsgUrlFail;
}

}  // namespace

std::string DownloadTimeBucket(uint32_t elapsedMs) {
  uint32_t seconds = elapsedMs / 1000;
  char text[48];
  if (seconds == 0) {
    std::snprintf(text, sizeof text, "%ds", 0);
    return text;
  }
  uint32_t tens = seconds / 10;
  // 25 s gives tens = 2 and "[21~30s]"; 20 s also gives tens = 2 but belongs to the bucket before,
  // so the other branch yields "[11~20s]".
  if (seconds % 10 != 0) {
    std::snprintf(text, sizeof text, "[%u~%us]", 10 * tens + 1, 10 * tens + 10);
  } else {
    std::snprintf(text, sizeof text, "[%u~%us]", 10 * tens - 9, 10 * tens);
  }
  return text;
}

// The record's values the worker uses after loading, copied under its lock.
struct InstallWorker::RecordCopy {
  ConfigSource loadSource = NotLoaded;
  int64_t fileSize = 0;
  std::wstring softwareVersion;
  std::wstring md5;
  std::wstring md5Extra;
  std::wstring extraDownloadUrl;
  std::vector<std::wstring> remoteUrls;

  // The suffix of the extra URL decides both where the installer is saved and whether Dispatch
  // hands it over or ends with the package alone.
  bool installMode() const { return hasExeSuffix(extraDownloadUrl); }
};

InstallWorker::InstallWorker(InstallSession& session)
    : session_(session),
      view_(session.view()),
      request_(session.request()),
      services_(session.workerServices()),
      env_(*services_.env),
      record_(std::make_unique<RecordCopy>()),
      progress_(std::make_unique<ViewProgress>(view_)),
      retryLabel_(request_.retry ? "Retry" : "First") {
  DownloadLimits limits = services_.limits;
  if (!limits.isCdnSource)
    limits.isCdnSource = [](const std::wstring& url) { return isCdnUrl(url); };
  download_ = std::make_unique<CDownLoadImpl>(session.engineContext(), env_.network(), limits);
  session_.SetDownload(download_.get());
}

// Runs before the members are destroyed, so the session no longer points at the engine when it
// goes away.
InstallWorker::~InstallWorker() { session_.SetDownload(nullptr); }

unsigned InstallUIMainWnd::InstallThreadFunc(void* session) {
  InstallWorker(*static_cast<InstallSession*>(session)).Run();
  return 0;
}

void InstallWorker::Run() {
  StartAndLoad();
  if (!PrepareDownloadFolder()) return;
  ChooseSource();
  PreparePaths();
  int result = DownloadWithRetries();
  if (result == -4 && !session_.cancelled()) result = DownloadFromAnotherSource(result);
  // Companions are installed after the product: after a failed download they would
  // only hold the failure page back (ten seconds of waiting and three attempts each).
  if (result == 1 && HasCompanions() && !session_.cancelled()) DownloadCompanions();
  if (session_.cancelled()) {
    LOG(INFO) << " Install attempt cancelled, the download stopped with its plan saved";
    return;
  }
  ReportDownloadTime();
  Dispatch(result);
}

void InstallWorker::Track(const char* category, const char* action, const std::string& label) {
  services_.events->TrackEvent(category, action, label, false);
}

void InstallWorker::StartAndLoad() {
  startTick_ = env_.clock().TickCount();
  Track("DownloaderInfo", "BeginDownload001");
  view_.SetDownloadStage(0);
  CConfigure& config = session_.configure();
  LoadConfigureForInstall(config, session_.state(), session_.labels());
  // Held to the end of the function so that all the copied fields come from the same state of the
  // record.
  platform::RecursiveMutexLock lock(&config.mutex);
  record_->loadSource = config.loadSource;
  record_->fileSize = config.Filesize;
  record_->softwareVersion = config.Software_version;
  record_->md5 = config.Md5;
  record_->md5Extra = config.Md5_extra;
  record_->extraDownloadUrl = config.Extra_download_url;
}

bool InstallWorker::PrepareDownloadFolder() {
  downloadFolder_ = session_.ChooseDownloadFolder(record_->fileSize);
  if (env_.files().CreateDirectories(downloadFolder_)) return true;
  LOG(INFO) << " Create download folder failed: " << platform::ToUtf8(downloadFolder_);
  downloadFolder_ = session_.FallBackDownloadFolder();
  if (!downloadFolder_.empty()) return true;
  Track("DownloaderInfo00", "DownloaderFailed", "Unknown");
  EndWithFolderFailure();
  return false;
}

// A running page without a way on would stay for good: the download failure's
// pages, with the box for a download folder that cannot be used.
void InstallWorker::EndWithFolderFailure() {
  EndOnFailurePage(session_, view_, MsgDownloadFolderError);
}

void InstallWorker::ChooseSource() {
  CConfigure& config = session_.configure();
  SourceChoice choice = ChooseDownloadSource(config, session_.labels(), *services_.system);
  {
    // Copied after the choice rather than in StartAndLoad, so a later switch of source searches
    // the list as the choice left it.
    platform::RecursiveMutexLock lock(&config.mutex);
    record_->remoteUrls = config.remoteUrls;
  }
  url_ = choice.url;
  view_.SetAdviceLink(url_);
  // The download time is measured from here, which leaves loading and source choice out of it; the
  // log line below reports that earlier span.
  downloadStartTick_ = env_.clock().TickCount();
  LOG(INFO) << " Speed-Test Totally Take " << (downloadStartTick_ - startTick_) << " ms";
  if (services_.detectProxy) services_.detectProxy();
}

void InstallWorker::PreparePaths() {
  std::wstring folder = record_->installMode() ? downloadFolder_ : session_.state().workingFolder;
  installerPath_ = platform::JoinPath(folder, session_.DownloadFileName());
  DiscardStaleDownload();
  view_.SwitchAuxTimer(true);
  download_->setProgressReceiver(progress_.get());
  ClearDownloadOfAFileConfiguration();
  cdn_ = isCdnUrl(url_);
  Track("Download", "3.Downloading...", retryLabel_);
}

void InstallWorker::ClearDownloadOfAFileConfiguration() {
  if (record_->loadSource != LayoutFile) return;
  LOG(INFO) << " Configure Load From File, clearAppData Before Download! ";
  std::wstring inDownloadFolder = platform::JoinPath(downloadFolder_, session_.DownloadFileName());
  RemoveIfPresent(env_.files(), inDownloadFolder);
  RemoveIfPresent(env_.files(), inDownloadFolder + L".xml");
}

bool InstallWorker::MoveToNextDownloadFolder() {
  std::wstring next = session_.FallBackDownloadFolder();
  if (next.empty()) return false;
  downloadFolder_ = next;
  installerPath_ = platform::JoinPath(next, session_.DownloadFileName());
  // What an earlier run left there is judged as the first folder's was.
  DiscardStaleDownload();
  ClearDownloadOfAFileConfiguration();
  return true;
}

void InstallWorker::DiscardStaleDownload() {
  const platform::FileSystem& files = env_.files();
  const std::wstring digestRecord = installerPath_ + L".db";
  std::string head;
  if (!ReadHead(files, digestRecord, kDigestRecordLineMax, &head)) return;
  if (!DigestRecordKeepsInstaller(ParseDigestRecord(head), record_->softwareVersion, record_->md5,
                                  record_->md5Extra)) {
    RemoveIfPresent(files, installerPath_);
    RemoveIfPresent(files, installerPath_ + L".xml");
  }
  // The record goes even when the installer is kept, so the next attempt does not judge by it
  // again.
  files.Remove(digestRecord);
}

bool InstallWorker::HasCompanions() {
  InstallWindowState& state = session_.state();
  platform::MutexLock lock(&state.companionMutex);
  return !state.companionNames.empty();
}

void InstallWorker::TrackToolkitState() {
  Track("Download", "IsToolKit", HasCompanions() ? "0" : "2");
}

int InstallWorker::DownloadWithRetries() {
  int result = -1;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    TrackToolkitState();
    result = DownloadIntoAUsableFolder();
    if (session_.cancelled()) break;  // no retry after the program's end
    if (result == 1 && attempt == 1) break;
    if (result == 1) {
      LOG(INFO) << "Success\uFF0CThe Retry Frequency is: " << attempt - 1;
      Track("Download", "4.DownFinsh", "AutoRetry");
      break;
    }
    if (attempt == kAttempts) {
      LOG(INFO) << " The Retry Frequency is: " << kAttempts - 1;
      break;
    }
    LOG(INFO) << " The Retry Frequency is: " << attempt - 1;
    Track("Download", "3.Downloading...", "AutoRetry");
  }
  return result;
}

int InstallWorker::DownloadFromAnotherSource(int result) {
  auto other = std::find_if(record_->remoteUrls.begin(), record_->remoteUrls.end(),
                            [this](const std::wstring& url) { return url != url_; });
  if (other == record_->remoteUrls.end()) return result;
  RemoveIfPresent(env_.files(), installerPath_ + L".xml");
  url_ = *other;
  LOG(INFO) << " Use New Url: " << platform::ToUtf8(url_);
  cdn_ = isCdnUrl(url_);
  Track("Download", "3.Downloading...", retryLabel_);
  view_.SetAdviceLink(url_);
  TrackToolkitState();
  return DownloadIntoAUsableFolder();
}

int InstallWorker::DownloadIntoAUsableFolder() {
  for (;;) {
    int result = download_->SuperDownloadFile(url_, installerPath_);
    lastFailure_ = download_->lastFailure();
    // A package goes where the user will look for it; only the download folder has
    // others to take its place.
    if (result == 1 || !IsLocalFailure(lastFailure_) || !record_->installMode() ||
        session_.cancelled()) {
      return result;
    }
    LOG(INFO) << " Download folder not usable (" << DownloadFailureName(lastFailure_)
              << "): " << platform::ToUtf8(downloadFolder_);
    if (!MoveToNextDownloadFolder()) return result;
  }
}

void InstallWorker::DownloadCompanions() {
  size_t count;
  {
    InstallWindowState& state = session_.state();
    platform::MutexLock lock(&state.companionMutex);
    // The count is fixed here and the lock released, so it is not held during the waits and
    // downloads.
    count = state.companionNames.size();
  }
  for (size_t i = 0; i < count; ++i) {
    if (session_.cancelled()) return;
    view_.SetDownloadStage(static_cast<int>(i) + 1);
    WaitForCompanion(i);
    DownloadCompanion(i, count);
  }
}

bool InstallWorker::WaitForCompanion(size_t index) {
  InstallWindowState& state = session_.state();
  for (int wait = 0; wait < kCompanionWaits && !session_.cancelled(); ++wait) {
    {
      platform::MutexLock lock(&state.companionMutex);
      // The list may be shorter than the list of names, so the index is checked before the entry
      // is read.
      if (index < state.companionUrls.size() && !state.companionUrls[index].empty()) return true;
    }
    if (services_.sleepMs) {
      services_.sleepMs(kCompanionWaitMs);
    } else {
      env_.clock().SleepMs(kCompanionWaitMs);
    }
  }
  return false;
}

void InstallWorker::DownloadCompanion(size_t index, size_t count) {
  InstallWindowState& state = session_.state();
  for (int k = 0; k < kCompanionAttempts; ++k) {
    const std::string counters = Counters(index, count, k);
    LOG(INFO) << " SubProgram Info: " << counters;
    Track("Download", "IsToolKit", "1");
    bool listed;
    std::wstring url;
    std::wstring path;
    {
      // URL and path are copied under the lock and used outside it; reading them anew on each try
      // picks up entries that arrive late.
      platform::MutexLock lock(&state.companionMutex);
      listed = index < state.companionUrls.size() && index < state.companionPaths.size();
      if (listed) {
        url = state.companionUrls[index];
        path = state.companionPaths[index];
      }
    }
    if (!listed) {
      LOG(INFO) << " SubProgram no url: " << counters;
    } else if (!url.empty() && !path.empty()) {
      int result = download_->SuperDownloadFile(url, path);
      if (result == 1) return;
      LOG(INFO) << " SubProgram Download Fail: " << result << ", " << counters;
    } else {
      LOG(INFO) << " SubProgram url no length: " << counters;
    }
  }
}

void InstallWorker::ReportDownloadTime() {
  downloadEndTick_ = env_.clock().TickCount();
  // Unsigned subtraction stays right when the tick counter wraps once.
  std::string bucket = DownloadTimeBucket(downloadEndTick_ - downloadStartTick_);
  LOG(INFO) << " Download Totally Takes about " << bucket << " And Send To Server";
  Track("DownloadTime", cdn_ ? "CDN" : "Server", bucket);
}

void InstallWorker::Dispatch(int result) {
  if (result != 1) {
    EndWithDownloadFailure(result);
  } else if (!record_->installMode()) {
    EndPackageOnly();
  } else {
    InstallHandover handover;
    handover.session = &session_;
    handover.request = &request_;
    handover.view = &view_;
    handover.download = download_.get();
    handover.installerPath = installerPath_;
    handover.downloadEndTick = downloadEndTick_;
    handover.retryLabel = retryLabel_;
    // The handover is a local holding raw pointers to this worker's objects, so it is valid only
    // during this call.
    services_.verifyAndRun(handover);
  }
}

void InstallWorker::EndWithDownloadFailure(int result) {
  char label[16];
  std::snprintf(label, sizeof label, "error%d", result);
  Track("Other", "DownErrorCode", label);
  Track("DownloaderInfo00", "DownloaderFailed", std::to_string(result));
  // A -4 that is still there after the switch of source is counted once for the whole attempt, not
  // once per try.
  if (result == -4) {
    SourceSelection(session_.configure(), session_.labels()).increaseRequestTooMuchTimes();
  }
  if (EndOnFailurePage(session_, view_, FailureBoxKind(result, lastFailure_))) {
    view_.SwitchAuxTimer(false);
  }
}

void InstallWorker::EndPackageOnly() {
  view_.ShowProgressValue(100);
  // Written before EndRunPages, which tells the window that the worker is done.
  session_.WriteProductLanguageRecord(request_.languageIndex);
  view_.EnableCloseButton();
  view_.EndRunPages();
  LOG(INFO) << "APP DownloaderSucceed";
}
