#include "Common/install_ui_mainwnd.h"

#include <cstdio>

#include "Common/install_ui_controls.h"
#include "Common/window_messages.h"
#include "config/number_text.h"
#include "flow/download_info_query.h"
#include "flow/format_text.h"
#include "flow/install_paths.h"
#include "flow/installer_command_line.h"
#include "flow/language_table.h"
#include "platform/curl_handle.h"
#include "platform/diag_log.h"
#include "platform/mutex.h"
#include "platform/paths.h"
#include "system/system_info.h"
#include "ui/edit.h"
#include "ui/option.h"
#include "ui/progress.h"

namespace {

// The string sits inside a function so that it is built on first use, whatever the order in which
// other static objects are initialised.
std::wstring& WindowClassName() {
  static std::wstring name;
  return name;
}

constexpr const wchar_t* kMachineKey = L"SOFTWARE\\Halvestrom\\Downloader2.5.0";

std::wstring StartStamp(const platform::LocalTime& t) {
  // Each part is padded with zeros to a fixed width, so stamps with four-digit years have 17
  // digits and sort by time as text. Hour 9, minute 7, second 3 and millisecond 45 end the stamp
  // as 090703045.
  wchar_t text[32];
  std::swprintf(text, 32, L"%.4d%.2d%.2d%.2d%.2d%.2d%.3d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return text;
}

// What the close button answers.
constexpr int kBoxClosed = ui::kIdCancel;

bool EndsWithExe(const std::wstring& text) { return hasExeSuffix(text); }

}  // namespace

void InstallUIMainWnd::SetWindowClassName(std::wstring name) {
  WindowClassName() = std::move(name);
}

std::wstring InstallUIMainWnd::GetWindowClassName() {
  return WindowClassName().empty() ? L"QX_UI_Frame" : WindowClassName();
}

// A box the worker asked for: answered on the main thread, or given up when the
// program ends.
struct InstallUIMainWnd::PendingBox {
  platform::Mutex mutex;
  platform::CondVar answered{&mutex};
  bool done GUARDED_BY(mutex) = false;
  int result GUARDED_BY(mutex) = kBoxClosed;

