#include "Common/install_ui_mainwnd.h"

#include <algorithm>
#include <cstdio>

#include "flow/cross_end_check.h"
#include "flow/download_info_query.h"
#include "flow/format_text.h"
#include "flow/install_paths.h"
#include "flow/install_run_rules.h"
#include "flow/language_table.h"
#include "Common/install_ui_controls.h"
#include "Common/window_messages.h"
#include "config/number_text.h"
#include "platform/diag_log.h"
#include "platform/paths.h"
#include "system/system_info.h"
#include "ui/option.h"
#include "ui/progress.h"

namespace {

std::wstring& WindowClassName() {
  static std::wstring name;
  return name;
}

constexpr const wchar_t* kMachineKey = L"SOFTWARE\\Halvestrom\\Downloader2.5.0";

std::wstring StartStamp(const platform::LocalTime& t) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%.4d%.2d%.2d%.2d%.2d%.2d%.3d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return text;
}

bool IsToolkitDownloader(int downloaderId) { return downloaderId == 277 || downloaderId == 278; }

bool EndsWithExe(const std::wstring& text) { return hasExeSuffix(text); }

}  // namespace

void InstallUIMainWnd::SetWindowClassName(std::wstring name) {
  WindowClassName() = std::move(name);
}

std::wstring InstallUIMainWnd::GetWindowClassName() {
  return WindowClassName().empty() ? L"QX_UI_Frame" : WindowClassName();
}

InstallUIMainWnd::InstallUIMainWnd(ui::Toolkit& toolkit, MainWindowServices services)
    : WindowImplBase(toolkit), services_(std::move(services)), c_(std::make_unique<Controls>()) {
  BindNotify(ui::kNotifyHeaderClick, [](ui::Notification&) {});
  BindNotify(ui::kNotifyItemSelect, [this](ui::Notification& msg) { OnItemSelect(msg); });
  BindNotify(ui::kNotifySelectChanged, [this](ui::Notification& msg) { OnSelectChanged(msg); });
}

