/*
 * Collects proxy settings through an environment lookup and logs the ones that are set.
 * ReadProxyConfig gathers the values, and GetIEProxyConfig passes the script address and the proxy
 * list through WithoutPasswords before logging them.
 */
#include "system/proxy_config.h"

#include <cstdlib>
#include <initializer_list>

#include "platform/diag_log.h"

namespace {

std::string FirstSet(const EnvironmentLookup& lookup, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = lookup(name);
    // An empty variable counts as unset, so the next name gets its turn.
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// Joins the parts that are present: with "p:1" for all_proxy and "q:2" for https_proxy the list is
// "p:1;https=q:2".
void Append(std::string* list, const std::string& prefix, const std::string& value) {
  if (value.empty()) return;
  if (!list->empty()) list->push_back(';');
  *list += prefix + value;
}

}  // namespace

ProxyConfig ReadProxyConfig(const EnvironmentLookup& lookup) {
  ProxyConfig config;
  config.autoConfigUrl = FirstSet(lookup, {"auto_proxy"});
  Append(&config.proxy, "", FirstSet(lookup, {"all_proxy", "ALL_PROXY"}));
  Append(&config.proxy, "http=", FirstSet(lookup, {"http_proxy"}));
  Append(&config.proxy, "https=", FirstSet(lookup, {"https_proxy", "HTTPS_PROXY"}));
  config.proxyBypass = FirstSet(lookup, {"no_proxy", "NO_PROXY"});
  return config;
}

std::string WithoutPasswords(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.find(';', start), text.size());
    std::string entry = text.substr(start, end - start);
    size_t scheme = entry.find("://");
    // Without "://" the authority starts after "=", or at 0 when there is none, because npos + 1
    // wraps to 0.
    size_t authority = scheme == std::string::npos ? entry.find('=') + 1 : scheme + 3;
    size_t at = entry.rfind('@', entry.find('/', authority));
    size_t colon = entry.find(':', authority);
    if (at != std::string::npos && at >= authority && colon < at) {
      entry.replace(colon + 1, at - colon - 1, "****");
    }
    out += entry;
    if (end < text.size()) out.push_back(';');
    start = end + 1;
  }
  return out;
}

int GetIEProxyConfig(const EnvironmentLookup& lookup) {
  ProxyConfig config = ReadProxyConfig(lookup);
  // The environment cannot fail to be read: the call always succeeds, last error 0.
  LOG(INFO) << " Get proxy: " << 1 << ", " << 0u;
  // Each later kind overwrites the result, so the order of the three checks decides the number
  // returned.
  int result = 0;
  if (!config.autoConfigUrl.empty()) {
    result = 1;
    LOG(INFO) << " Proxy info1: " << WithoutPasswords(config.autoConfigUrl);
  }
  if (!config.proxy.empty()) {
    result = 2;
    LOG(INFO) << " Proxy info2: " << WithoutPasswords(config.proxy);
  }
  if (!config.proxyBypass.empty()) {
    result = 3;
    LOG(INFO) << " Proxy info3: " << config.proxyBypass;
  }
  return result;
}
