// CLibcurlTool: the program's one HTTP client. A tool owns one libcurl easy handle
// and serves one thread; make a fresh tool per attempt (no connection is reused
// between tools). Every request speaks HTTP/1.1, verifies the peer and the host name
// against the CA file of CurlSettings (the system's authorities when it is empty),
// and returns libcurl's result code (0 = success); failures are also logged through
// figureError, and noted where CurlSettings::failures points.
//
// The range download writes straight into the worker's shared target file through
// downloadFunc (download_thread.h); HeaderCallback vets each response header line of
// that transfer. The other requests collect their answer in memory.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "build_settings.h"
#include "platform/bounded_body.h"
#include "platform/curl_handle.h"
#include "platform/mutex.h"
#include "platform/socket_read_threshold.h"

class CDownloadThread;

// Answers read into memory (the update service's XML, the cross-end JSON, a POST's
// answer, a header text read on past its cut) end their request with
// CURLE_WRITE_ERROR past this many bytes, holding at most this many.
inline constexpr size_t kMaxAnswerBytes = size_t{1} << 20;

// A failed request as libcurl saw it: a transfer that did not succeed, or an answer
// of status 400 or above.
struct RequestFailure {
  CURLcode code = CURLE_OK;
  long status = 0;   // of the last response; 0 when none came
  std::string text;  // libcurl's own words on the failure; empty when it gave none
};

// The latest failed request of the tools that note into it, for a caller that must
// say why a download failed. Thread-safe: workers note while the owner reads.
class RequestFailureRecord {
 public:
  void Note(RequestFailure failure);
  // A default RequestFailure (code CURLE_OK, status 0) when none was noted.
  RequestFailure Latest() const;
  void Clear();

 private:
  mutable platform::Mutex mutex_;
  RequestFailure latest_ GUARDED_BY(mutex_);
};

// Limits and trust anchors of a tool. The defaults are the production values; tests
// shorten the time-outs and point caFile at their own CA.
//
// Header, buffer and string requests have no limit on their whole time: their
// answers are small and bounded, so a host that answers slowly but steadily is
// never cut off.
// A host that does not answer costs each of them at most requestConnectTimeoutMs
// (name, TCP and TLS) plus requestSilenceSeconds without a byte (libcurl's
// low-speed limit of 1 byte a second, which also bounds the wait for the first
// byte). An install run against a host that never answers makes at most 28 such
// requests before its failure message (the query, the portal page and its URL,
// the 64-bit check, and six size requests in each of four attempts): 28 x 6 s and
// the size retries' pauses stay under three minutes.
struct CurlSettings {
  std::string caFile = settings::kCaFile;
  long rangeTimeoutMs = 10000;  // one range request, all in (a slice of its task)
  long rangeConnectTimeoutMs = 3000;
  long requestConnectTimeoutMs = 3000;
  long requestSilenceSeconds = 3;
  long postTimeoutMs = 10000;
  long postConnectTimeoutMs = 8000;
  // When set: once it reads true, a running download or header request ends
  // (CURLE_ABORTED_BY_CALLBACK, within about a second) and none starts. Not owned.
  const std::atomic<bool>* cancelled = nullptr;
  // When set, every failed request is noted there. Not owned.
  RequestFailureRecord* failures = nullptr;
};

// What the header lines of one range transfer announced. The header callback fills
// it; the write callback consults it before the first body byte is written.
struct RangeResponse {
  int64_t total = 0;        // the file size the plan expects
  int status = 0;           // status code of the latest response
  int64_t rangeFirst = -1;  // first byte named by Content-Range (-1: none)
  int64_t rangeLast = -1;   // last byte named by Content-Range (-1: none)
  int64_t rangeTotal = -1;  // total named by Content-Range (-1: none, 0: "*" or unreadable)
  int64_t contentLength = -1;
  bool encoded = false;  // a Content-Encoding other than "identity"

  // True when a body starting at byte `from` of the file may be written there: a
  // 206 whose Content-Range starts at `from` and names the expected total, or a 200
  // (the whole file, range ignored) when `from` is 0 and its length is the total.
  // The body must be the bytes themselves: no content coding, and a Content-Length
  // (when given) equal to the span the Content-Range names.
  bool BodyBelongsAt(int64_t from) const;
  // Takes one header line into account.
  void Observe(const std::string& line);
};

