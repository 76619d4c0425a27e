// Options of the vendor stand-in: where it listens, where its files live and where
// it writes the certificate of the CA it makes at start. Plain data.
#pragma once

#include <string>
#include <vector>

namespace vendor_sim {

// The ports the build's `local` preset names: 27801 for the update, CDN, analytics,
// collector, user-log and feedback hosts, 27802 for the regional update host, 27811
// for the download host. They lie below Linux's range of ephemeral ports (32768 and
// up), so no client connection on the machine can be holding one when the stand-in
// starts.
inline const std::vector<int> kLocalPresetPorts = {27801, 27802, 27811};

struct Options {
  // Public ports on 127.0.0.1, each speaking both HTTP and HTTPS; 0 picks a free
  // port (tests read the chosen one back).
  std::vector<int> ports = {0};
  // How long an accepted connection may stay silent before its first byte.
  int firstByteTimeoutMs = 5000;
  // Product folders whose vendor-sim.json the update service answers from (update_data.h).
  std::vector<std::string> productDirs;
  // Files the services serve (installers, base-address file, ...); may be empty.
  std::string dataDir;
  // Where the CA certificate (PEM) is written so clients can trust the HTTPS
  // listener; empty: not written.
  std::string caOutPath;
  // The product installer served under its download paths; empty: none.
  std::string installerPath;
  // The installer served for every companion program; empty: none.
  std::string companionPath;
  // --help: print kUsage and start nothing.
  bool help = false;
};

// The signed demo installers of the product this build is for and of its companion programs
// (tools/demo-product).
extern const char kDemoInstallerPath[];
extern const char kDemoCompanionPath[];

// Parses "[--port N]... [--product DIR]... --data-dir DIR --ca-out FILE --installer FILE
// --companion FILE". Without any --port the stand-in listens on kLocalPresetPorts; without
// --installer it serves kDemoInstallerPath, without --companion kDemoCompanionPath (an empty
// value serves none). False (with a message in *error) on an
// unknown option or a bad value; --help sets `help` and stops there.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

extern const char kUsage[];

}  // namespace vendor_sim
