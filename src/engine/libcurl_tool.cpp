#include "engine/libcurl_tool.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/download_thread.h"
#include "platform/curl_handle.h"
#include "platform/diag_log.h"

namespace {

constexpr const char* kUserAgent =
    "User-Agent:Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/62.0.3202.75 Safari/537.36";
// Used as the upper bound of a header request, of which httpRequest keeps at most 2000 - 0 - 1 =
// 1999 bytes.
constexpr int64_t kHeaderBufferSize = 2000;
// How long a range transfer may receive nothing before the bytes waiting below its
// read mark are read anyway (microseconds).
constexpr curl_off_t kQuietBeforeReadingUs = 300 * 1000;

// libcurl progress callback: a non-zero answer ends the transfer.
int EndWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Leading decimal digits after optional blanks, as a 64-bit number; 0 when none.
int64_t LeadingNumber(const char* text) { return std::strtoll(text, nullptr, 10); }

// A line shorter than the prefix does not match, because the comparison stops at its terminating
// zero.
bool StartsWithNoCase(const std::string& line, const char* prefix) {
  return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Shared options of every request.
void SetCommonOptions(CURL* h, const std::string& url) {
  platform::CurlSetOption(h, CURLOPT_URL, url.c_str());
  // URLs and redirect targets come from servers: nothing but the web may be fetched.
  platform::RestrictToWeb(h, url);
  // Header names are matched as HTTP/1.1 spells them.
  platform::CurlSetOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
}

}  // namespace

// A length of -1 means the header was absent, which is accepted. For a request from 1048576,
// "bytes 1048576-2097151/5000000" fits a total of 5000000 and a Content-Length of 1048576 (2097151
// - 1048576 + 1). An encoded body is refused because its bytes are not the file's own, and a 200
// carries the whole file, so it fits only at offset 0.
bool RangeResponse::BodyBelongsAt(int64_t from) const {
  if (encoded) return false;
  if (status == 206) {
    return rangeFirst == from && rangeTotal == total &&
           (contentLength < 0 || contentLength == rangeLast - rangeFirst + 1);
  }
  if (status == 200) return from == 0 && (contentLength < 0 || contentLength == total);
  return false;
}

void RangeResponse::Observe(const std::string& line) {
  if (StartsWithNoCase(line, "HTTP/")) {
    // A new response of a redirect chain: forget the previous one.
    size_t space = line.find(' ');
    // "HTTP/1.1 206 Partial Content" gives 206, the number after the first space.
    status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    // total is left alone: it is the size the caller expects, not something the answer said.
    rangeFirst = rangeLast = rangeTotal = contentLength = -1;
    encoded = false;
  } else if (StartsWithNoCase(line, "Content-Range:")) {
    size_t bytes = line.find_first_of("0123456789*", 14);
    size_t dash = line.find('-', 14);
    size_t slash = line.rfind('/');
    rangeFirst =
        bytes == std::string::npos || line[bytes] == '*' ? -1 : LeadingNumber(&line[bytes]);
    rangeLast = dash == std::string::npos ? -1 : LeadingNumber(line.c_str() + dash + 1);
    rangeTotal = slash == std::string::npos ? -1 : LeadingNumber(line.c_str() + slash + 1);
  } else if (StartsWithNoCase(line, "Content-Length:")) {
    contentLength = LeadingNumber(line.c_str() + 15);
  } else if (StartsWithNoCase(line, "Content-Encoding:")) {
    size_t value = line.find_first_not_of(" \t", 17);
    // An empty value leaves only the line end after the colon, which the second test keeps from
    // counting as an encoding.
    encoded = value != std::string::npos && !StartsWithNoCase(line.substr(value), "identity") &&
              line.find_first_not_of(" \t\r\n", value) != std::string::npos;
  }
}

void RequestFailureRecord::Note(RequestFailure failure) {
  platform::MutexLock lock(&mutex_);
  latest_ = std::move(failure);
}

RequestFailure RequestFailureRecord::Latest() const {
  platform::MutexLock lock(&mutex_);
  return latest_;
}

void RequestFailureRecord::Clear() { Note(RequestFailure()); }

CLibcurlTool::CLibcurlTool(CurlSettings settings)
    : owned_(platform::NewCurlHandle()), handle_(owned_.get()), settings_(std::move(settings)) {
  if (!handle_) return;
  readThreshold_.Attach(handle_);
  platform::CurlSetOption(handle_, CURLOPT_ERRORBUFFER, errorText_);
}

void CLibcurlTool::noteFailure(CURLcode rc) {
  if (!settings_.failures) return;
  long status = 0;
  platform::CurlInfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  if (rc == CURLE_OK && status < 400) return;
  settings_.failures->Note({rc, status, errorText_});
}

// Runs as libcurl's progress callback during a range transfer. Times are microseconds since the
// transfer began: if the count last changed at 1200000, the first call at or after 1500000 lowers
// the read mark to 1. It stays there until the next block makes the worker call paceReads.
int CLibcurlTool::WatchRange(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* tool = static_cast<CLibcurlTool*>(self);
  curl_off_t now = 0;
  platform::CurlInfo(tool->handle_, CURLINFO_TOTAL_TIME_T, &now);
  if (received != tool->lastReceived_) {
    tool->lastReceived_ = received;
    tool->lastReceivedAt_ = now;
  } else if (now - tool->lastReceivedAt_ >= kQuietBeforeReadingUs) {
    // Bytes below the read mark wait in the socket: when nothing comes for a while
    // (a server that stalls), read them now rather than lose them with the attempt.
    tool->readThreshold_.Set(1);
  }
  // A non-zero answer makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
  return tool->isCancelled() ? 1 : 0;
}

void CLibcurlTool::paceReads(int64_t bodyLeft) {
  constexpr int kBlock = 32 * 1024;
  constexpr int64_t kMargin = 32 * 1024;
  // With 65537 bytes left the mark is 32768, with 65536 or fewer it is 1. Near the end, the
  // remaining bytes might never reach a high mark and would sit in the socket.
  readThreshold_.Set(bodyLeft > kBlock + kMargin ? kBlock : 1);
}

CLibcurlTool::~CLibcurlTool() = default;

// Returns the result of switching on the certificate check, and the range and in-memory requests
// are not performed when that fails. The host option's 2 demands that the certificate names the
// host. An empty caFile leaves libcurl's own choice of certificates in place.
CURLcode CLibcurlTool::setVerification(CURL* handle, const std::string& caFile) {
  CURLcode rc = platform::CurlSetOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  platform::CurlSetOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) platform::CurlSetOption(handle, CURLOPT_CAINFO, caFile.c_str());
  return rc;
}

