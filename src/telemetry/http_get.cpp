#include "telemetry/http_get.h"

#include "platform/bounded_body.h"
#include "platform/curl_handle.h"

namespace telemetry {
namespace {

platform::CurlHeaderList RequestHeaders() {
  platform::CurlHeaderList headers;
  for (const char* line :
       {"Accept: */*", "Accept-Language: zh-cn",
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR "
        "1.1.4322)",
        "Pragma: no-cache", "Cache-Control: no-cache"}) {
    headers = platform::AppendHeader(std::move(headers), line);
  }
  return headers;
}

}  // namespace

int HttpGet(const std::string& url, std::string* body, const HttpGetOptions& options) {
  platform::CurlHandle owned = platform::NewCurlHandle();
  CURL* handle = owned.get();
  if (!handle) return -1;
  std::string agent = "Agent" + std::to_string(options.agentTick);
  platform::CurlHeaderList headers = RequestHeaders();
  std::string answer;
  platform::CurlSetOption(handle, CURLOPT_URL, url.c_str());
  platform::CurlSetOption(handle, CURLOPT_USERAGENT, agent.c_str());
  platform::CurlSetOption(handle, CURLOPT_HTTPHEADER, headers.get());
  platform::CurlSetOption(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  platform::CurlSetOption(handle, CURLOPT_CONNECTTIMEOUT_MS, 6000L);
  platform::CurlSetOption(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  platform::CurlSetOption(handle, CURLOPT_LOW_SPEED_TIME, 6L);
  platform::CurlSetOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
  platform::CurlSetOption(handle, CURLOPT_MAXREDIRS, 10L);
  platform::RestrictToWeb(handle, url);
  if (!options.caFile.empty())
    platform::CurlSetOption(handle, CURLOPT_CAINFO, options.caFile.c_str());
  platform::BoundedBody bounded(&answer, kMaxGetAnswerBytes);
  platform::CurlSetOption(handle, CURLOPT_WRITEFUNCTION, &platform::CollectBounded);
  platform::CurlSetOption(handle, CURLOPT_WRITEDATA, &bounded);
  CURLcode result = platform::CurlPerform(handle);
  long status = 0;
  if (result == CURLE_OK) platform::CurlInfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK || status != 200) return -1;
  body->append(answer);
  return 0;
}

}  // namespace telemetry
