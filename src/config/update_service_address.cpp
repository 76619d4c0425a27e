/*
 * Builds the update service's query addresses from the given hosts, site and machine facts. The
 * download-information and cross-end addresses choose scheme and host by the local marker file
 * first and by IsRegionalSite second, while the companion address is fixed to HTTPS on the primary
 * host. The functions share no state.
 */
#include "config/update_service_address.h"

#include <cstdio>

#include "build_settings.h"

namespace {

constexpr size_t kAddressBufferSize = 512;
constexpr const char* kPackageSuffix64 = "&package_type=2";

}  // namespace

UpdateHosts UpdateHosts::FromSettings() {
  return UpdateHosts{settings::kUpdateHost, settings::kUpdateRegionalHost};
}

bool IsRegionalSite(int siteId) {
  switch (siteId) {
    case 118:
    case 127:
    case 133:
    case 54:
    case 93:
    case 290:
      return true;
    default:
      return false;
  }
}

DownloadInfoAddress MakeDownloadInfoAddress(const UpdateHosts& hosts, bool localConfigFile,
                                            bool wow64, int languageId, int downloaderId,
                                            int siteId) {
  const char* scheme = "https";
  const std::string* host = &hosts.primary;
  const char* region = "com";
  // The marker file is tested first, so it overrides a regional site: site 54 normally gives HTTPS
  // on the regional host, but with the marker plain HTTP on the primary host. The tag is "cn" in
  // both cases.
  if (localConfigFile) {
    scheme = "http";
    region = "cn";
  } else if (IsRegionalSite(siteId)) {
    host = &hosts.regional;
    region = "cn";
  }
  char buffer[kAddressBufferSize];
  std::snprintf(buffer, sizeof buffer,
                "%s://%s/queryDownloader?LanguageId=%d&SoftWareID=%d&SiteID=%d%s", scheme,
                host->c_str(), languageId, downloaderId, siteId, wow64 ? kPackageSuffix64 : "");
  // The buffer is copied into the string; the tag points to a literal and stays valid.
  return DownloadInfoAddress{buffer, region};
}

std::string MakeCompanionInfoAddress(const UpdateHosts& hosts, bool wow64, int softwareId) {
  char buffer[kAddressBufferSize];
  std::snprintf(buffer, sizeof buffer,
                "https://%s/queryDownloader?LanguageId=1033&SoftWareID=%d&SiteID=1%s",
                hosts.primary.c_str(), softwareId, wow64 ? kPackageSuffix64 : "");
  return buffer;
}

std::string MakeCrossEndCheckAddress(const UpdateHosts& hosts, bool localConfigFile, int siteId,
                                     const std::string& crossEndId) {
  const char* scheme = localConfigFile ? "http" : "https";
  // Unlike MakeDownloadInfoAddress, the marker file selects the regional host here.
  const std::string& host =
      (localConfigFile || IsRegionalSite(siteId)) ? hosts.regional : hosts.primary;
  char buffer[kAddressBufferSize];
  std::snprintf(buffer, sizeof buffer, "%s://%s/download/checkCross?cross_end_id=%s", scheme,
                host.c_str(), crossEndId.c_str());
  return buffer;
}
