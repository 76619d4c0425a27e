// DownloadTask: one byte range of a download, owned by the plan.
//
// StartPos..EndPos inclusive, except for the last task of a plan, whose EndPos is
// the file size (one past its last byte). DownloadedPos is the next byte to write;
// it equals EndPos only once the task is complete. The worker that holds the task
// writes DownloadedPos, TaskStatus and RequestTimes while the controller reads them,
// hence atomic; every other field is written only while no worker holds the task.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/task.h"

struct DownloadTask : Task {
  std::string RemotePath;  // URL, after redirects were resolved
  std::string LocalPath;   // target file (local ANSI code page)
  int64_t StartPos = 0;
  int64_t EndPos = 0;
  std::atomic<int64_t> DownloadedPos{0};
  int64_t total = 0;  // expected file size
  std::atomic<int32_t> RequestTimes{0};
  int32_t failures = 0;  // failed attempts in a row; written by the worker holding it

  bool isLast() const { return EndPos == total; }
};