class CLibcurlTool {
 public:
  explicit CLibcurlTool(CurlSettings settings = CurlSettings());
  ~CLibcurlTool();
  CLibcurlTool(const CLibcurlTool&) = delete;
  CLibcurlTool& operator=(const CLibcurlTool&) = delete;

  // False when libcurl could not make the tool's handle; every request then fails.
  bool valid() const { return handle_ != nullptr; }

  // Fetches bytes from..to of `url` into the worker's target file at the worker's
  // task position.
  CURLcode httpDownloadContent(const std::string& url, int64_t from, int64_t to, int64_t total,
                               CDownloadThread* worker);
  // GET (or HEAD with the headers as the body when headOnly is 1) of `url`; at most
  // (to - from - 1) bytes of the answer land in `out`. A body is read no further
  // (the request ends with CURLE_WRITE_ERROR); a header text is read on, up to
  // kMaxAnswerBytes, so that a long one still completes its redirect chain.
  // `responseCode` receives the status of the last response.
  CURLcode httpRequest(const std::string& url, int64_t from, int64_t to, int headOnly,
                       std::string* out, long* responseCode);
  // Header text of a HEAD request (all responses of a redirect chain), cut to 1999 bytes.
  CURLcode httpGetHeader(const std::string& url, std::string* out, long* responseCode);
  // Body of a GET request cut to (to - from - 1) bytes.
  CURLcode httpGetContent(const std::string& url, int64_t from, int64_t to, std::string* out);
  // Whole body of a GET request (also what arrived before a failure); a body above
  // kMaxAnswerBytes ends the request (CURLE_WRITE_ERROR) with that much in `out`.
  CURLcode httpGetString(const std::string& url, std::string* out, bool logErrors);
  // Form POST of `body` on a handle of its own; `caFile` overrides the tool's CA file
  // when not empty. An answer is bounded as httpGetString's. Returns 2
  // (CURLE_FAILED_INIT) when no handle can be made.
  CURLcode httpPost(const std::string& url, const std::string& body, std::string* response,
                    const std::string& caFile);

  // Logs the line that describes a failed result. Always 1.
  static int figureError(int code);
  // libcurl header callback of the range download; `userdata` is a RangeResponse.
  // Aborts (returns 0) on a Content-Range whose total is not the expected one, or
  // that has no "/".
  static size_t HeaderCallback(char* line, size_t size, size_t count, void* userdata);
  // Told by the range download's writer how much of the body is still to come: while
  // more than a block and a margin remain the worker wakes once per block (TLS may
  // hold up to a record of the rest out of the socket), then at every byte.
  void paceReads(int64_t bodyLeft);

 private:
  // Peer and host verification with the CA file; the result of the first option.
  CURLcode setVerification(CURL* handle, const std::string& caFile);
  // Lets settings_.cancelled end the transfer of `handle`.
  void setCancellation(CURL* handle) const;
  bool isCancelled() const { return settings_.cancelled && settings_.cancelled->load(); }
  // Progress callback of the range download: cancellation, and the read mark taken
  // off once nothing has arrived for a while.
  static int WatchRange(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);
  CURLcode performInMemory(const std::string& url, bool headOnly, platform::BoundedBody* out,
                           long* responseCode, bool logErrors);
  // Notes a failed request (`rc`, or the handle's last status when 400 or above) in
  // settings_.failures.
  void noteFailure(CURLcode rc);

  platform::SocketReadThreshold readThreshold_;  // outlives the handle's sockets
  // libcurl's words on a failure; outlives the handle.
  char errorText_[CURL_ERROR_SIZE] = {};
  curl_off_t lastReceived_ = -1;   // bytes of the range transfer at the last progress call
  curl_off_t lastReceivedAt_ = 0;  // and when they last changed (microseconds into it)
  platform::CurlHandle owned_;
  CURL* handle_;  // owned_, or null when none could be made
  CurlSettings settings_;
};
