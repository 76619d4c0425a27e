/*
 * Combines the build's host names with schemes and paths into the full addresses that the report
 * service uses.
 */
#include "telemetry/weblog_config.h"

#include "build_settings.h"

namespace telemetry {

WebLogConfig WebLogConfig::FromBuildSettings() {
  // workingDirectory is not set here and stays empty, so a WebLog made from this configuration
  // takes the current directory at its creation.
  WebLogConfig config;
  config.uaCollectUrl = std::string("http://") + settings::kAnalyticsHost + "/collect";
  config.ga4CollectUrl = std::string("https://") + settings::kAnalyticsHost + "/g/collect";
  config.collectorUrl = std::string("https://") + settings::kCollectorHost + "/collect";
  config.testCollectorUrl = std::string("https://") + settings::kTestCollectorHost + "/collector";
  // Also the address ResolveServiceBase returns to when the remote file names no usable one.
  config.userLogBase = settings::kUserLogBase;
  config.baseAddressFileUrl = settings::kBaseAddressFileUrl;
  config.geolocationUrl = settings::kGeolocationUrl;
  config.feedbackUrl =
      std::string("https://") + settings::kFeedbackHost + "/api/v1/ticket/feedback";
  config.routeProbeIpv4 = settings::kRouteProbeIpv4;
  config.caFile = settings::kCaFile;
  return config;
}

}  // namespace telemetry
