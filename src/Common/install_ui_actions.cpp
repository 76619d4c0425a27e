// The main window's user actions: panels, browse, licence consent, install and its
// preconditions, try again, starting the product, the advice link, close and
// minimise.
#include <algorithm>
#include <cwctype>

#include "Common/alient_wnd.h"
#include "Common/install_ui_controls.h"
#include "Common/install_ui_mainwnd.h"
#include "Common/window_messages.h"
#include "flow/companion_service.h"
#include "flow/download_info_query.h"
#include "flow/format_text.h"
#include "flow/install_paths.h"
#include "flow/install_run_rules.h"
#include "flow/installer_command_line.h"
#include "flow/language_table.h"
#include "platform/diag_log.h"
#include "platform/paths.h"
#include "system/net_frame_check.h"
#include "system/process_launch.h"

namespace {

// FolderAccepted compares with <=, so a drive with exactly this many bytes free is refused as
// well.
constexpr int64_t kRequiredFreeBytes = 314572800;  // 300 MiB
constexpr const wchar_t* kPendingKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

bool IsWebLink(const std::wstring& link) {
  std::wstring scheme = link.substr(0, link.find(L':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::towlower);
  return (scheme == L"http" || scheme == L"https") && link.size() > scheme.size() + 3 &&
         link.compare(scheme.size(), 3, L"://") == 0;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  // For "  a b " the first kept index is 2 and the last is 4, so 4 - 2 + 1 = 3 characters remain:
  // "a b". Inner spaces stay, and tabs are not trimmed.
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// The product's executable in `folder`: `processName` there (once the record is
// loaded), else the first one below it. Only a plain file name keeps both below the
// folder; empty when there is none, and the start then fails with its hint.
std::wstring ProductPath(platform::Env& env, const std::wstring& folder,
                         const std::wstring& processName, bool loaded) {
  if (!platform::IsPlainFileName(processName)) {
    LOG(INFO) << " Product not started, its Process_name is not a file name in the install "
                 "folder: \""
              << platform::LoggablePath(processName) << "\"";
    return L"";
  }
  std::wstring path = platform::JoinPath(folder, processName);
  if (loaded && env.files().Exists(path)) return path;
  return FuntionImpl::findFileInFolder(env, folder + platform::kPathSeparator, processName);
}

// The longest install folder the product installer's command line will carry beside
// its other parts, built as the run builds them. Until the record is loaded the run
// may still load it; the product name of the setup log is then the configuration
// file's, which the record falls back to.
size_t LongestCarriedFolder(platform::Env& env, CConfigure& config, int languageIndex,
                            bool packageSuffix, const std::wstring& fileSoftwareName) {
  int downloaderId = 0;
  std::wstring softwareName = fileSoftwareName;
  {
    platform::RecursiveMutexLock lock(&config.mutex);
    downloaderId = config.Downloader_id;
    if (config.loadState == 2) softwareName = config.Software_name;
  }
  flow::InstallerCommandLineInput parts;
  parts.languageCode = flow::InstallerLanguageCode(languageIndex, downloaderId);
  std::wstring temp = env.files().UserTempDir();
  if (!temp.empty()) parts.tempFolder = temp + platform::kPathSeparator;
  platform::LocalTime now = env.clock().Now();
  parts.setupLogName = flow::SetupLogName(
      softwareName, {now.year, now.month, now.day, now.hour, now.minute, now.second});
  if (packageSuffix) parts.trackingId = flow::TrackingIdOf(env.files().ExecutablePath());
  return flow::LongestInstallFolder(parts);
}

const char* FolderProblemText(install_paths::FolderProblem problem) {
  switch (problem) {
    case install_paths::FolderProblem::kEmpty:
      return "empty";
    case install_paths::FolderProblem::kRelative:
      return "not an absolute path";
    case install_paths::FolderProblem::kTooLong:
      return "too long";
    case install_paths::FolderProblem::kUncarriable:
      return "contains a double quote or a control character";
    case install_paths::FolderProblem::kNone:
      break;
  }
  return "";
}

}  // namespace

void InstallUIMainWnd::Notify(ui::Notification& msg) {
  // The sender is tested for null first, since a control missing from the skin is a null pointer
  // too and would otherwise compare equal to it.
  if (msg.type == ui::kNotifyLink && msg.sender) {
    if (msg.sender == c_->licenceLink) OnLicenceLink();
    if (msg.sender == c_->failAdvice) OnAdviceLink();
  }
  WindowImplBase::Notify(msg);
}

void InstallUIMainWnd::OnClick(ui::Notification& msg) {
  ui::Control* sender = msg.sender;
  if (!sender) return;
  const std::wstring& name = sender->GetName();
  if (sender == c_->closeBtn) {
    OnCloseRequest();
  } else if (sender == c_->minBtn) {
    Track("DownloaderInfo", "ClickHide");
    OnMinimise();
  } else if (name == L"install_minbtn") {
    OnMinimise();
  } else if (sender == c_->installBtn) {
    OnInstall();
  } else if (sender == c_->browseBtn) {
    OnBrowse();
  } else if (sender == c_->licenceCheckbox) {
    OnLicenceCheckbox();
  } else if (sender == c_->startApp) {
    OnStartApp();
  } else if (sender == c_->installSetting) {
    OnSettingsButton();
  }
}

void InstallUIMainWnd::OnMinimise() { SendMessage(ui::kWmSysCommand, ui::kScMinimize); }

void InstallUIMainWnd::SetPanel(int page, bool open) {
  // A negative page closes the panel without changing the selected page. GetCurSel therefore goes
  // on naming the page shown last, and the callers need their own flags to know whether the panel
  // is open.
  if (c_->setLayout && page >= 0) c_->setLayout->SelectItem(page);
  ResizeClient(kClientWidth, open ? kExpandedHeight : kCollapsedHeight);
}

void InstallUIMainWnd::OnLicenceLink() {
  int page = c_->setLayout ? c_->setLayout->GetCurSel() : 0;
  // The panel closes only if this flag is set and its page is the current one. When the settings
  // page has replaced the licence page, licenceFlag_ is still true but page is 1, so the click
  // switches back to the licence instead of closing.
  if (licenceFlag_ && page == 0) {
    SetPanel(-1, false);
    licenceFlag_ = false;
  } else {
    SetPanel(0, true);
    licenceFlag_ = true;
  }
}

void InstallUIMainWnd::OnSettingsButton() {
  int page = c_->setLayout ? c_->setLayout->GetCurSel() : 1;
  // Mirrors OnLicenceLink for page 1. Only opening is tracked; the closing click returns before
  // the event.
  if (settingsFlag_ && page == 1) {
    SetPanel(-1, false);
    settingsFlag_ = false;
    return;
  }
  Track("DownloaderInfo00", "DownloadSetting");
  SetPanel(1, true);
  settingsFlag_ = true;
}

void InstallUIMainWnd::OnAdviceLink() {
  Track("Download", "8-2.ClickInstallLink", RetryLabel());
  std::wstring link;
  {
    platform::MutexLock lock(&adviceMutex_);
    link = adviceLink_;
  }
  // The stored advice link wins. Otherwise the record's list is searched in order: types 1 and 3
  // take the first address that is not on the CDN, type 2 takes the first that is, and other types
  // find none, so the click does nothing.
  if (link.empty()) {
    CConfigure& config = session_.configure();
    platform::RecursiveMutexLock lock(&config.mutex);
    int type = config.Downloader_type;
    for (const std::wstring& candidate : config.remoteUrls) {
      bool cdn = isCdnUrl(candidate);
      if (((type == 1 || type == 3) && !cdn) || (type == 2 && cdn)) {
        link = candidate;
        break;
      }
    }
  }
  if (link.empty()) return;
  std::wstring executable = services_.env->files().ExecutablePath();
  // If there is no separator, rfind gives npos and adding 1 wraps to 0, so the whole text is taken
  // as the file name.
  std::wstring fileName = executable.substr(executable.rfind(platform::kPathSeparator) + 1);
  if (session_.state().packageSuffix && fileName.find(L'_') != std::wstring::npos) {
    link += L"?package=" + fileName;
  }
  // The link may come from the stored advice or the downloaded record, and the shell opens more
  // than web pages, so anything but an http or https address stops here.
  if (!IsWebLink(link)) {
    LOG(INFO) << " Advice Url refused, not an http or https address: " << platform::ToUtf8(link);
    return;
  }
  LOG(INFO) << " Open Advice Url: " << platform::ToUtf8(link);
  services_.env->processes().OpenWithShell(link);
}

void InstallUIMainWnd::OnCloseRequest() {
  // After a finished install the window closes without asking. In every other state the prompt is
  // shown, and this method does not quit by itself.
  if (closePromptKind_ == MsgFinish) {
    Quit();
    Track("DownloaderInfo", "CloseInstallCompleteWindow");
    return;
  }
  Track("DownloaderInfo", "CloseDownloadWindow");
  ShowMessageBox(closePromptKind_);
}

void InstallUIMainWnd::OnBrowse() {
  Track("DownloaderInfo", "ClickBrowse");
  std::wstring typed =
      install_paths::EditFolderText(c_->pathEdit ? c_->pathEdit->GetText() : defaultInstallFolder_);
  std::wstring folder;
  // The typed folder may not exist yet, so the picker starts from its nearest existing parent. A
  // cancelled picker leaves the edit box and the space figures as they were.
  std::wstring start = services_.env->files().NearestExistingFolder(typed);
  if (!toolkit().host().PickFolder(native(), start, &folder)) return;
  int64_t freeBytes = services_.env->files().FreeBytes(folder);
  if (freeBytes >= 0) {
    // Bytes become GiB: 53687091200 / 1024 / 1024 / 1024 = 50. A negative count means the space
    // could not be read, and then freeSpace_ keeps its earlier value.
    freeSpace_ = static_cast<float>(freeBytes) / 1024 / 1024 / 1024;
  } else {
    LOG(INFO) << " Free space of " << platform::ToUtf8(folder) << " cannot be read";
  }
  RefreshSpaceTexts();
  // Done after the space was read, because the extended folder may not exist yet while the picked
  // one does.
  folder = install_paths::WithBrandWord(folder);
  Track("DownloaderInfo00", "DownloadPath");
  if (c_->pathEdit) c_->pathEdit->SetText(folder);
}

void InstallUIMainWnd::OnLicenceCheckbox() {
  // The click arrives before the box changes state, so a selected box here is about to be cleared.
  // That is why the install button gets the opposite of this value.
  bool wasSelected = c_->licenceCheckbox->IsSelected();
  if (wasSelected) {
    Track("DownloaderInfo00", "DisagreeTermsService");
  } else {
    Track("DownloaderInfo", "AgreeProxy");
  }
  if (c_->installBtn) c_->installBtn->SetEnabled(!wasSelected);
}

void InstallUIMainWnd::OnInstall() {
  LOG(INFO) << " Click install button";
  Track("DownloaderInfo00", "ClickInstall001");
  Track("Download", "2.DownStart");
  bool improvement = c_->improvementCheckbox && c_->improvementCheckbox->IsSelected();
  Track("Other", "ImprovementPlan", improvement ? "Enable" : "Disabled");
  Track("Other", "SetLanguage", lang::EventName(languageIndex_));
  if (c_->pathEdit && c_->pathEdit->GetText() != defaultInstallFolder_) Track("Other", "SetPath");
  // The events above are sent before the preconditions are checked, so they also count clicks that
  // end in a refusal. TryAgain calls StartInstallation directly and does not send them.
  StartInstallation();
}

bool InstallUIMainWnd::ProductIsRunning() {
  std::wstring processName;
  {
    CConfigure& config = session_.configure();
    platform::RecursiveMutexLock lock(&config.mutex);
    processName = config.Process_name;
  }
  std::vector<std::wstring> names = services_.env->processes().RunningExecutableNames();
  if (names.empty()) {
    LOG(INFO) << " Process snapshot cannot be read";
    // An unreadable process list counts as a running product, so the installation does not go on
    // without knowing.
    return true;
  }
  // The first entry of the list is left out of the comparison. Adding 1 to begin() is valid only
  // because an empty list has already returned above.
  auto found = std::find(names.begin() + 1, names.end(), processName);
  if (processName.empty() || found == names.end()) return false;
  LOG(INFO) << " Found running process: " << platform::ToUtf8(*found)
            << ", configured: " << platform::ToUtf8(processName);
  ShowMessageBox(MsgAppExist);
  return true;
}

bool InstallUIMainWnd::FolderAccepted(const std::wstring& folder) {
  size_t longest = LongestCarriedFolder(*services_.env, session_.configure(), languageIndex_,
                                        session_.state().packageSuffix, softwareName_);
  install_paths::FolderProblem problem = install_paths::CheckInstallFolder(folder, longest);
  if (problem != install_paths::FolderProblem::kNone) {
    LOG(INFO) << " Install folder refused (" << FolderProblemText(problem)
              << "): " << platform::ToUtf8(folder);
    ShowMessageBox(MsgPathError);
    return false;
  }
  int64_t freeBytes = services_.env->files().FreeBytes(folder);
  if (freeBytes <= kRequiredFreeBytes) {
    LOG(INFO) << " Not enough free space for " << platform::ToUtf8(folder) << ": " << freeBytes;
    ShowMessageBox(MsgNoEnoughSpace);
    return false;
  }
  if (!services_.env->files().CreateDirectories(folder)) {
    LOG(INFO) << " Install folder cannot be created: " << platform::ToUtf8(folder);
    ShowMessageBox(MsgPathError);
    return false;
  }
  return true;
}

bool InstallUIMainWnd::StartInstallation() {
  std::wstring edit = c_->pathEdit ? c_->pathEdit->GetText() : defaultInstallFolder_;
  std::wstring folder = install_paths::InstallFolderFromEdit(edit, softwareName_);
  if (ProductIsRunning() || !FolderAccepted(folder)) return false;
  std::vector<std::wstring> pending;
  services_.env->registry().ReadMultiString(platform::Hive::kLocalMachine, kPendingKey,
                                            L"PendingFileRenameOperations", &pending);
  std::wstring chosen = install_paths::FolderNotPendingRemoval(folder, pending);
  if (chosen != folder) Track("Other", "ProcessNeedRestartSign");
  std::wstring numbered = install_paths::InstallFolderFromEdit(chosen, softwareName_);
  // The number can make a folder at the limit one the installer's line cannot carry.
  size_t longest = LongestCarriedFolder(*services_.env, session_.configure(), languageIndex_,
                                        session_.state().packageSuffix, softwareName_);
  if (numbered != folder &&
      install_paths::CheckInstallFolder(numbered, longest) != install_paths::FolderProblem::kNone) {
    LOG(INFO) << " Install folder refused (too long): " << platform::ToUtf8(numbered);
    ShowMessageBox(MsgPathError);
    return false;
  }
  installFolder_ = numbered;
  if (!services_.startInstallWorker) {
    LOG(INFO) << " Install folder " << platform::ToUtf8(installFolder_)
              << " accepted; this build has no install worker";
    toolkit().host().ShowSystemMessage(native(), L"",
                                       L"Installing is not available in this build yet.");
    return false;
  }
  EnterInstallingPage();
  services_.startInstallWorker(*this);
  if (c_->background) c_->background->SetBkImage(L"skin/backgroud_complete.png");
  StartSlideShow();
  return true;
}

void InstallUIMainWnd::EnterInstallingPage() {
  if (c_->mainTab) c_->mainTab->SelectItem(1);
  if (c_->pageLayout) c_->pageLayout->SelectItem(1);
  if (c_->closeBtn) c_->closeBtn->SetEnabled(true);
  StopCompanionService();
  ResizeClient(kClientWidth, kCollapsedHeight);
  CenterWindow();
  if (c_->installLabel) c_->installLabel->SetText(FormatNumber(progressFormat_, 0));
  // OnFailurePage reads the visibility of these three controls, so hiding them also turns the
  // startApp button from "try again" back into "start the product".
  for (ui::Control* hidden : {c_->failRetry, c_->failAdvice, c_->warning}) {
    if (hidden) hidden->SetVisible(false);
  }
  if (c_->startApp) c_->startApp->SetText(LanguageText(L"install_page", L"start_app"));
}

void InstallUIMainWnd::StopCompanionService() {
  std::wstring service;
  {
    CConfigure& config = session_.configure();
    platform::RecursiveMutexLock lock(&config.mutex);
    service = companion_service::CompanionServiceName(config.Software_id);
  }
  if (service.empty()) return;
  // Called after the record's mutex is released, so the background queries that use the record are
  // not held up while the service stops.
  companion_service::StopCompanionService(services_.env->services(), services_.env->clock(),
                                          service);
}

// There is no separate flag for a failed run: the page counts as the failure page only if all
// three controls exist and are visible. If one is missing from the skin, startApp acts as the
// start button.
bool InstallUIMainWnd::OnFailurePage() const {
  return c_->failRetry && c_->failRetry->IsVisible() && c_->failAdvice &&
         c_->failAdvice->IsVisible() && c_->warning && c_->warning->IsVisible();
}

void InstallUIMainWnd::OnStartApp() {
  if (OnFailurePage()) {
    TryAgain();
  } else {
    StartProduct();
  }
}

void InstallUIMainWnd::TryAgain() {
  // The failure page shows before the worker's last box: a click then waits for
  // nothing and is dropped.
  if (session_.Running()) {
    LOG(INFO) << " Try again ignored, the previous attempt has not ended";
    return;
  }
  LOG(INFO) << " User click try again button to retry";
  Track("Download", "8-1.ClickTryAgain", RetryLabel());
  retry_ = true;
  if (c_->progress) c_->progress->SetValue(0);
  session_.RefreshCompanions();
  // Reads the edit box again and repeats every precondition. If one refuses, the page is not
  // switched, so the failure page stays and the user can try once more.
  StartInstallation();
}

void InstallUIMainWnd::StartProduct() {
  // The folder the product went into: a folder pending removal sent it to " 1".
  const std::wstring& folder = installFolder_;
  std::wstring recordLink;
  {
    CConfigure& config = session_.configure();
    platform::RecursiveMutexLock lock(&config.mutex);
    recordLink = config.Extra_download_url;
  }
  // A download that is not an .exe was not installed, so there is no product to start. The file is
  // shown in the file manager and the window stays open.
  if (!hasExeSuffix(recordLink)) {
    services_.env->processes().ShowInFileManager(
        platform::JoinPath(workingFolder(), DownloadFileName()));
    return;
  }
  // A duration of 0 makes Launch skip the overlay window and start the product directly.
  if (FuntionImpl::WillShowNetFrameCheck(*services_.env, folder)) overlayDuration_ = 0;
  Track("DownloaderInfo00", "Start001");
  Track("Download", "7.ProgramLaunch", "", overlayDuration_ == 0);
  Launch(folder);
}

void InstallUIMainWnd::Launch(const std::wstring& folder) {
  platform::Env& env = *services_.env;
  std::wstring processName;
  bool loaded = false;
  {
    CConfigure& config = session_.configure();
    platform::RecursiveMutexLock lock(&config.mutex);
    processName = config.Process_name;
    loaded = config.loadState == 2;
  }
  std::wstring command = L"\"" + ProductPath(env, Trimmed(folder), processName, loaded) + L"\"";
  Track("Download", "9.StartWindow", std::to_string(overlayDuration_), overlayDuration_ == 0);
  if (overlayDuration_ != 0) {
    ShowWindow(false);
    AlientServices overlayServices{services_.env, services_.events, services_.endProcess};
    if (CAlientWnd::Open(new CAlientWnd(toolkit(), adminFlag_, command, softwareName_,
                                        overlayDuration_, languageIndex_, overlayServices))) {
      return;
    }
  }
  if (FuntionImpl::StartTargetMainExe(env, *services_.events, command, adminFlag_) == -1) {
    toolkit().host().ShowSystemMessage(nullptr, L"",
                                       LanguageText(L"message_page", L"ClickShortcutToLaunchText"));
  }
  Quit();
}
