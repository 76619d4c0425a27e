// InstallUIMainWnd: the installer's main window. It owns the user-interface state
// of the run (language, paths, page, close prompt), the product configuration
// record and the state it shares with the background threads, and it starts the
// program's work in InitWindow: configuration labels, log file, the background
// queries, the first events and the language.
//
// Threads: the window and its controls belong to the main thread. Other threads
// may call ProgressReport, ShowMessageBox, ShowFailurePage, StopSlideTimer,
// SwitchAuxTimer, PostMessage and the run's ending operations (ShowProgressValue to
// WriteProductLanguageRecord); each reaches the controls through the main
// thread (progress reports are coalesced: only the latest waits to be shown). The
// label lookup (LabelSource) answers from a copy taken in InitWindow, from any
// thread. The background threads are joined when the object is destroyed.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flow/install_window_state.h"
#include "Common/message_box_wnd.h"
#include "Common/msg_type.h"
#include "Common/slide_show.h"
#include "config/CConfigure.h"
#include "engine/engine_context.h"
#include "config/label_source.h"
#include "config/system_probe.h"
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
  // Ends the process at once with exit code 0.
  std::function<void()> endProcess;
  // The install worker: started once the preconditions passed and the running
  // page is shown. Unset while the program has no worker.
  std::function<void(InstallUIMainWnd&)> startInstallWorker;
  // What InstallThreadFunc's worker uses (install_worker.h); REQUIRES: set before
  // StartInstallThread.
  std::shared_ptr<const InstallWorkerServices> installWorker;
};

class InstallUIMainWnd : public ui::WindowImplBase, public LabelSource {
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
  void OnFinalMessage() override;
  void Notify(ui::Notification& msg) override;
  void OnClick(ui::Notification& msg) override;
  int64_t HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) override;
  int64_t OnSysCommand(int64_t command, int64_t lParam, bool& handled) override;
  bool ResponseDefaultKeyEvent(int key) override;

  // LabelSource: the configuration labels of the skin.
  bool labelText(const std::wstring& name, std::wstring* text) const override;

  // Any thread.
  int ShowMessageBox(EnumMsgType kind);
  void ProgressReport(int64_t downloaded, int64_t total);
  void ShowFailurePage();
  void StopSlideTimer();
  void SwitchAuxTimer(bool on);

  // The end of an installation run (any thread).
  // The progress text (progress format of the language) and the bar at `percent`.
  void ShowProgressValue(int percent);
  // "text_startshortcut" = "{f 18}" + the language's "ClickShortcutToLaunchText" + "{/f}".
  void PrepareStartShortcutText();
  void EnableCloseButton();
  // Stops the slide timer, selects page 0 of "main_tablayout", sets the close prompt
  // kind to MsgFinish and posts kMsgWorkerDone.
  void EndRunPages();
  // "closebtn" enabled, EndRunPages, then the finish page: "finish_label" and, by the
  // need-start flag, "start_app" (1) or "text_startshortcut" (0).
  void ShowFinishPage();
  // The installed product's language (registry), for the current language.
  void WriteProductLanguageRecord();

  // The install worker's thread function (install_worker.cpp); `window` is the main
  // window. Always returns 0.
  static unsigned InstallThreadFunc(void* window);
  // Main thread: runs InstallThreadFunc on a thread of its own, after waiting for the
  // previous one to end. The window waits for the last one when it is destroyed.
  void StartInstallThread();
  // Whether a worker started by StartInstallThread is still running.
  bool InstallThreadRunning() const { return installRunning_; }

  // State the install worker reads and sets.
  int downloaderId() const { return downloaderId_; }
  int languageIndex() const { return languageIndex_; }
  CConfigure& configure() { return *config_; }
  const EngineContext& engineContext() const { return *engine_; }
  InstallWindowState& windowState() { return state_; }
  const std::wstring& installFolder() const { return installFolder_; }
  const std::wstring& workingFolder() const { return state_.workingFolder; }
  void SetAdviceLink(std::wstring link);
  void SetClosePromptKind(EnumMsgType kind) { closePromptKind_ = kind; }
  void SetDownloadStage(int stage) { downloadStage_ = stage; }
  // The downloaded installer's file name (built with the product version).
  std::wstring DownloadFileName() const;
  // The folder downloads go to: the temp folder + the working folder's name; the
  // cache folder instead when the temp folder is kept in memory or has less room than
  // the installer's rest (FileSystem::DownloadBaseDir). The worker chooses it once per
  // attempt; DownloadFolder() gives the latest choice (the temp-based one before).
  std::wstring ChooseDownloadFolder(int64_t installerBytes);
  std::wstring DownloadFolder() const;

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
  void StartBackgroundThreads();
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
  void QuitNow();
  void DeleteDownload();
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

  MainWindowServices services_;
  std::unique_ptr<Controls> c_;
  std::unique_ptr<EngineContext> engine_;  // what the record and the downloads share
  std::unique_ptr<CConfigure> config_;
  InstallWindowState state_;
  std::map<std::wstring, std::wstring> configLabels_;  // written in InitWindow only
  std::vector<std::thread> threads_;
  std::thread installThread_;
  std::atomic<bool> installRunning_{false};
  const ui::SkinStore* skin_ = nullptr;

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
  bool retry_ = false;
  bool licenceFlag_ = false;
  bool settingsFlag_ = false;
  std::wstring softwareName_;
  std::wstring extraDownloadUrl_;
  platform::Mutex adviceMutex_;
  std::wstring adviceLink_ GUARDED_BY(adviceMutex_);
  mutable platform::Mutex downloadFolderMutex_;
  std::wstring downloadFolder_ GUARDED_BY(downloadFolderMutex_);  // empty until chosen
  std::wstring startStamp_;
  std::wstring defaultInstallFolder_;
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