InstallUIMainWnd::~InstallUIMainWnd() {
  if (installThread_.joinable()) installThread_.join();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void InstallUIMainWnd::OnFinalMessage() { delete this; }

bool InstallUIMainWnd::labelText(const std::wstring& name, std::wstring* text) const {
  auto it = configLabels_.find(name);
  if (it == configLabels_.end()) return false;
  *text = it->second;
  return true;
}

void InstallUIMainWnd::InitWindow() {
  platform::Env& env = *services_.env;
  startTick_ = env.clock().TickCount();
  skin_ = GetPaintManager().skin();
  state_.installStarted = false;
  state_.packageSuffix = true;
  retry_ = false;
  for (int n = 1;; ++n) {
    std::string name = "skin\\anima\\" + std::to_string(n) + ".png";
    if (!toolkit().images().Exists(GetPaintManager().skin(), GetPaintManager().skinFolder(),
                                   name)) {
      break;
    }
    slideCount_ = n;
  }
  FindControls();
  SetAdviceLink(L"");
  CopyConfigurationLabels();
  ReadConfigurationLabels();
  engine_ = std::make_unique<EngineContext>(EngineContext{env, *services_.events, services_.curl});
  ConfigureServices configServices{engine_.get(), services_.system, services_.hosts};
  config_ = std::make_unique<CConfigure>(downloaderId_, languageId_, siteId_, configServices);
  startStamp_ = StartStamp(env.clock().Now());
  defaultInstallFolder_ = platform::JoinPath(env.files().ProgramFilesDir(), L"Velmora");
  if (c_->pathEdit) c_->pathEdit->SetText(defaultInstallFolder_);
  PrepareWorkingFolderAndLog();
  StartBackgroundThreads();
  slideInterval_ = 7000;
  LogStartLines();
  SendStartEvents();
  SetIcon(platform::kIconResourceId);
  StartLanguage();
  Track("Other", "ClickToShowTime", std::to_string(env.clock().TickCount() - startTick_));
}

void InstallUIMainWnd::FindControls() {
  Controls& c = *c_;
  auto find = [this](const wchar_t* name) { return FindControl(name); };
  c.closeBtn = find(L"closebtn");
  c.minBtn = find(L"minbtn");
  c.mainTab = dynamic_cast<ui::TabLayout*>(find(L"main_tablayout"));
  c.pathEdit = find(L"install_file_path_edit");
  c.progress = dynamic_cast<ui::Progress*>(find(L"install_progress"));
  c.installLabel = find(L"install_label");
  c.spaceNeed = find(L"space_need");
  c.spaceFree = find(L"space_free");
  c.installSetting = find(L"install_setting");
  c.licenceLink = find(L"license_link");
  c.licenceCheckbox = dynamic_cast<ui::Option*>(find(L"license_checkbox"));
  c.improvementCheckbox = dynamic_cast<ui::Option*>(find(L"agree_improvement_checkbox"));
  c.setLayout = dynamic_cast<ui::TabLayout*>(find(L"set_layout"));
  c.pageLayout = dynamic_cast<ui::TabLayout*>(find(L"page_layout"));
  c.installBtn = find(L"install_btn");
  c.licenceText = find(L"license_text");
  c.licenceTextLayout = find(L"license_text_layout");
  c.languageCombo = dynamic_cast<ui::Combo*>(find(L"language_combox"));
  c.browseBtn = find(L"browser_btn");
  c.imagePlay = find(L"image_play");
  c.background = find(L"backgroudlayout");
  c.failRetry = find(L"text_fail_retry");
  c.failAdvice = find(L"text_fail_advice");
  c.warning = find(L"img_warning");
  c.startApp = find(L"start_app");
  c.startShortcut = find(L"text_startshortcut");
  for (ui::Control* hidden : {c.failRetry, c.failAdvice, c.warning}) {
    if (hidden) hidden->SetVisible(false);
  }
  for (int n = 1;; ++n) {
    auto* dot =
        dynamic_cast<ui::Option*>(find((L"image_play_option" + std::to_wstring(n)).c_str()));
    if (!dot) break;
    c.slideDots.push_back(dot);
  }
}

void InstallUIMainWnd::CopyConfigurationLabels() {
  ui::Control* data = FindControl(L"data_page");
  if (!data) return;
  data->ForEach([this](ui::Control& control) {
    if (!control.GetName().empty()) configLabels_.emplace(control.GetName(), control.GetText());
  });
}

void InstallUIMainWnd::ReadConfigurationLabels() {
  auto number = [this](const wchar_t* name) {
    std::wstring text;
    if (!labelText(name, &text))
      LOG(INFO) << " Configuration label missing: " << platform::ToUtf8(name);
    return AtolInt32(platform::ToAnsi(text));
  };
  downloaderId_ = number(L"Downloader_id");
  siteId_ = number(L"Site_id");
  languageId_ = number(L"Language_id");
  overlayDuration_ = number(L"Gif_duration");
  needStart_ = number(L"NeedStart_flag");
  adminFlag_ = number(L"admin_flag");
  labelText(L"Software_name", &softwareName_);
  labelText(L"Extra_download_url", &extraDownloadUrl_);
}

void InstallUIMainWnd::PrepareWorkingFolderAndLog() {
  platform::FileSystem& files = services_.env->files();
  std::wstring base = EndsWithExe(extraDownloadUrl_) ? files.UserTempDir() : files.DesktopDir();
  std::wstring folderName = install_paths::WorkingFolderName(extraDownloadUrl_, softwareName_);
  state_.workingFolder = platform::JoinPath(files.LongPath(base), folderName);
  files.CreateDirectories(state_.workingFolder);
  platform::ConfigureDiagnosticLog(platform::LogFilePath(
      state_.workingFolder, install_paths::InstallerFileName(extraDownloadUrl_, startStamp_)));
}

void InstallUIMainWnd::StartBackgroundThreads() {
  {
    platform::MutexLock lock(&state_.companionMutex);
    state_.companionNames.clear();
    state_.companionUrls.clear();
    state_.companionPaths.clear();
    if (IsToolkitDownloader(downloaderId_)) {
      state_.companionNames = {L"Halvestrom Toolkit", L"Halvestrom Data Recovery"};
    }
  }
  if (!services_.startBackgroundThreads) return;
  CConfigure* config = config_.get();
  InstallWindowState* state = &state_;
  if (IsToolkitDownloader(downloaderId_)) {
    threads_.emplace_back([config, state] { GetSubProgramInfo(*config, *state); });
  }
  threads_.emplace_back([config, state] { AsyncGetCbsInfo(*config, *state); });
  std::wstring executable = services_.env->files().ExecutablePath();
  threads_.emplace_back(
      [config, state, executable] { VerifyCrossEndId(*config, *state, executable); });
}

void InstallUIMainWnd::LogStartLines() {
  platform::Env& env = *services_.env;
  LOG(INFO) << " Downloader version: "
            << FuntionImpl::getFileVersion(env, env.files().ExecutablePath())
            << ", 64Bit: " << (FuntionImpl::isWow64(env) ? "True" : "False");
  int width = 0;
  int height = 0;
  double scale = FuntionImpl::getScreenSize(env, width, height);
  LOG(INFO) << " Screen: " << width << "*" << height << ", " << scale;
  LOG(INFO) << " Request For Product Config -- [Downloader Id]: " << downloaderId_
            << " [Site Id]: " << siteId_ << " [Language Id]: " << languageId_;
}

void InstallUIMainWnd::SendStartEvents() {
  if (services_.setProductContext) {
    services_.setProductContext(siteId_, platform::ToUtf8(softwareName_),
                                platform::ToUtf8(extraDownloadUrl_),
                                IsToolkitDownloader(downloaderId_));
  }
  Track("CrashRate", "Start");
  int width = 0;
  int height = 0;
  FuntionImpl::getScreenSize(*services_.env, width, height);
  ReportMachineOnFirstRun(width, height);
  Track("Download", "1.Launch");
}

void InstallUIMainWnd::ReportMachineOnFirstRun(int width, int height) {
  platform::Env& env = *services_.env;
  if (!FuntionImpl::readRegistryString(env, platform::Hive::kLocalMachine, kMachineKey, L"GA_PC")
           .empty()) {
    return;
  }
  Track("PC", "SysOS",
        FuntionImpl::getOsName(env) + (FuntionImpl::isWow64(env) ? " 64bit" : " 32bit"));
  Track("PC", "SysLanguage", FuntionImpl::getUiLanguageName(env));
  Track("PC", "SysScreenResolution", std::to_string(width) + "*" + std::to_string(height));
  if (!FuntionImpl::writeRegistryString(env, platform::Hive::kLocalMachine, kMachineKey, L"GA_PC",
                                        L"1")) {
    LOG(INFO) << " GA_PC cannot be stored; the machine report repeats at the next start";
  }
}

void InstallUIMainWnd::Track(const char* category, const char* action, const std::string& label,
                             bool now) {
  if (services_.events) services_.events->TrackEvent(category, action, label, now);
}

void InstallUIMainWnd::RunOnMain(std::function<void(InstallUIMainWnd&)> task) {
  if (toolkit().IsMainThread()) {
    task(*this);
    return;
  }
  ui::Toolkit* toolkit = &this->toolkit();
  int id = GetId();
  toolkit->PostToMain([toolkit, id, task = std::move(task)] {
    if (auto* window = dynamic_cast<InstallUIMainWnd*>(toolkit->FindWindow(id))) task(*window);
  });
}

int64_t InstallUIMainWnd::HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) {
  if (msg == ui::kWmTimer && wParam == kSlideTimer) {
    NextSlide();
  } else if (msg == kMsgRelayout) {
    if (c_->installSetting) c_->installSetting->SetVisible(true);
    if (c_->licenceLink) c_->licenceLink->SetVisible(true);
  } else if (msg == kMsgWorkerDone) {
    FinishWorker();
  } else if (msg == kMsgQuit) {
    QuitNow();
  } else if (msg == kMsgDeleteDownload) {
    DeleteDownload();
  }
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

int64_t InstallUIMainWnd::OnSysCommand(int64_t command, int64_t lParam, bool& handled) {
  if (command != ui::kScClose) return WindowImplBase::OnSysCommand(command, lParam, handled);
  QuitNow();
  handled = true;
  return 0;
}

bool InstallUIMainWnd::ResponseDefaultKeyEvent(int key) { return key == ui::kVkEscape; }

void InstallUIMainWnd::QuitNow() {
  Track("CrashRate", "Close", "", true);
  toolkit().PostQuitMessage(0);
}

void InstallUIMainWnd::FinishWorker() {
  ShowWindow(true, true);
  ResizeClient(kClientWidth, kCollapsedHeight);
  CenterWindow();
}

std::wstring InstallUIMainWnd::ChooseDownloadFolder(int64_t installerBytes) {
  platform::FileSystem& files = services_.env->files();
  const std::wstring name = install_paths::WorkingFolderName(extraDownloadUrl_, softwareName_);
  // A partial installer in the temp folder needs only the rest of the room.
  int64_t present = files.FileSize(
      platform::JoinPath(platform::JoinPath(files.UserTempDir(), name), DownloadFileName()));
  std::wstring folder = platform::JoinPath(
      files.DownloadBaseDir(installerBytes - std::max<int64_t>(0, present)), name);
  platform::MutexLock lock(&downloadFolderMutex_);
  downloadFolder_ = folder;
  return folder;
}

std::wstring InstallUIMainWnd::DownloadFolder() const {
  {
    platform::MutexLock lock(&downloadFolderMutex_);
    if (!downloadFolder_.empty()) return downloadFolder_;
  }
  return platform::JoinPath(services_.env->files().UserTempDir(),
                            install_paths::WorkingFolderName(extraDownloadUrl_, softwareName_));
}

void InstallUIMainWnd::StartInstallThread() {
  if (installThread_.joinable()) installThread_.join();
  installRunning_ = true;
  installThread_ = std::thread([this] {
    InstallThreadFunc(this);
    installRunning_ = false;
  });
}

std::wstring InstallUIMainWnd::DownloadFileName() const {
  platform::RecursiveMutexLock lock(&config_->mutex);
  return install_paths::InstallerFileName(extraDownloadUrl_, config_->Software_version);
}

void InstallUIMainWnd::DeleteDownload() {
  std::wstring file = platform::JoinPath(DownloadFolder(), DownloadFileName());
  platform::FileSystem& files = services_.env->files();
  files.Remove(file);
  files.Remove(file + L".xml");
}

void InstallUIMainWnd::StartSlideShow() {
  if (!c_->imagePlay) {
    LOG(INFO) << " Slide show: the skin has no image_play area";
    return;
  }
  CaptionStyle style;
  if (const lang::LanguageRow* row = lang::Row(languageIndex_)) {
    style.family = platform::ToUtf8(row->captionFont);
  }
  style.language = lang::TextLanguage(languageIndex_);
  {
    platform::RecursiveMutexLock lock(&config_->mutex);
    style.white = config_->Software_id == 10;
  }
  slideShow_ = std::make_unique<SlideShow>(GetPaintManager(), *c_->imagePlay, slideCount_, style);
  slideShow_->Start();
  currentSlide_ = 1;
  if (!c_->slideDots.empty()) c_->slideDots.front()->Selected(true);
  if (slideCount_ > 1) SetTimer(kSlideTimer, slideInterval_);
}

void InstallUIMainWnd::NextSlide() {
  if (c_->slideDots.empty()) return;
  c_->slideDots[slides::NextDotIndex(currentSlide_, c_->slideDots.size())]->Selected(true);
}

void InstallUIMainWnd::OnSelectChanged(ui::Notification& msg) {
  constexpr size_t kSlideDotsUsed = 5;
  for (size_t i = 0; i < c_->slideDots.size() && i < kSlideDotsUsed; ++i) {
    if (c_->slideDots[i] != msg.sender || !c_->slideDots[i]->IsSelected()) continue;
    SetTimer(kSlideTimer, slideInterval_);
    int slide = static_cast<int>(i) + 1;
    if (slideShow_) slideShow_->Change(currentSlide_, slide);
    currentSlide_ = slide;
  }
}

void InstallUIMainWnd::StopSlideTimer() { KillTimer(kSlideTimer); }

void InstallUIMainWnd::SwitchAuxTimer(bool on) {
  if (on && slideCount_ > 1) {
    SetTimer(kAuxTimer, 1000);
  } else if (!on) {
    KillTimer(kAuxTimer);
  }
}

void InstallUIMainWnd::SetAdviceLink(std::wstring link) {
  platform::MutexLock lock(&adviceMutex_);
  adviceLink_ = std::move(link);
}

void InstallUIMainWnd::ProgressReport(int64_t downloaded, int64_t total) {
  pendingDownloaded_ = downloaded;
  pendingTotal_ = total;
  lastDownloaded_ = static_cast<uint32_t>(downloaded);
  if (progressQueued_.exchange(true)) return;
  RunOnMain([](InstallUIMainWnd& window) { window.ApplyProgress(); });
}

void InstallUIMainWnd::ApplyProgress() {
  progressQueued_ = false;
  bool hasCompanions = false;
  {
    platform::MutexLock lock(&state_.companionMutex);
    hasCompanions = !state_.companionNames.empty();
  }
  float value = install_paths::DownloadPercent(pendingDownloaded_, pendingTotal_, hasCompanions,
                                               downloadStage_);
  if (c_->installLabel) c_->installLabel->SetText(FormatNumber(progressFormat_, value));
  if (c_->progress) c_->progress->SetValue(static_cast<int>(value));
}

int InstallUIMainWnd::ShowMessageBox(EnumMsgType kind) {
  LOG(INFO) << " ShowMsgBox: " << static_cast<int>(kind);
  int result = 0;
  toolkit().CallOnMain([&] {
    MessageBoxServices boxServices{services_.events, services_.endProcess};
    auto* box = new MessageBoxWnd(toolkit(), kind, languageIndex_, boxServices);
    result = box->Open(*this);
  });
  return result;
}

void InstallUIMainWnd::ShowFailurePage() {
  RunOnMain([](InstallUIMainWnd& window) {
    window.Track("Download", "8.DownFail", window.RetryLabel());
    Controls& c = *window.c_;
    for (ui::Control* shown : {c.failRetry, c.failAdvice, c.warning}) {
      if (shown) shown->SetVisible(true);
    }
    if (c.startApp) {
      c.startApp->SetEnabled(true);
      c.startApp->SetText(window.LanguageText(L"install_page", L"retry_btn"));
      c.startApp->SetVisible(true);
    }
    if (c.startShortcut) c.startShortcut->SetVisible(false);
  });
}

void InstallUIMainWnd::ShowProgressValue(int percent) {
  RunOnMain([percent](InstallUIMainWnd& window) {
    Controls& c = *window.c_;
    if (c.installLabel) c.installLabel->SetText(FormatNumber(window.progressFormat_, percent));
    if (c.progress) c.progress->SetValue(percent);
  });
}

void InstallUIMainWnd::PrepareStartShortcutText() {
  RunOnMain([](InstallUIMainWnd& window) {
    if (!window.c_->startShortcut) return;
    window.c_->startShortcut->SetText(
        L"{f 18}" + window.LanguageText(L"message_page", L"ClickShortcutToLaunchText") + L"{/f}");
  });
}

void InstallUIMainWnd::EnableCloseButton() {
  RunOnMain([](InstallUIMainWnd& window) {
    if (window.c_->closeBtn) window.c_->closeBtn->SetEnabled(true);
  });
}

void InstallUIMainWnd::EndRunPages() {
  RunOnMain([](InstallUIMainWnd& window) {
    window.KillTimer(kSlideTimer);
    if (window.c_->mainTab) window.c_->mainTab->SelectItem(0);
    window.closePromptKind_ = MsgFinish;
    window.PostMessage(kMsgWorkerDone);
  });
}

void InstallUIMainWnd::ShowFinishPage() {
  EnableCloseButton();
  EndRunPages();
  RunOnMain([](InstallUIMainWnd& window) {
    Controls& c = *window.c_;
    if (ui::Control* title = window.FindControl(L"finish_label")) title->SetVisible(true);
    if (c.startApp) c.startApp->SetVisible(window.needStart_ == 1);
    if (c.startShortcut) c.startShortcut->SetVisible(window.needStart_ == 0);
  });
}

void InstallUIMainWnd::WriteProductLanguageRecord() {
  std::wstring softwareName;
  {
    platform::RecursiveMutexLock lock(&config_->mutex);
    softwareName = config_->Software_name;
  }
  flow::WriteProductLanguageRecord(services_.env->registry(), downloaderId_, languageIndex_,
                                   softwareName);
}
