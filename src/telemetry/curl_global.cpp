#include "telemetry/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace telemetry {

void EnsureCurlGlobal() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace telemetry
