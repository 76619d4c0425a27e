// Fetch: one GET with libcurl as the product makes it, verifying HTTPS against a
// given CA file and ignoring any proxy of the environment. Thread-safe.
#pragma once

#include <curl/curl.h>

#include <string>
#include <utility>

namespace e2e_test {

struct Fetched {
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  std::string body;
};

struct FetchOptions {
  std::string caFile;
  std::string range;  // "a-b" or "a-"; empty: the whole file
  long timeoutMs = 20000;
};

inline FetchOptions Trusting(std::string caFile) {
  FetchOptions options;
  options.caFile = std::move(caFile);
  return options;
}

Fetched Fetch(const std::string& url, const FetchOptions& options);

}  // namespace e2e_test
