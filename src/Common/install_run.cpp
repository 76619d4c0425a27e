#include "Common/install_run.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/install_session.h"
#include "Common/progress_tickers.h"
#include "build_settings.h"
#include "engine/download_impl.h"
#include "flow/install_run_rules.h"
#include "flow/installer_command_line.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/paths.h"
#include "platform/pinned_file.h"
#include "system/embedded_signature.h"

namespace {

// The record's values the run uses, copied once under its lock.
struct RecordCopy {
  int loadSource = 0;
  int downloaderId = 0;
  std::wstring md5;
  std::wstring md5Extra;
  std::wstring softwareVersion;
  std::wstring softwareName;
};

struct Companion {
  std::wstring name;
  std::wstring path;
  // Opened once: the bytes verified are the bytes started.
  std::unique_ptr<platform::PinnedFile> file;
  bool signatureValid = false;
};

// The file opened for its checks and its start; null, with a log line, when it is
// refused (someone else could have written it or put it in place).
std::unique_ptr<platform::PinnedFile> Pin(const std::wstring& path) {
  std::unique_ptr<platform::PinnedFile> file;
  std::string problem;
  if (platform::PinnedFile::Open(path, &file, &problem) != 0) {
    LOG(INFO) << " Installer refused, " << problem << ": " << platform::ToUtf8(path);
  }
  return file;
}

class InstallRun {
 public:
  InstallRun(InstallHandover& handover, const InstallRunServices& services)
      : handover_(handover),
        services_(services),
        session_(*handover.session),
        view_(*handover.view),
        request_(*handover.request),
        env_(*services.env) {}

  void Run();

 private:
  void CopyRecord();
  void CopyCompanions();
  bool Verify();
  void SendExceptionReport(bool md5Passed, bool signaturePassed);
  void SignatureFailureEnding();

  void Install();
  bool BuildCommandLine(std::wstring* line);
  // The wait's outcome; *waits is the number of timed-out waits counted.
  enum class Outcome { kFinished, kTimedOut, kFailed, kLeftRunning };
  // REQUIRES: Verify() passed (the installer is opened).
  Outcome RunInstaller(const std::wstring& line, int* waits);
  int StartInstaller(const std::wstring& line, std::unique_ptr<platform::ChildProcess>* child);
  // After a start the installer's folder refused: its verified bytes go to the next
  // download folder and are checked there again. False when that cannot be done.
  bool MoveInstallerToNextFolder();
  bool CopyInstallerTo(const std::wstring& path);
  void RunCompanions();
  void TimeOutEnding(int waits);
  void InstallerFailedEnding();
  void FailedInstallEnding();
  void Finish();
  void OpenProductPage();

  void Track(const char* category, const char* action, const std::string& label = "") {
    services_.events->TrackEvent(category, action, label, false);
  }
  void StartTicker(std::unique_ptr<ProgressTicker>* ticker, ProgressTicker::Phase phase,
                   uint32_t stepMs);
  void StopTickers();

