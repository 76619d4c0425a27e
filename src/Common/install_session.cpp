#include "Common/install_session.h"

#include <algorithm>
#include <chrono>

#include "flow/cross_end_check.h"
#include "flow/download_info_query.h"
#include "flow/install_paths.h"
#include "flow/install_run_rules.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/paths.h"

// A background thread and whether its job has returned, so a finished one is
// joined at the next start instead of piling up.
struct InstallSession::Background {
  std::thread thread;
  std::atomic<bool> done{false};
};

InstallSession::InstallSession() = default;

InstallSession::~InstallSession() {
  EndAttempts();
  JoinBackground(true);
}

void InstallSession::Prepare(InstallSessionSetup setup) {
  setup_ = std::move(setup);
  engine_ =
      std::make_unique<EngineContext>(EngineContext{*setup_.env, *setup_.events, setup_.curl});
  // The background queries end with the session.
  engine_->curl.cancelled = &cancelled_;
  ConfigureServices services{engine_.get(), setup_.system, setup_.hosts, setup_.labels};
  config_ =
      std::make_unique<CConfigure>(setup_.downloaderId, setup_.languageId, setup_.siteId, services);
  state_.workingFolder = setup_.workingFolder;
  if (IsToolkitDownloader(setup_.downloaderId)) {
    platform::MutexLock lock(&state_.companionMutex);
    state_.companionNames = {L"Halvestrom Toolkit", L"Halvestrom Data Recovery"};
  }
  if (!setup_.startBackgroundThreads) return;
  CConfigure* config = config_.get();
  InstallWindowState* state = &state_;
  if (IsToolkitDownloader(setup_.downloaderId)) {
    StartBackground([config, state] { GetSubProgramInfo(*config, *state); });
  }
  StartBackground([config, state] { AsyncGetCbsInfo(*config, *state); });
  std::wstring executable = setup_.env->files().ExecutablePath();
  StartBackground([config, state, executable] { VerifyCrossEndId(*config, *state, executable); });
}

void InstallSession::RefreshCompanions() {
  if (!setup_.startBackgroundThreads || cancelled_) return;
  CConfigure* config = config_.get();
  InstallWindowState* state = &state_;
  StartBackground([config, state] { GetSubProgramInfo(*config, *state); });
}

void InstallSession::StartBackground(std::function<void()> job) {
  JoinBackground(false);
  auto background = std::make_unique<Background>();
  Background* started = background.get();
  // The thread keeps a pointer to its Background. Each one is allocated on its own, so the pointer
  // holds when background_ grows and moves its elements.
  started->thread = std::thread([started, job = std::move(job)] {
    job();
    started->done = true;
  });
  background_.push_back(std::move(background));
}

void InstallSession::JoinBackground(bool all) {
  auto finished = [all](const std::unique_ptr<Background>& b) { return all || b->done; };
  for (std::unique_ptr<Background>& background : background_) {
    if (finished(background) && background->thread.joinable()) background->thread.join();
  }
  background_.erase(std::remove_if(background_.begin(), background_.end(), finished),
                    background_.end());
}

bool EndOnFailurePage(const InstallSession& session, InstallView& view, EnumMsgType box) {
  view.ShowMessageBox(box);
  // Cancel also closes the box, so its return does not tell whether the user or the program's end
  // closed it; only the flag does.
  if (session.cancelled()) return false;
  view.EnableCloseButton();
  view.ShowFailurePage();
  view.EndRunPages();
  return true;
}

bool InstallSession::Start(const InstallRequest& request, InstallView& view, ThreadEntry entry) {
  if (running_ || cancelled_) return false;
  // Assigning to a std::thread that is still joinable terminates the program, so the ended worker
  // has to be joined before worker_ is reused.
  JoinWorker();  // it has ended: this returns at once
  request_ = request;
  view_ = &view;
  running_ = true;
  worker_ = std::thread([this, entry] {
    entry(this);
    // Stop tests running_ under the same mutex, so the change and the signal cannot fall between
    // its test and its wait.
    platform::MutexLock lock(&endMutex_);
    running_ = false;
    ended_.SignalAll();
  });
  return true;
}

