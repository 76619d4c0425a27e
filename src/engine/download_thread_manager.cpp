/*
 * Opens the target file, hands it to the download workers, and reserves, flushes or removes it.
 * createThreads must come first: without an open file, reserveTarget and syncTarget fail with
 * EBADF. The workers share a plain pointer to the file, so they have to end before it is closed.
 */
#include "engine/download_thread_manager.h"

#include <cerrno>
#include <memory>

#include "engine/download_thread.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "platform/errno_text.h"

CDownloadThreadManager::CDownloadThreadManager(const platform::FileSystem& files,
                                               std::string localPath, CurlSettings curl)
    : files_(files), localPath_(std::move(localPath)), curl_(std::move(curl)) {}

// Ends the workers here, because file_ is destroyed before the base class destructor runs.
CDownloadThreadManager::~CDownloadThreadManager() { endWorkers(); }

int CDownloadThreadManager::createThreads(int count) {
  int error = 0;
  file_ = files_.OpenForUpdate(platform::FromAnsi(localPath_), &created_, &error);
  if (!file_) {
    targetError_ = error;
    LOG(INFO) << " [Error]: "
              << "Open file failed: " << localPath_ << ": " << platform::ErrnoText(error);
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    addWorker(std::make_unique<CDownloadThread>(writeLock(), file_.get(), curl_));
  }
  return count;
}

bool CDownloadThreadManager::reserveTarget(int64_t size) {
  int error = file_ ? file_->Reserve(size) : EBADF;
  // Set anew on each call, so a later success clears it, while targetError_ keeps the last
  // failure.
  outOfSpace_ = error == ENOSPC || error == EDQUOT;
  if (error == 0) return true;
  targetError_ = error;
  LOG(INFO) << " [Error]: "
            << "No room for " << size << " bytes at " << localPath_ << ": "
            << platform::ErrnoText(error);
  return false;
}

bool CDownloadThreadManager::syncTarget() {
  int error = file_ ? file_->SyncData() : EBADF;
  if (error == 0) return true;
  LOG(INFO) << " [Error]: "
            << "Flush of " << localPath_ << " failed: " << platform::ErrnoText(error);
  return false;
}

void CDownloadThreadManager::removeTarget() {
  // The order matters: workers end, the file closes, and only then is its name removed.
  endWorkers();
  file_.reset();
  files_.Remove(platform::FromAnsi(localPath_));
}
