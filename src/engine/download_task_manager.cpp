/*
 * Builds, checks, stores and restores the plan of one download. loadDownloadTask reads the resume
 * file and lets checkTasks hold it against a new size answer, or falls back to
 * generateDownloadTask, which asks the size and cuts it into tasks. Both ways go through askSize
 * and getContentLength, which leave the resolved address in url_ and the remote file's identity in
 * validator_. New tasks copy url_ and ContentLength, so the size must be known before newTask
 * runs. printPlan and loadTaskFile are the two ends of the XML format and must agree on its
 * element names.
 */
#include "engine/download_task_manager.h"

#include <strings.h>
#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/diag_log.h"

namespace {

// Also the length askSize pads its record to, so a GetSize label has five parts however early the
// attempts end.
constexpr int kSizeAttempts = 5;
constexpr uint32_t kSizeRetryWaitMs = 100;
// Each header request follows up to 5 redirects itself; this bounds the rounds.
constexpr int kMaxRedirectRounds = 10;

// The text between `from` and the next CR LF.
std::string LineRest(const std::string& text, size_t from) {
  // Text without a CR LF is taken to its end, so a last line that was cut off still yields its
  // value.
  size_t end = text.find("\r\n", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A size as the header states it: decimal digits after optional blanks, up to the
// line end, that fit a 64-bit number; -1 for anything else (a sign, words,
// overflow), so that no impossible size reaches the plan.
int64_t ReadSize(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return -1;
  size_t end = text.find_first_not_of("0123456789", first);
  if (end == first) return -1;
  // When the digits run to the end of the text, the search starts at text.size(), finds nothing
  // and the number stands. "42 " passes as well, while "4 2" stops at the 2 and gives -1.
  size_t rest = text.find_first_not_of(" \t", end == std::string::npos ? text.size() : end);
  if (rest != std::string::npos && text.compare(rest, 2, "\r\n") != 0 && text[rest] != '\n') {
    return -1;
  }
  // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
  // refuse a good number.
  errno = 0;
  int64_t value = std::strtoll(text.c_str() + first, nullptr, 10);
  return errno == ERANGE ? -1 : value;
}

// URL schemes ignore case, so an address written with "HTTPS" has to count too.
bool IsHttps(const std::string& url) { return strncasecmp(url.c_str(), "https://", 8) == 0; }

// The value of the last `name` header line in `text` (one response's headers),
// empty when none.
std::string HeaderValue(const std::string& text, const std::string& name) {
  std::string value;
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos;) {
    ++at;
    // Comparison starts right after a line feed, so neither the status line nor a name inside
    // another header's value can match. `name` carries its colon, which keeps longer header names
    // out.
    if (strncasecmp(text.c_str() + at, name.c_str(), name.size()) != 0) continue;
    size_t start = text.find_first_not_of(" \t", at + name.size());
    if (start == std::string::npos) break;
    value = LineRest(text, start);
    if (!value.empty() && value.back() == '\n') value.pop_back();
  }
  return value;
}

void PrintNumber(tinyxml2::XMLPrinter* printer, const char* name, int64_t value) {
  printer->OpenElement(name);
  printer->PushText(value);
  printer->CloseElement();
}

void PrintText(tinyxml2::XMLPrinter* printer, const char* name, const std::string& value) {
  printer->OpenElement(name);
  printer->PushText(value.c_str());
  printer->CloseElement();
}

// An element without a readable number leaves the field as it was; for a new task that is the
// default, which checkTiling then judges like a stored value.
template <typename T>
void ReadInto(const tinyxml2::XMLElement* e, T* field) {
  int64_t value = 0;
  if (e->QueryInt64Text(&value) == tinyxml2::XML_SUCCESS) *field = static_cast<T>(value);
}

// Overload resolution prefers this more specialised form for atomic fields such as DownloadedPos.
// The plain one would have to assign one atomic to another, which does not compile.
template <typename T>
void ReadInto(const tinyxml2::XMLElement* e, std::atomic<T>* field) {
  int64_t value = 0;
  if (e->QueryInt64Text(&value) == tinyxml2::XML_SUCCESS) *field = static_cast<T>(value);
}

}  // namespace

// Sends no request and reads no file: the plan stays empty until it is loaded or generated.
CDownloadTaskManager::CDownloadTaskManager(const EngineContext& context, std::string url,
                                           std::string localPath, std::string taskFilePath)
    : context_(context),
      url_(std::move(url)),
      localPath_(std::move(localPath)),
      taskFilePath_(std::move(taskFilePath)) {}

// Runs for every header answer, redirects included, so one size request can send several events.
// The data centre is the part of CF-RAY after its dash: "abc123-FRA" gives "FRA".
void CDownloadTaskManager::reportCdnStatus(const std::string& text) {
  size_t status = text.find("CF-Cache-Status:");
  size_t ray = text.find("CF-RAY:");
  if (status == std::string::npos || ray == std::string::npos) return;
  size_t dash = text.find('-', ray + 7);
  if (dash == std::string::npos) return;
  std::string cacheStatus = LineRest(text, status + 16);
  size_t rayEnd = text.find("\r\n", ray);
  std::string dataCentre =
      text.substr(dash + 1, rayEnd == std::string::npos || rayEnd < dash ? std::string::npos
                                                                         : rayEnd - dash - 1);
  LOG(INFO) << " Cdn result: " << cacheStatus << ", " << dataCentre;
  context_.events.TrackEvent("Download", "3.CDNStatus", dataCentre + "/" + cacheStatus, false);
}

// Content-Range goes first because the Content-Length of a partial answer covers only the part
// sent. "Content-Range: bytes 0-0/2621440" gives 2621440, a total of "*" gives -1, and a missing
// header or slash gives 0.
int64_t CDownloadTaskManager::sizeFromHeaders(const std::string& text) {
  size_t range = text.find("Content-Range:");
  if (range != std::string::npos) {
    size_t server = text.find("Server:");
    std::string part = text.substr(range);
    // Cuts the text before a following Server header, whose product/version value may hold a slash
    // of its own.
    if (server != std::string::npos && server > range) part = text.substr(range, server - range);
    size_t slash = part.find('/');
    return slash == std::string::npos ? 0 : ReadSize(LineRest(part, slash + 1));
  }
  size_t length = text.find("Content-Length:");
  if (length == std::string::npos) return 0;
  return ReadSize(LineRest(text, text.find(':', length) + 1));
}

// The header name stays in the result, so an ETag never equals a Last-Modified date with the same
// text. An ETag wins when both are present.
std::string CDownloadTaskManager::validatorFromHeaders(const std::string& text) {
  // Only the final response counts, not the redirects before it.
  size_t last = text.rfind("HTTP/");
  std::string response = last == std::string::npos ? text : text.substr(last);
  std::string tag = HeaderValue(response, "ETag:");
  if (!tag.empty()) return "ETag: " + tag;
  std::string modified = HeaderValue(response, "Last-Modified:");
  return modified.empty() ? std::string() : "Last-Modified: " + modified;
}

// Follows redirects by hand until an answer has no Location header, then takes the size from that
// answer. Refusals return 0 but leave `code` as the last request set it, so 0 may come with
// CURLE_OK.
int64_t CDownloadTaskManager::getContentLength(CURLcode* code) {
  *code = CURLE_OK;
  std::string text;
  long status = 0;
  for (int round = 0;; ++round) {
    if (round == kMaxRedirectRounds) {
      LOG(INFO) << " [Error]: "
                << "Too many redirects: " << url_;
      return 0;
    }
    CLibcurlTool tool(context_.curl);
    *code = tool.httpGetHeader(url_, &text, &status);
    reportCdnStatus(text);
    size_t location = text.find("Location:");
    if (location == std::string::npos) break;
    std::string next = LineRest(text, location + 10);
    if (IsHttps(url_) && !IsHttps(next)) {
      LOG(INFO) << " [Error]: "
                << "Redirect from https to another scheme refused: " << next;
      return 0;
    }
    // The new address is kept for good: later attempts start from it, and the tasks request it
    // directly.
    url_ = next;
  }
  if (text.find("Content-Range:") == std::string::npos &&
      text.find("Content-Length:") == std::string::npos) {
    return 0;
  }
  if (status >= 400) {
    // An error page's length is not the file's size.
    LOG(INFO) << " [Error]: "
              << "No size from an error answer, status " << status;
    return 0;
  }
  int64_t size = sizeFromHeaders(text);
  // The -1 of an unreadable size and a size above the limit both become 0 here, so callers test
  // only for a positive size.
  if (size < 0 || size > kMaxContentLength) {
    LOG(INFO) << " [Error]: "
              << "Impossible file size refused: " << LineRest(text, text.rfind("Content-"));
    return 0;
  }
  validator_ = validatorFromHeaders(text);
  LOG(INFO) << " Get Contentlength = " << size;
  return size;
}

// DownloadedPos equal to StartPos means nothing is written yet. ContentLength must already be set,
// since DownloadTask::isLast compares EndPos with the total copied here.
std::unique_ptr<DownloadTask> CDownloadTaskManager::newTask(int32_t id, int64_t start,
                                                            int64_t end) const {
  auto task = std::make_unique<DownloadTask>();
  task->TaskId = id;
  task->StartPos = start;
  task->EndPos = end;
  task->DownloadedPos = start;
  task->RemotePath = url_;
  task->LocalPath = localPath_;
  task->total = ContentLength;
  return task;
}

// Expects an empty record. Timeouts on the first two attempts and a size on the third give
// "error:28/error:28/Success/Null/Null" once joined. Size 0 counts as a failure, so an empty
// remote file gets no plan. Cancellation is tested before each attempt and again before the pause.
int64_t CDownloadTaskManager::askSize(std::vector<std::string>* record) {
  int64_t size = 0;
  for (int attempt = 0; attempt < kSizeAttempts && !cancelled(); ++attempt) {
    CURLcode code = CURLE_OK;
    size = getContentLength(&code);
    if (size > 0) {
      record->push_back("Success");
      break;
    }
    record->push_back("error:" + std::to_string(static_cast<int>(code)));
    if (!cancelled()) context_.env.clock().SleepMs(kSizeRetryWaitMs);
  }
  while (record->size() < kSizeAttempts) record->push_back("Null");
  return size;
}

errorcode CDownloadTaskManager::generateDownloadTask(const std::string& action) {
  std::vector<std::string> record;
  int64_t size = askSize(&record);
  if (!action.empty()) {
    // record[0] exists even when cancellation prevented the first attempt, because askSize pads
    // the record.
    std::string label = record[0];
    for (size_t i = 1; i < record.size(); ++i) label += "/" + record[i];
    context_.events.TrackEvent("GetSize", action, label, false);
    LOG(INFO) << " GetSize: " << action << ", " << label;
  }
  if (size <= 0 && cancelled()) {
    LOG(INFO) << " [Error]: "
              << "Size request cancelled";
    return errGetSizeFailed;
  }
  if (size <= 0) {
    LOG(INFO) << " [Error]: "
              << "Get ContentLength Fail, tried 5 times";
    return errGetSizeFailed;
  }
  ContentLength = size;
  // Division rounds down and the last task absorbs the remainder. A size of 2621440 (2.5 MiB)
  // gives two tasks, 0..1048575 and 1048576..2621440; a size of 500 gives one task, 0..500.
  // kMaxContentLength caps the count at 4194304, which fits TasksCount.
  int64_t count = std::max<int64_t>(1, size / kTaskSize);
  TasksCount = static_cast<int32_t>(count);
  for (int64_t k = 1; k <= count; ++k) {
    int64_t end = k < count ? k * kTaskSize - 1 : ContentLength;
    addTask(newTask(static_cast<int32_t>(k), (k - 1) * kTaskSize, end));
  }
  return errSuccess;
}

bool CDownloadTaskManager::taskFileExists() const {
  return context_.env.files().Exists(platform::FromAnsi(taskFilePath_));
}

// The result is 1 even when nothing could be read, so it tells callers nothing; checkTasks does
// the judging. An unreadable file leaves a new plan's ContentLength at 0, which no positive remote
// size matches, so a fresh plan follows.
int CDownloadTaskManager::loadTaskFile() {
  std::string bytes;
  if (!context_.env.files().ReadFile(platform::FromAnsi(taskFilePath_), &bytes)) return 1;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) return 1;
  const tinyxml2::XMLElement* root = doc.FirstChildElement();
  if (!root) return 1;
  for (const auto* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    std::string name = e->Name();
    if (name == "TasksCount") ReadInto(e, &TasksCount);
    if (name == "ContentLength") ReadInto(e, &ContentLength);
    if (name == "DownloadTime") ReadInto(e, &DownloadTime);
    if (name == "Validator") storedValidator_ = e->GetText() ? e->GetText() : "";
    if (name != "Task") continue;
    auto task = std::make_unique<DownloadTask>();
    for (const auto* f = e->FirstChildElement(); f; f = f->NextSiblingElement()) {
      std::string field = f->Name();
      const char* text = f->GetText();
      if (field == "StartPos") ReadInto(f, &task->StartPos);
      if (field == "EndPos") ReadInto(f, &task->EndPos);
      if (field == "DownloadedPos") ReadInto(f, &task->DownloadedPos);
      if (field == "RemotePath") task->RemotePath = text ? text : "";
      if (field == "LocalPath") task->LocalPath = text ? text : "";
      if (field == "TaskStatus") ReadInto(f, &task->TaskStatus);
      if (field == "TaskId") ReadInto(f, &task->TaskId);
    }
    // Works only if ContentLength precedes the Task elements, the order in which printPlan writes
    // them.
    if (task->total == 0 && ContentLength != 0) task->total = ContentLength;
    addTask(std::move(task));
  }
  return 1;
}

