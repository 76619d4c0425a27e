// TestCa: a throw-away certificate authority for loopback HTTPS tests.
//
// Make() writes, into an existing folder, "ca.pem" (the authority's certificate),
// "server.pem" and "server.key" (a server certificate for 127.0.0.1 and localhost,
// signed by that authority). Keys are P-256, certificates valid for a day. Clients
// trust the server by pointing their CA file at caFile. Not thread-safe per object;
// separate objects may be made concurrently.
#pragma once

#include <string>

namespace testserver {

struct TestCa {
  std::string caFile;
  std::string certFile;
  std::string keyFile;

  // False when a key, certificate or file could not be made; the fields are then unset.
  // `altNames` are the server certificate's subject alternative names.
  static bool Make(const std::string& folder, TestCa* out,
                   const std::string& altNames = "IP:127.0.0.1,DNS:localhost");
};

}  // namespace testserver