  void Answer(int value) LOCKS_EXCLUDED(mutex) {
    platform::MutexLock lock(&mutex);
    // The first answer wins. When CloseMessageBox has already given the box up, the result that
    // the box on the screen returns later is dropped.
    if (done) return;
    done = true;
    result = value;
    answered.SignalAll();
  }
  // Blocks until Answer has run, and returns at once if it already has. The loop is needed because
  // a condition variable can wake without a signal.
  int Wait() LOCKS_EXCLUDED(mutex) {
    platform::MutexLock lock(&mutex);
    while (!done) answered.Wait();
    return result;
  }
  bool Answered() LOCKS_EXCLUDED(mutex) {
    platform::MutexLock lock(&mutex);
    return done;
  }
};

// session_ is bound through services_, not through the parameter, which has been moved from by
// then; this relies on services_ being declared before session_. The Controls start with null
// pointers until InitWindow fills them.
InstallUIMainWnd::InstallUIMainWnd(ui::Toolkit& toolkit, MainWindowServices services)
    : WindowImplBase(toolkit),
      services_(std::move(services)),
      session_(*services_.session),
      c_(std::make_unique<Controls>()) {
  BindNotify(ui::kNotifyHeaderClick, [](ui::Notification&) {});
  BindNotify(ui::kNotifyItemSelect, [this](ui::Notification& msg) { OnItemSelect(msg); });
  BindNotify(ui::kNotifySelectChanged, [this](ui::Notification& msg) { OnSelectChanged(msg); });
}

InstallUIMainWnd::~InstallUIMainWnd() { session_.EndAttempts(); }

bool InstallUIMainWnd::labelText(const std::wstring& name, std::wstring* text) const {
  auto it = configLabels_.find(name);
  // An unknown name leaves *text as it was, so a caller that ignores the result goes on with its
  // earlier value.
  if (it == configLabels_.end()) return false;
  *text = it->second;
  return true;
}

void InstallUIMainWnd::OnPaint(cairo_t* cr, const ui::Rect& dirty) {
  WindowImplBase::OnPaint(cr, dirty);
  // Only the first paint gets past this test, so ReleaseCurlLoading is called once per window,
  // after the base class has drawn.
  if (painted_) return;
  painted_ = true;
  platform::ReleaseCurlLoading();
}

void InstallUIMainWnd::InitWindow() {
  platform::Env& env = *services_.env;
  startTick_ = env.clock().TickCount();
  skin_ = GetPaintManager().skin();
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
  startStamp_ = StartStamp(env.clock().Now());
  defaultInstallFolder_ = platform::JoinPath(env.files().ProgramFilesDir(), L"Velmora");
  if (c_->pathEdit) c_->pathEdit->SetText(defaultInstallFolder_);
  // Room for any folder the installer can take; the Install click refuses the rest.
  if (auto* edit = dynamic_cast<ui::Edit*>(c_->pathEdit)) {
    edit->SetMaxChar(static_cast<int>(flow::LongestInstallFolderOfAnyLine()));
  }
  PrepareWorkingFolderAndLog();
  PrepareSession();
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
  // Ends at the first number that has no control, or one that is not an Option; higher numbers are
  // not looked at.
  for (int n = 1;; ++n) {
    auto* dot =
        dynamic_cast<ui::Option*>(find((L"image_play_option" + std::to_wstring(n)).c_str()));
    if (!dot) break;
    c.slideDots.push_back(dot);
  }
}

void InstallUIMainWnd::CopyConfigurationLabels() {
  ui::Control* data = FindControl(L"data_page");
  // Without a data_page the map stays empty and each later label lookup fails.
  if (!data) return;
  data->ForEach([this](ui::Control& control) {
    // emplace does not overwrite, so when controls share a name the first one visited keeps its
    // text.
    if (!control.GetName().empty()) configLabels_.emplace(control.GetName(), control.GetText());
  });
}

void InstallUIMainWnd::ReadConfigurationLabels() {
  // A missing label is only logged; the conversion then works on an empty text and start-up goes
  // on.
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
  if (base.empty()) {
    // Never a folder relative to wherever we were started.
    LOG(INFO) << " No private folder for the working folder and the log; the run keeps no log";
    return;
  }
  std::wstring folderName = install_paths::WorkingFolderName(extraDownloadUrl_, softwareName_);
  workingFolder_ = platform::JoinPath(files.LongPath(base), folderName);
  files.CreateDirectories(workingFolder_);
  platform::ConfigureDiagnosticLog(platform::LogFilePath(
      workingFolder_, install_paths::InstallerFileName(extraDownloadUrl_, startStamp_)));
}

void InstallUIMainWnd::PrepareSession() {
  InstallSessionSetup setup;
  setup.env = services_.env;
  setup.events = services_.events;
  setup.system = services_.system;
  // The window serves as the session's LabelSource, so its lookups arrive at labelText.
  setup.labels = this;
  setup.hosts = services_.hosts;
  setup.curl = services_.curl;
  setup.downloaderId = downloaderId_;
  setup.languageId = languageId_;
  setup.siteId = siteId_;
  setup.softwareName = softwareName_;
  setup.extraDownloadUrl = extraDownloadUrl_;
  setup.workingFolder = workingFolder_;
  setup.startBackgroundThreads = services_.startBackgroundThreads;
  setup.worker = services_.installWorker;
  session_.Prepare(std::move(setup));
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
  // Set before the first Track call below, so that the product facts are in place when the start
  // events are handed over.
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
  // A non-empty GA_PC value marks the report as done. It lies in the machine's hive, so it counts
  // for the whole computer and not for one user.
  if (!FuntionImpl::readRegistryString(env, platform::Hive::kLocalMachine, kMachineKey, L"GA_PC")
           .empty()) {
    return;
  }
  Track("PC", "SysOS",
        FuntionImpl::getOsName(env) + (FuntionImpl::isWow64(env) ? " 64bit" : " 32bit"));
  Track("PC", "SysLanguage", FuntionImpl::getUiLanguageName(env));
  Track("PC", "SysScreenResolution", std::to_string(width) + "*" + std::to_string(height));
  // Written after the events, so a failure here leads to a repeated report and not to a lost one.
  if (!FuntionImpl::writeRegistryString(env, platform::Hive::kLocalMachine, kMachineKey, L"GA_PC",
                                        L"1")) {
    LOG(INFO) << " GA_PC cannot be stored; the machine report repeats at the next start";
  }
}

void InstallUIMainWnd::Track(const char* category, const char* action, const std::string& label,
                             bool now) {
  if (services_.events) services_.events->TrackEvent(category, action, label, now);
}

// On the main thread the task has run when the call returns; from another thread it is only
// queued. The queued function holds the toolkit and the window's id instead of this, because the
// window may be destroyed before the task's turn. The lookup then yields no window and the task is
// dropped.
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

// Messages handled here still go on to the base class afterwards.
int64_t InstallUIMainWnd::HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) {
  if (msg == ui::kWmTimer && wParam == kSlideTimer) {
    NextSlide();
  } else if (msg == kMsgRelayout) {
    if (c_->installSetting) c_->installSetting->SetVisible(true);
    if (c_->licenceLink) c_->licenceLink->SetVisible(true);
  } else if (msg == kMsgWorkerDone) {
    FinishWorker();
  } else if (msg == kMsgQuit) {
    Quit();
  } else if (msg == kMsgDeleteDownload) {
    // wParam carries the number of the attempt that the request belongs to.
    DeleteDownload(wParam);
  }
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

int64_t InstallUIMainWnd::OnSysCommand(int64_t command, int64_t lParam, bool& handled) {
  // A system close command becomes Quit and is marked handled, so the base class does not act on
  // it; other commands pass through unchanged.
  if (command != ui::kScClose) return WindowImplBase::OnSysCommand(command, lParam, handled);
  Quit();
  handled = true;
  return 0;
}

bool InstallUIMainWnd::ResponseDefaultKeyEvent(int key) { return key == ui::kVkEscape; }

ui::Control* InstallUIMainWnd::GetMainButton() {
  // Install on the ready page; start (or try again) at the end.
  for (ui::Control* button : {c_->installBtn, c_->startApp}) {
    if (button && button->IsReallyVisible()) return button;
  }
  return nullptr;
}

void InstallUIMainWnd::Quit(int exitCode, bool reportClose) {
  ShowWindow(false, false);
  session_.Cancel();
  // Posting only queues the end of the message loop, so the Close event below is still handed over
  // before the loop can finish.
  toolkit().PostQuitMessage(exitCode);
  if (reportClose) Track("CrashRate", "Close", "", true);
}

void InstallUIMainWnd::BringToFront() {
  if (!native() || !native()->IsShown()) return;
  native()->Restore();
  ShowWindow(true, true);
  native()->Focus();
}

void InstallUIMainWnd::FinishWorker() {
  if (session_.cancelled()) return;  // the window went with the program's end
  ShowWindow(true, true);
  ResizeClient(kClientWidth, kCollapsedHeight);
  CenterWindow();
}

void InstallUIMainWnd::StartInstallThread() {
  InstallRequest request;
  request.languageIndex = languageIndex_;
  request.installFolder = installFolder_;
  request.retry = retry_;
  // Counts only attempts that the session accepted, so a refused click leaves the current number
  // valid. The worker may already be running at this point, but its boxes are tagged on the main
  // thread, which gets to them only after this increment.
  if (session_.Start(request, *this, &InstallThreadFunc)) ++attempts_;
}

void InstallUIMainWnd::DeleteDownload(int64_t attempt) {
  if (attempt != attempts_) {
    LOG(INFO) << " Delete request of an earlier attempt ignored";
    return;
  }
  std::wstring folder = DownloadFolder();
  if (folder.empty()) return;  // no download folder, nothing of ours to delete
  std::wstring file = platform::JoinPath(folder, DownloadFileName());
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
    CConfigure& config = session_.configure();
    // Held only while the id is read, so the configuration is free again before the slide show is
    // built.
    platform::RecursiveMutexLock lock(&config.mutex);
    style.white = config.Software_id == 10;
  }
  slideShow_ = std::make_unique<SlideShow>(GetPaintManager(), *c_->imagePlay, slideCount_, style);
  slideShow_->Start();
  // Set before the first dot is selected, because OnSelectChanged takes currentSlide_ as the slide
  // to change from.
  currentSlide_ = 1;
  if (!c_->slideDots.empty()) c_->slideDots.front()->Selected(true);
  // With a single slide there is nothing to change to, so no timer runs.
  if (slideCount_ > 1) SetTimer(kSlideTimer, slideInterval_);
}