int CDownloadTaskManager::saveTaskFile() const {
  context_.env.files().WriteFileAtomic(platform::FromAnsi(taskFilePath_), planText());
  return 1;
}

// Printed as text, never built as a document: a plan of a gigabyte has a thousand
// tasks and is saved several times a second.
std::string CDownloadTaskManager::planText() const {
  tinyxml2::XMLPrinter printer(nullptr, false);
  printPlan(&printer);
  // CStrSize counts the terminating null, which must not end up in the file.
  return std::string(printer.CStr(), printer.CStrSize() - 1);
}

void CDownloadTaskManager::printPlan(tinyxml2::XMLPrinter* printer) const {
  printer->OpenElement("TaskInfo");
  PrintNumber(printer, "TasksCount", TasksCount);
  PrintNumber(printer, "ContentLength", ContentLength);
  PrintNumber(printer, "DownloadTime", DownloadTime);
  // Writes the validator of the latest size answer, not the one loaded; checkTasks has compared
  // the two before a loaded plan is accepted.
  if (!validator_.empty()) PrintText(printer, "Validator", validator_);
  for (const DownloadTask* t : downloadTasks()) {
    printer->OpenElement("Task");
    PrintNumber(printer, "StartPos", t->StartPos);
    PrintNumber(printer, "EndPos", t->EndPos);
    PrintNumber(printer, "DownloadedPos", t->DownloadedPos);
    PrintText(printer, "RemotePath", t->RemotePath);
    PrintText(printer, "LocalPath", t->LocalPath);
    PrintNumber(printer, "TaskStatus", t->TaskStatus);
    PrintNumber(printer, "TaskId", t->TaskId);
    PrintNumber(printer, "RequestTimes", t->RequestTimes);
    printer->CloseElement();
  }
  printer->CloseElement();
}