void CLibcurlTool::setCancellation(CURL* handle) const {
  // libcurl calls no progress function while NOPROGRESS is 1, so a cancellation flag takes effect
  // only with 0 here.
  platform::CurlSetOption(handle, CURLOPT_NOPROGRESS, settings_.cancelled ? 0L : 1L);
  if (!settings_.cancelled) return;
  platform::CurlSetOption(handle, CURLOPT_XFERINFOFUNCTION, &EndWhenCancelled);
  platform::CurlSetOption(handle, CURLOPT_XFERINFODATA, settings_.cancelled);
}

CURLcode CLibcurlTool::httpDownloadContent(const std::string& url, int64_t from, int64_t to,
                                           int64_t total, CDownloadThread* worker) {
  if (!handle_) return CURLE_FAILED_INIT;
  if (isCancelled()) return CURLE_ABORTED_BY_CALLBACK;
  std::string range = std::to_string(from) + "-" + std::to_string(to);
  LOG(INFO) << " Request Range: (" << worker->task()->TaskId << ", "
            << static_cast<int32_t>(to - from) << ") " << range;
  platform::CurlHeaderList headers = platform::AppendHeader(nullptr, kUserAgent);
  RangeResponse* response = worker->rangeResponse();
  response->total = total;
  CURL* h = handle_;
  platform::CurlSetOption(h, CURLOPT_HTTPHEADER, headers.get());
  SetCommonOptions(h, url);
  platform::CurlSetOption(h, CURLOPT_RANGE, range.c_str());
  // Larger blocks: a quarter of the write calls on a fast line.
  platform::CurlSetOption(h, CURLOPT_BUFFERSIZE, 65536L);
  platform::CurlSetOption(h, CURLOPT_FOLLOWLOCATION, 1L);
  platform::CurlSetOption(h, CURLOPT_MAXREDIRS, 5L);
  platform::CurlSetOption(h, CURLOPT_WRITEFUNCTION, &downloadFunc);
  platform::CurlSetOption(h, CURLOPT_WRITEDATA, worker);
  platform::CurlSetOption(h, CURLOPT_HEADERDATA, response);
  platform::CurlSetOption(h, CURLOPT_HEADERFUNCTION, &CLibcurlTool::HeaderCallback);
  platform::CurlSetOption(h, CURLOPT_TIMEOUT_MS, settings_.rangeTimeoutMs);
  platform::CurlSetOption(h, CURLOPT_CONNECTTIMEOUT_MS, settings_.rangeConnectTimeoutMs);
  platform::CurlSetOption(h, CURLOPT_LOW_SPEED_TIME, 0L);
  lastReceived_ = -1;
  lastReceivedAt_ = 0;
  platform::CurlSetOption(h, CURLOPT_NOPROGRESS, 0L);
  platform::CurlSetOption(h, CURLOPT_XFERINFOFUNCTION, &CLibcurlTool::WatchRange);
  platform::CurlSetOption(h, CURLOPT_XFERINFODATA, this);
  CURLcode rc = setVerification(h, settings_.caFile);
  if (rc == CURLE_OK) {
    errorText_[0] = '\0';
    rc = platform::CurlPerform(h);
    readThreshold_.Clear();
    if (rc != CURLE_OK) figureError(rc);
  } else {
    figureError(rc);
  }
  noteFailure(rc);
  platform::CurlSetOption(h, CURLOPT_HTTPHEADER, nullptr);
  return rc;
}