void InstallUIMainWnd::NextSlide() {
  if (c_->slideDots.empty()) return;
  // Only selects the next dot. The picture, currentSlide_ and the timer follow in OnSelectChanged,
  // the same path that a click on a dot takes.
  c_->slideDots[slides::NextDotIndex(currentSlide_, c_->slideDots.size())]->Selected(true);
}

void InstallUIMainWnd::OnSelectChanged(ui::Notification& msg) {
  constexpr size_t kSlideDotsUsed = 5;
  for (size_t i = 0; i < c_->slideDots.size() && i < kSlideDotsUsed; ++i) {
    // Accepts only the dot that sent the notification and is now selected, so a dot that has just
    // lost its selection changes nothing.
    if (c_->slideDots[i] != msg.sender || !c_->slideDots[i]->IsSelected()) continue;
    SetTimer(kSlideTimer, slideInterval_);
    // Dots count from 0 and slides from 1: the third dot has i = 2 and stands for slide 3.
    int slide = static_cast<int>(i) + 1;
    if (slideShow_) slideShow_->Change(currentSlide_, slide);
    currentSlide_ = slide;
  }
}

void InstallUIMainWnd::StopSlideTimer() { KillTimer(kSlideTimer); }

void InstallUIMainWnd::SwitchAuxTimer(bool on) {
  // Switching on is ignored with fewer than two slides; switching off stops the timer whatever the
  // count.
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
  // The numbers are stored before the flag is raised. If a task is already queued, exchange
  // returns true and this report has merely replaced the values that task will read, so a hundred
  // reports during one busy moment of the main thread cost one task.
  if (progressQueued_.exchange(true)) return;
  RunOnMain([](InstallUIMainWnd& window) { window.ApplyProgress(); });
}

