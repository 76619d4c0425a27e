// The product installer of the vendor stand-in, on every port and both schemes, at
// the paths of the local configuration's download addresses:
//   GET /velmora/screenrecorder_velmora.exe          Download_url (the CDN host)
//   GET /downloads/extra/screenrecorder_velmora.exe  Extra_download_url (the download host)
// Each answers the bytes of Options::installerPath as a file server does: whole, or
// one byte range ("Range: bytes=a-b" or "a-") as 206, or 416; HEAD alike. The file
// is read once, at registration. Without an installer file the paths stay unrouted
// (404).
#pragma once

#include <string>

#include "options.h"
#include "recorder.h"
#include "server.h"

namespace vendor_sim {

inline constexpr const char kCdnInstallerPath[] = "/velmora/screenrecorder_velmora.exe";
inline constexpr const char kExtraInstallerPath[] = "/downloads/extra/screenrecorder_velmora.exe";

// False (with a message in *error, no routes added) when the installer file cannot
// be read.
bool RegisterInstallerService(Server& server, Recorder& recorder, const Options& options,
                              std::string* error);

}  // namespace vendor_sim
