// The one foundation of the program's HTTP clients on libcurl: the process-wide
// set-up, made once before the first handle and never undone (threads may still
// send while the process exits), handles and header lists that release
// themselves with their owner, and libcurl's percent-escaping, the program's only
// one. Thread-safe; a handle serves one thread at a time.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct CurlHandleRelease {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListRelease {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlHandle = std::unique_ptr<CURL, CurlHandleRelease>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlListRelease>;

// A fresh easy handle after the global set-up; null when libcurl cannot make one.
CurlHandle NewCurlHandle();

// `list` with `line` appended (a new list when `list` is empty).
CurlHeaderList AppendHeader(CurlHeaderList list, const char* line);

// Restricts a request to the web: http and https only, and a transfer that begins
// over https is never followed to plain http. No signals (handles live on threads).
void RestrictToWeb(CURL* handle, const std::string& url);

// `bytes` as libcurl escapes them: A-Z a-z 0-9 - . _ ~ stay, every other byte
// (NUL included) becomes "%XX" with upper-case hex digits, except the characters
// of `kept`, which stay as they are. Empty when libcurl cannot allocate or
// `bytes` exceed INT_MAX.
std::string PercentEscape(const std::string& bytes, std::string_view kept = {});

}  // namespace platform