  InstallHandover& handover_;
  const InstallRunServices& services_;
  InstallSession& session_;
  InstallView& view_;
  const InstallRequest& request_;
  platform::Env& env_;
  RecordCopy record_;
  // Set by Verify; what RunInstaller starts.
  std::unique_ptr<platform::PinnedFile> installer_;
  std::vector<Companion> companions_;
  // The two tickers do not overlap: RunInstaller drops this one before it starts the other.
  std::unique_ptr<ProgressTicker> verifyTicker_;
  std::unique_ptr<ProgressTicker> installTicker_;
};

void InstallRun::Run() {
  CopyRecord();
  CopyCompanions();
  view_.PrepareStartShortcutText();
  StartTicker(&verifyTicker_, ProgressTicker::Phase::kVerification, services_.timings.verifyStepMs);
  if (!Verify()) {
    SignatureFailureEnding();
    return;
  }
  Install();
}

void InstallRun::CopyRecord() {
  CConfigure& config = session_.configure();
  // Held for the copy only, so the digest check, the report and the long process waits later on do
  // not block other users of the record.
  platform::RecursiveMutexLock lock(&config.mutex);
  record_.loadSource = config.loadSource;
  record_.downloaderId = config.Downloader_id;
  record_.md5 = config.Md5;
  record_.md5Extra = config.Md5_extra;
  record_.softwareVersion = config.Software_version;
  record_.softwareName = config.Software_name;
}

void InstallRun::CopyCompanions() {
  InstallWindowState& state = session_.state();
  platform::MutexLock lock(&state.companionMutex);
  for (size_t i = 0; i < state.companionNames.size(); ++i) {
    Companion companion;
    companion.name = state.companionNames[i];
    if (i < state.companionPaths.size()) companion.path = state.companionPaths[i];
    companions_.push_back(std::move(companion));
  }
}

void InstallRun::StartTicker(std::unique_ptr<ProgressTicker>* ticker, ProgressTicker::Phase phase,
                             uint32_t stepMs) {
  // The callback captures the view pointer instead of this object, so it depends on the view's
  // lifetime alone.
  InstallView* view = &view_;
  *ticker = std::make_unique<ProgressTicker>(
      phase, stepMs, [view](int percent) { view->ShowProgressValue(percent); });
}

// Resetting an empty pointer does nothing, so an ending may call this whichever phase it comes
// from.
void InstallRun::StopTickers() {
  verifyTicker_.reset();
  installTicker_.reset();
}

// True when the installation may go on (the installer's signature is valid). A
// refused installer fails both checks.
bool InstallRun::Verify() {
  installer_ = Pin(handover_.installerPath);
  bool md5Passed =
      record_.loadSource == LayoutFile ||
      (installer_ && handover_.download->checkMD5(*installer_, record_.md5, record_.md5Extra,
                                                  record_.softwareVersion) == 1);
  std::unique_ptr<trust::SignatureVerifier> verifier =
      trust::SignatureVerifier::FromTrustFile(services_.codesignTrustFile);
  bool signaturePassed = installer_ && FuntionImpl::VerifyEmbeddedSignature(*verifier, *installer_);
  for (Companion& companion : companions_) {
    if (!companion.path.empty()) companion.file = Pin(companion.path);
    companion.signatureValid =
        companion.file && FuntionImpl::VerifyEmbeddedSignature(*verifier, *companion.file);
  }
  if (!md5Passed || !signaturePassed) SendExceptionReport(md5Passed, signaturePassed);
  return signaturePassed;
}

void InstallRun::SendExceptionReport(bool md5Passed, bool signaturePassed) {
  std::string body = flow::ExceptionReportBody(session_.setup().downloaderId, md5Passed,
                                               signaturePassed, record_.loadSource);
  std::string response;
  CLibcurlTool tool(services_.curl);
  // The result and the response are only logged, so a failed post does not change how the attempt
  // goes on.
  CURLcode result = tool.httpPost(services_.alertUrl, body, &response, services_.curl.caFile);
  LOG(INFO) << " Send error report: " << body << ", response is " << response << ", return "
            << static_cast<int>(result);
}

void InstallRun::SignatureFailureEnding() {
  StopTickers();
  Track("DownloaderInfo00", "DownloaderFailed", "-5");
  EndOnFailurePage(session_, view_, MsgMd5Fail);
}

void InstallRun::Install() {
  view_.SwitchAuxTimer(false);
  Track("DownloaderInfo00", "DownloadSuccess001");
  Track("DownloaderInfo", "BeginInstall001");
  Track("Download", "4.DownFinsh", handover_.retryLabel);
  std::wstring line;
  bool built = BuildCommandLine(&line);
  LOG(INFO) << " [Download File Path]: " << platform::ToUtf8(handover_.installerPath);
  if (built) LOG(INFO) << " [Start Install CmdLine]: " << platform::ToUtf8(line);
  Track("Download", "5.ProgramInstall", handover_.retryLabel);
  int waits = 0;
  // A refused command line takes the same ending as a time-out, with waits still 0. RunInstaller
  // does likewise when the process cannot be started.
  Outcome outcome = built ? RunInstaller(line, &waits) : Outcome::kTimedOut;
  if (outcome == Outcome::kTimedOut) {
    TimeOutEnding(waits);
    return;
  }
  if (outcome == Outcome::kFailed) {
    InstallerFailedEnding();
    return;
  }
  // A cancelled attempt shows no ending page and sends no failure event.
  if (outcome == Outcome::kLeftRunning) {
    StopTickers();
    LOG(INFO) << " Install attempt cancelled, the product installer is left running";
    return;
  }
  RunCompanions();
  installTicker_.reset();
  // RunCompanions returns early on a cancel without saying so, hence the test before Finish
  // reports success.
  if (session_.cancelled()) return;
  LOG(INFO) << " Cmd Finished, nWaitSeconds: " << waits;
  Finish();
}

bool InstallRun::BuildCommandLine(std::wstring* line) {
  flow::InstallerCommandLineInput input;
  input.installFolder = request_.installFolder;
  input.languageCode = flow::InstallerLanguageCode(request_.languageIndex, record_.downloaderId);
  std::wstring temp = env_.files().UserTempDir();
  if (!temp.empty()) input.tempFolder = temp + platform::kPathSeparator;
  platform::LocalTime now = env_.clock().Now();
  input.setupLogName = flow::SetupLogName(
      record_.softwareName, {now.year, now.month, now.day, now.hour, now.minute, now.second});
  // The first event goes out for every package with the suffix flag, the second only when an id
  // was found in the program's own path. Without the flag trackingId stays empty.
  if (session_.state().packageSuffix) {
    Track("Other", "SPTrackingGetID");
    std::wstring own =
        services_.ownPath.empty() ? env_.files().ExecutablePath() : services_.ownPath;
    input.trackingId = flow::TrackingIdOf(own);
    if (!input.trackingId.empty()) Track("Other", "SPTrackingWriteID");
  }
  switch (flow::BuildInstallerCommandLine(input, line)) {
    case flow::InstallerCommandLineStatus::kBuilt:
      return true;
    case flow::InstallerCommandLineStatus::kQuoteInFolder:
      LOG(INFO) << " Install CmdLine refused, the folder holds a double quote: "
                << platform::ToUtf8(input.installFolder);
      return false;
    case flow::InstallerCommandLineStatus::kTooLong:
      LOG(INFO) << " Install CmdLine refused, longer than " << flow::kInstallerCommandLineBuffer - 1
                << " characters";
      return false;
  }
  // Reached only if the status is none of the cases above.
  return false;
}

InstallRun::Outcome InstallRun::RunInstaller(const std::wstring& line, int* waits) {
  std::unique_ptr<platform::ChildProcess> child;
  int error = StartInstaller(line, &child);
  // The file is ours and made executable: a refusal is the folder's (a noexec mount),
  // which no retry of the same file can get past.
  if (error == EACCES || error == EPERM) {
    LOG(INFO) << " CreateProcess failed, error " << error
              << ", nothing can be started from the folder of: "
              << platform::ToUtf8(handover_.installerPath);
    if (MoveInstallerToNextFolder()) error = StartInstaller(line, &child);
  }
  verifyTicker_.reset();
  if (error != 0) {
    LOG(INFO) << " CreateProcess failed, error " << error;
    return Outcome::kTimedOut;
  }
  StartTicker(&installTicker_, ProgressTicker::Phase::kInstallation,
              services_.timings.installStepMs);
  int n = 0;
  while (child->Wait(services_.timings.pollMs) == platform::ChildProcess::WaitResult::kTimedOut) {
    if (session_.cancelled()) return Outcome::kLeftRunning;
    if (n > services_.timings.pollLimit) {
      *waits = n;
      return Outcome::kTimedOut;
    }
    ++n;
  }
  *waits = n;
  if (child->ExitCode() == 0) return Outcome::kFinished;
  LOG(INFO) << " Installer ended with exit code " << child->ExitCode();
  return Outcome::kFailed;
}

int InstallRun::StartInstaller(const std::wstring& line,
                               std::unique_ptr<platform::ChildProcess>* child) {
  platform::SpawnRequest request;
  request.application = handover_.installerPath;
  request.programFd = installer_->fd();
  request.commandLine = line;
  request.makeExecutable = true;
  return env_.processes().Spawn(request, child);
}

bool InstallRun::MoveInstallerToNextFolder() {
  std::wstring folder = session_.FallBackDownloadFolder();
  if (folder.empty()) return false;
  const std::wstring from = handover_.installerPath;
  const std::wstring to = platform::JoinPath(folder, session_.DownloadFileName());
  if (!CopyInstallerTo(to)) {
    LOG(INFO) << " Installer not copied to: " << platform::ToUtf8(to);
    return false;
  }
  // The copy is a new file: what starts is what is verified now.
  std::unique_ptr<platform::PinnedFile> copy = Pin(to);
  std::unique_ptr<trust::SignatureVerifier> verifier =
      trust::SignatureVerifier::FromTrustFile(services_.codesignTrustFile);
  if (!copy || !FuntionImpl::VerifyEmbeddedSignature(*verifier, *copy)) {
    LOG(INFO) << " Installer copy failed its check: " << platform::ToUtf8(to);
    env_.files().Remove(to);
    return false;
  }
  if (record_.loadSource != LayoutFile) {
    handover_.download->checkMD5(*copy, record_.md5, record_.md5Extra, record_.softwareVersion);
  }
  const platform::FileSystem& files = env_.files();
  for (const std::wstring& left : {from, from + L".xml", from + L".db"}) {
    if (files.Exists(left)) files.Remove(left);
  }
  LOG(INFO) << " Installer moved to: " << platform::ToUtf8(to);
  installer_ = std::move(copy);
  handover_.installerPath = to;
  return true;
}

bool InstallRun::CopyInstallerTo(const std::wstring& path) {
  std::unique_ptr<platform::SequentialFile> reader = installer_->Reader();
  return reader && env_.files().WriteFileAtomic(path, [&reader](FILE* out) {
    std::vector<char> block(1 << 20);
    int64_t n;
    while ((n = reader->Read(block.data(), block.size())) > 0) {
      if (fwrite(block.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
        return false;
      }
    }
    return n == 0;
  });
}

void InstallRun::RunCompanions() {
  std::wstring language = flow::InstallerLanguageCode(request_.languageIndex, record_.downloaderId);
  for (const Companion& companion : companions_) {
    if (!companion.signatureValid) {
      LOG(INFO) << " SubProgram not run, its signature check failed: "
                << platform::ToUtf8(companion.path);
      continue;
    }
    platform::SpawnRequest request;
    request.application = companion.path;
    request.programFd = companion.file->fd();
    request.commandLine = flow::BuildCompanionCommandLine(request_.installFolder, companion.name,
                                                          language, companion.path);
    request.makeExecutable = true;
    LOG(INFO) << " [Start SubProgram CmdLine]: " << platform::ToUtf8(request.commandLine);
    std::unique_ptr<platform::ChildProcess> child;
    int error = env_.processes().Spawn(request, &child);
    if (error != 0) {
      LOG(INFO) << " SubProgram CreateProcess failed, error " << error;
      continue;
    }
    while (child->Wait(services_.timings.pollMs) == platform::ChildProcess::WaitResult::kTimedOut) {
      if (session_.cancelled()) return;
    }
  }
}

void InstallRun::TimeOutEnding(int waits) {
  StopTickers();
  LOG(INFO) << " Cmd nWaitSeconds timed out: " << waits;
  FailedInstallEnding();
}

void InstallRun::InstallerFailedEnding() {
  StopTickers();
  FailedInstallEnding();
}

void InstallRun::FailedInstallEnding() {
  Track("DownloaderInfo", "InstallFailed");
  view_.SwitchAuxTimer(false);
  view_.ShowFailurePage();
  view_.ShowMessageBox(MsgInstallTimeout);
  // The session may have been cancelled by the time the message box call returns; the run pages
  // are then left as they are.
  if (session_.cancelled()) return;
  view_.EndRunPages();
}

void InstallRun::Finish() {
  // Install has already dropped the ticker, so no later tick replaces the 100.
  view_.ShowProgressValue(100);
  Track("DownloaderInfo00", "InstallFinish001");
  Track("Download", "6.ProgramFinsh", handover_.retryLabel);
  OpenProductPage();
  session_.WriteProductLanguageRecord(request_.languageIndex);
  view_.ShowFinishPage();
  // Counted from the end of the download, so the figure includes verification and the companions'
  // runs as well as the installer's own.
  std::string minutes =
      flow::InstallMinutesText(env_.clock().TickCount() - handover_.downloadEndTick);
  LOG(INFO) << " Install Totally Take " << minutes << " minutes And Send To Server";
  Track("DownloaderInfo00", "InstalllProgramTime", minutes);
}

void InstallRun::OpenProductPage() {
  std::wstring url;
  // A missing label or an empty address just means no page is opened; Finish goes on either way.
  if (!session_.labels().labelText(flow::ProductPageLabel(request_.languageIndex), &url) ||
      url.empty()) {
    return;
  }
  LOG(INFO) << " Open Url: " << platform::ToUtf8(url);
  env_.processes().OpenWithShell(url);
}

}  // namespace

std::string InstallRunServices::DefaultAlertUrl() {
  return std::string("https://") + settings::kAlertHost + "/api/exception/send";
}

// Runs on the calling thread and returns when the attempt has ended or was cancelled. The
// handover's session, view and request and the services' env must be set, since the constructor
// dereferences them; download is needed unless the load source is LayoutFile.
void RunInstallation(InstallHandover& handover, const InstallRunServices& services) {
  InstallRun(handover, services).Run();
}
