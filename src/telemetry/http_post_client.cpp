#include "telemetry/http_post_client.h"

#include "platform/paths.h"

namespace telemetry {
HttpPostClient::HttpPostClient(ReportLogFile& log, const std::wstring& cookieFile,
                               const std::string& caFile)
    : log_(log), cookiePath_(platform::ToNativePath(cookieFile)), caFile_(caFile) {}

CURLcode HttpPostClient::Check(CURLcode code, const char* message) {
  if (code != CURLE_OK) log_.Append("%s [%d]\n", message, static_cast<int>(code));
  return code;
}

void HttpPostClient::SetUp() {
  setUp_ = true;
  owned_ = platform::NewCurlHandle();
  handle_ = owned_.get();
  if (!handle_) {
    log_.Append("Failed to create CURL connection\n");
    return;
  }
  platform::CurlSetOption(handle_, CURLOPT_COOKIEJAR, cookiePath_.c_str());
  platform::CurlSetOption(handle_, CURLOPT_COOKIEFILE, cookiePath_.c_str());
  platform::CurlSetOption(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
  platform::CurlSetOption(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) platform::CurlSetOption(handle_, CURLOPT_CAINFO, caFile_.c_str());
  platform::CurlSetOption(handle_, CURLOPT_ACCEPT_ENCODING, "");
  // The first failing option ends the set-up; the client is used as far as it got.
  (void)(Check(platform::CurlSetOption(handle_, CURLOPT_CONNECTTIMEOUT, 15L),
               "Failed to set connection time out") ||
         Check(platform::CurlSetOption(handle_, CURLOPT_TIMEOUT, 20L), "Failed to set time out") ||
         Check(platform::CurlSetOption(handle_, CURLOPT_WRITEFUNCTION, &platform::CollectBounded),
               "Failed to set CURLOPT_WRITEFUNCTION") ||
         Check(platform::CurlSetOption(handle_, CURLOPT_WRITEDATA, &responseSink_),
               "Failed to set CURLOPT_WRITEDATA") ||
         Check(platform::CurlSetOption(handle_, CURLOPT_FOLLOWLOCATION, 1L),
               "Failed to CURLOPT_FOLLOWLOCATION"));
}

int HttpPostClient::Post(const std::string& url, const std::string& headerLine,
                         const std::string& body, const std::string& proxy, PostAnswer* answer) {
  platform::MutexLock lock(&mutex_);
  answer->code = 200;
  answer->body.clear();
  responseBody_.clear();
  responseSink_.received = 0;
  if (!setUp_) SetUp();
  if (!handle_) {
    log_.Append("Failed to set URL [%d]\n", static_cast<int>(CURLE_FAILED_INIT));
    return CURLE_FAILED_INIT;
  }
  platform::RestrictToWeb(handle_, url);
  if (!proxy.empty()) platform::CurlSetOption(handle_, CURLOPT_PROXY, proxy.c_str());
  platform::CurlHeaderList headers;
  if (!headerLine.empty()) headers = platform::AppendHeader(nullptr, headerLine.c_str());
  CURLcode code =
      Check(platform::CurlSetOption(handle_, CURLOPT_URL, url.c_str()), "Failed to set URL");
  if (code == CURLE_OK) {
    code = Check(platform::CurlSetOption(handle_, CURLOPT_HTTPHEADER, headers.get()),
                 "Failed to set CURLOPT_HTTPHEADER");
  }
  if (code == CURLE_OK) {
    code = Check(platform::CurlSetOption(handle_, CURLOPT_POST, 1L), "Failed to set CURLOPT_POST");
  }
  if (code == CURLE_OK) {
    code = Check(platform::CurlSetOption(handle_, CURLOPT_POSTFIELDSIZE_LARGE,
                                         static_cast<curl_off_t>(body.size())),
                 "Failed to set CURLOPT_POSTFIELDS");
  }
  if (code == CURLE_OK) {
    code = Check(platform::CurlSetOption(handle_, CURLOPT_POSTFIELDS, body.data()),
                 "Failed to set CURLOPT_POSTFIELDS");
  }
  if (code == CURLE_OK) {
    code = Check(platform::CurlPerform(handle_), "Failed to perform request");
  }
  if (code == CURLE_OK) platform::CurlInfo(handle_, CURLINFO_RESPONSE_CODE, &answer->code);
  // The list and the body must not outlive this request inside the handle.
  platform::CurlSetOption(handle_, CURLOPT_HTTPHEADER, nullptr);
  platform::CurlSetOption(handle_, CURLOPT_POSTFIELDS, nullptr);
  answer->body = responseBody_;
  return code;
}

}  // namespace telemetry
