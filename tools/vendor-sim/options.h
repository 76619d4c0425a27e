// Options of the vendor stand-in: where it listens, where its files live and where
// it writes the certificate of the CA it makes at start. Plain data.
#pragma once

#include <string>

namespace vendor_sim {

struct Options {
  // Ports on 127.0.0.1; 0 picks a free port (tests read the chosen one back).
  int httpPort = 0;
  int httpsPort = 0;
  // Files the services serve (installers, base-address file, ...); may be empty.
  std::string dataDir;
  // Where the CA certificate (PEM) is written so clients can trust the HTTPS
  // listener; empty: not written.
  std::string caOutPath;
};

// Parses "--http-port N --https-port N --data-dir DIR --ca-out FILE". False (with a
// message in *error) on an unknown option or a bad value.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

}  // namespace vendor_sim
