// CDownloadThreadManager: the worker pool of one download. createThreads opens the
// target file (keeping its contents when it exists, creating it otherwise), unbuffered
// so that every write reaches the file at once and a short write is seen as such,
// and starts CDownloadThread workers that share it. The pool owns the file and closes
// it after its workers have ended.
#pragma once

#include <cstdio>
#include <string>

#include "engine/libcurl_tool.h"
#include "engine/thread_manager.h"

class CDownloadThreadManager : public CThreadManager {
 public:
  // `localPath` is the target file in the local ANSI code page.
  CDownloadThreadManager(std::string localPath, CurlSettings curl);
  ~CDownloadThreadManager() override;

  // Returns `count`, or 0 (and no worker) when the target file cannot be opened.
  int createThreads(int count) override;

 private:
  std::string localPath_;
  CurlSettings curl_;
  FILE* file_ = nullptr;
};
