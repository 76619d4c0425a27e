// InstallUIMainWnd: the installer's main window. It owns the user-interface state
// (language, paths, page, close prompt) and starts the program's work in
// InitWindow: configuration labels, log file, the first events and the language;
// the record, the background queries and the install attempts belong to the
// InstallSession it is handed, which it asks for an attempt when Install or Try
// again is clicked and which it cancels on every way out (Quit).
//
// Threads: the window and its controls belong to the main thread. The InstallView
// operations and PostMessage may be called from any thread; each reaches the
// controls through the main thread (progress reports are coalesced: only the latest
// waits to be shown). The label lookup (LabelSource) answers from a copy taken in
// InitWindow, from any thread. The destructor ends the session's attempts (they
// use the window as their view) before anything of the window goes.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/install_request.h"
#include "Common/install_session.h"
#include "Common/install_view.h"
#include "Common/message_box_wnd.h"
#include "Common/msg_type.h"
#include "Common/slide_show.h"
#include "config/CConfigure.h"
#include "config/label_source.h"
#include "config/system_probe.h"
#include "engine/engine_context.h"
#include "flow/install_window_state.h"
#include "platform/mutex.h"
#include "telemetry/event_tracker.h"
#include "ui/window_impl_base.h"

namespace ui {
class Combo;
class Edit;
class Option;
class Progress;
class TabLayout;
}  // namespace ui

class InstallUIMainWnd;
struct InstallWorkerServices;

// What the window needs from the program; tests hand in their own.
struct MainWindowServices {
  // The install runs' owner; REQUIRES: set, outlives the window.
  InstallSession* session = nullptr;
  platform::Env* env = nullptr;
  EventTracker* events = nullptr;  // REQUIRES: set
  // The event tracking's product facts (site id, software name, extra link,
  // toolkit downloader).
  std::function<void(int, const std::string&, const std::string&, bool)> setProductContext;
  SystemProbe* system = nullptr;
  UpdateHosts hosts = UpdateHosts::FromSettings();
  CurlSettings curl;
  // The download-information, companion and cross-end threads; tests may leave
  // them out.
  bool startBackgroundThreads = true;
  // Ends the program with exit code 0 (a message box's or the overlay's end).
  std::function<void()> endProcess;
  // The install worker: started once the preconditions passed and the running
  // page is shown. Unset while the program has no worker.
  std::function<void(InstallUIMainWnd&)> startInstallWorker;
  // What InstallThreadFunc's worker uses (install_worker.h); REQUIRES: set before
  // StartInstallThread.
  std::shared_ptr<const InstallWorkerServices> installWorker;
};

class InstallUIMainWnd : public ui::WindowImplBase, public LabelSource, public InstallView {
 public:
  InstallUIMainWnd(ui::Toolkit& toolkit, MainWindowServices services);
  ~InstallUIMainWnd() override;

  // The window class name the entry point sets before any window exists.
  static void SetWindowClassName(std::wstring name);
  static std::wstring GetWindowClassName();

