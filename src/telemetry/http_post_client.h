// HttpPostClient: one libcurl handle for the report service's POST requests, set up
// at the first request (cookie store, TLS verification, any encoding, 15 s to connect
// and 20 s in all, redirects followed; not when the client is made, which happens at
// start, before the HTTP library is needed) and reused for every request, so cookies
// and a proxy once set stay for later requests.
//
// A failing option or request writes its message to the ReportLogFile. Requests on
// one client are serialised: Post holds the client's lock for the whole request,
// including the proxy change before it, and hands the answer out under that lock.
// Thread-safe.
#pragma once

#include <cstddef>
#include <string>

#include "platform/bounded_body.h"
#include "platform/curl_handle.h"
#include "platform/mutex.h"
#include "telemetry/report_log_file.h"

namespace telemetry {

// Answers longer than this end the request with CURLE_WRITE_ERROR.
inline constexpr size_t kMaxPostAnswerBytes = 4u << 20;

struct PostAnswer {
  long code = 200;  // the server's status once a request completed
  std::string body;
};

class HttpPostClient {
 public:
  // `cookieFile`: the cookie store; `caFile`: trust anchors (empty: the system's).
  // `log` must outlive the client.
  HttpPostClient(ReportLogFile& log, const std::wstring& cookieFile, const std::string& caFile);
  HttpPostClient(const HttpPostClient&) = delete;
  HttpPostClient& operator=(const HttpPostClient&) = delete;

  // POSTs `body` to `url` with the single header line `headerLine` (none when empty).
  // A non-empty `proxy` becomes the client's proxy first (libcurl syntax, host:port).
  // Returns 0 when the request completed, whatever the status (then *answer holds
  // the status and the body), else the libcurl code of the failing step.
  int Post(const std::string& url, const std::string& headerLine, const std::string& body,
           const std::string& proxy, PostAnswer* answer) LOCKS_EXCLUDED(mutex_);

 private:
  void SetUp() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Sets one option; on failure logs "<message> [code]" and returns the code.
  CURLcode Check(CURLcode code, const char* message);

  ReportLogFile& log_;
  platform::Mutex mutex_;
  platform::CurlHandle owned_ GUARDED_BY(mutex_);
  bool setUp_ GUARDED_BY(mutex_) = false;
  // owned_, or null when none could be made; the handle's options and transfer state
  // change with each request.
  CURL* handle_ PT_GUARDED_BY(mutex_) = nullptr;
  // libcurl keeps only pointers to these; they live as long as the handle.
  const std::string cookiePath_;
  const std::string caFile_;
  std::string responseBody_ GUARDED_BY(mutex_);
  platform::BoundedBody responseSink_ GUARDED_BY(mutex_){&responseBody_, kMaxPostAnswerBytes};
};

}  // namespace telemetry