// Walks the tasks in list order and carries the start that the next one must have, so gaps,
// overlaps, swapped tasks and wrong ids all fail.
errorcode CDownloadTaskManager::checkTiling() const {
  std::vector<const DownloadTask*> tasks = downloadTasks();
  if (tasks.empty() || TasksCount != static_cast<int64_t>(tasks.size())) return errTaskFileInvalid;
  // Plans are made only for sizes a size answer may give: an empty file has none, so
  // an unreachable server (size 0) must not confirm it.
  if (ContentLength <= 0 || ContentLength > kMaxContentLength) return errTaskFileInvalid;
  int64_t expectedStart = 0;
  for (const DownloadTask* t : tasks) {
    if (t->StartPos != (static_cast<int64_t>(t->TaskId) - 1) * kTaskSize ||
        t->StartPos != expectedStart) {
      return errTaskFileInvalid;
    }
    // Positions outside the task or a finished task short of its end would write
    // bytes elsewhere or leave a hole behind a "complete" result.
    int64_t pos = t->DownloadedPos;
    int32_t status = t->TaskStatus;
    // The status test relies on the valid values lying between TaskWaiting and TaskRunning.
    if (t->EndPos > ContentLength || pos < t->StartPos || pos > t->EndPos || status < TaskWaiting ||
        status > TaskRunning || (status == TaskFinished && pos != t->EndPos)) {
      return errTaskFileInvalid;
    }
    expectedStart = t->EndPos + 1;
  }
  // The last EndPos is the file size itself, hence the + 1: for 2621440 bytes the expected start
  // goes 0, 1048576, 2621441.
  return expectedStart == ContentLength + 1 ? errSuccess : errTaskFileInvalid;
}

