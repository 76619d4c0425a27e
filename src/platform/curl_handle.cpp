#include "platform/curl_handle.h"

#include <strings.h>

#include <mutex>

namespace platform {

CurlHandle NewCurlHandle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return CurlHandle(curl_easy_init());
}

CurlHeaderList AppendHeader(CurlHeaderList list, const char* line) {
  curl_slist* longer = curl_slist_append(list.get(), line);
  if (!longer) return list;
  list.release();
  return CurlHeaderList(longer);
}

void RestrictToWeb(CURL* handle, const std::string& url) {
  const bool secure = strncasecmp(url.c_str(), "https://", 8) == 0;
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
}

}  // namespace platform
