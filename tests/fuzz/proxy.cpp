// Proxy strings: the settings read from the environment, their form in the log with
// passwords masked, and the first word of "proxy.txt".
//
// Input: all_proxy, http_proxy, https_proxy, no_proxy and auto_proxy values, then
// the proxy file, separated by NULs.
#include <cctype>

#include "fuzz/fuzz_support.h"
#include "system/proxy_config.h"
#include "telemetry/proxy_file.h"

namespace {

// The password of "scheme://user:password@host" entries, as an entry of the list
// shows it; empty when the entry has none.
std::string Password(const std::string& entry) {
  size_t scheme = entry.find("://");
  if (scheme == std::string::npos) return std::string();
  size_t authority = scheme + 3;
  size_t at = entry.rfind('@', entry.find('/', authority));
  if (at == std::string::npos || at < authority) return std::string();
  size_t colon = entry.find(':', authority);
  return colon < at ? entry.substr(colon + 1, at - colon - 1) : std::string();
}

void CheckMasked(const std::string& list) {
  std::string masked = WithoutPasswords(list);
  FUZZ_CHECK(std::count(masked.begin(), masked.end(), ';') ==
             std::count(list.begin(), list.end(), ';'));
  FUZZ_CHECK(WithoutPasswords(masked) == masked);
  size_t start = 0, maskedStart = 0;
  while (start <= list.size()) {
    size_t end = std::min(list.find(';', start), list.size());
    size_t maskedEnd = std::min(masked.find(';', maskedStart), masked.size());
    std::string entry = list.substr(start, end - start);
    std::string shown = masked.substr(maskedStart, maskedEnd - maskedStart);
    std::string password = Password(entry);
    if (!password.empty()) FUZZ_CHECK(Password(shown) == "****");
    start = end + 1;
    maskedStart = maskedEnd + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields = fuzz::Fields(fuzz::Text(data, size), 6);
  const char* names[] = {"all_proxy", "http_proxy", "https_proxy", "no_proxy", "auto_proxy"};
  auto lookup = [&](const char* name) -> const char* {
    for (size_t i = 0; i < 5; ++i) {
      if (std::string(name) == names[i]) return fields[i].c_str();
    }
    return nullptr;
  };
  ProxyConfig config = ReadProxyConfig(lookup);
  FUZZ_CHECK(config.proxyBypass == fields[3] && config.autoConfigUrl == fields[4]);
  CheckMasked(config.proxy);
  CheckMasked(config.autoConfigUrl);
  GetIEProxyConfig(lookup);

  fuzz::MemoryEnvFiles().content = fields[5];
  std::string word = telemetry::ReadProxyFile(fuzz::MemoryEnv().files(), L"proxy.txt");
  FUZZ_CHECK(word.size() <= 254);
  for (char c : word) FUZZ_CHECK(!std::isspace(static_cast<unsigned char>(c)) && c != '\0');
  return 0;
}
