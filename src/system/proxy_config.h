// The user's proxy settings, for the diagnostic log before a download.
//
// Read from the environment the way libcurl (which makes our transfers) reads it:
// http_proxy (lower case only), https_proxy / HTTPS_PROXY, all_proxy / ALL_PROXY,
// no_proxy / NO_PROXY; auto_proxy names an automatic-configuration script. Stateless
// and thread-safe as long as the lookup is.
#pragma once

#include <functional>
#include <string>

using EnvironmentLookup = std::function<const char*(const char*)>;

struct ProxyConfig {
  std::string autoConfigUrl;  // auto_proxy
  std::string proxy;  // "<all_proxy>;http=<http_proxy>;https=<https_proxy>", present parts only
  std::string proxyBypass;  // no_proxy
};

ProxyConfig ReadProxyConfig(const EnvironmentLookup& lookup);

// `text` with the password of any "user:password@" part replaced by "****".
std::string WithoutPasswords(const std::string& text);

// Logs " Get proxy: 1, 0" and one " Proxy infoN: " line per setting present
// (passwords masked); returns 0 without settings, else 1, 2 or 3 for the last kind
// found (script, proxy list, bypass list).
int GetIEProxyConfig(const EnvironmentLookup& lookup = ::getenv);
