/*
 * Opens the target file once and hands the same FILE pointer and the pool's write lock to each
 * worker it creates.
 */
#include "engine/download_thread_manager.h"

#include <memory>

#include "engine/download_thread.h"
#include "platform/code_page.h"
#include "platform/paths.h"

CDownloadThreadManager::CDownloadThreadManager(std::string localPath, CurlSettings curl)
    : localPath_(std::move(localPath)), curl_(std::move(curl)) {}

CDownloadThreadManager::~CDownloadThreadManager() {
  // Workers write through file_, so they must have ended before it is closed.
  endWorkers();
  if (file_) fclose(file_);
}

int CDownloadThreadManager::createThreads(int count) {
  std::string path = platform::ToNativePath(platform::FromAnsi(localPath_));
  FILE* probe = fopen(path.c_str(), "rb");
  bool exists = probe != nullptr;
  if (probe) fclose(probe);
  // "rb+" keeps the bytes a resumed plan counts as downloaded; "wb+" would empty the file.
  file_ = fopen(path.c_str(), exists ? "rb+" : "wb+");
  if (!file_) return 0;
  setvbuf(file_, nullptr, _IONBF, 0);
  for (int i = 0; i < count; ++i) {
    addWorker(std::make_unique<CDownloadThread>(writeLock(), file_, curl_));
  }
  return count;
}
