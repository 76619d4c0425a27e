// CDownloadThread: the download worker. Each run() makes one range request for the
// task it holds, writing the body straight into the pool's shared target file (not
// owned) under the pool's write lock, and marks the task TaskAttempted; a task
// already complete is marked TaskFinished without a request.
//
// The worker keeps its CLibcurlTool, and with it its connection, DNS answers and
// TLS session, from one attempt to the next; after a failed attempt the tool is
// dropped so that the retry starts on a fresh connection, and the task rests before
// it is handed out again (a back-off that grows with the task's failures up to
// about a second). A worker whose attempt went well returns at once.
//
// Only bytes that belong at the task's offset reach the file: the answer must be a
// 206 starting at the requested byte with the expected total (or a 200 when the
// request starts at byte 0), and a block is cut at the task's last byte. The task's
// DownloadedPos advances by the bytes really written, and reaches EndPos only once
// the task's last byte is in the file.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/download_task.h"
#include "engine/libcurl_tool.h"
#include "engine/thread.h"
#include "platform/open_file.h"

class CDownloadThread : public CThread {
 public:
  CDownloadThread(platform::TimedMutex& writeLock, platform::PositionedFile* file,
                  CurlSettings curl);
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
  // After an attempt: drops the connection of a failed transfer, and rests a task
  // that is still incomplete.
  void settleAttempt(bool transferFailed, bool complete);

  platform::PositionedFile* const file_ PT_GUARDED_BY(writeLock());
  CurlSettings curl_;
  std::unique_ptr<CLibcurlTool> tool_;  // kept while its attempts go well
  // State of the current attempt, touched only on this worker's thread.
  RangeResponse response_;
  int64_t from_ = 0;
  int64_t cursor_ = 0;  // file offset of the next byte to write
  bool bodyChecked_ = false;
  bool bodyAccepted_ = false;
  bool writeFailed_ = false;
};

// libcurl write callback of the range download; `worker` is the CDownloadThread.
size_t downloadFunc(char* data, size_t size, size_t count, void* worker);