void InstallSession::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void InstallSession::SetDownload(CDownLoadImpl* download) {
  platform::MutexLock lock(&downloadMutex_);
  download_ = download;
  // Cancel sets the flag before it takes this mutex. Whichever side gets the mutex first, a
  // download registered around that moment is still cancelled.
  if (download_ && cancelled_) download_->cancel();
}

void InstallSession::Cancel() {
  cancelled_ = true;
  {
    platform::MutexLock lock(&downloadMutex_);
    if (download_) download_->cancel();
  }
  if (view_) view_->CloseMessageBox();
}

bool InstallSession::Stop(uint32_t deadlineMs) {
  Cancel();
  {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    platform::MutexLock lock(&endMutex_);
    while (running_) {
      if (!ended_.WaitUntil(deadline) && running_) return false;
    }
  }
  JoinWorker();
  return true;
}

void InstallSession::EndAttempts() {
  Cancel();
  JoinWorker();
  // Cleared only after the join, because the worker reaches the window through view().
  view_ = nullptr;
}

std::wstring InstallSession::DownloadFileName() const {
  platform::RecursiveMutexLock lock(&config_->mutex);
  return install_paths::InstallerFileName(setup_.extraDownloadUrl, config_->Software_version);
}

std::wstring InstallSession::ChooseDownloadFolder(int64_t installerBytes) {
  platform::FileSystem& files = setup_.env->files();
  const std::wstring name =
      install_paths::WorkingFolderName(setup_.extraDownloadUrl, setup_.softwareName);
  // A partial installer in the temp folder needs only the rest of the room.
  int64_t present = files.FileSize(
      platform::JoinPath(platform::JoinPath(files.UserTempDir(), name), DownloadFileName()));
  std::wstring base = files.DownloadBaseDir(installerBytes - std::max<int64_t>(0, present));
  // No usable base is no folder, never one relative to where we were started.
  std::wstring folder = base.empty() ? std::wstring() : platform::JoinPath(base, name);
  platform::MutexLock lock(&folderMutex_);
  downloadFolder_ = folder;
  usedBases_ = {base};
  return folder;
}

std::wstring InstallSession::FallBackDownloadFolder() {
  platform::FileSystem& files = setup_.env->files();
  const std::wstring name =
      install_paths::WorkingFolderName(setup_.extraDownloadUrl, setup_.softwareName);
  platform::MutexLock lock(&folderMutex_);
  // Before any choice the temp-based folder is the one in use.
  if (usedBases_.empty()) usedBases_.push_back(files.UserTempDir());
  for (;;) {
    std::wstring base = files.DownloadBaseDirBesides(usedBases_);
    if (base.empty()) return {};
    usedBases_.push_back(base);
    std::wstring folder = platform::JoinPath(base, name);
    if (files.CreateDirectories(folder)) {
      LOG(INFO) << " Download folder falls back to: " << platform::ToUtf8(folder);
      downloadFolder_ = folder;
      return folder;
    }
    LOG(INFO) << " Create download folder failed: " << platform::ToUtf8(folder);
  }
}

std::wstring InstallSession::DownloadFolder() const {
  {
    platform::MutexLock lock(&folderMutex_);
    if (!downloadFolder_.empty()) return downloadFolder_;
  }
  std::wstring temp = setup_.env->files().UserTempDir();
  if (temp.empty()) return {};  // never a folder relative to where we were started
  return platform::JoinPath(
      temp, install_paths::WorkingFolderName(setup_.extraDownloadUrl, setup_.softwareName));
}

void InstallSession::WriteProductLanguageRecord(int languageIndex) {
  std::wstring softwareName;
  {
    platform::RecursiveMutexLock lock(&config_->mutex);
    softwareName = config_->Software_name;
  }
  // The flow:: prefix is needed: without it the name would find this member function, which hides
  // the free one.
  flow::WriteProductLanguageRecord(setup_.env->registry(), setup_.downloaderId, languageIndex,
                                   softwareName);
}
