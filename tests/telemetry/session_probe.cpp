// weblog_session_probe COLLECTOR_URL CA_FILE: sends two JSON reports from a fresh
// process, so a test can see that a new process gets a new session id.
#include <cstdio>

#include "platform/hardware_ids.h"
#include "support/test_env.h"
#include "telemetry/weblog.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  testing_support::TestEnv testEnv;
  platform::SystemHardwareIds ids;
  telemetry::WebLogConfig config;
  config.collectorUrl = argv[1];
  config.caFile = argv[2];
  config.workingDirectory = testEnv.RootPath("");
  telemetry::WebLog log(testEnv.env(), ids, config);
  int first = log.SoftDataReport("{}");
  int second = log.SoftDataReport("{}");
  return first == 0 && second == 0 ? 0 : 1;
}
