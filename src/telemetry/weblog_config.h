// Where the report service sends its requests, and what it trusts. Production
// objects take FromBuildSettings(); tests point every address at a local stand-in.
// Plain data.
#pragma once

#include <string>

namespace telemetry {

struct WebLogConfig {
  std::string uaCollectUrl;        // Universal Analytics hits (plain HTTP, "/collect")
  std::string ga4CollectUrl;       // GA4 hits (HTTPS, "/g/collect")
  std::string collectorUrl;        // JSON reports (HTTPS, "/collect")
  std::string testCollectorUrl;    // JSON reports with the "test" marker (HTTPS, "/collector")
  std::string userLogBase;         // default base address of the user-log service
  std::string baseAddressFileUrl;  // the remote file naming the user-log service
  std::string geolocationUrl;      // the IP-geolocation service (one CSV line)
  std::string feedbackUrl;         // the feedback-ticket API
  std::string routeProbeIpv4;      // the route towards it picks the client id's adapter
  std::string caFile;              // trust anchors for HTTPS; empty: the system's
  // Where "proxy.txt" and the "test" marker are looked for; empty: the current
  // directory when the object is made.
  std::wstring workingDirectory;

  static WebLogConfig FromBuildSettings();
};

}  // namespace telemetry
