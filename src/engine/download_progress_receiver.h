// DownloadProgressReceiver: told by the download facade how far a download has
// come (bytes downloaded, total bytes). Called on the thread that runs the download.
#pragma once

#include <cstdint>

class DownloadProgressReceiver {
 public:
  virtual ~DownloadProgressReceiver() = default;
  virtual void ReportProgress(int64_t downloaded, int64_t total) = 0;
};
