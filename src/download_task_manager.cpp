/*
 * Plans the download of one file as consecutive byte ranges and keeps that plan, with its
 * progress, in an XML file. loadDownloadTask is the entry: it reads a saved plan, accepts it only
 * if the server still reports the same size and the ranges tile the file, and otherwise resets and
 * generates a new plan from the size in the response headers. Size requests move url_ along
 * redirects, so they have to come before the tasks receive their URL.
 */
#include "engine/download_task_manager.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>

#include "platform/diag_log.h"

namespace {

constexpr int kSizeAttempts = 5;
constexpr uint32_t kSizeRetryWaitMs = 100;
// Each header request follows up to 5 redirects itself; this bounds the rounds.
constexpr int kMaxRedirectRounds = 10;

// The text between `from` and the next CR LF.
std::string LineRest(const std::string& text, size_t from) {
  size_t end = text.find("\r\n", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

int64_t ReadNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

void PrintNumber(tinyxml2::XMLPrinter* printer, const char* name, int64_t value) {
  printer->OpenElement(name);
  printer->PushText(value);
  printer->CloseElement();
}

// PushText escapes XML characters, so an "&" in a URL survives the round trip through the task
// file.
void PrintText(tinyxml2::XMLPrinter* printer, const char* name, const std::string& value) {
  printer->OpenElement(name);
  printer->PushText(value.c_str());
  printer->CloseElement();
}

// Text that is not a number leaves the field at its previous value.
template <typename T>
void ReadInto(const tinyxml2::XMLElement* e, T* field) {
  int64_t value = 0;
  if (e->QueryInt64Text(&value) == tinyxml2::XML_SUCCESS) *field = static_cast<T>(value);
}

// Atomic fields need this overload: the general one would try to assign one std::atomic to
// another, which does not compile.
template <typename T>
void ReadInto(const tinyxml2::XMLElement* e, std::atomic<T>* field) {
  int64_t value = 0;
  if (e->QueryInt64Text(&value) == tinyxml2::XML_SUCCESS) *field = static_cast<T>(value);
}

}  // namespace

CDownloadTaskManager::CDownloadTaskManager(const EngineContext& context, std::string url,
                                           std::string localPath, std::string taskFilePath)
    : context_(context),
      url_(std::move(url)),
      localPath_(std::move(localPath)),
      taskFilePath_(std::move(taskFilePath)) {}

// Reports only when both headers are present and CF-RAY contains a dash. The offsets 16 and 7 are
// the lengths of the header names with their colons, so the space after the colon stays in the
// status: "CF-Cache-Status: HIT" with "CF-RAY: 8a1b-FRA" is sent as "FRA/ HIT".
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

int64_t CDownloadTaskManager::sizeFromHeaders(const std::string& text) {
  size_t range = text.find("Content-Range:");
  if (range != std::string::npos) {
    size_t server = text.find("Server:");
    std::string part = text.substr(range);
    // Ends the search at a following Server header, so that a slash in its value is not taken for
    // the one before the total.
    if (server != std::string::npos && server > range) part = text.substr(range, server - range);
    size_t slash = part.find('/');
    return slash == std::string::npos ? 0 : ReadNumber(part.substr(slash + 1));
  }
  size_t length = text.find("Content-Length:");
  if (length == std::string::npos) return 0;
  return ReadNumber(text.substr(text.find(':', length) + 1));
}

// Returns 0 when no size was found. `code` holds the result of the last request only, so CURLE_OK
// can accompany a size of 0, for example when the answer carries no length header.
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
    // The offset 10 covers "Location:" and one space. The new address stays in url_ after the
    // call, so later size requests and newTask start from the redirect target.
    url_ = LineRest(text, location + 10);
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
  LOG(INFO) << " Get Contentlength = " << size;
  return size;
}

// ContentLength must be set before this call because it is copied into total. DownloadedPos starts
// at StartPos, the lowest position checkTiling accepts.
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

errorcode CDownloadTaskManager::generateDownloadTask(const std::string& action) {
  std::vector<std::string> record;
  int64_t size = 0;
  for (int attempt = 0; attempt < kSizeAttempts; ++attempt) {
    CURLcode code = CURLE_OK;
    size = getContentLength(&code);
    if (size > 0) {
      record.push_back("Success");
      break;
    }
    record.push_back("error:" + std::to_string(static_cast<int>(code)));
    context_.env.clock().SleepMs(kSizeRetryWaitMs);
  }
  while (record.size() < kSizeAttempts) record.push_back("Null");
  // The label has five parts, one per possible attempt: two timeouts and then a success give
  // "error:28/error:28/Success/Null/Null". "error:0" marks a request that curl completed but that
  // gave no usable size. An empty action sends no event.
  if (!action.empty()) {
    std::string label = record[0];
    for (size_t i = 1; i < record.size(); ++i) label += "/" + record[i];
    context_.events.TrackEvent("GetSize", action, label, false);
    LOG(INFO) << " GetSize: " << action << ", " << label;
  }
  if (size <= 0) {
    LOG(INFO) << " [Error]: "
              << "Get ContentLength Fail, tried 5 times";
    return errGetSizeFailed;
  }
  ContentLength = size;
  // Rounds down, so the remainder joins the last task instead of forming a short one. For a size
  // of 2.5 times kTaskSize the count is 2: the first task covers 0 to kTaskSize - 1, the second
  // kTaskSize to ContentLength. A file smaller than kTaskSize still gets one task.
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

// Returns 1 in every case, so the result does not tell whether a plan was read. A missing or
// malformed file adds no tasks, and checkTiling then rejects the empty list.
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
    // The total is not saved with each task. Taking it from ContentLength works because printPlan
    // writes that element before the tasks.
    if (task->total == 0 && ContentLength != 0) task->total = ContentLength;
    addTask(std::move(task));
  }
  return 1;
}

