#include "platform/curl_handle.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

namespace platform {
namespace {

void SetUpCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// `escaped` with each "%XX" that stands for a character of `kept` made that character again.
std::string WithKeptCharacters(const std::string& escaped, std::string_view kept) {
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%') {
      const char byte =
          static_cast<char>(std::strtol(escaped.substr(i + 1, 2).c_str(), nullptr, 16));
      if (kept.find(byte) != std::string_view::npos) {
        out += byte;
        i += 2;
        continue;
      }
    }
    out += escaped[i];
  }
  return out;
}

}  // namespace

CurlHandle NewCurlHandle() {
  SetUpCurlOnce();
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

std::string PercentEscape(const std::string& bytes, std::string_view kept) {
  // libcurl reads a length of 0 as "up to the first NUL".
  if (bytes.empty() || bytes.size() > INT_MAX) return std::string();
  SetUpCurlOnce();
  char* escaped = curl_easy_escape(nullptr, bytes.data(), static_cast<int>(bytes.size()));
  if (escaped == nullptr) return std::string();
  std::string text(escaped);
  curl_free(escaped);
  return kept.empty() ? text : WithKeptCharacters(text, kept);
}

}  // namespace platform