// Asks the server first, since that also refreshes url_ and validator_ for the steps below. A
// stored validator fails the comparison too when the server no longer sends one.
errorcode CDownloadTaskManager::checkTasks() {
  std::vector<std::string> record;
  int64_t size = askSize(&record);
  // No answer says nothing about the file: a blip must not cost the bytes on disk.
  if (size <= 0) return errGetSizeFailed;
  if (size != ContentLength) return errSizeChanged;
  // Files written before validators were kept have none and rely on the digest.
  if (!storedValidator_.empty() && storedValidator_ != validator_) {
    LOG(INFO) << " [Error]: "
              << "The remote file changed (" << storedValidator_ << " -> " << validator_
              << "), its plan is discarded";
    return errSizeChanged;
  }
  errorcode result = checkTiling();
  if (result != errSuccess) return result;
  // The size was checked against this URL; the bytes must come from it too.
  for (const auto& task : allTasks()) {
    // Plain strings are rewritten here, which is allowed only while no worker holds a task.
    auto* t = static_cast<DownloadTask*>(task.get());
    t->RemotePath = url_;
    t->LocalPath = localPath_;
  }
  return errSuccess;
}

errorcode CDownloadTaskManager::loadDownloadTask(const std::string& action) {
  if (taskFileExists()) {
    loadTaskFile();
    errorcode checked = checkTasks();
    if (checked == errSuccess) {
      LOG(INFO) << " Load tasks from file success!";
      return errSuccess;
    }
    // Drops the loaded tasks before a fresh plan is built, or the new ones would be added to them.
    reset();
    if (checked == errGetSizeFailed) {
      // The resume file stays for the next attempt: an empty plan is never saved.
      LOG(INFO) << " [Error]: "
                << "No size to check the resume file against, it stays for the next attempt";
      return errGetSizeFailed;
    }
    LOG(INFO) << " taskinfo file error";
  }
  return generateDownloadTask(action);
}