CURLcode CLibcurlTool::performInMemory(const std::string& url, bool headOnly,
                                       platform::BoundedBody* out, long* responseCode,
                                       bool logErrors) {
  if (!handle_) return CURLE_FAILED_INIT;
  if (isCancelled()) return CURLE_ABORTED_BY_CALLBACK;
  CURL* h = handle_;
  SetCommonOptions(h, url);
  platform::CurlSetOption(h, CURLOPT_NOBODY, headOnly ? 1L : 0L);
  platform::CurlSetOption(h, CURLOPT_HEADER, headOnly ? 1L : 0L);
  platform::CurlSetOption(h, CURLOPT_FOLLOWLOCATION, 1L);
  platform::CurlSetOption(h, CURLOPT_MAXREDIRS, 5L);
  platform::CurlSetOption(h, CURLOPT_WRITEFUNCTION, &platform::CollectBounded);
  platform::CurlSetOption(h, CURLOPT_WRITEDATA, out);
  platform::CurlSetOption(h, CURLOPT_TIMEOUT_MS, 0L);
  platform::CurlSetOption(h, CURLOPT_CONNECTTIMEOUT_MS, settings_.requestConnectTimeoutMs);
  platform::CurlSetOption(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  platform::CurlSetOption(h, CURLOPT_LOW_SPEED_TIME, settings_.requestSilenceSeconds);
  setCancellation(h);
  CURLcode rc = setVerification(h, settings_.caFile);
  if (rc != CURLE_OK) {
    if (logErrors) figureError(rc);
    noteFailure(rc);
    return rc;
  }
  errorText_[0] = '\0';
  rc = platform::CurlPerform(h);
  if (responseCode) platform::CurlInfo(h, CURLINFO_RESPONSE_CODE, responseCode);
  if (rc != CURLE_OK && logErrors) figureError(rc);
  noteFailure(rc);
  return rc;
}

CURLcode CLibcurlTool::httpRequest(const std::string& url, int64_t from, int64_t to, int headOnly,
                                   std::string* out, long* responseCode) {
  std::string received;
  size_t capacity = static_cast<size_t>(std::max<int64_t>(0, to - from - 1));
  platform::BoundedBody body(
      &received, headOnly == 1 ? std::max(capacity, kMaxAnswerBytes) : capacity, capacity);
  CURLcode rc = performInMemory(url, headOnly == 1, &body, responseCode, false);
  *out = std::move(received);
  if (rc != CURLE_OK) figureError(rc);
  return rc;
}

CURLcode CLibcurlTool::httpGetHeader(const std::string& url, std::string* out, long* responseCode) {
  return httpRequest(url, 0, kHeaderBufferSize, 1, out, responseCode);
}

CURLcode CLibcurlTool::httpGetContent(const std::string& url, int64_t from, int64_t to,
                                      std::string* out) {
  long status = 0;
  return httpRequest(url, from, to, 0, out, &status);
}

CURLcode CLibcurlTool::httpGetString(const std::string& url, std::string* out, bool logErrors) {
  std::string received;
  platform::BoundedBody body(&received, kMaxAnswerBytes);
  CURLcode rc = performInMemory(url, false, &body, nullptr, logErrors);
  *out = std::move(received);
  return rc;
}

CURLcode CLibcurlTool::httpPost(const std::string& url, const std::string& body,
                                std::string* response, const std::string& caFile) {
  platform::CurlHandle post = platform::NewCurlHandle();
  CURL* h = post.get();
  if (!h) return CURLE_FAILED_INIT;
  SetCommonOptions(h, url);
  platform::CurlSetOption(h, CURLOPT_POST, 1L);
  platform::CurlSetOption(h, CURLOPT_POSTFIELDS, body.c_str());
  platform::CurlSetOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  platform::CurlSetOption(h, CURLOPT_READFUNCTION, nullptr);
  platform::BoundedBody answer(response, kMaxAnswerBytes);
  platform::CurlSetOption(h, CURLOPT_WRITEFUNCTION, &platform::CollectBounded);
  platform::CurlSetOption(h, CURLOPT_WRITEDATA, &answer);
  setVerification(h, caFile.empty() ? settings_.caFile : caFile);
  platform::CurlSetOption(h, CURLOPT_CONNECTTIMEOUT_MS, settings_.postConnectTimeoutMs);
  platform::CurlSetOption(h, CURLOPT_TIMEOUT_MS, settings_.postTimeoutMs);
  return platform::CurlPerform(h);
}

size_t CLibcurlTool::HeaderCallback(char* line, size_t size, size_t count, void* userdata) {
  size_t bytes = size * count;
  if (!line || !userdata) return bytes;
  // libcurl does not end the line with a zero, so it is copied before any text search.
  std::string text(line, bytes);
  auto* response = static_cast<RangeResponse*>(userdata);
  response->Observe(text);
  if (text.find("Content-Range") == std::string::npos) return bytes;
  size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    LOG(INFO) << " HeaderCallback error2: " << text;
    return 0;
  }
  if (LeadingNumber(text.c_str() + slash + 1) == response->total) return bytes;
  LOG(INFO) << " HeaderCallback error1: " << response->total << " != " << text;
  return 0;
}

