// MuteHost: a host on 127.0.0.1 that takes every connection and never sends a byte
// (no TLS handshake, no HTTP answer), for tests of what ends a request that gets no
// answer. The kernel completes each TCP handshake into the listen backlog; nothing
// is ever read or written, so no timing decides what a client sees. Connections
// stay open until the host is destroyed. Not thread-safe: one test thread uses it.
#pragma once

#include <string>
#include <vector>

namespace testserver {

class MuteHost {
 public:
  MuteHost() = default;
  ~MuteHost();
  MuteHost(const MuteHost&) = delete;
  MuteHost& operator=(const MuteHost&) = delete;

  // Listens on a free port of 127.0.0.1; false on failure.
  bool Start();
  int port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string HostPort() const;
  // How many connections clients have made so far (also those they closed again).
  int Connections();

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> accepted_;
};

}  // namespace testserver