// True for an empty plan as well, so a caller that means "complete" must also check that there are
// tasks, as CDownloader::downloadInit does.
bool CDownloadTaskManager::isAllFinished() const {
  for (const auto& task : allTasks()) {
    if (task->TaskStatus != TaskFinished) return false;
  }
  return true;
}

// Both sums run every millisecond of a download: no copy of the task list.
int64_t CDownloadTaskManager::getDownloadedSize() const {
  int64_t sum = 0;
  for (const auto& task : allTasks()) {
    const auto* t = static_cast<const DownloadTask*>(task.get());
    // Each task adds at least 1, so an untouched plan of two tasks gives 2, not 0.
    sum += t->DownloadedPos - t->StartPos + 1;
  }
  return sum;
}

// Compares positions because getDownloadedSize is not 0 for an untouched plan.
bool CDownloadTaskManager::hasDownloadedBytes() const {
  for (const auto& task : allTasks()) {
    const auto* t = static_cast<const DownloadTask*>(task.get());
    if (t->DownloadedPos != t->StartPos) return true;
  }
  return false;
}

// printPlan stores RequestTimes but loadTaskFile does not read it back, so after a resume the
// count starts again at 0.
int32_t CDownloadTaskManager::getRequestTimes() const {
  int32_t sum = 0;
  for (const auto& task : allTasks()) {
    sum += static_cast<const DownloadTask*>(task.get())->RequestTimes;
  }
  return sum;
}

// Adds to the time loaded from the resume file, so the total spans all sessions of the download.
int64_t CDownloadTaskManager::addDownloadTime(int32_t milliseconds) {
  DownloadTime += milliseconds;
  return DownloadTime;
}

// url_ keeps its resolved address, and validator_ stays until the next accepted size answer
// replaces it.
void CDownloadTaskManager::reset() {
  clear();
  ContentLength = 0;
  DownloadTime = 0;
  storedValidator_.clear();
}

// The pointers stay owned by the plan and are valid only until its tasks are cleared. The cast
// relies on the plan holding DownloadTask objects only, as newTask and loadTaskFile create them.
std::vector<const DownloadTask*> CDownloadTaskManager::downloadTasks() const {
  std::vector<const DownloadTask*> tasks;
  tasks.reserve(allTasks().size());
  for (const auto& task : allTasks()) tasks.push_back(static_cast<const DownloadTask*>(task.get()));
  return tasks;
}