  // WindowImplBase.
  std::wstring GetSkinFolder() override { return L"skin\\"; }
  std::wstring GetSkinFile() override { return L"InstallMainWnd.xml"; }
  void InitWindow() override;
  void OnPaint(cairo_t* cr, const ui::Rect& dirty) override;
  void Notify(ui::Notification& msg) override;
  void OnClick(ui::Notification& msg) override;
  int64_t HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) override;
  int64_t OnSysCommand(int64_t command, int64_t lParam, bool& handled) override;
  bool ResponseDefaultKeyEvent(int key) override;
  ui::Control* GetMainButton() override;

  // LabelSource: the configuration labels of the skin.
  bool labelText(const std::wstring& name, std::wstring* text) const override;

  // InstallView (any thread).
  void ProgressReport(int64_t downloaded, int64_t total) override;
  void SetDownloadStage(int stage) override { downloadStage_ = stage; }
  int ShowMessageBox(EnumMsgType kind) override;
  void CloseMessageBox() override;
  void ShowFailurePage() override;
  void StopSlideTimer() override;
  void SwitchAuxTimer(bool on) override;
  void ShowProgressValue(int percent) override;
  void PrepareStartShortcutText() override;
  void EnableCloseButton() override;
  void EndRunPages() override;
  void ShowFinishPage() override;
  void SetAdviceLink(std::wstring link) override;

  // Every way out of the program (main thread): the window goes at once, the
  // session is cancelled (a download stops with its plan saved, a box the worker
  // waits on is closed), ("CrashRate", "Close") is sent at once when `reportClose`,
  // and the message loop ends with `exitCode`.
  void Quit(int exitCode = 0, bool reportClose = true);
  // A second start's request (main thread): restored, shown and focused, unless the
  // program has hidden the window for good (the overlay runs, or the program ends).
  void BringToFront();

  // The install worker's thread function (install_worker.cpp); `session` is the
  // InstallSession. Always returns 0.
  static unsigned InstallThreadFunc(void* session);
  // Main thread: asks the session to run InstallThreadFunc for the request taken on
  // the click; nothing starts while the previous attempt has not ended.
  void StartInstallThread();
  // Whether the session's worker is still running.
  bool InstallThreadRunning() const { return session_.Running(); }

  // State the install worker reads and sets.
  int downloaderId() const { return downloaderId_; }
  int languageIndex() const { return languageIndex_; }
  InstallSession& session() { return session_; }
  CConfigure& configure() { return session_.configure(); }
  const EngineContext& engineContext() const { return session_.engineContext(); }
  InstallWindowState& windowState() { return session_.state(); }
  // The folder the product went (or goes) into.
  const std::wstring& installFolder() const { return installFolder_; }
  const std::wstring& workingFolder() const { return session_.state().workingFolder; }
  void SetClosePromptKind(EnumMsgType kind) { closePromptKind_ = kind; }
  std::wstring DownloadFileName() const { return session_.DownloadFileName(); }
  std::wstring DownloadFolder() const { return session_.DownloadFolder(); }

  // What tests and the worker look at.
  EnumMsgType closePromptKind() const { return closePromptKind_; }
  bool retryFlag() const { return retry_; }

 private:
  struct Controls;

  // The client area is this wide; this high, or taller while the licence or the
  // settings panel is open.
  static constexpr int kClientWidth = 650;
  static constexpr int kCollapsedHeight = 360;
  static constexpr int kExpandedHeight = 560;

  // Start-up (InitWindow steps).
  void FindControls();
  void CopyConfigurationLabels();
  void ReadConfigurationLabels();
  void PrepareWorkingFolderAndLog();
  void PrepareSession();
  void LogStartLines();
  void SendStartEvents();
  void ReportMachineOnFirstRun(int width, int height);

  // Languages.
  void StartLanguage();
  void SelectComboLanguage(int wanted);
  void OnItemSelect(ui::Notification& msg);
  void ApplyLanguage();
  void ApplyLicence();
  void RefreshSpaceTexts();
  // The text of `key` in `page` of the current language's file; empty when missing.
  std::wstring LanguageText(const std::wstring& page, const std::wstring& key) const;

  // Messages.
  void StartSlideShow();
  void NextSlide();
  void OnSelectChanged(ui::Notification& msg);
  void FinishWorker();
  void DeleteDownload(int64_t attempt);
  int OpenMessageBox(EnumMsgType kind);

  void ApplyProgress();

  // User actions.
  void OnLicenceLink();
  void OnSettingsButton();
  void SetPanel(int page, bool open);
  void OnAdviceLink();
  void OnCloseRequest();
  void OnMinimise();
  void OnBrowse();
  void OnLicenceCheckbox();
  void OnInstall();
  bool StartInstallation();
  bool ProductIsRunning();
  bool FolderAccepted(const std::wstring& folder);
  void EnterInstallingPage();
  void StopCompanionService();
  void OnStartApp();
  void TryAgain();
  void StartProduct();
  void Launch(const std::wstring& folder);
  bool OnFailurePage() const;
  std::string RetryLabel() const { return retry_ ? "Retry" : "First"; }
  void Track(const char* category, const char* action, const std::string& label = "",
             bool now = false);
  void RunOnMain(std::function<void(InstallUIMainWnd&)> task);

  struct PendingBox;

  MainWindowServices services_;
  InstallSession& session_;
  std::unique_ptr<Controls> c_;
  std::map<std::wstring, std::wstring> configLabels_;  // written in InitWindow only
  const ui::SkinStore* skin_ = nullptr;
  int openBoxId_ = 0;  // the box open on the main thread (toolkit window id), or 0
  platform::Mutex boxMutex_;
  // The worker's box request waiting for the main thread, and whether boxes are
  // closed for good (the program ends).
  std::shared_ptr<PendingBox> pendingBox_ GUARDED_BY(boxMutex_);
  bool boxesClosed_ GUARDED_BY(boxMutex_) = false;
  int attempts_ = 0;  // install attempts started; tags their boxes' requests

  uint32_t startTick_ = 0;
  int languageIndex_ = 0;
  EnumMsgType closePromptKind_ = MsgCancel;
  std::unique_ptr<SlideShow> slideShow_;  // replaced at every installation start
  int currentSlide_ = 1;
  int slideCount_ = 0;
  uint32_t slideInterval_ = 7000;
  int downloaderId_ = 0;
  int siteId_ = 0;
  int languageId_ = 0;
  int overlayDuration_ = 0;
  int needStart_ = 0;
  int adminFlag_ = 0;
  bool painted_ = false;
  bool retry_ = false;
  bool licenceFlag_ = false;
  bool settingsFlag_ = false;
  std::wstring softwareName_;
  std::wstring extraDownloadUrl_;
  platform::Mutex adviceMutex_;
  std::wstring adviceLink_ GUARDED_BY(adviceMutex_);
  std::wstring startStamp_;
  std::wstring defaultInstallFolder_;
  std::wstring workingFolder_;
  std::wstring installFolder_;
  std::wstring progressFormat_;
  std::wstring spaceNeedFormat_;
  std::wstring spaceFreeFormat_;
  float freeSpace_ = 0;
  std::atomic<int> downloadStage_{0};
  std::atomic<uint32_t> lastDownloaded_{0};
  // The latest progress report waiting for the main thread; at most one task is
  // queued for it however fast reports come.
  std::atomic<int64_t> pendingDownloaded_{0};
  std::atomic<int64_t> pendingTotal_{0};
  std::atomic<bool> progressQueued_{false};
};
