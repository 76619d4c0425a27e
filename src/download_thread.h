// CDownloadThread: the download worker. Each run() makes one range request for the
// task it holds, on a fresh CLibcurlTool, writing the body straight into the pool's
// shared target file (not owned) under the pool's write lock, and marks the task
// TaskAttempted; a task already complete is marked TaskFinished without a request.
//
// Only bytes that belong at the task's offset reach the file: the answer must be a
// 206 starting at the requested byte with the expected total (or a 200 when the
// request starts at byte 0), and a block is cut at the task's last byte. The task's
// DownloadedPos advances by the bytes really written, and reaches EndPos only once
// the task's last byte is in the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "engine/download_task.h"
#include "engine/libcurl_tool.h"
#include "engine/thread.h"

class CDownloadThread : public CThread {
 public:
  CDownloadThread(std::timed_mutex& writeLock, FILE* file, CurlSettings curl);
  ~CDownloadThread() override;

  int run() override;

  DownloadTask* task() const { return static_cast<DownloadTask*>(CThread::task()); }
  RangeResponse* rangeResponse() { return &response_; }
  // The write callback's work for one received block; returns the bytes written.
  size_t writeBlock(const char* data, size_t bytes);

 private:
  // The task's last byte in the file (the last task's EndPos is one past it).
  int64_t lastByte() const;
  void publishPosition();

  FILE* file_;
  CurlSettings curl_;
  // State of the current attempt, touched only on this worker's thread.
  RangeResponse response_;
  int64_t from_ = 0;
  int64_t cursor_ = 0;  // file offset of the next byte to write
  bool bodyChecked_ = false;
  bool bodyAccepted_ = false;
};

// libcurl write callback of the range download; `worker` is the CDownloadThread.
size_t downloadFunc(char* data, size_t size, size_t count, void* worker);