void InstallUIMainWnd::ApplyProgress() {
  // Lowered before the numbers are read, so a report that arrives from here on queues a new task.
  // Lowering it after the read could leave the last report unshown.
  progressQueued_ = false;
  bool hasCompanions = false;
  {
    InstallWindowState& state = session_.state();
    platform::MutexLock lock(&state.companionMutex);
    hasCompanions = !state.companionNames.empty();
  }
  float value = install_paths::DownloadPercent(pendingDownloaded_, pendingTotal_, hasCompanions,
                                               downloadStage_);
  if (c_->installLabel) c_->installLabel->SetText(FormatNumber(progressFormat_, value));
  // The bar takes the whole part only: 41.7 goes to the label's format as it is and sets the bar
  // to 41.
  if (c_->progress) c_->progress->SetValue(static_cast<int>(value));
}

// Returns the box's answer and blocks the caller until there is one. On the main thread the box
// opens directly, since waiting there for a queued task would never end.
int InstallUIMainWnd::ShowMessageBox(EnumMsgType kind) {
  LOG(INFO) << " ShowMsgBox: " << static_cast<int>(kind);
  auto pending = std::make_shared<PendingBox>();
  {
    platform::MutexLock lock(&boxMutex_);
    // Checked under the same lock that records the pending box. CloseMessageBox therefore either
    // finds the box and answers it, or has already set the flag and no box is opened.
    if (boxesClosed_) return kBoxClosed;
    if (!toolkit().IsMainThread()) pendingBox_ = pending;
  }
  if (toolkit().IsMainThread()) return OpenMessageBox(kind);
  RunOnMain([pending, kind](InstallUIMainWnd& window) {
    // A box given up before the main thread reaches this task is not opened at all.
    if (!pending->Answered()) pending->Answer(window.OpenMessageBox(kind));
  });
  int result = pending->Wait();
  platform::MutexLock lock(&boxMutex_);
  // Cleared only if it is still this call's box, as a request from another thread may have taken
  // its place.
  if (pendingBox_ == pending) pendingBox_.reset();
  return result;
}

