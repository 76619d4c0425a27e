// CDownloadThreadManager: the worker pool of one download. createThreads opens the
// target file through the Env's file system (keeping its contents when it exists,
// creating it otherwise; every write goes straight to the file, so a short write is
// seen as such) and starts CDownloadThread workers that share it. The pool owns the
// file and closes it after its workers have ended.
//
// Only the owner's thread (and then the controller thread) calls it.
#pragma once

#include <memory>
#include <string>

#include "engine/libcurl_tool.h"
#include "engine/thread_manager.h"
#include "platform/file_system.h"

class CDownloadThreadManager : public CThreadManager {
 public:
  // `localPath` is the target file in the local ANSI code page; `files` is not owned.
  CDownloadThreadManager(const platform::FileSystem& files, std::string localPath,
                         CurlSettings curl);
  ~CDownloadThreadManager() override;

  // Returns `count`, or 0 (and no worker) when the target file cannot be opened;
  // the reason is logged with the system's text.
  int createThreads(int count) override;
  // Gives the open target its full `size` at once. False (logged) when the file
  // system has no room for it.
  bool reserveTarget(int64_t size);
  // Whether the last reserveTarget failed for want of room (or quota).
  bool outOfSpace() const { return outOfSpace_; }
  // The errno value of the last failed open or reservation of the target; 0 when none failed.
  int targetError() const { return targetError_; }
  // Puts the bytes written so far on stable storage. False (logged) on failure.
  bool syncTarget();
  // Whether createThreads made the target file (it did not exist before).
  bool createdTarget() const { return created_; }
  // Closes the target and removes it; for a target this run made and never wrote.
  void removeTarget();

 private:
  const platform::FileSystem& files_;
  std::string localPath_;
  CurlSettings curl_;
  std::unique_ptr<platform::PositionedFile> file_;
  bool created_ = false;
  bool outOfSpace_ = false;
  int targetError_ = 0;
};
