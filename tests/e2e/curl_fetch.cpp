/*
 * Performs one blocking GET on a handle of its own, so calls share no state. Options go in first,
 * then the transfer fills the body through Append, and the HTTP status is read last. CURLE_OK can
 * come with a status such as 416, so callers check both.
 */
#include "curl_fetch.h"

#include "platform/curl_handle.h"

namespace e2e_test {
namespace {

size_t Append(char* data, size_t size, size_t count, void* body) {
  // libcurl aborts the transfer with a write error if the returned count differs from what it
  // passed in.
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

Fetched Fetch(const std::string& url, const FetchOptions& options) {
  Fetched fetched;
  platform::CurlHandle curl = platform::NewCurlHandle();
  if (!curl) return fetched;
  CURL* handle = curl.get();
  platform::CurlSetOption(handle, CURLOPT_URL, url.c_str());
  platform::CurlSetOption(handle, CURLOPT_NOPROXY, "*");
  platform::CurlSetOption(handle, CURLOPT_NOSIGNAL, 1L);
  platform::CurlSetOption(handle, CURLOPT_TIMEOUT_MS, options.timeoutMs);
  platform::CurlSetOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  platform::CurlSetOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty())
    platform::CurlSetOption(handle, CURLOPT_CAINFO, options.caFile.c_str());
  if (!options.range.empty()) platform::CurlSetOption(handle, CURLOPT_RANGE, options.range.c_str());
  platform::CurlSetOption(handle, CURLOPT_WRITEFUNCTION, Append);
  platform::CurlSetOption(handle, CURLOPT_WRITEDATA, &fetched.body);
  fetched.code = platform::CurlPerform(handle);
  platform::CurlInfo(handle, CURLINFO_RESPONSE_CODE, &fetched.status);
  return fetched;
}

}  // namespace e2e_test
