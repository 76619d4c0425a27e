// The installers of the vendor stand-in (the product's and the companion programs'), on every
// port and both schemes, at the paths of the download addresses of the products it answers for
// (UpdateData). Each answers the bytes of its file as a file server does: whole, or one byte
// range ("Range: bytes=a-b" or "a-") as 206, or 416; HEAD alike. A file is read once, by
// LoadInstaller. Without a file its paths stay unrouted (404).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "server.h"

namespace vendor_sim {

// The installer file, read once for every service that needs it: its bytes (null
// when none is given) and their MD5 in lower-case hexadecimal.
struct Installer {
  std::shared_ptr<const std::string> bytes;
  std::string md5;
};

// Reads the installer at `path` (empty: none); false (with a message in *error) when it is
// given but cannot be read.
bool LoadInstaller(const std::string& path, Installer* installer, std::string* error);

// Routes `installer` at `paths`; without bytes nothing is routed.
void RegisterInstallerService(Server& server, const Installer& installer,
                              const std::set<std::string>& paths);

}  // namespace vendor_sim
