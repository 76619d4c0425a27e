// CDownloadTaskManager: the plan of one download. It asks the remote size with
// header requests (resolving redirects itself, so that tasks ask the final host
// directly, and reporting the source's CDN cache status), cuts the file into 1 MiB
// tasks (the last one takes the remainder), and keeps the plan in a resume file
// (XML) from which an interrupted download continues.
//
// A resume file is used only when it matches the server's size and describes a
// consistent plan: tasks tiling the file in 1 MiB steps, positions inside their
// tasks, known statuses, the task count it names; its tasks then ask the plan's URL.
// Anything else is discarded and the plan is built anew, and so is a plan whose
// remote file changed: the size answer's validator (ETag, else Last-Modified) is
// kept in the resume file and compared on load. Without any size answer nothing is
// decided: the resume file stays as it is and the load fails (6). A size answer
// that cannot be right (negative, unreadable, beyond kMaxContentLength) counts as
// no answer, and an https address is never followed to another scheme. Once the
// cancellation flag of the context's CurlSettings is set, the running size request
// ends and no further attempt is made.
//
// Threads: built on the owner's thread, then driven by the controller thread; the
// workers write only the atomic fields of the tasks they hold.
#pragma once

#include <curl/curl.h>
#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/download_task.h"
#include "engine/engine_context.h"
#include "engine/errorcode.h"
#include "engine/task_manager.h"

inline constexpr int64_t kTaskSize = 1048576;
// Larger sizes are refused as impossible: a plan of more tasks than this would cost
// memory out of all proportion (4 TiB in 1 MiB tasks).
inline constexpr int64_t kMaxContentLength = (int64_t{1} << 22) * kTaskSize;

class CDownloadTaskManager : public CTaskManager {
 public:
  // Any of the three may be empty (a plan used only to ask the size).
  CDownloadTaskManager(const EngineContext& context, std::string url, std::string localPath,
                       std::string taskFilePath);

  // The plan from a valid resume file, else a fresh one. 1, or 6 when no size.
  errorcode loadDownloadTask(const std::string& action);
  // A fresh plan; `action` names the size report (none when empty). 1, or 6.
  errorcode generateDownloadTask(const std::string& action);
  // Remote size (0 when none); `code` receives the result of the last header request.
  int64_t getContentLength(CURLcode* code);
  // 1 when the loaded plan is valid, 2 when the remote size changed, 3 when the
  // plan is inconsistent, 6 when no size came (the size requests are retried as a
  // fresh plan's are).
  errorcode checkTasks();
  int loadTaskFile();
  int saveTaskFile() const;
  // The resume file's content for the plan as it stands.
  std::string planText() const;
  bool taskFileExists() const;
  bool isAllFinished() const;
  // Sum over the tasks of (DownloadedPos - StartPos + 1).
  int64_t getDownloadedSize() const;
  int32_t getRequestTimes() const;
  // Whether any task has a byte in the file.
  bool hasDownloadedBytes() const;
  int64_t addDownloadTime(int32_t milliseconds);
  // Empties the plan; size and download time back to 0.
  void reset();

  // The size named by one response's header text; -1 when it is unreadable.
  static int64_t sizeFromHeaders(const std::string& text);
  // "ETag: <tag>", else "Last-Modified: <date>" of the final response; empty when none.
  static std::string validatorFromHeaders(const std::string& text);
  // The "3.CDNStatus" event of the CF-Cache-Status and CF-RAY headers, when both are there.
  void reportCdnStatus(const std::string& text);
  // Consistency of the loaded tasks, without asking the server; 1 or 3.
  errorcode checkTiling() const;

  int64_t contentLength() const { return ContentLength; }
  int64_t downloadTime() const { return DownloadTime; }
  const std::string& url() const { return url_; }
  std::vector<const DownloadTask*> downloadTasks() const;

 private:
  bool cancelled() const { return context_.curl.cancelled && context_.curl.cancelled->load(); }
  // The remote size after up to five attempts (0: none); `record` gets "Success" or
  // "error:<code>" per attempt, padded with "Null".
  int64_t askSize(std::vector<std::string>* record);
  std::unique_ptr<DownloadTask> newTask(int32_t id, int64_t start, int64_t end) const;
  void printPlan(tinyxml2::XMLPrinter* printer) const;

  EngineContext context_;
  std::string url_;
  std::string localPath_;
  std::string taskFilePath_;
  int64_t ContentLength = 0;
  int64_t DownloadTime = 0;
  std::string validator_;        // of the latest size answer
  std::string storedValidator_;  // read from the resume file
};