// Streamed to the file, never built as a document: a plan of a gigabyte has a
// thousand tasks and is saved every few hundred milliseconds.
int CDownloadTaskManager::saveTaskFile() const {
  context_.env.files().WriteFileAtomic(platform::FromAnsi(taskFilePath_), [this](FILE* out) {
    tinyxml2::XMLPrinter printer(out, false);
    printPlan(&printer);
    return true;
  });
  return 1;
}

// The element names must match the ones loadTaskFile compares with. RequestTimes is written but
// not read back.
void CDownloadTaskManager::printPlan(tinyxml2::XMLPrinter* printer) const {
  printer->OpenElement("TaskInfo");
  PrintNumber(printer, "TasksCount", TasksCount);
  PrintNumber(printer, "ContentLength", ContentLength);
  PrintNumber(printer, "DownloadTime", DownloadTime);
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

errorcode CDownloadTaskManager::checkTiling() const {
  std::vector<const DownloadTask*> tasks = downloadTasks();
  if (tasks.empty() || TasksCount != static_cast<int64_t>(tasks.size())) return errTaskFileInvalid;
  int64_t expectedStart = 0;
  for (const DownloadTask* t : tasks) {
    // Task k must start at (k - 1) * kTaskSize and directly after the task before it. This forces
    // ids 1, 2, 3 and so on in list order and makes each task but the last exactly kTaskSize long,
    // so gaps and overlaps are refused.
    if (t->StartPos != (static_cast<int64_t>(t->TaskId) - 1) * kTaskSize ||
        t->StartPos != expectedStart) {
      return errTaskFileInvalid;
    }
    // Positions outside the task or a finished task short of its end would write
    // bytes elsewhere or leave a hole behind a "complete" result.
    int64_t pos = t->DownloadedPos;
    int32_t status = t->TaskStatus;
    if (pos < t->StartPos || pos > t->EndPos || status < TaskWaiting || status > TaskRunning ||
        (status == TaskFinished && pos != t->EndPos)) {
      return errTaskFileInvalid;
    }
    expectedStart = t->EndPos + 1;
  }
  // The last EndPos has to equal ContentLength, as generateDownloadTask sets it; a plan that lost
  // its final tasks fails here.
  return expectedStart == ContentLength + 1 ? errSuccess : errTaskFileInvalid;
}

errorcode CDownloadTaskManager::checkTasks() {
  CURLcode code = CURLE_OK;
  // Runs before the tasks are given their URL, since it may move url_ to a redirect target. It
  // asks once, without the retries of generateDownloadTask, and a failed request returns 0, which
  // differs from the size of a usable plan.
  if (getContentLength(&code) != ContentLength) return errSizeChanged;
  errorcode result = checkTiling();
  if (result != errSuccess) return result;
  // The size was checked against this URL; the bytes must come from it too.
  for (const auto& task : allTasks()) {
    auto* t = static_cast<DownloadTask*>(task.get());
    t->RemotePath = url_;
    t->LocalPath = localPath_;
  }
  return errSuccess;
}

errorcode CDownloadTaskManager::loadDownloadTask(const std::string& action) {
  if (taskFileExists()) {
    loadTaskFile();
    if (checkTasks() == errSuccess) {
      LOG(INFO) << " Load tasks from file success!";
      return errSuccess;
    }
    LOG(INFO) << " taskinfo file error";
    // Without this the rejected tasks would stay in the list, because generateDownloadTask only
    // adds to it.
    reset();
  }
  return generateDownloadTask(action);
}

// An empty list also counts as finished, so the answer is meaningful only once a plan exists.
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
    // The cast relies on the list holding nothing but DownloadTask objects, which is what
    // generateDownloadTask and loadTaskFile add.
    const auto* t = static_cast<const DownloadTask*>(task.get());
    sum += t->DownloadedPos - t->StartPos + 1;
  }
  return sum;
}

// Counts from before a resume are not included, because loadTaskFile does not restore them.
int32_t CDownloadTaskManager::getRequestTimes() const {
  int32_t sum = 0;
  for (const auto& task : allTasks()) {
    sum += static_cast<const DownloadTask*>(task.get())->RequestTimes;
  }
  return sum;
}

// The sum is saved with the plan and read back, so it carries on across resumed downloads until
// reset() clears it.
int64_t CDownloadTaskManager::addDownloadTime(int32_t milliseconds) {
  DownloadTime += milliseconds;
  return DownloadTime;
}

// url_ keeps any redirect target already reached, so the next size request starts there.
void CDownloadTaskManager::reset() {
  clear();
  ContentLength = 0;
  DownloadTime = 0;
}

// The pointers are borrowed from the task list and must not be used after the tasks are removed,
// for example by reset().
std::vector<const DownloadTask*> CDownloadTaskManager::downloadTasks() const {
  std::vector<const DownloadTask*> tasks;
  tasks.reserve(allTasks().size());
  for (const auto& task : allTasks()) tasks.push_back(static_cast<const DownloadTask*>(task.get()));
  return tasks;
}
