// NetworkProbe: whether the machine has a network connection to download over
// (what IsNetworkAlive answers on Windows).
//
// SystemNetworkProbe says yes when an interface other than loopback is up with an
// address, or when the URL's host is itself on loopback (127.0.0.0/8, ::1,
// "localhost"). Tests hand in a fake. Thread-safe.
#pragma once

#include <string>

namespace platform {

class NetworkProbe {
 public:
  virtual ~NetworkProbe() = default;
  virtual bool IsNetworkAlive(const std::string& url) = 0;
};

class SystemNetworkProbe : public NetworkProbe {
 public:
  bool IsNetworkAlive(const std::string& url) override;
};

// The host part of "scheme://[user@]host[:port]/...", brackets of an IPv6 literal
// removed; empty when there is none.
std::string UrlHost(const std::string& url);

}  // namespace platform
