/*
 * Turns one task into one range request, and the answer into bytes at their offsets in the file.
 * run() resets the attempt's state and starts the request; libcurl then calls downloadFunc, and
 * through it writeBlock, on the same thread for each block received. writeBlock judges the answer
 * once, writes, and moves cursor_, from which publishPosition derives the position that others
 * read. Back in run(), settleAttempt decides whether the connection is kept and whether the task
 * rests.
 */
#include "engine/download_thread.h"

#include <algorithm>

#include "platform/diag_log.h"

namespace {

constexpr uint32_t kFirstRestMs = 100;
constexpr uint32_t kLongestRestMs = 1000;

}  // namespace

CDownloadThread::CDownloadThread(platform::TimedMutex& writeLock, platform::PositionedFile* file,
                                 CurlSettings curl)
    : CThread(writeLock), file_(file), curl_(std::move(curl)) {}

CDownloadThread::~CDownloadThread() {
  // The thread must not be inside run() while this part of the object goes away.
  requestExit();
  join();
}

int CDownloadThread::run() {
  DownloadTask* t = task();
  if (t->DownloadedPos == t->EndPos) {
    t->TaskStatus = TaskFinished;
    return 1;
  }
  if (!tool_) tool_ = std::make_unique<CLibcurlTool>(curl_);
  from_ = cursor_ = t->DownloadedPos;
  response_ = RangeResponse();
  bodyChecked_ = bodyAccepted_ = writeFailed_ = false;
  CURLcode rc = tool_->httpDownloadContent(t->RemotePath, from_, t->EndPos, t->total, this);
  t->RequestTimes++;
  // An answer without a body never reaches writeBlock, so bodyAccepted_ stays false and the
  // attempt counts as failed even when libcurl reports success.
  settleAttempt(rc != CURLE_OK || !bodyAccepted_, t->DownloadedPos == t->EndPos && !writeFailed_);
  t->TaskStatus = TaskAttempted;
  return 1;
}

void CDownloadThread::settleAttempt(bool transferFailed, bool complete) {
  DownloadTask* t = task();
  if (transferFailed) tool_.reset();
  if (complete) {
    t->failures = 0;
    return;
  }
  // The cap keeps the shift bounded: 0 to 3 earlier failures give 100, 200, 400 and 800 ms, and
  // from 4 on 1600 is cut to 1000.
  uint32_t ms = kFirstRestMs << std::min<int32_t>(t->failures, 4);
  t->failures++;
  rest(std::min(ms, kLongestRestMs));
}

int64_t CDownloadThread::lastByte() const {
  const DownloadTask* t = task();
  return t->isLast() ? t->EndPos - 1 : t->EndPos;
}

void CDownloadThread::publishPosition() {
  DownloadTask* t = task();
  // An inner task's EndPos is itself a byte to write, so that task is done when cursor_ is EndPos
  // + 1; the last task is done at EndPos.
  if (cursor_ > lastByte()) {
    t->DownloadedPos = t->EndPos;
  } else {
    // DownloadedPos == EndPos means "complete", so a task one byte short of its end
    // reports the byte before; fetching it again rewrites the same byte.
    t->DownloadedPos = cursor_ == t->EndPos ? cursor_ - 1 : cursor_;
  }
}

size_t CDownloadThread::writeBlock(const char* data, size_t bytes) {
  DownloadTask* t = task();
  if (!bodyChecked_) {
    bodyChecked_ = true;
    bodyAccepted_ = response_.BodyBelongsAt(from_);
    if (!bodyAccepted_) {
      LOG(INFO) << " [Error]: "
                << "Task " << t->TaskId << " refused the answer: status " << response_.status
                << ", range start " << response_.rangeFirst << ", asked " << from_;
    }
  }
  if (!bodyAccepted_) return 0;
  const int64_t received = static_cast<int64_t>(bytes);
  // With 1000 bytes left, a block of 16384 is cut to 1000. Returning less than was received makes
  // libcurl end the transfer, yet run() still finds the task complete.
  const int64_t wanted = std::min(received, lastByte() - cursor_ + 1);
  size_t written = 0;
  {
    platform::TimedMutexLock lock(&writeLock());
    if (wanted > 0) {
      int64_t n = file_->WriteAt(data, static_cast<size_t>(wanted), cursor_);
      written = n > 0 ? static_cast<size_t>(n) : 0;
      writeFailed_ = static_cast<int64_t>(written) != wanted;
    }
    cursor_ += static_cast<int64_t>(written);
    publishPosition();
  }
  tool_->paceReads(lastByte() - cursor_ + 1);
  if (static_cast<int64_t>(written) != received) {
    LOG(INFO) << " Thread: " << t->TaskId << " Write Error. Task id：" << t->TaskId
              << " Download to:" << t->DownloadedPos << " Receive:" << received
              << " Write:" << written << " Task EndPos:" << t->EndPos;
  }
  return written;
}

size_t downloadFunc(char* data, size_t size, size_t count, void* worker) {
  return static_cast<CDownloadThread*>(worker)->writeBlock(data, size * count);
}
