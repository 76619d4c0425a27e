#include "platform/curl_handle.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <strings.h>

#include <chrono>
#include <string>
#include <type_traits>

#include "platform/diag_log.h"
#include "platform/mutex.h"

namespace platform {
namespace {

// The library's ABI name; the headers the program is built with speak version 4.
constexpr const char* kCurlLibrary = "libcurl.so.4";

CURL* NoHandle() { return nullptr; }
void NoCleanup(CURL*) {}
CURLcode NoOption(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode NoInfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
CURLcode NoPerform(CURL*) { return CURLE_FAILED_INIT; }
curl_slist* NoList(curl_slist*, const char*) { return nullptr; }
void NoListRelease(curl_slist*) {}

// Fills `functions` from `library`; false (and `functions` untouched) when one is missing.
bool FindFunctions(void* library, CurlFunctions* functions) {
  CurlFunctions found{};
  bool all = true;
  // Looks up one symbol and casts it to the slot's own pointer type; one null result makes the
  // whole lookup fail.
  auto find = [&](auto*& slot, const char* name) {
    void* symbol = dlsym(library, name);
    all = all && symbol != nullptr;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
  };
  find(found.easyInit, "curl_easy_init");
  find(found.easyCleanup, "curl_easy_cleanup");
  find(found.easySetopt, "curl_easy_setopt");
  find(found.easyGetinfo, "curl_easy_getinfo");
  find(found.easyPerform, "curl_easy_perform");
  find(found.slistAppend, "curl_slist_append");
  find(found.slistFreeAll, "curl_slist_free_all");
  if (all) *functions = found;
  return all;
}

struct LoadingHold {
  Mutex mutex;
  CondVar released{&mutex};
  bool held GUARDED_BY(mutex) = false;
  std::chrono::steady_clock::time_point until GUARDED_BY(mutex);
};

LoadingHold& Hold() {
  static LoadingHold hold;
  return hold;
}

void WaitWhileHeld() {
  LoadingHold& hold = Hold();
  MutexLock lock(&hold.mutex);
  // The loop checks the flag again after each wake-up; a false result from WaitUntil ends the wait
  // although the hold is still set.
  while (hold.held) {
    if (!hold.released.WaitUntil(hold.until)) return;
  }
}

CurlFunctions LoadCurl() {
  WaitWhileHeld();
  CurlFunctions functions{NoHandle, NoCleanup, NoOption, NoInfo, NoPerform, NoList, NoListRelease};
  // Never closed: handles and the global set-up live until the process exits.
  void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    LOG(INFO) << " Cannot load " << kCurlLibrary << ": " << dlerror();
    return functions;
  }
  using GlobalInit = CURLcode (*)(long);
  auto globalInit = reinterpret_cast<GlobalInit>(dlsym(library, "curl_global_init"));
  if (!globalInit || !FindFunctions(library, &functions)) {
    LOG(INFO) << " " << kCurlLibrary << " lacks a function the program calls";
    return functions;
  }
  // For a process whose main did not: a handle released at exit must find TLS there.
  KeepTlsUntilExit();
  globalInit(CURL_GLOBAL_DEFAULT);
  return functions;
}

}  // namespace

void KeepTlsUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

void HoldCurlLoading(std::chrono::milliseconds limit) {
  LoadingHold& hold = Hold();
  MutexLock lock(&hold.mutex);
  hold.held = true;
  hold.until = std::chrono::steady_clock::now() + limit;
}

void ReleaseCurlLoading() {
  LoadingHold& hold = Hold();
  MutexLock lock(&hold.mutex);
  hold.held = false;
  hold.released.SignalAll();
}

const CurlFunctions& Curl() {
  // Initialising a function-local static runs once: threads arriving meanwhile block until
  // LoadCurl returns, and a failed load is not tried again.
  static const CurlFunctions functions = LoadCurl();
  return functions;
}

CurlHandle NewCurlHandle() { return CurlHandle(Curl().easyInit()); }

CurlHeaderList AppendHeader(CurlHeaderList list, const char* line) {
  curl_slist* longer = Curl().slistAppend(list.get(), line);
  if (!longer) return list;
  // Appending to a non-empty list returns the same head, so the old owner must let go before the
  // new one takes it, or the list would be freed twice. On failure the list is returned unchanged.
  list.release();
  return CurlHeaderList(longer);
}

void RestrictToWeb(CURL* handle, const std::string& url) {
  const bool secure = strncasecmp(url.c_str(), "https://", 8) == 0;
  CurlSetOption(handle, CURLOPT_NOSIGNAL, 1L);
  CurlSetOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  CurlSetOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
}

}  // namespace platform
