// What the update service answers, read once at start: the file of every product folder given
// (<folder>/vendor-sim.json, with its companion programs' entries), then the data folder's file
// (<dataDir>/update_service.json); a later entry replaces an earlier one of the same id. Every
// file has the shape
//   { "downloaders": { "159": { "Download_url": "...", "Md5": "...", ... },
//                      "159/64": { ... } },
//     "crossEnd": { "abc123": 200, "revoked": 403 }, "crossEndDefault": 200,
//     "portal": "<html>... data-dl-url='{https}/downloads/extra/x.exe' ...</html>" }
// and every member is optional. A downloader entry's members become the answer's children in
// name order. In every text "{http}" and "{https}" stand for this server's base addresses,
// "{cdn}" for its HTTP listener under the CDN name "dl.localhost", "{md5}" and "{size}" for the
// digest (lower-case hex) and byte size of the installer given with --installer, and
// "{companion_md5}" and "{companion_size}" for those of the companion programs' installer
// (--companion).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "installer_service.h"
#include "options.h"

namespace vendor_sim {

inline constexpr const char kProductDataFile[] = "vendor-sim.json";
inline constexpr const char kUpdateDataFile[] = "update_service.json";

// The installers the stand-in serves.
struct Downloads {
  Installer product;
  Installer companion;  // one for every companion program
};

struct UpdateData {
  using Children = std::map<std::string, std::string>;
  std::map<std::string, Children> downloaders;  // "159", "159/64", ...
  std::map<std::string, int> crossEnd;
  int crossEndDefault = 200;
  std::string portal;
  // "{md5}", "{size}", "{companion_md5}", "{companion_size}" and their values.
  std::vector<std::pair<std::string, std::string>> downloadFields;
  // The paths each installer is served at: the Download_url and Extra_download_url that name
  // this server of every product folder's entry answered with that installer's digest ("{md5}",
  // "{companion_md5}"). The data folder's entries add none, so a test can point an entry at a
  // route of its own.
  std::set<std::string> installerPaths;
  std::set<std::string> companionPaths;
};

// False, with the file and what is wrong with it in *error, when a product folder has no
// readable file or a file is not JSON of the shape above; a missing data-folder file is no fault.
bool LoadUpdateData(const Options& options, const Downloads& downloads, UpdateData* data,
                    std::string* error);

}  // namespace vendor_sim
