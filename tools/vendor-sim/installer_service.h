// The product installer of the vendor stand-in, on every port and both schemes, at the paths
// of the download addresses of the products it answers for (UpdateData::installerPaths).
// Each answers the bytes of Options::installerPath as a file server does: whole, or
// one byte range ("Range: bytes=a-b" or "a-") as 206, or 416; HEAD alike. The file
// is read once, by LoadInstaller. Without an installer file the paths stay unrouted
// (404).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "options.h"
#include "server.h"

namespace vendor_sim {

// The installer file, read once for every service that needs it: its bytes (null
// when none is given) and their MD5 in lower-case hexadecimal.
struct Installer {
  std::shared_ptr<const std::string> bytes;
  std::string md5;
};

// Reads Options::installerPath; false (with a message in *error) when it is given
// but cannot be read.
bool LoadInstaller(const Options& options, Installer* installer, std::string* error);

// Routes `installer` at `paths`; without bytes nothing is routed.
void RegisterInstallerService(Server& server, const Installer& installer,
                              const std::set<std::string>& paths);

}  // namespace vendor_sim
