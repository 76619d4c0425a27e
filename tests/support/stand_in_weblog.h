// The report service's addresses on a vendor stand-in that serves the telemetry
// services, for suites that link the telemetry and the stand-in.
#pragma once

#include <string>

#include "server.h"
#include "telemetry/weblog_config.h"

namespace testing_support {

inline telemetry::WebLogConfig StandInWebLogConfig(const vendor_sim::Server& server,
                                                   const std::wstring& workingDirectory) {
  std::string http = server.HttpBase();
  std::string https = server.HttpsBase();
  telemetry::WebLogConfig config;
  config.uaCollectUrl = http + "/collect";
  config.ga4CollectUrl = https + "/g/collect";
  config.collectorUrl = https + "/collect";
  config.testCollectorUrl = https + "/collector";
  config.userLogBase = https;
  config.baseAddressFileUrl = http + "/downloads/service/softwarelog.txt";
  config.geolocationUrl = http + "/csv";
  config.feedbackUrl = https + "/api/v1/ticket/feedback";
  config.routeProbeIpv4 = "192.0.2.1";
  config.caFile = server.CaFile();
  config.workingDirectory = workingDirectory;
  return config;
}

}  // namespace testing_support
