// Addresses of the vendor's update service: the download-information query, the
// companion-program query and the cross-end ID check.
//
// The service has a primary and a regional host (settings of the build; tests hand
// in their own). Each address is formatted into a 512-byte buffer, as the service
// has always received it, so an address longer than 511 bytes is cut there.
// Pure functions, thread-safe.
#pragma once

#include <string>

struct UpdateHosts {
  std::string primary;  // "host" or "host:port"
  std::string regional;
  // The hosts this build was configured with.
  static UpdateHosts FromSettings();
};

// Site ids served by the regional host.
bool IsRegionalSite(int siteId);

struct DownloadInfoAddress {
  std::string url;
  const char* regionTag;  // "cn" or "com", for the log only
};

// "/queryDownloader?LanguageId=..&SoftWareID=..&SiteID=..[&package_type=2]": over
// plain HTTP on the primary host when the local marker file exists, else over HTTPS
// on the regional host for regional sites, else on the primary host.
DownloadInfoAddress MakeDownloadInfoAddress(const UpdateHosts& hosts, bool localConfigFile,
                                            bool wow64, int languageId, int downloaderId,
                                            int siteId);

// The companion programs are always asked on the primary host over HTTPS, in
// English and for site 1.
std::string MakeCompanionInfoAddress(const UpdateHosts& hosts, bool wow64, int softwareId);

// "/download/checkCross?cross_end_id=<id>": plain HTTP on the regional host with the
// marker file, else HTTPS on the regional host for regional sites, else HTTPS on the
// primary host. `crossEndId` is inserted as given; callers escape it.
std::string MakeCrossEndCheckAddress(const UpdateHosts& hosts, bool localConfigFile, int siteId,
                                     const std::string& crossEndId);