int InstallUIMainWnd::OpenMessageBox(EnumMsgType kind) {
  MessageBoxServices boxServices{services_.events, services_.endProcess};
  auto* box = new MessageBoxWnd(toolkit(), kind, languageIndex_, boxServices);
  // Ties the box to the current attempt, so that DeleteDownload can tell a late request from a
  // current one.
  box->SetOwnerTag(attempts_);
  // The box deletes itself when its window goes; it is looked up by id.
  int outer = openBoxId_;
  // The callback stores the id while the box is still open, which is what lets CloseMessageBox
  // find it.
  int result = box->Open(*this, [this](int id) { openBoxId_ = id; });
  // A box can open while another is up; this puts back the outer box's id, or 0 if there was none.
  openBoxId_ = outer;
  return result;
}

void InstallUIMainWnd::CloseMessageBox() {
  std::shared_ptr<PendingBox> pending;
  {
    platform::MutexLock lock(&boxMutex_);
    boxesClosed_ = true;
    // Copied out so that Answer runs without boxMutex_, which the released thread takes next in
    // ShowMessageBox.
    pending = pendingBox_;
  }
  // The worker goes on at once, whether or not the main thread still runs.
  if (pending) pending->Answer(kBoxClosed);
  // The box on the screen may be touched only on the main thread. It is looked up when the task
  // runs, so one that has closed meanwhile is simply not found.
  RunOnMain([](InstallUIMainWnd& window) {
    auto* box = dynamic_cast<MessageBoxWnd*>(window.toolkit().FindWindow(window.openBoxId_));
    if (box) box->PressCloseButton();
  });
}

void InstallUIMainWnd::ShowFailurePage() {
  RunOnMain([](InstallUIMainWnd& window) {
    window.Track("Download", "8.DownFail", window.RetryLabel());
    Controls& c = *window.c_;
    for (ui::Control* shown : {c.failRetry, c.failAdvice, c.warning}) {
      if (shown) shown->SetVisible(true);
    }
    // The start_app control doubles as the retry button, so its text is replaced here.
    if (c.startApp) {
      c.startApp->SetEnabled(true);
      c.startApp->SetText(window.LanguageText(L"install_page", L"retry_btn"));
      c.startApp->SetVisible(true);
    }
    if (c.startShortcut) c.startShortcut->SetVisible(false);
  });
}

// Shows the given percentage as it is, without DownloadPercent and without changing the pending
// numbers; a progress task that runs later overwrites it.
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
    // Leads to FinishWorker, which shows and centres the window again unless the session was
    // cancelled.
    window.PostMessage(kMsgWorkerDone);
  });
}

void InstallUIMainWnd::ShowFinishPage() {
  EnableCloseButton();
  EndRunPages();
  RunOnMain([](InstallUIMainWnd& window) {
    Controls& c = *window.c_;
    if (ui::Control* title = window.FindControl(L"finish_label")) title->SetVisible(true);
    // A needStart_ of 1 shows the start button and 0 the shortcut text; with another value both
    // are hidden.
    if (c.startApp) c.startApp->SetVisible(window.needStart_ == 1);
    if (c.startShortcut) c.startShortcut->SetVisible(window.needStart_ == 0);
  });
}
