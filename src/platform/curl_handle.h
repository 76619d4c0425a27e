// The one foundation of the program's HTTP clients on libcurl: the library loaded
// and set up once, when the first handle is asked for, and never undone (threads
// may still send while the process exits); handles and header lists that release
// themselves with their owner; the calls made on a handle. Thread-safe; a handle
// serves one thread at a time.
//
// libcurl is not linked: its library tree (TLS, Kerberos, LDAP, ssh, ...) would be
// loaded before the window's first frame, which needs none of it. Where it cannot be
// loaded, the reason is logged once and no handle is made.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>

namespace platform {

// The library's functions the program calls; each is a stand-in that fails while
// the library is not loaded.
struct CurlFunctions {
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL*);
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easyPerform)(CURL*);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

// Called first thing in main. OpenSSL cleans itself up in an exit handler registered
// at its first use; with libcurl loaded late that handler would run before the
// program's static objects release their handles and while threads may still send.
void KeepTlsUntilExit();

// Until ReleaseCurlLoading, or `limit` at most, a thread that asks for the library
// waits before loading it. The installer holds it until its window's first frame: a
// request made at start (the analytics sender's) would load the library's tree beside
// the window's start on a small machine. The thread that holds must ask for nothing
// before it releases.
void HoldCurlLoading(std::chrono::milliseconds limit);
void ReleaseCurlLoading();

// The functions of the loaded library, loading it on the first call.
const CurlFunctions& Curl();

struct CurlHandleRelease {
  void operator()(CURL* handle) const { Curl().easyCleanup(handle); }
};
struct CurlListRelease {
  void operator()(curl_slist* list) const { Curl().slistFreeAll(list); }
};

using CurlHandle = std::unique_ptr<CURL, CurlHandleRelease>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlListRelease>;

// A fresh easy handle after the global set-up; null when libcurl cannot make one.
CurlHandle NewCurlHandle();

// `list` with `line` appended (a new list when `list` is empty).
CurlHeaderList AppendHeader(CurlHeaderList list, const char* line);

// curl_easy_setopt: libcurl reads a long, a curl_off_t or a pointer, so nothing else
// may be passed (an int or a lambda would be read as garbage).
template <typename Value>
CURLcode CurlSetOption(CURL* handle, CURLoption option, Value value) {
  static_assert(std::is_same_v<Value, long> || std::is_same_v<Value, curl_off_t> ||
                    std::is_pointer_v<Value> || std::is_null_pointer_v<Value>,
                "libcurl options take a long, a curl_off_t or a pointer");
  return Curl().easySetopt(handle, option, value);
}

// curl_easy_getinfo into `*value`.
template <typename Value>
CURLcode CurlInfo(CURL* handle, CURLINFO info, Value* value) {
  return Curl().easyGetinfo(handle, info, value);
}

// curl_easy_perform.
inline CURLcode CurlPerform(CURL* handle) { return Curl().easyPerform(handle); }

// Restricts a request to the web: http and https only, and a transfer that begins
// over https is never followed to plain http. No signals (handles live on threads).
void RestrictToWeb(CURL* handle, const std::string& url);

}  // namespace platform
