// InstallWindowState: the part of the main window's state that the background
// threads of the configuration (download information, companion programs, cross-end
// check) share with the window and the install worker. The main window owns one for
// the whole run.
//
// The two flags are atomic. The companion lists are guarded by `companionMutex`;
// network requests are never made while holding it. The working folder is set
// before any background thread starts and only read afterwards.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mutex.h"

struct InstallWindowState {
  // Set by the install worker when it starts; a background answer is then dropped.
  std::atomic<bool> installStarted{false};
  // Whether the downloader's file name may be passed on as a tracking id. Starts
  // set; the cross-end check can only clear it.
  std::atomic<bool> packageSuffix{true};
  // Folder of the log file and of a package-only download.
  std::wstring workingFolder;

  platform::Mutex companionMutex;
  // Display names of the companion programs (toolkit downloaders only), and their
  // download URLs and local paths, kept parallel to the names.
  std::vector<std::wstring> companionNames GUARDED_BY(companionMutex);
  std::vector<std::wstring> companionUrls GUARDED_BY(companionMutex);
  std::vector<std::wstring> companionPaths GUARDED_BY(companionMutex);
};
