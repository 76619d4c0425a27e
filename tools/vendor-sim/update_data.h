// What the update service answers, read once at start: the built-in companion programs 302 to
// 305, then the file of every product folder given (<folder>/vendor-sim.json), then the data
// folder's file (<dataDir>/update_service.json); a later entry replaces an earlier one of the
// same id. Every file has the shape
//   { "downloaders": { "159": { "Download_url": "...", "Md5": "...", ... },
//                      "159/64": { ... } },
//     "crossEnd": { "abc123": 200, "revoked": 403 }, "crossEndDefault": 200,
//     "portal": "<html>... data-dl-url='{https}/downloads/extra/x.exe' ...</html>" }
// and every member is optional. A downloader entry's members become the answer's children in
// name order. In every text "{http}" and "{https}" stand for this server's base addresses,
// "{cdn}" for its HTTP listener under the CDN name "dl.localhost", "{md5}" and "{size}" for the
// digest (lower-case hex) and byte size of the installer given with --installer.
#pragma once

#include <map>
#include <set>
#include <string>

#include "installer_service.h"
#include "options.h"

namespace vendor_sim {

inline constexpr const char kProductDataFile[] = "vendor-sim.json";
inline constexpr const char kUpdateDataFile[] = "update_service.json";

struct UpdateData {
  using Children = std::map<std::string, std::string>;
  std::map<std::string, Children> downloaders;  // "159", "159/64", ...
  std::map<std::string, int> crossEnd;
  int crossEndDefault = 200;
  std::string portal;
  std::string installerMd5;
  std::string installerSize;
  // The paths the installer is served at: the Download_url and Extra_download_url that name
  // this server of every product folder's entry answered with the installer's digest ("{md5}").
  // The data folder's entries add none, so a test can point an entry at a route of its own.
  std::set<std::string> installerPaths;
};

// False, with the file and what is wrong with it in *error, when a product folder has no
// readable file or a file is not JSON of the shape above; a missing data-folder file is no fault.
bool LoadUpdateData(const Options& options, const Installer& installer, UpdateData* data,
                    std::string* error);

}  // namespace vendor_sim