// The log line of each libcurl result that has one of its own.
constexpr struct {
  // A CURLcode as a plain number; 28, for one, is libcurl's timeout.
  int code;
  const char* text;
} kErrorLines[] = {
    {1, " ProtoControl Unsupport!"},
    {2, " Init Failed!"},
    {3, " Curl RemotePath Error"},
    {4, " libcurl InitFailed，Please Try again!"},
    {5, " Cannt resovlve proxy!"},
    {6, " cannt resovlve server!"},
    {7, " Curl Connect Server Error"},
    {8, " FTP服务器非法回复"},
    {9, " Acess Denied!"},
    {10, " FTP连接失败"},
    {11, " FTP服务器未知回复"},
    {12, " FTP连接超时"},
    {13, " Curl unknow error!"},
    {14, " Curl unknow error!"},
    {15, " 内部故障"},
    {16, " HTTP2错误"},
    {17, " FTP获取传输类型失败"},
    {18, " 服务器返回文件大小非法"},
    {22, " HTTP请求错误"},
    {23, " 接收数据错误"},
    {25, " 上传数据错误"},
    {26, " 本地文件读取错误"},
    {27, " 内存不足"},
    {28, " Curl Time out"},
    {30, " FTP端口失败"},
    {33, " 请求的数据范围错误"},
};

// Only logs: the result is 1 whatever the code, so callers return the CURLcode itself. A code
// outside the table, such as 42 for a cancelled transfer, gets the general line with its number.
int CLibcurlTool::figureError(int code) {
  for (const auto& line : kErrorLines) {
    if (line.code == code) {
      LOG(INFO) << line.text;
      return 1;
    }
  }
  LOG(INFO) << " Curl Else Error: " << code;
  return 1;
}
